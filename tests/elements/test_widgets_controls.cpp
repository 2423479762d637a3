// The program's own widgets: tab bar, toggle switch, icon and ribbon buttons,
// framed panel. Geometry and colours are checked on grabbed pictures.
#include "elements/uDrawHelpers.h"
#include "elements/uFramePanel.h"
#include "elements/uIconButton.h"
#include "elements/uRibbonButton.h"
#include "elements/uSwitch.h"
#include "elements/uTabBar.h"

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace
{

TColor Px(const QImage &img, int x, int y)
{
    return QColorToColor(img.pixelColor(x, y));
}
// Grey sets all three bytes to v; Grey(0xDC), for example, is $DCDCDC.
TColor Grey(int v)
{
    return TColor(v) | (TColor(v) << 8) | (TColor(v) << 16);
}
QImage Grab(QWidget &w)
{
    return w.grab().toImage();
}

// Waits until the window is really exposed, so a grab or click that follows sees the widget as
// painted on screen.
void Show(QWidget &w)
{
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
}

// Counts the paint events of one widget.
struct PaintCounter : QObject {
    int Count = 0;
    // Returns false so the paint event still reaches the widget; the filter only counts.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};

void SendEnter(QWidget &w)
{
    // The enter event is sent directly at local point (2, 2), so hover states can be tested
    // without a real pointer. SendLeave does the same for leaving.
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&w, &e);
}

void SendLeave(QWidget &w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(&w, &e);
}

// The main window's bar: five tabs of 100 pixels, bar 30 high.
class WidTabBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Host = std::make_unique<QWidget>();
        Host->resize(700, 60);
        // The bar is placed 120 pixels into a 700-wide host, and each of its five tabs is given
        // width 100. ArrangeTabs runs only after the widths and captions are set, because it lays
        // the tabs out from them.
        Bar = new TTabBar(Host.get(), 5);
        Bar->setGeometry(120, 0, 600, 30);
        Bar->SetColor(clSilver);
        Bar->SetTabColor(0xFCF5EF);
        const char *caps[] = {"Ausführen", "Bearbeiten", "Konsole", "Terminal", "Schnittstelle"};
        for (int i = 0; i < 5; ++i) {
            Bar->TabWidths[size_t(i)] = 100;
            Bar->Captions[size_t(i)] = QString::fromUtf8(caps[i]);
        }
        Bar->ArrangeTabs();
        // The callback records how many selection changes happened and which bar sent the last
        // one.
        Bar->OnChange = [this](TTabBar *b) {
            ++Changes;
            LastSender = b;
        };
        Show(*Host);
    }

    std::unique_ptr<QWidget> Host;
    TTabBar *Bar = nullptr;
    int Changes = 0;
    TTabBar *LastSender = nullptr;
};

} // namespace

TEST_F(WidTabBar, TabPositionsAndSelectedGeometry)
{
    // Lefts step by 101, a 100-pixel tab plus a 1-pixel gap, starting at 2. Unselected tabs sit at
    // y 4 and are 26 high.
    EXPECT_EQ(Bar->TabLefts, (std::vector<int>{2, 103, 204, 305, 406}));
    EXPECT_EQ(Bar->TabIndex, 0);
    // The selected tab: 2 pixels further left, 4 wider, 4 taller.
    EXPECT_EQ(Bar->Tabs[0]->geometry(), QRect(0, 0, 104, 30));
    EXPECT_EQ(Bar->Tabs[1]->geometry(), QRect(103, 4, 100, 26));
    EXPECT_EQ(Bar->Tabs[4]->geometry(), QRect(406, 4, 100, 26));
    EXPECT_TRUE(Bar->Tabs[0]->Selected);
    EXPECT_FALSE(Bar->Tabs[1]->Selected);

    Bar->SetTabIndex(2);
    EXPECT_EQ(Bar->Tabs[0]->geometry(), QRect(2, 4, 100, 26));
    // Tab 2 has left 204, so selected it lies at 202 with size 104 x 30. Tab 0 goes back to its
    // normal 2, 4, 100 x 26.
    EXPECT_EQ(Bar->Tabs[2]->geometry(), QRect(202, 0, 104, 30));
}

