#pragma once
// The seam between the tray-icon instrument and the window modes of the main
// window. The window modes live in the shell, above the instruments; the
// shell fills these hooks at start-up. A hook that was never set does nothing,
// so instruments run on their own in tests.
//
// Threads: set once on the GUI thread at start-up, called on the GUI thread
// only (tray clicks, property setters, instrument destruction).

#include <QString>

#include <functional>

struct TTrayHooks {
    // Tray mode on: the main window leaves the task bar and hides when the
    // application loses the focus.
    std::function<void()> TrayModeOn;
    // Tray mode off: the main window is an ordinary window again.
    std::function<void()> TrayModeOff;
    // A click on the tray icon while tray mode is on: show the main window
    // and bring it to the front.
    std::function<void()> TrayShowWindow;
    // Tray mode was refused because the desktop has no system tray: tells
    // the user once the window can show it (not in the middle of a project
    // being loaded). Unset, the instrument shows the message at once.
    std::function<void(const QString &text)> NoTrayMessage;
};

extern TTrayHooks TrayHooks;
