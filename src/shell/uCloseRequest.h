#pragma once
// The window system's close request for the main window (its title bar's
// close button, Alt+F4, the window manager's close): the program takes each
// one itself, whatever Qt's modal state at that moment, and hands it to the
// window as a close event, so that its close handling ends the program at
// once (EndAtOnce in uStartup.h).
//
// Qt drops the request while it counts the window as blocked by a modal
// window. It decides that when it delivers the request from its own queue,
// not when the request comes, and by its own list of modal windows, which
// need not be widgets: a modal window that is no widget blocks the main
// window while no modal widget is active. A filter that took the request
// only while it saw a modal widget lost such a close. So the request never
// reaches Qt's own handling: a native filter on the application reads the
// X client message (WM_DELETE_WINDOW for the window) and posts the close
// event; the pass of the step that runs, or the loop of a dialog that
// waits, delivers it. A dialog's own close request is not touched: it
// closes only the dialog.
//
// X only: on another platform (a Wayland session without X) the filter
// sees no X message and Qt's own handling stays.
//
// GUI thread only: the filter is made at the first call and lives as long
// as the program; the window it watches is a guarded pointer.

class QWidget;

// From now on every close request for `window` that comes from the window
// system is posted to it as a close event. One window, the last one named;
// nullptr stops the watch.
void TakeCloseRequests(QWidget *window);