TEST_F(WidTabBar, SelectionChangesAndEvents)
{
    // Selecting the current tab, or an index outside 0..4, changes nothing and sends no change
    // event.
    Bar->SetTabIndex(0); // the current one
    Bar->SetTabIndex(-1);
    Bar->SetTabIndex(5);
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(Bar->TabIndex, 0);

    Bar->SetTabIndex(1);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(LastSender, Bar);
    EXPECT_EQ(Bar->TabIndex, 1);
    EXPECT_FALSE(Bar->Tabs[0]->Selected);
    EXPECT_TRUE(Bar->Tabs[1]->Selected);

    // A press with any button on another tab selects it; on the selected
    // tab nothing happens.
    QTest::mousePress(Bar->Tabs[3], Qt::RightButton, {}, QPoint(50, 10));
    // The tab is selected on the press itself, before any release, and with the right button too.
    EXPECT_EQ(Bar->TabIndex, 3);
    EXPECT_EQ(Changes, 2);
    QTest::mouseRelease(Bar->Tabs[3], Qt::RightButton, {}, QPoint(50, 10));
    QTest::mouseClick(Bar->Tabs[3], Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_EQ(Changes, 2);
    QTest::mouseClick(Bar->Tabs[4], Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_EQ(Bar->TabIndex, 4);
    EXPECT_EQ(Changes, 3);
}

TEST_F(WidTabBar, DisabledTabIgnoresPressAndGreysCaption)
{
    // Disabling the tab redraws its normal picture at once, so the bitmaps taken before and after
    // differ.
    const QImage before = Bar->Tabs[1]->NormalBitmap;
    Bar->Tabs[1]->setEnabled(false);
    const QImage after = Bar->Tabs[1]->NormalBitmap;
    EXPECT_NE(before, after); // redrawn with a grey caption

    // The darkest caption pixel: black text before, grey $808080 after.
    auto darkest = [](const QImage &img) {
        // Finds the lowest grey level in the picture. With a light background, that is the
        // caption's text colour.
        int best = 255;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                best = std::min(best, qGray(img.pixel(x, y)));
        return best;
    };
    EXPECT_LT(darkest(before), 0x60);
    EXPECT_GE(darkest(after), 0x70);

    QTest::mouseClick(Bar->Tabs[1], Qt::LeftButton, {}, QPoint(50, 10));
    // A click on the disabled tab neither selects it nor sends a change event.
    EXPECT_EQ(Bar->TabIndex, 0);
    EXPECT_EQ(Changes, 0);
    // Selecting it in code still works.
    Bar->SetTabIndex(1);
    EXPECT_EQ(Bar->TabIndex, 1);
}

TEST_F(WidTabBar, Pictures)
{
    const QImage n = Bar->Tabs[1]->NormalBitmap;
    ASSERT_EQ(n.size(), QSize(100, 26));
    // The border is $8F8F8F at the corners and row 1 is a white highlight. From row 2, an upper
    // band runs from $F5 down to $DD at row 10.
    EXPECT_EQ(Px(n, 0, 0), 0x8F8F8Fu);
    EXPECT_EQ(Px(n, 99, 25), 0x8F8F8Fu);
    EXPECT_EQ(Px(n, 1, 1), 0xFFFFFFu);
    EXPECT_EQ(Px(n, 1, 2), Grey(0xF5));
    EXPECT_EQ(Px(n, 98, 10), Grey(0xDD));
    EXPECT_EQ(Px(n, 1, 11), Grey(0xDC));
    // The lower band starts at row 11, so row 24 is step 13 and row 17 is step 6. The division
    // drops the fraction toward zero: -90 / 13 is -6.9, which gives -6.
    EXPECT_EQ(Px(n, 1, 24), Grey(0xDC - 15)); // (-15 * 13) div 13
    EXPECT_EQ(Px(n, 1, 17), Grey(0xDC - 6));  // (-15 * 6) div 13 = -6

    const QImage s = Bar->Tabs[0]->SelectedBitmap;
    ASSERT_EQ(s.size(), QSize(104, 30));
    EXPECT_EQ(Px(s, 0, 10), 0x8F8F8Fu);
    EXPECT_EQ(Px(s, 50, 0), 0x8F8F8Fu);
    EXPECT_EQ(Px(s, 103, 10), 0x8F8F8Fu);
    // The selected picture has a white row 25. Its last rows blend the tab colour with white, at
    // weight 0.2 on row 26 and 0.8 on row 29.
    EXPECT_EQ(Px(s, 1, 25), 0xFFFFFFu);
    EXPECT_EQ(Px(s, 1, 26), MixColors(0xFCF5EF, 0xFFFFFF, 0.2));
    EXPECT_EQ(Px(s, 1, 29), MixColors(0xFCF5EF, 0xFFFFFF, 0.8));

    // On screen: the bar's silver, its bottom line, the selected tab on top.
    const QImage g = Grab(*Bar);
    // x 590 lies beyond the last tab, which ends at 506, so the bar's own silver shows there, with
    // the bottom line in row 29.
    EXPECT_EQ(Px(g, 590, 5), clSilver);
    EXPECT_EQ(Px(g, 590, 29), 0x8F8F8Fu);
    EXPECT_EQ(Px(g, 0, 5), 0x8F8F8Fu);
    // At (1, 29) the selected tab's blend covers the bar's bottom line, so the selected tab is
    // drawn on top of the bar.
    EXPECT_EQ(Px(g, 1, 29), MixColors(0xFCF5EF, 0xFFFFFF, 0.8));
}

TEST_F(WidTabBar, RearrangeKeepsSelection)
{
    Bar->SetTabIndex(3);
    for (auto &c : Bar->Captions)
        c = "X";
    Bar->ArrangeTabs();
    EXPECT_EQ(Bar->TabIndex, 3);
    // The selection survives the rearrangement: tab 3, left 305, keeps the selected geometry at
    // 303. The new captions are passed into the tab widgets.
    EXPECT_EQ(Bar->Tabs[3]->geometry(), QRect(303, 0, 104, 30));
    EXPECT_EQ(Bar->Tabs[0]->geometry(), QRect(2, 4, 100, 26));
    EXPECT_EQ(Bar->Tabs[3]->Caption, QString("X"));
}

TEST(WidTabBarSmall, ThirteenPixelTabDividesByNothing)
{
    QWidget host;
    auto *bar = new TTabBar(&host, 2);
    // Tabs are 4 pixels lower than the bar, so a 17-high bar gives 13-high tabs. Row 11 still
    // starts the lower band at $DC.
    bar->setGeometry(0, 0, 100, 17); // tabs 13 high
    bar->TabWidths = {40, 40};
    bar->ArrangeTabs();
    const QImage n = bar->Tabs[1]->NormalBitmap;
    ASSERT_EQ(n.size(), QSize(40, 13));
    EXPECT_EQ(Px(n, 1, 11), Grey(0xDC));
    // Tiny bars draw without trouble too.
    bar->setGeometry(0, 0, 100, 5);
    bar->ArrangeTabs();
    bar->setGeometry(0, 0, 100, 2);
    bar->ArrangeTabs();
    // At height 2 a tab has no height left, and its normal picture stays null instead of failing.
    EXPECT_TRUE(bar->Tabs[1]->NormalBitmap.isNull());
}

TEST(WidSwitch, ReleasedBands)
{
    TSwitch sw;
    sw.resize(60, 20);
    const QImage g = Grab(sw);
    // State 2 is the released state. Its left and top edges are white, and its right and bottom
    // edges are $A0A0A0.
    EXPECT_EQ(sw.State, 2);
    EXPECT_EQ(Px(g, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(Px(g, 0, 18), 0xFFFFFFu);
    EXPECT_EQ(Px(g, 59, 0), 0xA0A0A0u);
    EXPECT_EQ(Px(g, 30, 19), 0xA0A0A0u);
    EXPECT_EQ(Px(g, 59, 19), 0xA0A0A0u);
    // Upper band: 7 rows from $F5 to $DD; lower band: 11 rows from $DC to $CD.
    EXPECT_EQ(Px(g, 1, 1), Grey(0xF5));
    EXPECT_EQ(Px(g, 1, 7), Grey(0xDD));
    EXPECT_EQ(Px(g, 58, 8), Grey(0xDC));
    EXPECT_EQ(Px(g, 1, 18), Grey(0xCD));

    TSwitch tiny;
    tiny.resize(10, 4);
    const QImage t = Grab(tiny);
    EXPECT_EQ(Px(t, 1, 1), Grey(0xF5));
    EXPECT_EQ(Px(t, 1, 2), Grey(0xDD));
    // At height 4 only the upper band's rows 1 and 2 fit. Row 3 is already the bottom edge.
    EXPECT_EQ(Px(t, 1, 3), 0xA0A0A0u); // bottom edge, no lower band
}

TEST(WidSwitch, PressedLook)
{
    TSwitch sw;
    sw.resize(60, 20);
    sw.SetPressed(true);
    // Pressed is State 1. A two-pixel sunken frame, darker at the top and left and lighter at the
    // right and bottom, surrounds a fill of $FAB387.
    EXPECT_EQ(sw.State, 1);
    const QImage g = Grab(sw);
    EXPECT_EQ(Px(g, 5, 5), 0xFAB387u);
    EXPECT_EQ(Px(g, 5, 0), 0xB09C82u);
    EXPECT_EQ(Px(g, 0, 5), 0xB09C82u);
    EXPECT_EQ(Px(g, 59, 5), 0xF5EDE2u);
    EXPECT_EQ(Px(g, 5, 19), 0xF5EDE2u);
    EXPECT_EQ(Px(g, 5, 1), 0xB8A78Fu);
    EXPECT_EQ(Px(g, 1, 5), 0xB8A78Fu);
    EXPECT_EQ(Px(g, 58, 5), 0xEBDBC7u);
    EXPECT_EQ(Px(g, 5, 18), 0xEBDBC7u);
    sw.SetPressed(false);
    EXPECT_EQ(sw.State, 2);
    // The upper band falls by $F5 - $DD = 24 over rows 1 to 7, which is 6 steps. Row 5 is step 4,
    // so it shows $F5 - 24 * 4 / 6 = $E5.
    EXPECT_EQ(Px(Grab(sw), 5, 5), Grey(0xF5 - 24 * 4 / 6));
}

TEST(WidSwitch, SetPressedRepaintsOnlyOnChange)
{
    QWidget host;
    host.resize(100, 40);
    auto *sw = new TSwitch(&host);
    sw->setGeometry(0, 0, 60, 20);
    Show(host);
    PaintCounter pc;
    sw->installEventFilter(&pc);
    sw->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pc.Count > 0; }, 5000));
    // The first paints are let through and the counter is zeroed, so only paints caused by
    // SetPressed are counted.
    QTest::qWait(100); // let the first paints settle
    pc.Count = 0;
    sw->SetPressed(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pc.Count > 0; }, 5000));
    const int painted = pc.Count;
    // A second call with the same value must not schedule a repaint; the count after 100 ms stays
    // the same.
    sw->SetPressed(true); // no change: no repaint
    QTest::qWait(100);
    EXPECT_EQ(pc.Count, painted);
    EXPECT_EQ(sw->State, 1);
}

