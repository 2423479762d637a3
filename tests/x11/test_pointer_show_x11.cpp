// Starts of the real program with "p.dash -runmode -connect" under a real X
// server with openbox, with the mouse pointer where a user leaves it: over
// the sheet (moved there as the window comes up, so that Qt has taken a
// mouse event in that window) or outside the window.
//
// What a step of the start costs with the pointer over the sheet: the CPU
// time the program uses between two moments of the start is compared with
// the same start with the pointer outside. Qt looks for the widget under
// the pointer whenever a widget of the window is shown on its own (it asks
// the X server where the pointer is and searches the sheet); a step that
// shows instruments one by one then costs the square of their number.
// Rows:
// - the load's end: from the last step of the progress window's bar to the
//   progress window's closing pause (the loaded sheet is shown between);
// - the run page: from its compile (the lookup table's file opened) to the
//   first frame of the clock at the test's peer; the compile state shows
//   the instruments hidden in run mode, connecting hides them again.
//
// A close or a signal while a large sheet is shown ends the program soon:
// the CPU time it uses from that moment to its end is bounded (a busy
// machine does not change it), it ends as a close ends it (status 0,
// settings written), and nothing that follows the start happens (no
// datagram at the peer, the recorder's and the console's old files keep
// their text). Rows:
// - a large first sheet and a small last one (the load reads the first
//   sheet's instruments, ends on the last sheet, and the project is shown
//   on the first one): the program is held in the progress window's
//   closing pause until that pause is over, and the window manager's
//   close is typed meanwhile, so that it comes in whichever step follows
//   (the first sheet shown there, or before the pause);
// - many instruments hidden in run mode: SIGTERM while the program is held
//   in the run page's compile, before the compile state is shown.
//
// Every moment is taken from the program's own state (the bar's pixels, the
// system call its GUI thread sleeps in, its file events, its datagrams) and
// the program is held still (SIGSTOP) there; nothing waits on a clock.

#include "e2e_folder_events.h"
#include "e2e_program.h"
#include "e2e_start_project.h"
#include "test_loopback.h"
#include "x_pixels.h"
#include "x_progress_bar.h"
#include "x_session.h"

#include <QElapsedTimer>
#include <QRect>
#include <QRegularExpression>

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

namespace
{

// The instruments of the start project: LEDs, instruments hidden in run
// mode, and a small second sheet.
struct TShape {
    int Leds = 0;
    int Hidden = 0;
    bool SmallSheetAfter = false;
};

// Where the instruments lie on the sheet: all on one spot out of the
// sheet's view, so that a repaint of the view draws none of them and the
// load's end takes no pictures of their handles. The pointer is put on the
// sheet beside them (below the progress window of the load, in the empty
// part of the view), where Qt's search for the widget under it goes
// through all of them.
constexpr int PileX = 2000;
constexpr int PileY = 2000;
// The pointer's place in the window, over the sheet.
constexpr int SheetX = 100;
constexpr int SheetY = 470;

// The start project (a UDP interface to the test's peer, a clock, a
// recorder, console recording, a lookup table read by the compile) with
// the LEDs (each on a channel) and the in/out elements hidden in run mode
// (on channels that never receive, with no output) piled on one spot, and
// sheet "B" of one LED at the end of the file.
std::string Project(int localPort, int peerPort, const TShape &s)
{
    std::string text = StartProject(localPort, peerPort, 0);
    const std::string place = "position x=" + std::to_string(PileX) +
                              " y=" + std::to_string(PileY) + "\nsize x=30 y=30\n";
    for (int i = 0; i < s.Leds; ++i)
        text += "DWLED\nsource \"#" + std::to_string(1 + i % 900) + "\"\n" + place;
    for (int i = 0; i < s.Hidden; ++i)
        text += "DWINOUT\ninSource \"#" + std::to_string(901 + i % 90) + "\"\n" + place +
                "hideInRun true\n";
    if (s.SmallSheetAfter)
        text += "DWSHEET\nname \"B\"\nDWLED\nsource \"#1\"\n" + place;
    return text;
}

enum class TPointer { Outside, OverTheSheet };

// The numbers of xdotool's "--shell" output by name; -1 when missing.
int ShellValue(const QString &out, const char *name)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(name)),
                           QRegularExpression::MultilineOption)
            .match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The pointer lies inside the window on the screen.
