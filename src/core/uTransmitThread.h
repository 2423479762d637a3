#pragma once
// The transmit thread: every 10 ms it takes what the senders queued in the
// hub's send queue and hands each frame, in order, to the interface list,
// which sends it on every connected interface whose filter passes the
// channel. It takes neither the hub's send lock nor its receive lock, only
// the queue's own lock while it swaps the queue's halves.

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <QThread>

#include "core/uBuffers.h"

class TTransmitThread : public QThread
{
public:
    static constexpr unsigned StackSize = 4u * 1024u * 1024u;
    static constexpr int IntervalMs = 10;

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
