/*
 * Implements the painter base: each repaint renders the whole picture into Bitmap and copies it,
 * and the mouse handlers turn a left-button drag into a clamped position, report every move
 * through OnKnobMoved and send through OnSend only on a release inside the band.
 */
#include "instruments/display/gauge/uGaugePainter.h"

#include "elements/uDrawHelpers.h"
#include "instruments/display/gauge/uGaugeRaster.h"

#include <QMouseEvent>
#include <QPainter>

TGaugePainter::TGaugePainter(QWidget *parent) : QWidget(parent)
{
    // paintEvent covers every pixel with Bitmap, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGaugePainter::SetPosition(double p)
{
    p = ClampFraction(p);
    // Compared after clamping, so an input that ends at the same position causes no repaint.
    if (p == Position)
        return;
    Position = p;
    update();
}

TSlideScale TGaugePainter::SlideScale() const
{
    TSlideScale s;
    s.Vertical = Vertical;
    s.Start = ScaleStart();
    s.End = ScaleEnd();
    s.Size = size();
    s.Steps = Steps();
    s.Rounding = TStepRounding::Nearest;
    return s;
}

void TGaugePainter::Render()
{
    RasterReset(Bitmap, width(), height(), ColorToRGB(ScaleBckGndColor));
    DrawScale();
}

void TGaugePainter::paintEvent(QPaintEvent *)
{
    Render();
    QPainter p(this);
    p.drawImage(0, 0, Bitmap);
}

void TGaugePainter::KnobMoved()
{
    if (OnKnobMoved)
        OnKnobMoved();
}

void TGaugePainter::mousePressEvent(QMouseEvent *e)
{
    if (Mode == gmIn)
        return;
    Dragging = e->button() == Qt::LeftButton;
    if (!Dragging)
        return;
    // A press jumps straight to the pointer; moves and the release fall back to the last sent
    // position outside the band.
    SetPosition(PointerFraction(SlideScale(), e->position().toPoint()));
    KnobMoved();
}

void TGaugePainter::mouseMoveEvent(QMouseEvent *e)
{
    if (Mode == gmIn || !Dragging)
        return;
    SetPosition(SlideFraction(SlideScale(), e->position().toPoint(),
                              LastSentPosition ? LastSentPosition() : Position));
    KnobMoved();
}

void TGaugePainter::mouseReleaseEvent(QMouseEvent *e)
{
    if (Mode == gmIn || !Dragging)
        return;
    Dragging = false;
    bool outside = false;
    SetPosition(SlideFraction(SlideScale(), e->position().toPoint(),
                              LastSentPosition ? LastSentPosition() : Position, &outside));
    // A release outside the band sends nothing, yet KnobMoved still reports the knob's return.
    if (!outside && OnSend)
        OnSend(Position);
    KnobMoved();
}
