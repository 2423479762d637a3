#pragma once
// The program's own small requests to the X server, made on the connection
// Qt's xcb platform holds (the pass mark of the event pass, the watch of the
// window manager's close request). GUI thread only, like Qt's connection
// itself; nothing here keeps state.

#include <xcb/xcb.h>

// Qt's connection to the X server, or none (no application, or another
// platform than xcb).
[[nodiscard]] xcb_connection_t *XConnection();

// The atom of `name` on `c` (made when missing), or XCB_ATOM_NONE when the
// server gives no answer. One round trip.
[[nodiscard]] xcb_atom_t InternAtom(xcb_connection_t *c, const char *name);
