#pragma once
// Files of the tests: reading and writing whole files, guards under which
// even the root user meets a read-only folder as read-only or may not give a
// file away, a file-size limit and a small file system that is full.

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <linux/capability.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// `text` as the name of a parametrised test case: every character that is
// not a letter or a digit becomes '_'.
inline std::string TestCaseName(std::string text)
{
    for (char &c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return text;
}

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

// What a folder and its subfolders hold, one line per name (hidden ones
// included), sorted: the kind, for a link the name it leads to, for a device
// its numbers, for a regular file its whole text. Two equal results mean
// nothing in the folder was changed, added or removed.
inline std::string FolderState(const QString &folder, const std::string &prefix = {})
{
    std::string state;
    const QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const std::string path = QDir(folder).filePath(name).toStdString();
        struct stat st = {};
        state += prefix + name.toStdString() + ": ";
        if (::lstat(path.c_str(), &st) != 0) {
            state += "gone\n";
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            char link[4096] = {};
            const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
            state += "link to " + std::string(link, n > 0 ? std::size_t(n) : 0);
        } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
            state += "device " + std::to_string(major(st.st_rdev)) + "," +
                     std::to_string(minor(st.st_rdev));
        } else if (S_ISFIFO(st.st_mode)) {
            state += "fifo";
        } else if (S_ISDIR(st.st_mode)) {
            state += "folder mode " + std::to_string(st.st_mode & 07777) + "\n" +
                     FolderState(QString::fromStdString(path), prefix + name.toStdString() + "/");
            continue;
        } else if (S_ISREG(st.st_mode)) {
            state += "file \"" + ReadFile(QString::fromStdString(path)) + "\"";
        } else {
            state += "other";
        }
        state += " mode " + std::to_string(st.st_mode & 07777) + "\n";
    }
    return state;
}

// What a name shows without reading the bytes of a file (a file may be
// huge): the names beside it, its kind, inode, size, mode, owner, group and
// the times of its last change; for a folder also all it holds
// (FolderState). Two equal results mean nothing was added beside it and it
// was neither replaced nor changed.
inline std::string NameState(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    const QString folder = QString::fromStdString(
        slash == std::string::npos ? std::string(".") : path.substr(0, slash));
    std::string state =
        QDir(folder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name)
            .join(QLatin1Char(' '))
            .toStdString() +
        "\n";
    struct stat st = {};
    if (::lstat(path.c_str(), &st) != 0)
        return state + "missing\n";
    state += "type " + std::to_string(st.st_mode & S_IFMT) + " inode " + std::to_string(st.st_ino) +
             " size " + std::to_string(st.st_size) + " mode " + std::to_string(st.st_mode & 07777) +
             " owner " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " changed " +
             std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
             std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec) + "\n";
    if (S_ISDIR(st.st_mode))
        state += FolderState(QString::fromStdString(path));
    return state;
}

// While it lives, the calling thread lacks the given rights (capabilities)
// that the root user has and other users lack (other users need nothing).
// Active tells whether that holds.
class TRightsLowered
{
public:
    explicit TRightsLowered(std::initializer_list<int> caps)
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
        for (const int cap : caps)
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        Lowered = ::syscall(SYS_capset, &Header, lowered) == 0;
        Active = Lowered;
    }
    ~TRightsLowered()
    {
        if (Lowered)
            ::syscall(SYS_capset, &Header, Saved);
    }
    TRightsLowered(const TRightsLowered &) = delete;
    TRightsLowered &operator=(const TRightsLowered &) = delete;

    bool Active = false;

private:
    __user_cap_header_struct Header{};
    __user_cap_data_struct Saved[2]{};
    bool Lowered = false;
};

// While it lives, the calling thread has no right to pass over file
// permissions, so the root user meets a read-only folder like anyone else.
class TReadOnlyRespected : public TRightsLowered
{
public:
    TReadOnlyRespected() : TRightsLowered({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {}
};

// While it lives, the calling thread may not give a file to another user or
// to a group it is not a member of, as a normal user may not.
class TChownRefused : public TRightsLowered
{
public:
    TChownRefused() : TRightsLowered({CAP_CHOWN}) {}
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

// A full file system: a small tmpfs mounted on an existing empty folder. The
// test puts its files there first; Fill() then takes the rest of the room
// with a file "filler", so that writing one more byte fails with ENOSPC.
// Mounting needs the right to (root, and a container that allows it):
// Mounted tells whether it worked, Why says why not (for the skip). The file
// system goes when the object goes.
class TFullFolder
{
public:
    explicit TFullFolder(const QString &folder, std::size_t bytes = 64 * 1024)
        : FFolder(folder.toStdString())
    {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        Mounted = ::mount("tmpfs", FFolder.c_str(), "tmpfs", MS_NOSUID, options.c_str()) == 0;
        if (!Mounted)
            Why = "no small file system can be mounted here: " + std::string(std::strerror(errno));
    }
    ~TFullFolder()
    {
        if (Mounted)
            ::umount2(FFolder.c_str(), MNT_DETACH);
    }
    TFullFolder(const TFullFolder &) = delete;
    TFullFolder &operator=(const TFullFolder &) = delete;

    // Fills what is left; true when not one more byte fits.
    bool Fill() const
    {
        const std::string filler = FFolder + "/filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, "f", 1) > 0) {
        }
        ::close(fd);
        // A new file takes not one byte.
        const std::string probe = FFolder + "/probe";
        const int p = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (p < 0)
            return true; // not even a new name fits
        const bool full = ::write(p, "x", 1) < 0 && errno == ENOSPC;
        ::close(p);
        ::unlink(probe.c_str());
        return full;
    }

    bool Mounted = false;
    std::string Why;

private:
    std::string FFolder;
};
