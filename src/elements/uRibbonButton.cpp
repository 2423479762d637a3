/*
 * Draws a ribbon button into an off-screen image on each paint and keeps its look in step with
 * mouse, key, focus and enable events. The mouse handlers and DoEnter/DoLeave copy one of the
 * three colour sets into CurrentColors, while a held Return or Enter key paints with the pressed
 * fills. SetCustomColor derives all three sets from one base colour. A left press released inside
 * the button, or a Return or Enter press, goes through Click, which takes the focus and emits
 * clicked.
 */
#include "elements/uRibbonButton.h"

#include "elements/uDrawHelpers.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace
{
// Mixed into the hover and pressed fills and borders by SetCustomColor.
constexpr TColor AccentColor = 0xFE9A21;
}

TRibbonButton::TRibbonButton(QWidget *owner) : QWidget(owner)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setGeometry(0, 0, 100, 50);
}

TColor TRibbonButton::BlendColor(TColor a, TColor b, double x)
{
    return MixColors(a, b, x);
}

void TRibbonButton::SetCustomColor(TColor c)
{
    // Nothing is derived again for the same colour, so a first call with the default Custom
    // (0xE4E4E4) keeps the built-in sets.
    if (c == Custom)
        return;
    Custom = c;
    NormalColors.Fill2 = c;
    HoverColors.Fill2 = BlendColor(c, AccentColor, 0.9);
    PressedColors.Fill2 = BlendColor(c, AccentColor, 0.6);
    NormalColors.Fill1 = BlendColor(NormalColors.Fill2, 0xFFFFFF, 0.6);
    HoverColors.Fill1 = BlendColor(HoverColors.Fill2, 0xFFFFFF, 0.6);
    PressedColors.Fill1 = BlendColor(PressedColors.Fill2, 0xFFFFFF, 0.6);
    NormalColors.Border = BlendColor(NormalColors.Fill1, 0x000000, 0.6);
    // Hover and pressed borders start from the normal border, not from their own fills.
    HoverColors.Border = BlendColor(NormalColors.Border, AccentColor, 0.7);
    PressedColors.Border = BlendColor(NormalColors.Border, AccentColor, 0.3);
    FocusBorder = 0xD99D00;
    // Any hover or press look is dropped: the button shows normal colours until the next enter or
    // press.
    CurrentColors = NormalColors;
    update();
}

void TRibbonButton::SetAlpha(TColor c)
{
    AlphaColor = c;
    update();
}

void TRibbonButton::SetPicture(const QImage &pic)
{
    Pic = pic;
    RebuildPictureBitmap();
    update();
}

void TRibbonButton::SetCaption(const QString &s)
{
    CaptionText = s;
    update();
}

void TRibbonButton::RebuildPictureBitmap()
{
    if (Pic.isNull()) {
        PicBitmap = QImage();
        return;
    }
    // Pixels of the transparent colour are left out.
    QImage b = Pic.convertToFormat(QImage::Format_ARGB32);
    if (AlphaColor != clDefault) {
        // The key's alpha is 0xFF and each pixel is compared with its alpha forced to 0xFF, so a
        // match goes by RGB alone and becomes fully transparent.
        const QRgb key = ColorToQColor(AlphaColor).rgb();
        for (int y = 0; y < b.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(b.scanLine(y));
            for (int x = 0; x < b.width(); ++x)
                if ((line[x] | 0xFF000000u) == key)
                    line[x] = 0;
        }
    }
    PicBitmap = b;
}

