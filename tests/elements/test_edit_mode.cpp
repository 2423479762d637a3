// Edit mode through mouse and key events on the handles: click versus drag,
// snapping, arrow moves, deletion, z-order, the selection rings and the grid.

#include "elements/uDrawHelpers.h"
#include "files/uFileSet.h"
#include "test_edit_support.h"

#include <QKeyEvent>

#include <algorithm>
#include <functional>
#include <ostream>

namespace
{

// Converts a TColor so it can be compared with pixels read from a grabbed image.
QColor Col(TColor c)
{
    return ColorToQColor(c);
}

// The Denom of each element in list order, to compare element order as names.
std::vector<std::string> Names(const std::vector<TDWElement *> &list)
{
    std::vector<std::string> out;
    for (const TDWElement *e : list)
        out.push_back(e->Denom);
    return out;
}

} // namespace

// ---- click or drag ------------------------------------------------------------

struct ClickCase {
    // How far the release lies from the press.
    QPoint Offset;
    // Whether that offset must count as a drag rather than a click.
    bool IsDrag;
};

// Lets gtest print a case as "(dx, dy) drag" or "(dx, dy) click" in failure messages.
void PrintTo(const ClickCase &c, std::ostream *os)
{
    *os << "(" << c.Offset.x() << ", " << c.Offset.y() << (c.IsDrag ? ") drag" : ") click");
}

class EditClickTest : public EditFixture, public ::testing::WithParamInterface<ClickCase>
{
};

// The threshold is per axis, not by distance: (4, 4) is about 5.7 px away yet is a click, while 5
// on either axis drags. A click opens the element's page once; a drag moves instrument and handle,
// hides the editor and opens no page; either way the handle ends selected.
TEST_P(EditClickTest, MovesOnlyBeyondFourPixels)
{
    const ClickCase c = GetParam();
    TTestInstrument *e = Add(100, 100);
    TEditComp *h = HandleOf(e);
    ASSERT_NE(h, nullptr);
    const QPoint from(110, 110);
    Drag(h, from, from + c.Offset);

    if (c.IsDrag) {
        EXPECT_EQ(e->pos(), QPoint(100, 100) + c.Offset);
        EXPECT_EQ(h->pos(), e->pos());
        EXPECT_TRUE(PagesShown.empty());
        EXPECT_GT(EditorHides, 0);
    } else {
        EXPECT_EQ(e->pos(), QPoint(100, 100));
        ASSERT_EQ(PagesShown.size(), 1u);
        EXPECT_EQ(PagesShown[0], e);
    }
    EXPECT_EQ(TEditPanel::SelectedHandles(), std::vector<TEditComp *>{h});
}

INSTANTIATE_TEST_SUITE_P(
    Threshold, EditClickTest,
    ::testing::Values(ClickCase{{4, 0}, false}, ClickCase{{0, -4}, false}, ClickCase{{4, 4}, false},
                      ClickCase{{5, 0}, true}, ClickCase{{0, -5}, true}, ClickCase{{-7, 9}, true}),
    [](const ::testing::TestParamInfo<ClickCase> &info) {
        // gtest names allow no '-', so a negative offset gets an "m": {-7, 9} becomes "dxm7_dy9".
        auto n = [](int v) { return (v < 0 ? "m" : "") + std::to_string(std::abs(v)); };
        return "dx" + n(info.param.Offset.x()) + "_dy" + n(info.param.Offset.y());
    });

// ---- snapping --------------------------------------------------------------------

