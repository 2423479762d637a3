#pragma once
// The pass of the event loop that a long step on the GUI thread makes (a
// project load or save behind its progress window, a connect attempt, a
// connection test, the show of a large sheet), so that timers run and the
// window is painted meanwhile, while the user can start nothing: clicks, the
// wheel, touches and tablet input that come during the pass are dropped (a
// mouse press dropped takes its moves and its release along, also when they
// come later; the release of a press taken before the pass goes through).
// What the user types is kept: each key press and release (and input method
// text) that comes during a pass is held, in the order typed, and delivered
// after the step to the widget that has the focus then (a popup's or a
// dialog's focus field when one is up), as a desktop program's type-ahead
// does; a key that makes a shortcut (Ctrl+S, Ctrl+O) fires it then. A step
// makes many passes (a connect attempt waits in slices with a pass after
// each): what was kept waits through all of them and is delivered once the
// event loop runs outside a pass, one event per turn of the loop, so a
// window that a delivered key opens takes the keys typed after it. Keys that
// come while kept ones still wait queue up behind them. Nothing is
// delivered once the program is ending. A modal window that comes up during
// a pass (a message box shown by something the pass ran) takes the user's
// clicks and keys directly: its answer ends its wait inside the pass.
// A close request from the window system (the title bar's close button,
// Alt+F4, the window manager's close) is not user input here: it reaches the
// main window, whose close handling ends the program at once (see
// EndAtOnce in uStartup.h). Each pass first takes all
// that the window system sent until then (a mark sent to one of the
// program's windows through the X server, waited for until Qt's reading
// thread hands it over: one round trip), so a close that came before the
// pass is taken by it: the pass after a connect attempt's opens sees a close
// that came during the shortest of them, before any recording starts.
//
// Qt's own way, processEvents(QEventLoop::ExcludeUserInputEvents), would keep
// the input queued for later, but it holds back the window manager's close
// message (WM_DELETE_WINDOW) with it, so a close during a load of seconds
// waited for the end of the load and of everything after it.
//
// GUI thread only: the gate is a filter on the application object, made at
// the first pass (with the native filter that takes the marks back);
// outside a pass it drops only the moves and the release that belong to a
// mouse press it dropped, and queues keys behind kept ones. A pass asked for
// while one runs does nothing.
//
// While something waits for the user's answer (a file dialog, a message
// box, an embedded dialog, a popup menu, or a field the program opened for
// the user to type into and that has the focus: MarkAsEditedField in
// elements/uPropertyEntries.h), or while keys kept by a pass still wait, a
// request that would start a step of its own is kept the same way and runs
// once nothing waits any more: the user's keys and clicks go to that window
// or field, not to the step's passes.
//
// No step runs inside another step's pass: a request that comes in a pass
// and would start a step of its own (a sheet selected by the sheet function,
// a page switch set by code) is kept and runs once the step that made the
// pass is over; of each kind only the last one kept runs. The program's own
// commands (deleting a sheet, the load making its sheets) are no such
// requests: they act at once.

#include <functional>

class QWidget;

// The kinds of request a pass keeps for after its step. KindCount is no
// request: it counts the kinds and stays last.
enum class TKeptRequest { SheetSelection, PageSwitch, KindCount };

// One pass as described above. Returns at once without an application or
// off the GUI thread.
void PassEventsWithoutInput();

// What keeps a request besides a pass: nothing (the user's own click,
// whose release may come in one); a window that waits for the user's
// answer (a page switch set by code); or also a field the user edits (the
// function "sheet": what the user types there is not taken away).
enum class TKeepWhile { AStep, AStepOrAWindow, AStepOrTheUsersAnswer };

// In a pass: keeps `run` as the request of its kind, in place of one kept
// before, and answers true; it is posted after the pass (kept again by each
// further pass of the same step), so it runs after the step, unless the
// program is ending by then. Outside a pass: keeps nothing and answers
// false; the caller carries out its request now. `run` should act on the
// latest state of its kind (the index asked for last), as a request kept
// earlier may run in its place.
// The same while what `when` names waits for the user (see above): the
// request runs once it is gone and no pass runs (looked at every 50 ms).
[[nodiscard]] bool KeptForAfterStep(TKeptRequest kind, const std::function<void()> &run,
                                    TKeepWhile when);
