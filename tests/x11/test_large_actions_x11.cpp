// What the user's actions cost on a large project, in the real program
// under a real X server with openbox, the pointer where the user leaves it.
//
// Each row takes the CPU time the program uses between two moments of its
// own state (at rest, its frames at the test's peer, held still with
// SIGSTOP), or what the window shows once the program is at rest; none
// decides on a clock's gap. Rows:
// - back to the edit page ("Ausführen", then "Bearbeiten" clicked) with
//   in/out elements hidden in run mode: the step costs what it costs on
//   plain LEDs of the same count;
// - the language switched on the run page (Extras >
//   Sprache > "English"): it costs about what "Werte löschen" costs on plain
//   LEDs of the same count, a step that changes every instrument;
// - a sheet tab back to a sheet of LEDs and in/out elements hidden in run
//   mode, spread over the view, on the run page: it costs
//   what it costs on plain LEDs of the same count; and while connected,
//   the most CPU time the program uses between two of the clock's frames
//   during it is about that on plain LEDs (the window goes on between the
//   steps of the show);
// - the same sheet chosen through an LED's `sheet` input while the console
//   page is up, then the run page clicked: the most CPU time between two
//   of the clock's frames until the sheet is shown is about that of the tab
//   back;
// - a close half a second into the language switch: the program ends soon
//   (bounded CPU time) with status 0;
// - a start on the run page with the connect ("-runmode -connect") with
//   in/out elements among the LEDs: the clock's next frames after its first
//   cost what they cost on plain LEDs of the same count;
// - a burst of frames that select sheet B and sheet C in turn through an
//   LED's `sheet` input, ending on C: the window shows sheet C and the
//   sheet tabs mark C;
// - "Speichern unter" open and a frame that chooses a large sheet through
//   the LED's `sheet` input: the name typed into the dialog is the name of
//   the file written, and the sheet is shown once the dialog is gone;
// - the menu of the first sheet's tab open and a frame that chooses a large
//   sheet, then "Umbenennen" and a name typed: the tab carries the name
//   typed, and the sheet is shown after it;
// - a close (the window manager's close request, as Alt+F4 and the title
//   bar's button send it) while connected at rest, while a large sheet
//   is being shown after a click on its tab, while "Neu" frees a large
//   project, while "Blatt Löschen" frees a large sheet, while the file
//   dialog of Ctrl+O waits, and as and while a project whose name was
//   typed into it opens over the large one (the old name still in the
//   title), and SIGTERM while "Neu" clears a large
//   project: the program ends soon (bounded CPU time; during a freeing,
//   about what a close at rest of the same project costs), with status 0,
//   its settings written and its recordings' files closed.

#include "test_wait.h"
#include "x_start.h"
#include "x_window_places.h"

#include <QImage>

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace
{

// The instruments of the first sheet: `Leds` LEDs, and `InOuts` in/out
// elements (hidden in run mode when `Hidden`) after every `Leds / InOuts`
// LEDs, all piled out of the view, or (`Spread`) side by side in rows from
// the sheet's top left corner, many of them in view.
struct TShape {
    int Leds = 0;
    int InOuts = 0;
    bool Hidden = false;
    bool Spread = false;
};

// Spread instruments: 10 pixels square, 12 apart, 200 in a row.
constexpr int SpreadStep = 12;
constexpr int SpreadRow = 200;

std::string Place(const TShape &s, int k)
{
    if (!s.Spread)
        return PilePlace();
    return "position x=" + std::to_string(k % SpreadRow * SpreadStep) +
           " y=" + std::to_string(k / SpreadRow * SpreadStep) + "\nsize x=10 y=10\n";
}

std::string Instruments(const TShape &s)
{
    const int every = s.InOuts > 0 ? std::max(1, s.Leds / s.InOuts) : 0;
    std::string text;
    int inOuts = 0;
    int k = 0; // instruments so far, in the file's order
    for (int i = 0; i < s.Leds || inOuts < s.InOuts; ++i) {
        if (i < s.Leds)
            text += "DWLED\nsource \"#" + std::to_string(1 + i % 900) + "\"\n" + Place(s, k++);
        if (inOuts < s.InOuts && (i + 1) % every == 0) {
            text += "DWINOUT\ninSource \"#" + std::to_string(901 + inOuts % 90) + "\"\n" +
                    Place(s, k++) + (s.Hidden ? "hideInRun true\n" : "");
            ++inOuts;
        }
    }
    return text;
}

// The same count of plain LEDs, lying as the shape's.
TShape PlainLeds(const TShape &s)
{
    return {s.Leds + s.InOuts, 0, false, s.Spread};
}

// The start project with the shape's instruments on its first sheet, and
// (`secondSheet`) a small second sheet "B" and the compile state not shown,
// so that the run page hides the instruments hidden in run mode. With
// `chooser` sheet B's LED reads `sheet(#30)`. With
// `clockOffView` the clock lies with the piled instruments, on top of the
// sheet's instruments: in view, each of its sends repaints a strip of the
// sheet, which costs by the sheet's instruments; and below instruments that
// lie side by side it would make Qt's union of their rectangles (the
// sheet's first paint after a show) grow with their square.
TProjectText OnFirstSheet(const TShape &s, bool secondSheet = false, bool clockOffView = false,
                          bool chooser = false)
{
    return [s, secondSheet, clockOffView, chooser](int localPort, int peerPort) {
        std::string text = StartProject(localPort, peerPort, 0);
        std::string clock;
        if (clockOffView) {
            const auto from = text.find("DWCLOCK\n");
            const auto to = text.find("DWLUT\n", from);
            if (from == std::string::npos || to == std::string::npos)
                return std::string(); // no start project: the start fails
            clock = text.substr(from, to - from);
            text.erase(from, to - from);
            const std::string place = "position x=0 y=100\n";
            clock.replace(clock.find(place), place.size(), PilePlace());
        }
        text += Instruments(s) + clock;
        if (secondSheet) {
            text.insert(std::string("DWGENERAL\n").size(), "showCompileState false\n");
            // Red where the first sheet's instruments lie out of the view,
            // so that the view tells the sheets apart.
            text += std::string("DWSHEET\nname \"B\"\n") +
                    (s.Spread ? "" : "bckColor $000000FF\n") + "DWLED\nposition x=100 y=100\n";
            if (chooser)
                text += "source \"sheet(#30)\"\n";
        }
        return text;
    };
}

// CPU time the GUI thread has used, in nanoseconds; -1 when gone.
long long GuiThreadNs(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                     "/schedstat");
    long long ns = -1;
    return in >> ns ? ns : -1;
}