TEST_F(EditFixture, CtrlDragSnapsEachInstrumentTowardZero)
{
    // Pressing a at (50, 5) and moving by (23, 8): without Ctrl both move by that much, a to (63,
    // 8) and b to (223, 63); with Ctrl each is cut toward zero to a multiple of ten on its own, a
    // to (60, 0) and b to (220, 60).
    struct Case {
        Qt::KeyboardModifiers Mods;
        QPoint First, Second;
    };
    const Case cases[] = {
        {Qt::ControlModifier, {60, 0}, {220, 60}},
        {Qt::NoModifier, {63, 8}, {223, 63}},
    };
    for (const Case &c : cases) {
        TTestInstrument *a = Add(40, 0);
        TTestInstrument *b = Add(200, 55);
        TEditComp *ha = HandleOf(a);
        // Select both: a plain press on b, then a Ctrl press on a.
        Press(HandleOf(b), {210, 60});
        Release(HandleOf(b), {210, 60});
        Press(ha, {50, 5}, Qt::LeftButton, Qt::ControlModifier);
        // Ctrl on the press only adds a to the selection; whether positions snap depends on the
        // modifiers of the move and the release.
        MoveTo(ha, {50 + 23, 5 + 8}, Qt::LeftButton, c.Mods);
        // While dragging only the handles have moved.
        EXPECT_EQ(a->pos(), QPoint(40, 0));
        EXPECT_EQ(ha->pos(), c.First);
        Release(ha, {50 + 23, 5 + 8}, Qt::LeftButton, c.Mods);
        EXPECT_EQ(a->pos(), c.First);
        EXPECT_EQ(b->pos(), c.Second);
        // Deleted so that the next case starts with an empty sheet and fresh handles.
        delete a;
        delete b;
    }
}