TEST(WidSwitch, FastClicksAreTwoClicks)
{
    QWidget host;
    host.resize(100, 40);
    auto *sw = new TSwitch(&host);
    sw->setGeometry(0, 0, 60, 20);
    Show(host);
    QSignalSpy spy(sw, &QAbstractButton::clicked);
    QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(10, 10));
    // The double-click event and its release count as a second click. Two fast clicks therefore
    // give two clicked signals.
    QTest::mouseDClick(sw, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(sw, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(spy.count(), 2);
}

TEST(WidIconButton, HoverAndPressColours)
{
    QWidget host;
    host.resize(100, 60);
    auto *b = new TIconButton(&host);
    b->setGeometry(10, 10, 29, 29);
    b->SetColor(0xFFFFFF);
    Show(host);
    // Without a picture, only the panel colour is drawn.
    EXPECT_TRUE(b->ButtonBitmap().isNull()); // no picture: only the panel
    EXPECT_EQ(Px(Grab(*b), 14, 14), 0xFFFFFFu);

    SendEnter(*b);
    EXPECT_EQ(b->Color(), 0xFBEDD2u);
    EXPECT_EQ(Px(Grab(*b), 14, 14), 0xFBEDD2u);

    QSignalSpy spy(b, &TIconButton::clicked);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(14, 14));
    // A press lowers the button and switches to the pressed colour. The release returns to the
    // hover colour and sends one click.
    EXPECT_EQ(b->Color(), 0xFAE7C2u);
    EXPECT_TRUE(b->Lowered());
    EXPECT_EQ(Px(Grab(*b), 14, 14), 0xFAE7C2u);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_EQ(b->Color(), 0xFBEDD2u);
    EXPECT_FALSE(b->Lowered());
    EXPECT_EQ(spy.count(), 1);

    SendLeave(*b);
    EXPECT_EQ(b->Color(), 0xFFFFFFu);
    // A press after leaving restores the colour from before the hover too.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(14, 14));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(14, 14));
    // After leaving, the release restores white, the colour from before the hover, and not the
    // hover colour.
    EXPECT_EQ(b->Color(), 0xFFFFFFu);
}

