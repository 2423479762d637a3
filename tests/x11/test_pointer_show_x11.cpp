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

#include "x_start.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The instruments of the start project: LEDs, instruments hidden in run
// mode, and a small second sheet.
struct TShape {
    int Leds = 0;
    int Hidden = 0;
    bool SmallSheetAfter = false;
};

// The start project (a UDP interface to the test's peer, a clock, a
// recorder, console recording, a lookup table read by the compile) with
// the LEDs (each on a channel) and the in/out elements hidden in run mode
// (on channels that never receive, with no output) piled on one spot, and
// sheet "B" of one LED at the end of the file.
std::string Project(int localPort, int peerPort, const TShape &s)
{
    std::string text = StartProject(localPort, peerPort, 0);
    const std::string place = PilePlace();
    for (int i = 0; i < s.Leds; ++i)
        text += "DWLED\nsource \"#" + std::to_string(1 + i % 900) + "\"\n" + place;
    for (int i = 0; i < s.Hidden; ++i)
        text += "DWINOUT\ninSource \"#" + std::to_string(901 + i % 90) + "\"\n" + place +
                "hideInRun true\n";
    if (s.SmallSheetAfter)
        text += "DWSHEET\nname \"B\"\nDWLED\nsource \"#1\"\n" + place;
    return text;
}

// Starts a moment of the load's end may go by unseen in, on a busy machine.
constexpr int HeldStartAttempts = 3;

// The project of `shape` started with the pointer `where` and held at each
// of `moments` in turn, the program's CPU ticks at each in `ticks`; null,
// with a failure added, when that did not come. The load's last bar step
// and its closing pause last a moment only: one that went by while the
// test could not look is not the program's doing, and the start is made
// anew.
std::unique_ptr<TStart> StartedAndHeld(const TShape &shape, TPointer where,
                                       std::initializer_list<TMoment> moments,
                                       std::vector<long long> *ticks = nullptr)
{
    for (int attempt = 1;; ++attempt) {
        auto s = std::make_unique<TStart>(
            [&shape](int localPort, int peerPort) { return Project(localPort, peerPort, shape); });
        if (auto started = s->Start(where); !started) {
            ADD_FAILURE() << started.message();
            return nullptr;
        }
        if (ticks)
            ticks->clear();
        ::testing::AssertionResult held = ::testing::AssertionSuccess();
        for (const TMoment *m = moments.begin(); m != moments.end(); ++m) {
            if (m != moments.begin())
                Resume(s->Pid());
            if (!(held = s->HoldAt(*m)))
                break;
            if (ticks)
                ticks->push_back(CpuTicks(s->Pid()));
        }
        if (held)
            return s;
        if (!s->MomentPassed() || attempt == HeldStartAttempts) {
            ADD_FAILURE() << held.message();
            return nullptr;
        }
        std::printf("a moment went by unseen: a new start\n");
        Resume(s->Pid());
        s->app.Stop();
    }
}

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

// The CPU time the program used between the two moments of the row, in
// seconds; -1 when a moment did not come.
double StepCpu(const TCostRow &r, TPointer where)
{
    std::vector<long long> ticks;
    const std::unique_ptr<TStart> s = StartedAndHeld(r.Shape, where, {r.From, r.To}, &ticks);
    if (!s)
        return -1;
    // The pointer stayed where it was put.
    EXPECT_EQ(PointerOver(s->Window), where == TPointer::OverTheSheet);
    Resume(s->Pid());
    s->app.Stop();
    return ticks[0] < 0 || ticks[1] < 0 ? -1 : Seconds(ticks[1] - ticks[0]);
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
    EXPECT_TRUE(CostsAbout(over, outside)) << "the step costs more with the pointer over the sheet";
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
    const std::unique_ptr<TStart> held =
        StartedAndHeld(r.Shape, TPointer::OverTheSheet, {r.Moment});
    ASSERT_NE(held, nullptr);
    TStart &s = *held;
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
        ASSERT_TRUE(XSession::Close(s.Window));
        break;
    case TEnd::Sigterm:
        ::kill(s.Pid(), SIGTERM);
        break;
    }
    const double cpu = CpuToTheEnd(s);
    ASSERT_GE(cpu, 0) << "still running after the close";
    std::printf("[ %s ] CPU from the moment to the end: %.2f s\n", r.Name, cpu);
    EXPECT_LE(cpu, EndCpuSeconds) << "the end waited for the show";
    ExpectNothingStartedAfterTheEnd(s.app, s.Files(), s.peer);
}

INSTANTIATE_TEST_SUITE_P(Rows, XCloseDuringShow, ::testing::ValuesIn(CloseRows),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
