#include "shell/uEventPass.h"

#include "core/uHubHooks.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uXClient.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeySequence>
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

// The requests kept in this pass, one slot per kind (TKeptRequest).
using TKeptSlots =
    std::array<std::function<void()>, static_cast<std::size_t>(TKeptRequest::PageSwitch) + 1>;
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
bool DialogWaits()
{
    if (ActiveModal())
        return true;
    if (ModalFormManager && !ModalFormManager->Done())
        return true;
    return qobject_cast<QApplication *>(QCoreApplication::instance()) &&
           QApplication::activePopupWidget();
}

// Posts the kept requests: each runs unless the program is ending by then,
// or is kept again (a pass or a dialog is up once more).
void PostKeptRequests(TKeptSlots &requests)
{
    QCoreApplication *app = QCoreApplication::instance();
    for (std::size_t i = 0; i < requests.size(); ++i)
        if (requests[i])
            QMetaObject::invokeMethod(
                app,
                [kind = TKeptRequest(i), run = std::move(requests[i])] {
                    if (!TerminationRequested.load() && !KeptForAfterStep(kind, run))
                        run();
                },
                Qt::QueuedConnection);
}

// How often a request kept while a dialog waits looks whether it is gone.
constexpr int DialogLookMs = 50;

// Runs the requests kept while a dialog waited once no dialog waits and no
// pass runs. A child of the application, made at the first request kept so.
class TAfterDialog : public QObject
{
public:
    explicit TAfterDialog(QObject *app) : QObject(app)
    {
        FTimer.setSingleShot(true);
        FTimer.setInterval(DialogLookMs);
        connect(&FTimer, &QTimer::timeout, this, [this] { Look(); });
    }
    void Arm()
    {
        if (!FTimer.isActive())
            FTimer.start();
    }

private:
    void Look()
    {
        if (TerminationRequested.load())
            return;
        // A pass takes the requests along with its own.
        if (PassRunning || DialogWaits()) {
            FTimer.start();
            return;
        }
        TKeptSlots requests;
        requests.swap(KeptRequests);
        PostKeptRequests(requests);
    }
    QTimer FTimer;
};

QPointer<TAfterDialog> AfterDialog;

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
    // Posted: they run after the step that made this pass, unless the
    // program is ending by then.
    std::vector<TKeptShortcut> kept;
    kept.swap(KeptShortcuts);
    TKeptSlots requests;
    requests.swap(KeptRequests);
    if (TerminationRequested.load())
        return;
    for (const TKeptShortcut &k : kept)
        if (k.Receiver)
            QCoreApplication::postEvent(k.Receiver, new QShortcutEvent(k.Key, k.Id, k.Ambiguous));
    PostKeptRequests(requests);
}

bool InEventPassWithoutInput()
{
    return PassRunning;
}

bool KeptForAfterStep(TKeptRequest kind, const std::function<void()> &run)
{
    if (!PassRunning) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread() || !DialogWaits())
            return false;
        if (!AfterDialog)
            AfterDialog = new TAfterDialog(app);
        AfterDialog->Arm();
    }
    KeptRequests[static_cast<std::size_t>(kind)] = run;
    return true;
}
