/*
 * Runs a QThread that calls the OnTick handler every Interval milliseconds while enabled, passing
 * the milliseconds elapsed since Reset without the time spent disabled. The thread idles on FWake
 * while disabled, and on each enable sets the next due time to now. SetEnabled(false) waits until
 * no tick is running. The destructor stops and joins the thread.
 */
#include "core/uCompareTimer.h"

#include <algorithm>
#include <chrono>

#include "core/uTickCounter.h"

namespace
{
constexpr std::int64_t kDisabledPollMs = 100;
constexpr std::int64_t kEnabledPollMs = 5;
} // namespace

TCompareTimer::TCompareTimer() : FOnTick([](std::int64_t) {})
{
    setStackSize(4 * 1024 * 1024);
    start();
}

TCompareTimer::~TCompareTimer()
{
    {
        // Setting the flags under FWaitLock keeps the thread from checking its wait predicate
        // between the store and the notify and missing the wake.
        std::lock_guard guard(FWaitLock);
        FStop.store(true);
        FEnabled.store(false);
    }
    FWake.notify_all();
    wait();
    (void)FDone.load(std::memory_order_acquire);
}

void TCompareTimer::SetOnTick(TTickEvent onTick)
{
    std::lock_guard guard(FTickLock);
    // An empty handler is replaced by a no-op so run can call FOnTick without checking; FTickLock
    // keeps it from changing during a tick.
    FOnTick = onTick ? std::move(onTick) : TTickEvent([](std::int64_t) {});
}

void TCompareTimer::SetEnabled(bool enabled)
{
    {
        std::lock_guard guard(FWaitLock);
        FEnabled.store(enabled);
    }
    FWake.notify_all();
    // Called from inside OnTick on the timer thread, FTickLock is already held there and
    // std::mutex is not recursive, so the wait is skipped.
    if (!enabled && QThread::currentThread() != this) {
        // OnTick runs under FTickLock and checks FEnabled under it first, so
        // once we got the lock no tick is running and none will start.
        std::lock_guard guard(FTickLock);
    }
}

void TCompareTimer::Reset()
{
    const std::int64_t now = TickCounter.GetTickCount64();
    std::lock_guard guard(FStateLock);
    FPausedElapsed = 0;
    FDue = now;
    FElapsedBase = now;
    FLastNow = now;
}

std::int64_t TCompareTimer::IntervalMs() const
{
    // Clamped to 1 so a 0 or negative Interval cannot leave FDue unchanged and tick without end.
    return std::max<std::int64_t>(Interval.load(std::memory_order_relaxed), 1);
}

void TCompareTimer::run()
{
    while (!FStop.load()) {
        {
            std::unique_lock lock(FWaitLock);
            FWake.wait_for(lock, std::chrono::milliseconds(kDisabledPollMs),
                           [this] { return FStop.load() || FEnabled.load(); });
        }
        if (FStop.load())
            break;
        if (!FEnabled.load())
            continue;

        {
            std::lock_guard guard(FStateLock);
            const std::int64_t now = TickCounter.GetTickCount64();
            FDue = now;
            // Elapsed time resumes from where the last disable left it.
            FElapsedBase = FDue - FPausedElapsed;
            FLastNow = now;
        }

        while (FEnabled.load() && !FStop.load()) {
            bool due = false;
            std::int64_t elapsed = 0;
            std::int64_t waitMs = kEnabledPollMs;
            {
                std::lock_guard guard(FStateLock);
                const std::int64_t interval = IntervalMs();
                FLastNow = TickCounter.GetTickCount64();
                if (FLastNow - FDue >= interval) {
                    // FDue advances by one interval instead of jumping to now, so a late thread
                    // catches up. Example, interval 10, FDue 100, now 135: ticks for 110, 120 and
                    // 130 fire back to back, then it waits clamp(140 - 135, 1, 5) = 5 ms.
                    FDue += interval;
                    elapsed = FLastNow - FElapsedBase;
                    due = true;
                } else {
                    waitMs =
                        std::clamp<std::int64_t>(FDue + interval - FLastNow, 1, kEnabledPollMs);
                }
            }
            if (due) {
                std::lock_guard tick(FTickLock);
                if (FEnabled.load() && !FStop.load())
                    FOnTick(elapsed);
                continue;
            }
            std::unique_lock lock(FWaitLock);
            FWake.wait_for(lock, std::chrono::milliseconds(waitMs),
                           [this] { return FStop.load() || !FEnabled.load(); });
        }

        std::lock_guard guard(FStateLock);
        // Stores the elapsed time reached so far so the next enable continues from it.
        FPausedElapsed = std::max<std::int64_t>(FLastNow - FElapsedBase, 0);
    }
    FDone.store(true, std::memory_order_release);
}
