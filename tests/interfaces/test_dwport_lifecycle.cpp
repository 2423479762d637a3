// Connecting and disconnecting the hub with fake interfaces that own real
// receiving threads: frames travel in and out through the hub, and every
// thread is joined by the disconnect.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "core/uLossFlags.h"
#include "core/uTerminal.h"
#include "interfaces/uDWPort.h"
#include "interfaces/uPortThread.h"

namespace
{

using namespace std::chrono_literals;

std::atomic<int> gRunningThreads{0};

// A connection thread that runs the given loop.
class LoopThread : public TPortThread
{
public:
    explicit LoopThread(std::function<void()> loop) : Loop(std::move(loop)) {}

protected:
    void Execute() override { Loop(); }

private:
    std::function<void()> Loop;
};

// An interface whose "device" is a queue of packets the test hands in; its
// receiving thread frames them as a stream and shares a TPortLock with Send
// like the real interfaces.
class LoopPort : public TDWPort
{
public:
    explicit LoopPort(bool willConnect = true) : WillConnect(willConnect) {}
    ~LoopPort() override { Disconnect(); }

    bool WillConnect;
    std::atomic<bool> Lost{false};
    int ConnectCalls = 0;

    void Connect() override
    {
        if (Connected)
            return;
        ++ConnectCalls;
        Stop = false;
        Thread = new LoopThread([this] { Run(); });
        Connected = WillConnect;
        TDWPort::Connect();
    }
    void Disconnect() override
    {
        if (!Thread)
            return;
        Stop = true; // request and wake (the loop polls every millisecond)
        Thread->Join();
        delete Thread;
        Thread = nullptr;
        Connected = false;
    }
    void StartReceive() override
    {
        if (Thread)
            Thread->StartOnce();
    }
    bool ConnectionLost() override { return Lost; }
    void Send(std::string_view text) override
    {
        TPortLock::SendGuard g(Lock, Stop);
        if (!g.Owns())
            return;
        std::lock_guard<std::mutex> lk(M);
        Sent.emplace_back(text);
    }

    void Receive(std::string bytes)
    {
        std::lock_guard<std::mutex> lk(M);
        Incoming.push_back(std::move(bytes));
    }
    std::vector<std::string> TakeSent()
    {
        std::lock_guard<std::mutex> lk(M);
        return std::move(Sent);
    }
    bool HasThread() const { return Thread != nullptr; }

private:
    void Run()
    {
        gRunningThreads.fetch_add(1);
        TStreamFramer framer(this);
        while (!Stop) {
            std::vector<std::string> got;
            {
                TPortLock::ReceiveGuard g(Lock);
                std::lock_guard<std::mutex> lk(M);
                got.swap(Incoming);
            }
            for (const std::string &b : got)
                framer.Feed(b);
            std::this_thread::sleep_for(1ms);
        }
        MonitorPortClosed();
        gRunningThreads.fetch_sub(1);
    }

