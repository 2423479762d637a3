#pragma once
// Start-up and shutdown of the program: the global initialisation that
// creates every global object in a fixed order, the one-shot handler of the
// first idle pass, the close handling of the main window and the final
// clean-up after the event loop.

#include <vector>

class TEmbeddedModalFormItem;

// The dialog item of the About box (exists after the start-up).
extern TEmbeddedModalFormItem *AboutDialogItem;

// The phases of the program's life that run a list of steps.
enum class TStartupPhase {
    GlobalInit, // before the event loop: the global objects, in a fixed order
    SecondInit, // the first pass of the event loop: settings, command line
    Close,      // the main window closes: disconnect, write the settings
    Done,       // after the event loop, before the interfaces and the window go
};

// One step. Position is its number in the phase's fixed order (the lists in
// uStartup.cpp name what belongs at each number); steps of the same number
// run in the order they were added.
struct TStartupStep {
    int Position;
    const char *Name;
    void (*Run)();
    // Class-level state that a process declares once (the class registry
    // and the file sections); a second GlobalInit in the same process skips
    // it. Property pages are built anew by every GlobalInit.
    bool OncePerProcess = false;
};

// Adds a step of a unit that the fixed lists do not know, at its number.
// Call it before the phase runs, e.g. from a step of an earlier phase or
// from a static registration object of the unit. False without a function
// or with a position below 1.
bool AddStartupStep(TStartupPhase phase, const TStartupStep &step);

// The steps of a phase in the order they run.
std::vector<TStartupStep> StartupSteps(TStartupPhase phase);

// Creates the global objects in their fixed order. MainForm must exist.
// Ends by arranging TGlobal::SecondInit for the first pass of the event loop.
void GlobalInit();

// The connection status the main window shows: 0 disconnected, 1
// connecting, 2 connected.
int ShownHubStatus();

// The close steps: disconnects the hub (every recording file closed with
// it) and writes the settings file. Closing is always allowed; the project
// is not saved and nothing is asked. EndAtOnce runs them once.
void GlobalClose();

// Takes a start-up apart (a start-up in a test, or an event loop that
// ended without EndAtOnce): the main window with its sheets, instruments
// and pages goes first (every thread joined before), the channel hub last.
// Afterwards the process is no longer ending: a later GlobalInit starts
// afresh.
void GlobalDone();

// Quits the program cleanly on SIGTERM, SIGINT and SIGHUP: the close steps
// run as when the user closes the main window (disconnect, write the
// settings) and the event loop ends. Call once, after GlobalInit.
void InstallTerminationHandler();

// The event loop ended through EndAtOnce (a close of the main window or a
// termination signal): main then ends the process with ExitAfterEndAtOnce.
[[nodiscard]] bool EndedAtOnce();

// Ends the program at once: sets TerminationRequested (from then on every
// step still to come leaves out what it would start: a load stops, nothing
// connects, no recording starts, no project is saved), runs the close steps
// once (disconnect, write the settings) without hiding the window, and ends
// the event loop; main then calls ExitAfterEndAtOnce. A termination signal
// comes here, and so does every close of the main window (its close button,
// Alt+F4, the window manager, the tray's quit), at any moment: during the
// start-up, a load or a save, a connect attempt, a sheet's stepped show,
// connected or at rest. Taking the window apart after a close would cost
// seconds on a large project and write nothing more.
void EndAtOnce();

// In place of GlobalDone after EndAtOnce: closes the interfaces and ends the
// process at once with status 0. The window, its sheets and instruments are
// not taken apart: on a project of 100,000 instruments that alone takes
// seconds, and nothing in them is left to be written.
[[noreturn]] void ExitAfterEndAtOnce();

class TGlobal
{
public:
    // Runs once, on the first pass of the event loop after GlobalInit.
    static void SecondInit();
    // SecondInit is still to run.
    static bool SecondInitPending();
    // SecondInit is running (a project it loads may let timers run
    // meanwhile).
    static bool SecondInitRunning();
};
