// Interface base and the interface list: class-wide operations, channel
// filter, monitor flag, connection test, the lock a connection thread shares
// with its send, and the exclusion of send and disconnect.

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/uLossFlags.h"
#include "core/uTerminal.h"
#include "interfaces/uDWPort.h"

namespace
{

using namespace std::chrono_literals;

// An interface without a device: Connect succeeds or fails as told, Send
// records the text.
class FakePort : public TDWPort
{
public:
    // WillConnect decides what each Connect call makes of Open and Connected. Construction alone
    // appends the port to TDWPort::PortList, and delete takes it out again, as
    // ListOrderAndDefaults checks.
    explicit FakePort(bool willConnect = true) : WillConnect(willConnect) {}

    bool WillConnect;
    // Atomic so a test can set it while ConnectionLost reads it. Setting it to true makes
    // CheckConnections treat this link as dropped.
    std::atomic<bool> Lost{false};
    int ConnectCalls = 0;
    int DisconnectCalls = 0;
    int StartCalls = 0;
    bool Open = false; // the "device" is open

    // Returning early when already connected means a second ConnectAll neither counts again nor
    // reopens. A refused attempt still counts, and the base Connect is reached either way.
    void Connect() override
    {
        if (Connected)
            return;
        ++ConnectCalls;
        Open = WillConnect;
        Connected = WillConnect;
        TDWPort::Connect();
    }
    // Returns at once when neither open nor connected, so DisconnectCalls counts only real
    // closings; TearDown's DisconnectAll on a refused port adds nothing.
    void Disconnect() override
    {
        if (!Open && !Connected)
            return;
        ++DisconnectCalls;
        Open = false;
        Connected = false;
    }
    // Only counted. OneFailingOfTwo expects StartReceiveAll to reach the connected port and to
    // skip the refused one.
    void StartReceive() override { ++StartCalls; }
    bool ConnectionLost() override { return Lost; }
    // Guarded by M because SendToAll may run on another thread than the one calling TakeSent.
    void Send(std::string_view text) override
    {
        std::lock_guard<std::mutex> lk(M);
        Sent.emplace_back(text);
    }
    // Returns everything sent since the last call. Moving the vector out leaves Sent empty, so the
    // next call starts fresh.
    std::vector<std::string> TakeSent()
    {
        std::lock_guard<std::mutex> lk(M);
        return std::move(Sent);
    }

private:
    std::mutex M;
    std::vector<std::string> Sent;
};

class PortTest : public ::testing::Test
{
protected:
    // Every hook is reset first so no lambda from an earlier test survives. The status hooks turn
    // ShowStatus into a "green" or "red" mark per port and HideStatus into removing that mark. The
    // empty-list assertion requires the previous test to have freed all its ports.
    void SetUp() override
    {
        HubHooks = THubHooks{};
        PortViewHooks = TPortViewHooks{};
        PortMonitorHooks = TPortMonitorHooks{};
        PortViewHooks.ShowStatus = [this](TDWPort &p, bool ok) {
            Marks[&p] = ok ? "green" : "red";
        };
        PortViewHooks.HideStatus = [this](TDWPort &p) { Marks.erase(&p); };
        LossFlags.Reset();
        ASSERT_TRUE(TDWPort::PortList.empty());
    }
    // The view and monitor hooks are cleared before DisconnectAll and FreeAll because test lambdas
    // such as SetChildrenEnabled or BeforeFreeAll capture locals by reference that no longer exist
    // here.
    void TearDown() override
    {
        PortViewHooks = TPortViewHooks{};
        PortMonitorHooks = TPortMonitorHooks{};
        TDWPort::DisconnectAll();
        TDWPort::FreeAll();
        HubHooks = THubHooks{};
        LossFlags.Reset();
        TDWPort::PortsTesting = false;
    }
    // The pointer is kept only for checks. The list owns the port, and TearDown's FreeAll deletes
    // it.
    FakePort *Add(bool willConnect = true)
    {
        return new FakePort(willConnect); // owned by the list, freed by FreeAll
    }

