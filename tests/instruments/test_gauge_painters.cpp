// The painters of the analog display and the bar graph, drawn off screen
// with antialiasing off: tick, needle and knob columns, the needle's mixed
// core, the steps of the bar with their glow, both orientations; and the
// pointer rules every slider shares (fraction, band, steps).

#include "instrument_test_support.h"

#include "elements/uDrawHelpers.h"
#include "instruments/display/gauge/uAnalogDisp.h"
#include "instruments/display/gauge/uBargraph.h"
#include "instruments/uSlideScale.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace
{

constexpr TColor White = 0xFFFFFF, Black = 0x000000, Red = 0x0000FF;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Colours equal within one step per channel.
::testing::AssertionResult Near(TColor got, TColor want)
{
    for (int shift : {0, 8, 16}) {
        const int a = int((got >> shift) & 0xFF), b = int((want >> shift) & 0xFF);
        if (std::abs(a - b) > 1)
            return ::testing::AssertionFailure()
                   << std::hex << "got $" << got << ", want $" << want;
    }
    return ::testing::AssertionSuccess();
}

// The columns in x0..x1 (inclusive) of row y that have colour c.
std::vector<int> ColumnsOf(const QImage &img, int y, TColor c)
{
    std::vector<int> xs;
    for (int x = 0; x < img.width(); ++x)
        if (PixelAt(img, x, y) == c)
            xs.push_back(x);
    return xs;
}

// The rows of column x that have colour c.
std::vector<int> RowsOf(const QImage &img, int x, TColor c)
{
    std::vector<int> ys;
    for (int y = 0; y < img.height(); ++y)
        if (PixelAt(img, x, y) == c)
            ys.push_back(y);
    return ys;
}

std::vector<int> Range(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back(i);
    return v;
}

class GaugePainters : public ::testing::Test
{
protected:
    QWidget Parent;
};

} // namespace

// ---- analog display -------------------------------------------------------------------

TEST_F(GaugePainters, AnalogTicksAndNeedle)
{
    TAnalogDisp p(&Parent);
    p.resize(200, 40);
    p.NeedlePosition = 0.3;
    p.Render();
    const QImage &img = p.Bitmap;
    // Scale from 200 div 8 = 25 to 175; main ticks 3 wide at 25, 62, 100,
    // 137 and 175, rows 4 to 35.
    std::vector<int> ticks;
    for (int x : {25, 62, 100, 137, 175})
        for (int k = -1; k <= 1; ++k)
            ticks.push_back(x + k);
    // Sub ticks 2 wide, rows 6 to 33: in the first division at 32, 40, 47, 55.
    std::vector<int> row6 = ColumnsOf(img, 6, Black);
    EXPECT_EQ(RowsOf(img, 25, Black), Range(4, 35));
    EXPECT_EQ(RowsOf(img, 32, Black), Range(6, 33));
    EXPECT_EQ(RowsOf(img, 31, Black), Range(6, 33));
    EXPECT_EQ(RowsOf(img, 33, Black), std::vector<int>{});
    for (int x : {31, 32, 39, 40, 46, 47, 54, 55})
        EXPECT_NE(std::find(row6.begin(), row6.end(), x), row6.end()) << x;
    const std::vector<int> row4 = ColumnsOf(img, 4, Black);
    EXPECT_EQ(row4, ticks);

    // Needle at 0.3: 25 + Round(150 * 0.3) = 70; pen 3 gives two red
    // columns on each side, full height.
    for (int x : {68, 69, 71, 72})
        EXPECT_EQ(RowsOf(img, x, Red), Range(0, 39)) << x;
    EXPECT_EQ(ColumnsOf(img, 20, Red), (std::vector<int>{68, 69, 71, 72}));
    // The centre is red at both ends and a lighter core in between, mixed
    // 40 % over what lay under it (white here).
    EXPECT_EQ(RowsOf(img, 70, Red), (std::vector<int>{0, 1, 2, 3, 37, 38, 39}));
    const TColor core = MixColors(Red, White, 0.4);
    EXPECT_EQ(core, 0x9999FFu);
    EXPECT_EQ(RowsOf(img, 70, core), Range(4, 36));

    // On a tick the core mixes with the tick's black.
    p.NeedlePosition = 0.5;
    p.Render();
    EXPECT_EQ(RowsOf(p.Bitmap, 100, MixColors(Red, Black, 0.4)), Range(4, 36));
}

