#include "core/uTransmitThread.h"

#include <chrono>
#include <string>

#include "core/uHubHooks.h"

TTransmitThread::TTransmitThread(TStringIntExtendBuffer &queue) : FQueue(queue)
{
    setStackSize(StackSize);
}

TTransmitThread::~TTransmitThread()
{
    // Never free a running thread.
    RequestStop();
    wait();
    (void)FDone.load(std::memory_order_acquire);
}

void TTransmitThread::RequestStop()
{
    {
        std::lock_guard<std::mutex> lk(FWaitLock);
        FStop.store(true, std::memory_order_release);
    }
    FWake.notify_all();
}

void TTransmitThread::Shutdown(TTransmitThread *thread)
{
    if (!thread)
        return;
    thread->RequestStop();
    thread->wait();
    (void)thread->FDone.load(std::memory_order_acquire);
    delete thread;
}

TTransmitThread::TClock::time_point TTransmitThread::NextPassDue(TClock::time_point due,
                                                                 TClock::time_point start)
{
    constexpr auto interval = std::chrono::milliseconds(IntervalMs);
    const auto next = due + interval;
    return next > start ? next : start + interval;
}

void TTransmitThread::run()
{
    TStringIntExtendBuffer &queue = FQueue;
    std::string frame;
    int channel = 0;
    auto due = TClock::now() + std::chrono::milliseconds(IntervalMs);
    for (;;) {
        {
            std::unique_lock<std::mutex> lk(FWaitLock);
            FWake.wait_until(lk, due, [this] { return StopRequested(); });
        }
        if (StopRequested())
            break;
        due = NextPassDue(due, TClock::now());
        if (!queue.SwapBuffers())
            continue;
        // Every item of the swapped half is taken, so that the half is empty
        // when it becomes the write half again; after a stop request the
        // rest is taken without being sent.
        while (queue.Get(frame, channel)) {
            if (StopRequested())
                continue;
            if (TPortListApi *ports = HubHooks.Ports)
                ports->SendToAll(channel, frame);
        }
    }
    FDone.store(true, std::memory_order_release);
}
