#include "shell/uProcessLimits.h"

#include "files/uProgramFile.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

extern char **environ;

namespace
{

constexpr rlim_t MiB = rlim_t(1) << 20;
constexpr rlim_t MainStack = sizeof(void *) >= 8 ? 1024 * MiB : 256 * MiB;
constexpr rlim_t ThreadStack = 8 * MiB;
// What Linux leaves below the stack at least, whatever the limit at start.
constexpr rlim_t RoomAtStart = 128 * MiB;
// Bounds for what is read of the program's file and of /proc.
constexpr std::size_t MaxProgramHeaders = 256;
constexpr std::size_t MaxNotesBytes = 1 << 16;

// Reads exactly `size` bytes at `offset`.
bool ReadAt(int fd, void *to, std::size_t size, off_t offset)
{
    auto *p = static_cast<char *>(to);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
        offset += n;
    }
    return true;
}

// The GNU build ID among ELF notes (empty when there is none).
std::string BuildIdIn(const char *notes, std::size_t size, std::size_t align)
{
    align = align == 8 ? 8 : 4;
    const auto up = [align](std::size_t n) { return (n + align - 1) / align * align; };
    std::size_t at = 0;
    while (at + sizeof(ElfW(Nhdr)) <= size) {
        ElfW(Nhdr) note;
        std::memcpy(&note, notes + at, sizeof note);
        const std::size_t name = at + sizeof note;
        if (note.n_namesz > size || note.n_descsz > size)
            return {};
        const std::size_t desc = name + up(note.n_namesz);
        const std::size_t next = desc + up(note.n_descsz);
        if (desc > size || next > size + align)
            return {};
        if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
            std::memcmp(notes + name, "GNU", 4) == 0 && desc + note.n_descsz <= size)
            return std::string(notes + desc, note.n_descsz);
        at = next;
    }
    return {};
}

// The build ID of the program as it lies in memory (the first object the
// dynamic loader lists is the program itself).
std::string LoadedBuildId()
{
    std::string id;
    ::dl_iterate_phdr(
        [](dl_phdr_info *info, std::size_t, void *out) {
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr) &ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_NOTE)
                    continue;
                auto &found = *static_cast<std::string *>(out);
                found = BuildIdIn(reinterpret_cast<const char *>(info->dlpi_addr + ph.p_vaddr),
                                  ph.p_memsz, ph.p_align);
                if (!found.empty())
                    break;
            }
            return 1; // the program only
        },
        &id);
    return id;
}

// The build ID of the ELF file `path` (empty when it has none or is no ELF
// file of this machine's kind).
std::string FileBuildId(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string id;
    ElfW(Ehdr) eh;
    if (ReadAt(fd, &eh, sizeof eh, 0) && std::memcmp(eh.e_ident, ELFMAG, SELFMAG) == 0 &&
        eh.e_ident[EI_CLASS] == (sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32) &&
        eh.e_phentsize == sizeof(ElfW(Phdr)) && eh.e_phnum <= MaxProgramHeaders) {
        std::vector<ElfW(Phdr)> phs(eh.e_phnum);
        if (ReadAt(fd, phs.data(), phs.size() * sizeof(ElfW(Phdr)), off_t(eh.e_phoff)))
            for (const ElfW(Phdr) & ph : phs) {
                if (ph.p_type != PT_NOTE || ph.p_filesz > MaxNotesBytes)
                    continue;
                std::string notes(ph.p_filesz, '\0');
                if (ReadAt(fd, notes.data(), notes.size(), off_t(ph.p_offset)))
                    id = BuildIdIn(notes.data(), notes.size(), ph.p_align);
                if (!id.empty())
                    break;
            }
    }
    ::close(fd);
    return id;
}