TEST_F(GaugePainters, AnalogKnobColumns)
{
    TAnalogDisp p(&Parent);
    p.resize(200, 40);
    p.Mode = TGaugePainter::gmOut;
    p.NeedlePosition = 0.3;
    p.Position = 0.5;
    p.Render();
    const QImage &img = p.Bitmap;
    // No needle in mode out.
    EXPECT_TRUE(ColumnsOf(img, 20, Red).empty());
    const struct {
        int x;
        TColor c;
    } columns[] = {{96, 0xC3C3C3},  {97, 0xB4B4B4},  {98, 0xA4A4A4},  {99, 0xA4A4A4},
                   {101, 0xA4A4A4}, {102, 0xA4A4A4}, {103, 0x8C8C8C}, {104, 0x818181}};
    for (const auto &col : columns)
        EXPECT_EQ(RowsOf(img, col.x, col.c), Range(1, 38)) << col.x;
    // The groove and its two end pixels.
    EXPECT_EQ(RowsOf(img, 100, 0x606060), Range(4, 35));
    EXPECT_EQ(RowsOf(img, 100, 0x8C8C8C), (std::vector<int>{3, 36}));
    EXPECT_EQ(PixelAt(img, 100, 0), White);

    // Mode inOut shows both.
    p.Mode = TGaugePainter::gmInOut;
    p.Render();
    EXPECT_EQ(ColumnsOf(p.Bitmap, 0, Red), (std::vector<int>{68, 69, 70, 71, 72}));
    EXPECT_EQ(RowsOf(p.Bitmap, 97, 0xB4B4B4), Range(1, 38));
}

TEST_F(GaugePainters, AnalogVerticalTurnsTheScale)
{
    TAnalogDisp p(&Parent);
    p.resize(40, 200);
    p.Vertical = true;
    p.Mode = TGaugePainter::gmInOut;
    p.NeedlePosition = 0.3;
    p.Position = 1;
    p.Render();
    const QImage &img = p.Bitmap;
    // Ticks are rows now, columns 4 to 35; sub ticks columns 6 to 33.
    for (int y : {61, 62, 63, 100, 175})
        EXPECT_EQ(ColumnsOf(img, y, Black), Range(4, 35)) << y;
    EXPECT_EQ(ColumnsOf(img, 69, Black), Range(6, 33));
    // The value grows upwards: 0.3 stands at 175 - 45 = 130.
    for (int y : {128, 129, 131, 132})
        EXPECT_EQ(ColumnsOf(img, y, Red), Range(0, 39)) << y;
    // Its core lies over a sub tick (130 = 100 + 30) and mixes with its black.
    EXPECT_EQ(ColumnsOf(img, 130, MixColors(Red, Black, 0.4)), Range(4, 36));
    // The knob at the top end of the scale (row 25).
    EXPECT_EQ(ColumnsOf(img, 21, 0xC3C3C3), Range(1, 38));
    EXPECT_EQ(ColumnsOf(img, 29, 0x818181), Range(1, 38));
    EXPECT_EQ(ColumnsOf(img, 25, 0x606060), Range(4, 35));
}

TEST_F(GaugePainters, AnalogPositionsAreClampedAndNotFiniteIsTheStart)
{
    TAnalogDisp p(&Parent);
    const struct {
        double in, out;
    } cases[] = {{0.25, 0.25}, {-1, 0}, {7, 1}, {NaN, 0}, {Inf, 0}, {-Inf, 0}};
    for (const auto &c : cases) {
        p.SetNeedlePosition(0.5);
        p.SetNeedlePosition(c.in);
        EXPECT_EQ(p.NeedlePosition, c.out) << c.in;
        p.SetPosition(0.5);
        p.SetPosition(c.in);
        EXPECT_EQ(p.Position, c.out) << c.in;
    }
}

