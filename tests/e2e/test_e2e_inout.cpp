// The real program relaying values through in/out elements: a copy of the
// binary with a settings file beside it starts "p.dash -runmode -connect" on
// the offscreen platform; a peer of the test on 127.0.0.1 sends frames to
// its interface (UDP, then a TCP server with two clients) and checks what
// comes back.

#include "e2e_program.h"
#include "test_loopback.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{

// How long to listen to show that nothing (more) arrives.
constexpr int QuietMs = 400;
// How long late answers to the start-up probes may take.
constexpr int ProbeQuietMs = 1500;

// A TCP client of the program's TCP server interface.
class TcpClient
{
public:
    ~TcpClient()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    bool Connect(int port)
    {
        if (Fd >= 0)
            ::close(Fd);
        Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Loopback(port);
        return Fd >= 0 && ::connect(Fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    }
    void Send(const std::string &text) const
    {
        if (::send(Fd, text.data(), text.size(), MSG_NOSIGNAL) < 0)
            ADD_FAILURE() << "send failed";
    }
    // Reads until the collected text holds `expected` or `ms` passed.
    bool ReadUntil(const std::string &expected, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (Got.find(expected) == std::string::npos && t.elapsed() < ms) {
            if (!Readable(Fd, 100))
                continue;
            char buf[2048];
            const ssize_t n = ::recv(Fd, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            Got.append(buf, static_cast<std::size_t>(n));
        }
        return Got.find(expected) != std::string::npos;
    }
    // Whatever arrives within `ms`.
    void ReadFor(int ms) { ReadUntil(std::string(1, '\x01'), ms); }

    int Fd = -1;
    std::string Got;
};

std::string InOutSection(const std::string &in, const std::string &out)
{
    return "DWINOUT\n"
           "disabled false\n"
           "denom \"E/A\"\n"
           "inSource \"" +
           in + "\"\noutSource \"" + out +
           "\"\n"
           "showDenom true\n"
           "position x=10 y=10\n"
           "size x=160 y=60\n"
           "hideInRun false\n"
           "showAnim true\n";
}

// The elements of both runs.
std::string Elements()
{
    return "DWSHEET\n"
           "name \"Relais\"\n" +
           InOutSection("#5*2", "#6") + InOutSection("#7", "#8") + InOutSection("#10+#12", "#11") +
           InOutSection("#150", "#9") + InOutSection("#60*3", "#61");
}

// Starts a copy of the program with its settings file (the decimal
// separator given) and the project p.dash: "p.dash -runmode -connect".
bool StartRelay(Program &app, const char *separator, const std::string &project)
{
    return app.Start(
        {QStringLiteral("p.dash"), QStringLiteral("-runmode"), QStringLiteral("-connect")},
        {{QStringLiteral("dashwerk.settings"),
          std::string("DWGLOBALGENERAL\ndecimalSeparator ") + separator + "\n"},
         {QStringLiteral("p.dash"), project}});
}

// ---- the UDP runs, once per decimal separator -----------------------------------------

class E2EInOutUdp : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        ASSERT_GT(Peer.Port(), 0);
        LocalPort = FreeLoopbackPort(SOCK_DGRAM);
        ASSERT_GT(LocalPort, 0);
        const std::string project = "DWUDPPORT\n"
                                    "disabled false\n"
                                    "ip \"127.0.0.1\"\n"
                                    "port \"" +
                                    std::to_string(LocalPort) +
                                    "\"\n"
                                    "clientIp \"127.0.0.1\"\n"
                                    "clientPort \"" +
                                    std::to_string(Peer.Port()) +
                                    "\"\n"
                                    "filterActive true\n"
                                    "filterBounds x=50 y=100\n" +
                                    Elements();
        ASSERT_TRUE(StartRelay(App, GetParam(), project)) << App.Errors();
        // The program answers once it has loaded, compiled and connected.
        QElapsedTimer t;
        t.start();
        bool ready = false;
        std::string d;
        while (!ready && App.Running() && t.elapsed() < StartLimitMs) {
            Peer.SendTo(LocalPort, "#5F0;");
            ready = Peer.Receive(d, 250) && d == "#6F0;";
        }
        ASSERT_TRUE(ready) << App.Errors();
        // Late answers to the probes.
        Peer.ReceiveUntilQuiet(ProbeQuietMs);
    }
    void TearDown() override { App.Stop(); }

    // Sends the datagrams in order and expects exactly these answers.
    void Exchange(const std::vector<std::string> &sent, const std::vector<std::string> &expected)
    {
        for (const std::string &s : sent)
            Peer.SendTo(LocalPort, s);
        std::vector<std::string> got;
        std::string d;
        while (got.size() < expected.size() && Peer.Receive(d, ReplyLimitMs))
            got.push_back(d);
        for (const std::string &more : Peer.ReceiveUntilQuiet(QuietMs))
            got.push_back(more);
        EXPECT_EQ(got, expected);
    }

