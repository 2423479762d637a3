// The hub's connect and disconnect sequence as the layers above see it
// through their hooks, and its two timers.

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/uLossFlags.h"
#include "core/uTerminal.h"
#include "core/uTransmitThread.h"

namespace
{

using namespace std::chrono_literals;

// Logs every interface call into the fixture's Log. Lost and Any script what a poll finds: a lost
// link, and whether any interface is still up.
class ScriptedPorts : public TPortListApi
{
public:
    bool ConnectResult = true;
    bool Lost = false; // CheckConnections finds a lost link
    bool Any = true;   // AnyConnected afterwards
    std::vector<std::string> *Log = nullptr;
    bool ConnectAll() override
    {
        Log->push_back("ConnectAll");
        return ConnectResult;
    }
    void DisconnectAll() override
    {
        // The transmit thread has ended before any interface closes.
        EXPECT_EQ(Terminal.TransmitThread, nullptr);
        Log->push_back("DisconnectAll");
    }
    void StartReceiveAll() override { Log->push_back("StartReceiveAll"); }
    void HideStatusAll() override { Log->push_back("HideStatusAll"); }
    bool CheckConnections() override
    {
        Log->push_back("CheckConnections");
        return Lost;
    }
    bool AnyConnected() override { return Any; }
    void SendToAll(int, std::string_view) override {}
    bool IsChannelRouted(int) override { return Any; }
};

// Every hook appends to Log so that tests can compare call order. ShowStatus also keeps the last
// color, caption and alive flag.
class TerminalLifecycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HubHooks = THubHooks{};
        Ports.Log = &Log;
        HubHooks.Ports = &Ports;
        auto note = [this](const char *what) { return [this, what] { Log.push_back(what); }; };
        HubHooks.HideCompileStateAll = note("HideCompileStateAll");
        HubHooks.RefreshPending = note("RefreshPending");
        HubHooks.StreamStartAll = note("StreamStartAll");
        HubHooks.StreamStopAll = note("StreamStopAll");
        HubHooks.ConsoleOnConnect = note("ConsoleOnConnect");
        HubHooks.ConsoleOnDisconnect = note("ConsoleOnDisconnect");
        HubHooks.MonitorUpdateIndicator = note("MonitorUpdateIndicator");
        HubHooks.MonitorIsActive = [this] { return MonitorOn; };
        HubHooks.MonitorUpdate = note("MonitorUpdate");
        HubHooks.ConsoleIsOn = [this] { return ConsoleOn; };
        HubHooks.ConsoleFlush = note("ConsoleFlush");
        HubHooks.ProcessEvents = note("ProcessEvents");
        HubHooks.ShowStatus = [this](int s, TColor c, std::string_view caption, bool alive) {
            Log.push_back("Status" + std::to_string(s));
            StatusColor = c;
            Caption = caption;
            AliveVisible = alive;
        };
        HubHooks.SetAliveColor = [this](TColor c) { AliveColors.push_back(c); };
        HubHooks.SetEditTabEnabled = [this](bool on) {
            Log.push_back(on ? "EditTabOn" : "EditTabOff");
        };
        HubHooks.SelectPage = [this](int i) { Log.push_back("Page" + std::to_string(i)); };
        LossFlags.Reset();
    }
    // Lost and Any are restored before the disconnect, so the global hub ends disconnected with
    // its normal sequence before the next test.
    void TearDown() override
    {
        Ports.Lost = false;
        Ports.Any = true;
        Terminal.Disconnect();
        HubHooks = THubHooks{};
        LossFlags.Reset();
    }

    // Index of an entry in the log, -1 when missing.
    int At(const std::string &what) const
    {
        for (std::size_t i = 0; i < Log.size(); ++i)
            if (Log[i] == what)
                return static_cast<int>(i);
        return -1;
    }

    ScriptedPorts Ports;
    std::vector<std::string> Log;
    std::vector<TColor> AliveColors;
    TColor StatusColor = 0;
    std::string Caption;
    bool AliveVisible = false;
    bool MonitorOn = false;
    bool ConsoleOn = false;
};

