// The real program ended by SIGTERM while a UDP flood keeps it busy: it
// ends, and its file recorder has written every row it took, each whole.
// A copy of the binary runs "p.dash -runmode -connect" on the offscreen
// platform with a UDP interface to a peer of the test on 127.0.0.1.

#include "e2e_program.h"
#include "test_loopback.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Generous for a sanitizer build on a loaded machine; the soak benchmark
// measures how fast it really ends.
constexpr int EndLimitMs = 10000;

std::string Project(int localPort, int peerPort)
{
    return UdpInterfaceSection(localPort, peerPort) +
           "DWSHEET\nname \"Last\"\n"
           "DWFILEREC\nsource \"#1\"\nfile \"rec.dat\"\n"
           "DWCLOCK\ninSource \"1\"\noutSource \"#7\"\nposition x=0 y=50\n"
           "interval 0,5\n"
           "DWNUMERICDISP\nsource \"#10\"\nposition x=0 y=120\n"
           "DWTIMECHART\nsource1 \"#11\"\nposition x=200 y=0\n"
           "DWBarGraph\ninSource \"#12\"\nposition x=520 y=0\n";
}

// The flood: numbers on the three instruments' channels, 50 frames a
// datagram.
std::string FloodDatagram(int &n)
{
    std::string d;
    for (int i = 0; i < 50; ++i, ++n)
        d += "#1" + std::to_string(n % 3) + "F" + std::to_string(n % 1000) + ";";
    return d;
}

} // namespace

TEST(E2EShutdown, SigtermUnderFloodEndsWithEveryRecordedRowWhole)
{
    UdpPeer peer;
    ASSERT_GT(peer.Port(), 0);
    const int localPort = FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_GT(localPort, 0);
    Program app;
    ASSERT_TRUE(app.StartConnected(Project(localPort, peer.Port()))) << app.Errors();
    // The clocked output sends its first frame at the connect.
    std::string d;
    QElapsedTimer started;
    started.start();
    bool connected = false;
    while (!connected && started.elapsed() < StartLimitMs && app.Running())
        connected = peer.Receive(d, 100) && d == "#7F1;";
    ASSERT_TRUE(connected) << app.Errors();

    // About 25 flood datagrams (1250 frames) and one numbered recorder
    // value every 10 ms for 3 s, and on through the SIGTERM until the end.
    int flood = 0;
    int recorded = 0;
    int sentBeforeTerm = 0;
    QElapsedTimer t;
    t.start();
    QElapsedTimer sinceTerm;
    bool ended = false;
    while (!ended) {
        for (int i = 0; i < 25; ++i)
            peer.SendTo(localPort, FloodDatagram(flood));
        peer.SendTo(localPort, "#1F" + std::to_string(++recorded) + ";");
        if (!sinceTerm.isValid() && t.elapsed() >= 3000) {
            sentBeforeTerm = recorded;
            app.Proc.terminate();
            sinceTerm.start();
        }
        ended = app.Proc.waitForFinished(10);
        if (sinceTerm.isValid() && sinceTerm.elapsed() > EndLimitMs)
            break;
    }
    ASSERT_TRUE(ended) << "still running " << EndLimitMs << " ms after SIGTERM";
    const std::string err = app.Errors();
    EXPECT_EQ(app.Proc.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(app.Proc.exitCode(), 0) << err;

    // A header, then rows "<row> <value>", each whole, numbered from 1
    // without a gap and holding the values in the order sent, none left
    // out: every row taken was written. Values sent in the last half second
    // before the signal may or may not have been taken.
    const std::string text = app.Read(QStringLiteral("rec.dat"));
    std::istringstream in(text);
    std::string line;
    ASSERT_TRUE(std::getline(in, line)) << text;
    EXPECT_TRUE(std::regex_match(line, std::regex("--- [0-9.]+ [0-9:.]+ ---"))) << line;
    int rows = 0;
    const std::regex row("(\\d+) (\\d+)");
    while (std::getline(in, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, row)) << "row " << rows + 1 << ": " << line;
        ++rows;
        ASSERT_EQ(std::stoi(m[1]), rows);
        ASSERT_EQ(std::stoi(m[2]), rows);
    }
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "cut last row";
    EXPECT_GE(rows, sentBeforeTerm - 50) << "of " << sentBeforeTerm << " sent before SIGTERM";
    EXPECT_GT(rows, 0);
}