// The arguments the running file is to be started with again, filled into
// `args`; false when they cannot be known. Started as usual, the running
// file is the program, and its arguments are `argv`. Started through the
// dynamic loader, the running file is the loader, which has taken its own
// arguments off `argv`: it starts again with its whole command line. It
// opens the program by its name again: that must still be this program
// (same build ID).
bool ArgumentsForNewStart(char *argv[], const TLoaderCommand *loader,
                          std::vector<std::string> &args)
{
    if (!StartedThroughLoader()) {
        args.clear();
        for (char **a = argv; *a; ++a)
            args.emplace_back(*a);
        return true;
    }
    if (!loader)
        return false;
    const std::string id = LoadedBuildId();
    if (id.empty() || FileBuildId(loader->Args[loader->Program].c_str()) != id)
        return false;
    args = loader->Args;
    return true;
}

// Starts the running file again through an open descriptor of it: that is
// the file the process runs even when its name now leads to another file
// or to none (/proc/self/exe then reads "<name> (deleted)"). Where that
// exec is refused (an emulator such as qemu-user may run the program only
// by name), the name /proc/self/exe gives is taken, but only while it leads
// to that same file. Returns only when the program was not started again.
void StartAgain(char *argv[], const TLoaderCommand *loader)
{
    std::vector<std::string> own;
    if (!ArgumentsForNewStart(argv, loader, own))
        return;
    std::vector<char *> args;
    for (std::string &a : own)
        args.push_back(a.data());
    args.push_back(nullptr);
    const int self = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (self < 0)
        return;
    ::fexecve(self, args.data(), environ);
    char name[4096];
    const ssize_t n = ::readlink("/proc/self/exe", name, sizeof name - 1);
    struct stat running = {}, named = {};
    if (n > 0 && std::size_t(n) < sizeof name - 1) {
        name[n] = '\0';
        if (::fstat(self, &running) == 0 && ::stat(name, &named) == 0 &&
            running.st_dev == named.st_dev && running.st_ino == named.st_ino)
            ::execve(name, args.data(), environ);
    }
    ::close(self);
}

void RaiseMainStack(char *argv[], const TLoaderCommand *loader)
{
    rlimit stack = {};
    if (::getrlimit(RLIMIT_STACK, &stack) != 0 || stack.rlim_cur == RLIM_INFINITY ||
        stack.rlim_cur >= MainStack)
        return;
    const rlim_t was = stack.rlim_cur;
    stack.rlim_cur =
        stack.rlim_max == RLIM_INFINITY ? MainStack : std::min(MainStack, stack.rlim_max);
    if (stack.rlim_cur <= was || ::setrlimit(RLIMIT_STACK, &stack) != 0)
        return;
    // The room reserved at start-up holds a stack up to the larger of the
    // old limit and 128 MiB; beyond it the program starts again. The new
    // start finds the raised limit and goes on. Should the new start not
    // be possible, the program goes on with the room it has.
    if (stack.rlim_cur <= std::max(was, RoomAtStart) || !argv || !argv[0])
        return;
    StartAgain(argv, loader);
}

void KeepThreadStacks()
{
    // glibc takes the default stack of new threads from the stack limit at
    // start-up.
    pthread_attr_t attr;
    if (::pthread_getattr_default_np(&attr) != 0)
        return;
    std::size_t size = 0;
    if (::pthread_attr_getstacksize(&attr, &size) == 0 && size > ThreadStack &&
        ::pthread_attr_setstacksize(&attr, ThreadStack) == 0)
        (void)::pthread_setattr_default_np(&attr);
    ::pthread_attr_destroy(&attr);
}

} // namespace

void KeepNoFastBins()
{
#ifdef M_MXFAST
    (void)mallopt(M_MXFAST, 0);
#endif
}

void ApplyProcessLimits(char *argv[])
{
    KeepNoFastBins();
    // Started through the dynamic loader, the program's file is the name
    // the loader was given.
    TLoaderCommand loader;
    const bool throughLoader = ReadLoaderCommand(argv, loader);
    if (throughLoader)
        NoteProgramFile(loader.Args[loader.Program]);
    RaiseMainStack(argv, throughLoader ? &loader : nullptr);
    KeepThreadStacks();

    struct sigaction sa = {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGXFSZ, &sa, nullptr);
    sigaction(SIGPIPE, &sa, nullptr);

    rlimit files = {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        (void)::setrlimit(RLIMIT_NOFILE, &files);
    }
}
