#include "shell/uCloseRequest.h"

#include "shell/uXClient.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

namespace
{

// Reads WM_PROTOCOLS / WM_DELETE_WINDOW client messages for the watched
// window and posts a close event to it in their place. GUI thread only;
// installed on the application once.
class TCloseRequestFilter : public QAbstractNativeEventFilter
{
public:
    QPointer<QWidget> Window;

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t" || !Window)
            return false;
        const auto *e = static_cast<const xcb_generic_event_t *>(message);
        if ((e->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *m = static_cast<const xcb_client_message_event_t *>(message);
        const QWindow *handle = Window->windowHandle();
        // Asking a widget for its native window would create it.
        if (m->format != 32 || !handle || !handle->handle() ||
            m->window != xcb_window_t(handle->winId()) || !LearnAtoms() || m->type != FProtocols ||
            m->data.data32[0] != FDelete)
            return false;
        QCoreApplication::postEvent(Window, new QCloseEvent);
        return true;
    }

private:
    // WM_PROTOCOLS and WM_DELETE_WINDOW on Qt's connection.
    bool LearnAtoms()
    {
        xcb_connection_t *c = XConnection();
        if (!c)
            return false;
        if (c != FConnection) {
            FProtocols = InternAtom(c, "WM_PROTOCOLS");
            FDelete = InternAtom(c, "WM_DELETE_WINDOW");
            FConnection = c;
        }
        return FProtocols != XCB_ATOM_NONE && FDelete != XCB_ATOM_NONE;
    }

    xcb_connection_t *FConnection = nullptr; // the connection the atoms belong to
    xcb_atom_t FProtocols = XCB_ATOM_NONE;
    xcb_atom_t FDelete = XCB_ATOM_NONE;
};

TCloseRequestFilter *Filter = nullptr; // lives as long as the program

} // namespace

void TakeCloseRequests(QWidget *window)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (!Filter) {
        Filter = new TCloseRequestFilter;
        app->installNativeEventFilter(Filter);
    }
    Filter->Window = window;
}
