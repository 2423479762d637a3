#include "elements/uManyShown.h"

#include "core/uHubHooks.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWindow>

#include <algorithm>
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

namespace
{

// RunInSteps with `held` let go for each pass.
template <class TEach>
std::size_t InSteps(std::size_t n, const TEach &each, TPointerSearchHeld *held,
                    const std::function<bool()> &goesOn)
{
    QElapsedTimer step;
    std::size_t i = 0;
    while (i < n) {
        step.start();
        do {
            each(i);
            ++i;
        } while (i < n && (i % 64 != 0 || step.elapsed() < ShowStepMs));
        if (i == n)
            break;
        if (held)
            held->Pause();
        HubProcessEvents();
        if (TerminationRequested.load() || (goesOn && !goesOn()))
            return i;
        if (held)
            held->Resume();
    }
    return i;
}

// Kept back and neither shown nor hidden on its own since.
bool StillKept(const QWidget *w)
{
    return w->isHidden() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

} // namespace

std::size_t SetVisibleInSteps(const std::vector<QPointer<QWidget>> &widgets, bool visible,
                              const std::function<bool()> &goesOn)
{
    if (widgets.empty())
        return 0;
    TPointerSearchHeld held;
    return InSteps(
        widgets.size(),
        [&widgets, visible](std::size_t i) {
            if (QWidget *w = widgets[i])
                w->setVisible(visible);
        },
        &held, goesOn);
}

std::size_t RunInSteps(std::size_t n, const std::function<void(std::size_t)> &each,
                       const std::function<bool()> &goesOn)
{
    return InSteps(n, each, nullptr, goesOn);
}

void SendPendingBounds(QWidget *w, const std::vector<const QWidget *> &notInto)
{
    if (w->testAttribute(Qt::WA_PendingMoveEvent)) {
        QMoveEvent e(w->pos(), w->pos());
        QCoreApplication::sendEvent(w, &e);
        w->setAttribute(Qt::WA_PendingMoveEvent, false);
    }
    if (w->testAttribute(Qt::WA_PendingResizeEvent)) {
        QResizeEvent e(w->size(), QSize());
        QCoreApplication::sendEvent(w, &e);
        w->setAttribute(Qt::WA_PendingResizeEvent, false);
    }
    if (std::find(notInto.begin(), notInto.end(), w) != notInto.end())
        return;
    const QObjectList children = w->children();
    for (QObject *o : children)
        if (o->isWidgetType())
            SendPendingBounds(static_cast<QWidget *>(o), notInto);
}

bool TWalkPasses::Pass(const std::function<bool()> &goesOn)
{
    if (FSince.elapsed() >= ShowStepMs) {
        HubProcessEvents();
        FSince.start();
    }
    return !TerminationRequested.load() && (!goesOn || goesOn());
}

void KeepBack(const std::vector<QPointer<QWidget>> &widgets)
{
    for (const QPointer<QWidget> &w : widgets)
        if (w) {
            w->setAttribute(Qt::WA_WState_Hidden, true);
            w->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
        }
}

std::size_t ShowKeptBackInSteps(const std::vector<QPointer<QWidget>> &widgets,
                                const std::function<bool()> &goesOn)
{
    if (widgets.empty())
        return 0;
    TPointerSearchHeld held;
    const auto showKept = [&widgets](std::size_t i) {
        if (QWidget *w = widgets[i]; w && StillKept(w))
            w->setVisible(true);
    };
    const std::size_t done = InSteps(widgets.size(), showKept, &held, goesOn);
    if (done < widgets.size() && !TerminationRequested.load())
        for (std::size_t i = done; i < widgets.size(); ++i)
            showKept(i);
    return done;
}

std::size_t HideInStepsHandingBack(const std::vector<QPointer<QWidget>> &widgets,
                                   const std::function<void()> &hideParent,
                                   const std::function<bool()> &goesOn)
{
    // Whether each was shown on its own: the flag its hide sets.
    std::vector<char> explicitShown(widgets.size());
    for (std::size_t i = 0; i < widgets.size(); ++i)
        if (const QWidget *w = widgets[i])
            explicitShown[i] = w->testAttribute(Qt::WA_WState_ExplicitShowHide) ? 1 : 0;
    QElapsedTimer walk;
    walk.start();
    const std::size_t done = SetVisibleInSteps(widgets, false, goesOn);
    // The parent's hide walks every widget in it (Qt's repaint bookkeeping)
    // and so does the hand back: a pass before each, when what came before
    // it took as long as a step.
    const auto pass = [&walk] {
        if (walk.elapsed() >= ShowStepMs)
            HubProcessEvents();
        walk.start();
        return !TerminationRequested.load();
    };
    if (TerminationRequested.load() || !pass())
        return done;
    if (hideParent)
        hideParent();
    if (!pass())
        return done;
    for (std::size_t i = 0; i < done; ++i) {
        QWidget *w = widgets[i];
        if (!w || !w->isHidden())
            continue; // gone, or shown on its own meanwhile
        const QWidget *parent = w->parentWidget();
        if (parent && parent->isVisible()) {
            w->setVisible(true); // the parent stayed: the widget comes back
            continue;
        }
        w->setAttribute(Qt::WA_WState_Hidden, false);
        w->setAttribute(Qt::WA_WState_ExplicitShowHide, explicitShown[i] != 0);
    }
    return done;
}

void HandBack(const std::vector<QPointer<QWidget>> &widgets)
{
    for (const QPointer<QWidget> &p : widgets) {
        QWidget *w = p;
        if (!w || !StillKept(w))
            continue;
        const QWidget *parent = w->parentWidget();
        if (parent && parent->isVisible())
            w->setVisible(true);
        else
            w->setAttribute(Qt::WA_WState_Hidden, false);
    }
}

void RaiseInOrder(QWidget *parent, const std::vector<QWidget *> &widgets, QWidget *top)
{
    // The listed widgets by parent, in list order; their parents in the
    // order first met. Qt's raise of a widget within an instrument walks
    // every instrument stacked above its own.
    std::vector<QWidget *> parents;
    std::unordered_map<const QWidget *, std::vector<QWidget *>> listedIn;
    for (QWidget *w : widgets) {
        // A hidden widget of another parent (an instrument's hidden part)
        // keeps its place: its stacking shows nowhere, and Qt's raise of it
        // would still walk the sheet (gauges make labels after their part).
        if (!w || (w->parentWidget() != parent && w->isHidden()))
            continue;
        QWidget *p = w->parentWidget();
        auto [it, added] = listedIn.try_emplace(p);
        if (added)
            parents.push_back(p);
        it->second.push_back(w);
    }
    for (QWidget *p : parents) {
        const std::vector<QWidget *> &listed = listedIn.at(p);
        // The place of each listed child in its parent's child list, and
        // the place of the last other child (the top one aside: it is
        // raised last anyway). A widget without a parent has no place.
        std::unordered_map<const QObject *, qsizetype> place;
        for (QWidget *w : listed)
            place.emplace(w, -1);
        qsizetype lastOther = -1;
        if (p) {
            const QObjectList &children = p->children();
            for (qsizetype i = 0; i < children.size(); ++i) {
                QObject *o = children.at(i);
                if (!o->isWidgetType() || (p == parent && o == top))
                    continue;
                if (const auto at = place.find(o); at != place.end())
                    at->second = i;
                else
                    lastOther = i;
            }
        }
        // The listed children in order above every other child, from the
        // first of the list on, stay; from the first one out of order on,
        // each is raised.
        std::size_t first = 0;
        for (qsizetype previous = lastOther; first < listed.size(); ++first) {
            const qsizetype at = place.at(listed[first]);
            if (at <= previous)
                break;
            previous = at;
        }
        for (std::size_t i = first; i < listed.size(); ++i)
            listed[i]->raise();
    }
    if (top)
        top->raise();
}