TEST(WidIconButton, PictureWithTransparentColour)
{
    QWidget host;
    host.resize(60, 60);
    auto &b = *new TIconButton(&host);
    b.resize(29, 29);
    Show(host);
    b.SetColor(0xFFFFFF);
    QImage pic(9, 9, QImage::Format_RGB32);
    pic.fill(QColor(0, 255, 0)); // the default transparent colour $00FF00
    for (int y = 3; y < 6; ++y)
        for (int x = 3; x < 6; ++x)
            pic.setPixelColor(x, y, QColor(255, 0, 0));
    b.SetPicture(pic);
    // The 29-pixel button leaves a 1-pixel edge on each side, so the 9 x 9 picture is stretched to
    // 27 x 27, three times its size.
    ASSERT_EQ(b.ButtonBitmap().size(), QSize(27, 27));
    const QImage g = Grab(b);
    EXPECT_EQ(Px(g, 3, 3), 0xFFFFFFu);   // transparent: the panel shows
    // The red middle, x 3 to 5 in the picture, lands at about 10 to 18 on the button. It reads as
    // TColor $0000FF.
    EXPECT_EQ(Px(g, 14, 14), 0x0000FFu); // the red middle, stretched by 3
    b.resize(11, 11);
    // Resizing rebuilds the picture at the new inner size: 11 - 2 = 9.
    EXPECT_EQ(b.ButtonBitmap().size(), QSize(9, 9));

    // With the default colour as Alpha, the panel colour is the key.
    b.SetAlpha(clDefault);
    QImage pic2(4, 4, QImage::Format_RGB32);
    pic2.fill(QColor(255, 255, 255));
    b.SetPicture(pic2);
    // With clDefault as the key, the white panel colour becomes transparent, so a white picture
    // gets alpha 0.
    EXPECT_EQ(qAlpha(b.ButtonBitmap().pixel(2, 2)), 0);
}

