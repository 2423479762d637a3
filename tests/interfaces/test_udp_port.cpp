#include "test_sockets_hub.h"

#include "interfaces/uSockets.h"
#include "interfaces/uUDPPort.h"

#include <arpa/inet.h>

namespace
{

class UdpPortTest : public HubTest
{
protected:
    // The peer the interface talks to, on 127.0.0.1.
    TUdpSocket Peer;
    TUDPPort *Port = nullptr;

    void SetUp() override
    {
        HubTest::SetUp();
        ASSERT_TRUE(Peer.Bind("127.0.0.1", "0"));
        Port = TUDPPort::PortCreate();
        Port->Ip = "127.0.0.1";
        Port->Port = "0";
        Port->ClientIp = "127.0.0.1";
        Port->ClientPort = std::to_string(Peer.LocalPort());
    }

    void ConnectHub()
    {
        ASSERT_NO_FATAL_FAILURE(HubTest::ConnectHub(Port));
        ASSERT_TRUE(Peer.SetPeer("127.0.0.1", std::to_string(Port->Thread->Socket.LocalPort())));
    }

    std::string PeerReceive(int timeoutMs = 5000)
    {
        char buf[2048];
        const int n = Peer.Recv(buf, sizeof(buf), timeoutMs);
        return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    }
};

} // namespace

TEST_F(UdpPortTest, FramesBothWaysThroughTheHub)
{
    TestReader &r5 = Reader(5);
    TestReader &r6 = Reader(6);
    TestReader &r7 = Reader(7);
    TestReader &r8 = Reader(8);
    ConnectHub();

    ASSERT_TRUE(Peer.SendText("#5F1;#6SHallo;"));
    ASSERT_TRUE(WaitUntil([&] { return r5.Count == 1 && r6.Count == 1; }));
    EXPECT_EQ(r5.ValuesCopy(), std::vector<double>{1});
    EXPECT_EQ(r6.TextsCopy(), std::vector<std::string>{"Hallo"});

    // A frame split over two datagrams is lost; a "/" at the end of one
    // datagram does not reach into the next.
    ASSERT_TRUE(Peer.SendText("#7F1"));
    ASSERT_TRUE(Peer.SendText("2;/"));
    ASSERT_TRUE(Peer.SendText("#8F3;x/#8F4;"));
    ASSERT_TRUE(WaitUntil([&] { return StoredValue(8) == 4; }));
    EXPECT_EQ(r8.ValuesCopy(), std::vector<double>{3}); // #8F4; came with "/"
    EXPECT_EQ(r7.Count, 0);

    // A frame over 255 bytes ends its datagram.
    ASSERT_TRUE(Peer.SendText("#5S" + std::string(260, 'a') + ";#5F9;"));
    ASSERT_TRUE(Peer.SendText("#5F2;"));
    ASSERT_TRUE(WaitUntil([&] { return r5.Count == 2; }));
    EXPECT_EQ(r5.ValuesCopy(), (std::vector<double>{1, 2}));

    ASSERT_TRUE(Terminal.SendCommand(9, "#9F4;"));
    EXPECT_EQ(PeerReceive(), "#9F4;");
}

TEST_F(UdpPortTest, ChannelFilterAppliesBothWays)
{
    TestReader &r60 = Reader(60);
    TestReader &r150 = Reader(150);
    TestReader &r10 = Reader(10);
    Port->FilterActive = true;
    Port->FilterLow = 100;
    Port->FilterHigh = 200;
    ConnectHub();

    ASSERT_TRUE(Peer.SendText("#60F1;#150F2;#10F3;"));
    ASSERT_TRUE(WaitUntil([&] { return r150.Count == 1 && r10.Count == 1; }));
    EXPECT_EQ(r60.Count, 0);

    EXPECT_FALSE(Terminal.SendCommand(60, "#60F1;"));
    EXPECT_TRUE(Terminal.SendCommand(150, "#150F1;"));
    EXPECT_TRUE(Terminal.SendCommand(10, "#10F1;"));
    EXPECT_EQ(PeerReceive(), "#150F1;");
    EXPECT_EQ(PeerReceive(), "#10F1;");
    EXPECT_EQ(PeerReceive(100), "");
}

