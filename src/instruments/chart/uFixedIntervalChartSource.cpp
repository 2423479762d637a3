/*
 * Lays out the marks of a chart axis. The default extent divided by IntervalCount gives a base
 * step; the visible range divided by the extent gives a ratio, and DecimalStep or HalvingStep uses
 * it to turn the base step into one that keeps about as many marks visible. Marks sit on a grid
 * anchored at DefaultExtentMin and are labelled by Text. As a side effect, ValuesInRange records
 * base step divided by step for LastZoom.
 */
#include "instruments/chart/uFixedIntervalChartSource.h"

#include "core/uNumText.h"

#include <cmath>

namespace
{
// Smaller values are snapped to 0, so labels never show tiny leftovers from rounding.
constexpr double NearZero = 1E-12;
constexpr int MaxMarks = 1000;
// A mark a few billionths of a step beyond the range still counts as inside:
// steps such as 0.2 are not exact in binary.
constexpr double StepSlack = 1E-9;

double Tidy(double x)
{
    if (std::fabs(x) < NearZero)
        return 0;
    // Rounded to 12 decimals where that keeps the number's precision.
    if (std::fabs(x) < 1E6)
        return std::round(x * 1E12) / 1E12;
    return x;
}
} // namespace

double TFixedIntervalChartSource::DecimalStep(double step, double ratio)
{
    double f = 1;
    // When zoomed in, f is the largest of 10, 5 and 2 that keeps ratio at or below 0.7, and 2 when
    // none does; step 4 with ratio 0.05 becomes 0.4 (ratio 0.5), then 0.2 (ratio 1.0), then the
    // loop stops.
    if (ratio < 1) {
        for (int round = 0; round <= 1000 && !(ratio > 0.7); ++round) {
            step /= f;
            ratio *= f;
            f = ratio * 10 <= 0.7 ? 10 : ratio * 5 <= 0.7 ? 5 : 2;
        }
    } else {
        // When zoomed out, step 4 with ratio 12 becomes 20 (ratio 2.4), then 40 (ratio 1.2). A
        // ratio from 0.7 to 1.3 leaves the step unchanged.
        for (int round = 0; round <= 1000 && !(ratio < 1.3); ++round) {
            step *= f;
            ratio /= f;
            f = ratio / 10 >= 1.3 ? 10 : ratio / 5 >= 1.3 ? 5 : 2;
        }
    }
    return step;
}

double TFixedIntervalChartSource::HalvingStep(double step, double ratio)
{
    // Doubles or halves one factor at a time; step 4 with ratio 0.3 becomes 2 (ratio 0.6), then 1
    // (ratio 1.2).
    if (ratio < 1) {
        for (int round = 0; round < 1000 && !(ratio > 0.7); ++round) {
            step *= 0.5;
            ratio *= 2;
        }
    } else {
        for (int round = 0; round < 1000 && !(ratio < 1.3); ++round) {
            step *= 2;
            ratio *= 0.5;
        }
    }
    return step;
}

std::vector<TChartMark> TFixedIntervalChartSource::ValuesInRange(double min, double max) const
{
    std::vector<TChartMark> marks;
    const double extent = DefaultExtentMax - DefaultExtentMin;
    // NaN bounds fail the < and > tests, so they also yield no marks.
    if (!(min < max) || !(extent > 0) || !(max - min > 0) || IntervalCount < 1 ||
        !std::isfinite(max - min) || !std::isfinite(extent))
        return marks;
    const double baseStep = extent / IntervalCount;
    const double ratio = (max - min) / extent;
    const double step = IntervalMode == TIntervalMode::imDecimal ? DecimalStep(baseStep, ratio)
                                                                 : HalvingStep(baseStep, ratio);
    if (!(step > 0) || !std::isfinite(step))
        return marks;
    const double zoom = baseStep / step;
    FLastZoom = zoom;

    const double slack = step * StepSlack;
    // Truncation moves toward the anchor, so a first mark below min gets one step added: with min
    // 1.3, anchor 0 and step 0.2, trunc(6.5) gives 1.2, which becomes 1.4.
    double first = std::trunc((min - DefaultExtentMin) / step) * step + DefaultExtentMin;
    if (first < min - slack)
        first += step;
    if (std::fabs(first) < NearZero)
        first = 0;
    const double span = (max - first) / step + StepSlack;
    if (!(span >= 0))
        return marks;
    // Counts marks up to max; more than MaxMarks gives a single mark.
    const int count = span > MaxMarks ? 1 : static_cast<int>(span) + 1;
    marks.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double x = Tidy(first + i * step);
        // Guards against the rounding in Tidy carrying a mark past max.
        if (x > max + slack)
            break;
        marks.push_back({x, Text(x, zoom)});
    }
    return marks;
}

std::string TFixedIntervalChartSource::Text(double x, double zoom) const
{
    std::string text;
    // A custom formatter gets the zoom, so it can choose its decimals; otherwise the locale's
    // number format is used.
    if (CustomFormatMethod)
        CustomFormatMethod(text, this, x, zoom);
    else
        text = FloatToStrLocal(x);
    return text;
}
