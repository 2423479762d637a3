#pragma once
// Test fixture for the interfaces: the real channel hub with test readers
// on its channels, the interface list emptied between tests, waits that
// keep the GUI event loop (and so the hub's timers) running.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "core/uHubHooks.h"
#include "core/uLossFlags.h"
#include "core/uTerminal.h"
#include "files/uFileSet.h"
#include "interfaces/uComPort.h"
#include "interfaces/uDWPort.h"
#include "interfaces/uTCPConnectionPort.h"
#include "interfaces/uTCPServerPort.h"
#include "interfaces/uUDPPort.h"

// Stands in for an instrument that reads one channel: it records every
// number and text the hub hands it.
struct TestReader {
    int Channel = 0;
    std::mutex M;
    std::vector<double> Values;
    std::vector<std::string> Texts;
    std::atomic<int> Count{0};

    std::vector<double> ValuesCopy()
    {
        std::lock_guard<std::mutex> g(M);
        return Values;
    }
    std::vector<std::string> TextsCopy()
    {
        std::lock_guard<std::mutex> g(M);
        return Texts;
    }
};

// Polls the condition while the event loop runs, for up to ms milliseconds.
inline bool WaitUntil(const std::function<bool()> &cond, int ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Keeps the event loop running for a while (to show that nothing arrives).
inline void Settle(int ms)
{
    WaitUntil([] { return false; }, ms);
}

inline long ResidentBytes()
{
    long pages = 0, resident = 0;
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(f);
    return resident * sysconf(_SC_PAGESIZE);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif

// Declares the four interface sections once per process.
inline void EnsurePortSections()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TComPort::InitFileSet();
        TUDPPort::InitFileSet();
        TTCPServer::InitFileSet();
        TTCPConnection::InitFileSet();
    });
}

class HubTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FSavedHooks = HubHooks;
        HubHooks.Calculate = &HubTest::Calculate;
        HubHooks.PassString = &HubTest::PassString;
        PortViewHooks.ShowStatus = [this](TDWPort &p, bool ok) {
            std::lock_guard<std::mutex> g(FEventsM);
            StatusMarks.emplace_back(&p, ok);
        };
        LossFlags.LabelHook = [this](TLossKind k, bool enabled) {
            if (enabled)
                LabelsShown[static_cast<int>(k)] = true;
        };
        Terminal.ClearReaders();
        TDWPort::FreeAll();
    }

    void TearDown() override
    {
        Terminal.Disconnect();
        TDWPort::FreeAll();
        Terminal.ClearReaders();
        HubHooks = FSavedHooks;
        PortViewHooks.ShowStatus = nullptr;
        LossFlags.LabelHook = nullptr;
    }

    TestReader &Reader(int channel)
    {
        FReaders.push_back(std::make_unique<TestReader>());
        TestReader &r = *FReaders.back();
        r.Channel = channel;
        Terminal.AddReader(channel, reinterpret_cast<TDWElement *>(&r));
        return r;
    }

    // The channel's stored number, read under the receive lock.
    static double StoredValue(int channel)
    {
        std::lock_guard<std::mutex> g(Terminal.ReceiveLock);
        return Terminal.Channels[channel].Value;
    }
    static std::string StoredText(int channel)
    {
        std::lock_guard<std::mutex> g(Terminal.ReceiveLock);
        return Terminal.Channels[channel].Text;
    }

    bool LastStatusMark(TDWPort *p, bool &ok)
    {
        std::lock_guard<std::mutex> g(FEventsM);
        for (auto it = StatusMarks.rbegin(); it != StatusMarks.rend(); ++it)
            if (it->first == p) {
                ok = it->second;
                return true;
            }
        return false;
    }

    std::vector<std::pair<TDWPort *, bool>> StatusMarks;
    bool LabelsShown[3] = {false, false, false};

private:
    static void Calculate(TDWElement *e)
    {
        auto *r = reinterpret_cast<TestReader *>(e);
        std::lock_guard<std::mutex> g(r->M);
        r->Values.push_back(Terminal.Channels[r->Channel].Value);
        r->Count.fetch_add(1);
    }
    static void PassString(TDWElement *e)
    {
        auto *r = reinterpret_cast<TestReader *>(e);
        std::lock_guard<std::mutex> g(r->M);
        r->Texts.push_back(Terminal.Channels[r->Channel].Text);
        r->Count.fetch_add(1);
    }

    THubHooks FSavedHooks;
    std::mutex FEventsM;
    std::vector<std::unique_ptr<TestReader>> FReaders;
};
