#include "shell/uTaskBar.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

// xcb hands its replies out from malloc.
struct TFreeReply {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using TReply = std::unique_ptr<T, TFreeReply>;

// The two atoms of the request; interned once per connection.
struct TTaskBarAtoms {
    xcb_connection_t *Connection = nullptr;
    xcb_atom_t State = XCB_ATOM_NONE;
    xcb_atom_t SkipTaskBar = XCB_ATOM_NONE;
};

xcb_atom_t Intern(xcb_connection_t *c, const char *name)
{
    const auto cookie = xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name);
    const TReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

const TTaskBarAtoms &Atoms(xcb_connection_t *c)
{
    static TTaskBarAtoms atoms;
    if (atoms.Connection != c || atoms.State == XCB_ATOM_NONE ||
        atoms.SkipTaskBar == XCB_ATOM_NONE) {
        atoms.Connection = c;
        atoms.State = Intern(c, "_NET_WM_STATE");
        atoms.SkipTaskBar = Intern(c, "_NET_WM_STATE_SKIP_TASKBAR");
    }
    return atoms;
}

// A window that is not mapped: the state is written into its property,
// keeping every other state in it.
void WriteStateProperty(xcb_connection_t *c, xcb_window_t w, const TTaskBarAtoms &a, bool off)
{
    const auto cookie = xcb_get_property(c, 0, w, a.State, XCB_ATOM_ATOM, 0, 1024);
    const TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    std::vector<xcb_atom_t> states;
    if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto *first = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        states.assign(first, first + reply->value_len);
    }
    const bool has = std::find(states.begin(), states.end(), a.SkipTaskBar) != states.end();
    if (has == off)
        return;
    if (off)
        states.push_back(a.SkipTaskBar);
    else
        std::erase(states, a.SkipTaskBar);
    if (states.empty())
        xcb_delete_property(c, w, a.State);
    else
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, a.State, XCB_ATOM_ATOM, 32,
                            std::uint32_t(states.size()), states.data());
}

// A window the window manager holds: the change is asked for with a
// message to the root window.
void SendStateMessage(xcb_connection_t *c, xcb_window_t w, xcb_window_t root,
                      const TTaskBarAtoms &a, bool off)
{
    constexpr std::uint32_t Remove = 0, Add = 1;
    // The request comes from an ordinary application.
    constexpr std::uint32_t FromApplication = 1;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = a.State;
    event.data.data32[0] = off ? Add : Remove;
    event.data.data32[1] = a.SkipTaskBar;
    event.data.data32[2] = 0;
    event.data.data32[3] = FromApplication;
    static_assert(sizeof event == 32, "X events are 32 bytes");
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
}

} // namespace

void KeepOffTaskBar(QWindow *window, bool off)
{
    // Asking for the native window would create it: only one that exists.
    if (!qGuiApp || !window || !window->handle())
        return;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const auto w = xcb_window_t(window->winId());
    const TTaskBarAtoms &a = Atoms(c);
    if (a.State == XCB_ATOM_NONE || a.SkipTaskBar == XCB_ATOM_NONE)
        return;
    const auto attributesCookie = xcb_get_window_attributes(c, w);
    const auto geometryCookie = xcb_get_geometry(c, w);
    const TReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    const TReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, geometryCookie, nullptr));
    if (!attributes || !geometry)
        return;
    // Not mapped yet, or withdrawn: the window manager reads the property
    // when it takes the window on. The message goes out in either case:
    // should the window manager take the window on between the two, the
    // message reaches it afterwards; for a window it does not hold it is
    // ignored.
    if (attributes->map_state == XCB_MAP_STATE_UNMAPPED)
        WriteStateProperty(c, w, a, off);
    SendStateMessage(c, w, geometry->root, a, off);
    xcb_flush(c);
}
