#include "shell/uEventPass.h"

#include "core/uHubHooks.h"
#include "elements/uPropertyEntries.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uXClient.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>

namespace
{

// Set while a pass runs (GUI thread only).
bool PassRunning = false;

// What the user typed during a pass and not yet delivered, in the order
// typed: a copy of each key press, key release and input method event, or a
// shortcut that the shortcut map fired in the pass (with its receiver).
// GUI thread only.
struct TKeptInput {
    std::unique_ptr<QEvent> Event;
    QPointer<QObject> Receiver; // a shortcut's receiver; for keys, where they went
};
std::deque<TKeptInput> KeptInput;

// A call that delivers the next kept input is queued to the GUI thread.
bool InputDeliveryQueued = false;

// A kept request and what keeps it beside a pass.
struct TKeptSlot {
    std::function<void()> Run;
    TKeepWhile When = TKeepWhile::AStep;
};

// The requests kept in this pass, one slot per kind (TKeptRequest).
constexpr std::size_t KeptRequestKinds = static_cast<std::size_t>(TKeptRequest::KindCount);
using TKeptSlots = std::array<TKeptSlot, KeptRequestKinds>;
TKeptSlots KeptRequests;

// The modal window that was up when the pass began, if any.
QPointer<QWidget> ModalAtStart;

// The topmost modal window, or none (also without a widget application).
QWidget *ActiveModal()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance())
               ? QApplication::activeModalWidget()
               : nullptr;
}

// A window waits for the user's answer: a modal window (a file dialog, a
// message box), an embedded dialog that waits, or a popup menu (the tray
// icon's, a sheet tab's).
bool AWindowWaitsForTheUser()
{
    if (ActiveModal())
        return true;
    if (ModalFormManager && !ModalFormManager->Done())
        return true;
    return qobject_cast<QApplication *>(QCoreApplication::instance()) &&
           QApplication::activePopupWidget();
}

// A field the program opened for the user has the focus (a sheet tab's
// rename field, a property entry).
bool TheUserEditsAField()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    const QWidget *focus = QApplication::focusWidget();
    return focus && focus->isVisible() && IsEditedField(focus);
}

// Besides a pass, what `when` names keeps a request now.
bool WaitsForTheUser(TKeepWhile when)
{
    switch (when) {
    case TKeepWhile::AStep:
        return false;
    case TKeepWhile::AStepOrAWindow:
        return AWindowWaitsForTheUser();
    case TKeepWhile::AStepOrTheUsersAnswer:
        return AWindowWaitsForTheUser() || TheUserEditsAField();
    }
    return false;
}

// What the user typed in a pass waits to be delivered: a request kept for
// after the step runs after it, as it would after keys the user typed later.
bool TypedInputWaits()
{
    return !KeptInput.empty();
}

// Posts the kept requests: each runs unless the program is ending by then,
// or is kept again (a pass or a dialog is up once more).
void PostKeptRequests(TKeptSlots &requests)
{
    QCoreApplication *app = QCoreApplication::instance();
    for (std::size_t i = 0; i < requests.size(); ++i)
        if (requests[i].Run)
            QMetaObject::invokeMethod(
                app,
                [kind = TKeptRequest(i), run = std::move(requests[i].Run),
                 when = requests[i].When] {
                    if (!TerminationRequested.load() && !KeptForAfterStep(kind, run, when))
                        run();
                },
                Qt::QueuedConnection);
}

// How often requests kept while something waits for the user look whether
// it still waits.
constexpr int UserWaitLookMs = 50;

// Holds the requests kept while something waited for the user and posts
// them once nothing waits and no pass runs, looking every UserWaitLookMs.
// A child of the application, made at the first request kept so.
class TUserWaitWatch : public QObject
{
public:
    explicit TUserWaitWatch(QObject *app) : QObject(app)
    {
        FTimer.setSingleShot(true);
        FTimer.setInterval(UserWaitLookMs);
        connect(&FTimer, &QTimer::timeout, this, [this] { PostKeptOnceNothingWaits(); });
    }
    void Arm()
    {
        if (!FTimer.isActive())
            FTimer.start();
    }

private:
    void PostKeptOnceNothingWaits()
    {
        if (TerminationRequested.load())
            return;
        // A pass takes the requests along with its own.
        if (PassRunning || TypedInputWaits()) {
            FTimer.start();
            return;
        }
        // Each kind goes once what keeps it is gone.
        TKeptSlots requests;
        bool waiting = false;
        for (std::size_t i = 0; i < KeptRequests.size(); ++i) {
            TKeptSlot &kept = KeptRequests[i];
            if (!kept.Run)
                continue;
            if (WaitsForTheUser(kept.When))
                waiting = true;
            else
                std::swap(requests[i], kept);
        }
        if (waiting)
            FTimer.start();
        PostKeptRequests(requests);
    }
    QTimer FTimer;
};

