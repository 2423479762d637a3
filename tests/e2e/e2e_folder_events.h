#pragma once
// What a started program does with the files of its folder, in the order it
// does it (inotify on the folder): which file it opened, which one it
// replaced by a rename. The order of these events is the program's own
// order of work, so a test can tell what the program did before and after
// a moment without looking at any clock. And a way to hold the program
// still (SIGSTOP) while a test looks at what it has done so far.
// Test thread only.

#include <QString>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

class FolderEvents
{
public:
    struct TEvent {
        std::uint32_t Mask;
        std::string Name;
    };

    // Watches the folder from now on: opens, closes after writing, and
    // names moved in (a file replaced through a rename).
    explicit FolderEvents(const QString &folder) : FFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (FFd >= 0 &&
            ::inotify_add_watch(FFd, folder.toLocal8Bit().constData(),
                                IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MOVED_TO) < 0) {
            ::close(FFd);
            FFd = -1;
        }
    }
    ~FolderEvents()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    FolderEvents(const FolderEvents &) = delete;
    FolderEvents &operator=(const FolderEvents &) = delete;

    bool Valid() const { return FFd >= 0; }

    // Appends what has happened so far to Seen (does not wait).
    void Drain() { Read(0); }

    // Waits up to ms until an event of `mask` on `name` is among Seen.
    bool WaitFor(std::uint32_t mask, const std::string &name, int ms)
    {
        for (int waited = 0; Index(mask, name) < 0; waited += 50) {
            if (waited >= ms)
                return false;
            Read(50);
        }
        return true;
    }

    // Position of the first event of `mask` on `name` in Seen, -1 if none.
    int Index(std::uint32_t mask, const std::string &name) const
    {
        for (std::size_t i = 0; i < Seen.size(); ++i)
            if ((Seen[i].Mask & mask) && Seen[i].Name == name)
                return static_cast<int>(i);
        return -1;
    }
    bool Any(std::uint32_t mask, const std::string &name) const { return Index(mask, name) >= 0; }

    std::vector<TEvent> Seen;

private:
    void Read(int ms)
    {
        pollfd p{FFd, POLLIN, 0};
        if (FFd < 0 || ::poll(&p, 1, ms) <= 0)
            return;
        alignas(inotify_event) char buf[16384];
        for (;;) {
            const ssize_t n = ::read(FFd, buf, sizeof buf);
            if (n <= 0)
                return;
            for (ssize_t at = 0; at < n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buf + at);
                Seen.push_back({e->mask, e->len ? std::string(e->name) : std::string()});
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }

    int FFd = -1;
};

// Every thread of the process is in the stopped state.
inline bool AllThreadsStopped(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *d = ::opendir(tasks.c_str());
    if (!d)
        return false;
    bool all = true;
    int count = 0;
    while (dirent *e = ::readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream in(tasks + "/" + e->d_name + "/stat");
        std::string stat;
        std::getline(in, stat);
        const auto end = stat.rfind(')');
        // A thread that ended meanwhile has no state left to read.
        if (end == std::string::npos || end + 2 >= stat.size())
            continue;
        ++count;
        const char state = stat[end + 2];
        all = all && (state == 'T' || state == 't');
    }
    ::closedir(d);
    return all && count > 0;
}

// Holds the process still (SIGSTOP) and waits until every thread of it has
// stopped, so that all it did before is done and nothing more happens until
// Resume. False when it does not stop within ms (it ended, say).
inline bool HoldStill(pid_t pid, int ms)
{
    if (::kill(pid, SIGSTOP) != 0)
        return false;
    for (int waited = 0; !AllThreadsStopped(pid); waited += 2) {
        if (waited >= ms)
            return false;
        ::usleep(2000);
    }
    return true;
}

// Lets a held process go on; a signal sent while it was held is taken by
// one of its threads as they wake, in the kernel, before that thread runs on.
inline bool Resume(pid_t pid)
{
    return ::kill(pid, SIGCONT) == 0;
}
