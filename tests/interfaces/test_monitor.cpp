// The traffic monitor on real interfaces over 127.0.0.1: the bytes, frames
// and sent texts of the monitored interface reach its views through the
// hub's 100 ms timer.

#include "test_sockets_hub.h"

#include "interfaces/monitor/uTerm.h"
#include "interfaces/monitor/uTermBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>

namespace
{

class MonitorTest : public HubTest
{
protected:
    std::unique_ptr<TTerminalSheet> Sheet;
    std::unique_ptr<TTerm> Mon;
    std::unique_ptr<QCheckBox> Switch;
    std::unique_ptr<QComboBox> Choice;

    void SetUp() override
    {
        HubTest::SetUp();
        Sheet = std::make_unique<TTerminalSheet>(nullptr);
        Sheet->resize(1000, 600);
        Mon = std::make_unique<TTerm>(Sheet.get());
        Switch = std::make_unique<QCheckBox>();
        Choice = std::make_unique<QComboBox>();
        Mon->ActiveBox = Switch.get();
        Mon->PortChoice = Choice.get();
        Mon->Install();
        Switch->setChecked(true);
    }

    void TearDown() override
    {
        Terminal.Disconnect();
        Mon.reset();
        Sheet.reset();
        HubTest::TearDown();
    }

    // The box as text: a plain cell as its character, a control cell as "^"
    // and its code, packet end "|", port closed "X".
    std::string Cells() const
    {
        std::string s;
        const TTermBox *box = Mon->Box();
        for (int i = 0; i < box->Count(); ++i) {
            const TTermChar &c = box->Cell(i);
            if (c.CellKind == TTermChar::ckPlain)
                s += static_cast<char>(c.Value);
            else if (c.CellKind == TTermChar::ckControl)
                s += "^" + std::to_string(c.Value);
            else
                s += c.Value == 0 ? "|" : "X";
        }
        return s;
    }
};

} // namespace

TEST_F(MonitorTest, ReceivedBytesAndFramesOfTheMonitoredUdpInterface)
{
    TUdpSocket peer;
    TUDPPort *port = LoopbackUdpPort(peer);
    Mon->FillPortList();
    EXPECT_EQ(Choice->count(), 1);
    EXPECT_TRUE(Choice->itemText(0).startsWith("1: UDP 127.0.0.1"));
    EXPECT_TRUE(port->Monitor.load());
    ConnectHub(port);
    ASSERT_TRUE(AimPeerAt(peer, port));

    // No reader on channel 1: the frame is listed without "x".
    ASSERT_TRUE(peer.SendText("#1F2;"));
    ASSERT_TRUE(WaitUntil([&] { return Mon->ReceivedRows().size() == 1; }));
    EXPECT_EQ(Cells(), "#1F2;|");
    EXPECT_EQ(Mon->ReceivedRows(), std::vector<std::string>{"1 | '#1F2;'"});
    EXPECT_EQ(Mon->ReceivedMarks(), std::vector<std::string>{""});

    // With a reader it is marked processed; a control byte and byte 255
    // show as one cell each.
    Reader(1);
    ASSERT_TRUE(peer.SendText("#1F3;"));
    ASSERT_TRUE(peer.SendText(std::string("\x01\xFF", 2)));
    ASSERT_TRUE(WaitUntil([&] { return Cells().size() == 6 + 6 + 4; }));
    EXPECT_EQ(Cells(), "#1F2;|#1F3;|^1\xFF|");
    EXPECT_EQ(Mon->ReceivedMarks(), (std::vector<std::string>{"", "x"}));

    // 60 frames: the list keeps the newest 51, numbered on.
    Mon->Clear();
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(peer.SendText("#1F" + std::to_string(i) + ";"));
    ASSERT_TRUE(WaitUntil([&] { return Mon->RecvCount == 60; }));
    const auto rows = Mon->ReceivedRows();
    ASSERT_EQ(rows.size(), 51u);
    EXPECT_EQ(rows.front(), "10 | '#1F9;'");
    EXPECT_EQ(rows.back(), "60 | '#1F59;'");
    EXPECT_EQ(Sheet->CommandRecvList->rowCount(), 51);
    EXPECT_EQ(Sheet->CommandRecvList->item(50, 0)->text().toStdString(), "60 | '#1F59;'");
    EXPECT_EQ(Sheet->CommandRecvList->item(50, 1)->text().toStdString(), "x");

    // A frame sent through the interface appears in the sent list.
    EXPECT_TRUE(Terminal.SendCommand(5, "#5F1;"));
    ASSERT_TRUE(WaitUntil([&] { return !Mon->SentRows().empty(); }));
    EXPECT_EQ(Mon->SentRows(), std::vector<std::string>{"1 | '#5F1;'"});

    // Disconnecting leaves the port-closed cell; the views stay.
    Terminal.Disconnect();
    EXPECT_EQ(Cells().back(), 'X');
    EXPECT_EQ(Mon->ReceivedRows().size(), 51u);
}

