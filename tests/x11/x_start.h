#pragma once
// The real program started under the X session on a start project of the
// test's (see e2e_start_project.h), with the mouse pointer where a user
// leaves it: over the sheet (moved there as the window comes up, so that Qt
// has taken a mouse event in that window) or outside the window; and the
// moments of the start at which a test holds it still (SIGSTOP), taken from
// the program's own state (the progress bar's pixels, the system call its
// GUI thread sleeps in, its file events, its datagrams), never from a
// clock. Test thread only.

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

#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>

// Where the instruments lie on the sheet: all on one spot out of the
// sheet's view, so that a repaint of the view draws none of them and the
// load's end takes no pictures of their handles. The pointer is put on the
// sheet beside them (below the progress window of the load, in the empty
// part of the view), where Qt's search for the widget under it goes
// through all of them.
inline constexpr int PileX = 2000;
inline constexpr int PileY = 2000;
// The pointer's place in the window, over the sheet.
inline constexpr int SheetX = 100;
inline constexpr int SheetY = 470;

// The place and size keys of an instrument on the pile.
inline std::string PilePlace()
{
    return "position x=" + std::to_string(PileX) + " y=" + std::to_string(PileY) +
           "\nsize x=30 y=30\n";
}

enum class TPointer { Outside, OverTheSheet };

// The numbers of xdotool's "--shell" output by name; -1 when missing.
inline int ShellValue(const QString &out, const char *name)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(name)),
                           QRegularExpression::MultilineOption)
            .match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The pointer lies inside the window on the screen.
inline bool PointerOver(const QString &window)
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
inline bool PlacePointer(TPointer where, const QString &window)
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

inline double Seconds(long long ticks)
{
    return double(ticks) / double(::sysconf(_SC_CLK_TCK));
}

// A step's CPU time, in seconds, is about what the same step costs in the
// case it is held against (the pointer outside, plain LEDs): the margin is
// for the noise of two runs on a busy machine, which slows a process's work
// itself, not only its turns on a processor.
inline bool CostsAbout(double cost, double against)
{
    constexpr double CostFactor = 1.5;
    constexpr double CostSlackSeconds = 0.3;
    return cost <= against * CostFactor + CostSlackSeconds;
}

// The system call the thread waits in; -1 while it runs.
inline long WaitingIn(pid_t pid, pid_t tid)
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
inline bool GuiThreadSleeps(pid_t pid)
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

// The text of a start project, given the program's and the peer's UDP
// ports.
using TProjectText = std::function<std::string(int localPort, int peerPort)>;

// The program started on a start project under the X server, with what the
// test sees of it.
class TStart
{
public:
    explicit TStart(const TProjectText &project)
    {
        app.Platform = QStringLiteral("xcb");
        // The leak check at the end takes time by the size of the heap.
        app.Env.emplace_back(QStringLiteral("ASAN_OPTIONS"),
                             QStringLiteral("detect_leaks=0:abort_on_error=0"));
        // The start files, the project replaced by the given one; then the
        // folder is watched.
        FLocalPort = FreeLoopbackPort(SOCK_DGRAM);
        FWritten = peer.Port() > 0 && FLocalPort > 0 && app.Dir.isValid() &&
                   WriteStartFiles(app, FLocalPort, peer.Port(), 0) &&
                   app.Write(QStringLiteral("p.dash"), project(FLocalPort, peer.Port()));
        FFiles.emplace(app.Dir.path());
    }

    // Starts it (on the project, the run page and the connect unless other
    // arguments are given) with the pointer where the row wants it; the
    // window is known then and has the focus (its title is "Dashwerk" while
    // the load runs).
    ::testing::AssertionResult Start(TPointer where, const QStringList &args = StartArgs())
    {
        if (!FWritten || !Files().Valid())
            return ::testing::AssertionFailure() << "no start files";
        if (!app.Start(args))
            return ::testing::AssertionFailure() << "not started: " << app.Errors();
        Window = XSession::WaitForFocusedWindow(app.Proc.processId(), StartLimitMs,
                                                QStringLiteral("Dashwerk$"));
        if (Window.isEmpty())
            return ::testing::AssertionFailure() << "no window: " << app.Errors();
        if (!PlacePointer(where, Window))
            return ::testing::AssertionFailure() << "the pointer is not where the row wants it";
        return ::testing::AssertionSuccess();
    }

