#pragma once
// The scale of the analog display: main and sub ticks, the needle that shows
// the received value (with a lighter core mixed over what lies under it) and
// the grey slider knob the user drags to a value to send. The scale runs
// from one eighth to seven eighths of the control's length; a vertical scale
// grows upwards. GUI thread only.

#include "instruments/display/gauge/uGaugePainter.h"

class TAnalogDisp : public TGaugePainter
{
    Q_OBJECT
public:
    explicit TAnalogDisp(QWidget *parent);

    // Bounds the instrument keeps the counts within.
    static constexpr int MaxSpacing = 1000;
    static constexpr int MaxSubspacing = 100;
    static constexpr int MaxPenWidth = 1000;

    double NeedlePosition = 0;
    int Spacing = 4;
    int Subspacing = 5;
    double Thickness = 3.0;
    double SubThickness = 2.0;
    TColor ScaleColor = 0x000000;
    TColor NeedleColor = 0x0000FF;
    int SlideSteps = 20;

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
