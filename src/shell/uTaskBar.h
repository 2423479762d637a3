#pragma once
// Whether the desktop's task bar lists a top-level window. Qt has no call
// for it; on X11 the window asks the window manager through the
// _NET_WM_STATE_SKIP_TASKBAR state of the EWMH hints: written into the
// window's _NET_WM_STATE property while the window is not mapped (the
// window manager reads it when it takes the window on; Qt keeps states it
// does not know when it maps the window), and asked for with a _NET_WM_STATE
// message to the root window, which is how the state changes once the
// window manager holds the window (it removes the property when the window
// is withdrawn). The requests go out on the X connection Qt already holds.
// On other platforms (offscreen, Wayland) nothing is done.
//
// Threads: GUI thread only (Qt's X connection is used from there).

class QWindow;

// Asks that the window be left off the task bar (off) or listed again. Does
// nothing for a window that has no native window yet: call it again when
// the window is shown, and once more when the window manager has mapped it
// (its first expose), since a request in flight while the window manager
// takes the window on can be lost.
void KeepOffTaskBar(QWindow *window, bool off);
