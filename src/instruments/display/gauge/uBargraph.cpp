#include "instruments/display/gauge/uBargraph.h"

#include "elements/uDrawHelpers.h"
#include "instruments/display/gauge/uGaugeRaster.h"

#include <algorithm>

TBargraph::TBargraph(QWidget *parent) : TGaugePainter(parent)
{
    ScaleBckGndColor = 0xFFFFFF;
}

namespace
{

// Draws the steps in coordinates along the bar (a, from its start) and
// across it (c); the vertical bar is the horizontal one with the axes
// exchanged.
class TStepDrawer
{
public:
    TStepDrawer(QImage &img, bool vertical, int lo, int hi, int clearance, TColor bckGnd)
        : FImg(img), FVertical(vertical), FLo(lo), FHi(hi), FClearance(clearance), FBckGnd(bckGnd)
    {
    }

    // One group of `count` steps in colour c from `a` on; `rest` steps get
    // one pixel more. Returns where the next group starts.
    int Group(int a, int count, int size, int &rest, TColor c, bool glow)
    {
        if (count <= 0)
            return a;
        if (glow)
            OpeningEdge(a, c);
        for (int i = 0; i < count; ++i) {
            int h = size;
            if (rest > 0) {
                ++h;
                --rest;
            }
            Rect(a, FLo, a + h, FHi, c);
            if (glow)
                StepGlow(a, a + h, c);
            a += h + FClearance;
        }
        if (glow)
            ClosingEdge(a - FClearance, c);
        return a;
    }

private:
    QImage &FImg;
    const bool FVertical;
    const int FLo, FHi; // the steps cover FLo..FHi-1 across the bar
    const int FClearance;
    const TColor FBckGnd;

    TColor Pixel(int a, int c) const
    {
        return FVertical ? RasterPixel(FImg, c, a) : RasterPixel(FImg, a, c);
    }
    void SetPixel(int a, int c, TColor col)
    {
        if (FVertical)
            RasterSetPixel(FImg, c, a, col);
        else
            RasterSetPixel(FImg, a, c, col);
    }
    // Covers a0..a1-1 along and c0..c1-1 across.
    void Rect(int a0, int c0, int a1, int c1, TColor col)
    {
        if (FVertical)
            RasterRect(FImg, c0, a0, c1, a1, col);
        else
            RasterRect(FImg, a0, c0, a1, c1, col);
    }
    // A line across the bar at a, over the width of the steps.
    void Across(int a, TColor col) { Rect(a, FLo, a + 1, FHi, col); }
    // A line along the bar at c, from a0 to a1-1.
    void Along(int c, int a0, int a1, TColor col) { Rect(a0, c, a1, c + 1, col); }
    // The group colour mixed with the pixel at (a, c).
    TColor Mix(TColor col, double f, int a, int c) const { return MixColors(col, Pixel(a, c), f); }

    void StepGlow(int a0, int a1, TColor col)
    {
        const TColor side1 = Mix(col, 0.5, a0, FLo - 1);
        Along(FLo - 1, a0, a1, side1);
        Along(FHi, a0, a1, side1);
        const TColor side2 = Mix(col, 0.2, a0, FLo - 2);
        Along(FLo - 2, a0, a1, side2);
        Along(FHi + 1, a0, a1, side2);
        if (FClearance > 0) {
            Across(a0 - 1, Mix(col, 0.5, a0 - 1, FLo));
            Across(a1, Mix(col, 0.5, a1, FLo));
            const TColor before = Mix(col, 0.2, a0 - 1, FLo - 1);
            SetPixel(a0 - 1, FLo - 1, before);
            SetPixel(a0 - 1, FHi, before);
            const TColor after = Mix(col, 0.2, a1, FLo - 1);
            SetPixel(a1, FLo - 1, after);
            SetPixel(a1, FHi, after);
        }
        if (FClearance >= 3) {
            Across(a0 - 2, Mix(col, 0.2, a0 - 2, FLo));
            Across(a1 + 1, Mix(col, 0.2, a1 + 1, FLo));
        }
    }

    void OpeningEdge(int s, TColor col)
    {
        Across(s - 1, Mix(col, 0.5, s - 1, FLo));
        Across(s - 2, Mix(col, 0.2, s - 2, FLo));
        const TColor corner = Mix(col, 0.2, s - 1, FLo - 1);
        SetPixel(s - 1, FLo - 1, corner);
        SetPixel(s - 1, FHi, corner);
    }

    // Mixed with the background, not with the pixels below.
    void ClosingEdge(int e, TColor col)
    {
        const TColor edge1 = MixColors(col, FBckGnd, 0.5);
        const TColor edge2 = MixColors(col, FBckGnd, 0.2);
        Across(e, edge1);
        Across(e + 1, edge2);
        SetPixel(e, FLo - 1, edge2);
        SetPixel(e, FHi, edge2);
    }
};

} // namespace

void TBargraph::DrawScale()
{
    const int qty = std::clamp(StepQty, 1, MaxStepQty);
    const int clearance = std::clamp(StepClearance, 0, MaxClearance);
    const int marginAlong = std::clamp(Vertical ? MarginY : MarginX, 0, MaxClearance);
    const int marginAcross = std::clamp(Vertical ? MarginX : MarginY, 0, MaxClearance);
    const int length = Vertical ? height() : width();
    const int across = Vertical ? width() : height();
    const int start = marginAlong, end = length - marginAlong;

    const int lit = RoundHalfEven(Position * qty, 0, qty);
    const int room = (end - start) - clearance * (qty - 1);
    StepSize = room / qty;
    int rest = room % qty;

    const TColor bckGnd = ColorToRGB(ScaleBckGndColor);
    const TColor light = ColorToRGB(LightColor), dark = ColorToRGB(DarkColor);
    TStepDrawer steps(Bitmap, Vertical, marginAcross, across - marginAcross, clearance, bckGnd);
    if (Vertical) {
        // From the top: the dark steps, then the lit ones down to the bottom.
        const int a = steps.Group(start, qty - lit, StepSize, rest, dark, EffectB);
        steps.Group(a, lit, StepSize, rest, light, EffectA);
    } else {
        const int a = steps.Group(start, lit, StepSize, rest, light, EffectA);
        steps.Group(a, qty - lit, StepSize, rest, dark, EffectB);
    }
}
