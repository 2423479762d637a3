#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/uCompareTimer.h"

namespace
{

using namespace std::chrono_literals;

// Collects the elapsed values handed to OnTick.
struct TickLog {
    std::mutex lock;
    std::vector<std::int64_t> ticks;

    void Add(std::int64_t e)
    {
        std::lock_guard g(lock);
        ticks.push_back(e);
    }
    std::size_t Size()
    {
        std::lock_guard g(lock);
        return ticks.size();
    }
    std::vector<std::int64_t> Snapshot()
    {
        std::lock_guard g(lock);
        return ticks;
    }
    // Generous polling wait; never a tight sleep.
    bool WaitFor(std::size_t n, std::chrono::milliseconds timeout = 20s)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (Size() < n) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
};

// Runs the timer until the log holds n ticks (or the wait gives up), then
// disables it.
bool TickUntil(TCompareTimer &timer, TickLog &log, std::size_t n)
{
    timer.SetEnabled(true);
    const bool reached = log.WaitFor(n);
    timer.SetEnabled(false);
    return reached;
}

// An OnTick that stays inside for a while, and a wait until a tick is
// inside it.
struct SlowTick {
    std::atomic<bool> inside{false};
    std::atomic<int> calls{0};

    std::function<void(std::int64_t)> Handler(std::chrono::milliseconds stay)
    {
        return [this, stay](std::int64_t) {
            inside = true;
            std::this_thread::sleep_for(stay);
            inside = false;
            ++calls;
        };
    }
    bool WaitInside()
    {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!inside && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        return inside;
    }
};

TEST(CompareTimer, ThreadHasFourMiBStack)
{
    TCompareTimer timer;
    EXPECT_EQ(timer.stackSize(), 4u * 1024 * 1024);
    EXPECT_FALSE(timer.Enabled());
}

TEST(CompareTimer, TicksKeepTheirScheduleDespiteSlowOnTick)
{
    TickLog log;
    std::mutex m;
    std::vector<std::chrono::steady_clock::time_point> starts, ends;
    TCompareTimer timer;
    timer.Interval = 20;
    timer.SetOnTick([&](std::int64_t e) {
        {
            std::lock_guard g(m);
            starts.push_back(std::chrono::steady_clock::now());
        }
        log.Add(e);
        std::this_thread::sleep_for(15ms);
        std::lock_guard g(m);
        ends.push_back(std::chrono::steady_clock::now());
    });
    ASSERT_TRUE(TickUntil(timer, log, 50));

    const auto ticks = log.Snapshot();
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        const std::int64_t due = static_cast<std::int64_t>(k + 1) * 20;
        ASSERT_GE(ticks[k], due) << "tick " << k + 1 << " early";
    }
    // On schedule, a tick is due at most 5 ms after the one before has
    // returned (and at once when it is overdue); a schedule that restarted
    // after each OnTick would wait the whole 20 ms every time. A busy machine
    // only ever lengthens the pause, so the shortest one is the measure.
    std::lock_guard g(m);
    auto shortest = std::chrono::steady_clock::duration::max();
    for (std::size_t k = 1; k < starts.size() && k <= ends.size(); ++k)
        shortest = std::min(shortest, starts[k] - ends[k - 1]);
    EXPECT_LT(shortest, 15ms);
}

TEST(CompareTimer, LateTicksAreCaughtUpAtOnce)
{
    TickLog log;
    TCompareTimer timer;
    timer.Interval = 300;
    timer.SetOnTick([&](std::int64_t e) {
        log.Add(e);
        if (log.Size() == 1)
            std::this_thread::sleep_for(1000ms);
    });
    ASSERT_TRUE(TickUntil(timer, log, 4));
    const auto t = log.Snapshot();
    EXPECT_GE(t[0], 300);
    EXPECT_GE(t[1], t[0] + 1000);
    // Ticks 2, 3 and 4 fell due during the slow first tick and follow at once.
    EXPECT_LT(t[3] - t[1], 300);
}

TEST(CompareTimer, PauseKeepsElapsedTime)
{
    TickLog log;
    TCompareTimer timer;
    timer.Interval = 50;
    timer.SetOnTick([&](std::int64_t e) { log.Add(e); });
    ASSERT_TRUE(TickUntil(timer, log, 5));
    const std::size_t n = log.Size();
    const std::int64_t last = log.Snapshot().back();

    // A pause far longer than the bound below, which is far longer than a
    // tick after the pause takes: only a machine that held the timer up for
    // seconds could make a sound timer miss it.
    std::this_thread::sleep_for(3000ms);
    EXPECT_EQ(log.Size(), n) << "ticked while disabled";

    ASSERT_TRUE(TickUntil(timer, log, n + 1));
    const std::int64_t resumed = log.Snapshot()[n];
    EXPECT_GE(resumed, last + 50);
    EXPECT_LT(resumed, last + 50 + 2000) << "the pause was counted";

    const auto all = log.Snapshot();
    for (std::size_t k = 1; k < all.size(); ++k)
        EXPECT_GE(all[k], all[k - 1]);
}

TEST(CompareTimer, ResetRestartsElapsedTime)
{
    TickLog log;
    TCompareTimer timer;
    timer.Interval = 100;
    timer.SetOnTick([&](std::int64_t e) {
        log.Add(e);
        if (log.Size() == 3)
            timer.Reset(); // while enabled, from the tick itself
    });
    ASSERT_TRUE(TickUntil(timer, log, 4));
    auto t = log.Snapshot();
    EXPECT_GE(t[2], 300);
    EXPECT_GE(t[3], 100);
    EXPECT_LT(t[3], 100 + 400);

    // Reset while disabled: enabling starts again from 0.
    timer.Reset();
    const std::size_t n = log.Size();
    ASSERT_TRUE(TickUntil(timer, log, n + 1));
    t = log.Snapshot();
    EXPECT_GE(t[n], 100);
    EXPECT_LT(t[n], 100 + 400);
}

TEST(CompareTimer, DisablingWaitsForRunningTick)
{
    SlowTick tick;
    TCompareTimer timer;
    timer.Interval = 10;
    timer.SetOnTick(tick.Handler(300ms));
    timer.SetEnabled(true);
    ASSERT_TRUE(tick.WaitInside());
    timer.SetEnabled(false);
    EXPECT_FALSE(tick.inside);
    const int n = tick.calls;
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(tick.calls, n);
}

TEST(CompareTimer, DestructionJoinsTheThread)
{
    SlowTick tick;
    auto timer = std::make_unique<TCompareTimer>();
    timer->Interval = 10;
    timer->SetOnTick(tick.Handler(200ms));
    timer->SetEnabled(true);
    ASSERT_TRUE(tick.WaitInside());
    timer.reset(); // still enabled and inside OnTick
    EXPECT_FALSE(tick.inside);
    const int n = tick.calls;
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(tick.calls, n);

    // A timer that never ticked stops as well.
    auto idle = std::make_unique<TCompareTimer>();
    idle.reset();
}

} // namespace
