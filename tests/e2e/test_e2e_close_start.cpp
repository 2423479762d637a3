// The real program, started with "p.dash -runmode -connect", gets SIGTERM or
// SIGINT at moments around its connect: from the compile of the run page
// (the lookup table's file is read first, right before the connect) on.
// Whatever the moment, nothing starts after the signal: when the program
// had not begun to connect, no datagram ever reaches the peer, the
// recorder's and the console's old files are never opened and keep their
// text, and the program ends as a close ends it (status 0, settings
// written).
//
// Each moment is decided without a clock: the program is held still
// (SIGSTOP), and what it had done by then (datagrams at the peer, the files
// it had opened) is looked at; the signal comes while it is held, and the
// program goes on only then.

#include "e2e_folder_events.h"
#include "e2e_program.h"
#include "e2e_start_project.h"
#include "test_loopback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace
{

struct Moment {
    const char *what;
    int signal;
    // How long after the lookup table was read the program is held; only
    // where the moments fall, not what is decided.
    int afterMs;
};

} // namespace

TEST(E2ECloseStart, NothingConnectsAfterASignalAroundTheConnect)
{
    // A load of a moment; the connect follows the compile of these inputs.
    constexpr int Leds = 1500;
    const Moment moments[] = {
        {"SIGTERM as the compile begins", SIGTERM, 0},
        {"SIGINT as the compile begins", SIGINT, 0},
        {"SIGTERM 20 ms on", SIGTERM, 20},
        {"SIGINT 50 ms on", SIGINT, 50},
        {"SIGTERM 100 ms on", SIGTERM, 100},
        {"SIGTERM 200 ms on", SIGTERM, 200},
        {"SIGINT 400 ms on", SIGINT, 400},
        {"SIGTERM 800 ms on", SIGTERM, 800},
    };
    int beforeTheConnect = 0;
    for (const Moment &m : moments) {
        SCOPED_TRACE(m.what);
        UdpPeer peer;
        ASSERT_GT(peer.Port(), 0);
        const int localPort = FreeLoopbackPort(SOCK_DGRAM);
        ASSERT_GT(localPort, 0);
        Program app;
        ASSERT_TRUE(app.Dir.isValid());
        ASSERT_TRUE(WriteStartFiles(app, localPort, peer.Port(), Leds));
        // From here on the events are the program's own.
        FolderEvents files(app.Dir.path());
        ASSERT_TRUE(files.Valid());
        const std::string rows = OldRecorderRows();
        ASSERT_TRUE(app.Start(StartArgs())) << app.Errors();
        const pid_t pid = static_cast<pid_t>(app.Proc.processId());

        // The run page compiles: the table is read first.
        ASSERT_TRUE(files.WaitFor(IN_OPEN, "t.lut", StartLimitMs)) << app.Errors();
        std::this_thread::sleep_for(std::chrono::milliseconds(m.afterMs));
        ASSERT_TRUE(HoldStill(pid, ReplyLimitMs)) << app.Errors();
        peer.Drain();
        files.Drain();
        const bool connectBegun =
            !peer.Got.empty() || files.Any(IN_OPEN, "rec.csv") || files.Any(IN_OPEN, "cons.txt");
        const std::size_t eventsBefore = files.Seen.size();
        ASSERT_EQ(::kill(pid, m.signal), 0);
        ASSERT_TRUE(Resume(pid));

        ASSERT_TRUE(app.Proc.waitForFinished(StartLimitMs)) << "still running after the signal";
        const std::string err = app.Errors();
        EXPECT_EQ(app.Proc.exitStatus(), QProcess::NormalExit) << err;
        EXPECT_EQ(app.Proc.exitCode(), 0) << err;
        peer.Drain();
        files.Drain();
        // The settings were written as on every end.
        EXPECT_GT(files.Index(IN_MOVED_TO, "dashwerk.settings"), int(eventsBefore) - 1);
        EXPECT_NE(app.Read(QStringLiteral("dashwerk.settings")).find("lastProjectFile \"p.dash\""),
                  std::string::npos);
        if (connectBegun)
            continue;

        ++beforeTheConnect;
        EXPECT_TRUE(peer.Got.empty()) << "a datagram after the signal: " << peer.Got.front();
        EXPECT_FALSE(files.Any(IN_OPEN, "rec.csv")) << "the recorder started after the signal";
        EXPECT_FALSE(files.Any(IN_OPEN, "cons.txt")) << "console recording after the signal";
        EXPECT_TRUE(app.Read(QStringLiteral("rec.csv")) == rows) << "the recorder's rows are gone";
        EXPECT_EQ(app.Read(QStringLiteral("cons.txt")), OldConsoleText);
    }
    // The sweep met the program before its connect at least once (the
    // compile of 1,500 inputs alone outlasts the first moments).
    RecordProperty("moments_before_the_connect", beforeTheConnect);
    EXPECT_GT(beforeTheConnect, 0);
}
