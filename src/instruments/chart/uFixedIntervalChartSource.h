#pragma once
// Marks of a chart axis at evenly spaced values. A default extent is divided
// into IntervalCount intervals; when the visible range is zoomed or panned,
// the step is refined or coarsened (by 10, 5 and 2, or by halving) so that
// about the same number of marks stays visible. Marks are computed on each
// request and never stored; GUI thread (the chart asks while it draws).

#include <functional>
#include <string>
#include <vector>

enum class TIntervalMode { imDecimal, imIntervalHalving };

struct TChartMark {
    double Value = 0;
    std::string Text;
};

class TFixedIntervalChartSource
{
public:
    // Fills `text` for the mark at `x`; `zoom` is the default step divided by
    // the step in use (10 when zoomed in ten times on a decimal step).
    using TFormatMethod = std::function<void(
        std::string &text, const TFixedIntervalChartSource *source, double x, double zoom)>;

    TIntervalMode IntervalMode = TIntervalMode::imDecimal;
    int IntervalCount = 5;
    double DefaultExtentMin = 0;
    double DefaultExtentMax = 5.0;
    TFormatMethod CustomFormatMethod;

    // The marks of the visible range min..max, in ascending order; none for a
    // degenerate range or extent. More than 1000 marks collapse to one.
    std::vector<TChartMark> ValuesInRange(double min, double max) const;
    // The zoom factor of the last ValuesInRange (1 before the first).
    double LastZoom() const { return FLastZoom; }

    static double DecimalStep(double step, double ratio);
    static double HalvingStep(double step, double ratio);

private:
    std::string Text(double x, double zoom) const;
    mutable double FLastZoom = 1;
};
