// The text sender, the numeric output and the switch bar: the exact frames a
// TCP server on loopback gets for every mode and action, their markers, the
// key filter of the numeric output and the layouts.

#include "instrument_test_support.h"

#include "core/uNumText.h"
#include "elements/uSwitch.h"
#include "files/uFileSet.h"
#include "instruments/control/uDWNumericOut.h"
#include "instruments/control/uDWStringSend.h"
#include "instruments/control/uDWSwitch.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

namespace
{

class Senders : public InstrumentFixture
{
protected:
    // Types `keys` into the box as a user would (with the focus on it).
    static void Type(QLineEdit *box, const QString &keys)
    {
        box->setFocus();
        QTest::keyClicks(box, keys);
    }
    static void Enter(QLineEdit *box) { QTest::keyClick(box, Qt::Key_Return); }
    static void Click(QWidget *w)
    {
        // The point (5, 5) is in widget coordinates and lies inside even the smallest widget
        // clicked here, a 28-pixel send button.
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    }
};

} // namespace

// ---- text sender --------------------------------------------------------------------------

TEST_F(Senders, TextSenderSendsTheTextUnchangedAndKeepsIt)
{
    auto *s = Make<TDWStringSend>("TDWStringSend");
    ASSERT_NE(s, nullptr);
    s->SetSource("#5");
    // The source is set before the peer connects; each send then yields one frame made of the
    // source, the letter S and the text, closed by ';'.
    ConnectNewPeer();
    Type(s->EditBox, QStringLiteral("Test12"));
    Enter(s->EditBox);
    // Enter inserts nothing, the text stays.
    EXPECT_EQ(s->EditBox->text(), QStringLiteral("Test12"));
    // Enter left the text in the box, so this click sends "Test12" a second time.
    Click(s->SendButton);
    s->EditBox->clear();
    // An empty box still sends, giving the bare frame "#5S;".
    Click(s->SendButton);
    // SetEdittext fills the box without key events; the leading and trailing spaces reach the peer
    // unchanged.
    s->SetEdittext(" a b ");
    Enter(s->EditBox);
    // The bars live until the event loop runs again.
    EXPECT_EQ(BarColours(s), std::vector<TColor>(4, BarGreen));
    // The four frames arrive in send order: Enter, the click, the click on the empty box, and
    // Enter after SetEdittext.
    ExpectPeerGot("#5STest12;#5STest12;#5S;#5S a b ;");
}

TEST_F(Senders, TextSenderLayoutAndLabel)
{
    auto *s = Make<TDWStringSend>("TDWStringSend");
    EXPECT_EQ(s->EditFrame->geometry(), QRect(6, 6, 188, 28));
    EXPECT_EQ(s->EditBox->geometry(), QRect(7, 7, 159, 26));
    // The button spans x 165..195 and y 5..35, one pixel beyond the frame's top, bottom and right
    // edges; the icon is 4 pixels smaller than the button.
    EXPECT_EQ(s->SendButton->geometry(), QRect(165, 5, 30, 30));
    EXPECT_EQ(s->SendButton->iconSize(), QSize(26, 26));
    // The name shown with an empty name still takes the label's height.
    s->SetShowName(true);
    EXPECT_FALSE(s->NameLabel->isHidden());
    EXPECT_GT(s->LabelHeight, 0);
    // The frame moves down by the label height plus a 5-pixel gap; a label 14 high would put it at
    // y 25.
    EXPECT_EQ(s->EditFrame->y(), 6 + s->LabelHeight + 5);
    EXPECT_EQ(s->NameLabel->text(), QString());
    s->SetDenom("Text");
    s->SetSource("#5");
    s->SetShowSource(true);
    // Name and source are joined by " => " once both are shown.
    EXPECT_EQ(s->NameLabel->text(), QStringLiteral("Text => #5"));
    s->SetShowName(false);
    s->SetShowSource(false);
    EXPECT_TRUE(s->NameLabel->isHidden());
    // With name and source both hidden, the frame returns to its original geometry.
    EXPECT_EQ(s->EditFrame->geometry(), QRect(6, 6, 188, 28));
}

// ---- numeric output -----------------------------------------------------------------------

