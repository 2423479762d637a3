#include "interfaces/uPortThread.h"

#include <cerrno>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "core/uLossFlags.h"

// ---------------------------------------------------------------- TPortThread

TPortThread::~TPortThread()
{
    Join();
}

bool TPortThread::StartChecked()
{
    std::lock_guard<std::mutex> lk(FLock);
    if (FStarted)
        return true;
    pthread_attr_t attr;
    if (::pthread_attr_init(&attr) != 0)
        return false;
    (void)::pthread_attr_setstacksize(&attr, StackSize);
    const int rc = ::pthread_create(&FThread, &attr, &TPortThread::Run, this);
    ::pthread_attr_destroy(&attr);
    if (rc != 0)
        return false;
    FStarted = true;
    FRunning = true;
    return true;
}

void TPortThread::Join()
{
    std::lock_guard<std::mutex> lk(FLock);
    if (!FRunning)
        return;
    ::pthread_join(FThread, nullptr);
    FRunning = false;
}

void *TPortThread::Run(void *self)
{
    static_cast<TPortThread *>(self)->Execute();
    return nullptr;
}

// ---------------------------------------------------------------- TLinkThread

TLinkThread::TLinkThread(int waitMs, bool wakeFd) : ReceiveWaitMs(waitMs)
{
    // Without it a wait still ends after ReceiveWaitMs (and a socket's
    // shutdown wakes it).
    if (wakeFd)
        FWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

TLinkThread::~TLinkThread()
{
    // The thread has been joined (or never ran): nobody waits on it.
    if (FWakeFd >= 0)
        ::close(FWakeFd);
}

void TLinkThread::WakeUp()
{
    if (FWakeFd < 0)
        return;
    const std::uint64_t one = 1;
    // Fails only when the counter is full, which leaves it signalled.
    [[maybe_unused]] const ssize_t n = ::write(FWakeFd, &one, sizeof(one));
}

TOutBuffer::TPush TLinkThread::SendBuffered(std::string_view text)
{
    auto result = TOutBuffer::TPush::Dropped;
    bool locked = false;
    SendLocked([&] {
        locked = true;
        result =
            Out.Push(text, [this](const char *p, std::size_t len) { return WriteLink(p, len); });
        if (result == TOutBuffer::TPush::Failed)
            WriteError.store(Out.LastWriteError(), std::memory_order_relaxed);
    });
    if (locked && result == TOutBuffer::TPush::Dropped)
        LossFlags.SignalSendLoss();
    return result;
}

ssize_t TLinkThread::WriteLink(const char *, std::size_t)
{
    errno = EBADF;
    return -1;
}

void TLinkThread::DrainOut()
{
    if (Out.Flush([this](const char *p, std::size_t len) { return WriteLink(p, len); }) != 0)
        WriteError.store(Out.LastWriteError(), std::memory_order_relaxed);
}

int TLinkThread::WaitReadable(int fd, int timeoutCode, bool &writable)
{
    writable = false;
    // In this order, and sequentially consistent: whoever changes the length
    // and then reads the count knows that every wait counted later uses the
    // new length.
    ReceiveWaits.fetch_add(1);
    const int waitMs = ReceiveWaitMs.load();
    // The wake-up stays signalled: every later wait ends at once as well.
    const short events = Out.Pending() > 0 ? POLLIN | POLLOUT : POLLIN;
    pollfd p[2] = {{fd, events, 0}, {FWakeFd, POLLIN, 0}};
    const int rc = ::poll(p, FWakeFd >= 0 ? 2 : 1, waitMs < 0 ? 0 : waitMs);
    if (rc < 0)
        return errno == EINTR ? timeoutCode : errno;
    writable = (p[0].revents & POLLOUT) != 0;
    if (rc == 0 || (p[0].revents & ~POLLOUT) == 0)
        return timeoutCode; // nothing came, or woken
    return 0;
}
