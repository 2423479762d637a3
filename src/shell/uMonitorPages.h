#pragma once
// The terminal and console pages inside the main window: the start-up steps
// that create them in the working area and the traffic monitor and console
// objects, and the wiring of their ribbon controls (the switches with the
// indicator frames around them, "StatusFrame", "StatusFrame1" and
// "StatusFrameConsRec"; the interface choice, colour fields, font and file
// buttons, clearing) and of the console's project options. GUI thread.

// Start-up step 15: the terminal page with its character box, and the
// traffic monitor, cleared.
void InitTerminalPage();
// Start-up step 16: the console page and the console, cleared.
void InitConsolePage();
// After the event loop (hub disconnected): the monitor and the console go.
void MonitorPagesDone();