// Waits until the program is at rest (ComesToRest) and gives its CPU time
// in clock ticks; -1 when it does not come to rest.
long long TicksAtRest(TStart &s)
{
    return ComesToRest(s.app, LargeProjectCpuSeconds) ? CpuTicks(s.Pid()) : -1;
}

void Click(const TStart &s, QPoint at)
{
    XSession::Click(s.Window, at.x(), at.y());
}

// ---- steps that cost what they cost on plain LEDs ----

enum class TStep {
    // From the edit page at rest: "Ausführen" clicked and the run page
    // come to rest (the moment from), then "Bearbeiten" clicked and the
    // edit page come to rest (the moment to).
    BackToEditPage,
    // A start with the connect: the most CPU time the program uses from
    // one frame of the clock at the peer to the next, over its first ten
    // frames (the program held still at each).
    ClockAfterStart,
    // On the run page, the Extras menu opened at rest (the moment from),
    // then its language menu's "English" chosen with the keys and the
    // window come to rest (the moment to).
    LanguageSwitch,
    // On the run page at rest: "Werte löschen" clicked and the window come
    // to rest.
    ResetValues,
    // On the run page, the compile state not shown: sheet B's tab clicked,
    // the window at rest (the moment from), then the first sheet's tab
    // clicked and the window come to rest (the moment to).
    SheetTabBack,
    // As SheetTabBack, connected, the clock off the view: the most CPU time
    // the program uses from one of the clock's frames at the peer to the
    // next, from the click until the first sheet has been shown for ten
    // frames.
    SheetTabBackConnected,
    // As SheetTabBackConnected, but from sheet B the console page clicked,
    // the first sheet chosen there by a frame to B's LED (`sheet(#30)`),
    // and the run page clicked.
    SheetChosenOnConsole,
};

struct TStepRow {
    const char *Name;
    TShape Shape;
    TStep Step;
    // The step held against on plain LEDs, when not the row's own.
    std::optional<TStep> Against = std::nullopt;
    // Also closed half a second into the step (XCloseInStep).
    bool CloseInto = false;
};

void PrintTo(const TStepRow &r, std::ostream *os)
{
    *os << r.Name;
}

const TStepRow StepRows[] = {
    {"back_to_edit_page_hidden_in_run",
     {16000, 4000, true},
     TStep::BackToEditPage,
     std::nullopt,
     true},
    {"clock_after_runmode_connect_start", {16000, 4000, false}, TStep::ClockAfterStart},
    {"language_switch_on_the_run_page",
     {20000, 4000, true, true},
     TStep::LanguageSwitch,
     TStep::ResetValues,
     true},
    {"sheet_tab_back_hidden_in_run",
     {40000, 8000, true, true},
     TStep::SheetTabBack,
     std::nullopt,
     true},
    {"sheet_tab_back_hidden_in_run_connected",
     {40000, 8000, true, true},
     TStep::SheetTabBackConnected},
    {"sheet_chosen_on_the_console_page",
     {40000, 0, false},
     TStep::SheetChosenOnConsole,
     TStep::SheetTabBackConnected},
};

bool IsTabBack(TStep step)
{
    return step == TStep::SheetTabBack || step == TStep::SheetTabBackConnected ||
           step == TStep::SheetChosenOnConsole;
}

// The step is measured by the clock's frames while connected.
bool ByTheClock(TStep step)
{
    return step == TStep::SheetTabBackConnected || step == TStep::SheetChosenOnConsole;
}

// The clock's frames counted after its first one: a second of the clock.
constexpr int ClockFrames = 10;

// The ribbon's picture (the page shown), or a null picture.
QImage Ribbon(TStart &s)
{
    XPixels x(XSession::Display());
    const QImage img = x.Grab(s.Window.toULong());
    return img.isNull() ? img : img.copy(0, 30, img.width(), 90);
}

// The sheet tabs at the bottom of the 524 pixels high window: the first
// sheet's, and sheet B's.
const QPoint FirstSheetTab(70, 513);
const QPoint SecondSheetTab(160, 513);

// On the run page, the window at rest. Not connected: with instruments
// spread over the view, each of the clock's ticks repaints some of the view,
// and a connected program does not come to rest.
bool StartOnRunPage(TStart &s)
{
    return s.Start(TPointer::OverTheSheet,
                   {QStringLiteral("p.dash"), QStringLiteral("-runmode")}) &&
           TicksAtRest(s) >= 0;
}

// What a step needs before it: the language switch the Extras menu open
// (the button at the window's top right), the tab back the other sheet.
bool BeforeStep(TStart &s, TStep step)
{
    if (step == TStep::LanguageSwitch) {
        const QSize size = XPixels(XSession::Display()).WindowSize(s.Window.toULong());
        if (size.isEmpty())
            return false;
        Click(s, QPoint(size.width() - 15, 15));
    }
    if (IsTabBack(step))
        Click(s, SecondSheetTab);
    return true;
}