    // A port absent from the map has no status shown, which is how the tests tell hidden marks
    // from red ones.
    std::map<TDWPort *, std::string> Marks;
};

TEST_F(PortTest, ListOrderAndDefaults)
{
    FakePort *a = Add();
    FakePort *b = Add();
    FakePort *c = Add();
    EXPECT_EQ(TDWPort::PortList, (std::vector<TDWPort *>{a, b, c}));
    EXPECT_FALSE(a->Disabled);
    EXPECT_FALSE(a->Connected);
    EXPECT_FALSE(a->Monitor);
    EXPECT_FALSE(a->FilterActive);
    EXPECT_EQ(a->FilterLow, 50);
    EXPECT_EQ(a->FilterHigh, 999);
    EXPECT_EQ(a->GetCaption(), "");
    // Constructing a port hands the list to the hub, so HubHooks.Ports is no longer null.
    EXPECT_NE(HubHooks.Ports, nullptr); // the list became the hub's
    delete b;
    EXPECT_EQ(TDWPort::PortList, (std::vector<TDWPort *>{a, c}));
}

TEST_F(PortTest, AccessorsOfTheCommonKeys)
{
    FakePort *p = Add();
    std::vector<bool> enabled;
    // SetChildrenEnabled receives the negation of Disabled: disabling gives false and enabling
    // gives true.
    PortViewHooks.SetChildrenEnabled = [&](TDWPort &, bool on) { enabled.push_back(on); };
    p->SetDisabled(true);
    EXPECT_TRUE(p->GetDisabled());
    p->SetDisabled(false);
    EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
    p->SetFilterActive(true);
    p->SetFilterLow(300); // stored unchanged, not compared with the high bound
    p->SetFilterHigh(100);
    EXPECT_TRUE(p->GetFilterActive());
    EXPECT_EQ(p->GetFilterLow(), 300);
    EXPECT_EQ(p->GetFilterHigh(), 100);
}

// A list whose only port is disabled still reports success, without any Connect call, mark or loss
// flag, even though AnyConnected stays false.
TEST_F(PortTest, AllDisabledCountsAsConnected)
{
    FakePort *a = Add();
    a->Disabled = true;
    EXPECT_TRUE(TDWPort::ConnectAll());
    EXPECT_TRUE(TDWPort::PortsConnected);
    EXPECT_EQ(a->ConnectCalls, 0);
    EXPECT_TRUE(Marks.empty());
    EXPECT_FALSE(LossFlags.ConnLost.load());
    EXPECT_FALSE(TDWPort::AnyConnected());

    TDWPort::FreeAll();
    EXPECT_TRUE(TDWPort::ConnectAll()); // an empty list as well
}

// One refused port does not make ConnectAll fail while another connects, but it still sets
// ConnLost and shows red.
TEST_F(PortTest, OneFailingOfTwo)
{
    FakePort *bad = Add(false);
    FakePort *good = Add(true);
    EXPECT_TRUE(TDWPort::ConnectAll());
    EXPECT_TRUE(TDWPort::PortsConnected);
    EXPECT_EQ(Marks[bad], "red");
    EXPECT_EQ(Marks[good], "green");
    EXPECT_TRUE(LossFlags.ConnLost.load());
    EXPECT_FALSE(bad->Connected);
    EXPECT_TRUE(good->Connected);
    EXPECT_TRUE(TDWPort::AnyConnected());

    TDWPort::StartReceiveAll();
    EXPECT_EQ(good->StartCalls, 1);
    EXPECT_EQ(bad->StartCalls, 0);

    TDWPort::HideStatusAll();
    EXPECT_TRUE(Marks.empty());
}

// With every enabled port refused, ConnectAll fails. The disabled port is neither tried nor
// marked.
TEST_F(PortTest, AllFailingDisconnectsAll)
{
    FakePort *a = Add(false);
    FakePort *b = Add(false);
    FakePort *off = Add(true);
    off->Disabled = true;
    EXPECT_FALSE(TDWPort::ConnectAll());
    EXPECT_FALSE(TDWPort::PortsConnected);
    EXPECT_EQ(Marks[a], "red");
    EXPECT_EQ(Marks[b], "red");
    EXPECT_EQ(Marks.count(off), 0u);
    EXPECT_EQ(off->ConnectCalls, 0);
    EXPECT_FALSE(TDWPort::AnyConnected());
}

// With the 100..200 range on, channel 10 still passes although it lies below FilterLow; only 60 is
// held back. The refused port gets nothing at all.
TEST_F(PortTest, SendToAllFollowsConnectionAndFilter)
{
    FakePort *ranged = Add();
    ranged->FilterActive = true;
    ranged->FilterLow = 100;
    ranged->FilterHigh = 200;
    FakePort *open = Add();
    FakePort *closed = Add(false);
    TDWPort::ConnectAll();

    TDWPort::SendToAll(10, "#10F1;");
    TDWPort::SendToAll(60, "#60F1;");
    TDWPort::SendToAll(150, "#150F1;");
    EXPECT_EQ(ranged->TakeSent(), (std::vector<std::string>{"#10F1;", "#150F1;"}));
    EXPECT_EQ(open->TakeSent(), (std::vector<std::string>{"#10F1;", "#60F1;", "#150F1;"}));
    EXPECT_TRUE(closed->TakeSent().empty());
}

// The port index is counted from 1, so 2 picks b. Zero and 3, which is past the end, pick none.
// The monitor gets the text wrapped in single quotes.
TEST_F(PortTest, SentTextsOfTheMonitoredPortGoToTheMonitor)
{
    FakePort *a = Add();
    FakePort *b = Add();
    TDWPort::ConnectAll();
    std::vector<std::string> sent;
    PortMonitorHooks.AddSent = [&](std::string_view t) { sent.emplace_back(t); };
    TDWPort::SetMonitoredPort(2);
    EXPECT_FALSE(a->Monitor);
    EXPECT_TRUE(b->Monitor);
    TDWPort::SendToAll(5, "#5F1;");
    EXPECT_EQ(sent, (std::vector<std::string>{"'#5F1;'"}));
    TDWPort::SetMonitoredPort(0);
    EXPECT_FALSE(a->Monitor);
    EXPECT_FALSE(b->Monitor);
    TDWPort::SendToAll(5, "#5F2;");
    EXPECT_EQ(sent.size(), 1u);
    TDWPort::SetMonitoredPort(3); // beyond the list: none
    EXPECT_FALSE(a->Monitor || b->Monitor);
}

// Before anything connects, no channel is routed. Afterwards the filter only holds back 60 among
// the tested channels, and turning the filter off routes 60 as well.
TEST_F(PortTest, ChannelRouting)
{
    FakePort *p = Add();
    p->FilterActive = true;
    p->FilterLow = 100;
    p->FilterHigh = 200;
    EXPECT_FALSE(TDWPort::IsChannelRouted(20)); // nothing connected
    TDWPort::ConnectAll();
    EXPECT_TRUE(TDWPort::IsChannelRouted(20));
    EXPECT_TRUE(TDWPort::IsChannelRouted(0));
    EXPECT_FALSE(TDWPort::IsChannelRouted(60));
    EXPECT_TRUE(TDWPort::IsChannelRouted(150));
    p->FilterActive = false;
    EXPECT_TRUE(TDWPort::IsChannelRouted(60));
}

// The receive side applies the same filter: "F1" sets channels 150 and 49 to 1 while 60 keeps its
// 0.
TEST_F(PortTest, ReceivedFramesPassThisPortsFilter)
{
    FakePort *p = Add();
    p->FilterActive = true;
    p->FilterLow = 100;
    p->FilterHigh = 200;
    Terminal.Channels[60].Value = 0;
    Terminal.Channels[150].Value = 0;
    Terminal.Channels[49].Value = 0;
    p->ScanPacket("#60F1;#150F1;#49F1;");
    EXPECT_EQ(Terminal.Channels[60].Value, 0);
    EXPECT_EQ(Terminal.Channels[150].Value, 1);
    EXPECT_EQ(Terminal.Channels[49].Value, 1);
}

// CheckConnections returns true only when it finds a newly lost link. It closes that port, sets
// ConnLost and leaves the others connected.
TEST_F(PortTest, CheckConnectionsClosesLostLinks)
{
    FakePort *a = Add();
    FakePort *b = Add();
    TDWPort::ConnectAll();
    EXPECT_FALSE(TDWPort::CheckConnections());
    EXPECT_FALSE(LossFlags.ConnLost.load());

    a->Lost = true;
    EXPECT_TRUE(TDWPort::CheckConnections());
    EXPECT_TRUE(LossFlags.ConnLost.load());
    EXPECT_FALSE(a->Connected);
    EXPECT_TRUE(b->Connected);
    EXPECT_TRUE(TDWPort::AnyConnected());
    EXPECT_FALSE(TDWPort::CheckConnections()); // a closed one is not asked again

    b->Lost = true;
    EXPECT_TRUE(TDWPort::CheckConnections());
    EXPECT_FALSE(TDWPort::AnyConnected());
}

// BeforeFreeAll runs while both ports are still listed and AfterFreeAll once the list is empty.
TEST_F(PortTest, FreeAllDestroysEveryInterface)
{
    Add();
    Add();
    std::vector<std::string> calls;
    PortViewHooks.BeforeFreeAll = [&] {
        calls.push_back("before " + std::to_string(TDWPort::PortList.size()));
    };
    PortViewHooks.AfterFreeAll = [&] {
        calls.push_back("after " + std::to_string(TDWPort::PortList.size()));
    };
    TDWPort::FreeAll();
    EXPECT_TRUE(TDWPort::PortList.empty());
    EXPECT_EQ(calls, (std::vector<std::string>{"before 2", "after 0"}));
}

// ProcessEvents runs inside the test; each pass records whether PortsTesting is set and tries to
// connect the hub or start a nested test, and neither may take effect.
TEST_F(PortTest, ConnectionTest)
{
    FakePort *bad = Add(false);
    FakePort *good = Add(true);
    int passes = 0;
    bool testingDuringPass = true;
    HubHooks.ProcessEvents = [&] {
        ++passes;
        testingDuringPass = testingDuringPass && TDWPort::PortsTesting;
        Terminal.Connect();         // refused while the test runs
        TDWPort::TestConnections(); // no second test either
    };
    TDWPort::TestConnections();
    EXPECT_FALSE(TDWPort::PortsTesting);
    EXPECT_FALSE(Terminal.Busy());
    EXPECT_FALSE(Terminal.Connected);
    EXPECT_TRUE(testingDuringPass);
    EXPECT_EQ(passes, 3); // one before connecting, one after each connect attempt
    EXPECT_EQ(bad->ConnectCalls, 1);
    EXPECT_EQ(good->ConnectCalls, 1);
    EXPECT_EQ(Marks[bad], "red"); // marks stay visible
    EXPECT_EQ(Marks[good], "green");
    EXPECT_FALSE(good->Connected); // everything closed again
    EXPECT_FALSE(bad->Connected);
}

// Nulling HubHooks.Ports lets the hub connect without interfaces, so the following TestConnections
// finds the hub connected and leaves the port untouched.
TEST_F(PortTest, ConnectionTestDoesNothingWhileConnected)
{
    FakePort *p = Add();
    HubHooks.Ports = nullptr; // the hub connects without interfaces
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected);
    TDWPort::TestConnections();
    EXPECT_EQ(p->ConnectCalls, 0);
    Terminal.Disconnect();
}

