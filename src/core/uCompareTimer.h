#pragma once
// Interval tick thread: calls OnTick every Interval milliseconds while
// enabled and hands it the elapsed run time in milliseconds, pauses left out.
//
// Ticks are due at fixed multiples of Interval after enabling, so they do not
// drift with the time OnTick takes; ticks missed while OnTick ran long follow
// one another at once until the schedule has caught up. The elapsed time grows
// only while the timer is enabled.
//
// The thread (4 MiB stack) runs from construction to destruction; the
// destructor stops and joins it. OnTick runs on that thread.

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class TCompareTimer final : public QThread
{
public:
    using TTickEvent = std::function<void(std::int64_t elapsedMs)>;

    // Starts the thread at once, disabled, with an OnTick that does nothing.
    TCompareTimer();
    // Requests the stop, wakes the thread and joins it; waits for a running
    // OnTick. No OnTick is called after the destructor has returned.
    ~TCompareTimer() override;

    // Milliseconds between two ticks (values below 1 count as 1). May be
    // changed at any time.
    std::atomic<std::int32_t> Interval{1000};

    // Sets the tick event. Not to be called from inside OnTick.
    void SetOnTick(TTickEvent onTick);

    // Enabling starts ticking at once; the elapsed time continues from where
    // it stopped. Disabling returns only after a running OnTick has returned
    // (unless called from OnTick itself), and no OnTick starts afterwards. Do
    // not disable while holding a lock that OnTick takes.
    void SetEnabled(bool enabled);
    bool Enabled() const { return FEnabled.load(); }

    // The elapsed time restarts from 0; the next tick falls one interval after
    // the reset.
    void Reset();

protected:
    void run() override;

private:
    std::int64_t IntervalMs() const;

    std::atomic<bool> FEnabled{false};
    std::atomic<bool> FStop{false};
    // Set as the last step of run(); read after the join, so everything the
    // thread did is ordered before the destructor also for race checkers that
    // do not see into QThread's own join.
    std::atomic<bool> FDone{false};

    // Held while OnTick runs; guards FOnTick.
    std::mutex FTickLock;
    TTickEvent FOnTick;

    // Guards the schedule, so Reset appears to the loop as one step.
    std::mutex FStateLock;
    std::int64_t FDue = 0;
    std::int64_t FElapsedBase = 0;
    std::int64_t FPausedElapsed = 0;
    std::int64_t FLastNow = 0;

    std::mutex FWaitLock;
    std::condition_variable FWake;
};
