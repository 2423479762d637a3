// What the user types while the real program works through a step, under a
// real X server with openbox: a click on the tab of a sheet of 20,000 LEDs,
// then at once Ctrl+O, a file name and Return typed while the sheet is being
// shown: once the show is over the open dialog comes up, takes the name
// typed and opens that file.

#include "test_wait.h"
#include "x_start.h"

#include <gtest/gtest.h>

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

} // namespace

TEST_F(XTypedInStep, CtrlOAndAFileNameTypedDuringASheetsShowOpenThatFile)
{
    TStart s(&WithALargeSecondSheet);
    ASSERT_TRUE(s.Start(TPointer::OverTheSheet));
    ASSERT_TRUE(s.HoldAt(TMoment::FirstFrame));
    Resume(s.Pid());
    // The start is over once the clock's frames keep coming.
    std::string frame;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(s.peer.Receive(frame, TStart::LongLimitMs)) << s.app.Errors();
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
