/*
 * Paints the panel into an offscreen image: a colour fill, a grey frame on the edge pixels and a
 * white frame one pixel in, then one copy to the screen.
 */
#include "elements/uFramePanel.h"

#include "elements/uDrawHelpers.h"

#include <QPainter>

TFramePanel::TFramePanel(QWidget *owner) : QWidget(owner) {}

void TFramePanel::SetColor(TColor c)
{
    PanelColor = c;
    update();
}

void TFramePanel::paintEvent(QPaintEvent *)
{
    const int w = width(), h = height();
    // A zero-size widget gets no image and paints nothing.
    if (w <= 0 || h <= 0)
        return;
    QImage b(w, h, QImage::Format_RGB32);
    b.fill(ColorToQColor(PanelColor));
    CanvasFrame(b, 0, 0, w - 1, h - 1, 0xB3ADAB);
    CanvasFrame(b, 1, 1, w - 2, h - 2, 0xFFFFFF);
    Bitmap = b;
    QPainter p(this);
    p.drawImage(0, 0, Bitmap);
}