TEST_F(Senders, NumericOutputSendsTheTypedNumberWithTheSettingsSeparator)
{
    auto *n = Make<TDWNumericOut>("TDWNumericOut");
    ASSERT_NE(n, nullptr);
    n->SetSource("#5");
    ConnectNewPeer();
    // While the separator is '.', the comma typed here goes out as a dot, giving the first frame
    // #5F12.3.
    n->SetEdittext("12,3");
    Click(n->SendButton);
    // With ',' as the settings separator, the typed dot goes out as a comma instead, giving
    // #5F12,3.
    SetSettingsDecimalSeparator(',');
    n->SetEdittext("12.3");
    Enter(n->EditBox);
    // Back to '.' so the remaining texts keep their form.
    SetSettingsDecimalSeparator('.');
    // The typed text goes out, not a reformatted number.
    for (const char *text : {"007", "1e3"}) {
        n->SetEdittext(text);
        Click(n->SendButton);
    }
    EXPECT_EQ(BarColours(n), std::vector<TColor>(4, BarGreen));
    // The numeric output marks its frames with F, where the text sender uses S.
    ExpectPeerGot("#5F12.3;#5F12,3;#5F007;#5F1e3;");
    // Sending leaves the last text in the box.
    EXPECT_EQ(n->EditBox->text(), QStringLiteral("1e3"));
}

TEST_F(Senders, NumericOutputNeverSendsWhatIsNoNumber)
{
    auto *n = Make<TDWNumericOut>("TDWNumericOut");
    n->SetSource("#5");
    ConnectNewPeer();
    // Each text is refused: a lone sign, several separators, an empty box, named values, hex,
    // surrounding spaces, an overflowing exponent and trailing letters.
    for (const char *text :
         {"-", "1,2,3", "", "inf", "nan", "0x10", " 1", "1 ", "1e999", "12abc"}) {
        n->SetEdittext(text);
        Click(n->SendButton);
        EXPECT_EQ(n->LastSendResult, SendResultNotCompiled) << text;
    }
    // Every refused text still adds one bar, ten red in all, while the peer receives nothing.
    EXPECT_EQ(BarColours(n), std::vector<TColor>(10, BarRed));
    ExpectPeerGot("");
}

TEST_F(Senders, NumericOutputKeyFilter)
{
    auto *n = Make<TDWNumericOut>("TDWNumericOut");
    n->SetSource("#5");
    n->EditBox->clear();
    // The filter drops 'x' and the space but keeps digits, '-', ',', '.', 'e' and 'E'; it does not
    // check the form, so "-1,5e3.E" stays.
    Type(n->EditBox, QStringLiteral("-1,5e3x .E"));
    EXPECT_EQ(n->EditBox->text(), QStringLiteral("-1,5e3.E"));
    // Editing keys pass.
    QTest::keyClick(n->EditBox, Qt::Key_Backspace);
    EXPECT_EQ(n->EditBox->text(), QStringLiteral("-1,5e3."));
    // With IntOnly set, ',' and 'e' are dropped as well, so "1,5e" becomes "15".
    n->IntOnly = true;
    n->EditBox->clear();
    Type(n->EditBox, QStringLiteral("1,5e"));
    EXPECT_EQ(n->EditBox->text(), QStringLiteral("15"));
    // The peer connects only after typing; Enter then sends the box as it stands and keeps its
    // text.
    ConnectNewPeer();
    Enter(n->EditBox);
    EXPECT_EQ(n->EditBox->text(), QStringLiteral("15"));
    ExpectPeerGot("#5F15;");
}