TEST_F(UdpPortTest, OnlyThePeerAddressIsHeard)
{
    TestReader &r5 = Reader(5);
    ConnectHub();
    const std::string portText = std::to_string(Port->Thread->Socket.LocalPort());

    // Another loopback address is another sender.
    TUdpSocket stranger;
    ASSERT_TRUE(stranger.Bind("127.0.0.2", "0"));
    ASSERT_TRUE(stranger.SetPeer("127.0.0.1", portText));
    ASSERT_TRUE(stranger.SendText("#5F66;"));

    // The peer's address from another port is heard.
    TUdpSocket otherPort;
    ASSERT_TRUE(otherPort.Bind("127.0.0.1", "0"));
    ASSERT_TRUE(otherPort.SetPeer("127.0.0.1", portText));
    ASSERT_TRUE(otherPort.SendText("#5F7;"));

    ASSERT_TRUE(WaitUntil([&] { return r5.Count >= 1; }));
    Settle(100);
    EXPECT_EQ(r5.ValuesCopy(), std::vector<double>{7});
}

TEST_F(UdpPortTest, BindFailureLeavesItClosed)
{
    TUdpSocket holder;
    ASSERT_TRUE(holder.Bind("127.0.0.1", "0"));
    Port->Port = std::to_string(holder.LocalPort());
    ExpectConnectFails(Port);
    EXPECT_EQ(Port->Thread, nullptr);
}

TEST_F(UdpPortTest, FloodInWhileSending)
{
    TestReader &r5 = Reader(5);
    ConnectHub();
    const long rssBefore = ResidentBytes();

    TSendFlood flood;
    // 100,000 frames, 10 per datagram, at most 100 datagrams ahead of the
    // hub so that the socket buffer does not overflow.
    const std::string dgram = NumberFrames(10);
    for (int d = 0; d < 10000; ++d) {
        WaitUntil([&] { return r5.Count >= (d - 100) * 10; }, 2000);
        Peer.SendText(dgram);
    }
    WaitUntil([&] { return r5.Count >= 100000; }, 20000);
    flood.Stop();

    EXPECT_GE(r5.Count, 99000);
    EXPECT_LE(r5.Count, 100000);
    // The hub's outgoing frames reached the peer meanwhile; sending faster
    // than the transmit thread drains the queue raised the send loss.
    EXPECT_NE(PeerReceive(), "");
    ExpectSendLossAndBoundedMemory(rssBefore);
    Terminal.Disconnect();
    EXPECT_EQ(Port->Thread, nullptr);
}

TEST_F(UdpPortTest, SectionRoundTripAndCaption)
{
    EnsurePortSections();
    TDWPort::FreeAll();
    TUDPPort *p = TUDPPort::PortCreate();
    EXPECT_EQ(p->GetCaption(), "UDP 192.168.2.7 /15005");
    EXPECT_EQ(SectionText(*TUDPPort::FileSetDecl, p), "DWUDPPORT\n"
                                                      "disabled false\n"
                                                      "ip \"192.168.2.8\"\n"
                                                      "port \"15005\"\n"
                                                      "clientIp \"192.168.2.7\"\n"
                                                      "clientPort \"15005\"\n"
                                                      "filterActive false\n"
                                                      "filterBounds x=50 y=999\n");
    p->Disabled = true;
    p->Ip = "0.0.0.0";
    p->Port = "4000";
    p->ClientIp = "10.1.2.3";
    p->ClientPort = "4001";
    p->FilterActive = true;
    p->FilterLow = 300;
    p->FilterHigh = 100;
    auto *q = ReloadOnlyPort<TUDPPort>(SectionText(*TUDPPort::FileSetDecl, p));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->Disabled.load());
    EXPECT_EQ(q->Ip, "0.0.0.0");
    EXPECT_EQ(q->Port, "4000");
    EXPECT_EQ(q->ClientIp, "10.1.2.3");
    EXPECT_EQ(q->ClientPort, "4001");
    EXPECT_TRUE(q->FilterActive.load());
    EXPECT_EQ(q->FilterLow.load(), 300);
    EXPECT_EQ(q->FilterHigh.load(), 100);
    EXPECT_EQ(q->FileSet, TUDPPort::FileSetDecl);
}
