/*
 * Draws a push control with two looks, released and pressed, as images rebuilt at the widget's
 * current size on every paint. The owner sets the look through SetPressed, which stores it in
 * State and asks for a paint. paintEvent then picks the image that matches State.
 */
#include "elements/uSwitch.h"

#include "elements/uDrawHelpers.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace
{
// Clamps the level to 0..255 and copies it into all three colour bytes: 0xDC gives 0xDCDCDC.
TColor Grey(int level)
{
    const TColor v = TColor(std::clamp(level, 0, 255));
    return v | (v << 8) | (v << 16);
}
} // namespace

TSwitch::TSwitch(QWidget *owner) : QAbstractButton(owner)
{
    // A double click reaches QAbstractButton as a second press, so two fast
    // clicks give two clicked() signals.
}

// An unchanged state skips the repaint. State mirrors Pressed as 1 (pressed) or 2 (released), the
// value paintEvent reads.
void TSwitch::SetPressed(bool b)
{
    if (b == Pressed)
        return;
    Pressed = b;
    State = b ? 1 : 2;
    update();
}

void TSwitch::DrawReleased()
{
    const int w = width(), h = height();
    if (w <= 0 || h <= 0) {
        ReleasedBitmap = QImage();
        return;
    }
    QImage b(w, h, QImage::Format_RGB32);
    b.fill(palette().color(QPalette::Button));
    CanvasLine(b, 0, 0, w - 1, 0, 0xFFFFFF);
    CanvasLine(b, 0, 0, 0, h - 1, 0xFFFFFF);
    CanvasLine(b, w - 1, 0, w - 1, h - 1, 0xA0A0A0);
    CanvasLine(b, w - 1, h - 1, -1, h - 1, 0xA0A0A0);
    // The top band takes 40% of the inner rows, at least 2, so neither divisor below is zero. For
    // h 22, n is 8 and m is 12: rows 1..8 fade from 0xF5 to 0xDD, and rows 9..20 from 0xDC to
    // 0xCD.
    const int n = std::max(int(std::trunc(0.4 * (h - 2))), 2);
    const int m = std::max(h - 2 - n, 2);
    for (int y = 1; y <= n; ++y)
        CanvasLine(b, 1, y, w - 1, y, Grey(0xF5 + (-24 * (y - 1)) / (n - 1)));
    for (int y = n + 1; y <= h - 2; ++y)
        CanvasLine(b, 1, y, w - 1, y, Grey(0xDC + (-15 * (y - n - 1)) / (m - 1)));
    const QFont f = font();
    CanvasTextOut(b, (w - GetTextWidth(text(), f)) / 2, (h - GetTextHeight(f)) / 2, text(), f,
                  clBlack);
    ReleasedBitmap = b;
}

void TSwitch::DrawPressed()
{
    const int w = width(), h = height();
    if (w <= 0 || h <= 0) {
        PressedBitmap = QImage();
        return;
    }
    QImage b(w, h, QImage::Format_RGB32);
    b.fill(ColorToQColor(0xFAB387));
    CanvasLine(b, 0, 0, w - 1, 0, 0xB09C82);
    CanvasLine(b, 0, 0, 0, h - 1, 0xB09C82);
    CanvasLine(b, w - 1, 0, w - 1, h - 1, 0xF5EDE2);
    CanvasLine(b, w - 1, h - 1, -1, h - 1, 0xF5EDE2);
    CanvasLine(b, 1, 1, w - 2, 1, 0xB8A78F);
    CanvasLine(b, 1, 1, 1, h - 2, 0xB8A78F);
    CanvasLine(b, w - 2, 1, w - 2, h - 2, 0xEBDBC7);
    CanvasLine(b, w - 2, h - 2, 0, h - 2, 0xEBDBC7);
    const QFont f = font();
    CanvasTextOut(b, (w - GetTextWidth(text(), f)) / 2, (h - GetTextHeight(f)) / 2, text(), f,
                  clBlack);
    PressedBitmap = b;
}

// Any State but 1 draws the released look. Rebuilding the image on each paint follows resizes
// without a resize handler.
void TSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (State == 1) {
        DrawPressed();
        if (!PressedBitmap.isNull())
            p.drawImage(0, 0, PressedBitmap);
    } else {
        DrawReleased();
        if (!ReleasedBitmap.isNull())
            p.drawImage(0, 0, ReleasedBitmap);
    }
}
