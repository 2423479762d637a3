// The real program recording its console: a project with console display and
// recording on and a UDP interface, started "p.dash -runmode -connect"; a
// peer on 127.0.0.1 sends channel 0 texts. The recording file starts with a
// header line, holds the console's lines (a raw carriage return before a
// "\n" stays in its line) and is started anew by the next run of the program.

#include "e2e_program.h"
#include "test_loopback.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

namespace
{

constexpr int WriteLimitMs = 30000;
const std::string Header = R"(--- \d\d\.\d\d\.\d{4} \d\d:\d\d\.\d\d ---\n)";

class E2EConsole : public ::testing::Test
{
protected:
    UdpPeer Peer;
    int LocalPort = 0;

    void SetUp() override
    {
        ASSERT_GT(Peer.Port(), 0);
        LocalPort = FreeLoopbackPort(SOCK_DGRAM);
        ASSERT_GT(LocalPort, 0);
    }

    std::string Project() const
    {
        return "DWGENERAL\n"
               "consoleActive true\n"
               "consoleRecActive true\n"
               "consoleRecFile \"log.txt\"\n"
               "DWUDPPORT\n"
               "disabled false\n"
               "ip \"127.0.0.1\"\n"
               "port \"" +
               std::to_string(LocalPort) +
               "\"\n"
               "clientIp \"127.0.0.1\"\n"
               "clientPort \"" +
               std::to_string(Peer.Port()) + "\"\n";
    }

    // Starts the program with the project (and an older log file when
    // given) and waits until its console records what the peer sends.
    void StartRecording(Program &app, const std::string &oldLog = {})
    {
        Program::TFiles files = {{QStringLiteral("p.dash"), Project()}};
        if (!oldLog.empty())
            files.push_back({QStringLiteral("log.txt"), oldLog});
        ASSERT_TRUE(app.Start(
            {QStringLiteral("p.dash"), QStringLiteral("-runmode"), QStringLiteral("-connect")},
            files))
            << app.Errors();
        // Ready once the log was started anew and records.
        ASSERT_TRUE(WaitFor(
            app,
            [](const std::string &log) {
                return log.find("bereit\n") != std::string::npos &&
                       log.find("Eins") == std::string::npos;
            },
            StartLimitMs, "#0Sbereit\\n;"))
            << app.Errors();
    }

    // Waits until the log is as `ready` wants it, sending `probe` every
    // 250 ms when given.
    bool WaitFor(Program &app, const std::function<bool(const std::string &)> &ready, int ms,
                 const std::string &probe = {})
    {
        QElapsedTimer t;
        t.start();
        while (app.Running() && t.elapsed() < ms) {
            if (ready(app.Read(QStringLiteral("log.txt"))))
                return true;
            if (!probe.empty())
                Peer.SendTo(LocalPort, probe);
            std::string ignored;
            Peer.Receive(ignored, 250);
        }
        return false;
    }
};

} // namespace

TEST_F(E2EConsole, RecordingHasAHeaderAndIsStartedAnewByTheNextRun)
{
    std::string log;
    {
        Program app;
        ASSERT_NO_FATAL_FAILURE(StartRecording(app));
        ASSERT_TRUE(Peer.SendTo(LocalPort, "#0SEins\\n;"));
        ASSERT_TRUE(Peer.SendTo(LocalPort, "#0SZwei;"));
        ASSERT_TRUE(Peer.SendTo(LocalPort, "#0F12,3;"));
        ASSERT_TRUE(WaitFor(
            app, [](const std::string &text) { return text.find("Zwei12,3") != std::string::npos; },
            WriteLimitMs))
            << app.Read(QStringLiteral("log.txt"));
        app.Stop();
        log = app.Read(QStringLiteral("log.txt"));
    }
    EXPECT_TRUE(std::regex_match(log, std::regex(Header + "(bereit\n)+Eins\nZwei12,3"))) << log;

    // The next run overwrites what the earlier one left.
    Program again;
    ASSERT_NO_FATAL_FAILURE(StartRecording(again, log));
    again.Stop();
    const std::string fresh = again.Read(QStringLiteral("log.txt"));
    EXPECT_TRUE(std::regex_match(fresh, std::regex(Header + "(bereit\n)+"))) << fresh;
}

TEST_F(E2EConsole, ALiteralBreakFurtherOnKeepsAnEarlierCarriageReturnInTheLine)
{
    Program app;
    ASSERT_NO_FATAL_FAILURE(StartRecording(app));
    ASSERT_TRUE(Peer.SendTo(LocalPort, "#0S|a\rb\\nc|;#0S\\n;"));
    ASSERT_TRUE(WaitFor(
        app, [](const std::string &text) { return text.find("c|\n") != std::string::npos; },
        WriteLimitMs))
        << app.Read(QStringLiteral("log.txt"));
    app.Stop();
    const std::string log = app.Read(QStringLiteral("log.txt"));
    // Two lines: the carriage return stays in the first.
    EXPECT_TRUE(std::regex_match(log, std::regex(Header + "(bereit\n)+\\|a\rb\nc\\|\n"))) << log;
}
