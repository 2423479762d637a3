// Transmit thread: delivery order, overflow between two passes, nothing sent
// from before the connection, shutdown, the cadence of its passes.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/uLossFlags.h"
#include "core/uTerminal.h"
#include "core/uTransmitThread.h"

namespace
{

using namespace std::chrono_literals;

// Interface list that records every frame the transmit thread hands over.
// Optionally holds the transmit thread inside the first hand-over until
// released, so that a test controls when the next pass begins.
class RecordingPorts : public TPortListApi
{
public:
    bool ConnectAll() override { return true; }
    void DisconnectAll() override {}
    void StartReceiveAll() override {}
    void HideStatusAll() override {}
    bool CheckConnections() override { return false; }
    bool AnyConnected() override { return true; }
    bool IsChannelRouted(int) override { return true; }
    void SendToAll(int channel, std::string_view frame) override
    {
        std::unique_lock<std::mutex> lk(M);
        Frames.emplace_back(channel, std::string(frame));
        Arrived.notify_all();
        if (HoldFirst && Frames.size() == 1) {
            Held = true;
            Arrived.notify_all();
            Arrived.wait(lk, [this] { return !HoldFirst; });
        }
    }

    // Waits (generously) until at least n frames were handed over.
    bool WaitFor(std::size_t n)
    {
        std::unique_lock<std::mutex> lk(M);
        return Arrived.wait_for(lk, 20s, [&] { return Frames.size() >= n; });
    }
    bool WaitHeld()
    {
        std::unique_lock<std::mutex> lk(M);
        return Arrived.wait_for(lk, 20s, [&] { return Held; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lk(M);
        HoldFirst = false;
        Arrived.notify_all();
    }
    std::vector<std::pair<int, std::string>> Snapshot()
    {
        std::lock_guard<std::mutex> lk(M);
        return Frames;
    }
    std::size_t Size()
    {
        std::lock_guard<std::mutex> lk(M);
        return Frames.size();
    }

    bool HoldFirst = false;

private:
    std::mutex M;
    std::condition_variable Arrived;
    std::vector<std::pair<int, std::string>> Frames;
    bool Held = false;
};

class TransmitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HubHooks = THubHooks{};
        HubHooks.Ports = &Ports;
        LossFlags.Reset();
    }
    void TearDown() override
    {
        Ports.Release();
        Terminal.Disconnect();
        HubHooks = THubHooks{};
        LossFlags.LabelHook = nullptr;
        LossFlags.Reset();
    }
    RecordingPorts Ports;
};

TEST_F(TransmitTest, FourSendersArriveInOrderPerSender)
{
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected);
    ASSERT_NE(Terminal.TransmitThread, nullptr);

    constexpr int kThreads = 4;
    constexpr int kFrames = 2000;
    constexpr int kBurst = 20; // 4 x 20 stays below the queue's 101 frames
    std::atomic<int> delivered[kThreads] = {};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([t, &delivered] {
            for (int k = 0; k < kFrames; ++k) {
                if (k % kBurst == 0) {
                    const auto until = std::chrono::steady_clock::now() + 20s;
                    while (delivered[t].load() < k && std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(1ms);
                }
                Terminal.SendCommand(t + 1,
                                     "#" + std::to_string(t + 1) + "F" + std::to_string(k) + ";");
            }
        });
    }
    // Count deliveries per sender while they run.
    std::size_t seen = 0;
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (seen < kThreads * kFrames && std::chrono::steady_clock::now() < until) {
        auto frames = Ports.Snapshot();
        for (; seen < frames.size(); ++seen)
            delivered[frames[seen].first - 1].fetch_add(1);
        std::this_thread::sleep_for(1ms);
    }
    for (auto &s : senders)
        s.join();

    auto frames = Ports.Snapshot();
    ASSERT_EQ(frames.size(), std::size_t(kThreads * kFrames));
    int next[kThreads] = {};
    for (const auto &[ch, text] : frames) {
        const int t = ch - 1;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        ASSERT_EQ(text, "#" + std::to_string(ch) + "F" + std::to_string(next[t]) + ";");
        ++next[t];
    }
    EXPECT_FALSE(LossFlags.SendLoss.load());
}

