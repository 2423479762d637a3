/*
 * Drives a serial device through the Linux tty layer. Open gets a non-blocking descriptor.
 * Configure sets the line through termios2, or through the classic call where termios2 is missing.
 * Reads and writes wait with poll. Received bytes pass through a 4096-byte read-ahead buffer that
 * RecvByte fills and Recv drains first. Every operation records its outcome through Fail or
 * Succeed, which LastError reports.
 */
#include "interfaces/uSerialLine.h"

// termios2 (TCGETS2/TCSETS2 with BOTHER) sets any baud rate; it comes from
// the kernel headers, which cannot be mixed with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "interfaces/uSerialClassic.h"
#include "interfaces/uWriteAll.h"

#include <QtGlobal>

// Off by default; when set, Configure skips the termios2 request and goes straight to the classic
// call.
std::atomic<bool> TSerialLine::ClassicOnly{false};

namespace
{

bool IsLostError(int err)
{
    return err == EIO || err == ENXIO || err == ENODEV;
}

} // namespace

TSerialLine::~TSerialLine()
{
    Close();
}

// Lost-line errnos become SerialErrLost, and 0 becomes EIO so a failure never reads as success.
// Always returns false, which becomes 0 where a caller returns an int.
bool TSerialLine::Fail(int err)
{
    if (IsLostError(err))
        err = SerialErrLost;
    FLastError.store(err != 0 ? err : EIO, std::memory_order_relaxed);
    return false;
}

bool TSerialLine::Open(const std::string &device)
{
    // Closing first allows Open on a line that is already open; if the new open fails, the line
    // stays closed.
    Close();
    if (device.empty())
        return Fail(ENOENT);
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    FHandle = fd;
    FDevice = device;
    // Read-ahead from an earlier device must not be handed out from the new one.
    FBufPos = FBufLen = 0;
    return Succeed();
}

bool TSerialLine::Configure(int baud, int dataBits, char parity, int stopCode, bool softFlow,
                            bool hardFlow)
{
    if (FHandle < 0)
        return Fail(EBADF);
    if (baud <= 0)
        return Fail(EINVAL);
    termios2 t{};
    // ClassicOnly acts as though TCGETS2 had failed with ENOSYS.
    const int err = ClassicOnly.load() ? ENOSYS : (::ioctl(FHandle, TCGETS2, &t) != 0 ? errno : 0);
    if (err == ENOSYS || err == ENOTTY) {
        // No termios2 here: the classic call, for the standard rates.
        const int classic =
            ConfigureClassicTermios(FHandle, baud, dataBits, parity, stopCode, softFlow, hardFlow);
        // Warns only for a non-standard rate; any other EINVAL, such as bad data bits, is returned
        // without a log line.
        if (classic == EINVAL && ClassicSpeedOf(baud) == 0)
            qWarning("Serial line %s: the rate %d needs the termios2 call, which this system "
                     "lacks; only the standard rates can be set.",
                     FDevice.c_str(), baud);
        return classic == 0 ? Succeed() : Fail(classic);
    }
    if (err != 0)
        return Fail(err);

    // Raw line: no echo, no line editing, no character translation.
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // Reads return at once with what is there; poll in ReadDevice does the waiting.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;

    const long frame = SerialFrameFlags(dataBits, parity, stopCode, hardFlow);
    if (frame < 0)
        return Fail(EINVAL);
    // CBAUD is cleared along with the frame bits, so the BOTHER bits below replace any fixed rate
    // code.
    tcflag_t c = t.c_cflag & ~static_cast<tcflag_t>(CBAUD | SerialFrameMask());
    c |= static_cast<tcflag_t>(CLOCAL | CREAD) | static_cast<tcflag_t>(frame);
    if (softFlow)
        t.c_iflag |= IXON | IXOFF;

    // Any rate through BOTHER, for input and output alike.
    c |= BOTHER;
    // The input rate field sits IBSHIFT bits up and also gets BOTHER, so c_ispeed is used on its
    // own. Example: baud 250000 sets both c_ospeed and c_ispeed to 250000.
    c &= ~static_cast<tcflag_t>(CBAUD << IBSHIFT);
    c |= static_cast<tcflag_t>(BOTHER << IBSHIFT);
    t.c_cflag = c;
    t.c_ospeed = static_cast<speed_t>(baud);
    t.c_ispeed = static_cast<speed_t>(baud);

    if (::ioctl(FHandle, TCSETS2, &t) != 0)
        return Fail(errno);
    return Succeed();
}

