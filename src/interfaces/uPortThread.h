#pragma once
// Base of the connection threads of the serial, UDP and TCP interfaces: a
// QThread with a 4 MiB stack that is created not running and stopped by
// request (its Terminated flag), a wake-up of whatever it waits on, and a
// join.

#include <atomic>

#include <QThread>

class TPortThread : public QThread
{
public:
    static constexpr unsigned StackSize = 4u * 1024u * 1024u;

    TPortThread() { setStackSize(StackSize); }

    // Told to stop; the loop tests it at least once per receive call.
    std::atomic<bool> Terminated{false};

    void RequestStop() { Terminated.store(true, std::memory_order_release); }
    bool StopRequested() const { return Terminated.load(std::memory_order_acquire); }

    // Starts the thread; false when the system could not create it.
    bool StartChecked()
    {
        start();
        return isRunning() || isFinished();
    }

    // Waits until the thread has ended (at once when it never ran). Once it
    // returns, everything the thread did is visible to the caller.
    void Join()
    {
        wait();
        (void)FDone.load(std::memory_order_acquire);
    }

protected:
    // The thread's loop.
    virtual void Execute() = 0;

private:
    void run() final
    {
        Execute();
        FDone.store(true, std::memory_order_release);
    }

    std::atomic<bool> FDone{false};
};
