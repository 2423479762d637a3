#pragma once
// The picture of a chart's plot area: background, grid lines and curves,
// kept between paints. Each curve remembers how many of its points are
// already in the picture, so a paint after a refresh only draws the new
// segments: its cost follows the new points, whatever their X values do.
// When the view changes (zoom, pan, resize, axes, colours) or points were
// removed (trim, clear), the picture starts over and the curves are drawn
// again from their first point; Draw takes a budget, so such a redraw can
// be spread over several paints and never blocks the GUI for long.
//
// Curves are drawn by a small rasteriser straight into the image (no
// antialiasing, like the rest of the plot): a segment costs about one unit
// per pixel along its longer side times the line width. Consecutive points
// that fall on one pixel draw nothing new and are skipped.
//
// GUI thread only.

#include "instruments/chart/uCurvePoints.h"

#include <QImage>
#include <QSize>

#include <array>
#include <cstdint>
#include <vector>

// How one curve is drawn.
struct TCurveStyle {
    QRgb Color = 0xFF000000;
    int Width = 1;    // line width in pixels
    bool Line = true; // lines between the points (points are always marked)
    bool Active = false;
};

// Values to picture pixels for one curve: x0..x1 onto columns 0..width-1,
// y0..y1 onto rows height-1..0.
struct TCurveMapping {
    double X0 = 0, SX = 1;
    double Y1 = 1, SY = 1;
    static TCurveMapping Of(double x0, double x1, double y0, double y1, QSize size);
};

class TCurvePicture
{
public:
    static constexpr int MaxCurves = 10;
    // Work units a segment or point costs beyond its pixels.
    static constexpr long long PointCost = 8;

    // A new picture of `size`: plot colour, grid lines in the given columns
    // and rows, no curve drawn.
    void Start(QSize size, QRgb plot, const std::vector<int> &gridColumns,
               const std::vector<int> &gridRows, QRgb grid);
    void Invalidate() { FValid = false; }
    [[nodiscard]] bool Valid() const { return FValid; }
    // False once points were removed from a curve since it was drawn: the
    // picture must start over.
    [[nodiscard]] bool Holds(int curve, const TCurvePoints &points) const;
    // True when every point of the curve is in the picture.
    [[nodiscard]] bool Complete(int curve, const TCurvePoints &points) const;
    // Draws the points of the curve not drawn yet until `budget` work units
    // are spent; returns the budget left (0 or less: stopped early).
    long long Draw(int curve, const TCurvePoints &points, const TCurveStyle &style,
                   const TCurveMapping &map, long long budget);
    [[nodiscard]] const QImage &Image() const { return FImage; }

private:
    struct TPen {
        std::size_t Next = 0;       // first point not drawn yet
        std::uint64_t Removals = 0; // of the points when drawing began
        bool Valid = false;         // X, Y hold the last point drawn
        double X = 0, Y = 0;
        long long PX = 0, PY = 0; // its pixel
    };

    // A line from (x0, y0) to (x1, y1) in picture pixels; returns its cost.
    long long Segment(double x0, double y0, double x1, double y1, QRgb c, int width);
    void Span(int major, int minor, bool xMajor, int width, QRgb c);
    void Marker(long long x, long long y, QRgb c);

    QImage FImage;
    // The image's pixels while Draw runs (taken once: every access through
    // QImage would check for sharing).
    QRgb *FBits = nullptr;
    qsizetype FStride = 0;
    bool FValid = false;
    std::array<TPen, MaxCurves> FPens{};
};
