// The button and the send path that every control instrument shares: what
// each mode sends over a TCP client on loopback, the send results with the
// colours of their animation, the caption and the mode-dependent keys.

#include "instrument_test_support.h"

#include "core/uNumText.h"
#include "elements/uDynaFunctionManager.h"
#include "files/uFileSet.h"
#include "instruments/control/uDWButton.h"
#include "interfaces/uTCPConnectionPort.h"

#include <QPushButton>
#include <QTest>

#include <limits>

namespace
{

// Each test gets a fresh button from the fixture's Make, with its source set to "#5". That is why
// every expected frame below starts with "#5" unless a test sets another source.
class Button : public InstrumentFixture
{
protected:
    TDWButton *B = nullptr;

    void SetUp() override
    {
        InstrumentFixture::SetUp();
        B = Make<TDWButton>("TDWButton");
        ASSERT_NE(B, nullptr);
        B->SetSource("#5");
    }
    // The flag is passed unchanged to ConnectNewPeer. Only the test with channel "#60" sets it,
    // and there that channel reaches no interface.
    void Connect(bool filter = false) { ConnectNewPeer(filter); }
    void ExpectReceived(const std::string &expected) { ExpectPeerGot(expected); }
    void Click(Qt::MouseButton button = Qt::LeftButton)
    {
        // The point (10, 10) lies inside the push button's 90x40 area shown in Defaults, so the
        // click lands on the button and not on the frame around it.
        QTest::mouseClick(B->PushButton, button, Qt::NoModifier, QPoint(10, 10));
    }
    // The colours of the animation bars on the button, oldest first.
    std::vector<TColor> BarColours() const { return InstrumentFixture::BarColours(B); }
};

// Short aliases so the expected bar vectors read as colours.
constexpr TColor Green = BarGreen, Yellow = BarYellow, Red = BarRed;

} // namespace

TEST_F(Button, Defaults)
{
    EXPECT_EQ(B->TypeNumber, 8);
    EXPECT_EQ(B->TypeName, "DWButton");
    EXPECT_EQ(B->InputKind, ikOutputChannel);
    EXPECT_EQ(B->size(), QSize(100, 50));
    EXPECT_EQ(B->Denom, "Taster");
    EXPECT_TRUE(B->ShowDenom);
    EXPECT_TRUE(B->ShowAnim);
    EXPECT_EQ(B->GetBckGndColor(), 0x707070u);
    EXPECT_EQ(B->PushButton->geometry(), QRect(5, 5, 90, 40));
    EXPECT_EQ(B->PushButton->text(), QStringLiteral("Taster"));
}

TEST_F(Button, StandardClickSendsOneAndShowsGreen)
{
    Connect();
    Click();
    EXPECT_EQ(BarColours(), std::vector<TColor>{Green});
    // Standard mode sends the value 1 to the source channel and nothing on release. One click
    // gives exactly one frame.
    ExpectReceived("#5F1;");
    EXPECT_EQ(B->LastSendResult, SendResultAccepted);
    // Only the left button clicks.
    Click(Qt::RightButton);
    ExpectReceived("#5F1;");
}