    std::string Num(const char *pointText) const
    {
        std::string s = pointText;
        if (std::string(GetParam()) == "komma")
            for (char &c : s)
                if (c == '.')
                    c = ',';
        return s;
    }

    UdpPeer Peer;
    int LocalPort = 0;
    Program App;
};

TEST_P(E2EInOutUdp, NumbersAndTextsAreSentOnThroughTheirExpressions)
{
    Exchange({"#5F3;"}, {"#6F6;"});
    // Either separator is read; the settings' separator is sent.
    Exchange({"#5F1,25;", "#5F1.5;"}, {Num("#6F2.5;"), "#6F3;"});
    Exchange({"#5F-0.05;"}, {Num("#6F-0.1;")});
    // Several frames in one datagram, each sent on.
    Exchange({"#5F2;#7Shallo Welt;"}, {"#6F4;", "#8Shallo Welt;"});
    // A text passes a plain channel input only; a number on it passes too.
    Exchange({"#5Stext;", "#7F2.5;", "#7S;"}, {Num("#8F2.5;"), "#8S;"});
}

TEST_P(E2EInOutUdp, SlashPrefixStoresWithoutEvaluating)
{
    Exchange({"/#12F4;"}, {});
    // The stored value counts in the next evaluation that reads it.
    Exchange({"#10F1;"}, {"#11F5;"});
    Exchange({"x/#12F1;#10F2;"}, {"#11F3;"});
}

TEST_P(E2EInOutUdp, MalformedFramesAreDropped)
{
    Exchange({"#5F1.2.3;", "#1000F1;", "#-5F1;", "#5F;", "#5F1", "5F1;", "#5X1;", "#5 F1;",
              "#5F1'000;", "#5Fnan;", "#5Finf;", "#F1;", "#5F1e999;"},
             {});
    Exchange({"#5F7;"}, {"#6F14;"});
}

TEST_P(E2EInOutUdp, FilteredChannelNeverReachesItsElement)
{
    Exchange({"#150F1;", "#150Sx;"}, {});
    Exchange({"#60F2;"}, {"#61F6;"});
}

INSTANTIATE_TEST_SUITE_P(Separators, E2EInOutUdp, ::testing::Values("komma", "point"));

// ---- a TCP server with two clients ------------------------------------------------------

TEST(E2EInOutTcp, ServerRelaysToEveryClient)
{
    const int port = FreeLoopbackPort(SOCK_STREAM);
    ASSERT_GT(port, 0);
    const std::string project = "DWTCPSERVER\n"
                                "disabled false\n"
                                "ip \"127.0.0.1\"\n"
                                "port \"" +
                                std::to_string(port) +
                                "\"\n"
                                "filterActive false\n"
                                "filterBounds x=50 y=999\n" +
                                Elements();
    Program app;
    ASSERT_TRUE(StartRelay(app, "point", project)) << app.Errors();

    TcpClient a, b;
    QElapsedTimer t;
    t.start();
    bool connected = false;
    while (!connected && app.Running() && t.elapsed() < StartLimitMs) {
        connected = a.Connect(port);
        if (!connected)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(connected) << app.Errors();
    ASSERT_TRUE(b.Connect(port));

    // The server accepts each client in its own time: repeat a probe until
    // both clients hear its answer.
    t.restart();
    bool both = false;
    while (!both && app.Running() && t.elapsed() < StartLimitMs) {
        a.Send("#5F0;");
        both = a.ReadUntil("#6F0;", 300) && b.ReadUntil("#6F0;", 300);
    }
    ASSERT_TRUE(both) << app.Errors();
    a.ReadFor(ProbeQuietMs);
    b.ReadFor(ProbeQuietMs);
    a.Got.clear();
    b.Got.clear();

    // A frame split across two writes still counts.
    a.Send("#5F");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    a.Send("3;");
    EXPECT_TRUE(a.ReadUntil("#6F6;", ReplyLimitMs));
    EXPECT_TRUE(b.ReadUntil("#6F6;", ReplyLimitMs));
    b.Send("#7Svon B;");
    EXPECT_TRUE(a.ReadUntil("#8Svon B;", ReplyLimitMs));
    EXPECT_TRUE(b.ReadUntil("#8Svon B;", ReplyLimitMs));
    a.ReadFor(QuietMs);
    b.ReadFor(QuietMs);
    EXPECT_EQ(a.Got, "#6F6;#8Svon B;");
    EXPECT_EQ(b.Got, "#6F6;#8Svon B;");

    // Without a filter channel 150 passes as well.
    a.Got.clear();
    b.Send("#150F1,5;");
    EXPECT_TRUE(a.ReadUntil("#9F1.5;", ReplyLimitMs));

    app.Stop();
}

} // namespace
