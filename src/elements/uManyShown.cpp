#include "elements/uManyShown.h"

#include "core/uHubHooks.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWindow>

#include <unordered_map>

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

void RaiseInOrder(QWidget *parent, const std::vector<QWidget *> &widgets, QWidget *top)
{
    // The place of each listed child of the parent in its child list, and
    // the place of the last other child (the top one aside: it is raised
    // last anyway).
    std::unordered_map<const QObject *, qsizetype> place;
    for (QWidget *w : widgets)
        if (w && w->parentWidget() == parent)
            place.emplace(w, -1);
    qsizetype lastOther = -1;
    if (parent) {
        const QObjectList &children = parent->children();
        for (qsizetype i = 0; i < children.size(); ++i) {
            QObject *o = children.at(i);
            if (!o->isWidgetType() || o == top)
                continue;
            if (const auto it = place.find(o); it != place.end())
                it->second = i;
            else
                lastOther = i;
        }
    }
    // The listed children in order above every other child, from the first
    // of the list on, stay; from the first one out of order on, each is
    // raised.
    std::size_t first = 0;
    for (qsizetype previous = lastOther; first < widgets.size(); ++first) {
        QWidget *w = widgets[first];
        if (!w || w->parentWidget() != parent)
            continue;
        const qsizetype at = place.at(w);
        if (at <= previous)
            break;
        previous = at;
    }
    for (std::size_t i = 0; i < widgets.size(); ++i)
        if (QWidget *w = widgets[i]; w && (i >= first || w->parentWidget() != parent))
            w->raise();
    if (top)
        top->raise();
}
