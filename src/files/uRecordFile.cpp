#include "files/uRecordFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool TRecordFile::Open(const std::string &path, bool rewrite)
{
    (void)Close();
    LastError.clear();
    LastErrno = 0;
    const int flags =
        O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (rewrite ? O_TRUNC : O_APPEND);
    int err = 0;
    for (int attempt = 0; attempt < 2 && FFd < 0; ++attempt) {
        FFd = ::open(path.c_str(), flags, 0666);
        if (FFd < 0)
            err = errno;
    }
    if (FFd < 0) {
        LastErrno = err;
        LastError = std::strerror(err);
        return false;
    }
    struct stat st = {};
    FSize = ::fstat(FFd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
    // What the file held before is never cut.
    FLineEnd = FSize;
    return true;
}

bool TRecordFile::Write(std::string_view text)
{
    if (FFd < 0)
        return false;
    FBuffer.append(text);
    return FBuffer.size() < BufferBytes || Flush();
}

bool TRecordFile::Flush()
{
    if (FFd < 0)
        return FBuffer.empty();
    std::size_t done = 0;
    while (done < FBuffer.size()) {
        const ssize_t n = ::write(FFd, FBuffer.data() + done, FBuffer.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(n < 0 ? errno : EIO);
        // A line feed in what went out ends a whole line there.
        const std::string_view out(FBuffer.data() + done, static_cast<std::size_t>(n));
        const std::size_t lf = out.rfind('\n');
        if (lf != std::string_view::npos)
            FLineEnd = FSize + static_cast<std::int64_t>(lf) + 1;
        FSize += n;
        done += static_cast<std::size_t>(n);
    }
    FBuffer.clear();
    return true;
}

bool TRecordFile::Close()
{
    if (FFd < 0)
        return true;
    const bool ok = Flush();
    if (FFd < 0)
        return ok; // the failed write closed it
    if (::close(FFd) != 0) {
        FFd = -1;
        return Fail(errno);
    }
    FFd = -1;
    return ok;
}

bool TRecordFile::Fail(int err)
{
    LastErrno = err;
    LastError = std::strerror(err);
    if (FFd >= 0) {
        // Some of a line may have gone out: cut it off again (a device
        // cannot be cut, and then there is nothing to cut).
        if (FSize > FLineEnd)
            (void)::ftruncate(FFd, static_cast<off_t>(FLineEnd));
        ::close(FFd);
        FFd = -1;
    }
    FBuffer.clear();
    return false;
}
