/*
 * Draws each button picture with QPainter on a square image. The shapes are laid out on a 24-unit
 * grid that is scaled to the requested size, so one set of coordinates serves every size. A single
 * switch picks the shapes for each glyph, and pairs such as save and save-as share one case, with
 * the second adding one stroke.
 */
#include "shell/uRibbonGlyphs.h"

#include <QFont>
#include <QPainter>

QImage DrawGlyph(TGlyph g, int size)
{
    // ARGB32 filled with transparent keeps everything outside the shapes see-through; glNone
    // returns this blank image before a painter is made.
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    if (g == glNone)
        return img;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double s = size;
    // These helpers scale grid units to pixels by size/24: at size 48 a pen width of 1.2 becomes
    // 2.4 pixels, and r(5, 3, 13, 18) becomes the rectangle at (10, 6) sized 26 by 36.
    auto pen = [&](QColor c, double w) { p.setPen(QPen(c, w * s / 24.0)); };
    auto r = [&](double x, double y, double w, double h) {
        return QRectF(x * s / 24.0, y * s / 24.0, w * s / 24.0, h * s / 24.0);
    };
    auto pt = [&](double x, double y) { return QPointF(x * s / 24.0, y * s / 24.0); };
    const QColor blue(0x2B, 0x6C, 0xB0), green(0x2E, 0x9E, 0x4F), red(0xC8, 0x32, 0x32),
        grey(0x60, 0x60, 0x60), yellow(0xE8, 0xB8, 0x30);
    switch (g) {
    case glNew:
        pen(grey, 1.2);
        p.setBrush(Qt::white);
        p.drawRect(r(5, 3, 13, 18));
        pen(blue, 1.2);
        p.drawLine(pt(8, 9), pt(15, 9));
        p.drawLine(pt(8, 13), pt(15, 13));
        break;
    case glOpen:
        pen(grey, 1.2);
        p.setBrush(yellow);
        p.drawRect(r(3, 7, 18, 12));
        p.drawRect(r(3, 5, 7, 3));
        break;
    // The fall-through shares the disk drawing; only glSaveAs adds the red diagonal stroke below.
    case glSaveAs:
    case glSave:
        pen(grey, 1.2);
        p.setBrush(blue);
        p.drawRect(r(4, 4, 16, 16));
        p.setBrush(Qt::white);
        p.drawRect(r(7, 4, 10, 6));
        if (g == glSaveAs) {
            pen(red, 2.0);
            p.drawLine(pt(13, 19), pt(21, 11));
        }
        break;
    case glExtras:
        // NoPen leaves the three dots filled without an outline; they sit at x = 4, 10 and 16 grid
        // units.
        p.setPen(Qt::NoPen);
        p.setBrush(grey);
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(r(4 + 6 * i, 10, 4, 4));
        break;
    case glConnect:
        pen(green, 2.0);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r(4, 4, 16, 16));
        p.drawLine(pt(8, 12), pt(16, 12));
        p.drawLine(pt(12, 8), pt(16, 12));
        p.drawLine(pt(12, 16), pt(16, 12));
        break;
    case glDisconnect:
        pen(red, 2.0);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r(4, 4, 16, 16));
        p.drawLine(pt(8, 12), pt(16, 12));
        break;
    case glReset:
        pen(blue, 2.0);
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree: starting at 30 degrees with a 300-degree
        // span leaves a gap on the right, where the arrowhead at x = 18 is drawn.
        p.drawArc(r(5, 5, 14, 14), 30 * 16, 300 * 16);
        p.drawLine(pt(18, 5), pt(18, 9));
        p.drawLine(pt(18, 9), pt(14, 9));
        break;
    case glSend:
        pen(green, 2.0);
        p.drawLine(pt(5, 12), pt(19, 12));
        p.drawLine(pt(14, 7), pt(19, 12));
        p.drawLine(pt(14, 17), pt(19, 12));
        break;
    case glWindow:
    case glFullScreen:
        pen(grey, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(r(3, 5, 18, 14));
        p.setBrush(blue);
        p.drawRect(r(3, 5, 18, 3));
        if (g == glFullScreen) {
            pen(blue, 1.5);
            p.drawLine(pt(7, 11), pt(17, 16));
        }
        break;
    case glDelete:
    case glClose:
        pen(red, 2.5);
        p.drawLine(pt(6, 6), pt(18, 18));
        p.drawLine(pt(18, 6), pt(6, 18));
        break;
    case glAdd:
        pen(green, 2.5);
        p.drawLine(pt(12, 5), pt(12, 19));
        p.drawLine(pt(5, 12), pt(19, 12));
        break;
    case glList:
        pen(grey, 1.5);
        for (int i = 0; i < 4; ++i)
            p.drawLine(pt(5, 6 + 4 * i), pt(19, 6 + 4 * i));
        break;
    case glPicture:
        pen(grey, 1.2);
        p.setBrush(QColor(0xBF, 0xDF, 0xF5));
        p.drawRect(r(3, 5, 18, 14));
        p.setBrush(green);
        p.drawEllipse(r(6, 8, 4, 4));
        break;
    case glHelp:
        pen(blue, 2.0);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r(4, 4, 16, 16));
        // The hook starts at the bottom of the small circle, then runs through 270 degrees
        // counterclockwise; its bottom point (12, 13) is where the stem line begins.
        p.drawArc(r(9, 7, 6, 6), -90 * 16, 270 * 16);
        p.drawLine(pt(12, 13), pt(12, 15));
        p.drawPoint(pt(12, 17.5));
        break;
    case glFont: {
        QFont f;
        // The letter is three quarters of the image high, for example 18 pixels at size 24. The
        // plain setPen(grey) uses the default pen width, not a scaled one.
        f.setPixelSize(int(s * 0.75));
        f.setBold(true);
        p.setFont(f);
        p.setPen(grey);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    case glFile:
        pen(grey, 1.2);
        p.setBrush(Qt::white);
        p.drawRect(r(6, 3, 12, 18));
        pen(green, 1.2);
        p.drawLine(pt(9, 15), pt(15, 15));
        break;
    case glTest:
        pen(green, 2.5);
        p.drawLine(pt(5, 12), pt(10, 17));
        p.drawLine(pt(10, 17), pt(19, 7));
        break;
    case glLeave:
        pen(blue, 2.0);
        p.drawLine(pt(19, 12), pt(5, 12));
        p.drawLine(pt(10, 7), pt(5, 12));
        p.drawLine(pt(10, 17), pt(5, 12));
        break;
    // glNone already returned above; this case only makes the switch name every enumerator.
    case glNone:
        break;
    }
    return img;
}
