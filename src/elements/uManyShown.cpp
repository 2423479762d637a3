#include "elements/uManyShown.h"

#include "core/uHubHooks.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWindow>

TPointerSearchHeld::TPointerSearchHeld()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || QWidget::mouseGrabber())
        return;
    FGrabber = std::make_unique<QWidget>();
    FGrabber->setObjectName(QStringLiteral("PointerSearchHeld"));
    Resume();
}

TPointerSearchHeld::~TPointerSearchHeld()
{
    if (!FGrabber)
        return;
    Pause();
    FGrabber.reset();
    if (!TerminationRequested.load())
        EnterUnderPointer();
}

void TPointerSearchHeld::Pause()
{
    if (FGrabber && QWidget::mouseGrabber() == FGrabber.get())
        FGrabber->releaseMouse();
}

void TPointerSearchHeld::Resume()
{
    // Taken only from nobody: a grab the pass handed to a widget of its own
    // (a menu, a drag) is left alone, and Qt searches nothing while it holds.
    if (FGrabber && !QWidget::mouseGrabber())
        FGrabber->grabMouse();
}

void EnterUnderPointer()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) ||
        QGuiApplication::mouseButtons() != Qt::NoButton || QWidget::mouseGrabber())
        return;
    const QPoint global = QCursor::pos();
    const QWidget *under = QApplication::widgetAt(global);
    QWidget *window = under ? under->window() : nullptr;
    QWindow *handle = window ? window->windowHandle() : nullptr;
    if (!handle)
        return;
    const QPointF local = window->mapFromGlobal(QPointF(global));
    QMouseEvent move(QEvent::MouseMove, local, local, QPointF(global), Qt::NoButton, Qt::NoButton,
                     QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(handle, &move);
}

std::size_t SetVisibleInSteps(const std::vector<QPointer<QWidget>> &widgets, bool visible,
                              const std::function<bool()> &goesOn)
{
    if (widgets.empty())
        return 0;
    TPointerSearchHeld held;
    QElapsedTimer step;
    std::size_t i = 0;
    while (i < widgets.size()) {
        step.start();
        do {
            if (QWidget *w = widgets[i])
                w->setVisible(visible);
            ++i;
        } while (i < widgets.size() && (i % 64 != 0 || step.elapsed() < ShowStepMs));
        if (i == widgets.size())
            break;
        held.Pause();
        HubProcessEvents();
        if (TerminationRequested.load() || (goesOn && !goesOn()))
            return i;
        held.Resume();
    }
    return i;
}
