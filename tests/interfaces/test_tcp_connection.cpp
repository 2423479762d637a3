#include "test_sockets_hub.h"

#include "interfaces/uSockets.h"
#include "interfaces/uTCPConnectionPort.h"

namespace
{

// The server the interface connects to, on 127.0.0.1: accepts one
// connection at a time and reads from it in the background.
class Server
{
public:
    explicit Server(int port) : FPort(port) {}
    ~Server() { Stop(); }

    bool Start()
    {
        FListen = std::make_unique<TTcpSocket>();
        FListen->SetReuseAddress(true);
        if (!FListen->Bind("127.0.0.1", std::to_string(FPort)) || !FListen->Listen())
            return false;
        FStop = false;
        FThread = std::thread([this] { Run(); });
        return true;
    }
    void Stop()
    {
        FStop = true;
        if (FListen)
            FListen->Abort();
        if (auto c = Conn())
            c->Abort();
        if (FThread.joinable())
            FThread.join();
        SetConn(nullptr);
        FListen.reset();
    }
    // Drops the current connection (the interface sees it close).
    void DropConnection()
    {
        if (auto c = Conn())
            c->Abort();
    }
    bool Send(const std::string &s)
    {
        auto c = Conn();
        return c && c->SendText(s, 10000);
    }
    bool HasConnection()
    {
        auto c = Conn();
        return c && !c->Aborted();
    }
    int Accepted() const { return FAccepted; }
    std::string Got()
    {
        std::lock_guard<std::mutex> g(FGotM);
        return FGot;
    }
    std::size_t GotSize()
    {
        std::lock_guard<std::mutex> g(FGotM);
        return FGot.size();
    }

private:
    std::shared_ptr<TTcpSocket> Conn()
    {
        std::lock_guard<std::mutex> g(FM);
        return FConn;
    }
    void SetConn(std::shared_ptr<TTcpSocket> c)
    {
        std::lock_guard<std::mutex> g(FM);
        FConn = std::move(c);
    }
    void Run()
    {
        char buf[4096];
        while (!FStop) {
            auto conn = Conn();
            if (conn && conn->Aborted()) {
                SetConn(nullptr);
                conn.reset();
            }
            if (!conn) {
                if (FListen->CanAccept(20)) {
                    const int fd = FListen->Accept();
                    if (fd >= 0) {
                        SetConn(std::make_shared<TTcpSocket>(fd));
                        ++FAccepted;
                    }
                }
                continue;
            }
            const int n = conn->Recv(buf, sizeof(buf), 20);
            if (n > 0) {
                std::lock_guard<std::mutex> g(FGotM);
                FGot.append(buf, static_cast<std::size_t>(n));
            } else if (conn->LastError() != SockErrTimeout) {
                conn->Abort();
            }
        }
    }

    int FPort;
    std::unique_ptr<TTcpSocket> FListen;
    std::shared_ptr<TTcpSocket> FConn;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<int> FAccepted{0};
    std::mutex FM;
    std::mutex FGotM;
    std::string FGot;
};

int FreePort()
{
    TTcpSocket s;
    s.Bind("127.0.0.1", "0");
    return s.LocalPort();
}

class TcpConnectionTest : public HubTest
{
protected:
    TTCPConnection *Conn = nullptr;
    int ServerPort = 0;

    void SetUp() override
    {
        HubTest::SetUp();
        ServerPort = FreePort();
        Conn = TTCPConnection::PortCreate();
        Conn->Ip = "127.0.0.1";
        Conn->Port = "0";
        Conn->ClientIp = "127.0.0.1";
        Conn->ClientPort = std::to_string(ServerPort);
    }
};

} // namespace