// The step itself, as the user makes it.
void RunStep(TStart &s, TStep step)
{
    switch (step) {
    case TStep::LanguageSwitch:
        // The menu's first item "Sprache", its menu, its second item.
        XSession::Run({"xdotool", "key", "Down", "Right", "Down", "Return"});
        break;
    case TStep::ResetValues:
        Click(s, ResetValuesButton);
        break;
    case TStep::SheetTabBack:
    case TStep::SheetTabBackConnected:
        Click(s, FirstSheetTab);
        break;
    case TStep::SheetChosenOnConsole:
        Click(s, RunTab);
        break;
    default:
        break;
    }
}

// The sheet's view in run mode, below the ribbon and above the tabs.
const QRect SheetView(200, TopPanel + 40, 300, 250);

// Lets the clock's frames come, the program held still at each to read its
// CPU time, until the sheet's view has been as `wanted` says at ten frames
// in a row; `most` gets the most CPU time (ticks) from one frame to the
// next, the first time from `since` (ticks). False when the frames
// stopped or the view never came.
bool ClockFramesUntil(TStart &s, long long since, const std::function<bool(const QImage &)> &wanted,
                      long long &most)
{
    constexpr int MostFrames = 3000;
    XPixels x(XSession::Display());
    std::string frame;
    long long previous = since;
    int inRow = 0;
    for (int i = 0; i < MostFrames && inRow < ClockFrames; ++i) {
        if (!s.peer.Receive(frame, TStart::LongLimitMs) || frame.rfind("#7", 0) != 0 ||
            !HoldStill(s.Pid(), ReplyLimitMs))
            return false;
        const long long now = CpuTicks(s.Pid());
        most = std::max(most, now - previous);
        previous = now;
        Resume(s.Pid());
        const QImage window = x.Grab(s.Window.toULong());
        inRow = !window.isNull() && wanted(window.copy(SheetView)) ? inRow + 1 : 0;
    }
    return inRow >= ClockFrames;
}

// The CPU time of the step on the shape, in seconds; -1 when a moment
// did not come.
double StepCpu(TStep step, const TShape &shape)
{
    TStart s(OnFirstSheet(shape, IsTabBack(step), ByTheClock(step),
                          step == TStep::SheetChosenOnConsole));
    const auto fail = [&s](const char *why) {
        ADD_FAILURE() << why << ": " << s.app.Errors();
        return -1.0;
    };
    long long from = -1;
    long long to = -1;
    switch (step) {
    case TStep::BackToEditPage: {
        if (!s.Start(TPointer::OverTheSheet, {QStringLiteral("p.dash")}) || TicksAtRest(s) < 0)
            return fail("the edit page did not come to rest");
        Click(s, RunTab);
        if (!s.Files().WaitFor(IN_OPEN, "t.lut", TStart::LongLimitMs))
            return fail("the run page did not compile");
        // The pointer back over the sheet, where the user moves it.
        PlacePointer(TPointer::OverTheSheet, s.Window);
        from = TicksAtRest(s);
        const QImage runRibbon = Ribbon(s);
        Click(s, EditTab);
        to = TicksAtRest(s);
        if (from < 0 || to < 0)
            return fail("a page did not come to rest");
        EXPECT_NE(Ribbon(s), runRibbon) << "the edit page is not shown";
        break;
    }
    case TStep::ClockAfterStart: {
        if (!s.Start(TPointer::OverTheSheet) || !s.HoldAt(TMoment::FirstFrame))
            return fail("no first frame");
        long long previous = CpuTicks(s.Pid());
        long long most = 0;
        std::string frame;
        for (int i = 0; i < ClockFrames; ++i) {
            Resume(s.Pid());
            if (!s.peer.Receive(frame, TStart::LongLimitMs) || frame.rfind("#7", 0) != 0)
                return fail("the clock's frames stopped");
            if (!HoldStill(s.Pid(), ReplyLimitMs))
                return fail("not held");
            const long long now = CpuTicks(s.Pid());
            most = std::max(most, now - previous);
            previous = now;
        }
        Resume(s.Pid());
        from = 0;
        to = most;
        break;
    }
    case TStep::LanguageSwitch:
    case TStep::ResetValues:
    case TStep::SheetTabBack: {
        if (!StartOnRunPage(s))
            return fail("the run page did not come to rest");
        const QImage ribbon = Ribbon(s);
        if (!BeforeStep(s, step))
            return fail("no window size");
        from = TicksAtRest(s);
        RunStep(s, step);
        to = TicksAtRest(s);
        if (from < 0 || to < 0)
            return fail("the step did not come to rest");
        if (step == TStep::LanguageSwitch) {
            EXPECT_NE(Ribbon(s), ribbon) << "the ribbon's texts did not change";
        }
        break;
    }
    case TStep::SheetTabBackConnected:
    case TStep::SheetChosenOnConsole: {
        if (!s.Start(TPointer::OverTheSheet) || !s.HoldAt(TMoment::FirstFrame))
            return fail("no first frame");
        Resume(s.Pid());
        long long most = 0;
        QImage first;
        const auto same = [&first](const QImage &view) {
            const bool was = view == first;
            first = view;
            return was;
        };
        if (!ClockFramesUntil(s, CpuTicks(s.Pid()), same, most))
            return fail("the first sheet's view did not settle");
        const QImage shown = first;
        BeforeStep(s, step);
        const auto other = [&shown](const QImage &view) { return view != shown; };
        if (!ClockFramesUntil(s, CpuTicks(s.Pid()), other, most))
            return fail("sheet B was not shown");
        if (step == TStep::SheetChosenOnConsole) {
            // On the console page the first sheet is chosen, out of sight:
            // the view shows it at no frame until the run page is clicked.
            Click(s, ConsoleTab);
            if (!ClockFramesUntil(s, CpuTicks(s.Pid()), other, most) ||
                !s.peer.SendTo(s.Port(), "#30F1;") ||
                !ClockFramesUntil(s, CpuTicks(s.Pid()), other, most))
                return fail("the console page did not stay up");
        }
        s.peer.Drain();
        most = 0;
        const long long before = CpuTicks(s.Pid());
        RunStep(s, step);
        const auto again = [&shown](const QImage &view) { return view == shown; };
        if (!ClockFramesUntil(s, before, again, most))
            return fail("the first sheet was not shown again");
        from = 0;
        to = most;
        break;
    }
    }
    s.app.Stop();
    return from < 0 || to < 0 ? -1 : Seconds(to - from);
}

