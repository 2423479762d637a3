// The real program receiving a text that looks like a picture tag: a copy of
// the binary runs "p.dash -runmode -connect" on the offscreen platform with
// a UDP interface to a peer of the test on 127.0.0.1, a remote label on #2
// and a clocked output that sends #7 every half second from the GUI
// thread. After one datagram "#2S<img src=...>;" naming /dev/zero or a FIFO
// the clock goes on sending (the GUI thread runs), the memory stays flat and
// SIGTERM ends the program at once with exit code 0.

#include "e2e_program.h"
#include "test_loopback.h"
#include "test_memory.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace
{

// Generous bounds for a sanitizer build on a loaded machine.
constexpr int EndLimitMs = 20000;
constexpr long GrowthLimitKb = 300L * 1024L;
constexpr int WatchMs = 3000;

std::string Project(int localPort, int peerPort)
{
    return UdpInterfaceSection(localPort, peerPort) +
           "DWSHEET\nname \"Text\"\n"
           "DWREMOTELABEL\nsource \"#2\"\nsize x=400 y=60\n" +
           DoublingClockSection;
}

// The resident set of a running program in KiB.
long ResidentKbOf(const Program &app)
{
    return ResidentKbOf(QString::number(app.Proc.processId()));
}

// Watches the running program for `ms`: counts the clock's frames and ends
// the program at once (SIGKILL) when its memory grows past the bound, so a
// program that fills its memory never burdens the machine for long. False
// when it had to be ended.
bool WatchRunning(Program &app, const UdpPeer &peer, long baseKb, int ms, int &frames)
{
    QElapsedTimer t;
    t.start();
    std::string d;
    while (t.elapsed() < ms) {
        if (peer.Receive(d, 50) && d.rfind("#7F", 0) == 0)
            ++frames;
        if (ResidentKbOf(app) - baseKb > GrowthLimitKb) {
            app.Proc.kill();
            app.Proc.waitForFinished(10000);
            return false;
        }
    }
    return true;
}

// The program started on the project, its clock heard once.
class E2EOutsideText : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        ASSERT_GT(Peer.Port(), 0);
        ASSERT_GT(LocalPort, 0);
        ASSERT_TRUE(App.StartConnected(Project(LocalPort, Peer.Port()))) << App.Errors();
        QElapsedTimer started;
        started.start();
        std::string d;
        while (started.elapsed() < StartLimitMs && App.Running())
            if (Peer.Receive(d, 100) && d.rfind("#7F", 0) == 0)
                return;
        FAIL() << "no clock frame: " << App.Errors();
    }

    UdpPeer Peer;
    const int LocalPort = FreeLoopbackPort(SOCK_DGRAM);
    Program App;
};

} // namespace

TEST_P(E2EOutsideText, PictureTagInARemoteLabelLeavesTheProgramRunning)
{
    QString source = QString::fromLatin1(GetParam());
    if (source == QLatin1String("fifo")) {
        source = App.Path(QStringLiteral("fifo"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
    }
    const long before = ResidentKbOf(App);
    ASSERT_GT(before, 0);
    // The datagram as a device would send it.
    ASSERT_TRUE(Peer.SendTo(LocalPort, "#2S<img src=" + source.toStdString() + ">;"));

    // The label shows it at the next refresh; the GUI thread goes on.
    int frames = 0;
    ASSERT_TRUE(WatchRunning(App, Peer, before, WatchMs, frames))
        << "its memory grew by more than " << GrowthLimitKb << " KiB";
    EXPECT_GE(frames, 3) << "the GUI thread stopped";

    QElapsedTimer sinceTerm;
    sinceTerm.start();
    App.Proc.terminate();
    int late = 0;
    bool ended = false;
    while (!ended && sinceTerm.elapsed() < EndLimitMs) {
        ended = App.Proc.waitForFinished(100);
        if (!ended) {
            ASSERT_TRUE(WatchRunning(App, Peer, before, 1, late)) << "memory after SIGTERM";
        }
    }
    ASSERT_TRUE(ended) << "still running " << sinceTerm.elapsed() << " ms after SIGTERM";
    const std::string err = App.Errors();
    EXPECT_EQ(App.Proc.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(App.Proc.exitCode(), 0) << err;
}

INSTANTIATE_TEST_SUITE_P(Source, E2EOutsideText, ::testing::Values("/dev/zero", "fifo"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param[0] == '/' ? "DevZero" : "Fifo");
                         });