TEST_F(TerminalLifecycleTest, ConnectRunsItsStepsInOrder)
{
    // RecvLoss is raised before the connect, so the test can see the connect clear it.
    LossFlags.RecvLoss = true; // raised before connecting: cleared by the connect
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected);
    EXPECT_FALSE(LossFlags.RecvLoss.load());
    // A pass before the interfaces open and one after, before any
    // recording starts.
    const std::vector<std::string> want = {"HideCompileStateAll",
                                           "Status1",
                                           "ProcessEvents",
                                           "ConnectAll",
                                           "ProcessEvents",
                                           "HideStatusAll",
                                           "MonitorUpdateIndicator",
                                           "ConsoleOnConnect",
                                           "StreamStartAll",
                                           "StartReceiveAll",
                                           "Status2",
                                           "EditTabOff"};
    EXPECT_EQ(Log, want);
    // A successful connect shows status 2 in 0x00FF00 with the alive indicator visible, and
    // disables the edit tab.
    EXPECT_EQ(StatusColor, 0x00FF00u);
    EXPECT_EQ(Caption, "Verbunden");
    EXPECT_TRUE(AliveVisible);
    ASSERT_NE(Terminal.TransmitThread, nullptr);
    EXPECT_TRUE(Terminal.TransmitThread->isRunning());
    ASSERT_NE(Terminal.Timer400, nullptr);
    EXPECT_TRUE(Terminal.Timer400->isActive());
    // The 400 ms timer drives the blink and the 100 ms timer drives the poll, as the later tests
    // show.
    EXPECT_EQ(Terminal.Timer400->interval(), 400);
    EXPECT_TRUE(Terminal.Timer100->isActive());
    EXPECT_EQ(Terminal.Timer100->interval(), 100);
}

TEST_F(TerminalLifecycleTest, ConnectTwiceDoesNothing)
{
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected);
    Log.clear();
    // A second Connect while connected returns before any hook runs.
    Terminal.Connect();
    EXPECT_TRUE(Log.empty());
}

// The hub is Busy during its own event passes, so a nested Connect is ignored and ConnectAll runs
// once.
TEST_F(TerminalLifecycleTest, ConnectDuringTheEventPassDoesNothing)
{
    int nested = 0;
    HubHooks.ProcessEvents = [&] {
        ++nested;
        EXPECT_TRUE(Terminal.Busy());
        Terminal.Connect(); // e.g. a second click that got through
    };
    Terminal.Connect();
    EXPECT_EQ(nested, 2); // the passes before and after the interfaces open
    EXPECT_TRUE(Terminal.Connected);
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "ConnectAll"), 1);
    EXPECT_FALSE(Terminal.Busy());
}

// When ConnectAll fails the hub stops: its disconnect handlers run once, then status 0 in gray,
// then interface page 4. Receiving never starts, and the edit tab is never disabled.
TEST_F(TerminalLifecycleTest, FailedConnectStopsAndShowsTheInterfacePage)
{
    Ports.ConnectResult = false;
    Terminal.Connect();
    EXPECT_FALSE(Terminal.Connected);
    EXPECT_EQ(Terminal.TransmitThread, nullptr);
    EXPECT_EQ(Caption, "Getrennt");
    EXPECT_EQ(StatusColor, 0xC0C0C0u);
    EXPECT_FALSE(AliveVisible);
    // Stop ran its handlers once, then status 0 and the interface page.
    const int stop = At("ConsoleOnDisconnect");
    ASSERT_GE(stop, 0);
    EXPECT_LT(At("ConnectAll"), stop);
    EXPECT_LT(stop, At("RefreshPending"));
    EXPECT_LT(At("RefreshPending"), At("CheckConnections"));
    EXPECT_LT(At("CheckConnections"), At("StreamStopAll"));
    EXPECT_LT(At("StreamStopAll"), At("Status0"));
    EXPECT_LT(At("Status0"), At("Page4"));
    EXPECT_EQ(At("EditTabOff"), -1);
    EXPECT_EQ(At("StartReceiveAll"), -1);
    EXPECT_FALSE(Terminal.Busy());
}

TEST_F(TerminalLifecycleTest, DisconnectWhileDisconnectedOnlyEnablesTheEditTab)
{
    // Disconnecting while not connected only re-enables the edit tab.
    Terminal.Disconnect();
    EXPECT_EQ(Log, (std::vector<std::string>{"EditTabOn"}));
}

