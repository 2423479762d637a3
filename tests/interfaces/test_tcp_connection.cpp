/*
 * Tests the TCP client interface against a loopback server run inside the test. The tests cover
 * frames split across reads, connecting with and without AutoReconnect, a dropped link, an inbound
 * flood while sending, and saving and reloading the settings section. Server's TPeerReader thread
 * calls Read over and over, and each call either accepts a connection or receives from the current
 * one. Meanwhile the test thread sends and checks through the same connection, so FConn is only
 * touched under FM and handed out as shared_ptr copies. SetUp points the interface's ClientIp and
 * ClientPort at a free port, where a test may start a Server.
 */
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

    // SetReuseAddress lets a new Server bind the port a stopped one just used, as the restart test
    // needs. The reader starts only after Listen succeeds, because Read uses FListen without a
    // check.
    bool Start()
    {
        FListen = std::make_unique<TTcpSocket>();
        FListen->SetReuseAddress(true);
        if (!FListen->Bind("127.0.0.1", std::to_string(FPort)) || !FListen->Listen())
            return false;
        FReader.Start([this](char *buf, int size) { return Read(buf, size); });
        return true;
    }
    // Sockets are aborted before the reader stops, so its thread finds them dead. The connection
    // and listener are released only after that thread has ended, since Read still dereferences
    // both. The FListen check makes Stop harmless when Start never ran or failed before creating
    // it.
    void Stop()
    {
        if (FListen)
            FListen->Abort();
        if (auto c = Conn())
            c->Abort();
        FReader.Stop();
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
        // The copy keeps the socket alive even if the reader thread forgets FConn while the send
        // is running.
        auto c = Conn();
        return c && c->SendText(s, 10000);
    }
    bool HasConnection()
    {
        // After DropConnection this stays false until Read has accepted the next connection.
        auto c = Conn();
        return c && !c->Aborted();
    }
    int Accepted() const { return FAccepted; }
    std::string Got() { return FReader.Got(); }
    std::size_t GotSize() { return FReader.GotSize(); }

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
    // One step of the reading thread: accepts a connection while there is
    // none (a dropped one is forgotten), else reads from it.
    int Read(char *buf, int size)
    {
        // An aborted connection is dropped here, so the same call goes on to accept. That second
        // accept is how Accepted reaches 2 after a drop.
        auto conn = Conn();
        if (conn && conn->Aborted()) {
            SetConn(nullptr);
            conn.reset();
        }
        if (!conn) {
            // The 20 ms waits here and in Recv keep each step short, so FReader.Stop is not held
            // up for long.
            if (FListen->CanAccept(20)) {
                const int fd = FListen->Accept();
                if (fd >= 0) {
                    SetConn(std::make_shared<TTcpSocket>(fd));
                    ++FAccepted;
                }
            }
            // Returning 0 means no bytes were read in this step.
            return 0;
        }
        const int n = conn->Recv(buf, size, 20);
        if (n > 0)
            return n;
        // A timeout just means nothing arrived. Any other error, such as the peer closing, aborts
        // the socket, and the next step forgets it.
        if (conn->LastError() != SockErrTimeout)
            conn->Abort();
        return 0;
    }

    int FPort;
    std::unique_ptr<TTcpSocket> FListen;
    std::shared_ptr<TTcpSocket> FConn;
    // Atomic because the reader thread increments it while the test thread reads it.
    std::atomic<int> FAccepted{0};
    std::mutex FM;
    TPeerReader FReader; // last: its thread ends before the sockets go
};

class TcpConnectionTest : public HubTest
{
protected:
    TTCPConnection *Conn = nullptr;
    int ServerPort = 0;

