// The hub's connect attempt when the program starts to end in the middle of
// it (a signal, or a close of the main window that the attempt's event pass
// ran): from that moment on nothing more is opened or started, and what had
// started is stopped again. Each case sets TerminationRequested in one of
// the steps the attempt calls and checks the steps that ran, in order.

#include <algorithm>
#include <string>
#include <vector>

#include <QTimer>

#include <gtest/gtest.h>

#include "core/uLossFlags.h"
#include "core/uTerminal.h"
#include "core/uTransmitThread.h"
#include "test_files.h"

namespace
{

// Steps of the attempt as the hub calls them, by name, into Log; the step
// named in EndAt sets TerminationRequested after noting itself.
struct Steps {
    std::vector<std::string> Log;
    std::string EndAt;

    // EndAt names the step, or its n-th call as "step#n".
    void Note(const std::string &what)
    {
        Log.push_back(what);
        const auto calls = std::count(Log.begin(), Log.end(), what);
        if (what == EndAt || what + "#" + std::to_string(calls) == EndAt)
            TerminationRequested.store(true);
    }
};

class EndingPorts : public TPortListApi
{
public:
    explicit EndingPorts(Steps &steps) : S(steps) {}
    bool ConnectAll() override
    {
        S.Note("ConnectAll");
        return true;
    }
    void DisconnectAll() override { S.Note("DisconnectAll"); }
    void StartReceiveAll() override { S.Note("StartReceiveAll"); }
    void HideStatusAll() override {}
    bool CheckConnections() override { return false; }
    bool AnyConnected() override { return true; }
    void SendToAll(int, std::string_view) override {}
    bool IsChannelRouted(int) override { return true; }

private:
    Steps &S;
};

struct Case {
    const char *what;
    // The step in which the program starts to end; "" before the attempt.
    const char *endAt;
    // What the pass does besides: run the close, as the signal's notifier or
    // the main window's close handling would.
    bool passRunsTheClose;
    std::vector<std::string> steps;
};

class TerminalEndingTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        HubHooks = THubHooks{};
        HubHooks.Ports = &Ports;
        auto note = [this](const char *what) { return [this, what] { S.Note(what); }; };
        HubHooks.HideCompileStateAll = note("HideCompileStateAll");
        HubHooks.StreamStartAll = note("StreamStartAll");
        HubHooks.StreamStopAll = note("StreamStopAll");
        HubHooks.ConsoleOnConnect = note("ConsoleOnConnect");
        HubHooks.ConsoleOnDisconnect = note("ConsoleOnDisconnect");
        HubHooks.ProcessEvents = [this] {
            S.Note("ProcessEvents");
            if (GetParam().passRunsTheClose)
                Terminal.Disconnect();
        };
        HubHooks.ShowStatus = [this](int s, TColor, std::string_view, bool) {
            S.Note("Status" + std::to_string(s));
        };
        HubHooks.SetEditTabEnabled = [this](bool on) { S.Note(on ? "EditTabOn" : "EditTabOff"); };
        HubHooks.SelectPage = [this](int i) { S.Note("Page" + std::to_string(i)); };
        LossFlags.Reset();
        TerminationRequested.store(false);
    }
    void TearDown() override
    {
        TerminationRequested.store(false);
        Terminal.Disconnect();
        HubHooks = THubHooks{};
        LossFlags.Reset();
    }

    Steps S;
    EndingPorts Ports{S};
};

} // namespace

TEST_P(TerminalEndingTest, NothingStartsAfterTheProgramBeginsToEnd)
{
    const Case &c = GetParam();
    S.EndAt = c.endAt;
    if (S.EndAt.empty())
        TerminationRequested.store(true);

    Terminal.Connect();

    EXPECT_EQ(S.Log, c.steps);
    EXPECT_FALSE(Terminal.Connected.load());
    EXPECT_FALSE(Terminal.Busy());
    EXPECT_EQ(Terminal.TransmitThread, nullptr);
    EXPECT_TRUE(!Terminal.Timer400 || !Terminal.Timer400->isActive());
    EXPECT_TRUE(!Terminal.Timer100 || !Terminal.Timer100->isActive());
    // Nothing queued is ever sent: the hub is not connected.
    EXPECT_FALSE(Terminal.SendCommand(7, "#7F1;"));

    // A later attempt (a connect button while the window still shows) does
    // nothing at all.
    S.Log.clear();
    Terminal.Connect();
    EXPECT_TRUE(S.Log.empty());
    EXPECT_FALSE(Terminal.Connected.load());
}

INSTANTIATE_TEST_SUITE_P(
    Moments, TerminalEndingTest,
    ::testing::Values(
        Case{"before the attempt", "", false, {}},
        // The pass runs the close (which finds nothing connected) and
        // nothing is opened after it.
        Case{"in the event pass, which runs the close",
             "ProcessEvents",
             true,
             {"HideCompileStateAll", "Status1", "ProcessEvents", "EditTabOn", "Status0"}},
        Case{"in the event pass, the close still to come",
             "ProcessEvents",
             false,
             {"HideCompileStateAll", "Status1", "ProcessEvents", "Status0"}},
        // The interfaces that opened close again; neither recording nor
        // streaming starts, and the interface page is not shown.
        Case{"while the interfaces open",
             "ConnectAll",
             false,
             {"HideCompileStateAll", "Status1", "ProcessEvents", "ConnectAll", "ProcessEvents",
              "DisconnectAll", "ConsoleOnDisconnect", "StreamStopAll", "Status0"}},
        // A close that the window system delivered while the last interface
        // opened is seen in the pass after the opens, before any recording.
        Case{"in the pass after the interfaces opened, which runs the close",
             "ProcessEvents#2",
             true,
             {"HideCompileStateAll", "Status1", "ProcessEvents", "EditTabOn", "ConnectAll",
              "ProcessEvents", "EditTabOn", "DisconnectAll", "ConsoleOnDisconnect", "StreamStopAll",
              "Status0"}},
        Case{"while console recording starts",
             "ConsoleOnConnect",
             false,
             {"HideCompileStateAll", "Status1", "ProcessEvents", "ConnectAll", "ProcessEvents",
              "ConsoleOnConnect", "EditTabOn", "DisconnectAll", "ConsoleOnDisconnect",
              "StreamStopAll", "Status0"}},
        Case{"while the streaming instruments start",
             "StreamStartAll",
             false,
             {"HideCompileStateAll", "Status1", "ProcessEvents", "ConnectAll", "ProcessEvents",
              "ConsoleOnConnect", "StreamStartAll", "EditTabOn", "DisconnectAll",
              "ConsoleOnDisconnect", "StreamStopAll", "Status0"}}),
    [](const ::testing::TestParamInfo<Case> &info) { return TestCaseName(info.param.what); });