    LoopThread *Thread = nullptr;
    std::atomic<bool> Stop{false};
    TPortLock Lock;
    std::mutex M;
    std::vector<std::string> Incoming;
    std::vector<std::string> Sent;
};

std::atomic<int> gEvaluations{0};
int gReaderTag;

class LifecycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HubHooks = THubHooks{};
        HubHooks.Calculate = [](TDWElement *) { gEvaluations.fetch_add(1); };
        HubHooks.ShowStatus = [this](int, TColor, std::string_view caption, bool) {
            Caption = caption;
        };
        HubHooks.SelectPage = [this](int i) { Page = i; };
        PortViewHooks = TPortViewHooks{};
        LossFlags.Reset();
        gEvaluations = 0;
        ASSERT_TRUE(TDWPort::PortList.empty());
    }
    void TearDown() override
    {
        Terminal.Disconnect();
        Terminal.ClearReaders();
        TDWPort::DisconnectAll();
        TDWPort::FreeAll();
        HubHooks = THubHooks{};
        LossFlags.LabelHook = nullptr;
        LossFlags.Reset();
    }

    static bool WaitUntil(const std::function<bool()> &cond)
    {
        QElapsedTimer t;
        t.start();
        while (!cond()) {
            if (t.elapsed() > 20000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // From now on ConnLabel follows the connection-lost warning.
    void WatchConnLabel()
    {
        LossFlags.LabelHook = [this](TLossKind k, bool on) {
            if (k == TLossKind::ConnLost)
                ConnLabel = on;
        };
    }

    // Collects what the port sent until something arrived; false when
    // nothing did.
    static bool WaitForSent(LoopPort &port, std::vector<std::string> &sent)
    {
        return WaitUntil([&] {
            auto s = port.TakeSent();
            sent.insert(sent.end(), s.begin(), s.end());
            return !sent.empty();
        });
    }

    std::string Caption;
    int Page = -1;
    bool ConnLabel = false;
};

TEST_F(LifecycleTest, NoEnabledInterfaceCountsAsConnected)
{
    auto *p = new LoopPort;
    p->Disabled = true;
    Terminal.Connect();
    EXPECT_TRUE(Terminal.Connected);
    EXPECT_EQ(Caption, "Verbunden");
    EXPECT_EQ(p->ConnectCalls, 0);
    EXPECT_FALSE(Terminal.SendCommand(1, "#1F1;")); // goes nowhere
    EXPECT_FALSE(LossFlags.ConnLost.load());
}

TEST_F(LifecycleTest, OneFailingInterfaceRaisesConnectionLostOthersConnect)
{
    auto *bad = new LoopPort(false);
    auto *good = new LoopPort(true);
    WatchConnLabel();
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected);
    EXPECT_FALSE(bad->Connected);
    EXPECT_FALSE(bad->HasThread()); // the failed attempt released its thread
    EXPECT_TRUE(good->Connected);
    EXPECT_TRUE(LossFlags.ConnLost.load());
    Terminal.BlinkTimer(); // the warning shows at the next refresh
    EXPECT_TRUE(ConnLabel);

    // Frames flow both ways through the good one.
    Terminal.AddReader(5, reinterpret_cast<TDWElement *>(&gReaderTag));
    good->Receive("#5F2");
    good->Receive("1;"); // split across reads
    ASSERT_TRUE(WaitUntil([] { return gEvaluations.load() == 1; }));
    EXPECT_EQ(Terminal.Channels[5].Value, 21);

    EXPECT_TRUE(Terminal.SendCommand(7, "#7F3;"));
    std::vector<std::string> sent;
    ASSERT_TRUE(WaitForSent(*good, sent));
    EXPECT_EQ(sent, (std::vector<std::string>{"#7F3;"}));
    EXPECT_TRUE(bad->TakeSent().empty());
    LossFlags.LabelHook = nullptr;
}

TEST_F(LifecycleTest, AllFailingReturnsToDisconnected)
{
    auto *a = new LoopPort(false);
    auto *b = new LoopPort(false);
    WatchConnLabel();
    Terminal.Connect();
    EXPECT_FALSE(Terminal.Connected);
    EXPECT_EQ(Caption, "Getrennt");
    EXPECT_EQ(Page, 4);
    EXPECT_EQ(Terminal.TransmitThread, nullptr);
    EXPECT_FALSE(a->HasThread());
    EXPECT_FALSE(b->HasThread());
    EXPECT_TRUE(ConnLabel); // the stop's last refresh shows the warning
    EXPECT_EQ(gRunningThreads.load(), 0);
    LossFlags.LabelHook = nullptr;
}

TEST_F(LifecycleTest, ConnectTwiceDoesNothing)
{
    auto *p = new LoopPort;
    Terminal.Connect();
    Terminal.Connect();
    EXPECT_EQ(p->ConnectCalls, 1);
    EXPECT_TRUE(Terminal.Connected);
}

TEST_F(LifecycleTest, DisconnectJoinsEveryThread)
{
    auto *a = new LoopPort;
    auto *b = new LoopPort;
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected);
    ASSERT_TRUE(WaitUntil([] { return gRunningThreads.load() == 2; }));
    // Keep traffic going while disconnecting.
    Terminal.AddReader(1, reinterpret_cast<TDWElement *>(&gReaderTag));
    for (int i = 0; i < 50; ++i) {
        a->Receive("#1F" + std::to_string(i) + ";");
        Terminal.SendCommand(1, "#1F" + std::to_string(i) + ";");
    }
    Terminal.Disconnect();
    EXPECT_FALSE(Terminal.Connected);
    EXPECT_EQ(Terminal.TransmitThread, nullptr);
    EXPECT_EQ(gRunningThreads.load(), 0);
    EXPECT_FALSE(a->HasThread());
    EXPECT_FALSE(b->HasThread());
    EXPECT_FALSE(a->Connected || b->Connected);
}

TEST_F(LifecycleTest, LostLinkDisconnectsAtTheNextPoll)
{
    auto *a = new LoopPort;
    auto *b = new LoopPort;
    WatchConnLabel();
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected);
    a->Lost = true;
    ASSERT_TRUE(WaitUntil([&] { return !a->Connected; }));
    EXPECT_TRUE(Terminal.Connected);                   // b is still up
    ASSERT_TRUE(WaitUntil([&] { return ConnLabel; })); // shown by the 400 ms timer
    LossFlags.LabelHook = nullptr;
    b->Lost = true;
    ASSERT_TRUE(WaitUntil([] { return !Terminal.Connected; }));
    EXPECT_EQ(Caption, "Getrennt");
    EXPECT_EQ(gRunningThreads.load(), 0);
}

TEST_F(LifecycleTest, FramesQueuedWhileDisconnectedAreNeverSent)
{
    auto *p = new LoopPort;
    EXPECT_FALSE(Terminal.SendCommand(1, "#1F1;"));
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected);
    Terminal.SendCommand(1, "#1F2;");
    std::vector<std::string> sent;
    ASSERT_TRUE(WaitForSent(*p, sent));
    EXPECT_EQ(sent, (std::vector<std::string>{"#1F2;"}));
}

} // namespace