TEST(WidRibbonButton, CustomColourSet)
{
    TRibbonButton b;
    // A new ribbon button is 100 x 50.
    EXPECT_EQ(b.geometry(), QRect(0, 0, 100, 50));
    const TRibbonColorSet normal = b.NormalColors;
    // $E4E4E4 is the button's current custom colour, so setting it again leaves the colour sets
    // unchanged.
    b.SetCustomColor(0xE4E4E4); // the current value: nothing changes
    EXPECT_EQ(b.NormalColors, normal);
    EXPECT_EQ(b.NormalColors.Fill1, 0xEEEEEEu);

    b.SetCustomColor(0xF0E9E3);
    // The custom colour becomes the normal Fill2. The hover and pressed Fill2 values blend it with
    // $FE9A21 at the weights worked out below.
    EXPECT_EQ(b.NormalColors.Fill2, 0xF0E9E3u);
    // R: 227*0.9 + 33*0.1 = 207.6; G: 233*0.9 + 154*0.1 = 225.1; B: 240*0.9 + 254*0.1 = 241.4
    EXPECT_EQ(b.HoverColors.Fill2, 0xF1E1CFu);
    // R: 227*0.6 + 33*0.4 = 149.4; G: 233*0.6 + 154*0.4 = 201.4; B: 240*0.6 + 254*0.4 = 245.6
    EXPECT_EQ(b.PressedColors.Fill2, 0xF5C995u);
    EXPECT_EQ(b.NormalColors.Fill1, MixColors(0xF0E9E3, 0xFFFFFF, 0.6));
    EXPECT_EQ(b.NormalColors.Border, MixColors(b.NormalColors.Fill1, 0x000000, 0.6));
    EXPECT_EQ(b.HoverColors.Border, MixColors(b.NormalColors.Border, 0xFE9A21, 0.7));
    EXPECT_EQ(b.PressedColors.Border, MixColors(b.NormalColors.Border, 0xFE9A21, 0.3));
    EXPECT_EQ(b.FocusBorder, 0xD99D00u);
    EXPECT_EQ(b.CurrentColors, b.NormalColors);
}

