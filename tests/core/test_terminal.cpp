// Channel hub: frame processing, reader evaluation, registration, value reset
// and the send answer.

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/uLossFlags.h"
#include "core/uTerminal.h"

namespace
{

// Reader instruments are opaque to the hub; any distinct address will do.
struct FakeElement {
    int Id;
};
// Gives each fake a distinct TDWElement pointer. These tests only store and compare the pointer
// and never dereference it.
TDWElement *AsElement(FakeElement &e)
{
    return reinterpret_cast<TDWElement *>(&e);
}

struct Eval {
    TDWElement *Element;
    double SeenValue; // value of channel 1 as the reader saw it
    std::string SeenText;
};

// The hub hooks are plain callbacks that receive only the element, so the recorders reach the hub
// and their logs through these globals. SetUp resets them for each test.
TTerminal *gHub = nullptr;
std::vector<Eval> gCalcs;
std::vector<Eval> gPasses;
std::vector<std::string> gConsole;
bool gConsoleOn = false;

// Reads channel 1 at the moment of the call, so a test can see whether the new value was stored
// before the readers were evaluated.
void RecordCalc(TDWElement *e)
{
    gCalcs.push_back({e, gHub->Channels[1].Value, {}});
}
// Text counterpart of RecordCalc, called through the PassString hook for S frames.
void RecordPass(TDWElement *e)
{
    gPasses.push_back({e, 0, gHub->Channels[1].Text});
}

class TerminalTest : public ::testing::Test
{
protected:
    // HubHooks is global, so it is reset to defaults first and then given the recorders.
    // ConsolePut reports false while gConsoleOn is off, which the hub passes on as the frame not
    // being taken.
    void SetUp() override
    {
        Hub = std::make_unique<TTerminal>();
        gHub = Hub.get();
        gCalcs.clear();
        gPasses.clear();
        gConsole.clear();
        gConsoleOn = false;
        HubHooks = THubHooks{};
        HubHooks.Calculate = RecordCalc;
        HubHooks.PassString = RecordPass;
        HubHooks.ConsolePut = [](std::string_view t) {
            if (!gConsoleOn)
                return false;
            gConsole.emplace_back(t);
            return true;
        };
    }
    // Clears the hooks so that no callback tied to this fixture outlives the test in the global.
    void TearDown() override
    {
        HubHooks = THubHooks{};
        gHub = nullptr;
    }

