#include "instruments/uSlideScale.h"

#include <cmath>

double ClampFraction(double p)
{
    if (!std::isfinite(p) || p < 0)
        return 0;
    return p > 1 ? 1 : p;
}

bool OutsideBand(const TSlideScale &s, QPoint pt)
{
    if (s.Vertical)
        return pt.x() < 0 || pt.x() > s.Size.width();
    return pt.y() < 0 || pt.y() > s.Size.height();
}

double PointerFraction(const TSlideScale &s, QPoint pt)
{
    const double span = double(s.End) - double(s.Start);
    const double p =
        s.Vertical ? (double(s.End) - pt.y()) / span : (pt.x() - double(s.Start)) / span;
    // Round(p * steps) / steps gives the same fraction for -n steps as for
    // n; for 0 steps it is 0 / 0, a position at the start.
    const double steps = std::fabs(double(s.Steps));
    if (steps == 0)
        return 0;
    const double scaled = ClampFraction(p) * steps;
    // nearbyint rounds halves to the even neighbour.
    return (s.Rounding == TStepRounding::Nearest ? std::nearbyint(scaled) : std::floor(scaled)) /
           steps;
}

double SlideFraction(const TSlideScale &s, QPoint pt, double lastSent, bool *outside)
{
    const bool out = OutsideBand(s, pt);
    if (outside)
        *outside = out;
    return out ? ClampFraction(lastSent) : PointerFraction(s, pt);
}