// ---------------------------------------------------------------- TPortLock

TEST(PortLockTest, SenderIsServedRightAfterTheCurrentReceive)
{
    // The receiver holds the receive lock for 1 ms per cycle and retakes it at once, the hardest
    // case for a waiting sender.
    TPortLock lock;
    std::atomic<bool> stopReceiver{false};
    std::atomic<int> cycles{0};
    std::thread receiver([&] {
        while (!stopReceiver) {
            lock.LockReceive();
            std::this_thread::sleep_for(1ms); // one receive call with its timeout
            cycles.fetch_add(1);
            lock.UnlockReceive(); // and at once the next receive call
        }
    });
    // Waiting for three cycles makes sure the receiver is looping before any send is measured.
    while (cycles.load() < 3)
        std::this_thread::sleep_for(1ms);

    std::atomic<bool> stop{false};
    int worst = 0;
    for (int i = 0; i < 50; ++i) {
        const int before = cycles.load();
        ASSERT_TRUE(lock.LockSend(stop));
        // The number of receive cycles completed while the sender waited; for example, 1 means it
        // got the lock right after the receive in progress.
        const int waited = cycles.load() - before;
        lock.UnlockSend();
        worst = std::max(worst, waited);
    }
    stopReceiver = true;
    receiver.join();
    // A fair lock: the sender never waits more than the receive call in
    // progress (plus the one that was just being entered).
    EXPECT_LE(worst, 2);
}

