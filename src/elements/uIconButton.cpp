/*
 * Draws a flat picture button: the panel colour, a sunken one-pixel bevel while pressed, and the
 * picture scaled inside that border with one key colour made transparent. RebuildBitmap prepares
 * that image when the picture, key or size changes, and paint only copies it. Press, hover and
 * leave swap the panel colour and restore it from saved values. A left-button release inside the
 * button after a press emits clicked.
 */
#include "elements/uIconButton.h"

#include "elements/uDrawHelpers.h"

#include <QMouseEvent>
#include <QPainter>

namespace
{
constexpr TColor HoverColor = 0xFBEDD2;
constexpr TColor PressColor = 0xFAE7C2;
} // namespace

TIconButton::TIconButton(QWidget *owner) : QWidget(owner) {}

void TIconButton::SetColor(TColor c)
{
    PanelColor = c;
    update();
}

void TIconButton::SetPicture(const QImage &pic)
{
    Pic = pic;
    RebuildBitmap();
    update();
}

void TIconButton::SetAlpha(TColor c)
{
    AlphaColor = c;
    RebuildBitmap();
    update();
}

void TIconButton::RebuildBitmap()
{
    // One pixel stays free on each side for the bevel, which is why paint draws the bitmap at
    // (1,1).
    const int w = width() - 2, h = height() - 2;
    if (w <= 0 || h <= 0 || Pic.isNull()) {
        Bitmap = QImage();
        return;
    }
    // The bitmap is filled with the transparent colour, the picture is
    // stretched over it, and every pixel of that colour is left out.
    const TColor key = AlphaColor == clDefault ? ColorToRGB(PanelColor) : ColorToRGB(AlphaColor);
    // With no key colour set, the key is the panel colour at rebuild time. Hover and press colour
    // changes do not rebuild, so the key stays that colour.
    const QRgb keyRgb = ColorToQColor(key).rgb();
    QImage b(w, h, QImage::Format_ARGB32);
    b.fill(keyRgb);
    {
        QPainter p(&b);
        p.drawImage(QRect(0, 0, w, h), Pic);
    }
    // Alpha is forced opaque before the comparison, so any pixel whose RGB equals the key becomes
    // fully transparent.
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(b.scanLine(y));
        for (int x = 0; x < w; ++x)
            if ((line[x] | 0xFF000000u) == keyRgb)
                line[x] = 0;
    }
    Bitmap = b;
}

void TIconButton::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    RebuildBitmap();
}

void TIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(PanelColor));
    if (BevelLowered) {
        const int w = width(), h = height();
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(0, 0, w - 1, 0);
        p.drawLine(0, 0, 0, h - 1);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(w - 1, 1, w - 1, h - 1);
        p.drawLine(1, h - 1, w - 1, h - 1);
    }
    if (!Pic.isNull() && Bitmap.size() != QSize(width() - 2, height() - 2))
        RebuildBitmap(); // resized while hidden
    if (!Bitmap.isNull())
        p.drawImage(1, 1, Bitmap);
}

void TIconButton::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    Down = true;
    BevelLowered = true;
    ColorBeforePress = PanelColor;
    PanelColor = PressColor;
    update();
}

void TIconButton::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    const bool wasDown = Down;
    Down = false;
    BevelLowered = false;
    PanelColor = ColorBeforePress;
    update();
    if (wasDown && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

void TIconButton::enterEvent(QEnterEvent *e)
{
    QWidget::enterEvent(e);
    ColorBeforeHover = PanelColor;
    PanelColor = HoverColor;
    update();
}

void TIconButton::leaveEvent(QEvent *e)
{
    QWidget::leaveEvent(e);
    PanelColor = ColorBeforeHover;
    // For enter, press, leave, release: the press saved the hover colour, and without this line
    // the release would bring the hover colour back while the pointer is outside.
    ColorBeforePress = ColorBeforeHover;
    update();
}
