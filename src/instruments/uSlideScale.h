#pragma once
// Pointer handling shared by the instruments that the user drags to a value
// (analog display knob, bar graph, bitmap slider): where the pointer stands
// along the scale as a fraction 0..1, whether it left the band across the
// scale, and the step the knob snaps to. GUI thread only.

#include <QPoint>
#include <QSize>

// How a fraction is cut to whole steps.
enum class TStepRounding {
    Nearest, // to the nearest step, halves to the even step
    Down     // to the step at or below
};

// The geometry of a slide scale in the coordinates of its control.
struct TSlideScale {
    bool Vertical = false;
    int Start = 0; // pixel of fraction 0 (vertical: of fraction 1, the top end)
    int End = 0;   // pixel of fraction 1 (vertical: of fraction 0, the bottom end)
    QSize Size;    // the control: the band across the scale is its height (width)
    // Steps between the two ends: 0 keeps the pointer at fraction 0 (there
    // is no step to go to); a negative count cuts as the positive one.
    int Steps = 1;
    TStepRounding Rounding = TStepRounding::Nearest;
};

// A fraction as a knob may show it: 0 for NaN and infinities, else clamped
// to 0..1.
double ClampFraction(double p);

// The pointer is outside the band across the scale (only the direction
// across the scale counts: along it the fraction is clamped).
bool OutsideBand(const TSlideScale &s, QPoint pt);

// The fraction of the pointer along the scale, clamped and cut to a step.
double PointerFraction(const TSlideScale &s, QPoint pt);

// Where the knob goes for the pointer: outside the band back to `lastSent`
// (the fraction of the value sent last; `outside` tells so), else the
// pointer's fraction in whole steps.
double SlideFraction(const TSlideScale &s, QPoint pt, double lastSent, bool *outside = nullptr);