TEST_F(Senders, NumericOutputLayoutAndUnit)
{
    auto *n = Make<TDWNumericOut>("TDWNumericOut");
    EXPECT_EQ(n->SendButton->geometry(), QRect(166, 6, 28, 28));
    EXPECT_EQ(n->EditBox->geometry(), QRect(6, 6, 160, 28));
    EXPECT_EQ(n->SendButton->iconSize(), QSize(24, 24));
    n->SetUnit("mm");
    n->SetShowUnit(true);
    ASSERT_GT(n->UnitWidth, 0);
    // A shown unit narrows the box by the unit width plus 8; a unit 20 wide gives a box 132 wide,
    // with the label 5 pixels after it.
    EXPECT_EQ(n->EditBox->width(), 160 - n->UnitWidth - 8);
    EXPECT_EQ(n->UnitLabel->x(), n->EditBox->x() + n->EditBox->width() + 5);
    EXPECT_EQ(n->UnitLabel->text(), QStringLiteral("mm"));
    n->SetUnit("abcdefghijkl");
    // The unit is cut to its first 10 characters.
    EXPECT_EQ(n->Unit, "abcdefghij");
    n->SetDenom("Soll");
    n->SetSource("#5");
    n->SetShowName(true);
    n->SetShowSource(true);
    // Here the name and source are written as "Soll=#5=", and the box moves to 5 pixels right of
    // the label.
    EXPECT_EQ(n->NameLabel->text(), QStringLiteral("Soll=#5="));
    EXPECT_EQ(n->EditBox->x(), n->NameLabel->x() + n->NameLabel->width() + 5);
}

TEST_F(Senders, NotConnectedAndNotCompiled)
{
    auto *s = Make<TDWStringSend>("TDWStringSend");
    auto *n = Make<TDWNumericOut>("TDWNumericOut");
    s->SetSource("#5");
    n->SetSource("#5+1");
    Click(s->SendButton);
    Click(n->SendButton);
    // Before connecting, both report NotSent, even though "#5+1" does not compile; once connected,
    // the numeric output reports NotCompiled instead.
    EXPECT_EQ(s->LastSendResult, SendResultNotSent);
    EXPECT_EQ(n->LastSendResult, SendResultNotSent);
    ConnectNewPeer();
    Click(n->SendButton);
    EXPECT_EQ(n->LastSendResult, SendResultNotCompiled);
    ExpectPeerGot("");
}

// ---- switch bar ---------------------------------------------------------------------------

