// The receiving loops of the serial, UDP, TCP client and TCP server
// interfaces wait for data without the link lock: a send goes through while
// the receiving thread is still waiting, however long that wait lasts.

#include "test_sockets_hub.h"

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>

#include "interfaces/uPortThread.h"

namespace
{

enum class TKind { Serial, Udp, TcpClient, TcpServer };

std::string KindName(const ::testing::TestParamInfo<TKind> &info)
{
    switch (info.param) {
    case TKind::Serial:
        return "Serial";
    case TKind::Udp:
        return "Udp";
    case TKind::TcpClient:
        return "TcpClient";
    case TKind::TcpServer:
        return "TcpServer";
    }
    return "Unknown";
}

// Longer than any test waits for the send: a send that had to wait for the
// end of this receive wait could not be seen in time.
constexpr int LongWaitMs = 60000;

class IdleLinkTest : public HubTest, public ::testing::WithParamInterface<TKind>
{
protected:
    void TearDown() override
    {
        Reader.Stop();
        HubTest::TearDown();
        if (Master >= 0)
            ::close(Master);
    }

    // Makes the interface of the kind under test with its peer on this
    // machine, connects it, starts its receiving thread and sets Link to
    // the thread that receives from the peer.
    void ConnectKind()
    {
        switch (GetParam()) {
        case TKind::Serial:
            ConnectSerial();
            break;
        case TKind::Udp:
            ConnectUdp();
            break;
        case TKind::TcpClient:
            ConnectTcpClient();
            break;
        case TKind::TcpServer:
            ConnectTcpServer();
            break;
        }
    }

    void ConnectSerial()
    {
        Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(Master, 0);
        ASSERT_EQ(grantpt(Master), 0);
        ASSERT_EQ(unlockpt(Master), 0);
        char name[128] = {};
        ASSERT_EQ(ptsname_r(Master, name, sizeof(name)), 0);
        auto *p = TComPort::PortCreate();
        Port = p;
        p->PortName = name;
        p->Connect();
        ASSERT_TRUE(p->Connected.load());
        p->StartReceive();
        Link = p->Thread;
        Reader.Start([this](char *buf, int size) {
            pollfd pf{Master, POLLIN, 0};
            if (::poll(&pf, 1, 20) <= 0)
                return 0;
            const ssize_t n = ::read(Master, buf, static_cast<std::size_t>(size));
            return n > 0 ? static_cast<int>(n) : -1;
        });
    }

    void ConnectUdp()
    {
        ASSERT_TRUE(PeerUdp.Bind("127.0.0.1", "0"));
        auto *p = TUDPPort::PortCreate();
        Port = p;
        p->Ip = "127.0.0.1";
        p->Port = "0";
        p->ClientIp = "127.0.0.1";
        p->ClientPort = std::to_string(PeerUdp.LocalPort());
        p->Connect();
        ASSERT_TRUE(p->Connected.load());
        p->StartReceive();
        Link = p->Thread;
        Reader.Start([this](char *buf, int size) {
            const int n = PeerUdp.Recv(buf, size, 20);
            return n > 0 ? n : 0;
        });
    }

    void ConnectTcpClient()
    {
        Listener.SetReuseAddress(true);
        ASSERT_TRUE(Listener.Bind("127.0.0.1", "0") && Listener.Listen());
        auto *p = TTCPConnection::PortCreate();
        Port = p;
        p->Ip = "127.0.0.1";
        p->Port = "0";
        p->ClientIp = "127.0.0.1";
        p->ClientPort = std::to_string(Listener.LocalPort());
        p->Connect();
        ASSERT_TRUE(p->Connected.load());
        ASSERT_TRUE(Listener.CanAccept(20000));
        const int fd = Listener.Accept();
        ASSERT_GE(fd, 0);
        PeerTcp = std::make_unique<TTcpSocket>(fd);
        p->StartReceive();
        Link = p->Thread;
        StartTcpReader();
    }

    void ConnectTcpServer()
    {
        auto *p = TTCPServer::PortCreate();
        Port = p;
        p->Ip = "127.0.0.1";
        const int port = FreeTcpPort();
        p->Port = std::to_string(port);
        p->Connect();
        ASSERT_TRUE(p->Connected.load());
        p->StartReceive();
        PeerTcp = std::make_unique<TTcpSocket>();
        ASSERT_TRUE(PeerTcp->Connect("127.0.0.1", std::to_string(port), 20000));
        ASSERT_TRUE(WaitUntil([p] { return p->ClientCount() == 1; }, 20000));
        std::lock_guard<std::mutex> g(p->ClientsLock);
        Link = p->Clients.front();
        StartTcpReader();
    }

    void StartTcpReader()
    {
        Reader.Start([this](char *buf, int size) {
            const int n = PeerTcp->Recv(buf, size, 20);
            if (n > 0)
                return n;
            return PeerTcp->LastError() == SockErrTimeout ? 0 : -1;
        });
    }

    TDWPort *Port = nullptr;
    TLinkThread *Link = nullptr;
    int Master = -1;
    TUdpSocket PeerUdp;
    TTcpSocket Listener;
    std::unique_ptr<TTcpSocket> PeerTcp;
    TPeerReader Reader; // after the sockets: stops before they go
};

} // namespace

TEST_P(IdleLinkTest, SendGoesThroughWhileTheReceiveWaitIsPending)
{
    ASSERT_NO_FATAL_FAILURE(ConnectKind());
    ASSERT_NE(Link, nullptr);

    // From the next wait on, the receiving thread waits far longer than this
    // test runs. (Sequentially consistent: a wait counted after the count
    // read here reads the new length.)
    Link->ReceiveWaitMs.store(LongWaitMs);
    const unsigned before = Link->ReceiveWaits.load();
    ASSERT_TRUE(WaitUntil([&] { return Link->ReceiveWaits.load() > before; }, 20000));
    const unsigned waiting = Link->ReceiveWaits.load();

    // The send, made as the transmit thread makes it, while nothing arrives.
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        Port->Send("#1F7;");
        sent.store(true);
    });
    EXPECT_TRUE(WaitUntil([&] { return sent.load(); }, 20000));
    EXPECT_TRUE(WaitUntil([&] { return Reader.Got() == "#1F7;"; }, 20000)) << Reader.Got();
    // The receiving thread is still in the same wait: the send did not wait
    // for it to end.
    EXPECT_EQ(Link->ReceiveWaits.load(), waiting);

    // The disconnect wakes the long wait and joins the thread.
    Port->Disconnect();
    sender.join();
    EXPECT_FALSE(Port->Connected.load());
}

INSTANTIATE_TEST_SUITE_P(Kinds, IdleLinkTest,
                         ::testing::Values(TKind::Serial, TKind::Udp, TKind::TcpClient,
                                           TKind::TcpServer),
                         KindName);