    // Started with the pointer over the sheet, held at the clock's first
    // frame and let go again, and past its start: `frames` more of the
    // clock's frames came (a connected program with its clock never comes
    // to rest in a sanitizer build).
    ::testing::AssertionResult StartAndWaitForClock(int frames)
    {
        if (auto started = Start(TPointer::OverTheSheet); !started)
            return started;
        if (auto held = HoldAt(TMoment::FirstFrame); !held)
            return held;
        Resume(Pid());
        std::string frame;
        for (int i = 0; i < frames; ++i)
            if (!peer.Receive(frame, LongLimitMs))
                return ::testing::AssertionFailure()
                       << "the clock's frames stopped: " << app.Errors();
        return ::testing::AssertionSuccess();
    }

    pid_t Pid() const { return static_cast<pid_t>(app.Proc.processId()); }
    // The UDP port of the project's interface, to which the peer sends.
    int Port() const { return FLocalPort; }

    // Waits for the moment and holds the program still there.
    ::testing::AssertionResult HoldAt(TMoment m)
    {
        bool held = false;
        FMomentPassed = false;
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
                   << "the program was not held at moment " << int(m)
                   << (FMomentPassed ? " (it went by unseen)" : "") << ": " << app.Errors();
        Files().Drain();
        return ::testing::AssertionSuccess();
    }

    // The last HoldAt found its moment gone by while the test could not
    // look (a busy machine): only a new start brings it again.
    bool MomentPassed() const { return FMomentPassed; }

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
            if (bar.Full()) {
                FMomentPassed = true;
                return false;
            }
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

    // The pause's sleeps last 10 ms each, between repaints: a test that the
    // machine does not let run then misses them, and the compile after the
    // pause shows it went by.
    bool HoldInClosingPause()
    {
        if (!Files().WaitFor(IN_CLOSE_NOWRITE, "p.dash", LongLimitMs))
            return false;
        const auto compileBegun = [this] {
            Files().Drain();
            FMomentPassed = Files().Any(IN_OPEN, "t.lut");
            return FMomentPassed;
        };
        QElapsedTimer waited;
        waited.start();
        while (app.Running() && waited.elapsed() < LongLimitMs) {
            if (!GuiThreadSleeps(Pid())) {
                if (compileBegun())
                    return false;
                ::usleep(500);
                continue;
            }
            if (!HoldStill(Pid(), ReplyLimitMs) || compileBegun())
                return false;
            if (GuiThreadSleeps(Pid()))
                return true;
            Resume(Pid());
        }
        return false;
    }

    int FLocalPort = 0;
    bool FWritten = false;
    bool FMomentPassed = false;
    std::optional<FolderEvents> FFiles;
};

// The fixture of a table of rows that each start the real program under
// the X server; skipped without one.
template <class TRow> class XRowTest : public ::testing::TestWithParam<TRow>
{
protected:
    void SetUp() override { SKIP_WITHOUT_X_SERVER(); }
};

// Lets the program held still go on (a close or signal queued to it) and
// gives the CPU time it used from then to its end, in seconds; -1 when it
// did not end within the limit.
inline double CpuToTheEnd(TStart &s)
{
    const double endedBefore = EndedChildrenCpuSeconds();
    const long long ticksBefore = CpuTicks(s.Pid());
    if (ticksBefore < 0 || !Resume(s.Pid()) || !s.app.Proc.waitForFinished(StartLimitMs))
        return -1;
    return EndedChildrenCpuSeconds() - endedBefore - Seconds(ticksBefore);
}
