#pragma once
// Start-up and shutdown of the program: the global initialisation that
// creates every global object in a fixed order, the one-shot handler of the
// first idle pass, the close handling of the main window and the final
// clean-up after the event loop.

#include <vector>

class TEmbeddedModalFormItem;

// The dialog item of the About box (exists after the start-up).
extern TEmbeddedModalFormItem *AboutDialogItem;

// One step of the global initialisation.
struct TStartupStep {
    const char *Name;
    void (*Run)();
    // Class-level state that a process declares once (file sections,
    // property pages); a second GlobalInit in the same process skips it.
    bool OncePerProcess = false;
};

// The steps in the order GlobalInit runs them.
const std::vector<TStartupStep> &GlobalInitSteps();

// Creates the global objects in their fixed order. MainForm must exist.
// Ends by arranging TGlobal::SecondInit for the first pass of the event loop.
void GlobalInit();

// Close handling of the main window: disconnects the hub. Closing is always
// allowed; the project is not saved.
void GlobalClose();

// After the event loop: the main window with its sheets, instruments and
// pages goes first (every thread joined before), the channel hub last.
void GlobalDone();

// Quits the program cleanly on SIGTERM, SIGINT and SIGHUP: the main window
// is closed as if the user had closed it. Call once, after GlobalInit.
void InstallTerminationHandler();

class TGlobal
{
public:
    // Runs once, on the first pass of the event loop after GlobalInit.
    static void SecondInit();
    // SecondInit is still to run.
    static bool SecondInitPending();
};