namespace
{

class SwitchBar : public Senders
{
protected:
    TDWSwitch *S = nullptr;
    void SetUp() override
    {
        Senders::SetUp();
        // Each switch bar test starts from a fresh instrument whose source is #5.
        S = Make<TDWSwitch>("TDWSwitch");
        ASSERT_NE(S, nullptr);
        S->SetSource("#5");
    }
    void ClickSwitch(int i) { Click(S->Switches[static_cast<std::size_t>(i)]); }
    // The events of a double click as the window system delivers them.
    static void DoubleClick(QWidget *w)
    {
        const QPointF p(5, 5);
        for (QEvent::Type t :
             {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            // The button is held on presses and on the double click, and released on the releases,
            // matching what the window system delivers.
            const Qt::MouseButtons held =
                t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent e(t, p, w->mapToGlobal(p), Qt::LeftButton, held, Qt::NoModifier);
            // sendEvent delivers each event synchronously, in sequence order.
            QApplication::sendEvent(w, &e);
        }
    }
    // Reads Pressed of the first SwitchQty switches only, leaving hidden ones out.
    std::vector<bool> States() const
    {
        std::vector<bool> v;
        for (int i = 0; i < S->SwitchQty; ++i)
            v.push_back(S->Switches[static_cast<std::size_t>(i)]->Pressed);
        return v;
    }
};

} // namespace

TEST_F(SwitchBar, XorSendsTheIndexOfANewlySelectedSwitch)
{
    ConnectNewPeer();
    // The bar starts with two switches and the first one selected.
    EXPECT_EQ(States(), (std::vector<bool>{true, false}));
    ClickSwitch(1);
    EXPECT_EQ(States(), (std::vector<bool>{false, true}));
    // A click on the switch already selected neither changes the states nor sends, so only two
    // frames arrive.
    ClickSwitch(1);
    ClickSwitch(0);
    EXPECT_EQ(BarColours(S), std::vector<TColor>(2, BarGreen));
    ExpectPeerGot("#5F1;#5F0;");
}

TEST_F(SwitchBar, SwitchbarAndDipSwitchModes)
{
    S->SetSwitchQty(3);
    S->SetMode(TDWSwitch::smSwitchbar);
    ConnectNewPeer();
    ClickSwitch(0); // pressed before: now released
    ClickSwitch(2);
    ClickSwitch(2);
    EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
    // A double click counts as two clicks.
    DoubleClick(S->Switches[1]);
    // In switchbar mode each frame is the switch index followed by its new state: 00 is switch 0
    // released, and the double click on switch 1 yields 11 then 10.
    ExpectPeerGot("#5F00;#5F21;#5F20;#5F11;#5F10;");

    S->SetMode(TDWSwitch::smDipSwitch);
    ClickSwitch(0);
    ClickSwitch(2);
    ClickSwitch(1);
    ClickSwitch(1);
    // In dip switch mode the frame is the sum of 2^i over the pressed switches: from all released,
    // 0 gives 1, 2 gives 1+4=5, 1 gives 7, and 1 again gives 5.
    ExpectPeerGot("#5F00;#5F21;#5F20;#5F11;#5F10;#5F1;#5F5;#5F7;#5F5;");
}

TEST_F(SwitchBar, ClickWhileDisconnectedChangesTheStatesAndShowsYellow)
{
    // A click without a connection still toggles the states, and one yellow bar marks it as not
    // sent.
    ClickSwitch(1);
    EXPECT_EQ(States(), (std::vector<bool>{false, true}));
    EXPECT_EQ(S->LastSendResult, SendResultNotSent);
    EXPECT_EQ(BarColours(S), std::vector<TColor>{BarYellow});
}

TEST_F(SwitchBar, LayoutCountAndOrientation)
{
    // The count is clamped to 1..10: 0 becomes 1, 11 becomes 10.
    for (const auto &[in, stored] : {std::pair{0, 1}, {11, 10}, {3, 3}}) {
        S->SetSwitchQty(in);
        EXPECT_EQ(S->SwitchQty, stored);
    }
    auto widths = [&] {
        std::vector<int> w;
        for (int i = 0; i < S->SwitchQty; ++i)
            w.push_back(S->Switches[static_cast<std::size_t>(i)]->width());
        return w;
    };
    EXPECT_EQ(widths(), (std::vector<int>{36, 36, 36}));
    S->SetWidth(121);
    // 121 minus the 6-pixel margin on each side leaves 109 = 3*36 + 1, and the leftover pixel goes
    // to the first switch.
    EXPECT_EQ(widths(), (std::vector<int>{37, 36, 36}));
    // A switch beyond the count is hidden.
    EXPECT_TRUE(S->Switches[3]->isHidden());

    // The label grows the instrument once, and shrinks it again.
    const int h = S->height();
    S->SetShowDenom(true);
    const int label = S->LabelHeight;
    EXPECT_GT(label, 4);
    EXPECT_EQ(S->height(), h + label);
    EXPECT_EQ(S->Switches[0]->y(), 6 + label);
    S->SetDenom("Pumpe");
    // Changing the name while the label is shown does not add its height again.
    EXPECT_EQ(S->height(), h + label);
    S->SetShowDenom(false);
    EXPECT_EQ(S->height(), h);

    S->SetSwitchQty(4);
    S->resize(4 * 30 + 12, 38 + 12);
    S->SetIsVert(true);
    // Vertical stacks the four 30x38 cells: 30+12 wide and 4*38+12 = 164 high; horizontal gives
    // 4*30+12 = 132 by 38+12 = 50.
    EXPECT_EQ(S->size(), QSize(42, 164));
    EXPECT_EQ(S->Switches[3]->geometry(), QRect(6, 6 + 3 * 38, 30, 38));
    S->SetIsVert(false);
    EXPECT_EQ(S->size(), QSize(132, 50));
}

TEST_F(SwitchBar, CaptionsOfTheSwitchesInUse)
{
    S->SetSwitchQty(3);
    auto text = [&] { return SectionText(*TDWSwitch::ClassFileSet, S); };
    // Captions are written for the three switches in use only; the third is empty and the font
    // follows.
    EXPECT_NE(text().find("switchQty 3\ncaption0 \"Aus\"\ncaption1 \"Ein\"\ncaption2 \"\"\nfont "),
              std::string::npos)
        << text();
    // A caption beyond the count is dropped.
    LoadSectionsFromText("DWSWITCH\nswitchQty 2\ncaption0 \"A\"\ncaption5 \"F\"\n", FileSetList());
    // The loaded instrument is the last element of the current sheet.
    auto *loaded = dynamic_cast<TDWSwitch *>(CurrentSheet->Elements.back());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Switches[0]->text(), QStringLiteral("A"));
    EXPECT_EQ(loaded->Switches[5]->text(), QString());
}
