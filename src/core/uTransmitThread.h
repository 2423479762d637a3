#pragma once
// The transmit thread: every 10 ms it takes what the senders queued in the
// hub's send queue and hands each frame, in order, to the interface list,
// which sends it on every connected interface whose filter passes the
// channel. It takes neither the hub's send lock nor its receive lock, only
// the queue's own lock while it swaps the queue's halves. Its passes keep a
// fixed 10 ms cadence: the time a pass takes does not put off the next one.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <QThread>

#include "core/uBuffers.h"

class TTransmitThread : public QThread
{
public:
    static constexpr unsigned StackSize = 4u * 1024u * 1024u;
    static constexpr int IntervalMs = 10;
    using TClock = std::chrono::steady_clock;

    // When the pass after one that was due at due and began at start is
    // due: one interval after due, so the cadence does not drift with the
    // time a pass takes (a pass that ran past that time is followed at
    // once). A pass that began a whole interval late or more sets the
    // cadence anew from its start, so missed passes are not made up in a
    // burst.
    static TClock::time_point NextPassDue(TClock::time_point due, TClock::time_point start);

    // Created not running; start() runs it. The queue is the hub's send
    // queue, of which this thread is the one consumer.
    explicit TTransmitThread(TStringIntExtendBuffer &queue);
    ~TTransmitThread() override;

    // Asks the thread to end and wakes it from its pause.
    void RequestStop();
    bool StopRequested() const { return FStop.load(std::memory_order_acquire); }

    // Requests the stop, wakes the thread, waits for it to end and frees it.
    // Frames still queued are not sent. Accepts nullptr.
    static void Shutdown(TTransmitThread *thread);

protected:
    void run() override;

private:
    TStringIntExtendBuffer &FQueue;
    std::atomic<bool> FStop{false};
    // Set as the last step of run() and read after the join, so that what
    // the thread did is ordered before its destruction also for race
    // checkers that do not see into QThread's own join.
    std::atomic<bool> FDone{false};
    std::mutex FWaitLock;
    std::condition_variable FWake;
};
