// Alt+F4 while the real program shows the project named on its command line
// with "-runmode -connect" for the first time, under a real X server with
// openbox: the file is read and parsed, and the window manager's close
// reaches the program at the end of the load, where the loaded sheet of
// 12,000 LEDs side by side is shown on the edit page. The program ends as a
// close ends it (status 0, settings written), soon, and nothing that would
// follow the load happens: no connect (no datagram at the peer), the
// recorder's and the console's old files are never opened and keep their
// text.
//
// The moment is taken from the program's own state: the progress window's
// bar shows its last step before the full bar (the last sections are read,
// and the next pass of the event loop is the one of the shown sheet); then
// the program is held still (SIGSTOP) while the key is typed, and let go.
// How soon it ended is the CPU time it used from then on, which a busy
// machine does not change.

#include "e2e_folder_events.h"
#include "e2e_program.h"
#include "e2e_start_project.h"
#include "test_loopback.h"
#include "x_pixels.h"
#include "x_progress_bar.h"
#include "x_session.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace
{

// The CPU time the program may use from the moment it goes on with the
// close queued to its end: generous for a sanitizer build. A show that
// costs the square of its instruments works on for many seconds.
constexpr double EndCpuSeconds = 2.5;

} // namespace

TEST(XCloseFirstShow, AltF4DuringTheFirstShowOfTheCommandLineProjectEndsAtOnce)
{
    SKIP_WITHOUT_X_SERVER();
    constexpr int Leds = 12000;
    UdpPeer peer;
    ASSERT_GT(peer.Port(), 0);
    const int localPort = FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_GT(localPort, 0);
    Program app;
    app.Platform = QStringLiteral("xcb");
    // The leak check at the end takes time by the size of the heap.
    app.Env.emplace_back(QStringLiteral("ASAN_OPTIONS"),
                         QStringLiteral("detect_leaks=0:abort_on_error=0"));
    ASSERT_TRUE(app.Dir.isValid());
    ASSERT_TRUE(WriteStartFiles(app, localPort, peer.Port(), Leds));
    FolderEvents files(app.Dir.path());
    ASSERT_TRUE(files.Valid());
    ASSERT_TRUE(app.Start(StartArgs())) << app.Errors();
    const pid_t pid = static_cast<pid_t>(app.Proc.processId());

    // The file is read; the window, without the project's name yet, has the
    // focus. Then the bar is waited for until it shows its last step.
    ASSERT_TRUE(files.WaitFor(IN_CLOSE_NOWRITE, "p.dash", StartLimitMs)) << app.Errors();
    const QString window = XSession::WaitForFocusedWindow(app.Proc.processId(), StartLimitMs,
                                                          QStringLiteral("^Dashwerk$"));
    ASSERT_FALSE(window.isEmpty()) << app.Errors();
    XPixels x(XSession::Display());
    ASSERT_TRUE(x.Connected());
    TBar bar;
    QElapsedTimer waited;
    waited.start();
    while (app.Running() && waited.elapsed() < StartLimitMs) {
        bar = ReadBar(x.Grab(window.toULong()));
        if (bar.AtLastStep() || bar.Full())
            break;
    }
    ASSERT_TRUE(HoldStill(pid, ReplyLimitMs)) << app.Errors();
    // Held still: nothing happens in the program from here on.
    bar = ReadBar(x.Grab(window.toULong()));
    files.Drain();
    peer.Drain();
    ASSERT_GT(bar.ToGo, 0) << "the bar was full before the test saw its last step (" << bar.Done
                           << " pixels); the test needs a larger project";
    ASSERT_FALSE(files.Any(IN_OPEN, "t.lut")) << "the run page compiled before the close";
    ASSERT_TRUE(peer.Got.empty());

    ASSERT_TRUE(x.SendClose(window.toULong()));
    const double endedBefore = EndedChildrenCpuSeconds();
    const long long ticksBefore = CpuTicks(pid);
    ASSERT_GE(ticksBefore, 0);
    ASSERT_TRUE(Resume(pid));

    ASSERT_TRUE(app.Proc.waitForFinished(StartLimitMs)) << "still running after Alt+F4";
    const double cpu = EndedChildrenCpuSeconds() - endedBefore -
                       double(ticksBefore) / double(::sysconf(_SC_CLK_TCK));
    EXPECT_LE(cpu, EndCpuSeconds) << "the close waited for the show";
    ExpectNothingStartedAfterTheEnd(app, files, peer);
}
