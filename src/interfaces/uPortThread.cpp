#include "interfaces/uPortThread.h"

#include <cerrno>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

TLinkThread::TLinkThread(int waitMs) : ReceiveWaitMs(waitMs)
{
    // Without it a wait still ends after ReceiveWaitMs (and a socket's
    // shutdown wakes it).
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

int TLinkThread::WaitReadable(int fd, int timeoutCode)
{
    // In this order, and sequentially consistent: whoever changes the length
    // and then reads the count knows that every wait counted later uses the
    // new length.
    ReceiveWaits.fetch_add(1);
    const int waitMs = ReceiveWaitMs.load();
    // The wake-up stays signalled: every later wait ends at once as well.
    pollfd p[2] = {{fd, POLLIN, 0}, {FWakeFd, POLLIN, 0}};
    const int rc = ::poll(p, FWakeFd >= 0 ? 2 : 1, waitMs < 0 ? 0 : waitMs);
    if (rc < 0)
        return errno == EINTR ? timeoutCode : errno;
    if (rc == 0 || p[0].revents == 0)
        return timeoutCode; // nothing came, or woken
    return 0;
}