TEST(WidRibbonButton, NormalHoverPressedPaint)
{
    QWidget host;
    host.resize(200, 100);
    auto *other = new QWidget(&host);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(150, 0, 20, 20);
    auto *b = new TRibbonButton(&host);
    b->setGeometry(10, 10, 121, 30);
    Show(host);
    // Focus is moved to another widget, so the button is drawn first without its focus border.
    other->setFocus();

    QImage g = Grab(*b);
    // Row 1 is Fill1, and the rows below blend Fill1 into $E2E2E2 with a weight that falls further
    // down. The border is $B4B4B4 at the corners.
    EXPECT_EQ(Px(g, 60, 1), 0xEEEEEEu); // row 1: fill 1
    EXPECT_EQ(Px(g, 60, 2), MixColors(0xEEEEEE, 0xE2E2E2, 0.9));
    EXPECT_EQ(Px(g, 60, 4), MixColors(0xEEEEEE, 0xE2E2E2, 0.8));
    EXPECT_EQ(Px(g, 0, 0), 0xB4B4B4u);
    EXPECT_EQ(Px(g, 120, 29), 0xB4B4B4u);

    SendEnter(*b);
    EXPECT_TRUE(b->MouseInside());
    g = Grab(*b);
    EXPECT_EQ(Px(g, 60, 1), 0xFEF1E0u);
    EXPECT_EQ(Px(g, 0, 15), 0xD0A886u);

    QSignalSpy spy(b, &TRibbonButton::clicked);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 10));
    // A mouse press takes the focus. The outer border then turns $D99D00, and the column inside it
    // blends that colour with the fill.
    EXPECT_TRUE(b->hasFocus());
    g = Grab(*b);
    EXPECT_EQ(Px(g, 60, 2), MixColors(0xFDE2BD, 0xFDDCB0, 0.9));
    EXPECT_EQ(Px(g, 0, 15), 0xD99D00u); // focused: focus border
    EXPECT_EQ(Px(g, 1, 15), MixColors(0xD99D00, 0xFDE2BD, 0.3));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(spy.count(), 1);
    // After the click the pointer is still inside, so the hover colours come back.
    EXPECT_EQ(b->CurrentColors, b->HoverColors);

    SendLeave(*b);
    EXPECT_EQ(b->CurrentColors, b->NormalColors);
    EXPECT_FALSE(b->MouseInside());
}

TEST(WidRibbonButton, ReleaseOutsideDoesNotClick)
{
    QWidget host;
    host.resize(200, 100);
    auto *b = new TRibbonButton(&host);
    b->setGeometry(10, 10, 100, 30);
    Show(host);
    QSignalSpy spy(b, &TRibbonButton::clicked);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseMove(b, QPoint(150, 10));
    EXPECT_FALSE(b->MouseInside());
    // Leaving while the button is held shows the normal colours, and coming back in while still
    // held shows the pressed colours. A release outside sends no click.
    EXPECT_EQ(b->CurrentColors, b->NormalColors);
    QTest::mouseMove(b, QPoint(20, 10));
    EXPECT_EQ(b->CurrentColors, b->PressedColors); // back in while down
    QTest::mouseMove(b, QPoint(150, 10));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(b->CurrentColors, b->NormalColors);
}