TEST_F(MonitorTest, ChoosingAnotherInterfaceMonitorsOnlyItAndClearsTheViews)
{
    TUdpSocket peerA, peerB;
    TUDPPort *a = LoopbackUdpPort(peerA);
    TUDPPort *b = LoopbackUdpPort(peerB);
    Mon->FillPortList();
    ConnectHub(a);
    ASSERT_TRUE(AimPeerAt(peerA, a));
    ASSERT_TRUE(AimPeerAt(peerB, b));

    ASSERT_TRUE(peerA.SendText("#2F1;"));
    ASSERT_TRUE(WaitUntil([&] { return Mon->RecvCount == 1; }));

    Choice->setCurrentIndex(1); // what the combo's change handler does
    Mon->ActivateAndClear();
    EXPECT_FALSE(a->Monitor.load());
    EXPECT_TRUE(b->Monitor.load());
    EXPECT_EQ(Mon->Box()->Count(), 0);
    EXPECT_TRUE(Mon->ReceivedRows().empty());

    ASSERT_TRUE(peerA.SendText("#3F1;"));
    ASSERT_TRUE(peerB.SendText("#4F1;"));
    ASSERT_TRUE(WaitUntil([&] { return Mon->RecvCount == 1; }));
    Settle(300);
    EXPECT_EQ(Mon->ReceivedRows(), std::vector<std::string>{"1 | '#4F1;'"});
    EXPECT_EQ(Cells(), "#4F1;|");

    // Switched off: no interface is monitored and the views stay as they are.
    Switch->setChecked(false);
    Mon->Activate();
    EXPECT_FALSE(a->Monitor.load() || b->Monitor.load());
    ASSERT_TRUE(peerB.SendText("#4F2;"));
    Settle(300);
    EXPECT_EQ(Cells(), "#4F1;|");
}

TEST_F(MonitorTest, TwoTcpClientsSendingAtOnceNeverMakeAStrayMarker)
{
    TTCPServer *server = TTCPServer::PortCreate();
    server->Ip = "127.0.0.1";
    const int serverPort = FreeTcpPort();
    server->Port = std::to_string(serverPort);
    Mon->FillPortList();
    ConnectHub(server);

    // Byte 255 followed by 1 from each client: a split escape pair would
    // read as a port-closed marker.
    TTcpSocket c1, c2;
    ASSERT_TRUE(c1.Connect("127.0.0.1", std::to_string(serverPort), 3000));
    ASSERT_TRUE(c2.Connect("127.0.0.1", std::to_string(serverPort), 3000));
    ASSERT_TRUE(WaitUntil([&] { return server->ClientCount() == 2; }));
    std::string chunk;
    for (int i = 0; i < 200; ++i)
        chunk += std::string("\xFF\x01", 2);
    std::atomic<int> running{2};
    auto send = [&](TTcpSocket &s) {
        for (int i = 0; i < 400; ++i)
            if (!s.SendText(chunk))
                break;
        --running;
    };
    std::thread t1([&] { send(c1); });
    std::thread t2([&] { send(c2); });
    // Drain the queue far more often than the timer would, so that both
    // clients' bytes meet in it rather than overflow it.
    int ff = 0;
    bool stray = false;
    auto scan = [&] {
        Mon->Dirty.store(true);
        Mon->Update();
        TTermBox *box = Mon->Box();
        for (int i = 0; i < box->Count(); ++i) {
            const TTermChar &c = box->Cell(i);
            stray = stray || (c.CellKind == TTermChar::ckMarker && c.Value == 1);
            ff += c.CellKind == TTermChar::ckPlain && c.Value == 0xFF;
        }
        box->Clear();
    };
    while (running > 0)
        scan();
    t1.join();
    t2.join();
    Settle(200);
    scan();
    EXPECT_FALSE(stray);
    EXPECT_GT(ff, 0);
}
