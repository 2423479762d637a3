#include "test_sockets_hub.h"

#include "interfaces/uSockets.h"
#include "interfaces/uTCPServerPort.h"

namespace
{

// A client of the server under test, on 127.0.0.1, reading in the
// background.
class Client
{
public:
    TTcpSocket Sock;

    bool Connect(int port) { return Sock.Connect("127.0.0.1", std::to_string(port), 3000); }
    void StartReading()
    {
        FReader.Start([this](char *buf, int size) {
            const int n = Sock.Recv(buf, size, 20);
            if (n > 0)
                return n;
            return Sock.LastError() == SockErrTimeout ? 0 : -1;
        });
    }
    std::string Got() { return FReader.Got(); }
    std::size_t GotSize() { return FReader.GotSize(); }
    void Stop() { FReader.Stop(); }

private:
    TPeerReader FReader; // after Sock: its thread ends before the socket goes
};

class TcpServerTest : public TcpServerHubTest
{
};

} // namespace

TEST_F(TcpServerTest, TwoClientsBothWays)
{
    TestReader &r5 = Reader(5);
    TestReader &r6 = Reader(6);
    ConnectHub();

    // No client yet: the frame goes nowhere but the channel is routed.
    EXPECT_TRUE(Terminal.SendCommand(1, "#1F0;"));
    Settle(100);

    Client a, b;
    ASSERT_TRUE(a.Connect(ServerPort));
    ASSERT_TRUE(b.Connect(ServerPort));
    a.StartReading();
    b.StartReading();
    ASSERT_TRUE(WaitUntil([&] { return Server->ClientCount() == 2; }));

    // Each client's frames are delivered independently; a frame split over
    // two writes arrives whole.
    ASSERT_TRUE(a.Sock.SendText("#5F1"));
    ASSERT_TRUE(b.Sock.SendText("#6SB;"));
    Settle(50);
    ASSERT_TRUE(a.Sock.SendText("2;"));
    ASSERT_TRUE(WaitUntil([&] { return r5.Count == 1 && r6.Count == 1; }));
    EXPECT_EQ(r5.ValuesCopy(), std::vector<double>{12});
    EXPECT_EQ(r6.TextsCopy(), std::vector<std::string>{"B"});

    // Every client gets every frame sent.
    ASSERT_TRUE(Terminal.SendCommand(7, "#7F1;"));
    ASSERT_TRUE(WaitUntil([&] { return a.Got() == "#7F1;" && b.Got() == "#7F1;"; }))
        << a.Got() << " / " << b.Got();

    // A client that leaves is removed; the other one is still served.
    a.Stop();
    a.Sock.Close();
    ASSERT_TRUE(WaitUntil([&] { return Server->ClientCount() == 1; }));
    ASSERT_TRUE(Terminal.SendCommand(8, "#8F2;"));
    ASSERT_TRUE(WaitUntil([&] { return b.Got() == "#7F1;#8F2;"; }));
    ASSERT_TRUE(b.Sock.SendText("#5F3;"));
    ASSERT_TRUE(WaitUntil([&] { return r5.Count == 2; }));
}

TEST_F(TcpServerTest, DisconnectEndsEveryClientThread)
{
    ConnectHub();
    Client c[3];
    for (auto &x : c)
        ASSERT_TRUE(x.Connect(ServerPort));
    ASSERT_TRUE(WaitUntil([&] { return Server->ClientCount() == 3; }));
    Terminal.Disconnect();
    EXPECT_FALSE(Server->Connected.load());
    EXPECT_EQ(Server->Scanner, nullptr);
    EXPECT_EQ(Server->ClientCount(), 0);
    EXPECT_TRUE(Server->Finished.empty());
    // The clients see their connections end.
    for (auto &x : c) {
        char buf[16];
        int err = SockErrTimeout;
        for (int i = 0; i < 200 && err == SockErrTimeout; ++i) {
            x.Sock.Recv(buf, sizeof(buf), 20);
            err = x.Sock.LastError();
        }
        EXPECT_NE(err, 0);
        EXPECT_NE(err, SockErrTimeout);
    }
    // The port can be listened on again at once.
    Terminal.Connect();
    EXPECT_TRUE(Server->Connected.load());
}