QPointer<TUserWaitWatch> UserWaitWatch;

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

// The gate keeps what the user types now: in a pass, all that does not go
// to a modal window that came up in it (input method text comes from the
// input context, not the window system, and is kept with the keys around
// it); outside a pass, what the window system sends while kept input still
// waits, so that it queues up behind it.
bool KeepsTypedInput(QObject *receiver, const QEvent *e)
{
    if (PassRunning)
        return (e->spontaneous() || e->type() == QEvent::InputMethod) &&
               !ForModalOfThePass(receiver);
    return e->spontaneous() && TypedInputWaits();
}

// Drops what the user clicks or scrolls while a pass runs, and the rest of a
// mouse press it dropped (the moves with the button held and its release,
// which may come after the pass): a release alone would otherwise reach the
// widget under the mouse as if it had been pressed there. The release of a
// press that was taken before the pass (a click on a tab whose page makes a
// pass) goes through, so that the widget that took the press gets its
// release and Qt lets go of the mouse. Keeps what the user types (see
// KeepsTypedInput) in KeptInput.
// Installed on the application at the first pass and kept, a child of the
// application; outside a pass it only looks at mouse events and at keys
// while kept ones wait.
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
        // The shortcut map sends this before it looks for a shortcut of a
        // key that comes (not as from the window system). Taken as
        // overridden in a pass: the key then comes as a key press, which is
        // kept, and the shortcut it makes fires when it is delivered, where
        // the focus is then. A delivered key's own comes outside a pass.
        case QEvent::ShortcutOverride:
            if (PassRunning ? ForModalOfThePass(receiver) : !KeepsTypedInput(receiver, e))
                return false;
            e->accept();
            return true;
        // A shortcut that fired in a pass all the same (the second key of
        // a sequence of two) is kept in its place among the keys.
        case QEvent::Shortcut:
            if (!PassRunning || ForModalOfThePass(receiver))
                return false;
            KeptInput.push_back({std::unique_ptr<QEvent>(e->clone()), receiver});
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
            if (!KeepsTypedInput(receiver, e))
                return false;
            KeptInput.push_back({std::unique_ptr<QEvent>(e->clone()), receiver});
            return true;
        case QEvent::Wheel:
        case QEvent::ContextMenu:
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

// The field in `window` (a popup or a modal window) that takes typed keys:
// its focus widget, or, in a window just opened that has none yet, its
// first field that takes the focus by Tab, given the focus now; the window
// itself when it has no such field (a menu).
QWidget *FocusFieldOf(QWidget *window)
{
    if (QWidget *focus = window->focusWidget())
        return focus;
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if (window->isAncestorOf(w) && w->isVisibleTo(window) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return w;
        }
    return window;
}

// Where a kept key goes now: to the keyboard grabber, a popup's or a modal
// window's field (FocusFieldOf), or the focus widget of the active window;
// where it went when it was typed when the program has no active window.
QObject *KeyTargetNow(QObject *typedTo)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return typedTo;
    if (QWidget *grabber = QWidget::keyboardGrabber())
        return grabber;
    QWidget *top = QApplication::activePopupWidget();
    if (!top)
        top = ActiveModal();
    if (top)
        return FocusFieldOf(top);
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return typedTo;
}

void DeliverKeptInput();

// Queues the delivery of the next kept input to the GUI thread, unless one
// is queued.
void QueueInputDelivery()
{
    if (InputDeliveryQueued)
        return;
    InputDeliveryQueued = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &DeliverKeptInput,
                              Qt::QueuedConnection);
}

// Delivers the oldest kept input as if it came now: a key to the widget
// that takes keys now (sent, not spontaneous, so that the shortcut it makes
// fires first), a shortcut to its receiver. Not in a pass: the pass queues
// the delivery again when it ends, so nothing goes in before its step is
// over. Nothing once the program is ending.
void DeliverKeptInput()
{
    InputDeliveryQueued = false;
    if (TerminationRequested.load()) {
        KeptInput.clear();
        return;
    }
    if (PassRunning || KeptInput.empty())
        return;
    TKeptInput next = std::move(KeptInput.front());
    KeptInput.pop_front();
    // Queued before the delivery: a window that this input opens (the file
    // dialog of Ctrl+O) waits in its own event loop, where the rest of what
    // was typed goes to it.
    if (!KeptInput.empty())
        QueueInputDelivery();
    QObject *target =
        next.Event->type() == QEvent::Shortcut ? next.Receiver.data() : KeyTargetNow(next.Receiver);
    if (target)
        QCoreApplication::sendEvent(target, next.Event.get());
}