class XLargeStep : public XRowTest<TStepRow>
{
};

TEST_P(XLargeStep, TheStepCostsWhatItCostsOnPlainLedsOfTheSameCount)
{
    const TStepRow &r = GetParam();
    const double plain = StepCpu(r.Against.value_or(r.Step), PlainLeds(r.Shape));
    ASSERT_GE(plain, 0);
    const double shape = StepCpu(r.Step, r.Shape);
    ASSERT_GE(shape, 0);
    std::printf("[ %s ] CPU of the step: plain LEDs %.2f s, the shape %.2f s\n", r.Name, plain,
                shape);
    EXPECT_TRUE(CostsAbout(shape, plain)) << "the step costs more than on plain LEDs";
}

INSTANTIATE_TEST_SUITE_P(Rows, XLargeStep, ::testing::ValuesIn(StepRows),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---- sheets selected by frames ----

// Sheets B (red) and C (blue), each of many LEDs, after the start sheet A,
// whose LED reads `sheet(#30)`; A and B have an in/out element in view.
constexpr int SheetLeds = 10000;
constexpr QRgb ColourB = qRgb(0xFF, 0x00, 0x00);
constexpr QRgb ColourC = qRgb(0x00, 0x00, 0xFF);
// Selections in the burst, B and C in turn, the last one C.
constexpr int BurstFrames = 40;
// The tabs of B and C at the bottom of the 524 pixels high window: each
// tab is 80 wide from x = 41, and the marked one reaches 10 more to the
// left.
const QRect TabB(131, 505, 60, 14);
const QRect TabC(211, 505, 60, 14);

// An in/out element in view, where sheet C shows only its colour.
std::string InOutInView(int x, int y)
{
    return "DWINOUT\ninSource \"#1\"\nposition x=" + std::to_string(x) + " y=" + std::to_string(y) +
           "\nsize x=100 y=40\n";
}

std::string SheetsProjectOf(int localPort, int peerPort, int sheetLeds)
{
    std::string text = StartProject(localPort, peerPort, 0) +
                       "DWLED\nsource \"sheet(#30)\"\nposition x=0 y=0\nsize x=30 y=30\n" +
                       InOutInView(250, 100);
    const std::string leds = Instruments({sheetLeds, 0, false});
    text += "DWSHEET\nname \"B\"\nbckColor $000000FF\n" + leds + InOutInView(300, 160);
    text += "DWSHEET\nname \"C\"\nbckColor $00FF0000\n" + leds;
    return text;
}

std::string SheetsProject(int localPort, int peerPort)
{
    return SheetsProjectOf(localPort, peerPort, SheetLeds);
}

// CPU time of the GUI thread that shows it has begun to show a sheet.
constexpr long long ShowBegunNs = 20'000'000;

// Waits until the GUI thread has used `busyNs` since `before` (ns), or
// (when `orDone`) has run and gone back to waiting; false when the program
// ended or did neither within the limit.
bool WaitUntilBusyOrDone(pid_t pid, long long before, bool orDone = true,
                         long long busyNs = ShowBegunNs)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < TStart::LongLimitMs) {
        const long long used = GuiThreadNs(pid) - before;
        if (used < 0)
            return false;
        if (used >= busyNs || (orDone && used > 0 && WaitingIn(pid, pid) >= 0))
            return true;
        ::usleep(500);
    }
    return false;
}

// The window's picture once its sheet view shows sheet C (or the limit has
// passed); a failure is added when it does not.
QImage ShowsSheetC(TStart &s)
{
    XPixels x(XSession::Display());
    const QImage shown = WaitForPicture([&] { return x.Grab(s.Window.toULong()); },
                                        [](const QImage &img) {
                                            return CountColour(img, ColourC, SheetView) ==
                                                   SheetView.width() * SheetView.height();
                                        },
                                        ReplyLimitMs);
    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(CountColour(shown, ColourC, SheetView), SheetView.width() * SheetView.height())
        << "the window does not show sheet C";
    return shown;
}

class XSheetBurst : public ::testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_X_SERVER(); }
};

TEST_F(XSheetBurst, TheWindowShowsAndTheTabsMarkTheLastSheetAskedFor)
{
    TStart s(&SheetsProject);
    ASSERT_TRUE(s.Start(TPointer::OverTheSheet));
    ASSERT_TRUE(s.HoldAt(TMoment::FirstFrame));
    Resume(s.Pid());
    // Sheet B's tab clicked; while B is being shown, the burst.
    const long long before = GuiThreadNs(s.Pid());
    Click(s, SecondSheetTab);
    ASSERT_TRUE(WaitUntilBusyOrDone(s.Pid(), before)) << s.app.Errors();
    for (int i = 0; i < BurstFrames; ++i)
        ASSERT_TRUE(s.peer.SendTo(s.Port(), i % 2 == 0 ? "#30F3;" : "#30F2;"));
    ASSERT_TRUE(s.peer.SendTo(s.Port(), "#30F3;"));
    ASSERT_GE(TicksAtRest(s), 0) << s.app.Errors();

    const QImage shown = ShowsSheetC(s);
    EXPECT_GT(CountColour(shown, ColourC, TabC), TabC.width() * TabC.height() / 2)
        << "the tabs do not mark sheet C";
    EXPECT_EQ(CountColour(shown, ColourB, TabB), 0) << "the tabs mark sheet B";
    s.app.Stop();
}