TEST_F(GaugePainters, AnalogCountsOfZeroDrawNoDivision)
{
    // Spacing 0 (or below, drawn as 0) leaves only the end tick; subspacing
    // 0 (or below) leaves the main ticks without sub ticks. Main ticks are 3
    // wide, rows 4 to 35; sub ticks 2 wide, rows 6 to 33.
    const std::vector<int> end{174, 175, 176};
    std::vector<int> main;
    for (int x : {25, 62, 100, 137, 175})
        for (int k = -1; k <= 1; ++k)
            main.push_back(x + k);
    const struct {
        int Spacing, Subspacing;
        std::vector<int> Row4, Row6;
    } cases[] = {
        {0, 5, end, end},   {-2, 5, end, end},   {std::numeric_limits<int>::min(), 5, end, end},
        {4, 0, main, main}, {4, -3, main, main}, {0, 0, end, end},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.Spacing) + " " + std::to_string(c.Subspacing));
        TAnalogDisp p(&Parent);
        p.resize(200, 40);
        p.Mode = TGaugePainter::gmOut;
        p.Position = 0.3; // the knob at 70, clear of every main tick
        p.Spacing = c.Spacing;
        p.Subspacing = c.Subspacing;
        p.Render();
        EXPECT_EQ(ColumnsOf(p.Bitmap, 20, Black), c.Row4);
        EXPECT_EQ(ColumnsOf(p.Bitmap, 4, Black), c.Row4);
        EXPECT_EQ(ColumnsOf(p.Bitmap, 6, Black), c.Row6);
        EXPECT_EQ(RowsOf(p.Bitmap, 175, Black), Range(4, 35));
    }
}

TEST_F(GaugePainters, AnalogCountsAreDrawnAsFarAsThePixelsGo)
{
    // A scale 4000 wide runs from 500 to 3500: 3000 pixels. Every count it
    // can show is drawn (1500 divisions: a tick on every second pixel),
    // and where the divisions outnumber the pixels each pixel carries a
    // tick, in the time and memory the pixels take. Pens 1 wide; the
    // needle at the start covers 499 to 501. Main ticks reach row 4, sub
    // ticks only row 6.
    constexpr int Max = std::numeric_limits<int>::max();
    // Every `step`-th pixel from the start to the end tick, but under the
    // needle.
    auto every = [](int step) {
        std::vector<int> xs;
        for (int x = 500; x <= 3500; x += step)
            if (x > 501)
                xs.push_back(x);
        return xs;
    };
    const struct {
        int Spacing, Subspacing;
        std::vector<int> Row4, Row6;
    } cases[] = {
        {1500, 1, every(2), every(2)},
        {1500, 2, every(2), every(1)}, // a sub tick on every odd pixel
        {1000, 3, every(3), every(1)},
        {3000, 0, every(1), every(1)},
        {4000, 5, every(1), every(1)},
        {Max, Max, every(1), every(1)},
        {1, Max, {3500}, every(1)}, // sub ticks on every pixel of one division
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.Spacing) + " " + std::to_string(c.Subspacing));
        TAnalogDisp p(&Parent);
        p.resize(4000, 40);
        p.Thickness = p.SubThickness = 1;
        p.Spacing = c.Spacing;
        p.Subspacing = c.Subspacing;
        p.Render();
        EXPECT_EQ(ColumnsOf(p.Bitmap, 4, Black), c.Row4);
        EXPECT_EQ(ColumnsOf(p.Bitmap, 6, Black), c.Row6);
    }

    // Vertical: the same ticks along the rows; the needle at the bottom end
    // covers 3499 to 3501.
    TAnalogDisp v(&Parent);
    v.Vertical = true;
    v.resize(40, 4000);
    v.Thickness = v.SubThickness = 1;
    v.Spacing = 1500;
    v.Subspacing = 1;
    v.Render();
    std::vector<int> rows;
    for (int y = 500; y < 3499; y += 2)
        rows.push_back(y);
    EXPECT_EQ(RowsOf(v.Bitmap, 4, Black), rows);
}

TEST_F(GaugePainters, CountsOutOfRangeDrawWithoutFault)
{
    TAnalogDisp a(&Parent);
    a.resize(120, 30);
    a.Spacing = 0;
    a.Subspacing = -2;
    a.Thickness = NaN;
    a.SubThickness = 1e300;
    a.Render();
    EXPECT_EQ(a.Bitmap.size(), QSize(120, 30));
    TBargraph b(&Parent);
    b.resize(30, 100);
    b.StepQty = 0;
    b.StepClearance = 90;
    b.EffectA = b.EffectB = true;
    b.Position = 0.5;
    b.Render();
    b.resize(0, 0);
    b.Render();
    EXPECT_TRUE(b.Bitmap.isNull() || b.Bitmap.size() == QSize(0, 0));
}

// ---- bar graph ------------------------------------------------------------------------