TEST_F(TcpConnectionTest, FramesBothWaysAcrossReads)
{
    TestReader &r5 = Reader(5);
    TestReader &r6 = Reader(6);
    Server srv(ServerPort);
    ASSERT_TRUE(srv.Start());
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected.load());
    ASSERT_TRUE(WaitUntil([&] { return srv.HasConnection(); }));

    ASSERT_TRUE(srv.Send("#5F1"));
    Settle(50);
    ASSERT_TRUE(srv.Send("2;/"));
    Settle(50);
    ASSERT_TRUE(srv.Send("#6S x;#6S y;"));
    ASSERT_TRUE(WaitUntil([&] { return r5.Count == 1 && StoredText(6) == " y"; }));
    EXPECT_EQ(r5.ValuesCopy(), std::vector<double>{12});
    // The "/" at the end of the one read holds for the "#" of the next.
    EXPECT_EQ(r6.TextsCopy(), std::vector<std::string>{" y"});

    ASSERT_TRUE(Terminal.SendCommand(9, "#9F4;"));
    ASSERT_TRUE(WaitUntil([&] { return srv.Got() == "#9F4;"; }));
}

TEST_F(TcpConnectionTest, NoServerWithoutAutoReconnectFails)
{
    Terminal.Connect();
    EXPECT_FALSE(Terminal.Connected.load());
    EXPECT_FALSE(Conn->Connected.load());
    EXPECT_EQ(Conn->Thread, nullptr);
    bool ok = true;
    ASSERT_TRUE(LastStatusMark(Conn, ok));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(LabelsShown[static_cast<int>(TLossKind::ConnLost)]);
}

TEST_F(TcpConnectionTest, NoServerWithAutoReconnectConnectsLater)
{
    TestReader &r5 = Reader(5);
    Conn->AutoReconnect = true;
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected.load());
    EXPECT_TRUE(Conn->Connected.load());
    bool ok = false;
    ASSERT_TRUE(LastStatusMark(Conn, ok));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(Conn->ConnectionLost());

    // Sent while no connection exists: lost, nothing blocks.
    EXPECT_TRUE(Terminal.SendCommand(3, "#3F1;"));
    Settle(150);

    Server srv(ServerPort);
    ASSERT_TRUE(srv.Start());
    ASSERT_TRUE(WaitUntil([&] { return srv.HasConnection(); }));
    ASSERT_TRUE(srv.Send("#5F7;"));
    ASSERT_TRUE(WaitUntil([&] { return r5.Count == 1; }));
    ASSERT_TRUE(Terminal.SendCommand(4, "#4F2;"));
    ASSERT_TRUE(WaitUntil([&] { return srv.Got() == "#4F2;"; }));
    EXPECT_FALSE(LabelsShown[static_cast<int>(TLossKind::ConnLost)]);
}

TEST_F(TcpConnectionTest, DroppedConnectionWithoutAutoReconnectDisconnectsTheHub)
{
    Server srv(ServerPort);
    ASSERT_TRUE(srv.Start());
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected.load());
    ASSERT_TRUE(WaitUntil([&] { return srv.HasConnection(); }));
    srv.DropConnection();
    // The hub's poll finds the lost link, closes the interface and, with no
    // interface left, disconnects.
    ASSERT_TRUE(WaitUntil([&] { return !Terminal.Connected.load(); }));
    EXPECT_FALSE(Conn->Connected.load());
    EXPECT_EQ(Conn->Thread, nullptr);
    EXPECT_TRUE(LabelsShown[static_cast<int>(TLossKind::ConnLost)]);
}

TEST_F(TcpConnectionTest, AutoReconnectSurvivesDropAndServerRestart)
{
    TestReader &r5 = Reader(5);
    Conn->AutoReconnect = true;
    auto srv = std::make_unique<Server>(ServerPort);
    ASSERT_TRUE(srv->Start());
    Terminal.Connect();
    ASSERT_TRUE(WaitUntil([&] { return srv->HasConnection(); }));

    // The server drops the connection in the middle of a frame: the part
    // is discarded, the connection is made again and the next frame counts.
    ASSERT_TRUE(srv->Send("#5F1"));
    Settle(50);
    srv->DropConnection();
    ASSERT_TRUE(WaitUntil([&] { return srv->Accepted() == 2 && srv->HasConnection(); }));
    ASSERT_TRUE(srv->Send("2;#5F3;"));
    ASSERT_TRUE(WaitUntil([&] { return r5.Count == 1; }));
    EXPECT_EQ(r5.ValuesCopy(), std::vector<double>{3});

    // The server stops and starts again on the same port.
    srv.reset();
    Settle(300);
    EXPECT_TRUE(Terminal.Connected.load());
    srv = std::make_unique<Server>(ServerPort);
    ASSERT_TRUE(srv->Start());
    ASSERT_TRUE(WaitUntil([&] { return srv->HasConnection(); }));
    ASSERT_TRUE(srv->Send("#5F4;"));
    ASSERT_TRUE(WaitUntil([&] { return r5.Count == 2; }));
    ASSERT_TRUE(Terminal.SendCommand(6, "#6F1;"));
    ASSERT_TRUE(WaitUntil([&] { return srv->Got() == "#6F1;"; }));
    EXPECT_FALSE(LabelsShown[static_cast<int>(TLossKind::ConnLost)]);
}

