// The numeric display: its number texts, the name line, the layout of its
// two labels, and what it shows after frames reach it through the hub.

#include "instrument_test_support.h"

#include "core/uNumText.h"
#include "elements/uDynaFunctionManager.h"
#include "files/uFileSet.h"
#include "instruments/display/uDWNumericDisp.h"

#include <QLabel>

#include <cmath>

namespace
{

// Fixture that gives each test a fresh numeric display created by class name.
class NumericDisp : public InstrumentFixture
{
protected:
    TDWNumericDisp *D = nullptr;
    void SetUp() override
    {
        InstrumentFixture::SetUp();
        D = Make<TDWNumericDisp>("TDWNumericDisp");
        ASSERT_NE(D, nullptr);
    }
    // The text of the value label, which is what the display shows.
    std::string Shown() const { return D->ValueLabel->text().toStdString(); }
    // A value alone does not redraw; only the refresh updates the label, as the hub test checks.
    void Show(double x)
    {
        D->ReceiveValue(x);
        D->Refresh();
    }
};

} // namespace

// A new display shows "0", has type 2, takes an expression as input, asks for refreshes, is 200 by
// 40 with 2 decimals and shows no name line.
TEST_F(NumericDisp, StartsWithZeroAndItsDefaults)
{
    EXPECT_EQ(Shown(), "0");
    EXPECT_EQ(D->TypeNumber, 2);
    EXPECT_EQ(D->TypeName, "DWNumericDisp");
    EXPECT_EQ(D->InputKind, ikExpression);
    EXPECT_TRUE(D->WantsRefresh);
    EXPECT_EQ(D->size(), QSize(200, 40));
    EXPECT_EQ(D->Decimal, 2);
    EXPECT_EQ(D->NameLabel->text(), QString());
}

// Decimals are cut, not rounded, so 2.999 gives 2.99. Trailing zeros are dropped unless fixed
// decimals are on. The separator follows the system setting, and the unit is appended only while
// shown. A value as small as 1.23456e-7 is shown as 1.23E-7.
TEST_F(NumericDisp, ValueTexts)
{
    struct Case {
        double value;
        int decimals;
        bool fixed;
        char sep;
        bool showUnit;
        const char *unit;
        const char *shown;
    };
    const Case cases[] = {
        {3.14159, 2, false, '.', false, "", "3.14"},
        {3.14159, 2, false, ',', false, "", "3,14"},
        {2.999, 2, false, '.', false, "", "2.99"}, // cut, never rounded
        {3, 2, true, '.', false, "", "3.00"},
        {3, 2, true, ',', false, "", "3,00"},
        {3, 2, false, '.', false, "", "3"},
        {3.1, 3, true, '.', false, "", "3.100"},
        {3.14159, 0, false, '.', false, "", "3"},
        {-0.5, 1, false, ',', false, "", "-0,5"},
        {12.5, 2, false, '.', true,
         "\xC2\xB0"
         "C",
         "12.5\xC2\xB0"
         "C"},
        {12.5, 2, false, '.', false,
         "\xC2\xB0"
         "C",
         "12.5"},
        {1.23456e-7, 2, false, '.', false, "", "1.23E-7"},
    };
    for (const Case &c : cases) {
        // The separator is global state, so each case sets it before drawing.
        SetSystemDecimalSeparator(c.sep);
        D->SetDecimal(c.decimals);
        D->SetFixedDecimal(c.fixed);
        D->SetUnit(c.unit);
        D->SetShowUnit(c.showUnit);
        Show(c.value);
        EXPECT_EQ(Shown(), c.shown) << c.value << " decimals " << c.decimals << " sep " << c.sep;
    }
}