    std::unique_ptr<TTerminal> Hub;
};

// Marks every channel so that a dropped frame is visible as "nothing changed".
void MarkChannels(TTerminal &hub)
{
    // -777 and "old" are sentinels. Any channel that still holds both was left untouched by the
    // frame.
    for (int ch = 0; ch < ChannelCount; ++ch) {
        hub.Channels[ch].Value = -777;
        hub.Channels[ch].Text = "old";
    }
}

// A text frame must leave Value at the sentinel, and a number frame must leave Text there, because
// the two are stored independently.
struct FrameCase {
    const char *Frame;
    int Channel;                // -1: the frame is dropped
    bool IsText = false;        // expected text (else number)
    double Number = 0;          // expected number
    const char *Text = nullptr; // expected text
};

// The table shows the frame rules. A frame is exactly '#', a channel of 1 to 3 digits (leading
// zeros allowed, no sign, 0..999), an upper-case F or S, a payload and ';', with nothing outside.
// F takes a decimal comma or point, a sign and an exponent. F rejects spaces, a second point, inf,
// nan, overflow (1E400) or an empty payload. S keeps the rest verbatim, including spaces, 'F',
// 'S', UTF-8 bytes or nothing.
const FrameCase kFrames[] = {
    {"#5F12,3;", 5, false, 12.3, nullptr},
    {"#5F12.3;", 5, false, 12.3, nullptr},
    {"#5F1.2.3;", -1},
    {"#999F1;", 999, false, 1, nullptr},
    {"#1000F1;", -1},
    {"#-5F1;", -1},
    {"#007S x;", 7, true, 0, " x"},
    {"#005F1;", 5, false, 1, nullptr},
    {"#5F;", -1},
    {"#5S;", 5, true, 0, ""},
    {"#5F1", -1},
    {"5F1;", -1},
    {" #5F1;", -1},
    {"#5F1; ", -1},
    {"", -1},
    {"#", -1},
    {";", -1},
    {"#;", -1},
    {"#F1;", -1},
    {"#S;", -1},
    {"#5f1;", -1},
    {"#0005F7;", -1},
    {"#1SF;", 1, true, 0, "F"},
    {"#12S3F4;", 12, true, 0, "3F4"},
    {"#1F2F3;", -1},
    {"#5F 12;", -1},
    {"#5F12 ;", -1},
    {"#5Finf;", -1},
    {"#5Fnan;", -1},
    {"#5F1e3;", 5, false, 1000, nullptr},
    {"#5F-2,5;", 5, false, -2.5, nullptr},
    {"#5F1E400;", -1},
    {"#5x1;", -1},
    {"#5 F1;", -1},
    {"# 5F1;", -1},
    {"#+5F1;", -1},
    {"#17S Pumpe an;", 17, true, 0, " Pumpe an"},
    {"#5SS;", 5, true, 0, "S"},
    {"#99S\xC3\xA4\xC3\xB6;", 99, true, 0, "\xC3\xA4\xC3\xB6"},
};

TEST_F(TerminalTest, FrameTable)
{
    for (const FrameCase &c : kFrames) {
        SCOPED_TRACE(c.Frame);
        MarkChannels(*Hub);
        // ok starts true, so the expected false shows that the call actually wrote it.
        bool ok = true;
        Hub->ProcessCommand(c.Frame, nullptr, true, ok);
        EXPECT_FALSE(ok); // no readers registered
        for (int ch = 0; ch < ChannelCount; ++ch) {
            const TKanal &k = Hub->Channels[ch];
            // The ASSERTs inside the loop end the test at the first stray write, rather than
            // flooding the output for every channel.
            if (ch != c.Channel) {
                ASSERT_EQ(k.Value, -777) << "channel " << ch;
                ASSERT_EQ(k.Text, "old") << "channel " << ch;
            } else if (c.IsText) {
                EXPECT_EQ(k.Text, c.Text);
                EXPECT_EQ(k.Value, -777);
            } else {
                EXPECT_DOUBLE_EQ(k.Value, c.Number);
                EXPECT_EQ(k.Text, "old");
            }
        }
    }
}

TEST_F(TerminalTest, OverlongFrameIsStillAHubFrame)
{
    // The 255-byte bound belongs to the framers; the hub takes what it gets.
    std::string f = "#3S" + std::string(300, 'a') + ";";
    // Uses the overload without the ok argument.
    Hub->ProcessCommand(f, nullptr, true);
    EXPECT_EQ(Hub->Channels[3].Text.size(), 300u);
}

struct FilterCase {
    const char *Frame;
    int Channel;
    bool WithPort;
    bool FilterOn;
    bool Stored;
};

TEST_F(TerminalTest, ChannelFilterOfTheReceivingPort)
{
    // The filter applies only when a receiving port is given and its filter is on. Channels below
    // 50 always pass (49 with a 100..200 range). The bounds 100 and 200 are inclusive, and text
    // frames are filtered like numbers.
    const FilterCase cases[] = {
        {"#60F1;", 60, true, true, false},   {"#49F1;", 49, true, true, true},
        {"#150F1;", 150, true, true, true},  {"#100F1;", 100, true, true, true},
        {"#200F1;", 200, true, true, true},  {"#201F1;", 201, true, true, false},
        {"#99S t;", 99, true, true, false},  {"#60F1;", 60, false, true, true},
        {"#49F1;", 49, false, true, true},   {"#150F1;", 150, false, true, true},
        {"#201F1;", 201, false, true, true}, {"#60F1;", 60, true, false, true},
        {"#999F1;", 999, true, false, true},
    };
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(std::string(c.Frame) + (c.WithPort ? " port" : " no port") +
                     (c.FilterOn ? " filter on" : " filter off"));
        MarkChannels(*Hub);
        TChannelFilter port;
        port.FilterActive = c.FilterOn;
        port.FilterLow = 100;
        port.FilterHigh = 200;
        Hub->ProcessCommand(c.Frame, c.WithPort ? &port : nullptr, true);
        const TKanal &k = Hub->Channels[c.Channel];
        // Stored is derived from the sentinels, so a number or a text write both count.
        const bool stored = k.Value != -777 || k.Text != "old";
        EXPECT_EQ(stored, c.Stored);
    }
}

