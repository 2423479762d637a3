#pragma once
// Base of the gauge painters (the analog display's scale, the bar graph's
// bar): a child control of its instrument that draws into an off-screen
// bitmap of its own size and copies it to the screen, and that turns a left
// drag into a knob or bar position in whole steps. A release inside the band
// across the scale asks the instrument to send; a drag or release outside it
// returns the knob to the value sent last. Mode 0 (in) ignores the mouse.
// GUI thread only.

#include "core/uTypes.h"
#include "instruments/uSlideScale.h"

#include <QImage>
#include <QWidget>

#include <functional>

class TGaugePainter : public QWidget
{
    Q_OBJECT
public:
    explicit TGaugePainter(QWidget *parent);

    enum TMode : int { gmIn = 0, gmOut = 1, gmInOut = 2 };

    QImage Bitmap;
    int Mode = gmIn;
    bool Vertical = false;
    double Position = 0; // knob or bar, 0 = scale start, 1 = scale end
    bool Dragging = false;
    TColor ScaleBckGndColor = 0xFFFFFF;

    // Set by the instrument: the position of the value sent last, where a
    // drag outside the band returns to; the send with the released position;
    // a note that the knob moved under the mouse.
    std::function<double()> LastSentPosition;
    std::function<void(double position)> OnSend;
    std::function<void()> OnKnobMoved;

    // Stores p (NaN and infinities as 0, clamped to 0..1) and repaints when
    // it changed.
    void SetPosition(double p);

    // Draws the whole picture into Bitmap at the control's size: what one
    // repaint shows.
    void Render();

    // The first and last pixel along the scale, and its number of steps.
    virtual int ScaleStart() const = 0;
    virtual int ScaleEnd() const = 0;
    virtual int Steps() const = 0;
    // The scale the mouse acts on (steps rounded to the nearest).
    TSlideScale SlideScale() const;

protected:
    // Draws on Bitmap, which is sized and filled with the background.
    virtual void DrawScale() = 0;

    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void KnobMoved();
};
