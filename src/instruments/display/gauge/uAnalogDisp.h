#pragma once
// The scale of the analog display: main and sub ticks, the needle that shows
// the received value (with a lighter core mixed over what lies under it) and
// the grey slider knob the user drags to a value to send. The scale runs
// from one eighth to seven eighths of the control's length; a vertical scale
// grows upwards. GUI thread only.

#include "instruments/display/gauge/uGaugePainter.h"

#include <algorithm>
#include <cstdint>

class TAnalogDisp : public TGaugePainter
{
    Q_OBJECT
public:
    explicit TAnalogDisp(QWidget *parent);

    // The counts are kept as set (a project file gets back what it held); a
    // count below 0 counts as 0. A scale shows every count: where there are
    // more divisions than pixels, each pixel of the scale carries one tick,
    // so the drawing costs the scale's length, never the count.
    static constexpr int MaxPenWidth = 1000;

    double NeedlePosition = 0;
    int Spacing = 4;    // main divisions; 0: only the end tick
    int Subspacing = 5; // sub-divisions per main division; 0 or 1: no sub ticks
    double Thickness = 3.0;
    double SubThickness = 2.0;
    TColor ScaleColor = 0x000000;
    TColor NeedleColor = 0x0000FF;
    // Steps of the knob between the scale's ends; 0 keeps it at the start,
    // a negative count cuts as the positive one (see PointerFraction).
    int SlideSteps = 20;

    // The counts as the scale and its labels use them.
    int SpacingInUse() const { return std::max(Spacing, 0); }
    int SubspacingInUse() const { return std::max(Subspacing, 0); }

    // Where division `i` of `spacing` (0 <= i <= spacing, spacing >= 1)
    // lies along a scale of `len` pixels, from its start.
    static int DivisionOffset(std::int64_t i, int len, int spacing)
    {
        return int(std::int64_t(len) * i / spacing);
    }

    // First and last tick along a scale of that length (one and seven
    // eighths), and of this control.
    static int ScaleStartOf(int length) { return length / 8; }
    static int ScaleEndOf(int length) { return 7 * length / 8; }
    int ScaleStart() const override { return ScaleStartOf(Vertical ? height() : width()); }
    int ScaleEnd() const override { return ScaleEndOf(Vertical ? height() : width()); }
    int Steps() const override { return SlideSteps; }

    // Like SetPosition, for the needle.
    void SetNeedlePosition(double p);

protected:
    void DrawScale() override;
};