// With Low above High no channel lies in the range. Only the channels below 50 still pass: 49
// passes and 50 does not.
TEST_F(TerminalTest, InvertedFilterRangePassesOnlyBroadcastChannels)
{
    TChannelFilter port;
    port.FilterActive = true;
    port.FilterLow = 300;
    port.FilterHigh = 100;
    EXPECT_TRUE(port.PassesFilter(0));
    EXPECT_TRUE(port.PassesFilter(49));
    EXPECT_FALSE(port.PassesFilter(50));
    EXPECT_FALSE(port.PassesFilter(200));
    EXPECT_FALSE(port.PassesFilter(999));
}

// A channel 0 frame hands everything between "#0" (leading zeros included) and ';' to ConsolePut
// unparsed, and ok is ConsolePut's answer. Channel 0 is never stored, and its registered reader is
// never evaluated.
TEST_F(TerminalTest, ChannelZeroGoesToTheConsoleOnly)
{
    MarkChannels(*Hub);
    FakeElement e{1};
    Hub->AddReader(0, AsElement(e));

    bool ok = true;
    Hub->ProcessCommand("#0S Hallo;", nullptr, true, ok);
    EXPECT_FALSE(ok); // console off
    EXPECT_TRUE(gConsole.empty());

    gConsoleOn = true;
    Hub->ProcessCommand("#0S Hallo;", nullptr, true, ok);
    EXPECT_TRUE(ok);
    Hub->ProcessCommand("#000F12,5;", nullptr, true, ok);
    EXPECT_TRUE(ok);
    Hub->ProcessCommand("#0Fxyz;", nullptr, true, ok); // not parsed on channel 0
    EXPECT_TRUE(ok);
    // "#000F12,5;" arrives as "F12,5", which shows the leading zeros are consumed as part of the
    // channel number.
    EXPECT_EQ(gConsole, (std::vector<std::string>{"S Hallo", "F12,5", "Fxyz"}));

    EXPECT_EQ(Hub->Channels[0].Value, -777);
    EXPECT_EQ(Hub->Channels[0].Text, "old");
    EXPECT_TRUE(gCalcs.empty());
    EXPECT_TRUE(gPasses.empty());

    // Without a console at all nothing is taken.
    HubHooks.ConsolePut = nullptr;
    Hub->ProcessCommand("#0S x;", nullptr, true, ok);
    EXPECT_FALSE(ok);
}

