#include "files/uFileRead.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Closes the descriptor when the read ends, however it ends.
struct TFd {
    int Fd;
    ~TFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

} // namespace

TFileReadResult ReadRegularFile(const std::string &path, QByteArray &bytes, std::int64_t maxBytes)
{
    bytes.clear();
    if (path.empty())
        return TFileReadResult::NotFound;
    // Only a regular file is opened at all: opening a serial device may
    // reset the board behind it. O_NONBLOCK: should the name turn into a
    // FIFO between the two looks, the open returns at once; for a regular
    // file it changes nothing. The type is checked again on what was opened.
    struct stat named = {};
    if (::stat(path.c_str(), &named) != 0)
        return TFileReadResult::NotFound;
    if (!S_ISREG(named.st_mode))
        return TFileReadResult::NotRegular;
    TFd fd{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (fd.Fd < 0)
        return TFileReadResult::NotFound;
    struct stat st = {};
    if (::fstat(fd.Fd, &st) != 0)
        return TFileReadResult::ReadError;
    if (!S_ISREG(st.st_mode))
        return TFileReadResult::NotRegular;
    if (st.st_size > maxBytes)
        return TFileReadResult::TooLarge;
    // The size is a hint only; the loop below holds the bound.
    QByteArray out;
    out.resize(static_cast<qsizetype>(st.st_size) + 1);
    std::int64_t got = 0;
    for (;;) {
        if (got == out.size()) {
            if (got > maxBytes)
                return TFileReadResult::TooLarge;
            out.resize(
                static_cast<qsizetype>(std::min<std::int64_t>(got * 2 + 4096, maxBytes + 1)));
        }
        const ssize_t n =
            ::read(fd.Fd, out.data() + got, static_cast<std::size_t>(out.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return TFileReadResult::ReadError;
        }
        if (n == 0)
            break;
        got += n;
        if (got > maxBytes)
            return TFileReadResult::TooLarge;
    }
    out.truncate(static_cast<qsizetype>(got));
    bytes = std::move(out);
    return TFileReadResult::Ok;
}
