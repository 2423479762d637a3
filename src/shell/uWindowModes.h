#pragma once
// The window modes of the main window: full window (the top panel hidden,
// the working area fills the window, a small bar with connect, disconnect
// and leave floats at the top right and carries the activity light), full
// screen (the same, and the window without border covers its monitor),
// maximised and minimised from the command line, and tray mode, asked for
// by the tray-icon instrument through TrayHooks: while it is on, the window
// stays off the task bar (uTaskBar; X11 only), hides when the application
// loses the focus and comes back through a click on the tray icon, and
// minimising restores it at once. While a mode bar floats, every sheet's
// vertical scroll bar starts below it. "Vollbild" is disabled while tray
// mode is on.
//
// Threads: GUI thread only. WindowMode is plain data written there.

#include <QRect>
#include <QString>

struct TWindowModeRecord {
    int Mode = 0; // 0 normal, 1 full window, 2 full screen
    bool HiddenToTray = false;
    // The window before full screen.
    QRect SavedBounds;
    bool SavedMaximized = false;
};

inline constexpr int wmNormal = 0, wmFullWindow = 1, wmFullScreen = 2;

extern TWindowModeRecord WindowMode;

// Tray mode off; hooks the application's deactivation and the window's
// minimising, fills TrayHooks and the window hooks of the command line.
void InitWindowMode();

void EnterFullWindow();
void LeaveFullWindow();
// Refused while tray mode is on.
void EnterFullScreen();
void LeaveFullScreen();
void MaximizeMainForm();
// Waits until the start-up has loaded its project; does nothing when the
// window has gone to the tray by then.
void MinimizeApplication();

// Tray mode on, the window off the task bar; refused with a message when
// the desktop has no system tray, since the window could not be reached
// again. False when refused. The message waits until a project being loaded
// is shown and the window is on the screen.
bool TrayModeOn();
// Tray mode off, the window back on the task bar.
void TrayModeOff();
// Tells the user that the desktop has no system tray, once a project being
// loaded is shown and the window is on the screen.
void ShowNoTrayMessage(const QString &text);
// While tray mode is on: hide the main window / show it and bring it to the
// front.
void TrayHideWindow();
void TrayShowWindow();
// The command line's start in the tray: while tray mode is on, restore the
// application and hide the main window.
void TrayStart();