// A reader added twice is kept once, and readers are evaluated in the order they were registered.
// F frames go to Calculate and S frames go to PassString.
TEST_F(TerminalTest, ReadersAreEvaluatedInOrderWithTheNewValue)
{
    FakeElement a{1}, b{2};
    Hub->AddReader(1, AsElement(a));
    Hub->AddReader(1, AsElement(b));
    Hub->AddReader(1, AsElement(a)); // input names the channel twice

    bool ok = false;
    Hub->ProcessCommand("#1F42;", nullptr, true, ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(gCalcs.size(), 2u);
    EXPECT_EQ(gCalcs[0].Element, AsElement(a));
    EXPECT_EQ(gCalcs[1].Element, AsElement(b));
    // The reader already sees 42, so the value is stored before any reader is evaluated.
    EXPECT_EQ(gCalcs[0].SeenValue, 42);
    EXPECT_TRUE(gPasses.empty());

    gCalcs.clear();
    Hub->ProcessCommand("#1S hi;", nullptr, true, ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(gCalcs.empty());
    ASSERT_EQ(gPasses.size(), 2u);
    EXPECT_EQ(gPasses[0].Element, AsElement(a));
    EXPECT_EQ(gPasses[0].SeenText, " hi");
}

TEST_F(TerminalTest, NoNotifyStoresWithoutEvaluating)
{
    FakeElement a{1};
    Hub->AddReader(1, AsElement(a));
    bool ok = true;
    // With the notify argument false the value is still stored, no hook runs, and ok stays false.
    Hub->ProcessCommand("#1F7;", nullptr, false, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Hub->Channels[1].Value, 7);
    Hub->ProcessCommand("#1S t;", nullptr, false, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Hub->Channels[1].Text, " t");
    EXPECT_TRUE(gCalcs.empty());
    EXPECT_TRUE(gPasses.empty());
}

TEST_F(TerminalTest, DroppedNumberEvaluatesNobody)
{
    FakeElement a{1};
    Hub->AddReader(5, AsElement(a));
    bool ok = true;
    // A frame that fails to parse stores nothing, and the readers of its channel are not
    // evaluated.
    Hub->ProcessCommand("#5F1.2.3;", nullptr, true, ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(gCalcs.empty());
}

TEST_F(TerminalTest, ChannelWithoutReadersStoresAndAnswersFalse)
{
    bool ok = true;
    // ok false only means no reader was evaluated; the value is stored anyway.
    Hub->ProcessCommand("#8F3;", nullptr, true, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Hub->Channels[8].Value, 3);
}

// Both reader and writer registration ignore duplicates. Only a reader sets Used. ClearReaders
// leaves Used and the writers alone. ClearValues zeroes Value but keeps Text. ResetChannels drops
// readers and Used but also keeps Text.
TEST_F(TerminalTest, RegistrationAndReset)
{
    FakeElement a{1}, b{2};
    Hub->AddReader(3, AsElement(a));
    Hub->AddReader(3, AsElement(a));
    Hub->AddWriter(3, AsElement(b));
    Hub->AddWriter(3, AsElement(b));
    Hub->AddWriter(4, AsElement(b));
    EXPECT_EQ(Hub->Channels[3].Readers.Count, 1);
    EXPECT_EQ(Hub->Channels[3].Writers.Count, 1);
    EXPECT_TRUE(Hub->Channels[3].Used);
    EXPECT_FALSE(Hub->Channels[4].Used); // a writer does not mark the channel used

    Hub->ClearReaders();
    EXPECT_EQ(Hub->Channels[3].Readers.Count, 0);
    EXPECT_EQ(Hub->Channels[3].Writers.Count, 1);
    EXPECT_TRUE(Hub->Channels[3].Used);
    Hub->ClearWriters();
    EXPECT_EQ(Hub->Channels[3].Writers.Count, 0);

    Hub->ProcessCommand("#3F9;", nullptr, true);
    Hub->ProcessCommand("#3S keep;", nullptr, true);
    Hub->ClearValues();
    EXPECT_EQ(Hub->Channels[3].Value, 0);
    EXPECT_EQ(Hub->Channels[3].Text, " keep");

    Hub->AddReader(3, AsElement(a));
    Hub->ResetChannels();
    EXPECT_EQ(Hub->Channels[3].Readers.Count, 0);
    EXPECT_FALSE(Hub->Channels[3].Used);
    EXPECT_EQ(Hub->Channels[3].Text, " keep");
}

TEST_F(TerminalTest, EvaluateLockedHoldsTheReceiveLock)
{
    // Statics let the captureless lambda reach the hub. try_lock runs on a second thread because
    // calling it on a std::mutex the calling thread already owns is undefined behaviour.
    static TTerminal *hub = nullptr;
    static bool lockedDuringEval = false;
    hub = Hub.get();
    HubHooks.Calculate = [](TDWElement *) {
        // The receive lock is held: another thread cannot take it now.
        std::thread t([] { lockedDuringEval = !hub->ReceiveLock.try_lock(); });
        t.join();
    };
    FakeElement a{1};
    Hub->EvaluateLocked(AsElement(a));
    EXPECT_TRUE(lockedDuringEval);
    EXPECT_TRUE(Hub->ReceiveLock.try_lock()); // released afterwards
    Hub->ReceiveLock.unlock();
}

// The holder takes ReceiveLock before the try starts, which the taken promise guarantees. The try
// must give up after about its 100 ms bound without calling Calculate. Once released, the same
// call evaluates under the lock and returns true.
TEST_F(TerminalTest, TryEvaluateForGivesUpOnAHeldReceiveLockAndEvaluatesUnderAFreeOne)
{
    using namespace std::chrono;
    FakeElement a{1};
    std::promise<void> taken, release;
    std::thread holder([&] {
        std::lock_guard<std::mutex> g(Hub->ReceiveLock);
        taken.set_value();
        // Let go after a minute at the latest, so a try that blocks fails,
        // not hangs.
        release.get_future().wait_for(seconds(60));
    });
    taken.get_future().wait();
    const auto start = steady_clock::now();
    const bool got = Hub->TryEvaluateFor(AsElement(a), milliseconds(100));
    const auto waited = steady_clock::now() - start;
    // The release is set before the join so that the holder thread can exit.
    release.set_value();
    holder.join();
    EXPECT_FALSE(got);
    EXPECT_TRUE(gCalcs.empty());
    // It waited for the bound, not for the holder (far beyond what a busy
    // machine adds to the bound).
    EXPECT_GE(waited, milliseconds(90));
    EXPECT_LT(waited, seconds(30));

    EXPECT_TRUE(Hub->TryEvaluateFor(AsElement(a), milliseconds(100)));
    ASSERT_EQ(gCalcs.size(), 1u);
    EXPECT_EQ(gCalcs[0].Element, AsElement(a));
    EXPECT_TRUE(Hub->ReceiveLock.try_lock()); // released afterwards
    Hub->ReceiveLock.unlock();
}

TEST_F(TerminalTest, SendWhileDisconnectedQueuesNothing)
{
    bool routed = true;
    // While disconnected, routed comes back false and nothing enters the queue, so SwapBuffers
    // finds nothing to swap.
    Hub->SendCommand(1, "#1F1;", routed);
    EXPECT_FALSE(routed);
    EXPECT_FALSE(Hub->SendQueue.SwapBuffers());
}

// A list of interfaces as the hub sees it, answering routing questions with
// one filter and counting what is sent.
class FakePorts : public TPortListApi
{
public:
    // Any gates both AnyConnected and the routing answer. IsChannelRouted applies the same
    // PassesFilter rule that the hub uses for receiving.
    bool ConnectResult = true;
    bool Any = true;
    TChannelFilter Filter;
    bool ConnectAll() override { return ConnectResult; }
    void DisconnectAll() override {}
    void StartReceiveAll() override {}
    void HideStatusAll() override {}
    bool CheckConnections() override { return false; }
    bool AnyConnected() override { return Any; }
    void SendToAll(int, std::string_view) override {}
    bool IsChannelRouted(int channel) override { return Any && Filter.PassesFilter(channel); }
};

// SendCommand answers whether any interface would route the channel. Channel 10 passes because it
// is below 50, and 60 is outside 100..200. Queuing is independent of that answer.
TEST_F(TerminalTest, SendAnswerIsTheRoutingQuestion)
{
    FakePorts ports;
    ports.Filter.FilterActive = true;
    ports.Filter.FilterLow = 100;
    ports.Filter.FilterHigh = 200;
    HubHooks.Ports = &ports;
    // Connected is set directly because no connect ran.
    Hub->Connected = true; // as after a connect, without the threads

    EXPECT_FALSE(Hub->SendCommand(60, "#60F1;"));
    EXPECT_TRUE(Hub->SendCommand(150, "#150F1;"));
    EXPECT_TRUE(Hub->SendCommand(10, "#10F1;"));
    ports.Any = false;
    EXPECT_FALSE(Hub->SendCommand(10, "#10F1;"));

    // Every one of them was queued, routed or not.
    ASSERT_TRUE(Hub->SendQueue.SwapBuffers());
    std::vector<std::pair<std::string, int>> got;
    std::string s;
    int ch = 0;
    // Get yields the frames with their channels in the order they were sent.
    while (Hub->SendQueue.Get(s, ch))
        got.emplace_back(s, ch);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{
                       {"#60F1;", 60}, {"#150F1;", 150}, {"#10F1;", 10}, {"#10F1;", 10}}));
    Hub->Connected = false;
}

// The queue holds 101 frames. The 102nd is not queued and raises SendLoss instead. LossFlags is
// global, so it is cleared before and after.
TEST_F(TerminalTest, SendQueueOverflowRaisesSendLoss)
{
    LossFlags.SendLoss = false;
    Hub->Connected = true;
    // Frames "#1F0;" to "#1F100;" fill the queue exactly.
    for (int i = 0; i < 101; ++i)
        Hub->SendCommand(1, "#1F" + std::to_string(i) + ";");
    EXPECT_FALSE(LossFlags.SendLoss.load());
    bool routed = true;
    Hub->SendCommand(1, "#1F101;", routed); // the 102nd
    EXPECT_FALSE(routed);                   // no interface: answer stays the routing answer
    EXPECT_TRUE(LossFlags.SendLoss.load());
    ASSERT_TRUE(Hub->SendQueue.SwapBuffers());
    int n = 0;
    std::string s;
    int ch = 0;
    while (Hub->SendQueue.Get(s, ch))
        EXPECT_EQ(s, "#1F" + std::to_string(n++) + ";");
    // Only the 101 accepted frames come out, numbered 0 to 100.
    EXPECT_EQ(n, 101);
    Hub->Connected = false;
    LossFlags.SendLoss = false;
}

} // namespace