int TSerialLine::ReadDevice(unsigned char *buf, int size, int timeoutMs)
{
    if (FHandle < 0)
        return Fail(EBADF);
    pollfd p{FHandle, POLLIN, 0};
    // A negative timeout is treated as 0, so poll checks once and returns.
    const int rc = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
    if (rc < 0)
        return errno == EINTR ? Fail(SerialErrTimeout) : Fail(errno);
    if (rc == 0)
        return Fail(SerialErrTimeout);
    if (p.revents & POLLNVAL)
        return Fail(EBADF);
    // The descriptor is non-blocking, so read takes only what is there, at most size bytes.
    const ssize_t n = ::read(FHandle, buf, static_cast<std::size_t>(size));
    if (n > 0) {
        Succeed();
        return static_cast<int>(n);
    }
    if (n == 0)
        return Fail(SerialErrLost); // end of file: the other side is gone
    const int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR)
        return Fail((p.revents & POLLHUP) ? SerialErrLost : SerialErrTimeout);
    return Fail(err);
}

bool TSerialLine::RecvByte(std::uint8_t &b, int timeoutMs)
{
    // Reads the device only when the buffer is empty; one read can fill up to 4096 bytes for later
    // calls.
    if (FBufPos >= FBufLen) {
        const int n = ReadDevice(FBuf, sizeof(FBuf), timeoutMs);
        if (n <= 0)
            return false;
        FBufPos = 0;
        FBufLen = n;
    }
    b = FBuf[FBufPos++];
    return Succeed();
}

int TSerialLine::Recv(char *buf, int size, int timeoutMs)
{
    if (size <= 0)
        return Fail(EINVAL);
    // While read-ahead is left, this call answers from it alone, even with fewer than size bytes,
    // and does not touch the device.
    if (FBufPos < FBufLen) {
        // What RecvByte read ahead comes first.
        const int n = std::min(size, FBufLen - FBufPos);
        std::memcpy(buf, FBuf + FBufPos, static_cast<std::size_t>(n));
        FBufPos += n;
        Succeed();
        return n;
    }
    return ReadDevice(reinterpret_cast<unsigned char *>(buf), size, timeoutMs);
}

bool TSerialLine::SendByte(std::uint8_t b, int timeoutMs)
{
    const char c = static_cast<char>(b);
    return SendText(std::string_view(&c, 1), timeoutMs);
}

ssize_t TSerialLine::WriteSome(const char *p, std::size_t len)
{
    if (FHandle < 0) {
        errno = EBADF;
        return -1;
    }
    return ::write(FHandle, p, len);
}

void TSerialLine::DiscardOutput(int graceMs)
{
    if (FHandle < 0)
        return;
    // Checks the output queue every 5 ms until it is empty or graceMs has passed. For example,
    // graceMs 20 gives at most four waits, and 0 flushes at once.
    for (int waited = 0; waited < graceMs; waited += 5) {
        int queued = 0;
        // A failing ioctl also ends the wait early.
        if (::ioctl(FHandle, TIOCOUTQ, &queued) != 0 || queued <= 0)
            break;
        ::poll(nullptr, 0, 5);
    }
    ::ioctl(FHandle, TCFLSH, TCOFLUSH);
}

bool TSerialLine::SendText(std::string_view text, int timeoutMs)
{
    const auto write = [this](const char *p, std::size_t len) { return WriteSome(p, len); };
    const auto waitRoom = [this, timeoutMs] {
        pollfd pf{FHandle, POLLOUT, 0};
        // waitRoom returns 0 when the line may take more bytes or the poll was interrupted. It
        // returns ETIMEDOUT when no room came within timeoutMs, and SerialErrLost on hang-up or
        // error without POLLOUT. A nonzero result from WriteAll reaches LastError through Fail.
        const int rc = ::poll(&pf, 1, timeoutMs < 0 ? 0 : timeoutMs);
        if (rc == 0)
            return ETIMEDOUT;
        if (rc < 0)
            return errno != EINTR ? errno : 0;
        if ((pf.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(pf.revents & POLLOUT))
            return SerialErrLost;
        return 0;
    };
    const int err = WriteAll(text, write, waitRoom);
    return err == 0 ? Succeed() : Fail(err);
}

void TSerialLine::Close()
{
    if (FHandle >= 0) {
        ::close(FHandle);
        FHandle = -1;
    }
    // The read-ahead is dropped even when no descriptor was open.
    FBufPos = FBufLen = 0;
}