namespace
{

// A bar of 10 steps, clearance 2, margins 5, 30 x 100, without glow.
void SetUpBar(TBargraph &b, bool vertical)
{
    b.resize(vertical ? QSize(30, 100) : QSize(100, 30));
    b.Vertical = vertical;
    b.StepQty = 10;
    b.StepClearance = 2;
    b.MarginX = b.MarginY = 5;
    b.ScaleBckGndColor = 0x707070;
    b.LightColor = 0x0080FF;
    b.DarkColor = 0xE9E9E9;
}

// The lengths of the runs of `c` along a line of pixels.
std::vector<int> Runs(const std::vector<int> &at)
{
    std::vector<int> runs;
    for (std::size_t i = 0; i < at.size(); ++i) {
        if (i == 0 || at[i] != at[i - 1] + 1)
            runs.push_back(0);
        ++runs.back();
    }
    return runs;
}

} // namespace

TEST_F(GaugePainters, BarStepsAreEvenAndFillFromTheBottom)
{
    TBargraph b(&Parent);
    SetUpBar(b, true);
    b.Position = 0.3;
    b.Render();
    // room = 90 - 18 = 72: 10 steps of 7, the first 2 drawn 8 long.
    EXPECT_EQ(b.StepSize, 7);
    const std::vector<int> dark = RowsOf(b.Bitmap, 15, 0xE9E9E9);
    const std::vector<int> light = RowsOf(b.Bitmap, 15, 0x0080FF);
    EXPECT_EQ(Runs(dark), (std::vector<int>{8, 8, 7, 7, 7, 7, 7}));
    EXPECT_EQ(Runs(light), (std::vector<int>{7, 7, 7}));
    EXPECT_EQ(dark.front(), 5);
    EXPECT_EQ(light.back(), 94);
    EXPECT_EQ(light.front(), 70);
    // Across: columns 5 to 24; the rest is background.
    EXPECT_EQ(ColumnsOf(b.Bitmap, 90, 0x0080FF), Range(5, 24));
    EXPECT_EQ(RowsOf(b.Bitmap, 4, 0x707070), Range(0, 99));

    // Horizontal: lit from the left, the first two drawn steps 8 long.
    TBargraph h(&Parent);
    SetUpBar(h, false);
    h.Position = 0.3;
    h.Render();
    EXPECT_EQ(Runs(ColumnsOf(h.Bitmap, 15, 0x0080FF)), (std::vector<int>{8, 8, 7}));
    EXPECT_EQ(ColumnsOf(h.Bitmap, 15, 0x0080FF).front(), 5);
    EXPECT_EQ(Runs(ColumnsOf(h.Bitmap, 15, 0xE9E9E9)), (std::vector<int>(7, 7)));
    EXPECT_EQ(RowsOf(h.Bitmap, 6, 0x0080FF), Range(5, 24));
}

TEST_F(GaugePainters, BarLitStepsRoundHalfToEven)
{
    TBargraph b(&Parent);
    SetUpBar(b, true);
    const struct {
        double position;
        int lit;
    } cases[] = {{0.34, 3}, {0.35, 4}, {0.25, 2}, {0, 0}, {1, 10}};
    for (const auto &c : cases) {
        b.Position = c.position;
        b.Render();
        EXPECT_EQ(Runs(RowsOf(b.Bitmap, 15, 0x0080FF)).size(), std::size_t(c.lit)) << c.position;
    }
}

TEST_F(GaugePainters, BarGlowOfLitSteps)
{
    TBargraph b(&Parent);
    SetUpBar(b, true);
    b.EffectA = true;
    b.Position = 1;
    b.Render();
    const QImage &img = b.Bitmap;
    const TColor bg = 0x707070, light = 0x0080FF;
    const TColor half = MixColors(light, bg, 0.5), fifth = MixColors(light, bg, 0.2);
    // Step 3 covers rows 25 to 31: side columns at 50 % next to it and 20 %
    // one further out.
    for (int y : {25, 28, 31}) {
        EXPECT_TRUE(Near(PixelAt(img, 4, y), half)) << y;
        EXPECT_TRUE(Near(PixelAt(img, 25, y), half)) << y;
        EXPECT_TRUE(Near(PixelAt(img, 3, y), fifth)) << y;
        EXPECT_TRUE(Near(PixelAt(img, 26, y), fifth)) << y;
        EXPECT_EQ(PixelAt(img, 2, y), bg) << y;
    }
    // Between steps (rows 32 and 33) both rows are 50 % rows; their corners
    // 20 %. A clearance of 2 leaves no 20 % rows.
    for (int y : {32, 33}) {
        EXPECT_TRUE(Near(PixelAt(img, 5, y), half)) << y;
        EXPECT_TRUE(Near(PixelAt(img, 24, y), half)) << y;
        EXPECT_TRUE(Near(PixelAt(img, 4, y), fifth)) << y;
        EXPECT_TRUE(Near(PixelAt(img, 25, y), fifth)) << y;
    }
    // The group's closing edge below the last step (row 95 at 50 %, 96 at
    // 20 %) and its opening edge above the first (row 3 at 20 %; row 4 took
    // the first step's 50 % row over the edge's 50 %).
    EXPECT_TRUE(Near(PixelAt(img, 15, 95), half));
    EXPECT_TRUE(Near(PixelAt(img, 15, 96), fifth));
    EXPECT_TRUE(Near(PixelAt(img, 15, 3), fifth));
    EXPECT_TRUE(Near(PixelAt(img, 15, 4), MixColors(light, half, 0.5)));
    EXPECT_EQ(PixelAt(img, 15, 97), bg);

    // Without the effect nothing but the steps is drawn.
    b.EffectA = false;
    b.Render();
    EXPECT_EQ(RowsOf(b.Bitmap, 4, bg), Range(0, 99));
    EXPECT_EQ(ColumnsOf(b.Bitmap, 32, bg), Range(0, 29));
}