bool PointerOver(const QString &window)
{
    const QString pointer = XSession::Run({"xdotool", "getmouselocation", "--shell"});
    const QString place = XSession::Run({"xdotool", "getwindowgeometry", "--shell", window});
    const QRect box(ShellValue(place, "X"), ShellValue(place, "Y"), ShellValue(place, "WIDTH"),
                    ShellValue(place, "HEIGHT"));
    return box.isValid() && box.contains(ShellValue(pointer, "X"), ShellValue(pointer, "Y"));
}

// Puts the pointer where the row wants it once the program's window has
// come up: over the sheet, moved there in two steps so that the window
// gets motion events, or in the screen's corner, which the window does not
// cover. True when the pointer then lies where it should.
bool PlacePointer(TPointer where, const QString &window)
{
    if (where == TPointer::Outside) {
        XSession::Run({"xdotool", "mousemove", QString::number(XSession::ScreenWidth - 1),
                       QString::number(XSession::ScreenHeight - 1)});
        return !PointerOver(window);
    }
    for (int dx : {-2, 0})
        XSession::Run({"xdotool", "mousemove", "--window", window, QString::number(SheetX + dx),
                       QString::number(SheetY)});
    return PointerOver(window);
}

double Seconds(long long ticks)
{
    return double(ticks) / double(::sysconf(_SC_CLK_TCK));
}

// The system call the thread waits in; -1 while it runs.
long WaitingIn(pid_t pid, pid_t tid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/syscall");
    std::string first;
    if (!(in >> first) || first == "running")
        return -1;
    try {
        return std::stol(first);
    } catch (...) {
        return -1;
    }
}

// The program's GUI thread sleeps.
bool GuiThreadSleeps(pid_t pid)
{
    const long call = WaitingIn(pid, pid);
    return call == SYS_clock_nanosleep || call == SYS_nanosleep;
}

// The moments of a start at which the program is held.
enum class TMoment {
    // The load's progress bar shows its last step before the full bar (the
    // last sections are read; the loaded sheet is shown next).
    BarLastStep,
    // The GUI thread sleeps in the closing pause of the progress window
    // (the full bar stays a moment) at the end of the load: the only sleep
    // of that thread between the read of the file and the compile.
    ClosingPause,
    // The run page's compile opens the lookup table's file.
    Compile,
    // The first frame of the clock reached the peer.
    FirstFrame,
};

// The program started on the start project of a shape under the X server,
// with what the test sees of it.
class TStart
{
public:
    explicit TStart(const TShape &shape)
    {
        app.Platform = QStringLiteral("xcb");
        // The leak check at the end takes time by the size of the heap.
        app.Env.emplace_back(QStringLiteral("ASAN_OPTIONS"),
                             QStringLiteral("detect_leaks=0:abort_on_error=0"));
        // The start files, the project replaced by the shape's; then the
        // folder is watched.
        const int localPort = FreeLoopbackPort(SOCK_DGRAM);
        FWritten = peer.Port() > 0 && localPort > 0 && app.Dir.isValid() &&
                   WriteStartFiles(app, localPort, peer.Port(), 0) &&
                   app.Write(QStringLiteral("p.dash"), Project(localPort, peer.Port(), shape));
        FFiles.emplace(app.Dir.path());
    }

    // Starts it with the pointer where the row wants it; the window is
    // known then and has the focus (its title is "Dashwerk" while the load
    // runs).
    ::testing::AssertionResult Start(TPointer where)
    {
        if (!FWritten || !Files().Valid())
            return ::testing::AssertionFailure() << "no start files";
        if (!app.Start(StartArgs()))
            return ::testing::AssertionFailure() << "not started: " << app.Errors();
        Window = XSession::WaitForFocusedWindow(app.Proc.processId(), StartLimitMs,
                                                QStringLiteral("Dashwerk$"));
        if (Window.isEmpty())
            return ::testing::AssertionFailure() << "no window: " << app.Errors();
        if (!PlacePointer(where, Window))
            return ::testing::AssertionFailure() << "the pointer is not where the row wants it";
        return ::testing::AssertionSuccess();
    }

