/*
 * Gets the X server connection from Qt's X11 native interface and interns atoms on it, one request
 * and blocking reply per atom.
 */
#include "shell/uXClient.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

xcb_connection_t *XConnection()
{
    const auto *x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t InternAtom(xcb_connection_t *c, const char *name)
{
    // only_if_exists is 0, so the server creates the atom when it does not exist yet; the name
    // length is cast to 16 bits.
    const auto cookie = xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // xcb allocates the reply with malloc, so free releases it; when there is no reply the pointer
    // is null and free does nothing.
    std::free(reply);
    return atom;
}
