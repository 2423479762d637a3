#pragma once
// The pass of the event loop that a long step on the GUI thread makes (a
// project load or save behind its progress window, a connect attempt, a
// connection test), so that timers run and the window is painted meanwhile,
// while the user can start nothing: clicks, keys, the wheel, touches and
// tablet input that come during the pass are dropped (a mouse press dropped
// takes its moves and its release along, also when they come later; the
// release of a press taken before the pass goes through). A shortcut that a
// key fires during the pass (Ctrl+S, Ctrl+O) is kept and posted again after
// the pass, so it runs once the step is over, unless the program is ending;
// a step that makes many passes (a connect attempt waits in slices with a
// pass after each) keeps it again in each of them, so it runs once, after
// the step. A modal window that comes up during a pass (a message box shown
// by something the pass ran) takes the user's clicks and keys: its answer
// ends its wait inside the pass.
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
// mouse press it dropped. A pass asked for while one runs
// does nothing.
//
// While a window waits for the user's answer (a file dialog, a message box,
// an embedded dialog, a popup menu), a request that would start a step of
// its own is kept the same way and runs once that window is gone: the
// user's keys and clicks go to the window, not to the step's passes.
//
// No step runs inside another step's pass: a request that comes in a pass
// and would start a step of its own (a sheet selected by the sheet function,
// a page switch set by code) is kept, as the shortcuts are, and runs once the
// step that made the pass is over; of each kind only the last one kept runs.

#include <functional>

class QWidget;

// The kinds of request a pass keeps for after its step (PageSwitch last:
// it counts the slots).
enum class TKeptRequest { SheetSelection, PageSwitch };

// One pass as described above. Returns at once without an application or
// off the GUI thread.
void PassEventsWithoutInput();

// A pass of this kind runs now.
[[nodiscard]] bool InEventPassWithoutInput();

// In a pass: keeps `run` as the request of its kind, in place of one kept
// before, and answers true; it is posted after the pass (kept again by each
// further pass of the same step), so it runs after the step, unless the
// program is ending by then. Outside a pass: keeps nothing and answers
// false; the caller carries out its request now. `run` should act on the
// latest state of its kind (the index asked for last), as a request kept
// earlier may run in its place.
// The same while a window waits for the user (see above): the request runs
// once no such window is up and no pass runs (looked at every 50 ms).
[[nodiscard]] bool KeptForAfterStep(TKeptRequest kind, const std::function<void()> &run);