    pid_t Pid() const { return static_cast<pid_t>(app.Proc.processId()); }

    // Waits for the moment and holds the program still there.
    ::testing::AssertionResult HoldAt(TMoment m)
    {
        bool held = false;
        switch (m) {
        case TMoment::BarLastStep:
            held = HoldAtBarLastStep();
            break;
        case TMoment::ClosingPause:
            held = HoldInClosingPause();
            break;
        case TMoment::Compile:
            held = Files().WaitFor(IN_OPEN, "t.lut", LongLimitMs) && HoldStill(Pid(), ReplyLimitMs);
            break;
        case TMoment::FirstFrame: {
            std::string frame;
            held = peer.Receive(frame, LongLimitMs) && frame.rfind("#7", 0) == 0 &&
                   HoldStill(Pid(), ReplyLimitMs);
            break;
        }
        }
        if (!held)
            return ::testing::AssertionFailure()
                   << "the program was not held at moment " << int(m) << ": " << app.Errors();
        Files().Drain();
        return ::testing::AssertionSuccess();
    }

    // Limit of a wait for a moment of a large project's start in a
    // sanitizer build on a busy machine.
    static constexpr int LongLimitMs = StartLimitMs * 3;

    // What the program does with the files of its folder from its start.
    FolderEvents &Files() { return *FFiles; }

    UdpPeer peer;
    Program app;
    QString Window;

private:
    bool HoldAtBarLastStep()
    {
        XPixels x(XSession::Display());
        QElapsedTimer waited;
        waited.start();
        while (x.Connected() && app.Running() && waited.elapsed() < LongLimitMs) {
            const TBar bar = ReadBar(x.Grab(Window.toULong()));
            if (bar.Full())
                return false;
            if (!bar.AtLastStep())
                continue;
            if (!HoldStill(Pid(), ReplyLimitMs))
                return false;
            // Held: the bar may have moved on meanwhile.
            if (ReadBar(x.Grab(Window.toULong())).AtLastStep())
                return true;
            Resume(Pid());
        }
        return false;
    }

    bool HoldInClosingPause()
    {
        if (!Files().WaitFor(IN_CLOSE_NOWRITE, "p.dash", LongLimitMs))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (app.Running() && waited.elapsed() < LongLimitMs) {
            if (!GuiThreadSleeps(Pid())) {
                ::usleep(500);
                continue;
            }
            if (!HoldStill(Pid(), ReplyLimitMs))
                return false;
            Files().Drain();
            if (Files().Any(IN_OPEN, "t.lut"))
                return false;
            if (GuiThreadSleeps(Pid()))
                return true;
            Resume(Pid());
        }
        return false;
    }

    bool FWritten = false;
    std::optional<FolderEvents> FFiles;
};

// ---- what a step of a start costs, pointer outside and over the sheet ----

struct TCostRow {
    const char *Name;
    TShape Shape;
    TMoment From;
    TMoment To;
};

void PrintTo(const TCostRow &r, std::ostream *os)
{
    *os << r.Name;
}

const TCostRow CostRows[] = {
    {"load_end", {30000, 0, false}, TMoment::BarLastStep, TMoment::ClosingPause},
    {"run_page_with_hidden_instruments",
     {15000, 5000, false},
     TMoment::Compile,
     TMoment::FirstFrame},
};

// How much more CPU time the step may take with the pointer over the sheet
// than with it outside: the program's work does not depend on the pointer;
// the margin is for the noise of two runs on a busy machine (which slows a
// process's work itself, not only its turns on a processor).
constexpr double CostFactor = 1.5;
constexpr double CostSlackSeconds = 0.3;

// The CPU time the program used between the two moments of the row, in
// seconds; -1 when a moment did not come.
double StepCpu(const TCostRow &r, TPointer where)
{
    TStart s(r.Shape);
    const auto fail = [&s](const ::testing::AssertionResult &why) {
        ADD_FAILURE() << why.message();
        return -1.0;
    };
    if (auto started = s.Start(where); !started)
        return fail(started);
    if (auto held = s.HoldAt(r.From); !held)
        return fail(held);
    const long long from = CpuTicks(s.Pid());
    Resume(s.Pid());
    if (auto held = s.HoldAt(r.To); !held)
        return fail(held);
    const long long to = CpuTicks(s.Pid());
    // The pointer stayed where it was put.
    EXPECT_EQ(PointerOver(s.Window), where == TPointer::OverTheSheet);
    Resume(s.Pid());
    s.app.Stop();
    return from < 0 || to < 0 ? -1 : Seconds(to - from);
}