    void SetUp() override
    {
        HubTest::SetUp();
        // The server port is chosen per test, so the tests never share a listening port.
        ServerPort = FreeTcpPort();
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

    // The Settle calls make the interface see the pieces in separate reads. "#5F1" followed by
    // "2;" must still give one frame on channel 5 with value 12.
    ASSERT_TRUE(srv.Send("#5F1"));
    Settle(50);
    ASSERT_TRUE(srv.Send("2;/"));
    Settle(50);
    ASSERT_TRUE(srv.Send("#6S x;#6S y;"));
    // Only " y" reaches channel 6, so the count of 1 for r6 also shows the first frame was held
    // back.
    ASSERT_TRUE(WaitUntil([&] { return r5.Count == 1 && r6.Count == 1; }));
    EXPECT_EQ(r5.ValuesCopy(), std::vector<double>{12});
    // The "/" at the end of the one read holds for the "#" of the next.
    EXPECT_EQ(r6.TextsCopy(), std::vector<std::string>{" y"});

    ASSERT_TRUE(Terminal.SendCommand(9, "#9F4;"));
    ASSERT_TRUE(WaitUntil([&] { return srv.Got() == "#9F4;"; }));
}

TEST_F(TcpConnectionTest, NoServerWithoutAutoReconnectFails)
{
    // Nothing listens on ServerPort and AutoReconnect is off, so connecting fails and no thread is
    // left behind.
    ExpectConnectFails(Conn);
    EXPECT_EQ(Conn->Thread, nullptr);
}

TEST_F(TcpConnectionTest, NoServerWithAutoReconnectConnectsLater)
{
    TestReader &r5 = Reader(5);
    Conn->AutoReconnect = true;
    // With AutoReconnect on, the hub counts as connected even though nothing listens yet.
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected.load());
    EXPECT_TRUE(Conn->Connected.load());
    bool ok = false;
    ASSERT_TRUE(LastStatusMark(Conn, ok));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(Conn->ConnectionLost());

    // Sent while no connection exists: lost, nothing blocks.
    EXPECT_TRUE(Terminal.SendCommand(3, "#3F1;"));
    // Leaves time for the lost frame and a few failed connect attempts before the server appears.
    Settle(150);

    Server srv(ServerPort);
    ASSERT_TRUE(srv.Start());
    ASSERT_TRUE(WaitUntil([&] { return srv.HasConnection(); }));
    ASSERT_TRUE(srv.Send("#5F7;"));
    ASSERT_TRUE(WaitUntil([&] { return r5.Count == 1; }));
    ASSERT_TRUE(Terminal.SendCommand(4, "#4F2;"));
    ASSERT_TRUE(WaitUntil([&] { return srv.Got() == "#4F2;"; }));
    // A link that was only waiting to reconnect raises no ConnLost label.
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
    // Accepted() == 2 shows the interface really made a second connection rather than keeping the
    // old one.
    ASSERT_TRUE(WaitUntil([&] { return srv->Accepted() == 2 && srv->HasConnection(); }));
    ASSERT_TRUE(srv->Send("2;#5F3;"));
    ASSERT_TRUE(WaitUntil([&] { return r5.Count == 1; }));
    // The value is 3, not 12, because the partial "#5F1" was thrown away with the old connection.
    // The leading "2;" on the new one then forms no frame.
    EXPECT_EQ(r5.ValuesCopy(), std::vector<double>{3});

    // The server stops and starts again on the same port.
    srv.reset();
    // The hub stays connected while the server is gone, because AutoReconnect keeps retrying.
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
    // Disconnect has to end the reconnect thread even while it is between attempts.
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

    TSendFlood flood;
    const std::string all = NumberFrames(100000);
    // Chunks of 997 bytes do not line up with frame ends, so frames are split across sends
    // throughout the run.
    for (std::size_t pos = 0; pos < all.size(); pos += 997)
        ASSERT_TRUE(srv.Send(all.substr(pos, 997)));
    // The 60-second limit allows for 100000 frames on a slow machine.
    const bool allIn = WaitUntil([&] { return r5.Count >= 100000; }, 60000);
    // On a busy machine the flood may not have sent a frame yet: it goes on
    // until the peer has some of it.
    const bool someSent = WaitUntil([&] { return srv.GotSize() > 0; });
    // The flood is stopped only after both waits, so sending overlaps the whole inbound stream.
    flood.Stop();

    EXPECT_TRUE(allIn);
    EXPECT_EQ(r5.Count, 100000);
    EXPECT_TRUE(someSent);
    ExpectSendLossAndBoundedMemory(rssBefore);
}

TEST_F(TcpConnectionTest, SectionRoundTripAndCaption)
{
    EnsurePortSections();
    // FreeAll clears existing ports first, so the new port gets the default caption and section
    // checked below.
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
    // The changed fields go out as section text and come back in a freshly loaded port, so this
    // checks that saving and loading round-trip.
    auto *q = ReloadOnlyPort<TTCPConnection>(SectionText(*TTCPConnection::FileSetDecl, p));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->AutoReconnect.load());
    EXPECT_EQ(q->Ip, "127.0.0.1");
    EXPECT_EQ(q->Port, "16000");
    EXPECT_EQ(q->ClientIp, "plc.local");
    EXPECT_EQ(q->ClientPort, "502");
}
