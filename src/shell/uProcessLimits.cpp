#include "shell/uProcessLimits.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <csignal>
#include <cstdint>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

constexpr rlim_t MiB = rlim_t(1) << 20;
constexpr rlim_t MainStack = sizeof(void *) >= 8 ? 1024 * MiB : 256 * MiB;
constexpr rlim_t ThreadStack = 8 * MiB;
// What Linux leaves below the stack at least, whatever the limit at start.
constexpr rlim_t RoomAtStart = 128 * MiB;

void RaiseMainStack(char *argv[])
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
    // old limit and 128 MiB; beyond it the program starts again. Should the
    // exec fail, the program goes on with the room it has.
    if (stack.rlim_cur <= std::max(was, RoomAtStart) || !argv || !argv[0])
        return;
    // The program's own file by its name (under an emulator such as
    // qemu-user that is the emulated program, where /proc/self/exe itself
    // would be the emulator).
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0 || std::size_t(n) >= sizeof self - 1)
        return;
    self[n] = '\0';
    ::execv(self, argv);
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

void ApplyProcessLimits(char *argv[])
{
    RaiseMainStack(argv);
    KeepThreadStacks();

    struct sigaction sa = {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGXFSZ, &sa, nullptr);

    rlimit files = {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        (void)::setrlimit(RLIMIT_NOFILE, &files);
    }
}
