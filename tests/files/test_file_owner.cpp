// Who may read a file the program writes whole (a project, the settings)
// while it is saved and after: the new file beside the old one is never
// open to more users than the old file is, from the moment it exists, and
// it takes the old file's owner, group and permissions, also when another
// user (root) saves; a new file gets what every new file of the process
// gets. Where the system refuses the owner, the group alone is kept and the
// save goes on.
//
// The moment a file comes into being is seen through fanotify: the opener
// waits in its open until the watch has looked at the file and lets it go
// on, so no timing is involved.

#include "files/uFileWrite.h"
#include "test_files.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <grp.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Sees each file opened in one folder at the moment it is opened, before the
// opener gets it: its name, mode, owner and group then. Needs the right to
// watch (root); Active tells whether it watches, Why says why not.
class TOpenWatch
{
public:
    struct TSeen {
        std::string Name;
        mode_t Mode = 0;
        uid_t Uid = 0;
        gid_t Gid = 0;
    };

    explicit TOpenWatch(const std::string &folder)
    {
        Fan = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
        if (Fan < 0 || ::pipe2(StopPipe, O_CLOEXEC) != 0 ||
            ::fanotify_mark(Fan, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                            folder.c_str()) != 0) {
            Why = "no fanotify watch here: " + std::string(std::strerror(errno));
            return;
        }
        Active = true;
        Thread = std::thread([this] { Run(); });
    }
    ~TOpenWatch()
    {
        if (Thread.joinable()) {
            (void)!::write(StopPipe[1], "x", 1);
            Thread.join();
        }
        for (const int fd : {Fan, StopPipe[0], StopPipe[1]})
            if (fd >= 0)
                ::close(fd);
    }
    TOpenWatch(const TOpenWatch &) = delete;
    TOpenWatch &operator=(const TOpenWatch &) = delete;

    // What was opened so far whose name begins with `prefix`.
    std::vector<TSeen> Seen(const std::string &prefix) const
    {
        std::lock_guard<std::mutex> lock(Lock);
        std::vector<TSeen> found;
        for (const TSeen &s : List)
            if (s.Name.rfind(prefix, 0) == 0)
                found.push_back(s);
        return found;
    }

