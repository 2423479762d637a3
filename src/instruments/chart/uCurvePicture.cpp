/*
 * Draws chart curves step by step into a QImage that is kept between paints. Start paints the
 * background and grid and resets one pen per curve. Draw then goes on from the pen's Next point:
 * it maps each point to pixels, draws a segment from the previous point and a 2 x 2 marker, and
 * stops when the budget runs out. Each pen records the points' Removals count when it begins.
 * After a trim or clear, Holds fails, Draw clears FValid, and Start must be called again.
 */
#include "instruments/chart/uCurvePicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace
{
// Pixels of a point further out than this are not compared (they are far
// outside any picture).
constexpr double FarPixel = 1E12;
// Every point beyond FarPixel on one side gets this key, so a run of such points counts as one
// pixel and is skipped, and their markers fall outside the picture.
constexpr long long FarKey = 1LL << 62;
constexpr double RoundOffset = static_cast<double>(1LL << 41);

// The nearest whole number of v (|v| <= FarPixel; halves round up) without
// a library call: the sum is positive, so truncation is the floor.
long long Nearest(double v)
{
    // The 2^41 offset keeps the sum positive for |v| <= FarPixel, so the cast truncates to the
    // floor. v = -2.5 gives 2^41 - 2, minus 2^41 = -2; v = 2.5 gives 3.
    return static_cast<long long>(v + (RoundOffset + 0.5)) - (1LL << 41);
}

long long PixelOf(double v)
{
    if (v > FarPixel)
        return FarKey;
    if (v < -FarPixel)
        return -FarKey;
    return Nearest(v);
}

bool Inside(double x, double y, double loX, double hiX, double loY, double hiY)
{
    return x >= loX && x <= hiX && y >= loY && y <= hiY;
}

// Cuts the line to the rectangle lo..hi (Liang-Barsky); false when no part
// of it lies inside.
bool Clip(double &x0, double &y0, double &x1, double &y1, double loX, double hiX, double loY,
          double hiY)
{
    const double dx = x1 - x0, dy = y1 - y0;
    // Endpoints whose difference overflows leave no usable parameters, so the line is dropped.
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return false;
    double t0 = 0, t1 = 1;
    // p is the line's rate toward an edge's outside and q is the start's distance inside it. p < 0
    // raises the entry parameter t0, p > 0 lowers the exit parameter t1, and once t0 passes t1 the
    // line misses the rectangle.
    auto edge = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double r = q / p;
        if (p < 0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    if (!edge(-dx, x0 - loX) || !edge(dx, hiX - x0) || !edge(-dy, y0 - loY) || !edge(dy, hiY - y0))
        return false;
    // The start is saved because x0 and y0 are overwritten before x1 and y1 are computed from it.
    const double ax = x0, ay = y0;
    x0 = ax + t0 * dx;
    y0 = ay + t0 * dy;
    x1 = ax + t1 * dx;
    y1 = ay + t1 * dy;
    return true;
}
} // namespace

TCurveMapping TCurveMapping::Of(double x0, double x1, double y0, double y1, QSize size)
{
    TCurveMapping m;
    m.X0 = x0;
    // A width of 101 over x 0..10 gives SX = 10, so x = 10 lands on column 100. When x1 == x0,
    // every px is infinite or NaN and Draw marks nothing.
    m.SX = (std::max(size.width(), 1) - 1) / (x1 - x0);
    m.Y1 = y1;
    m.SY = (std::max(size.height(), 1) - 1) / (y1 - y0);
    return m;
}

void TCurvePicture::Start(QSize size, QRgb plot, const std::vector<int> &gridColumns,
                          const std::vector<int> &gridRows, QRgb grid)
{
    size = size.expandedTo(QSize(1, 1));
    if (FImage.size() != size)
        FImage = QImage(size, QImage::Format_RGB32);
    FImage.fill(plot);
    const int w = size.width(), h = size.height();
    for (const int x : gridColumns)
        if (x >= 0 && x < w)
            for (int y = 0; y < h; ++y)
                reinterpret_cast<QRgb *>(FImage.scanLine(y))[x] = grid;
    for (const int y : gridRows)
        if (y >= 0 && y < h)
            std::fill_n(reinterpret_cast<QRgb *>(FImage.scanLine(y)), w, grid);
    FPens.fill(TPen());
    FValid = true;
}

bool TCurvePicture::Holds(int curve, const TCurvePoints &points) const
{
    const TPen &pen = FPens[curve];
    // A pen that has drawn nothing fits any points. Otherwise its Removals must match, because a
    // trim shifts every index.
    return pen.Next == 0 || pen.Removals == points.Removals();
}

bool TCurvePicture::Complete(int curve, const TCurvePoints &points) const
{
    return Holds(curve, points) && FPens[curve].Next >= points.size();
}

long long TCurvePicture::Draw(int curve, const TCurvePoints &points, const TCurveStyle &style,
                              const TCurveMapping &map, long long budget)
{
    TPen &pen = FPens[curve];
    // The budget comes back untouched, and FValid stays false until the next Start.
    if (!FValid || !Holds(curve, points)) {
        FValid = false;
        return budget;
    }
    if (pen.Next == 0)
        pen.Removals = points.Removals();
    FBits = reinterpret_cast<QRgb *>(FImage.bits());
    FStride = FImage.bytesPerLine() / qsizetype(sizeof(QRgb));
    const std::size_t n = points.size();
    // The budget is checked before each point, so the last point may overspend and the result can
    // drop below 0.
    for (; pen.Next < n && budget > 0; ++pen.Next) {
        const QPointF &q = points[pen.Next];
        const double px = (q.x() - map.X0) * map.SX;
        const double py = (map.Y1 - q.y()) * map.SY;
        if (!std::isfinite(px) || !std::isfinite(py)) {
            pen.Valid = false; // the line breaks at a point that has no place
            continue;
        }
        const long long kx = PixelOf(px), ky = PixelOf(py);
        // A point on the previous point's pixel costs nothing and leaves the pen as it is.
        if (pen.Valid && kx == pen.PX && ky == pen.PY)
            continue;
        budget -= PointCost;
        // After a non-finite point has cleared pen.Valid, the next point gets only its marker and
        // no segment.
        if (style.Line && pen.Valid)
            budget -= Segment(pen.X, pen.Y, px, py, style.Color, style.Width);
        Marker(kx, ky, style.Color);
        pen = {pen.Next, pen.Removals, true, px, py, kx, ky};
    }
    return budget;
}

long long TCurvePicture::Segment(double x0, double y0, double x1, double y1, QRgb c, int width)
{
    const int w = FImage.width(), h = FImage.height();
    width = std::max(width, 1);
    // This is the margin for wide lines. Width 5 gives r = 5 / 2 + 1 = 3, so a line just outside
    // the picture still draws the pixels it spreads into it. Width 1 gets no margin, which lets
    // the fast path below write without bounds checks.
    const double r = width == 1 ? 0 : width / 2 + 1;
    const double loX = -r, hiX = w - 1 + r, loY = -r, hiY = h - 1 + r;
    if (!(Inside(x0, y0, loX, hiX, loY, hiY) && Inside(x1, y1, loX, hiX, loY, hiY)) &&
        !Clip(x0, y0, x1, y1, loX, hiX, loY, hiY))
        return 0;
    // Inside the picture and its margin now.
    int ax = static_cast<int>(Nearest(x0)), ay = static_cast<int>(Nearest(y0));
    int bx = static_cast<int>(Nearest(x1)), by = static_cast<int>(Nearest(y1));
    const bool xMajor = std::abs(bx - ax) >= std::abs(by - ay);
    if (!xMajor) {
        std::swap(ax, ay);
        std::swap(bx, by);
    }
    if (bx < ax) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    const int length = bx - ax;
    // This uses 16.16 fixed point. From (0, 0) to (4, 2), step is 32768 and minor starts at 0.5,
    // giving rows 0, 1, 1, 2, 2. A single-pixel line has length 0 and step 0.
    const long long step = length ? (static_cast<long long>(by - ay) * 65536) / length : 0;
    long long minor = static_cast<long long>(ay) * 65536 + 32768;
    if (width == 1) {
        // Clipped to the picture itself: every pixel is inside.
        QRgb *const bits = FBits;
        const qsizetype stride = FStride;
        if (xMajor)
            for (int x = ax; x <= bx; ++x, minor += step)
                bits[(minor >> 16) * stride + x] = c;
        else
            for (int y = ax; y <= bx; ++y, minor += step)
                bits[y * stride + (minor >> 16)] = c;
    } else {
        for (int m = ax; m <= bx; ++m, minor += step)
            Span(m, static_cast<int>(minor >> 16), xMajor, width, c);
    }
    return static_cast<long long>(length + 1) * width;
}

// One step of a wide line: `width` pixels across it, centred on `minor`.
void TCurvePicture::Span(int major, int minor, bool xMajor, int width, QRgb c)
{
    const int w = FImage.width(), h = FImage.height();
    const int majorEnd = xMajor ? w : h, minorEnd = xMajor ? h : w;
    if (major < 0 || major >= majorEnd)
        return;
    const int from = std::max(0, minor - (width - 1) / 2);
    const int to = std::min(minorEnd - 1, minor + width / 2);
    for (int k = from; k <= to; ++k) {
        const int x = xMajor ? major : k, y = xMajor ? k : major;
        FBits[y * FStride + x] = c;
    }
}

// A point: a filled square of 2 x 2 pixels whose lower right pixel is the point's.
void TCurvePicture::Marker(long long x, long long y, QRgb c)
{
    const int w = FImage.width(), h = FImage.height();
    // A point at x == w or y == h still has its upper left pixel inside, and the clamps below keep
    // only pixels within the picture.
    if (x < 0 || y < 0 || x > w || y > h)
        return;
    for (long long py = std::max(0LL, y - 1); py <= std::min<long long>(h - 1, y); ++py) {
        QRgb *line = FBits + py * FStride;
        for (long long px = std::max(0LL, x - 1); px <= std::min<long long>(w - 1, x); ++px)
            line[px] = c;
    }
}
