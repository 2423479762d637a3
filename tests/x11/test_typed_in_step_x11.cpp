// What the user types while the real program works through a step, under a
// real X server with openbox: a click on the tab of a sheet of 20,000 LEDs,
// then at once Ctrl+O, a file name and Return typed while the sheet is being
// shown: once the show is over the open dialog comes up, takes the name
// typed and opens that file.
// And a text typed into the field of a text sender or a numeric entry on
// the run page while a frame chooses a sheet of 20,000 LEDs through an
// LED's `sheet` input: the field takes the whole text, Return sends it, and
// the sheet is shown after it. The run page's "Ausgang" field, which stays
// in view, holds no selection: the sheet is shown while the user types, and
// what was typed during its show still goes to the field, whole and in
// order.

#include "test_wait.h"
#include "x_start.h"

#include "x_window_places.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace
{

// The second sheet's tab, at the bottom of the window.
const QPoint SecondTab(160, 513);
constexpr int LargeSheetLeds = 20000;

std::string WithALargeSecondSheet(int localPort, int peerPort)
{
    std::string leds;
    for (int i = 0; i < LargeSheetLeds; ++i)
        leds += "DWLED\nsource \"#" + std::to_string(1 + i % 900) + "\"\n" + PilePlace();
    return StartProject(localPort, peerPort, 0) + "DWSHEET\nname \"B\"\n" + leds;
}

class XTypedInStep : public ::testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_X_SERVER(); }
};

// ---- a field on the sheet while a frame chooses a large sheet ----

// A field of a control on the start sheet, the text typed into it before
// and after the frame that chooses the large sheet, and the frame it sends.
struct TFieldRow {
    const char *Name;
    const char *Control;  // its section in the project, with its text; none for the ribbon
    QRect Field;          // its entry field in the window
    const char *FirstKey; // typed after the click, before the text
    const char *Before;
    const char *After;
    const char *Sent;
};

const TFieldRow FieldRows[] = {
    {"text_sender", "DWSTRINGSEND\nsource \"#40\"\nedittext \"h\"\n",
     QRect(305, TopPanel + 25, 150, 30), "End", "ell", "o", "#40Shello;"},
    {"numeric_entry", "DWNUMERICOUT\nsource \"#41\"\nedittext \"1\"\n",
     QRect(305, TopPanel + 25, 120, 30), "End", "23", "5", "#41F1235;"},
    {"send_simulation", "", SendSimulationField, "ctrl+a", "#25Shell", "o;", "#25Shello;"},
};

// Sheet A, the start sheet, holds the control (from the sheet's x = 300,
// y = 20, 200 by 40) and an LED that reads `sheet(#30)`; sheet B is small,
// sheet C holds 20,000 LEDs and is blue.
constexpr QRgb ColourC = qRgb(0x00, 0x00, 0xFF);
const QRect SheetView(200, TopPanel + 100, 100, 100);

std::string FieldProject(const TFieldRow &r, int localPort, int peerPort)
{
    std::string leds;
    for (int i = 0; i < LargeSheetLeds; ++i)
        leds += "DWLED\nsource \"#" + std::to_string(1 + i % 900) + "\"\n" + PilePlace();
    const std::string control =
        *r.Control ? std::string(r.Control) + "position x=300 y=20\nsize x=200 y=40\n" : "";
    return StartProject(localPort, peerPort, 0) +
           "DWLED\nsource \"sheet(#30)\"\nposition x=0 y=0\nsize x=30 y=30\n" + control +
           "DWSHEET\nname \"B\"\nDWLED\nposition x=100 y=100\n" +
           "DWSHEET\nname \"C\"\nbckColor $00FF0000\n" + leds;
}

// CPU time the GUI thread has used, in nanoseconds; -1 when gone.
long long GuiThreadNs(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                     "/schedstat");
    long long ns = -1;
    return in >> ns ? ns : -1;
}