TEST_F(GaugePainters, BarGlowWithWideClearanceAddsTwentyPercentRows)
{
    TBargraph b(&Parent);
    SetUpBar(b, false);
    b.StepClearance = 4;
    b.EffectB = true;
    b.Position = 0;
    b.Render();
    const TColor bg = 0x707070, dark = 0xE9E9E9;
    // room = 90 - 36 = 54: steps of 5, the first 4 drawn 6 long; step 1
    // covers columns 5 to 10, step 2 starts at 15. Between them: 50 %
    // columns 11 and 14, 20 % columns 12 and 13.
    const TColor half = MixColors(dark, bg, 0.5), fifth = MixColors(dark, bg, 0.2);
    EXPECT_TRUE(Near(PixelAt(b.Bitmap, 11, 15), half));
    EXPECT_TRUE(Near(PixelAt(b.Bitmap, 14, 15), half));
    EXPECT_TRUE(Near(PixelAt(b.Bitmap, 12, 15), fifth));
    EXPECT_TRUE(Near(PixelAt(b.Bitmap, 13, 15), fifth));
    // Rows above and below the steps: 50 % next to them, 20 % further out.
    EXPECT_TRUE(Near(PixelAt(b.Bitmap, 7, 4), half));
    EXPECT_TRUE(Near(PixelAt(b.Bitmap, 7, 25), half));
    EXPECT_TRUE(Near(PixelAt(b.Bitmap, 7, 3), fifth));
    EXPECT_TRUE(Near(PixelAt(b.Bitmap, 7, 26), fifth));
}

// ---- pointer ----------------------------------------------------------------------------

TEST(SlideScale, FractionBandAndSteps)
{
    TSlideScale s;
    s.Start = 0;
    s.End = 100;
    s.Size = QSize(100, 20);
    s.Steps = 20;
    const struct {
        QPoint at;
        double fraction;
    } horizontal[] = {{{52, 10}, 0.5}, {{53, 10}, 0.55}, {{-40, 10}, 0},   {{140, 10}, 1},
                      {{0, 0}, 0},     {{100, 20}, 1},   {{47, 10}, 0.45}, {{48, 10}, 0.5}};
    for (const auto &c : horizontal)
        EXPECT_DOUBLE_EQ(PointerFraction(s, c.at), c.fraction) << c.at.x();

    // Only the direction across the scale counts for leaving the band.
    EXPECT_FALSE(OutsideBand(s, {-40, 0}));
    EXPECT_FALSE(OutsideBand(s, {140, 20}));
    EXPECT_TRUE(OutsideBand(s, {50, -1}));
    EXPECT_TRUE(OutsideBand(s, {50, 21}));
    bool outside = false;
    EXPECT_DOUBLE_EQ(SlideFraction(s, {53, 25}, 0.3, &outside), 0.3);
    EXPECT_TRUE(outside);
    EXPECT_DOUBLE_EQ(SlideFraction(s, {53, 5}, 0.3, &outside), 0.55);
    EXPECT_FALSE(outside);
    EXPECT_DOUBLE_EQ(SlideFraction(s, {53, 25}, NaN), 0);

    // Vertical: the fraction grows upwards, the band is the width.
    s.Vertical = true;
    s.Size = QSize(20, 100);
    EXPECT_DOUBLE_EQ(PointerFraction(s, {5, 25}), 0.75);
    EXPECT_TRUE(OutsideBand(s, {21, 50}));
    EXPECT_FALSE(OutsideBand(s, {10, 150}));

    // Down to the step below (the bitmap slider's rule).
    s.Vertical = false;
    s.Size = QSize(100, 20);
    s.Rounding = TStepRounding::Down;
    EXPECT_DOUBLE_EQ(PointerFraction(s, {99, 10}), 0.95);
    s.Rounding = TStepRounding::Nearest;

    // No steps keep the pointer at the start; a negative count cuts as the
    // positive one; an empty scale never divides by zero.
    const struct {
        int Steps;
        int X;
        double Fraction;
    } counts[] = {{0, 60, 0},     {0, 100, 0}, {-20, 53, 0.55},
                  {-20, 52, 0.5}, {-1, 60, 1}, {std::numeric_limits<int>::min(), 100, 1},
                  {-4, 30, 0.25}, {-4, 140, 1}};
    for (const auto &c : counts) {
        s.Steps = c.Steps;
        EXPECT_DOUBLE_EQ(PointerFraction(s, {c.X, 10}), c.Fraction) << c.Steps << " " << c.X;
    }
    s.Steps = 0;
    s.End = s.Start;
    EXPECT_DOUBLE_EQ(PointerFraction(s, {0, 10}), 0);
}