TEST_F(EditFixture, CtrlSnapTruncatesNegativeCoordinatesTowardZero)
{
    // Moving by (-15, -25) and dividing by ten with truncation gives -1 and -2, so (-10, -20);
    // flooring would give (-20, -30).
    TTestInstrument *e = Add(0, 0);
    TEditComp *h = HandleOf(e);
    Press(h, {10, 10});
    MoveTo(h, {10 - 15, 10 - 25}, Qt::LeftButton, Qt::ControlModifier);
    Release(h, {10 - 15, 10 - 25}, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(e->pos(), QPoint(-10, -20));
}

// ---- arrow keys ------------------------------------------------------------------

TEST_F(EditFixture, ArrowKeysStepToTheNeighbouringMultipleOfTen)
{
    // Each press goes to the next multiple of ten in its direction, also from a multiple: 37 to
    // 40, then 30, then 20.
    TTestInstrument *e = Add(37, 37);
    TEditPanel::SelectElement(e);
    Key(Qt::Key_Right);
    EXPECT_EQ(e->GetLeft(), 40);
    Key(Qt::Key_Left);
    EXPECT_EQ(e->GetLeft(), 30);
    Key(Qt::Key_Left);
    EXPECT_EQ(e->GetLeft(), 20);

    struct Case {
        int Start;
        int Key;
        QPoint Expected;
    };
    // The quotient is truncated toward zero: left and up at 0 stay at 0
    // (the instrument never steps off the sheet), and off the sheet they
    // step toward 0.
    const Case cases[] = {
        {-15, Qt::Key_Left, {-10, -15}}, {-15, Qt::Key_Right, {0, -15}},
        {-15, Qt::Key_Up, {-15, -10}},   {-15, Qt::Key_Down, {-15, 0}},
        {0, Qt::Key_Left, {0, 0}},       {0, Qt::Key_Up, {0, 0}},
        {0, Qt::Key_Down, {0, 10}},      {40, Qt::Key_Right, {50, 40}},
        {41, Qt::Key_Up, {41, 40}},
    };
    // Left and top both start at Start, so a horizontal key leaves y at Start, e.g. (40, 40) with
    // Right gives (50, 40).
    for (const Case &c : cases) {
        e->SetLeft(c.Start);
        e->SetTop(c.Start);
        Key(c.Key);
        EXPECT_EQ(e->pos(), c.Expected) << "start " << c.Start << " key " << c.Key;
        // The handle follows the instrument at once.
        EXPECT_EQ(HandleOf(e)->pos(), c.Expected);
    }
}

TEST_F(EditFixture, ArrowMovesEverySelectedInstrumentAndItsRing)
{
    TTestInstrument *a = Add(10, 10);
    TTestInstrument *b = Add(200, 33);
    TEditPanel::SelectElement(a);
    TEditPanel::SelectElement(b);
    Key(Qt::Key_Down);
    EXPECT_EQ(a->pos(), QPoint(10, 20));
    EXPECT_EQ(b->pos(), QPoint(200, 40));
    const TSelectionFrame *fb = TEditPanel::SelectionFrame(HandleOf(b));
    ASSERT_NE(fb, nullptr);
    // b is now at (200, 40) and 100 x 40; the ring's widget reaches 3 px past it on every side:
    // 200 - 3 = 197, 100 + 6 = 106, 40 + 6 = 46.
    EXPECT_EQ(fb->geometry(), QRect(197, 37, 106, 46));
    EXPECT_TRUE(fb->isVisible());
}

TEST_F(EditFixture, KeysPassOnWithoutSelectionAndAreConsumedWithOneButSaveAndOpen)
{
    Add(10, 10);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QKeyEvent ctrlS(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    QKeyEvent ctrlO(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier);
    QKeyEvent ctrlX(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier);
    // With nothing selected every key passes on to the main window.
    EXPECT_FALSE(TEditPanel::KeyDown(&del));
    EXPECT_FALSE(TEditPanel::KeyDown(&ctrlS));
    EXPECT_FALSE(TEditPanel::KeyDown(&ctrlX));
    TEditPanel::SelectElement(CurrentSheet->Elements.front());
    EXPECT_TRUE(TEditPanel::KeyDown(&ctrlX));
    // Saving and opening are never kept from the main window.
    EXPECT_FALSE(TEditPanel::KeyDown(&ctrlS));
    EXPECT_FALSE(TEditPanel::KeyDown(&ctrlO));
    // The refused Ctrl+S and Ctrl+O leave the selection as it was.
    EXPECT_EQ(TEditPanel::SelectedHandles().size(), 1u);
    // Edit mode off: nothing is consumed.
    TEditPanel::SetEditMode(false);
    EXPECT_TRUE(TEditPanel::SelectedHandles().empty());
    EXPECT_FALSE(Panel->isVisible());
    EXPECT_FALSE(TEditPanel::KeyDown(&ctrlX));
}

// ---- delete ------------------------------------------------------------------------

TEST_F(EditFixture, DeleteRemovesTheSelectedInstruments)
{
    TTestInstrument *a = Add(0, 0, "a");
    Add(200, 0, "b");
    TTestInstrument *c = Add(400, 0, "c");
    TEditPanel::SelectElement(a);
    TEditPanel::SelectElement(c);

    // Refused while the hub is connected.
    Terminal.Connected = true;
    // Deleting is refused while the hub is connected, like recompiling.
    Key(Qt::Key_Delete);
    EXPECT_EQ(CurrentSheet->Elements.size(), 3u);
    Terminal.Connected = false;

    const int hides = EditorHides;
    Key(Qt::Key_Delete);
    EXPECT_EQ(Names(CurrentSheet->Elements), std::vector<std::string>{"b"});
    EXPECT_TRUE(TEditPanel::SelectedHandles().empty());
    // The deleted instruments' handles go too, leaving only b's.
    EXPECT_EQ(Panel->Handles.size(), 1u);
    EXPECT_GT(EditorHides, hides);
}

TEST_F(EditFixture, AnInstrumentDeletedElsewhereLeavesTheSelectionAtOnce)
{
    TTestInstrument *a = Add(0, 0);
    TTestInstrument *b = Add(200, 0);
    TEditPanel::SelectElement(a);
    TEditPanel::SelectElement(b);
    // A QPointer turns null when its widget is destroyed, so this shows that deleting an
    // instrument directly, not through the Delete key, removes its ring at once.
    QPointer<TSelectionFrame> ring = TEditPanel::SelectionFrame(HandleOf(a));
    delete a;
    EXPECT_EQ(TEditPanel::SelectedHandles(), std::vector<TEditComp *>{HandleOf(b)});
    EXPECT_TRUE(ring.isNull());
    // The remaining selection still works.
    Key(Qt::Key_Right);
    EXPECT_EQ(b->GetLeft(), 210);
}

// ---- selection -----------------------------------------------------------------------

TEST_F(EditFixture, PlainClickOnOneOfSeveralSelectsOnlyThatOne)
{
    TTestInstrument *a = Add(0, 0);
    TTestInstrument *b = Add(200, 0);
    // A plain click on a selects it and opens its page; the Ctrl click adds b without a page.
    Press(HandleOf(a), {5, 5});
    Release(HandleOf(a), {5, 5});
    Press(HandleOf(b), {205, 5}, Qt::LeftButton, Qt::ControlModifier);
    Release(HandleOf(b), {205, 5}, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(TEditPanel::SelectedHandles().size(), 2u);
    // A click with two selected opens no page.
    EXPECT_EQ(PagesShown, std::vector<TDWElement *>{a});

    // A plain click on b while two are selected narrows the selection to b and opens b's page.
    Press(HandleOf(b), {205, 5});
    Release(HandleOf(b), {205, 5});
    EXPECT_EQ(TEditPanel::SelectedHandles(), std::vector<TEditComp *>{HandleOf(b)});
    EXPECT_EQ(PagesShown, (std::vector<TDWElement *>{a, b}));
}

TEST_F(EditFixture, SelectionStopsAtOneHundred)
{
    std::vector<TTestInstrument *> all;
    // MaxSelection + 1 instruments; the last is refused and gets no ring.
    for (int i = 0; i < MaxSelection + 1; ++i)
        all.push_back(Add(i, 0));
    for (TTestInstrument *e : all)
        TEditPanel::SelectElement(e);
    ASSERT_EQ(TEditPanel::SelectedHandles().size(), std::size_t(MaxSelection));
    EXPECT_EQ(TEditPanel::SelectionFrame(HandleOf(all.back())), nullptr);
    // Selecting again keeps the order.
    TEditPanel::ClearSelection();
    TEditPanel::SelectElement(all[3]);
    TEditPanel::SelectElement(all[1]);
    // Selecting all[3] again neither moves it in the order nor adds it twice.
    TEditPanel::SelectElement(all[3]);
    EXPECT_EQ(TEditPanel::SelectedHandles(),
              (std::vector<TEditComp *>{HandleOf(all[3]), HandleOf(all[1])}));
}

TEST_F(EditFixture, PressOnTheEmptySheetClearsTheSelection)
{
    TTestInstrument *e = Add(0, 0);
    TEditPanel::SelectElement(e);
    // (300, 300) lies outside the instrument at the origin: a left press there clears the
    // selection and hides the editor and the table window, and only a right press opens the sheet
    // menu.
    QTest::mousePress(Panel, Qt::LeftButton, {}, QPoint(300, 300));
    QTest::mouseRelease(Panel, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_TRUE(TEditPanel::SelectedHandles().empty());
    EXPECT_GT(EditorHides, 0);
    EXPECT_GT(TableHides, 0);
    EXPECT_EQ(SheetMenus, 0);
    QTest::mousePress(Panel, Qt::RightButton, {}, QPoint(300, 300));
    QTest::mouseRelease(Panel, Qt::RightButton, {}, QPoint(300, 300));
    EXPECT_EQ(SheetMenus, 1);
}

TEST_F(EditFixture, GesturesDoNothingOutsideEditMode)
{
    TTestInstrument *e = Add(50, 50);
    TEditPanel::SetEditMode(false);
    // With edit mode off the drag moves nothing, selects nothing and opens no page.
    Drag(HandleOf(e), {60, 60}, {90, 90});
    EXPECT_EQ(e->pos(), QPoint(50, 50));
    EXPECT_TRUE(TEditPanel::SelectedHandles().empty());
    EXPECT_TRUE(PagesShown.empty());
}

// ---- context menu and z-order ------------------------------------------------------------

TEST_F(EditFixture, RightClickOpensTheMenuButARightDragDoesNot)
{
    TTestInstrument *e = Add(100, 100);
    TEditComp *h = HandleOf(e);
    // A right drag of 6 px opens no menu and moves nothing; the 4 px one below counts as a click,
    // opening the element menu and setting the popup target, but no page.
    Drag(h, {110, 110}, {116, 110}, Qt::RightButton);
    EXPECT_TRUE(ElementMenus.empty());
    EXPECT_EQ(e->pos(), QPoint(100, 100));
    EXPECT_EQ(h->pos(), QPoint(100, 100));
    EXPECT_EQ(TEditPanel::PopupTarget(), nullptr);

    Drag(h, {110, 110}, {114, 110}, Qt::RightButton);
    EXPECT_EQ(ElementMenus, std::vector<TDWElement *>{e});
    EXPECT_EQ(TEditPanel::PopupTarget(), h);
    EXPECT_TRUE(PagesShown.empty());
}

TEST_F(EditFixture, ZOrderCommandsChangeTheSavingOrder)
{
    TTestInstrument *a = Add(0, 0, "a");
    TTestInstrument *b = Add(20, 20, "b");
    TTestInstrument *c = Add(40, 40, "c");
    QWidget *surface = CurrentSheet->Surface();

    // A zero-length right drag is a right click, which makes c the target of the z-order commands.
    Drag(HandleOf(c), {45, 45}, {45, 45}, Qt::RightButton);
    ASSERT_EQ(TEditPanel::PopupTarget(), HandleOf(c));
    // c goes to the front of the element list, which saving walks, so it is written first and lies
    // lowest.
    TEditPanel::SendSelectedToBack();
    EXPECT_EQ(Names(CurrentSheet->Elements), (std::vector<std::string>{"c", "a", "b"}));
    // Saving walks the element list.
    std::string saved;
    for (TDWElement *e : CurrentSheet->Elements)
        saved += SectionText(*e->FileSet, e);
    EXPECT_LT(saved.find("\"c\""), saved.find("\"a\""));
    EXPECT_LT(saved.find("\"a\""), saved.find("\"b\""));
    // Stacking: c lies under a; the overlay stays on top.
    const QObjectList &kids = surface->children();
    // Earlier children lie under later ones; the overlay must stay the last child so the handles
    // remain above every instrument.
    EXPECT_LT(kids.indexOf(c), kids.indexOf(a));
    EXPECT_EQ(kids.last(), Panel);
    EXPECT_LT(Panel->children().indexOf(HandleOf(c)), Panel->children().indexOf(HandleOf(a)));

    Drag(HandleOf(a), {5, 5}, {5, 5}, Qt::RightButton);
    // a goes to the end of the list and is stacked above b.
    TEditPanel::BringSelectedToFront();
    EXPECT_EQ(Names(CurrentSheet->Elements), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_GT(surface->children().indexOf(a), surface->children().indexOf(b));
    EXPECT_EQ(surface->children().last(), Panel);
}

// ---- pictures ---------------------------------------------------------------------------

TEST_F(EditFixture, RingGridAndHandlePicture)
{
    TTestInstrument *e = Add(40, 40);
    TEditPanel::SelectElement(e);
    // The instrument covers x 40..139 and y 40..79: the ring takes x 37..39 and 140..142, y 37..39
    // and 80..82, so 36 and 143 lie outside it.
    const QImage img = Panel->grab().toImage();
    const QColor ring = Col(clSelectionFrame);
    // The ring: 3 pixels wide, 3 pixels off the handle, on every side.
    EXPECT_EQ(img.pixelColor(37, 60), ring);
    EXPECT_EQ(img.pixelColor(39, 60), ring);
    EXPECT_EQ(img.pixelColor(140, 60), ring);
    EXPECT_EQ(img.pixelColor(142, 60), ring);
    EXPECT_EQ(img.pixelColor(90, 37), ring);
    EXPECT_EQ(img.pixelColor(90, 82), ring);
    EXPECT_NE(img.pixelColor(36, 60), ring);
    EXPECT_NE(img.pixelColor(143, 60), ring);
    // Inside the ring the handle shows the instrument: its silver frame.
    EXPECT_EQ(img.pixelColor(41, 60), Col(clSilver));
    EXPECT_EQ(img.pixelColor(90, 60), Col(clWhite));

    // The grid: darker every 100 pixels, lighter every 20, background between.
    EXPECT_EQ(img.pixelColor(100, 5), Col(clGridMajor));
    EXPECT_EQ(img.pixelColor(200, 310), Col(clGridMajor));
    EXPECT_EQ(img.pixelColor(20, 5), Col(clGridMinor));
    EXPECT_EQ(img.pixelColor(160, 310), Col(clGridMinor));
    EXPECT_EQ(img.pixelColor(5, 100), Col(clGridMajor));
    EXPECT_EQ(img.pixelColor(5, 20), Col(clGridMinor));
    EXPECT_EQ(img.pixelColor(21, 5), Col(DefaultSheetColor));
    EXPECT_EQ(img.pixelColor(0, 0), Col(DefaultSheetColor));

    // A colour change reaches the handle's picture.
    e->SetFrameColor(clRed);
    // The handle's Picture is drawn again when the instrument's colour changes.
    EXPECT_EQ(HandleOf(e)->Picture.toImage().pixelColor(2, 2), Col(clRed));
}

TEST_F(EditFixture, OverlayCoversTheSheetOnlyInEditMode)
{
    EXPECT_TRUE(Panel->isVisible());
    // The overlay covers exactly the surface of the current sheet.
    EXPECT_EQ(Panel->geometry(), CurrentSheet->Surface()->rect());
    // A sheet made later gets its overlay in the current mode.
    TSheet *second = TSheet::NewSheet();
    auto *p2 = qobject_cast<TEditPanel *>(second->EditPanel);
    ASSERT_NE(p2, nullptr);
    TSheet::SheetChange(1);
    EXPECT_TRUE(p2->isVisible());
    // Run mode hides the overlays and ends edit mode; edit mode shows them again.
    TSheet::SheetsToRunMode();
    EXPECT_FALSE(p2->isVisible());
    EXPECT_FALSE(TEditPanel::EditModeActive());
    TSheet::SheetsToEditMode();
    EXPECT_TRUE(p2->isVisible());
    // The overlay follows the surface when instruments widen it.
    TTestInstrument *far = Add(2000, 10);
    EXPECT_GE(p2->width(), 2100);
    EXPECT_EQ(HandleOf(far)->parentWidget(), p2);
}

// ---- the scroll range ------------------------------------------------------------

// What the user does in edit mode widens and narrows the sheet's scroll
// range: the surface reaches exactly to the farthest instrument, and never
// below the viewport.
TEST_F(EditFixture, ScrollRangeFollowsDragsResizesPastesAndDeletes)
{
    Add(100, 100, "a");
    TTestInstrument *b = Add(900, 700, "b"); // 100 x 40
    TDWElement *copy = nullptr;
    struct Step {
        const char *what;
        std::function<void()> act;
        int width, height; // 0: the viewport's
    };
    // b starts at (900, 700), 100 x 40: 1000 x 740. Dragged by (300, 200) it reaches 1300 x 940;
    // widened to 400, 1600. The copy at the origin fits inside; dragged by 1900 it reaches 1900 +
    // 400 = 2300. Deleting b gives back the viewport's height; the copy dragged back to x 200
    // leaves the viewport's size.
    const Step steps[] = {
        {"created beyond the viewport", [] {}, 1000, 740},
        {"dragged further out",
         [&] {
             Drag(HandleOf(b), {910, 710}, {1210, 910});
         },
         1300, 940},
        {"widened", [&] { b->SetWidth(400); }, 1600, 940},
        {"copied and pasted at the origin",
         [&] {
             TEditPanel::SelectElement(b);
             Key(Qt::Key_C, Qt::ControlModifier);
             Key(Qt::Key_V, Qt::ControlModifier);
             copy = CurrentSheet->Elements.back();
         },
         1600, 940},
        {"the copy dragged out to the right",
         [&] {
             Drag(HandleOf(copy), {10, 10}, {1910, 10});
         },
         2300, 940},
        {"the farthest down deleted",
         [&] {
             // A zero-length drag is a click that selects b alone, so Delete removes only b.
             Drag(HandleOf(b), {1210, 910}, {1210, 910});
             Key(Qt::Key_Delete);
         },
         2300, 0},
        {"the copy dragged back in",
         [&] {
             Drag(HandleOf(copy), {1910, 10}, {110, 10});
         },
         0, 0},
        {"the copy deleted",
         [&] {
             Drag(HandleOf(copy), {110, 10}, {110, 10});
             Key(Qt::Key_Delete);
         },
         0, 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // Lets pending resizes of the surface run before it is measured.
        QApplication::processEvents();
        const QSize view = CurrentSheet->viewport()->size();
        EXPECT_EQ(CurrentSheet->Surface()->size(),
                  QSize(s.width ? s.width : view.width(), s.height ? s.height : view.height()));
    }
    // Only a is left.
    EXPECT_EQ(CurrentSheet->Elements.size(), 1u);
}