void TRibbonButton::paintEvent(QPaintEvent *)
{
    // Rebuilt on every paint, so a changed AlphaColor shows at the next update.
    RebuildPictureBitmap();
    const int w = width(), h = height();
    if (w <= 0 || h <= 0)
        return;
    QImage b(w, h, QImage::Format_RGB32);
    b.fill(Qt::white);

    // A held Return key shows the pressed fills, but the border still comes from CurrentColors.
    const TRibbonColorSet &fills = ReturnDown ? PressedColors : CurrentColors;
    const TColor c1 = fills.Fill1, c2 = fills.Fill2;
    const bool focused = hasFocus();
    const TColor border = focused ? FocusBorder : CurrentColors.Border;

    // Row 0 is left to the frame; row 1 is plain Fill1 and rows 2 and 3 a fixed blend.
    CanvasLine(b, 0, 1, w, 1, c1);
    const TColor c12 = BlendColor(c1, c2, 0.9);
    CanvasLine(b, 0, 2, w, 2, c12);
    CanvasLine(b, 0, 3, w, 3, c12);
    int i = 2;
    TColor pen = BlendColor(c1, c2, 0.8);
    // The ratio rises by 10/(h-5) per row to exactly 10 at y = h-2, and i moves up at most one per
    // row, so the weight falls in tenths from 0.8 to 0. For h = 50 (divisor 45), i becomes 3 at y
    // = 13 and reaches 10 at y = 44, so rows 44 to 48 use weight 0.
    for (int y = 4; y <= h - 2; ++y) {
        // h > 5 here, so the divisor is never zero.
        if (double(10 * (y - 1) - 20) / double(h - 5) > i) {
            ++i;
            pen = BlendColor(c1, c2, 1 - 0.1 * i);
        }
        CanvasLine(b, 0, y, w, y, pen);
    }
    CanvasFrame(b, 0, 0, w - 1, h - 1, border);
    if (focused)
        CanvasFrame(b, 1, 1, w - 2, h - 2, BlendColor(border, c1, 0.3));

    if (!PicBitmap.isNull()) {
        // Horizontal layout puts the picture at PicLeft, otherwise it is centred; PicTop applies
        // in both.
        const int x = AlignHorz ? PicLeft : (w - PicBitmap.width()) / 2;
        QPainter p(&b);
        // A disabled button shows its picture faded and its caption grey.
        if (!isEnabled())
            p.setOpacity(0.35);
        p.drawImage(x, PicTop, PicBitmap);
    }

    if (!CaptionText.isEmpty()) {
        const QFont f = font();
        const int tw = GetTextWidth(CaptionText, f), th = GetTextHeight(f);
        int x, y;
        // Horizontal layout centres the caption vertically and puts it at TextLeft unless
        // TextCentreAligned; vertical layout centres it across at TextTop.
        if (AlignHorz) {
            x = TextCentreAligned ? (w - tw) / 2 : TextLeft;
            y = (h - th) / 2;
        } else {
            x = (w - tw) / 2;
            y = TextTop;
        }
        CanvasTextOut(b, x, y, CaptionText, f, isEnabled() ? clBlack : clGray);
    }
    DrawBitmap = b;
    QPainter p(this);
    p.drawImage(0, 0, DrawBitmap);
}

void TRibbonButton::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() != QEvent::EnabledChange)
        return;
    // Disabling drops any press and its colours so nothing stays drawn pressed; Inside is kept.
    if (!isEnabled()) {
        MouseDown = false;
        ReturnDown = false;
        CurrentColors = NormalColors;
    }
    update();
}

void TRibbonButton::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    RebuildPictureBitmap();
}

void TRibbonButton::Click()
{
    setFocus(Qt::MouseFocusReason);
    emit clicked();
}

void TRibbonButton::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    // Any mouse button starts a press; only the left one completes a click on release.
    MouseDown = true;
    Inside = true; // a press always lies within the button
    CurrentColors = PressedColors;
    setFocus(Qt::MouseFocusReason);
    update();
}

void TRibbonButton::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    const bool wasDown = MouseDown;
    MouseDown = false;
    Inside = rect().contains(e->position().toPoint());
    CurrentColors = Inside ? HoverColors : NormalColors;
    update();
    if (wasDown && e->button() == Qt::LeftButton && Inside)
        Click();
}

void TRibbonButton::mouseDoubleClickEvent(QMouseEvent *e)
{
    // No double clicks: the second press of a double click is a plain press.
    mousePressEvent(e);
}

void TRibbonButton::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pt = e->position().toPoint();
    const bool in = pt.x() >= 0 && pt.x() < width() && pt.y() >= 0 && pt.y() < height();
    // Mouse tracking is on, so moves arrive without a button too. Only a change of side calls
    // DoEnter or DoLeave; during a press, moves outside still arrive, so the pressed look drops
    // and returns.
    if (in != Inside) {
        if (in)
            DoEnter();
        else
            DoLeave();
    }
}

void TRibbonButton::DoEnter()
{
    Inside = true;
    CurrentColors = MouseDown ? PressedColors : HoverColors;
    update();
}

void TRibbonButton::DoLeave()
{
    Inside = false;
    CurrentColors = NormalColors;
    update();
}

void TRibbonButton::enterEvent(QEnterEvent *e)
{
    QWidget::enterEvent(e);
    DoEnter();
}

void TRibbonButton::leaveEvent(QEvent *e)
{
    QWidget::leaveEvent(e);
    DoLeave();
}

void TRibbonButton::keyPressEvent(QKeyEvent *e)
{
    // Each auto-repeated press of a held key clicks again.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        ReturnDown = true;
        update();
        Click();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TRibbonButton::keyReleaseEvent(QKeyEvent *e)
{
    // Auto-repeat releases are ignored so the pressed look lasts while the key is held.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat()) {
        ReturnDown = false;
        update();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void TRibbonButton::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    update();
}

void TRibbonButton::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    // Otherwise a key released after the focus left would leave the button drawn pressed.
    ReturnDown = false;
    update();
}
