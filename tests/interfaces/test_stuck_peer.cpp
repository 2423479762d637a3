// A peer that stops taking data (a serial device nobody reads, a TCP server
// or TCP client that stops reading) costs the other interfaces nothing:
// sends never wait for it, what no longer fits is dropped for that interface
// with the send-loss warning, after a while it counts as lost, and
// disconnecting does not wait for it.

#include "test_sockets_hub.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>

#include <netinet/in.h>
#include <sys/socket.h>

#include "test_loopback.h"

namespace
{

enum class TStuck { SerialDevice, TcpServerPeer, TcpClientPeer };

std::string StuckName(const ::testing::TestParamInfo<TStuck> &info)
{
    switch (info.param) {
    case TStuck::SerialDevice:
        return "SerialDevice";
    case TStuck::TcpServerPeer:
        return "TcpServerPeer";
    case TStuck::TcpClientPeer:
        return "TcpClientPeer";
    }
    return "Unknown";
}

using TClock = std::chrono::steady_clock;

long MsSince(TClock::time_point t)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - t).count());
}

// Goes only to the stuck interface (the UDP interface's filter keeps it out).
constexpr int FillChannel = 900;
// Goes to both.
constexpr int ProbeChannel = 60;
// Small receive buffers on the peers that never read: they fill up soon.
constexpr int SmallBuffer = 4096;

void ShrinkReceiveBuffer(int fd)
{
    int size = SmallBuffer;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
}

class StuckPeerTest : public HubTest, public ::testing::WithParamInterface<TStuck>
{
protected:
    UdpPeer Healthy; // the peer of the UDP interface, which reads everything
    TUDPPort *Udp = nullptr;
    TDWPort *Stuck = nullptr;
    int Master = -1;   // pseudo-terminal side the serial interface talks to
    int Listener = -1; // a TCP server that accepts and never reads
    int Accepted = -1;
    int ClientFd = -1; // a TCP client of the server interface that never reads

    void SetUp() override
    {
        HubTest::SetUp();
        EnsurePortSections();
        Udp = TUDPPort::PortCreate();
        Udp->Ip = "127.0.0.1";
        Udp->Port = "0";
        Udp->ClientIp = "127.0.0.1";
        Udp->ClientPort = std::to_string(Healthy.Port());
        Udp->SetFilterActive(true);
        Udp->SetFilterLow(ProbeChannel);
        Udp->SetFilterHigh(ProbeChannel);
        switch (GetParam()) {
        case TStuck::SerialDevice: {
            Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(Master, 0);
            ASSERT_EQ(grantpt(Master), 0);
            ASSERT_EQ(unlockpt(Master), 0);
            auto *com = TComPort::PortCreate();
            com->PortName = ptsname(Master);
            Stuck = com;
            break;
        }
        case TStuck::TcpServerPeer: {
            Listener = BindLoopback(SOCK_STREAM);
            ASSERT_GE(Listener, 0);
            ShrinkReceiveBuffer(Listener); // accepted connections take it over
            ASSERT_EQ(::listen(Listener, 4), 0);
            auto *tcp = TTCPConnection::PortCreate();
            tcp->Ip = "127.0.0.1";
            tcp->Port = "0";
            tcp->ClientIp = "127.0.0.1";
            tcp->ClientPort = std::to_string(BoundPort(Listener));
            Stuck = tcp;
            break;
        }
        case TStuck::TcpClientPeer: {
            auto *server = TTCPServer::PortCreate();
            server->Ip = "127.0.0.1";
            server->Port = std::to_string(FreeTcpPort());
            Stuck = server;
            break;
        }
        }
    }

    void TearDown() override
    {
        HubTest::TearDown();
        for (int fd : {Master, Listener, Accepted, ClientFd})
            if (fd >= 0)
                ::close(fd);
    }

    // Connects the hub with both interfaces and lets the stuck peer come in.
    void Connect()
    {
        Terminal.Connect();
        ASSERT_TRUE(Udp->Connected.load());
        ASSERT_TRUE(Stuck->Connected.load());
        if (GetParam() == TStuck::TcpServerPeer) {
            ASSERT_TRUE(Readable(Listener, 5000));
            Accepted = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
            ASSERT_GE(Accepted, 0);
        }
        if (GetParam() == TStuck::TcpClientPeer) {
            auto *server = static_cast<TTCPServer *>(Stuck);
            ClientFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ASSERT_GE(ClientFd, 0);
            ShrinkReceiveBuffer(ClientFd);
            const sockaddr_in a = Loopback(std::stoi(server->Port));
            ASSERT_EQ(::connect(ClientFd, reinterpret_cast<const sockaddr *>(&a), sizeof a), 0);
            ASSERT_TRUE(WaitUntil([&] { return server->ClientCount() == 1; }));
        }
    }