TEST_F(TcpConnectionTest, DisconnectWhileReconnecting)
{
    Conn->AutoReconnect = true;
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected.load());
    Settle(250); // a few failed attempts
    Terminal.Disconnect();
    EXPECT_EQ(Conn->Thread, nullptr);
    EXPECT_FALSE(Conn->Connected.load());
}

TEST_F(TcpConnectionTest, FloodInWhileSending)
{
    TestReader &r5 = Reader(5);
    Server srv(ServerPort);
    ASSERT_TRUE(srv.Start());
    Terminal.Connect();
    ASSERT_TRUE(WaitUntil([&] { return srv.HasConnection(); }));
    const long rssBefore = ResidentBytes();

    std::atomic<bool> stopSending{false};
    std::thread sender([&] {
        int i = 0;
        while (!stopSending) {
            Terminal.SendCommand(20, "#20F" + std::to_string(i++ % 1000) + ";");
            if (i % 50 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::string all;
    for (int i = 0; i < 100000; ++i)
        all += "#5F" + std::to_string(i % 10) + ";";
    for (std::size_t pos = 0; pos < all.size(); pos += 997)
        ASSERT_TRUE(srv.Send(all.substr(pos, 997)));
    const bool allIn = WaitUntil([&] { return r5.Count >= 100000; }, 60000);
    stopSending = true;
    sender.join();

    EXPECT_TRUE(allIn);
    EXPECT_EQ(r5.Count, 100000);
    EXPECT_GT(srv.GotSize(), 0u);
    EXPECT_TRUE(WaitUntil([&] { return LabelsShown[static_cast<int>(TLossKind::SendLoss)]; }));
    if (!UnderAddressSanitizer) {
        EXPECT_LT(ResidentBytes() - rssBefore, 20L * 1024 * 1024);
    }
}

TEST_F(TcpConnectionTest, SectionRoundTripAndCaption)
{
    EnsurePortSections();
    TDWPort::FreeAll();
    TTCPConnection *p = TTCPConnection::PortCreate();
    EXPECT_EQ(p->GetCaption(), "TCP 127.0.0.1 /8008");
    EXPECT_EQ(SectionText(*TTCPConnection::FileSetDecl, p), "DWTCPCONNECTION\n"
                                                            "disabled false\n"
                                                            "ip \"127.0.0.1\"\n"
                                                            "port \"15005\"\n"
                                                            "clientIp \"127.0.0.1\"\n"
                                                            "clientPort \"8008\"\n"
                                                            "autoReconnect false\n"
                                                            "filterActive false\n"
                                                            "filterBounds x=50 y=999\n");
    p->AutoReconnect = true;
    p->ClientIp = "plc.local";
    p->ClientPort = "502";
    p->Port = "16000";
    const std::string text = SectionText(*TTCPConnection::FileSetDecl, p);
    TDWPort::FreeAll();
    LoadSectionsFromText(text, FileSetList());
    ASSERT_EQ(TDWPort::PortList.size(), 1u);
    auto *q = dynamic_cast<TTCPConnection *>(TDWPort::PortList[0]);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->AutoReconnect.load());
    EXPECT_EQ(q->Ip, "127.0.0.1");
    EXPECT_EQ(q->Port, "16000");
    EXPECT_EQ(q->ClientIp, "plc.local");
    EXPECT_EQ(q->ClientPort, "502");
}
