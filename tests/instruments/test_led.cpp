// The LED: the colour a value picks, the keys of the light colours in use,
// and its name line.

#include "instrument_test_support.h"

#include "files/uFileSet.h"
#include "instruments/display/uDWled.h"

#include <QLabel>

#include <limits>

namespace
{

// Fixture that gives each test a fresh LED, built by class name through the base fixture's Make
// after the base SetUp has run.
class Led : public InstrumentFixture
{
protected:
    // The LED under test. It stays null until SetUp, and the ASSERT_NE in SetUp stops the test
    // before its body runs if creation failed.
    TDWled *L = nullptr;
    void SetUp() override
    {
        InstrumentFixture::SetUp();
        L = Make<TDWled>("TDWled");
        ASSERT_NE(L, nullptr);
    }
    // Feeds one value, refreshes, and returns the colour then shown. The refresh is part of the
    // helper because a colour change only reaches ShownColor at Refresh, as
    // ColourSettersShowAtTheNextRefresh checks.
    TColor After(double x)
    {
        L->ReceiveValue(x);
        L->Refresh();
        return L->ShownColor();
    }
};

} // namespace

// A new LED shows its off colour 0x001122 and has type number 9, a 50 by 50 size and one colour.
TEST_F(Led, StartsOffWithItsDefaults)
{
    EXPECT_EQ(L->ShownColor(), 0x001122u);
    EXPECT_EQ(L->TypeNumber, 9);
    EXPECT_EQ(L->size(), QSize(50, 50));
    EXPECT_EQ(L->ColorQty, 1);
}

// Each colour covers one unit of value: above 0 up to 1 gives colour 1, above 1 up to 2 gives
// colour 2, and above 2 gives colour 3 however large. Zero and negatives show the off colour.
// There is a margin at each boundary: 1.0000005 still gives colour 1 but 1.000002 gives colour 2,
// and 0.0000005 stays off while 0.000002 lights.
TEST_F(Led, ColourChoiceWithThreeColours)
{
    L->SetColorQty(3);
    const TColor off = 0x001122, c1 = 0x07F113, c2 = 0x0000FF, c3 = 0x00FFFF;
    const std::pair<double, TColor> cases[] = {
        {0, off}, {0.5, c1}, {1, c1},         {1.2, c2},      {2, c2},          {2.1, c3},
        {99, c3}, {-4, off}, {1.0000005, c1}, {1.000002, c2}, {0.0000005, off}, {0.000002, c1},
    };
    // The streamed x names the failing input in the message.
    for (const auto &[x, colour] : cases)
        EXPECT_EQ(After(x), colour) << x;
}

// With a single colour, every value from 0.000002 upward lights colour 1, up to 1e9 here, and zero
// turns it off again.
TEST_F(Led, OneColourLightsFromTheSmallestStepOn)
{
    EXPECT_EQ(After(0.000002), 0x07F113u);
    EXPECT_EQ(After(1e9), 0x07F113u);
    EXPECT_EQ(After(0), 0x001122u);
}

// With two colours, value 2 picks colour 2, whose default is 0x0000FF.
TEST_F(Led, ColourSettersShowAtTheNextRefresh)
{
    L->SetColorQty(2);
    After(2);
    EXPECT_EQ(L->ShownColor(), 0x0000FFu);
    // EEIndex chooses which colour the indexed setter writes, counted from 1, so 2 is the colour
    // now shown.
    EEIndex = 2;
    L->SetLedColor(0x123456);
    // The setter only marks the LED for refresh, so the old colour stays on screen until Refresh.
    EXPECT_TRUE(L->NeedsRefresh);
    EXPECT_EQ(L->ShownColor(), 0x0000FFu);
    L->Refresh();
    EXPECT_EQ(L->ShownColor(), 0x123456u);
    // The off colour is set directly and is seen at the next value of 0.
    L->SetLedOff(0x010101);
    EXPECT_EQ(After(0), 0x010101u);
}

// The colour count is clamped into 1..10: 0 becomes 1 and 11 becomes 10.
TEST_F(Led, ColourQuantityIsLimited)
{
    L->SetColorQty(0);
    EXPECT_EQ(L->ColorQty, 1);
    L->SetColorQty(11);
    EXPECT_EQ(L->ColorQty, 10);
}

TEST_F(Led, SavesOnlyTheColoursInUseAndLoadsTheRestAsDefaults)
{
    L->SetColorQty(2);
    // Each of the ten colours gets a distinct value, 0x100001 to 0x10000A, so every saved or
    // loaded key can be matched to its index.
    for (int i = 1; i <= 10; ++i) {
        EEIndex = i;
        L->SetLedColor(0x100000u + static_cast<TColor>(i));
    }
    const std::string text = SectionText(*TDWled::ClassFileSet, L);
    // The keys must appear in this exact order, ledColor1..ColorQty after colorQty and ledOff,
    // directly followed by the font key.
    EXPECT_NE(text.find("colorQty 2\nledOff $00001122\nledColor1 $00100001\nledColor2 $00100002\n"
                        "font "),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("ledColor3"), std::string::npos) << text;

    // Loading the text adds a second LED to the current sheet, and the copy is the last element.
    LoadSectionsFromText(text, FileSetList());
    ASSERT_EQ(CurrentSheet->Elements.size(), 2u);
    auto *copy = dynamic_cast<TDWled *>(CurrentSheet->Elements.back());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ColorQty, 2);
    EXPECT_EQ(copy->LedColors[0], 0x100001u);
    EXPECT_EQ(copy->LedColors[1], 0x100002u);
    // Colours 3 to 10 were not written, so the copy takes them from DefaultLedColors, not from L.
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ(copy->LedColors[i], TDWled::DefaultLedColors[i]) << i;

    // Another LED with more colours writes more keys: the flags follow the
    // instrument being written.
    copy->SetColorQty(4);
    // The copy now writes ledColor4 while L still stops at two colours, so each written instrument
    // decides its own keys.
    EXPECT_NE(SectionText(*TDWled::ClassFileSet, copy).find("ledColor4"), std::string::npos);
    EXPECT_EQ(SectionText(*TDWled::ClassFileSet, L).find("ledColor3"), std::string::npos);
}

// The name line joins the name and "=" plus the source, each only when its switch is on. An empty
// name drops its part, so with both switches on it gives "=#5".
TEST_F(Led, NameLine)
{
    struct Case {
        bool showDenom, showSource;
        const char *denom, *line;
    };
    const Case cases[] = {
        {true, true, "Pumpe", "Pumpe=#5"}, {true, false, "Pumpe", "Pumpe"},
        {false, true, "Pumpe", "=#5"},     {false, false, "Pumpe", ""},
        {true, true, "", "=#5"},
    };
    L->SetSource("#5");
    for (const Case &c : cases) {
        L->SetDenom(c.denom);
        L->SetShowDenom(c.showDenom);
        L->SetShowSource(c.showSource);
        EXPECT_EQ(L->NameLabel->text().toStdString(), c.line);
    }
    // On the 50 by 50 LED the label keeps a 6 pixel margin on every side, leaving 38 by 38.
    EXPECT_EQ(L->NameLabel->geometry(), QRect(6, 6, 38, 38));
}
