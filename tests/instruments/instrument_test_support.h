#pragma once
// Shared pieces of the instrument tests: the real instrument classes in the
// registry with their sections, a fresh first sheet per test, a receiver of
// the send animations that worker threads post, and the loopback peers (UDP
// and TCP) that the hub's interfaces talk to.

#include "test_loopback.h"
#include "test_sheets.h"
#include "test_wait.h"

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

// The colour of one pixel as $00BBGGRR.
TColor PixelAt(const QImage &img, int x, int y);

// Sends a mouse press, move or release at `at` straight to the widget (the
// button is held for a press and a move).
void Mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton);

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

    // The instrument of class C created last on the current sheet.
    template <class C> static C *LastOnSheet()
    {
        const auto &list = CurrentSheet->Elements;
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (auto *c = dynamic_cast<C *>(*it))
                return c;
        return nullptr;
    }

    // Compiles every input and connects the hub with a UDP interface that
    // talks to `peer` (or with no interface at all).
    void CompileAndConnectUdp(UdpPeer *peer, int localPort = 0);
    // Compiles every input and connects the hub through a TCP client
    // interface to `peer` and waits for the connection; with `filter` the
    // interface accepts only the channels 100 to 200.
    void CompileAndConnectTcp(TcpPeer &peer, bool filter = false);
    // Waits until `peer` got exactly `expected` (and a little longer, to see
    // that nothing follows).
    static void ExpectTcpReceived(TcpPeer &peer, const std::string &expected);
    // A new loopback server in Peer, then CompileAndConnectTcp to it.
    void ConnectNewPeer(bool filter = false);
    void ExpectPeerGot(const std::string &expected) { ExpectTcpReceived(*Peer, expected); }
    // The colours of the send animation bars on `control`, oldest first.
    static std::vector<TColor> BarColours(const QWidget *control);
    // A received frame as the receive simulation hands it to the hub.
    static bool Frame(const std::string &f, bool notify = true)
    {
        return Terminal.ProcessCommand(f, nullptr, notify);
    }

    std::unique_ptr<QWidget> Host;
    std::unique_ptr<TcpPeer> Peer;
};

inline constexpr TColor BarGreen = 0x008000, BarYellow = 0x00FFFF, BarRed = 0x0000FF;