TEST_F(TransmitTest, HundredAndSecondFrameBetweenTwoPassesIsLost)
{
    Ports.HoldFirst = true;
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected);
    Terminal.SendCommand(1, "#1F-1;");
    ASSERT_TRUE(Ports.WaitHeld()); // the thread is now inside a pass

    for (int i = 0; i < 101; ++i)
        Terminal.SendCommand(1, "#1F" + std::to_string(i) + ";");
    EXPECT_FALSE(LossFlags.SendLoss.load());
    Terminal.SendCommand(1, "#1F101;");
    EXPECT_TRUE(LossFlags.SendLoss.load());

    Ports.Release();
    ASSERT_TRUE(Ports.WaitFor(102));
    Terminal.SendCommand(1, "#1Fend;");
    ASSERT_TRUE(Ports.WaitFor(103));
    auto frames = Ports.Snapshot();
    ASSERT_EQ(frames.size(), 103u);
    for (int i = 0; i < 101; ++i)
        EXPECT_EQ(frames[std::size_t(i) + 1].second, "#1F" + std::to_string(i) + ";");
    EXPECT_EQ(frames[102].second, "#1Fend;");

    // The loss warning shows at the next 400 ms refresh.
    bool sendLabel = false;
    LossFlags.LabelHook = [&](TLossKind k, bool on) {
        if (k == TLossKind::SendLoss)
            sendLabel = on;
    };
    Terminal.BlinkTimer();
    EXPECT_TRUE(sendLabel);
    EXPECT_FALSE(LossFlags.SendLoss.load());
    LossFlags.LabelHook = nullptr;
}

TEST_F(TransmitTest, FramesFromBeforeTheConnectionAreNeverSent)
{
    EXPECT_FALSE(Terminal.SendCommand(1, "#1F1;")); // refused while disconnected
    // A frame that slipped into the queue while disconnected is discarded by
    // the connect.
    Terminal.SendQueue.Put("#1F2;", 1);
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected);
    Terminal.SendCommand(1, "#1F3;");
    ASSERT_TRUE(Ports.WaitFor(1));
    std::this_thread::sleep_for(50ms); // a few more passes
    auto frames = Ports.Snapshot();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].second, "#1F3;");
}

TEST_F(TransmitTest, DisconnectEndsTheThreadAndSendsNothingMore)
{
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected);
    Terminal.SendCommand(1, "#1F1;");
    ASSERT_TRUE(Ports.WaitFor(1));
    Terminal.Disconnect();
    EXPECT_FALSE(Terminal.Connected);
    EXPECT_EQ(Terminal.TransmitThread, nullptr);
    EXPECT_FALSE(Terminal.SendCommand(1, "#1F2;"));
    EXPECT_EQ(Ports.Size(), 1u);
}

TEST(TransmitThreadTest, PassesKeepTheirCadence)
{
    using TClock = TTransmitThread::TClock;
    const TClock::time_point t0{};
    const auto ms = [&](double v) {
        return t0 + std::chrono::duration_cast<TClock::duration>(
                        std::chrono::duration<double, std::milli>(v));
    };
    struct Case {
        double Due, Start, Next;
        const char *What;
    };
    const Case cases[] = {
        {100, 100, 110, "on time"},
        {100, 100.4, 110, "woken a little late: the lateness is not carried on"},
        {100, 109.9, 110, "late by most of an interval: the next pass keeps its time"},
        {100, 110, 120, "a whole interval late: the cadence starts anew"},
        {100, 135, 145, "several intervals late: one pass, no catching up"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TTransmitThread::NextPassDue(ms(c.Due), ms(c.Start)), ms(c.Next)) << c.What;

    // A pass that takes longer than an interval is followed at once by one
    // more, then the cadence goes on from there.
    auto due = ms(100);
    due = TTransmitThread::NextPassDue(due, ms(100)); // begins on time, ends at 125
    EXPECT_EQ(due, ms(110));                          // already past: runs at once
    due = TTransmitThread::NextPassDue(due, ms(125));
    EXPECT_EQ(due, ms(135));
}

TEST(TransmitThreadTest, ShutdownOfAThreadThatNeverRan)
{
    TStringIntExtendBuffer q(15);
    q.Put("#1F1;", 1);
    auto *t = new TTransmitThread(q);
    TTransmitThread::Shutdown(t); // no start, no hang
    TTransmitThread::Shutdown(nullptr);
    EXPECT_TRUE(q.SwapBuffers()); // untouched
}

} // namespace