TEST_F(GaugePainters, DragFollowsStepsSnapsBackOutsideAndSendsInside)
{
    TBargraph b(&Parent);
    SetUpBar(b, false); // steps along x from 5 to 95
    b.Mode = TGaugePainter::gmOut;
    std::vector<double> sent;
    int moved = 0;
    b.OnSend = [&](double p) { sent.push_back(p); };
    b.OnKnobMoved = [&] { ++moved; };
    b.LastSentPosition = [] { return 0.2; };

    Mouse(&b, QEvent::MouseButtonPress, {50, 10});
    EXPECT_TRUE(b.Dragging);
    EXPECT_DOUBLE_EQ(b.Position, 0.5);
    Mouse(&b, QEvent::MouseMove, {72, 10});
    EXPECT_DOUBLE_EQ(b.Position, 0.7);
    // Above the bar: back to the value sent last; back in: the drag goes on.
    Mouse(&b, QEvent::MouseMove, {72, -3});
    EXPECT_DOUBLE_EQ(b.Position, 0.2);
    Mouse(&b, QEvent::MouseMove, {82, 30});
    EXPECT_DOUBLE_EQ(b.Position, 0.9);
    Mouse(&b, QEvent::MouseButtonRelease, {82, 30});
    EXPECT_FALSE(b.Dragging);
    EXPECT_EQ(sent, std::vector<double>{0.9});
    EXPECT_EQ(moved, 5);

    // A release outside sends nothing and leaves the bar at the sent value.
    Mouse(&b, QEvent::MouseButtonPress, {30, 10});
    Mouse(&b, QEvent::MouseButtonRelease, {30, 40});
    EXPECT_DOUBLE_EQ(b.Position, 0.2);
    EXPECT_EQ(sent.size(), 1u);

    // Another button ends the drag; a move without drag does nothing.
    Mouse(&b, QEvent::MouseButtonPress, {30, 10});
    Mouse(&b, QEvent::MouseButtonPress, {60, 10}, Qt::RightButton);
    EXPECT_FALSE(b.Dragging);
    Mouse(&b, QEvent::MouseMove, {60, 10});
    Mouse(&b, QEvent::MouseButtonRelease, {60, 10});
    EXPECT_DOUBLE_EQ(b.Position, 0.3);
    EXPECT_EQ(sent.size(), 1u);

    // A bar without steps drags as one of a single step.
    b.StepQty = 0;
    Mouse(&b, QEvent::MouseButtonPress, {60, 10});
    EXPECT_DOUBLE_EQ(b.Position, 1);
    Mouse(&b, QEvent::MouseButtonRelease, {40, 10});
    EXPECT_DOUBLE_EQ(b.Position, 0);
    EXPECT_EQ(sent, (std::vector<double>{0.9, 0}));
    b.StepQty = 10;
    b.SetPosition(0.3);

    // Mode in ignores every button.
    b.Mode = TGaugePainter::gmIn;
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        Mouse(&b, QEvent::MouseButtonPress, {80, 10}, button);
        Mouse(&b, QEvent::MouseButtonRelease, {80, 10}, button);
    }
    EXPECT_FALSE(b.Dragging);
    EXPECT_DOUBLE_EQ(b.Position, 0.3);
    EXPECT_EQ(sent.size(), 2u);
}
