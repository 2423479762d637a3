/*
 * Draws a row of tabs on a bar. The bar lays the tabs out left to right from widths and captions
 * set by its owner, and each tab paints one of two prebuilt images, normal or selected. A press on
 * a tab reaches the bar through the tab's OnMouseDown; the bar then moves the selection and calls
 * OnChange. The selected tab grows two pixels on each side and to the bar's full height, covering
 * its neighbours and the bar's bottom line. ArrangeTabs sets every position and redraws every
 * image, so it has to run after widths, captions or height change.
 */
#include "elements/uTabBar.h"

#include "elements/uDrawHelpers.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace
{
constexpr TColor TabLineColor = 0x8F8F8F;

TColor Grey(int level)
{
    const TColor v = TColor(std::clamp(level, 0, 255));
    return v | (v << 8) | (v << 16);
}
} // namespace

// ---- TTabElement ---------------------------------------------------------------

TTabElement::TTabElement(TTabBar *bar) : QWidget(bar), Bar(bar) {}

// The size is kept so RedrawBitmaps can draw again at it when the enabled state changes. A
// disabled tab gets grey text.
void TTabElement::DrawBitmaps(int w, int h)
{
    NormalW = w;
    NormalH = h;
    const QFont font = Bar->font();
    const TColor textColor = isEnabled() ? clBlack : 0x808080;
    const int tw = GetTextWidth(Caption, font);
    const int th = GetTextHeight(font);

    if (w <= 0 || h <= 0) {
        NormalBitmap = QImage();
        SelectedBitmap = QImage();
        return;
    }

    // Normal look: framed white box with a light grey gradient.
    QImage n(w, h, QImage::Format_RGB32);
    n.fill(Qt::white);
    CanvasFrame(n, 0, 0, w - 1, h - 1, TabLineColor);
    // Rows 2..10 step down from 0xF5 by 3 each, ending at 0xDD.
    for (int y = 2; y <= 10; ++y)
        CanvasLine(n, 1, y, w - 1, y, Grey(0xF5 - 3 * (y - 2)));
    // For h 20, span is 7, so rows 11..18 go from 0xDC to 0xCD.
    const int span = std::max(h - 13, 1); // a 13 pixel tab has one row here
    for (int y = 11; y <= h - 2; ++y)
        CanvasLine(n, 1, y, w - 1, y, Grey(0xDC + (-15 * (y - 11)) / span));
    CanvasTextOut(n, (w - tw) / 2, (h - th) / 2, Caption, font, textColor);
    NormalBitmap = n;

    // Selected look: white, open at the bottom, fading into the tab colour.
    const int sw = w + 4, sh = h + 4;
    QImage s(sw, sh, QImage::Format_RGB32);
    s.fill(Qt::white);
    const double fade[4] = {0.2, 0.4, 0.6, 0.8};
    // The bottom four rows blend TabColor with white by growing factors, so the tab runs into the
    // colour below. TabColor is read only here, so a SetTabColor change shows at the next redraw.
    for (int i = 0; i < 4; ++i)
        CanvasLine(s, 0, sh - 4 + i, sw, sh - 4 + i, MixColors(TabColor, 0xFFFFFF, fade[i]));
    CanvasLine(s, 0, 0, 0, sh, TabLineColor);
    CanvasLine(s, 0, 0, sw, 0, TabLineColor);
    CanvasLine(s, sw - 1, 0, sw - 1, sh, TabLineColor);
    CanvasTextOut(s, (sw - tw) / 2, (sh - th) / 2, Caption, font, textColor);
    SelectedBitmap = s;
}

void TTabElement::RedrawBitmaps()
{
    DrawBitmaps(NormalW, NormalH);
}

void TTabElement::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QImage &img = Selected ? SelectedBitmap : NormalBitmap;
    if (!img.isNull())
        p.drawImage(0, 0, img);
}

void TTabElement::mousePressEvent(QMouseEvent *e)
{
    // The press is accepted, so it is not passed on to the bar.
    e->accept();
    if (OnMouseDown)
        OnMouseDown(this);
}