// ---- a sheet chosen by a frame while a file dialog waits ----

// The file button "Speichern unter" beside "Neu" and "Öffnen".
const QPoint SaveAsButton(75, 15);
// The sheets of the project in the dialog test are this large.
constexpr int DialogSheetLeds = 20000;

TEST_F(XSheetBurst, WhatTheUserTypesIntoTheSaveDialogIsTheNameOfTheFileWritten)
{
    TStart s([](int localPort, int peerPort) {
        return SheetsProjectOf(localPort, peerPort, DialogSheetLeds);
    });
    ASSERT_TRUE(s.StartAndWaitForClock(ClockFrames));
    Click(s, SaveAsButton);
    const QString dialog = XSession::WaitForFocusedWindow(s.app.Proc.processId(), ReplyLimitMs,
                                                          QStringLiteral("^Speichern unter$"));
    ASSERT_FALSE(dialog.isEmpty()) << "no save dialog: " << s.app.Errors();
    // Sheet C chosen by the LED's `sheet` input; the name typed as soon as
    // the program has begun to show it (or has done what it does instead).
    const long long before = GuiThreadNs(s.Pid());
    ASSERT_TRUE(s.peer.SendTo(s.Port(), "#30F3;"));
    ASSERT_TRUE(WaitUntilBusyOrDone(s.Pid(), before)) << s.app.Errors();
    XSession::Run({"xdotool", "type", "--delay", "30", "panel.dash"});
    XSession::Run({"xdotool", "key", "Return"});
    ASSERT_TRUE(s.Files().WaitFor(IN_CLOSE_WRITE | IN_MOVED_TO, "panel.dash", TStart::LongLimitMs))
        << "no file of the name typed: " << s.app.Errors();
    s.Files().Drain();
    for (const auto &e : s.Files().Seen) {
        if (QString::fromStdString(e.Name).endsWith(QStringLiteral(".dash"))) {
            EXPECT_TRUE(e.Name == "panel.dash" || e.Name == "p.dash") << e.Name << " written";
        }
    }
    // The sheet asked for is shown once the dialog is gone.
    (void)ShowsSheetC(s);
    s.app.Stop();
}

// ---- a close or a signal of a connected program ----

enum class TCloseAt {
    // Connected, the start over.
    Rest,
    // Right after a click on the tab of a large sheet, as soon as the GUI
    // thread has begun to show it.
    SheetTabShow,
    // "Neu" clicked: once the GUI thread has begun to clear the project.
    NewProject,
    // "Neu" clicked: once the GUI thread has cleared for a while.
    WhileNewProjectFrees,
    // On the edit page, not connected, "Blatt Löschen" chosen in the menu
    // of a large sheet's tab: once the GUI thread has freed for a while.
    WhileASheetIsDeleted,
    // Ctrl+O typed: once the file dialog "Öffnen" is up.
    OpenDialog,
    // Ctrl+O typed, then "/proc/" and Return in the file dialog "Öffnen":
    // once it lists that folder (whose files Qt would read to tell their
    // types; /proc/kmsg never answers).
    OpenDialogInProc,
    // Ctrl+O typed, and in the file dialog "Öffnen" the project's own file
    // chosen in the list with the keys (Shift+Tab from the name field to the
    // list, "p", Return): once the GUI thread has worked half a second on
    // the load over the shown project.
    WhileTheProjectLoadsAgain,
    // Ctrl+O typed, and in the file dialog "Öffnen" the name of a small
    // project typed into the name field (the names that fit it listed
    // under it) and Return: as soon as the dialog is gone, on the way from
    // the shown project, the old project's name still in the title.
    AsATypedNameOpens,
    // The same once the GUI thread has worked half a second on the way.
    WhileATypedNameOpens,
};

enum class TEnd { Close, Sigterm };

// An end that waits for the step costs what is left of it. Held against
// EndCpuSeconds; against a close at rest of the same project; or against a
// SIGTERM at about the same moment of the step, which ends the program at
// once (an end in the middle of freeing costs a little more than one at
// rest, a lot more in a sanitizer build). Against a SIGTERM, an end within
// EndCpuSeconds is soon whatever the reference cost: the signal comes in
// another run of the program, where it is seen at once and the close only
// at the next pass, so the two ends land at different places in the step,
// and the machine's other work moves the two runs' CPU time by up to twice.
enum class TAgainst { EndCpu, Rest, SignalThen };

struct TCloseRow {
    const char *Name;
    TCloseAt At;
    TEnd End;
    // What the CPU time from the close to the end is held against.
    TAgainst Against = TAgainst::EndCpu;
};

void PrintTo(const TCloseRow &r, std::ostream *os)
{
    *os << r.Name;
}

