#pragma once
// Whether something was drawn where an instrument lies, seen in a picture of
// the window: the share of the instrument's rectangle that shows the sheet's
// own ground colour. The bare sheet shows that colour almost everywhere (its
// grid lines are a small share and are no instrument's ink); an instrument
// covers it with its own face. Plain functions on pictures; any thread.

#include <QImage>
#include <QRect>
#include <QRgb>

#include <algorithm>
#include <cstdlib>

// A rectangle with more than this share of ground shows nothing drawn.
inline constexpr double BareGroundShare = 0.5;

// The share (0 to 1) of the pixels of `r` (clipped to the picture) within
// `tolerance` of `ground` in each channel; 1 for an empty rectangle, which
// shows nothing either.
inline double GroundShare(const QImage &image, const QRect &r, QRgb ground, int tolerance = 6)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    const QRect inside = r & img.rect();
    if (inside.isEmpty())
        return 1.0;
    long n = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb c = img.pixel(x, y);
            n += std::abs(qRed(c) - qRed(ground)) <= tolerance &&
                 std::abs(qGreen(c) - qGreen(ground)) <= tolerance &&
                 std::abs(qBlue(c) - qBlue(ground)) <= tolerance;
        }
    return double(n) / double(long(inside.width()) * inside.height());
}
