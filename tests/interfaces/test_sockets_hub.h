#pragma once
// Test fixture for the interfaces: the real channel hub with test readers
// on its channels, the interface list emptied between tests, waits that
// keep the GUI event loop (and so the hub's timers) running; the peers'
// background reading and the traffic of the flood tests.

#include "test_wait.h"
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
#include "interfaces/uSockets.h"
#include "interfaces/uTCPConnectionPort.h"
#include "interfaces/uTCPServerPort.h"
#include "interfaces/uUDPPort.h"
#include "interfaces/uURLPort.h"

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

// A TCP port on 127.0.0.1 that was free a moment ago.
inline int FreeTcpPort()
{
    TTcpSocket s;
    s.Bind("127.0.0.1", "0");
    return s.LocalPort();
}

// What a test peer reads from its end of the link, collected by a
// background thread.
class TPeerReader
{
public:
    TPeerReader() = default;
    TPeerReader(const TPeerReader &) = delete;
    TPeerReader &operator=(const TPeerReader &) = delete;
    ~TPeerReader() { Stop(); }

    // read(buf, size) answers the bytes read (> 0), 0 when nothing came
    // within its short wait, or < 0 when the link has ended, which ends the
    // thread.
    void Start(std::function<int(char *, int)> read)
    {
        FStop = false;
        FThread = std::thread([this, read = std::move(read)] {
            char buf[4096];
            while (!FStop) {
                const int n = read(buf, sizeof(buf));
                if (n < 0)
                    break;
                if (n > 0) {
                    std::lock_guard<std::mutex> g(FM);
                    FGot.append(buf, static_cast<std::size_t>(n));
                }
            }
        });
    }
    void Stop()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
    }
    std::string Got()
    {
        std::lock_guard<std::mutex> g(FM);
        return FGot;
    }
    std::size_t GotSize()
    {
        std::lock_guard<std::mutex> g(FM);
        return FGot.size();
    }

private:
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::mutex FM;
    std::string FGot;
};

// A UDP interface on a free port of 127.0.0.1 whose peer is `peer`, bound
// here to a free port as well.
inline TUDPPort *LoopbackUdpPort(TUdpSocket &peer)
{
    EXPECT_TRUE(peer.Bind("127.0.0.1", "0"));
    TUDPPort *p = TUDPPort::PortCreate();
    p->Ip = "127.0.0.1";
    p->Port = "0";
    p->ClientIp = "127.0.0.1";
    p->ClientPort = std::to_string(peer.LocalPort());
    return p;
}

// Once the interface is open: the peer sends to it.
inline bool AimPeerAt(TUdpSocket &peer, TUDPPort *port)
{
    return peer.SetPeer("127.0.0.1", std::to_string(port->Thread->Socket.LocalPort()));
}

// The frames "#5F0;" to "#5F9;" over and over, count frames in all.
inline std::string NumberFrames(int count)
{
    std::string all;
    for (int i = 0; i < count; ++i)
        all += "#5F" + std::to_string(i % 10) + ";";
    return all;
}

// Sends frames on channel 20 through the hub as fast as it can, from its own
// thread, until stopped.
class TSendFlood
{
public:
    TSendFlood()
        : FThread([this] {
              int i = 0;
              while (!FStop) {
                  Terminal.SendCommand(20, "#20F" + std::to_string(i++ % 1000) + ";");
                  if (i % 50 == 0)
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    TSendFlood(const TSendFlood &) = delete;
    TSendFlood &operator=(const TSendFlood &) = delete;
    ~TSendFlood() { Stop(); }

    void Stop()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
    }

private:
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif

// Declares the five interface sections once per process.
inline void EnsurePortSections()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TComPort::InitFileSet();
        TUDPPort::InitFileSet();
        TURLPort::InitFileSet();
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
        Terminal.ClearValues(); // every test starts from channels at 0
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

    // Connects the hub, which connects the port.
    void ConnectHub(TDWPort *port)
    {
        Terminal.Connect();
        ASSERT_TRUE(Terminal.Connected.load());
        ASSERT_TRUE(port->Connected.load());
    }

    // Connects the hub with port as its only interface, which fails to
    // connect: the hub stays disconnected, the port's mark is red and the
    // connection-lost warning is raised.
    void ExpectConnectFails(TDWPort *port)
    {
        Terminal.Connect();
        EXPECT_FALSE(Terminal.Connected.load());
        EXPECT_FALSE(port->Connected.load());
        bool ok = true;
        ASSERT_TRUE(LastStatusMark(port, ok));
        EXPECT_FALSE(ok);
        EXPECT_TRUE(LabelsShown[static_cast<int>(TLossKind::ConnLost)]);
    }

    // After a flood both ways: sending faster than the transmit thread drains
    // the queue raised the send loss, and the memory in use grew by less
    // than 20 MiB (not measured under the address sanitizer). The growth is
    // recorded as the test's property rss_growth_bytes (XML/JSON output).
    void ExpectSendLossAndBoundedMemory(long rssBefore)
    {
        EXPECT_TRUE(WaitUntil([&] { return LabelsShown[static_cast<int>(TLossKind::SendLoss)]; }));
        if (!UnderAddressSanitizer) {
            const long growth = ResidentBytes() - rssBefore;
            RecordProperty("rss_growth_bytes", std::to_string(growth));
            EXPECT_LT(growth, 20L * 1024 * 1024);
        }
    }

    // Loads the text as the only section of a project: the one interface it
    // makes, as a T (nullptr when it made another number of interfaces or
    // one of another class).
    template <class T> static T *ReloadOnlyPort(const std::string &text)
    {
        TDWPort::FreeAll();
        LoadSectionsFromText(text, FileSetList());
        EXPECT_EQ(TDWPort::PortList.size(), 1u);
        return TDWPort::PortList.size() == 1 ? dynamic_cast<T *>(TDWPort::PortList[0]) : nullptr;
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

// A hub test with a TCP server interface on 127.0.0.1 at a free port, not
// yet connected.
class TcpServerHubTest : public HubTest
{
protected:
    TTCPServer *Server = nullptr;
    int ServerPort = 0;

    void SetUp() override
    {
        HubTest::SetUp();
        Server = TTCPServer::PortCreate();
        Server->Ip = "127.0.0.1";
        ServerPort = FreeTcpPort();
        Server->Port = std::to_string(ServerPort);
    }
    using HubTest::ConnectHub;
    void ConnectHub() { HubTest::ConnectHub(Server); }
};