const TCloseRow CloseRows[] = {
    {"connected_at_rest", TCloseAt::Rest, TEnd::Close},
    {"during_a_sheet_tab_show", TCloseAt::SheetTabShow, TEnd::Close},
    {"sigterm_during_a_new_project", TCloseAt::NewProject, TEnd::Sigterm},
    {"during_a_new_project", TCloseAt::WhileNewProjectFrees, TEnd::Close, TAgainst::SignalThen},
    {"during_a_sheet_delete", TCloseAt::WhileASheetIsDeleted, TEnd::Close, TAgainst::Rest},
    {"with_the_open_dialog_up", TCloseAt::OpenDialog, TEnd::Close},
    {"with_the_open_dialog_in_proc", TCloseAt::OpenDialogInProc, TEnd::Close},
    {"during_a_load_over_the_project", TCloseAt::WhileTheProjectLoadsAgain, TEnd::Close,
     TAgainst::SignalThen},
    {"as_a_typed_name_opens", TCloseAt::AsATypedNameOpens, TEnd::Close},
    {"while_a_typed_name_opens", TCloseAt::WhileATypedNameOpens, TEnd::Close},
};

constexpr int CloseLeds = 40000;
// The file button "Neu" at the window's top left.
const QPoint NewButton(15, 15);
// Time given to the file dialog to list a folder.
constexpr useconds_t ListingUs = 2'000'000;
// GUI thread CPU time into a step at which the close comes.
constexpr long long IntoTheStepNs = 200'000'000;
// CPU time of the GUI thread half a second into the step.
constexpr long long HalfASecondNs = 500'000'000;

// The CPU time the program may use from the moment it goes on with the
// close or signal queued to its end: generous for a sanitizer build.
constexpr double EndCpuSeconds = 2.5;

// The row's step is connected (the start connects, the recordings run).
bool Connected(TCloseAt at)
{
    return at != TCloseAt::WhileASheetIsDeleted;
}

// The program's windows shown on the screen: their ids, their number.
QStringList ShownWindowIds(const TStart &s)
{
    return XSession::Run({"xdotool", "search", "--onlyvisible", "--pid",
                          QString::number(s.app.Proc.processId())})
        .split('\n', Qt::SkipEmptyParts);
}

int ShownWindows(const TStart &s)
{
    return int(ShownWindowIds(s).size());
}

// The titles of the program's windows shown on the screen, for a message.
std::string ShownWindowTitles(const TStart &s)
{
    QStringList titles;
    for (const QString &id : ShownWindowIds(s))
        titles << '"' + XSession::WindowTitle(id) + '"';
    return titles.join(QStringLiteral(", ")).toStdString();
}

// "Blatt Löschen" chosen in the menu of the sheet tab at `tab`, as the user
// does: a right click on the tab, then, once the menu is up (it takes the
// keys then), its second item by the keys.
bool DeleteSheetByItsMenu(const TStart &s, QPoint tab)
{
    const int shown = ShownWindows(s);
    XSession::Run({"xdotool", "mousemove", "--window", s.Window, QString::number(tab.x()),
                   QString::number(tab.y()), "click", "3"});
    QElapsedTimer waited;
    waited.start();
    while (ShownWindows(s) <= shown)
        if (waited.elapsed() > ReplyLimitMs)
            return false;
    XSession::Run({"xdotool", "key", "--delay", "50", "Down", "Down", "Return"});
    return true;
}

