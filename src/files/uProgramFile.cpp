#include "files/uProgramFile.h"

#include <QCoreApplication>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/auxv.h>
#include <unistd.h>

namespace
{

// The longest command line read.
constexpr std::size_t MaxCommandLineBytes = 1 << 20;

// The folder NoteProgramFile found; empty when none was noted.
std::string NotedFolder;

// Reads a whole file into `out` (at most `limit` bytes); false when it
// cannot be read or is larger.
bool ReadAll(const char *path, std::size_t limit, std::string &out)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    out.clear();
    char buf[4096];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        out.append(buf, std::size_t(n));
        if (out.size() > limit) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

// The folder of a resolved file name, without a trailing '/' ("/" for a
// file in the root).
std::string FolderOf(const char *resolved)
{
    const char *slash = std::strrchr(resolved, '/');
    return slash == resolved ? std::string("/")
                             : std::string(resolved, std::size_t(slash - resolved));
}

} // namespace

bool StartedThroughLoader()
{
    // For a program with an interpreter (every dynamically linked one), the
    // kernel loads it and names its place in the auxiliary vector; started
    // itself, the loader has none.
    return ::getauxval(AT_BASE) == 0;
}

bool ReadLoaderCommand(char *argv[], TLoaderCommand &command)
{
    command = {};
    std::string text;
    if (!argv || !argv[0] || !StartedThroughLoader() ||
        !ReadAll("/proc/self/cmdline", MaxCommandLineBytes, text) || text.empty() ||
        text.back() != '\0')
        return false;
    for (std::size_t at = 0; at < text.size(); at = text.find('\0', at) + 1)
        command.Args.emplace_back(text.c_str() + at);
    std::size_t argc = 0;
    while (argv[argc])
        ++argc;
    // The loader and its options come first, then the program's name; the
    // program's own arguments follow unchanged.
    if (command.Args.size() <= argc)
        return false; // no loader before them: a program without interpreter
    command.Program = command.Args.size() - argc;
    for (std::size_t i = 1; i < argc; ++i)
        if (command.Args[command.Program + i] != argv[i])
            return false;
    return true;
}

void NoteProgramFile(const std::string &name)
{
    char resolved[PATH_MAX];
    if (::realpath(name.c_str(), resolved)) {
        NotedFolder = FolderOf(resolved);
        return;
    }
    // The file is gone (removed after the loader opened it) or cannot be
    // reached: its folder is that of the name as given, taken against the
    // working folder of the start. A name without a folder the loader
    // looked up in its library path, and a folder that cannot be reached,
    // note nothing.
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return;
    const std::string folder = slash == 0 ? std::string("/") : name.substr(0, slash);
    if (::realpath(folder.c_str(), resolved))
        NotedFolder = resolved;
}

std::string ProgramFolder()
{
    if (!NotedFolder.empty())
        return NotedFolder;
    // Started through the loader, the process's file is the loader: its
    // folder is never the program's.
    if (StartedThroughLoader())
        return {};
    return QCoreApplication::applicationDirPath().toStdString();
}
