/*
 * Paints two plain widgets: TColorShape fills with its brush colour, outlines with its pen colour,
 * signals each mouse press and calls optional hover callbacks. TColorPanel fills with its colour
 * unless that is clDefault. Each setter repaints only when the colour actually changes.
 */
#include "elements/uColorShapes.h"

#include "elements/uDrawHelpers.h"

#include <QPainter>

// ---- TColorShape -----------------------------------------------------------------

TColorShape::TColorShape(QWidget *parent) : QWidget(parent) {}

void TColorShape::SetBrushColor(TColor c)
{
    // A repeated colour returns before update(), so it causes no repaint.
    if (c == FBrush)
        return;
    FBrush = c;
    update();
}

void TColorShape::SetPenColor(TColor c)
{
    if (c == FPen)
        return;
    FPen = c;
    update();
}

void TColorShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(FBrush));
    p.setPen(ColorToQColor(FPen));
    p.setBrush(Qt::NoBrush);
    // Subtracting one keeps the outline inside the widget: a 20x10 widget draws its rectangle from
    // (0,0) to (19,9).
    p.drawRect(0, 0, width() - 1, height() - 1);
}

void TColorShape::mousePressEvent(QMouseEvent *e)
{
    QWidget::mousePressEvent(e);
    // Emitted for every press, whatever the button.
    emit clicked();
}

void TColorShape::enterEvent(QEnterEvent *e)
{
    QWidget::enterEvent(e);
    // The callbacks are optional; an empty one is skipped.
    if (OnMouseEnter)
        OnMouseEnter();
}

void TColorShape::leaveEvent(QEvent *e)
{
    QWidget::leaveEvent(e);
    if (OnMouseLeave)
        OnMouseLeave();
}

// ---- TColorPanel -----------------------------------------------------------------

TColorPanel::TColorPanel(QWidget *parent, TColor color) : QWidget(parent), FColor(color) {}

void TColorPanel::SetColor(TColor c)
{
    if (c == FColor)
        return;
    FColor = c;
    update();
}

void TColorPanel::paintEvent(QPaintEvent *)
{
    // With clDefault the panel paints nothing of its own.
    if (FColor == clDefault)
        return;
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(FColor));
}