// Decimals are clamped into 0..20. The unit is cut to ten characters, not bytes: "Kilogramm pro
// Stunde" keeps "Kilogramm " with its blank, and eleven two-byte ä keep ten, which is 20 bytes.
TEST_F(NumericDisp, SettersLimitTheirValues)
{
    D->SetDecimal(25);
    EXPECT_EQ(D->GetDecimal(), 20);
    D->SetDecimal(-1);
    EXPECT_EQ(D->GetDecimal(), 0);
    D->SetUnit("Kilogramm pro Stunde");
    EXPECT_EQ(D->GetUnit(), "Kilogramm ");
    D->SetUnit("\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"
               "\xC3\xA4");
    EXPECT_EQ(D->GetUnit().size(), 20u) << "ten characters of two bytes each";
}

// Changing the decimals redraws the value already held, cut again: 1.23456 with 4 decimals gives
// 1.2345.
TEST_F(NumericDisp, DecimalSetterRedrawsTheCurrentValue)
{
    Show(1.23456);
    EXPECT_EQ(Shown(), "1.23");
    D->SetDecimal(4);
    EXPECT_EQ(Shown(), "1.2345");
}

// Each part shown is followed by "=", the name first and then the source. An empty name or source
// is left out with its "=", and with both switches off the line is empty.
TEST_F(NumericDisp, NameLine)
{
    struct Case {
        bool showName, showSource;
        const char *denom, *source, *line;
    };
    const Case cases[] = {
        {true, true, "Temp", "#5", "Temp=#5="}, {true, false, "Temp", "#5", "Temp="},
        {false, true, "Temp", "#5", "#5="},     {true, true, "", "#5", "#5="},
        {true, true, "Temp", "", "Temp="},      {false, false, "Temp", "#5", ""},
    };
    for (const Case &c : cases) {
        D->SetDenom(c.denom);
        D->SetSource(c.source);
        D->SetShowName(c.showName);
        D->SetShowSource(c.showSource);
        EXPECT_EQ(D->NameLabel->text().toStdString(), c.line) << c.denom << "/" << c.source;
    }
}

// The name label starts 3 pixels inside the frame and takes the full inner height. The value label
// starts 3 pixels left of the name's width past the frame and fills the rest of the inner width.
TEST_F(NumericDisp, LabelLayoutFollowsNameWidthAndFrame)
{
    D->SetDenom("Temp");
    D->SetShowName(true);
    const int fw = D->FrameWidth;
    const QRect n = D->NameLabel->geometry();
    const QRect v = D->ValueLabel->geometry();
    const int w = n.width();
    EXPECT_GT(w, 0);
    EXPECT_EQ(n, QRect(fw + 3, fw, w, 40 - 2 * fw));
    EXPECT_EQ(v, QRect(w + fw - 3, fw, 200 - 2 * fw - w, 40 - 2 * fw));

    // A name wider than the instrument leaves the value label no width.
    D->SetDenom("Ein sehr langer Name der Anzeige");
    // At a width of 40, 200 - 2 * fw - w would be negative, and the value label gets width 0.
    D->SetWidth(40);
    EXPECT_EQ(D->ValueLabel->width(), 0);
    EXPECT_GT(D->NameLabel->width(), 40);
}

// Source #5+1 turns the frame value 12,3 into 13.3. The frame only marks the display for refresh,
// and RefreshPending draws it.
TEST_F(NumericDisp, FramesThroughTheHubAndTheReset)
{
    D->SetSource("#5+1");
    TDynaFunctionManager::CompileAndInit();
    ASSERT_TRUE(D->CompiledOk);
    EXPECT_TRUE(Frame("#5F12,3;"));
    EXPECT_TRUE(D->NeedsRefresh);
    EXPECT_EQ(Shown(), "0") << "only the refresh draws";
    TDWElement::RefreshPending();
    EXPECT_FALSE(D->NeedsRefresh);
    EXPECT_EQ(Shown(), "13.3");
    // A text on the input channel is ignored.
    Frame("#5Sabc;");
    TDWElement::RefreshPending();
    EXPECT_EQ(Shown(), "13.3");
    // The reset returns both the shown text and the held value to 0.
    D->ResetToInit();
    EXPECT_EQ(Shown(), "0");
    EXPECT_DOUBLE_EQ(D->GetValue(), 0);
}