    bool Active = false;
    std::string Why;

private:
    // Looks at every opened file and lets its opener go on.
    void Run()
    {
        alignas(fanotify_event_metadata) char buf[8192];
        for (;;) {
            pollfd p[2] = {{Fan, POLLIN, 0}, {StopPipe[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0 && errno != EINTR)
                return;
            if (p[1].revents)
                return;
            const ssize_t n = ::read(Fan, buf, sizeof buf);
            if (n <= 0)
                continue;
            auto *m = reinterpret_cast<fanotify_event_metadata *>(buf);
            for (ssize_t left = n; FAN_EVENT_OK(m, left); m = FAN_EVENT_NEXT(m, left)) {
                if (m->fd < 0)
                    continue;
                TSeen seen;
                struct stat st = {};
                char link[4096] = {};
                const std::string self = "/proc/self/fd/" + std::to_string(m->fd);
                if (::fstat(m->fd, &st) == 0 &&
                    ::readlink(self.c_str(), link, sizeof link - 1) > 0) {
                    const std::string path = link;
                    seen = {path.substr(path.rfind('/') + 1), st.st_mode & 07777, st.st_uid,
                            st.st_gid};
                    std::lock_guard<std::mutex> lock(Lock);
                    List.push_back(seen);
                }
                const fanotify_response allow = {m->fd, FAN_ALLOW};
                (void)!::write(Fan, &allow, sizeof allow);
                ::close(m->fd);
            }
        }
    }

    int Fan = -1;
    int StopPipe[2] = {-1, -1};
    std::thread Thread;
    mutable std::mutex Lock;
    std::vector<TSeen> List;
};

std::string Octal(mode_t m)
{
    char s[16];
    std::snprintf(s, sizeof s, "%04o", unsigned(m));
    return s;
}

// The process's file-creation mask while it lives.
class TUmask
{
public:
    explicit TUmask(mode_t mask) : Saved(::umask(mask)) {}
    ~TUmask() { ::umask(Saved); }
    TUmask(const TUmask &) = delete;
    TUmask &operator=(const TUmask &) = delete;

private:
    mode_t Saved;
};

// The process's supplementary groups while it lives (root only).
class TGroups
{
public:
    explicit TGroups(const std::vector<gid_t> &groups)
    {
        Saved.resize(std::size_t(std::max(0, ::getgroups(0, nullptr))));
        Saved.resize(std::size_t(std::max(0, ::getgroups(int(Saved.size()), Saved.data()))));
        Active = ::setgroups(groups.size(), groups.data()) == 0;
    }
    ~TGroups()
    {
        if (Active)
            ::setgroups(Saved.size(), Saved.data());
    }
    TGroups(const TGroups &) = delete;
    TGroups &operator=(const TGroups &) = delete;

    bool Active = false;

private:
    std::vector<gid_t> Saved;
};

// One file to replace (or none) and the file-creation mask of the save.
struct TOwnerCase {
    const char *Name;
    bool Exists;
    mode_t Mode; // of the old file; for a new file the mode it must get
    uid_t Uid;
    gid_t Gid;
    mode_t Mask;
};

const TOwnerCase OwnerCases[] = {
    {"another user's 0640", true, 0640, 12345, 12346, 022},
    {"another user's 0600 under an open mask", true, 0600, 12345, 12345, 0},
    {"another user's 0604: the group may not read", true, 0604, 12345, 12346, 022},
    {"another user's set-user-ID 04755", true, 04755, 12345, 12346, 022},
    {"root's own 0400", true, 0400, 0, 0, 022},
    {"a new file under the mask 022", false, 0644, 0, 0, 022},
    {"a new file under the mask 077", false, 0600, 0, 0, 077},
    {"a new file under the mask 0", false, 0666, 0, 0, 0},
};

const std::string OldText = "DWGENERAL\n# the old file\n";

} // namespace

TEST(WholeFileWriter, TheNewFileIsNeverOpenToMoreThanTheOldAndKeepsItsOwner)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    for (const TOwnerCase &c : OwnerCases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string path = dir.filePath(QStringLiteral("p.dash")).toStdString();
        if (c.Exists) {
            WriteFile(QString::fromStdString(path), OldText);
            ASSERT_EQ(::chown(path.c_str(), c.Uid, c.Gid), 0);
            ASSERT_EQ(::chmod(path.c_str(), c.Mode), 0);
        }
        TOpenWatch watch(dir.path().toStdString());
        if (!watch.Active) {
            GTEST_SKIP() << watch.Why;
        }
        const TUmask mask(c.Mask);
        TWholeFileWriter w;
        ASSERT_TRUE(w.Open(path)) << w.Error;

        // When it came into being: nobody but its maker, and nothing the old
        // file does not allow; a new file as every new file.
        const std::vector<TOpenWatch::TSeen> made = watch.Seen(".p.dash.");
        ASSERT_EQ(made.size(), 1u);
        const mode_t first = made[0].Mode;
        if (c.Exists) {
            EXPECT_EQ(first & ~c.Mode, 0u) << Octal(first) << " beyond " << Octal(c.Mode);
            EXPECT_EQ(first & 0077, 0u) << Octal(first) << " for others than its maker";
        } else {
            EXPECT_EQ(Octal(first), Octal(c.Mode));
        }

        // Open, before the text goes in: the old file's owner and mode.
        struct stat st = {};
        const std::string temp = dir.filePath(QString::fromStdString(made[0].Name)).toStdString();
        ASSERT_EQ(::lstat(temp.c_str(), &st), 0);
        EXPECT_EQ(Octal(st.st_mode & 07777), Octal(c.Mode));
        EXPECT_EQ(st.st_uid, c.Uid);
        EXPECT_EQ(st.st_gid, c.Gid);

        ASSERT_TRUE(w.Write("DWGENERAL\n# the new file\n")) << w.Error;
        ASSERT_TRUE(w.Commit()) << w.Error;
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(Octal(st.st_mode & 07777), Octal(c.Mode));
        EXPECT_EQ(st.st_uid, c.Uid);
        EXPECT_EQ(st.st_gid, c.Gid);
        EXPECT_EQ(ReadFile(QString::fromStdString(path)), "DWGENERAL\n# the new file\n");
        EXPECT_EQ(QDir(dir.path())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                      .join(QLatin1Char(' '))
                      .toStdString(),
                  "p.dash");
    }
}

// A saver who may not give the file away (a normal user; here root without
// the right to) keeps the old file's group where it is one of the saver's
// groups, and otherwise saves as before: the file is then the saver's, with
// the old permissions.
TEST(WholeFileWriter, WhereTheOwnerIsRefusedTheGroupIsKeptAndTheSaveGoesOn)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "files of another user and a chosen group need root to set up";
    }
    const TGroups groups({0, 12346});
    ASSERT_TRUE(groups.Active);
    const struct {
        const char *Name;
        gid_t OldGid;
        gid_t NewGid; // what the saved file gets
    } cases[] = {
        {"a group of the saver", 12346, 12346},
        {"a group the saver is not in", 12347, ::getegid()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string path = dir.filePath(QStringLiteral("p.dash")).toStdString();
        WriteFile(QString::fromStdString(path), OldText);
        ASSERT_EQ(::chown(path.c_str(), 12345, c.OldGid), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
        std::string error;
        {
            const TChownRefused refused;
            ASSERT_TRUE(refused.Active);
            ASSERT_TRUE(WriteWholeFile(path, "DWGENERAL\n# saved\n", &error)) << error;
        }
        struct stat st = {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_gid, c.NewGid);
        EXPECT_EQ(Octal(st.st_mode & 07777), "0664");
        EXPECT_EQ(ReadFile(QString::fromStdString(path)), "DWGENERAL\n# saved\n");
    }
}
