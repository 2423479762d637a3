#pragma once
// The bar of the bar graph: a row of equal steps, lit up to the position in
// the light colour and dark beyond it, optionally with a glow around the lit
// and the dark steps. A vertical bar fills from the bottom, a horizontal one
// from the left. A drag stops the bar at whole steps. GUI thread only.

#include "instruments/display/gauge/uGaugePainter.h"

#include <algorithm>

class TBargraph : public TGaugePainter
{
    Q_OBJECT
public:
    explicit TBargraph(QWidget *parent);

    // Bounds the instrument keeps the values within.
    static constexpr int MaxStepQty = 1000;
    static constexpr int MaxClearance = 9000;

    int MarginX = 0; // distance of the steps from the left and right edges
    int MarginY = 0; // from the top and bottom edges
    int StepClearance = 0;
    int StepQty = 1;
    TColor LightColor = 0x0000FF;
    TColor DarkColor = 0x000000;
    bool EffectA = false; // glow of the lit steps
    bool EffectB = false; // glow of the dark steps

    // The step area along the bar: from the margin to the length less it.
    int ScaleStart() const override { return Vertical ? MarginY : MarginX; }
    int ScaleEnd() const override { return Vertical ? height() - MarginY : width() - MarginX; }
    // A bar without steps is dragged as one of a single step.
    int Steps() const override { return std::max(StepQty, 1); }
    // Base length of one step, as the last paint computed it.
    int StepSize = 0;

protected:
    void DrawScale() override;
};
