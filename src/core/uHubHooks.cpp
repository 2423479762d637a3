/*
 * Holds the program's single hook set and termination flag, and builds the waits of the GUI thread
 * on them. HubPause sleeps in pieces sized by HubWaitSlice and asks HubWaitGoesOn after each
 * piece. On the GUI thread that means one event pass and a look at TerminationRequested; any other
 * thread sleeps whatever is left in one go and goes on.
 */
#include "core/uHubHooks.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <thread>

THubHooks HubHooks;
std::atomic<bool> TerminationRequested{false};

void HubProcessEvents()
{
    if (HubHooks.ProcessEvents) {
        HubHooks.ProcessEvents();
        return;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

namespace
{

bool OnGuiThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

int HubWaitSlice(int remainingMs)
{
    return OnGuiThread() ? std::min(remainingMs, HubWaitSliceMs) : remainingMs;
}

bool HubWaitGoesOn()
{
    if (!OnGuiThread())
        return true;
    // The pass runs before the flag is read, so a close request handled during this pass already
    // ends the wait.
    HubProcessEvents();
    return !TerminationRequested.load();
}

bool HubPause(int ms)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // The time left is measured again after each event pass, so time spent painting counts
        // against the deadline; 120 ms on the GUI thread sleeps about 50, 50, then the rest.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return true;
        std::this_thread::sleep_for(
            std::chrono::milliseconds(HubWaitSlice(static_cast<int>(left))));
        if (!HubWaitGoesOn())
            return false;
    }
}
