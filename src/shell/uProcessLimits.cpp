#include "shell/uProcessLimits.h"

#include <algorithm>
#include <csignal>

#include <sys/resource.h>

void ApplyProcessLimits()
{
    struct sigaction sa = {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGXFSZ, &sa, nullptr);

    rlimit files = {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        (void)::setrlimit(RLIMIT_NOFILE, &files);
    }

    constexpr rlim_t MainStack = rlim_t(64) << 20;
    rlimit stack = {};
    if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY &&
        stack.rlim_cur < MainStack) {
        stack.rlim_cur =
            stack.rlim_max == RLIM_INFINITY ? MainStack : std::min(MainStack, stack.rlim_max);
        (void)::setrlimit(RLIMIT_STACK, &stack);
    }
}
