#pragma once
// The write loop shared by the serial line and the TCP socket: hands a text
// to a descriptor that does not block, in as many writes as it takes, until
// all of it is written or the write fails.

#include <cerrno>
#include <cstddef>
#include <string_view>

#include <sys/types.h>

// write(p, len) writes at most len bytes without blocking and answers the
// count, or -1 with errno set (EBADF when there is no descriptor). While the
// descriptor takes nothing (EAGAIN), waitRoom() waits for room: it answers 0
// to try again or the error code that ends the write. An interrupted write
// is tried again. Answers 0 when all was written, else the error code (EIO
// for a write that took nothing without an error).
template <class Write, class WaitRoom>
int WriteAll(std::string_view text, Write write, WaitRoom waitRoom)
{
    const char *p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(p, left);
        if (n > 0) {
            p += n;
            left -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int err = waitRoom();
            if (err != 0)
                return err;
            continue;
        }
        return n < 0 ? errno : EIO;
    }
    return 0;
}