TEST_F(Button, DoubleNotifySendsOnPressAndReleaseForAnyMouseButton)
{
    B->SetMode(TDWButton::bmDoubleNotify);
    Connect();
    Click();
    // A click is a press followed by a release, so in this mode one click gives two frames: 1,
    // then 0.
    ExpectReceived("#5F1;#5F0;");
    Click(Qt::RightButton);
    Click(Qt::MiddleButton);
    ExpectReceived("#5F1;#5F0;#5F1;#5F0;#5F1;#5F0;");
    // A press alone sends 1 and nothing else until the release.
    QTest::mousePress(B->PushButton, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ExpectReceived("#5F1;#5F0;#5F1;#5F0;#5F1;#5F0;#5F1;");
    QTest::mouseRelease(B->PushButton, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ExpectReceived("#5F1;#5F0;#5F1;#5F0;#5F1;#5F0;#5F1;#5F0;");
}

TEST_F(Button, FreeTextAndFreeNumber)
{
    B->SetMode(TDWButton::bmFreeText);
    B->SetFreeText("abc");
    Connect();
    Click();
    // An empty text is still sent, as "#5S;" with nothing after the S.
    B->SetFreeText("");
    Click();
    // The text goes out as it is, separators included.
    B->SetFreeText("a;#7F1");
    // The peer sees "#5Sa;#7F1;". The ';' in the text ends the first frame, and the rest reads as
    // a second frame for channel 7.
    Click();
    B->SetMode(TDWButton::bmFreeNumber);
    B->SetFreeNumber(12.5);
    Click();
    // The number's text follows the settings decimal separator at send time. The same 12.5 goes
    // out as "12.5" before this call and as "12,5" after it.
    SetSettingsDecimalSeparator(',');
    Click();
    // Five clicks, all accepted, give five green bars. The empty text counts as a send too.
    EXPECT_EQ(BarColours(), std::vector<TColor>(5, Green));
    ExpectReceived("#5Sabc;#5S;#5Sa;#7F1;#5F12.5;#5F12,5;");
}

TEST_F(Button, NumberThatIsNotFiniteIsNeverSent)
{
    B->SetMode(TDWButton::bmFreeNumber);
    Connect();
    // NaN and both infinities each end as NotCompiled with a red bar. The finite 2 afterwards
    // shows the button still sends once the number is valid again.
    for (double x :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        B->SetFreeNumber(x);
        Click();
        EXPECT_EQ(B->LastSendResult, SendResultNotCompiled);
    }
    EXPECT_EQ(BarColours(), std::vector<TColor>(3, Red));
    B->SetFreeNumber(2);
    Click();
    ExpectReceived("#5F2;");
}

TEST_F(Button, NotConnectedShowsYellowAndSendsNothing)
{
    // The source compiles, but no interface is connected. The send ends as NotSent, shown in
    // yellow, and nothing waits in the terminal's send queue.
    TDynaFunctionManager::CompileAndInit();
    ASSERT_TRUE(B->CompiledOk);
    Click();
    EXPECT_EQ(B->LastSendResult, SendResultNotSent);
    EXPECT_EQ(BarColours(), std::vector<TColor>{Yellow});
    EXPECT_EQ(Terminal.SendQueue.PendingCount(), 0);

    // Without the animation nothing at all is seen.
    B->SetShowAnim(false);
    // Switching the animation off removes bars that are already shown, so the test waits for them
    // to go. After that, a click creates no TAnim child.
    EXPECT_TRUE(WaitUntil([&] { return BarColours().empty(); }));
    Click();
    EXPECT_EQ(B->LastSendResult, SendResultNotSent);
    EXPECT_TRUE(B->findChildren<TAnim *>().isEmpty());
}

TEST_F(Button, OutputThatDoesNotCompileShowsRed)
{
    // Each of these sources is expected to fail to compile: an empty one, an expression, two
    // channels and plain text.
    for (const char *source : {"", "#5+1", "#5;#6", "abc"}) {
        B->SetSource(source);
        Connect();
        EXPECT_FALSE(B->CompiledOk) << source;
        Click();
        EXPECT_EQ(B->LastSendResult, SendResultNotCompiled) << source;
        EXPECT_EQ(BarColours(), std::vector<TColor>{Red}) << source;
        ExpectReceived("");
        Terminal.Disconnect();
        // Disconnecting and freeing the ports lets the next iteration's Connect start afresh.
        // Waiting for the bars to clear keeps each colour check to its own click.
        TDWPort::FreeAll();
        EXPECT_TRUE(WaitUntil([&] { return BarColours().empty(); }));
    }
}

TEST_F(Button, ChannelThatNoInterfaceAcceptsIsQueuedAndShowsYellow)
{
    B->SetSource("#60");
    Connect(true);
    Click();
    EXPECT_EQ(B->LastSendResult, SendResultNotSent);
    EXPECT_EQ(BarColours(), std::vector<TColor>{Yellow});
    ExpectReceived("");
    B->SetSource("#150");
    Terminal.Disconnect();
    TDynaFunctionManager::CompileAndInit();
    Terminal.Connect();
    // After the reconnect, the peer counts a second client. The frame for "#150" is then looked
    // for on that client, at index 1.
    ASSERT_TRUE(WaitUntil([&] {
        Peer->Poll();
        return Peer->Clients() == 2;
    }));
    Click();
    EXPECT_EQ(B->LastSendResult, SendResultAccepted);
    EXPECT_TRUE(WaitUntil([&] {
        Peer->Poll();
        return Peer->Got(1) == "#150F1;";
    }));
}

TEST_F(Button, Caption)
{
    struct Case {
        bool showDenom, showSource;
        const char *caption;
    };
    // The caption joins the name and "=>" plus the source, with a space between them only when
    // both are shown.
    const Case cases[] = {{true, true, "Taster =>#5"},
                          {true, false, "Taster"},
                          {false, true, "=>#5"},
                          {false, false, ""}};
    for (const Case &c : cases) {
        B->SetShowDenom(c.showDenom);
        B->SetShowSource(c.showSource);
        EXPECT_EQ(B->PushButton->text().toStdString(), c.caption);
    }
    // A new name or output composes the caption anew.
    B->SetShowSource(true);
    B->SetSource("#12");
    EXPECT_EQ(B->PushButton->text(), QStringLiteral("=>#12"));
    B->SetShowDenom(true);
    B->SetDenom("Start");
    EXPECT_EQ(B->PushButton->text(), QStringLiteral("Start =>#12"));
}

TEST_F(Button, SectionHoldsTheKeyOfItsModeOnly)
{
    auto text = [&] { return SectionText(*TDWButton::ClassFileSet, B); };
    B->SetFreeText("abc");
    B->SetFreeNumber(2.5);
    // In the default standard mode, neither free key is written, even though both values are set.
    EXPECT_EQ(text().find("freeText"), std::string::npos);
    EXPECT_EQ(text().find("freeNumber"), std::string::npos);
    B->SetMode(TDWButton::bmFreeNumber);
    // The mode key comes first, then only the matching value key, then font. The number 2.5 is
    // written as "2,5".
    EXPECT_NE(text().find("mode freeNumber\nfreeNumber 2,5\nfont "), std::string::npos) << text();
    EXPECT_EQ(text().find("freeText"), std::string::npos);
    B->SetMode(TDWButton::bmFreeText);
    EXPECT_NE(text().find("mode freeText\nfreeText \"abc\"\nfont "), std::string::npos) << text();
    EXPECT_EQ(text().find("freeNumber"), std::string::npos);

    // Reading takes every key present, whatever the mode.
    LoadSectionsFromText("DWBUTTON\nmode standard\nfreeText \"x\"\nfreeNumber 7,5\n",
                         FileSetList());
    auto *b = dynamic_cast<TDWButton *>(CurrentSheet->Elements.back());
    ASSERT_NE(b, nullptr);
    // The loaded element must differ from B, so its values come from the text and not from the
    // fixture's button.
    ASSERT_NE(b, B);
    EXPECT_EQ(b->Mode, TDWButton::bmStandard);
    EXPECT_EQ(b->FreeText, "x");
    EXPECT_DOUBLE_EQ(b->FreeNumber, 7.5);
}