void TTabElement::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        RedrawBitmaps();
        update();
    }
}

// ---- TTabBar -------------------------------------------------------------------

TTabBar::TTabBar(QWidget *owner, int count) : QWidget(owner), TabCount(std::max(count, 0))
{
    // Widths start at 0, so the tabs have no size until ArrangeTabs runs.
    TabWidths.assign(size_t(TabCount), 0);
    Captions.assign(size_t(TabCount), QString());
    TabLefts.assign(size_t(TabCount), 0);
    for (int i = 0; i < TabCount; ++i) {
        auto *t = new TTabElement(this);
        t->Index = i;
        t->RedrawBitmaps();
        t->show();
        Tabs.push_back(t);
    }
    DrawBarBitmap();
}

void TTabBar::SetColor(TColor c)
{
    BarColor = c;
    DrawBarBitmap();
    update();
}

void TTabBar::DrawBarBitmap()
{
    const int w = width(), h = height();
    if (w <= 0 || h <= 0) {
        BarBitmap = QImage();
        return;
    }
    QImage b(w, h, QImage::Format_RGB32);
    b.fill(ColorToQColor(BarColor));
    CanvasLine(b, 0, h - 1, w, h - 1, TabLineColor);
    BarBitmap = b;
}

void TTabBar::ArrangeTabs()
{
    DrawBarBitmap();
    const int h = height();
    for (int i = 0; i < TabCount; ++i)
        TabLefts[size_t(i)] = i == 0 ? 2 : TabWidths[size_t(i - 1)] + TabLefts[size_t(i - 1)] + 1;
    for (int i = 0; i < TabCount; ++i) {
        TTabElement *t = Tabs[size_t(i)];
        t->Index = i;
        t->Caption = Captions[size_t(i)];
        t->OnMouseDown = [this](TTabElement *tab) { TabPress(tab); };
        t->Selected = false;
        t->setGeometry(TabLefts[size_t(i)], 4, TabWidths[size_t(i)], h - 4);
        t->DrawBitmaps(TabWidths[size_t(i)], h - 4);
        t->update();
    }
    // Every tab was just drawn unselected. The current one is selected and raised again, without
    // calling OnChange.
    if (TabIndex >= 0 && TabIndex < TabCount)
        Select(Tabs[size_t(TabIndex)]);
    update();
}

void TTabBar::SetTabIndex(int i)
{
    // An out-of-range or already current index is ignored. Unlike ArrangeTabs, a real change here
    // calls OnChange.
    if (i == TabIndex || i < 0 || i >= TabCount)
        return;
    if (TabIndex >= 0 && TabIndex < TabCount)
        Deselect(Tabs[size_t(TabIndex)]);
    TabIndex = i;
    Select(Tabs[size_t(i)]);
    if (OnChange)
        OnChange(this);
}

void TTabBar::TabPress(TTabElement *tab)
{
    // A press on the tab that is already selected does nothing.
    if (tab->Index == TabIndex)
        return;
    if (TabIndex >= 0 && TabIndex < TabCount)
        Deselect(Tabs[size_t(TabIndex)]);
    TabIndex = tab->Index;
    Select(tab);
    if (OnChange)
        OnChange(this);
}

void TTabBar::SetTabColor(TColor c)
{
    for (TTabElement *t : Tabs)
        t->TabColor = c;
}

void TTabBar::Deselect(TTabElement *tab)
{
    const size_t i = size_t(tab->Index);
    tab->Selected = false;
    tab->setGeometry(TabLefts[i], 4, TabWidths[i], height() - 4);
    tab->update();
}

void TTabBar::Select(TTabElement *tab)
{
    const size_t i = size_t(tab->Index);
    tab->Selected = true;
    tab->setGeometry(TabLefts[i] - 2, 0, TabWidths[i] + 4, height());
    tab->raise(); // the wider selected tab overlaps its neighbours
    tab->update();
}

void TTabBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!BarBitmap.isNull())
        p.drawImage(0, 0, BarBitmap);
}

void TTabBar::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    DrawBarBitmap();
}