// Waits until the GUI thread has used some CPU time since `before` (ns) and
// has begun a show (ShowBegunNs) or gone back to waiting; false when the
// program ended or did neither within the limit.
constexpr long long ShowBegunNs = 20'000'000;
bool BusyOrDone(pid_t pid, long long before)
{
    return WaitUntil(
        [&] {
            const long long used = GuiThreadNs(pid) - before;
            return used >= ShowBegunNs || (used > 0 && WaitingIn(pid, pid) >= 0);
        },
        TStart::LongLimitMs);
}

class XFieldInSheetChoice : public XRowTest<TFieldRow>
{
};

} // namespace

TEST_F(XTypedInStep, CtrlOAndAFileNameTypedDuringASheetsShowOpenThatFile)
{
    TStart s(&WithALargeSecondSheet);
    ASSERT_TRUE(s.StartAndWaitForClock(10));
    s.Files().Drain();
    const std::size_t before = s.Files().Seen.size();
    XSession::Click(s.Window, SecondTab.x(), SecondTab.y());
    XSession::Run({"xdotool", "key", "ctrl+o"});
    XSession::Run({"xdotool", "type", "--delay", "20", "p.dash"});
    XSession::Run({"xdotool", "key", "Return"});
    const auto opened = [&] {
        s.Files().Drain();
        for (std::size_t k = before; k < s.Files().Seen.size(); ++k)
            if (s.Files().Seen[k].Name == "p.dash" && (s.Files().Seen[k].Mask & IN_OPEN))
                return true;
        return false;
    };
    EXPECT_TRUE(WaitUntil(opened, TStart::LongLimitMs))
        << "the name typed opened nothing: " << s.app.Errors();
    s.app.Stop();
}

TEST_P(XFieldInSheetChoice, TheWholeTextIsSentThenTheSheetIsShown)
{
    const TFieldRow &r = GetParam();
    TStart s([&r](int localPort, int peerPort) { return FieldProject(r, localPort, peerPort); });
    ASSERT_TRUE(s.StartAndWaitForClock(10));
    std::string frame;
    // The field clicked, the first part of the text typed (at its end, or
    // in place of all it holds); the frame once the program has taken them.
    XSession::Click(s.Window, r.Field.center().x(), r.Field.center().y());
    XSession::Run({"xdotool", "key", r.FirstKey});
    const long long typed = GuiThreadNs(s.Pid());
    XSession::Run({"xdotool", "type", "--delay", "30", r.Before});
    ASSERT_TRUE(BusyOrDone(s.Pid(), typed)) << s.app.Errors();
    XPixels x(XSession::Display());
    const long long before = GuiThreadNs(s.Pid());
    ASSERT_TRUE(s.peer.SendTo(s.Port(), "#30F3;"));
    ASSERT_TRUE(BusyOrDone(s.Pid(), before)) << s.app.Errors();
    XSession::Run({"xdotool", "type", "--delay", "30", r.After});
    XSession::Run({"xdotool", "key", "Return"});
    // The clock's frames keep coming: the wait has a limit of its own.
    const bool sent =
        WaitUntil([&] { return s.peer.Receive(frame, ReplyLimitMs) && frame == r.Sent; },
                  TStart::LongLimitMs);
    EXPECT_TRUE(sent) << "the last frame the peer got: " << frame << " " << s.app.Errors();
    // Sheet C is shown after it.
    const QImage shown = WaitForPicture([&] { return x.Grab(s.Window.toULong()); },
                                        [](const QImage &img) {
                                            return CountColour(img, ColourC, SheetView) ==
                                                   SheetView.width() * SheetView.height();
                                        },
                                        ReplyLimitMs);
    EXPECT_EQ(CountColour(shown, ColourC, SheetView), SheetView.width() * SheetView.height())
        << "sheet C is not shown";
    s.app.Stop();
}

INSTANTIATE_TEST_SUITE_P(Rows, XFieldInSheetChoice, ::testing::ValuesIn(FieldRows),
                         [](const auto &info) { return std::string(info.param.Name); });
