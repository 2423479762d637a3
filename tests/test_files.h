#pragma once
// Files of the tests: reading and writing whole files, and a guard under
// which even the root user meets a read-only folder as read-only.

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <linux/capability.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// The whole file, or "<missing>" when it cannot be read.
inline std::string ReadFile(const QString &name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll().toStdString();
}

// Writes the file anew with `text`; a failure fails the test.
inline void WriteFile(const QString &name, const std::string &text)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(text.data(), qint64(text.size())), qint64(text.size()));
}

// While it lives, the calling thread has no right to pass over file
// permissions, so the root user meets a read-only folder like anyone else
// (other users need nothing). Active tells whether that holds.
class TReadOnlyRespected
{
public:
    TReadOnlyRespected()
    {
        if (::geteuid() != 0) {
            Active = true;
            return;
        }
        Header.version = _LINUX_CAPABILITY_VERSION_3;
        Header.pid = 0;
        if (::syscall(SYS_capget, &Header, Saved) != 0)
            return;
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, Saved, sizeof lowered);
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        Lowered = ::syscall(SYS_capset, &Header, lowered) == 0;
        Active = Lowered;
    }
    ~TReadOnlyRespected()
    {
        if (Lowered)
            ::syscall(SYS_capset, &Header, Saved);
    }
    TReadOnlyRespected(const TReadOnlyRespected &) = delete;
    TReadOnlyRespected &operator=(const TReadOnlyRespected &) = delete;

    bool Active = false;

private:
    __user_cap_header_struct Header{};
    __user_cap_data_struct Saved[2]{};
    bool Lowered = false;
};

// While it lives, this process may write no file beyond `bytes` (a file-size
// limit as `ulimit -f` sets it), and SIGXFSZ is ignored as the program
// ignores it: such a write fails with EFBIG. Keep it short: the test's own
// output to a file fails meanwhile as well.
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &FSavedAction);
        ::getrlimit(RLIMIT_FSIZE, &FSaved);
        rlimit r = FSaved;
        r.rlim_cur = bytes;
        Active = ::setrlimit(RLIMIT_FSIZE, &r) == 0;
    }
    ~TFileSizeLimit()
    {
        Lift();
        ::sigaction(SIGXFSZ, &FSavedAction, nullptr);
    }
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

    // Ends the limit early (the signal stays ignored until the end).
    void Lift()
    {
        if (Active)
            ::setrlimit(RLIMIT_FSIZE, &FSaved);
        Active = false;
    }

    bool Active = false;

private:
    rlimit FSaved{};
    struct sigaction FSavedAction = {};
};