// The edit tab is enabled first, and the interfaces close only after the transmit thread ended,
// which DisconnectAll checks. With monitor and console switched on, MonitorUpdate and ConsoleFlush
// run before the final connection check.
TEST_F(TerminalLifecycleTest, DisconnectSequence)
{
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected);
    MonitorOn = true;
    ConsoleOn = true;
    Log.clear();
    Terminal.Disconnect();
    EXPECT_FALSE(Terminal.Connected);
    EXPECT_EQ(Terminal.TransmitThread, nullptr);
    EXPECT_FALSE(Terminal.Timer400->isActive());
    EXPECT_FALSE(Terminal.Timer100->isActive());
    const std::vector<std::string> want = {
        "EditTabOn",      "DisconnectAll", "MonitorUpdateIndicator", "ConsoleOnDisconnect",
        "RefreshPending", "MonitorUpdate", "ConsoleFlush",           "CheckConnections",
        "StreamStopAll",  "Status0"};
    EXPECT_EQ(Log, want);
}

TEST_F(TerminalLifecycleTest, BlinkAlternatesWhiteAndBlack)
{
    // Starting from false, the toggles give white, black, white.
    Terminal.BlinkState = false;
    Terminal.ToggleBlink();
    Terminal.ToggleBlink();
    Terminal.ToggleBlink();
    EXPECT_EQ(AliveColors, (std::vector<TColor>{0xFFFFFF, 0x000000, 0xFFFFFF}));
}

// Runs the real timers on the event loop for at most 20 s: three blinks from the 400 ms timer and
// three MonitorUpdate calls from the 100 ms poll. ConsoleFlush stays absent because ConsoleIsOn
// answers false.
TEST_F(TerminalLifecycleTest, TimersRunWhileConnected)
{
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected);
    MonitorOn = true;
    QElapsedTimer t;
    t.start();
    // Both timers fire on the event loop: several blinks and polls.
    while ((AliveColors.size() < 3 || std::count(Log.begin(), Log.end(), "MonitorUpdate") < 3) &&
           t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_GE(AliveColors.size(), 3u);
    EXPECT_NE(AliveColors[0], AliveColors[1]);
    EXPECT_NE(AliveColors[1], AliveColors[2]);
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "ConsoleFlush"), 0); // console off
}

TEST_F(TerminalLifecycleTest, PollDisconnectsWhenTheLastLinkIsLost)
{
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected);

    // A lost link alone does not disconnect while AnyConnected is still true.
    Ports.Lost = true; // one lost, others still up
    Ports.Any = true;
    Terminal.PollTimer();
    EXPECT_TRUE(Terminal.Connected);

    Ports.Any = false; // the last one lost
    // Once no interface is left, the poll runs the full disconnect.
    Terminal.PollTimer();
    EXPECT_FALSE(Terminal.Connected);
    EXPECT_EQ(Terminal.TransmitThread, nullptr);
    EXPECT_EQ(Caption, "Getrennt");
}

// Same as the direct poll, but driven by Timer100, which is stopped once the hub disconnects.
TEST_F(TerminalLifecycleTest, PollFromTheRunningTimerDisconnects)
{
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected);
    Ports.Lost = true;
    Ports.Any = false;
    QElapsedTimer t;
    t.start();
    while (Terminal.Connected && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(Terminal.Connected);
    EXPECT_FALSE(Terminal.Timer100->isActive());
}

TEST_F(TerminalLifecycleTest, WithoutAnInterfaceListTheHubCountsAsConnected)
{
    // Without an interface list the connect still succeeds, but SendCommand answers false because
    // nothing routes.
    HubHooks.Ports = nullptr;
    Terminal.Connect();
    EXPECT_TRUE(Terminal.Connected);
    EXPECT_FALSE(Terminal.SendCommand(1, "#1F1;")); // goes nowhere
    Terminal.Disconnect();
    EXPECT_FALSE(Terminal.Connected);
}

TEST_F(TerminalLifecycleTest, BusyRefusesAConnect)
{
    // BeginBusy admits only one holder at a time. While busy, Connect is refused before any hook
    // runs, and EndBusy frees the hub for TearDown.
    ASSERT_TRUE(Terminal.BeginBusy()); // e.g. a connection test runs
    EXPECT_FALSE(Terminal.BeginBusy());
    Terminal.Connect();
    EXPECT_FALSE(Terminal.Connected);
    EXPECT_TRUE(Log.empty());
    Terminal.EndBusy();
}

} // namespace
