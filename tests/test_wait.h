#pragma once
// Waiting in tests: the condition is polled while the event loop runs
// (posted events, timers, deferred deletes), with generous limits and short
// sleeps in between, never one tight sleep.

#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <functional>
#include <thread>

// Polls the condition while the event loop runs, for up to ms milliseconds.
inline bool WaitUntil(const std::function<bool()> &cond, int ms = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Keeps the event loop running for a while (to show that nothing arrives).
inline void Settle(int ms)
{
    WaitUntil([] { return false; }, ms);
}
