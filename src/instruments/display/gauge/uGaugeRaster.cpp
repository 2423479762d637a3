/*
 * Implements the raster helpers on Format_RGB32 images by writing scan lines directly, converting
 * TColor's $00BBGGRR layout to QRgb and back on each access.
 */
#include "instruments/display/gauge/uGaugeRaster.h"

#include <algorithm>
#include <cmath>

namespace
{

QRgb ToRgb(TColor c)
{
    // The low byte of TColor is red, so 0x0000FF becomes pure red.
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor FromRgb(QRgb p)
{
    return TColor(qRed(p)) | (TColor(qGreen(p)) << 8) | (TColor(qBlue(p)) << 16);
}

} // namespace

int RoundHalfEven(double x, int lo, int hi)
{
    if (std::isnan(x))
        return std::clamp(0, lo, hi);
    if (x <= lo)
        return lo;
    if (x >= hi)
        return hi;
    // nearbyint follows the current rounding mode, to-nearest-even by default: 2.5 gives 2, 3.5
    // gives 4.
    return int(std::nearbyint(x));
}

TColor RasterPixel(const QImage &img, int x, int y)
{
    if (img.width() <= 0 || img.height() <= 0)
        return 0;
    // Clamped to the edge, so (-5, 3) reads pixel (0, 3).
    x = std::clamp(x, 0, img.width() - 1);
    y = std::clamp(y, 0, img.height() - 1);
    return FromRgb(reinterpret_cast<const QRgb *>(img.constScanLine(y))[x]);
}

void RasterSetPixel(QImage &img, int x, int y, TColor c)
{
    if (x >= 0 && y >= 0 && x < img.width() && y < img.height())
        reinterpret_cast<QRgb *>(img.scanLine(y))[x] = ToRgb(c);
}

void RasterRect(QImage &img, int l, int t, int r, int b, TColor c)
{
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, img.width());
    b = std::min(b, img.height());
    // Half-open and clipped, so a rectangle that is empty or wholly outside draws nothing.
    if (l >= r || t >= b)
        return;
    const QRgb px = ToRgb(c);
    for (int y = t; y < b; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        std::fill(line + l, line + r, px);
    }
}

void RasterLine(QImage &img, int x0, int y0, int x1, int y1, TColor c, int width)
{
    width = std::max(width, 1);
    if (x0 == x1) {
        const int l = x0 - width / 2;
        // A reversed line covers y1+1..y0, so in both directions the start is drawn and the end is
        // not; width 3 at x 10 covers columns 9..11.
        if (y1 >= y0)
            RasterRect(img, l, y0, l + width, y1, c);
        else
            RasterRect(img, l, y1 + 1, l + width, y0 + 1, c);
    } else if (y0 == y1) {
        const int t = y0 - width / 2;
        if (x1 >= x0)
            RasterRect(img, x0, t, x1, t + width, c);
        else
            RasterRect(img, x1 + 1, t, x0 + 1, t + width, c);
    }
}

void RasterReset(QImage &img, int w, int h, TColor c)
{
    w = std::max(w, 0);
    h = std::max(h, 0);
    // Reallocated only when size or format differ; otherwise refilled in place.
    if (img.width() != w || img.height() != h || img.format() != QImage::Format_RGB32)
        img = QImage(w, h, QImage::Format_RGB32);
    RasterRect(img, 0, 0, w, h, c);
}