TEST_F(TcpServerTest, PortInUseFailsToConnect)
{
    TTcpSocket holder;
    ASSERT_TRUE(holder.Bind("127.0.0.1", std::to_string(ServerPort)));
    ASSERT_TRUE(holder.Listen());
    ExpectConnectFails(Server);
    EXPECT_EQ(Server->Scanner, nullptr);
}

TEST_F(TcpServerTest, ManyClientsComeAndGo)
{
    TestReader &r5 = Reader(5);
    ConnectHub();
    for (int round = 0; round < 5; ++round) {
        std::vector<std::unique_ptr<Client>> cs;
        for (int i = 0; i < 20; ++i) {
            cs.push_back(std::make_unique<Client>());
            ASSERT_TRUE(cs.back()->Connect(ServerPort));
            ASSERT_TRUE(cs.back()->Sock.SendText("#5F1;"));
        }
        ASSERT_TRUE(WaitUntil([&] { return r5.Count == (round + 1) * 20; }));
    }
    ASSERT_TRUE(WaitUntil([&] { return Server->ClientCount() == 0; }));
}

TEST_F(TcpServerTest, FloodInWhileSending)
{
    TestReader &r5 = Reader(5);
    ConnectHub();
    Client a;
    ASSERT_TRUE(a.Connect(ServerPort));
    a.StartReading();
    ASSERT_TRUE(WaitUntil([&] { return Server->ClientCount() == 1; }));
    const long rssBefore = ResidentBytes();

    TSendFlood flood;
    // 100,000 frames in writes of an odd size, so that frames are split
    // across reads all the time.
    const std::string all = NumberFrames(100000);
    std::thread writer([&] {
        for (std::size_t pos = 0; pos < all.size(); pos += 1021)
            if (!a.Sock.SendText(std::string_view(all).substr(pos, 1021), 10000))
                break;
    });
    const bool all_in = WaitUntil([&] { return r5.Count >= 100000; }, 60000);
    writer.join();
    // On a busy machine the flood may not have sent a frame yet: it goes on
    // until the client has some of it.
    const bool someSent = WaitUntil([&] { return a.GotSize() > 0; });
    flood.Stop();

    EXPECT_TRUE(all_in);
    EXPECT_EQ(r5.Count, 100000);
    EXPECT_TRUE(someSent);
    ExpectSendLossAndBoundedMemory(rssBefore);
    EXPECT_EQ(Server->ClientCount(), 1);
}

TEST_F(TcpServerTest, SectionRoundTripAndCaption)
{
    EnsurePortSections();
    TDWPort::FreeAll();
    TTCPServer *p = TTCPServer::PortCreate();
    EXPECT_EQ(p->GetCaption(), "TCP Server on 0.0.0.0 /8008");
    EXPECT_EQ(SectionText(*TTCPServer::FileSetDecl, p), "DWTCPSERVER\n"
                                                        "disabled false\n"
                                                        "ip \"0.0.0.0\"\n"
                                                        "port \"8008\"\n"
                                                        "filterActive false\n"
                                                        "filterBounds x=50 y=999\n");
    p->Ip = "127.0.0.1";
    p->Port = "9000";
    p->FilterActive = true;
    p->FilterLow = 60;
    auto *q = ReloadOnlyPort<TTCPServer>(SectionText(*TTCPServer::FileSetDecl, p));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Ip, "127.0.0.1");
    EXPECT_EQ(q->Port, "9000");
    EXPECT_TRUE(q->FilterActive.load());
    EXPECT_EQ(q->FilterLow.load(), 60);
    EXPECT_EQ(q->FilterHigh.load(), 999);
}
