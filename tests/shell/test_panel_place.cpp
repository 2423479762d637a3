// The property editor opened by a click on an instrument never moves the
// sheet under the mouse: in the start-size window and in wider ones, the
// instrument the page opened for stays where it was and wholly in view,
// whether the editor docks right or left, also after the user scrolled to
// a far instrument; the sheet's scroll bars and tab strip stay usable. The
// editor docked right lies over the sheet's view, beside its vertical
// scroll bar: the view keeps its size, so no horizontal scroll bar comes up
// over an instrument at the view's bottom.

#include "main_form_fixture.h"
#include "panel_place_checks.h"

#include "elements/uRibbonButton.h"

#include <QScrollBar>

namespace
{

struct TWindowCase {
    const char *Name;
    QSize Size;
    QPoint NearRight; // a button there ends under a right-docked column
    // A button at the view's bottom and a wide one further right, which a
    // view narrowed by a column at the right would not hold.
    QRect Low, Far;
};

void PrintTo(const TWindowCase &c, std::ostream *os)
{
    *os << c.Name;
}

class PanelPlaceTest : public StartedMainForm, public ::testing::WithParamInterface<TWindowCase>
{
};

class PanelBesideScrollBarTest : public StartedMainForm
{
};

} // namespace

TEST_P(PanelPlaceTest, ClickedInstrumentStaysWhereItWasAndWhollyInView)
{
    const TWindowCase &c = GetParam();
    MainForm->resize(c.Size);
    ASSERT_TRUE(WaitUntil([&c] { return MainForm->size() == c.Size; }));
    ASSERT_NO_FATAL_FAILURE(
        PanelPlace::RunScenario(c.NearRight, QStringLiteral("panel_%1").arg(c.Name)));
}

TEST_P(PanelPlaceTest, InstrumentAtTheViewsBottomStaysClearOfTheScrollBar)
{
    const TWindowCase &c = GetParam();
    MainForm->resize(c.Size);
    ASSERT_TRUE(WaitUntil([&c] { return MainForm->size() == c.Size; }));
    ASSERT_NO_FATAL_FAILURE(PanelPlace::RunLowScenario(c.Low, c.Far));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PanelPlaceTest,
    ::testing::Values(
        TWindowCase{"start_size", {954, 524}, {540, 150}, {20, 280, 200, 100}, {480, 10, 400, 100}},
        TWindowCase{"wide", {1280, 760}, {820, 300}, {10, 556, 250, 60}, {900, 10, 350, 100}},
        TWindowCase{"xga", {1024, 744}, {640, 150}, {10, 540, 250, 60}, {700, 10, 300, 100}},
        TWindowCase{"sxga", {1280, 1000}, {820, 300}, {10, 798, 250, 60}, {880, 10, 380, 100}}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(PanelBesideScrollBarTest, InstrumentEndingUnderTheVerticalScrollBarGetsTheColumnLeft)
{
    MainForm->resize(954, 524);
    ClickTab(tabEdit);
    ASSERT_EQ(MainTabBar->TabIndex, tabEdit);
    // Far below: the sheet scrolls downwards.
    ASSERT_NE(PanelPlace::PlaceButton(QPoint(40, 1500), "#1"), nullptr);
    QScrollBar *bar = CurrentSheet->verticalScrollBar();
    ASSERT_TRUE(WaitUntil([bar] { return bar->isVisible(); }));
    // Where the sheet's view ends with the column at the right.
    const int room = MainForm->width() - 400 - bar->width();
    const QSize size(100, 60);

    // It would end under the scroll bar beside a right-docked column.
    TDWElement *underBar = PanelPlace::PlaceButton(QPoint(room - 92, 60), "#2", size);
    // It ends just left of it.
    TDWElement *besideBar = PanelPlace::PlaceButton(QPoint(room - 100, 180), "#3", size);
    ASSERT_TRUE(underBar && besideBar);
    ASSERT_GT(underBar->GetLeft(), 400);
    ASSERT_LE(underBar->GetLeft() + underBar->GetWidth(), MainForm->width() - 400);
    {
        SCOPED_TRACE("would end under the scroll bar");
        ASSERT_NO_FATAL_FAILURE(PanelPlace::ClickAndExpectInView(underBar, false));
    }
    {
        SCOPED_TRACE("ends left of the scroll bar");
        ASSERT_NO_FATAL_FAILURE(PanelPlace::ClickAndExpectInView(besideBar, true));
    }
}

TEST_F(PanelBesideScrollBarTest, SheetScrolledToItsEndKeepsItsPlaceWhenTheViewWidens)
{
    // The channel table lies at the right and the user has scrolled the
    // sheet to its end. A click on an instrument hides the table before the
    // editor docks: the view widens for a moment, and the sheet must keep
    // its place instead of Qt's scroll bar clamping it to the shorter range.
    MainForm->resize(954, 524);
    ClickTab(tabEdit);
    ASSERT_EQ(MainTabBar->TabIndex, tabEdit);
    TDWElement *far = PanelPlace::PlaceButton(QPoint(1600, 60), "#1");
    ASSERT_NE(far, nullptr);
    QTest::mouseClick(MainForm->ButtonKanalliste, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return MainForm->PanelChannelArea->isVisible(); }));
    QScrollBar *bar = CurrentSheet->horizontalScrollBar();
    ASSERT_TRUE(WaitUntil([bar] { return bar->isVisible() && bar->maximum() > 0; }));
    const QRect barInWindow = InWindow(bar);
    const QPoint pageRight(barInWindow.right() - barInWindow.height() - 4,
                           barInWindow.center().y());
    for (int i = 0; i < 20 && bar->value() < bar->maximum(); ++i)
        ASSERT_TRUE(PanelPlace::ClickWindowAt(pageRight));
    ASSERT_EQ(bar->value(), bar->maximum());
    // At the view's left edge now.
    QWidget *view = CurrentSheet->viewport();
    TDWElement *atLeft =
        PanelPlace::PlaceButton(QPoint(bar->value() + 40, 240), "#2", QSize(100, 60));
    ASSERT_NE(atLeft, nullptr);
    ASSERT_EQ(atLeft->mapTo(view, QPoint(0, 0)).x(), 40);
    ASSERT_NO_FATAL_FAILURE(PanelPlace::ClickAndExpectInView(atLeft, true));
    EXPECT_TRUE(MainForm->PanelChannelArea->isHidden());
}
