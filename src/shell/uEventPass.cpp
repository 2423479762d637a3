#include "shell/uEventPass.h"

#include "core/uHubHooks.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <vector>

namespace
{

// Set while a pass runs (GUI thread only).
bool PassRunning = false;

// A shortcut that fired during a pass (Ctrl+S, Ctrl+O): it is run once the
// pass is over, so that a command the user asked for is never lost.
struct TKeptShortcut {
    QPointer<QObject> Receiver;
    QKeySequence Key;
    int Id = 0;
    bool Ambiguous = false;
};
std::vector<TKeptShortcut> KeptShortcuts;

// The modal window that was up when the pass began, if any.
QPointer<QWidget> ModalAtStart;

// The topmost modal window, or none (also without a widget application).
QWidget *ActiveModal()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance())
               ? QApplication::activeModalWidget()
               : nullptr;
}

// The receiver belongs to a modal window that came up during the pass (a
// message box shown by something the pass ran, which waits in its own event
// loop inside the pass): what the user types or clicks there is the answer
// it waits for, and goes through. Qt keeps input away from every other
// window while it is up.
bool ForModalOfThePass(QObject *receiver)
{
    QWidget *modal = ActiveModal();
    if (!modal || modal == ModalAtStart)
        return false;
    if (const auto *w = qobject_cast<QWidget *>(receiver))
        return w->window() == modal;
    if (const auto *win = qobject_cast<QWindow *>(receiver))
        return win == modal->windowHandle();
    return false;
}

// Drops what the user types, clicks or scrolls while a pass runs, and the
// rest of a mouse press it dropped (the moves with the button held and its
// release, which may come after the pass): a release alone would otherwise
// reach the widget under the mouse as if it had been pressed there. The
// release of a press that was taken before the pass (a click on a tab whose
// page makes a pass) goes through, so that the widget that took the press
// gets its release and Qt lets go of the mouse.
// Installed on the application at the first pass and kept, a child of the
// application; outside a pass it only looks at mouse events.
class TInputGate : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *receiver, QEvent *e) override
    {
        // Only what comes from the window system: an event the program
        // sends itself is no user input.
        const bool spontaneous = e->spontaneous();
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
            if (!PassRunning || !spontaneous || ForModalOfThePass(receiver))
                return false;
            Dropped |= static_cast<QMouseEvent *>(e)->button();
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonRelease: {
            const Qt::MouseButton b = static_cast<QMouseEvent *>(e)->button();
            if (!spontaneous || !Dropped.testFlag(b))
                return false;
            Dropped &= ~Qt::MouseButtons(b);
            return true;
        }
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseMove:
            return spontaneous && (static_cast<QMouseEvent *>(e)->buttons() & Dropped);
        // The shortcut map sends these itself (not from the window system)
        // when a key comes. The key itself goes no further; the shortcut it
        // fired is kept and run after the pass.
        case QEvent::ShortcutOverride:
            return PassRunning && !ForModalOfThePass(receiver);
        case QEvent::Shortcut: {
            if (!PassRunning || ForModalOfThePass(receiver))
                return false;
            const auto *se = static_cast<QShortcutEvent *>(e);
            KeptShortcuts.push_back(
                {QPointer<QObject>(receiver), se->key(), se->shortcutId(), se->isAmbiguous()});
            return true;
        }
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
            return PassRunning && spontaneous && !ForModalOfThePass(receiver);
        default:
            return false;
        }
    }

private:
    // Buttons whose press was dropped and not yet released.
    Qt::MouseButtons Dropped;
};

QPointer<TInputGate> Gate;

} // namespace

void PassEventsWithoutInput()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() || PassRunning)
        return;
    if (!Gate) {
        Gate = new TInputGate(app);
        app->installEventFilter(Gate);
    }
    ModalAtStart = ActiveModal();
    PassRunning = true;
    // What the window system sent until now is read first (one round trip
    // to the X server): a close that came during the step is seen by this
    // pass, not by a later one, whatever the reading thread got to so far.
    if (qobject_cast<QGuiApplication *>(app))
        QGuiApplication::sync();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    PassRunning = false;
    ModalAtStart = nullptr;
    // Posted: they run after the step that made this pass, unless the
    // program is ending by then.
    std::vector<TKeptShortcut> kept;
    kept.swap(KeptShortcuts);
    if (TerminationRequested.load())
        return;
    for (const TKeptShortcut &k : kept)
        if (k.Receiver)
            QCoreApplication::postEvent(k.Receiver, new QShortcutEvent(k.Key, k.Id, k.Ambiguous));
}

bool InEventPassWithoutInput()
{
    return PassRunning;
}