    // True while the stuck peer still counts as connected.
    bool StuckLinkUp()
    {
        if (GetParam() == TStuck::TcpClientPeer)
            return static_cast<TTCPServer *>(Stuck)->ClientCount() > 0;
        return Stuck->Connected.load();
    }

    // Offers the stuck interface long texts, as the transmit thread does,
    // until what it keeps for its peer is full and the send-loss warning is
    // raised. Each send returns at once.
    void FillStuckPeer()
    {
        const std::string text = "#900S" + std::string(200, 'x') + ";";
        const auto start = TClock::now();
        long slowest = 0;
        for (int i = 0; i < 200000 && !LossFlags.SendLoss.load() && MsSince(start) < 20000; ++i) {
            const auto t = TClock::now();
            TDWPort::SendToAll(FillChannel, text);
            slowest = std::max(slowest, MsSince(t));
        }
        ASSERT_TRUE(LossFlags.SendLoss.load()) << "the stuck peer's buffer never filled";
        EXPECT_LT(slowest, 1000) << "a send waited for the stuck peer";
    }
};

} // namespace

// Over 10 s, a frame every 20 ms goes to the UDP peer, and none is lost
// while the other peer takes nothing; the send-loss and connection-lost
// warnings show, and the stuck link is given up.
TEST_P(StuckPeerTest, OtherInterfacesGetEveryFrame)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(FillStuckPeer());
    const std::string fill = "#900S" + std::string(200, 'y') + ";";
    constexpr int Frames = 500;
    int sent = 0;
    const auto start = TClock::now();
    for (; sent < Frames; ++sent) {
        TDWPort::SendToAll(ProbeChannel, "#60F" + std::to_string(sent) + ";");
        // Keeps the stuck peer's buffer full even when its system buffer
        // grows and takes another lot.
        for (int k = 0; k < 10; ++k)
            TDWPort::SendToAll(FillChannel, fill);
        Healthy.Drain();
        const auto due = start + std::chrono::milliseconds(20 * (sent + 1));
        WaitUntil([&] { return TClock::now() >= due; }, 1000);
    }
    EXPECT_TRUE(WaitUntil([&] {
        Healthy.Drain();
        return Healthy.Got.size() >= static_cast<std::size_t>(Frames);
    }));
    ASSERT_EQ(Healthy.Got.size(), static_cast<std::size_t>(Frames));
    for (int i = 0; i < Frames; ++i)
        EXPECT_EQ(Healthy.Got[static_cast<std::size_t>(i)], "#60F" + std::to_string(i) + ";");
    EXPECT_TRUE(WaitUntil([&] { return LabelsShown[static_cast<int>(TLossKind::SendLoss)]; }));
    // The stuck link's buffer stayed full for more than 3 s: it is given
    // up. A lost serial line or TCP connection shows the connection-lost
    // warning; the TCP server only drops its stuck client and serves on.
    EXPECT_TRUE(WaitUntil([&] {
        TDWPort::SendToAll(FillChannel, fill);
        return !StuckLinkUp();
    }));
    if (GetParam() != TStuck::TcpClientPeer)
        EXPECT_TRUE(WaitUntil([&] { return LabelsShown[static_cast<int>(TLossKind::ConnLost)]; }));
    else
        EXPECT_TRUE(Stuck->Connected.load());
    EXPECT_TRUE(Terminal.Connected.load());
    EXPECT_TRUE(Udp->Connected.load());
}

// Disconnecting and freeing the interfaces while the peer is stuck does
// not wait for it.
TEST_P(StuckPeerTest, DisconnectAndExitDoNotWait)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(FillStuckPeer());
    ASSERT_TRUE(StuckLinkUp());
    auto t = TClock::now();
    Terminal.Disconnect();
    EXPECT_LT(MsSince(t), 200);
    EXPECT_FALSE(Stuck->Connected.load());
    t = TClock::now();
    TDWPort::FreeAll();
    EXPECT_LT(MsSince(t), 200);
}

INSTANTIATE_TEST_SUITE_P(Peers, StuckPeerTest,
                         ::testing::Values(TStuck::SerialDevice, TStuck::TcpServerPeer,
                                           TStuck::TcpClientPeer),
                         StuckName);