// How long a pass waits at most for its mark to come back (an X server
// answers within a round trip; this only stops a wait for one that hangs).
constexpr int MarkLimitMs = 2000;

// A mark sent through the X server to one of the program's own windows
// (a client message on Qt's connection) comes back behind everything the
// server sent to the program before it, in the same order through Qt's
// reading thread. Once the mark is back, the messages that came before the
// pass (a close from the window manager) are in the program's hands.
// QGuiApplication::sync alone is not enough: it waits for the server's
// reply on the GUI thread, but what came with that reply may still sit
// with Qt's reading thread, which hands it over a moment later.
// GUI thread only; installed on the application with the gate.
class TPassMark : public QAbstractNativeEventFilter
{
public:
    // Sends the next mark; false without an X connection or a window of the
    // program's there.
    bool Send()
    {
        xcb_connection_t *c = XConnection();
        if (!c)
            return false;
        QWindow *target = nullptr;
        for (QWindow *w : QGuiApplication::topLevelWindows())
            if (w->handle()) { // asking for the native window would create it
                target = w;
                break;
            }
        if (!target)
            return false;
        if (c != FConnection) {
            FType = InternAtom(c, "_DASHWERK_PASS_MARK");
            FConnection = c;
        }
        if (FType == XCB_ATOM_NONE)
            return false;
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = xcb_window_t(target->winId());
        event.type = FType;
        event.data.data32[0] = ++FSent;
        // No event mask: the server hands it to the window's creator, us.
        xcb_send_event(c, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&event));
        xcb_flush(c);
        return true;
    }
    // The last mark sent has come back.
    bool Back() const { return FBack == FSent; }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (FType == XCB_ATOM_NONE || type != "xcb_generic_event_t")
            return false;
        const auto *e = static_cast<const xcb_generic_event_t *>(message);
        if ((e->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *m = static_cast<const xcb_client_message_event_t *>(message);
        if (m->type != FType)
            return false;
        FBack = m->data.data32[0];
        return true;
    }

private:
    xcb_connection_t *FConnection = nullptr; // the connection FType belongs to
    xcb_atom_t FType = XCB_ATOM_NONE;
    std::uint32_t FSent = 0;
    std::uint32_t FBack = 0;
};

TPassMark *Mark = nullptr; // made at the first pass, lives as long as the program

// Everything the window system sent until now is handed to the program:
// the pass runs until its mark is back (without X, one round trip through
// the platform, if it has any).
void TakeWhatCameUntilNow()
{
    if (!Mark->Send()) {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::sync();
        return;
    }
    QElapsedTimer waited;
    waited.start();
    // Ends a wait below should the mark not come.
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(MarkLimitMs);
    while (!Mark->Back() && waited.elapsed() < MarkLimitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace

void PassEventsWithoutInput()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() || PassRunning)
        return;
    if (!Gate) {
        Gate = new TInputGate(app);
        app->installEventFilter(Gate);
        if (!Mark)
            Mark = new TPassMark;
        app->installNativeEventFilter(Mark);
    }
    ModalAtStart = ActiveModal();
    PassRunning = true;
    // What the window system sent until now is taken first (one round trip
    // to the X server): a close that came during the step is seen by this
    // pass, not by a later one, whatever Qt's reading thread got to so far.
    TakeWhatCameUntilNow();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    PassRunning = false;
    ModalAtStart = nullptr;
    // Queued: they run after the step that made this pass (a further pass
    // of the step keeps them again), unless the program is ending by then;
    // what the user typed first.
    TKeptSlots requests;
    requests.swap(KeptRequests);
    if (TerminationRequested.load()) {
        KeptInput.clear();
        return;
    }
    if (TypedInputWaits())
        QueueInputDelivery();
    PostKeptRequests(requests);
}

bool KeptForAfterStep(TKeptRequest kind, const std::function<void()> &run, TKeepWhile when)
{
    const auto slot = static_cast<std::size_t>(kind);
    if (slot >= KeptRequestKinds)
        return false;
    if (!PassRunning) {
        QCoreApplication *app = QCoreApplication::instance();
        if (when == TKeepWhile::AStep || !app || QThread::currentThread() != app->thread() ||
            !(WaitsForTheUser(when) || TypedInputWaits()))
            return false;
        if (!UserWaitWatch)
            UserWaitWatch = new TUserWaitWatch(app);
        UserWaitWatch->Arm();
    }
    KeptRequests[slot] = {run, when};
    return true;
}
