// The real program with a file recorder and a clocked output: a copy of the
// binary starts "p.dash -runmode -connect" on the offscreen platform with a
// UDP interface to a peer of the test on 127.0.0.1. The clock's frames reach
// the peer from the connect on, the values the peer sends are recorded, and
// a second recorder whose file cannot be written does not stop any of it.

#include "e2e_program.h"
#include "test_loopback.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace
{

std::string Project(int localPort, int peerPort)
{
    return UdpInterfaceSection(localPort, peerPort) +
           "DWSHEET\n"
           "name \"Aufzeichnung\"\n"
           "DWFILEREC\n"
           "channelQty 2\n"
           "source \"#5\"\n"
           "source2 \"#6\"\n"
           "file \"rec.csv\"\n"
           "csvfile true\n"
           "DWFILEREC\n"
           "source \"#5\"\n"
           "position x=0 y=50\n"
           "file \"missing/rec.dat\"\n" +
           DoublingClockSection;
}

// Collects datagrams until `frame` has come `times` times or the limit passed.
bool WaitForFrames(UdpPeer &peer, const std::string &frame, int times, int ms)
{
    QElapsedTimer t;
    t.start();
    auto count = [&] {
        int n = 0;
        for (const std::string &d : peer.Got)
            n += d == frame;
        return n;
    };
    while (count() < times && t.elapsed() < ms) {
        std::string d;
        if (peer.Receive(d, 100))
            peer.Got.push_back(d);
    }
    return count() >= times;
}

} // namespace

TEST(E2ERecorder, RecordsWhatArrivesAndKeepsRunningWithAFileItCannotWrite)
{
    UdpPeer peer;
    ASSERT_GT(peer.Port(), 0);
    const int localPort = FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_GT(localPort, 0);
    Program app;
    ASSERT_TRUE(app.StartConnected(Project(localPort, peer.Port()))) << app.Errors();
    // The clock sends its first frame at the connect.
    ASSERT_TRUE(WaitForFrames(peer, "#7F0;", 1, StartLimitMs)) << app.Errors();

    peer.SendTo(localPort, "#6Sabc;");
    peer.SendTo(localPort, "#5F1.5;");
    peer.SendTo(localPort, "#5F2;");
    // The clock goes on with the new value: the program runs.
    EXPECT_TRUE(WaitForFrames(peer, "#7F4;", 2, ReplyLimitMs));
    EXPECT_TRUE(app.Running());
    app.Stop();

    const std::string text = app.Read(QStringLiteral("rec.csv"));
    EXPECT_TRUE(std::regex_match(
        text, std::regex("sep=;\n--- \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d\\.\\d\\d ---\n"
                         "1;1\\.5;abc\n2;2;abc\n")))
        << text;
    EXPECT_EQ(app.Read(QStringLiteral("missing/rec.dat")), "<missing>");
}
