#pragma once
// Shared pieces of the instrument tests: the real instrument classes in the
// registry with their sections, a fresh first sheet per test, a receiver of
// the send animations that worker threads post, and loopback peers (UDP and
// TCP) that the hub's interfaces talk to.

#include "core/uTerminal.h"
#include "elements/uDWControls.h"
#include "elements/uSendAnimation.h"
#include "elements/uSheet.h"

#include <QCoreApplication>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Registers the instrument classes and declares every section the tests
// use; once per process.
void EnsureInstrumentClasses();

// Polls the condition while the event loop runs, for up to ms milliseconds.
bool WaitUntil(const std::function<bool()> &cond, int ms = 20000);
// Keeps the event loop running for a while (to show that nothing arrives).
void Settle(int ms);

// The colour of one pixel as $00BBGGRR.
TColor PixelAt(const QImage &img, int x, int y);

// Records the send animations posted by worker threads (message 1125).
class AnimationRecorder : public QObject
{
public:
    AnimationRecorder() { SetSendAnimationReceiver(this); }
    ~AnimationRecorder() override { SetSendAnimationReceiver(nullptr); }
    std::vector<std::pair<QWidget *, int>> Got;

protected:
    bool event(QEvent *e) override;
};

// A UDP socket on 127.0.0.1 with a free port.
class UdpPeer
{
public:
    UdpPeer();
    ~UdpPeer();
    UdpPeer(const UdpPeer &) = delete;
    UdpPeer &operator=(const UdpPeer &) = delete;

    int Port() const { return FPort; }
    // One datagram to 127.0.0.1:port.
    bool SendTo(int port, const std::string &datagram);
    // Every datagram that arrived so far (non-blocking).
    void Drain();
    std::vector<std::string> Got;

private:
    int FFd = -1;
    int FPort = 0;
};

// A TCP server on 127.0.0.1 with a free port that accepts clients and
// collects what each of them sends.
class TcpPeer
{
public:
    TcpPeer();
    ~TcpPeer();
    TcpPeer(const TcpPeer &) = delete;
    TcpPeer &operator=(const TcpPeer &) = delete;

    int Port() const { return FPort; }
    // Accepts waiting clients and reads what arrived (non-blocking).
    void Poll();
    int Clients() const { return static_cast<int>(FClients.size()); }
    std::string Got(int client = 0) const;

private:
    int FListen = -1;
    int FPort = 0;
    std::vector<int> FClients;
    std::vector<std::string> FGot;
};

// A free TCP or UDP port on 127.0.0.1 (bound once and released).
int FreeLocalPort(bool udp);

// Each test gets a host with one fresh first sheet; everything on it, the
// interfaces and the hub's lists go at the end. The hub is disconnected.
class InstrumentFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates an instrument of a registered class on the current sheet.
    template <class C> C *Make(const char *className)
    {
        TDWElementClass *cls = FindElementClass(className);
        EXPECT_NE(cls, nullptr) << className;
        if (!cls)
            return nullptr;
        return dynamic_cast<C *>(ElemCreate(*cls));
    }

    // Compiles every input and connects the hub with a UDP interface that
    // talks to `peer` (or with no interface at all).
    void CompileAndConnectUdp(UdpPeer *peer, int localPort = 0);
    // A received frame as the receive simulation hands it to the hub.
    static bool Frame(const std::string &f, bool notify = true)
    {
        return Terminal.ProcessCommand(f, nullptr, notify);
    }

    std::unique_ptr<QWidget> Host;
};