class XPointerCost : public ::testing::TestWithParam<TCostRow>
{
protected:
    void SetUp() override { SKIP_WITHOUT_X_SERVER(); }
};

TEST_P(XPointerCost, AStepCostsWithThePointerOverTheSheetWhatItCostsWithThePointerOutside)
{
    const TCostRow &r = GetParam();
    const double outside = StepCpu(r, TPointer::Outside);
    ASSERT_GE(outside, 0);
    const double over = StepCpu(r, TPointer::OverTheSheet);
    ASSERT_GE(over, 0);
    std::printf("[ %s ] CPU of the step: pointer outside %.2f s, over the sheet %.2f s\n", r.Name,
                outside, over);
    EXPECT_LE(over, outside * CostFactor + CostSlackSeconds)
        << "the step costs more with the pointer over the sheet";
}

INSTANTIATE_TEST_SUITE_P(Rows, XPointerCost, ::testing::ValuesIn(CostRows),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---- a close or a signal while a large sheet is shown ----

enum class TEnd { AltF4, Sigterm };

struct TCloseRow {
    const char *Name;
    TShape Shape;
    TMoment Moment;
    TEnd End;
};

void PrintTo(const TCloseRow &r, std::ostream *os)
{
    *os << r.Name;
}

const TCloseRow CloseRows[] = {
    {"large_sheet_first_alt_f4", {40000, 0, true}, TMoment::ClosingPause, TEnd::AltF4},
    {"hidden_in_run_sigterm", {15000, 5000, false}, TMoment::Compile, TEnd::Sigterm},
};

// The CPU time the program may use from the moment it goes on with the
// close or signal queued to its end: generous for a sanitizer build (as
// for the close during the first show).
constexpr double EndCpuSeconds = 2.5;

class XCloseDuringShow : public ::testing::TestWithParam<TCloseRow>
{
protected:
    void SetUp() override { SKIP_WITHOUT_X_SERVER(); }
};

TEST_P(XCloseDuringShow, ACloseOrSignalEndsTheStartSoonWithNothingStartedAfterIt)
{
    const TCloseRow &r = GetParam();
    TStart s(r.Shape);
    ASSERT_TRUE(s.Start(TPointer::OverTheSheet));
    ASSERT_TRUE(s.HoldAt(r.Moment));
    if (r.Moment == TMoment::ClosingPause) {
        // Held for longer than the pause lasts: the GUI thread wakes to
        // find it over and goes on with what follows the load.
        ::usleep(1000 * 1000);
    }
    // Held still: nothing has started yet.
    s.peer.Drain();
    ASSERT_TRUE(s.peer.Got.empty()) << "connected before the moment";
    ASSERT_FALSE(s.Files().Any(IN_OPEN, "rec.csv"));

    switch (r.End) {
    case TEnd::AltF4:
        XSession::Run({"xdotool", "key", "alt+F4"});
        break;
    case TEnd::Sigterm:
        ::kill(s.Pid(), SIGTERM);
        break;
    }
    const double endedBefore = EndedChildrenCpuSeconds();
    const long long ticksBefore = CpuTicks(s.Pid());
    ASSERT_GE(ticksBefore, 0);
    ASSERT_TRUE(Resume(s.Pid()));

    ASSERT_TRUE(s.app.Proc.waitForFinished(StartLimitMs)) << "still running after the close";
    const double cpu = EndedChildrenCpuSeconds() - endedBefore - Seconds(ticksBefore);
    std::printf("[ %s ] CPU from the moment to the end: %.2f s\n", r.Name, cpu);
    EXPECT_LE(cpu, EndCpuSeconds) << "the end waited for the show";
    ExpectNothingStartedAfterTheEnd(s.app, s.Files(), s.peer);
}

INSTANTIATE_TEST_SUITE_P(Rows, XCloseDuringShow, ::testing::ValuesIn(CloseRows),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