// With stop already true, LockSend and SendGuard give up even though the receive side holds the
// lock.
TEST(PortLockTest, SendGivesUpOnceTheThreadIsToldToStop)
{
    TPortLock lock;
    std::atomic<bool> stop{true};
    lock.LockReceive();
    EXPECT_FALSE(lock.LockSend(stop)); // returns at once although the lock is held
    {
        TPortLock::SendGuard g(lock, stop);
        EXPECT_FALSE(g.Owns());
    }
    lock.UnlockReceive();

    // Told to stop while waiting: the sender gives up once it gets its turn.
    std::atomic<bool> stop2{false};
    lock.LockReceive();
    std::atomic<int> result{-1};
    std::thread sender([&] { result = lock.LockSend(stop2) ? 1 : 0; });
    std::this_thread::sleep_for(20ms);
    stop2 = true;
    lock.UnlockReceive();
    sender.join();
    EXPECT_EQ(result.load(), 0);
    // The lock is free again.
    lock.LockReceive();
    lock.UnlockReceive();
}

// --------------------------------------------- send and disconnect exclusion

class SlowPort : public TDWPort
{
public:
    // Closing is set at the start of Disconnect and stays set through the 1 ms close, so any Send
    // seen meanwhile is counted as overlapping.
    std::atomic<bool> Closing{false};
    std::atomic<int> Sends{0};
    std::atomic<int> SendsWhileClosing{0};
    // Resetting Closing lets a port closed in one round count sends afresh in the next.
    void Connect() override
    {
        Closing = false;
        Connected = true;
        TDWPort::Connect();
    }
    void Disconnect() override
    {
        if (!Connected)
            return;
        Closing = true; // the socket is being closed from here on
        std::this_thread::sleep_for(1ms);
        Connected = false;
    }
    void Send(std::string_view) override
    {
        if (Closing)
            SendsWhileClosing.fetch_add(1);
        std::this_thread::sleep_for(100us);
        Sends.fetch_add(1);
    }
};

TEST_F(PortTest, SendAndDisconnectExcludeEachOther)
{
    // Owned by the list and deleted by TearDown's FreeAll.
    auto *p = new SlowPort;
    std::atomic<bool> done{false};
    std::thread transmit([&] {
        while (!done)
            TDWPort::SendToAll(1, "#1F1;");
    });
    for (int round = 0; round < 50; ++round) {
        TDWPort::ConnectAll();
        const int before = p->Sends.load();
        // Waiting for two more sends shows the transmit thread is actively sending to this port
        // when DisconnectLocked runs.
        while (p->Sends.load() < before + 2)
            std::this_thread::sleep_for(100us);
        p->DisconnectLocked();
    }
    done = true;
    transmit.join();
    EXPECT_EQ(p->SendsWhileClosing.load(), 0);
}

} // namespace