TEST(WidRibbonButton, ReturnKeyAndDoubleClicks)
{
    QWidget host;
    host.resize(200, 100);
    auto *b = new TRibbonButton(&host);
    b->setGeometry(10, 10, 100, 30);
    Show(host);
    b->setFocus();
    QSignalSpy spy(b, &TRibbonButton::clicked);
    QTest::keyPress(b, Qt::Key_Return);
    // Holding Return draws the pressed look. The click comes on the key's release.
    EXPECT_TRUE(b->ReturnHeld());
    EXPECT_EQ(Px(Grab(*b), 50, 2), MixColors(b->PressedColors.Fill1, b->PressedColors.Fill2, 0.9));
    QTest::keyRelease(b, Qt::Key_Return);
    EXPECT_FALSE(b->ReturnHeld());
    EXPECT_EQ(spy.count(), 1);

    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseDClick(b, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(20, 10));
    // As with the switch, a double-click counts as a second click, which makes three in all.
    EXPECT_EQ(spy.count(), 3);
}

TEST(WidRibbonButton, SmallHeights)
{
    // Height 8: rows 1 to 6 and the border; height 5 or less: rows up to 3.
    for (int h : {8, 6, 5, 4, 3, 2, 1}) {
        TRibbonButton b;
        b.resize(20, h);
        const QImage g = Grab(b);
        ASSERT_EQ(g.height(), h);
        EXPECT_EQ(Px(g, 0, 0), 0xB4B4B4u) << h;
        EXPECT_EQ(Px(g, 10, h - 1), 0xB4B4B4u) << h;
        for (int y = 1; y <= h - 2; ++y)
            EXPECT_NE(Px(g, 10, y), 0xFFFFFFu) << h << " row " << y;
    }
}

TEST(WidRibbonButton, PictureAndCaptionPlaces)
{
    TRibbonButton b;
    b.resize(120, 64);
    QImage pic(10, 10, QImage::Format_RGB32);
    pic.fill(QColor(0, 0, 255));
    pic.setPixelColor(0, 0, QColor(255, 0, 255));
    b.SetAlpha(0xFF00FF);
    b.SetPicture(pic);
    QImage g = Grab(b);
    // The blue picture reads as TColor $FF0000 and starts at (1, 1) when aligned left. Its magenta
    // corner matches the alpha colour, so the fill $EEEEEE shows through it.
    EXPECT_EQ(Px(g, 2, 2), 0xFF0000u); // blue picture at (1, 1)
    EXPECT_EQ(Px(g, 1, 1), 0xEEEEEEu); // its transparent corner
    b.AlignHorz = false;
    b.update();
    g = Grab(b);
    // With AlignHorz off, the picture is centred at x (120 - 10) / 2 = 55. The check is one pixel
    // inside that, at 56.
    EXPECT_EQ(Px(g, 56, 2), 0xFF0000u); // centred: x = (120 - 10) div 2 = 55
    EXPECT_NE(Px(g, 2, 2), 0xFF0000u);
}

TEST(WidFramePanel, TwoColourFrame)
{
    TFramePanel p;
    p.resize(50, 40);
    p.SetColor(0xF6F6F6);
    const QImage g = Grab(p);
    // The frame has an outer ring of $B3ADAB and an inner white ring, and everything inside shows
    // the panel colour.
    EXPECT_EQ(Px(g, 0, 0), 0xB3ADABu);
    EXPECT_EQ(Px(g, 49, 39), 0xB3ADABu);
    EXPECT_EQ(Px(g, 1, 1), 0xFFFFFFu);
    EXPECT_EQ(Px(g, 48, 38), 0xFFFFFFu);
    EXPECT_EQ(Px(g, 2, 2), 0xF6F6F6u);
    EXPECT_EQ(Px(g, 25, 20), 0xF6F6F6u);
}