// The CPU time from a close (or signal) of the row's program at its moment
// to its end, in seconds; -1 when the moment did not come. Looks at the end
// as the user would: status 0, the settings written, each recording's file
// closed.
// With `atRest` the close comes at rest, on the row's project in the row's
// state (connected or not), without the row's step.
double CloseCpu(const TCloseRow &r, bool atRest)
{
    const std::string leds = Instruments({CloseLeds, 0, false});
    const bool onSheetB = r.At == TCloseAt::SheetTabShow || r.At == TCloseAt::WhileASheetIsDeleted;
    const TCloseAt at = atRest ? TCloseAt::Rest : r.At;
    TStart s([&](int localPort, int peerPort) {
        const std::string start = StartProject(localPort, peerPort, 0);
        return onSheetB ? start + "DWSHEET\nname \"B\"\n" + leds : start + leds;
    });
    const auto fail = [&s](const char *why) {
        ADD_FAILURE() << why << ": " << s.app.Errors();
        return -1.0;
    };
    if (Connected(r.At)) {
        if (!s.Start(TPointer::OverTheSheet) || !s.HoldAt(TMoment::FirstFrame))
            return fail("no first frame");
        Resume(s.Pid());
        // The start is over once the clock's frames keep coming.
        std::string frame;
        for (int i = 0; i < ClockFrames; ++i)
            if (!s.peer.Receive(frame, TStart::LongLimitMs))
                return fail("the clock's frames stopped");
        if (!s.Files().Any(IN_OPEN, "rec.csv"))
            return fail("the recorder did not start");
    } else if (!s.Start(TPointer::OverTheSheet, {QStringLiteral("p.dash")}) || TicksAtRest(s) < 0) {
        return fail("the edit page did not come to rest");
    }

    const bool typedName =
        at == TCloseAt::AsATypedNameOpens || at == TCloseAt::WhileATypedNameOpens;
    const long long before = GuiThreadNs(s.Pid());
    switch (at) {
    case TCloseAt::Rest:
        break;
    case TCloseAt::SheetTabShow:
        // Held as soon as the show has begun (or is over, if it is quick).
        Click(s, SecondSheetTab);
        if (!WaitUntilBusyOrDone(s.Pid(), before))
            return fail("the show did not begin");
        break;
    case TCloseAt::NewProject:
        Click(s, NewButton);
        if (!WaitUntilBusyOrDone(s.Pid(), before, false))
            return fail("the new project did not begin");
        break;
    case TCloseAt::WhileNewProjectFrees:
        Click(s, NewButton);
        if (!WaitUntilBusyOrDone(s.Pid(), before, false, IntoTheStepNs))
            return fail("the new project did not get far");
        break;
    case TCloseAt::WhileASheetIsDeleted:
        if (!DeleteSheetByItsMenu(s, SecondSheetTab))
            return fail("no sheet tab menu");
        if (!WaitUntilBusyOrDone(s.Pid(), before, false, IntoTheStepNs))
            return fail("the sheet's delete did not get far");
        break;
    case TCloseAt::OpenDialog:
    case TCloseAt::OpenDialogInProc:
    case TCloseAt::WhileTheProjectLoadsAgain:
    case TCloseAt::AsATypedNameOpens:
    case TCloseAt::WhileATypedNameOpens:
        XSession::Run({"xdotool", "key", "--window", s.Window, "ctrl+o"});
        if (XSession::WaitForFocusedWindow(s.app.Proc.processId(), ReplyLimitMs,
                                           QStringLiteral("^Öffnen$"))
                .isEmpty())
            return fail("no file dialog");
        if (at == TCloseAt::OpenDialogInProc) {
            XSession::Run({"xdotool", "key", "ctrl+a"});
            XSession::Run({"xdotool", "type", "--delay", "30", "/proc/"});
            XSession::Run({"xdotool", "key", "Return"});
            // The folder's listing begun, and given time to go through
            // the files (the close is what is judged).
            if (!WaitUntilBusyOrDone(s.Pid(), GuiThreadNs(s.Pid())))
                return fail("the folder was not listed");
            ::usleep(ListingUs);
        }
        if (typedName) {
            if (!s.app.Write(QStringLiteral("klein.dash"), "DWGENERAL\nDWSHEET\nname \"K\"\n"))
                return fail("no small project written");
            XSession::Run({"xdotool", "key", "ctrl+a"});
            XSession::Run({"xdotool", "type", "--delay", "30", "klein.dash"});
            XSession::Run({"xdotool", "key", "Return"});
            // The Return taken: the dialog gone and nothing else shown (a
            // name typed wrong would bring a message). On a busy machine
            // the connected sheet's repaints take the GUI thread's time
            // before the keys, so its time since the Return tells nothing.
            if (!WaitUntil([&s] { return ShownWindows(s) == 1; }, ReplyLimitMs))
                return fail(("the file dialog did not go: " + ShownWindowTitles(s)).c_str());
            if (at == TCloseAt::WhileATypedNameOpens &&
                !WaitUntilBusyOrDone(s.Pid(), GuiThreadNs(s.Pid()), false, HalfASecondNs))
                return fail("the open did not get far");
        }
        if (at == TCloseAt::WhileTheProjectLoadsAgain) {
            const long long chosen = GuiThreadNs(s.Pid());
            XSession::Run({"xdotool", "key", "--delay", "50", "shift+Tab", "p", "Return"});
            if (!WaitUntilBusyOrDone(s.Pid(), chosen, false, HalfASecondNs))
                return fail("the load did not get far");
        }
        break;
    }
    if (!HoldStill(s.Pid(), ReplyLimitMs))
        return fail("not held");
    if (typedName) {
        // Held on the way from the old project: its name still in the title.
        if (!XSession::WindowTitle(s.Window).startsWith(QStringLiteral("p - ")))
            return fail("held after the open");
    }
    if (r.End == TEnd::Close) {
        if (!XSession::Close(s.Window))
            return fail("no close sent");
    } else {
        ::kill(s.Pid(), SIGTERM);
    }
    s.Files().Drain();
    const std::size_t seenBefore = s.Files().Seen.size();
    const double cpu = CpuToTheEnd(s);
    if (cpu < 0)
        return fail("still running after the close");
    const std::string err = s.app.Errors();
    EXPECT_EQ(s.app.Proc.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(s.app.Proc.exitCode(), 0) << err;
    s.Files().Drain();
    const auto &seen = s.Files().Seen;
    const auto last = [&seen](std::uint32_t mask, const std::string &name) {
        for (std::size_t i = seen.size(); i-- > 0;)
            if ((seen[i].Mask & mask) && seen[i].Name == name)
                return static_cast<long>(i);
        return -1L;
    };
    EXPECT_GE(last(IN_MOVED_TO, "dashwerk.settings"), static_cast<long>(seenBefore))
        << "no settings written";
    // Each recording's file closed after its last open.
    if (Connected(r.At)) {
        for (const char *file : {"rec.csv", "cons.txt"}) {
            EXPECT_GT(last(IN_CLOSE_WRITE, file), last(IN_OPEN, file)) << file << " left open";
        }
    }
    return cpu;
}

class XCloseConnected : public XRowTest<TCloseRow>
{
};

TEST_P(XCloseConnected, ACloseOrSignalEndsTheProgramSoonWithEverythingClosed)
{
    const TCloseRow &r = GetParam();
    const double cpu = CloseCpu(r, false);
    ASSERT_GE(cpu, 0);
    std::printf("[ %s ] CPU from the close to the end: %.2f s\n", r.Name, cpu);
    if (r.Against == TAgainst::EndCpu) {
        EXPECT_LE(cpu, EndCpuSeconds) << "the end waited for the step";
        return;
    }
    TCloseRow signal = r;
    signal.End = TEnd::Sigterm;
    const double reference =
        r.Against == TAgainst::Rest ? CloseCpu(r, true) : CloseCpu(signal, false);
    ASSERT_GE(reference, 0);
    std::printf("[ %s ] CPU from the reference's end (%s) to the end: %.2f s\n", r.Name,
                r.Against == TAgainst::Rest ? "a close at rest" : "a SIGTERM then", reference);
    const bool withinTheLimit = r.Against == TAgainst::SignalThen && cpu <= EndCpuSeconds;
    EXPECT_TRUE(withinTheLimit || CostsAbout(cpu, reference)) << "the end waited for the step";
}

INSTANTIATE_TEST_SUITE_P(Rows, XCloseConnected, ::testing::ValuesIn(CloseRows),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---- a close half a second into a step of the step rows ----

// Waits until the GUI thread has used HalfASecondNs since `before` (ns), or
// the program is at rest (its threads asleep at every look over about a
// second: the step was quicker); false when the program ended or neither
// came within the limit.
bool HalfASecondIntoTheStep(pid_t pid, long long before)
{
    constexpr int LookMs = 25;
    constexpr int AsleepLooks = 40;
    QElapsedTimer waited;
    waited.start();
    int asleep = 0;
    while (waited.elapsed() < TStart::LongLimitMs) {
        const long long used = GuiThreadNs(pid) - before;
        if (used < 0)
            return false;
        if (used >= HalfASecondNs)
            return true;
        asleep = AllThreadsAsleep(pid) ? asleep + 1 : 0;
        if (asleep >= AsleepLooks)
            return true;
        ::usleep(LookMs * 1000);
    }
    return false;
}

class XCloseInStep : public XRowTest<TStepRow>
{
};

TEST_P(XCloseInStep, ACloseHalfASecondIntoTheStepEndsTheProgramSoon)
{
    const TStepRow &r = GetParam();
    TStart s(OnFirstSheet(r.Shape, IsTabBack(r.Step)));
    ASSERT_TRUE(StartOnRunPage(s)) << s.app.Errors();
    ASSERT_TRUE(BeforeStep(s, r.Step));
    ASSERT_GE(TicksAtRest(s), 0) << s.app.Errors();
    const long long before = GuiThreadNs(s.Pid());
    RunStep(s, r.Step);
    // Held half a second into it (or once it is over, if it is quicker).
    ASSERT_TRUE(HalfASecondIntoTheStep(s.Pid(), before)) << s.app.Errors();
    ASSERT_TRUE(HoldStill(s.Pid(), ReplyLimitMs));
    ASSERT_TRUE(XSession::Close(s.Window));
    const double cpu = CpuToTheEnd(s);
    ASSERT_GE(cpu, 0) << "still running after the close";
    std::printf("[ %s ] CPU from the close to the end: %.2f s\n", r.Name, cpu);
    EXPECT_LE(cpu, EndCpuSeconds) << "the end waited for the step";
    EXPECT_EQ(s.app.Proc.exitStatus(), QProcess::NormalExit) << s.app.Errors();
    EXPECT_EQ(s.app.Proc.exitCode(), 0) << s.app.Errors();
}

std::vector<TStepRow> ClosedRows()
{
    std::vector<TStepRow> rows;
    std::copy_if(std::begin(StepRows), std::end(StepRows), std::back_inserter(rows),
                 [](const TStepRow &r) { return r.CloseInto; });
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, XCloseInStep, ::testing::ValuesIn(ClosedRows()),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---- a name typed into a sheet tab's rename field ----

// The names of the sheets in a saved project, in its order.
std::vector<std::string> SheetNames(const std::string &project)
{
    std::vector<std::string> names;
    const std::string head = "DWSHEET\nname \"";
    for (auto at = project.find(head); at != std::string::npos; at = project.find(head, at + 1)) {
        const auto from = at + head.size();
        names.push_back(project.substr(from, project.find('"', from) - from));
    }
    return names;
}

// The tab's menu open, a frame chooses the large sheet C through the LED's
// `sheet` input; then "Umbenennen" and a name typed with the keys, and
// Ctrl+S once the program has begun to show C (or does what it does
// instead): the tab carries the name typed, and sheet C is shown after it.
TEST_F(XSheetBurst, ANameTypedIntoTheTabsRenameFieldIsTheTabsNameThenTheSheetIsShown)
{
    TStart s([](int localPort, int peerPort) {
        return SheetsProjectOf(localPort, peerPort, DialogSheetLeds);
    });
    ASSERT_TRUE(s.StartAndWaitForClock(ClockFrames));
    const int shown = ShownWindows(s);
    XSession::Run({"xdotool", "mousemove", "--window", s.Window, QString::number(FirstSheetTab.x()),
                   QString::number(FirstSheetTab.y()), "click", "3"});
    ASSERT_TRUE(WaitUntil([&] { return ShownWindows(s) > shown; }, ReplyLimitMs))
        << "no menu: " << s.app.Errors();
    long long before = GuiThreadNs(s.Pid());
    ASSERT_TRUE(s.peer.SendTo(s.Port(), "#30F3;"));
    ASSERT_TRUE(WaitUntilBusyOrDone(s.Pid(), before)) << s.app.Errors();
    // "Umbenennen", the menu's last item; the name typed once the program
    // has begun to show C or has gone back to waiting.
    before = GuiThreadNs(s.Pid());
    XSession::Run({"xdotool", "key", "--delay", "50", "Up", "Return"});
    ASSERT_TRUE(WaitUntilBusyOrDone(s.Pid(), before)) << s.app.Errors();
    XSession::Run({"xdotool", "key", "ctrl+a"});
    XSession::Run({"xdotool", "type", "--delay", "30", "Zeta"});
    before = GuiThreadNs(s.Pid());
    XSession::Run({"xdotool", "key", "Return"});
    ASSERT_TRUE(WaitUntilBusyOrDone(s.Pid(), before)) << s.app.Errors();
    XSession::Run({"xdotool", "key", "ctrl+s"});
    ASSERT_TRUE(s.Files().WaitFor(IN_MOVED_TO, "p.dash", TStart::LongLimitMs))
        << "Ctrl+S saved nothing: " << s.app.Errors();
    EXPECT_EQ(SheetNames(s.app.Read(QStringLiteral("p.dash"))),
              (std::vector<std::string>{"Zeta", "B", "C"}));
    (void)ShowsSheetC(s);
    s.app.Stop();
}

} // namespace
