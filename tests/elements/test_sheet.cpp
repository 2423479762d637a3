// Sheets: the background picture modes and sizes, painting, the sheet list
// operations and the DWSHEET section.

#include "test_element_support.h"

#include <QDir>
#include <QTemporaryDir>

namespace
{

// Each test gets a 400 x 200 PNG of one colour, (10, 20, 30), saved in its own temporary
// directory, so the tests can check drawn sizes and pixels against known numbers. The ASSERTs in
// SetUp stop the test if the directory or the picture cannot be made.
class SheetBackground : public SheetFixture
{
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        ASSERT_TRUE(Dir.isValid());
        Picture = Dir.filePath("bg400x200.png").toStdString();
        QImage img(400, 200, QImage::Format_RGB32);
        img.fill(QColor(10, 20, 30));
        ASSERT_TRUE(img.save(QString::fromStdString(Picture)));
    }
    void TearDown() override
    {
        // One test installs a hook that resolves relative names against this fixture's directory.
        // Clearing it here keeps later tests from resolving names against a directory that Dir
        // removes when it is destroyed.
        SheetHooks.MakeAbsolutePath = nullptr;
        SheetFixture::TearDown();
    }

    QTemporaryDir Dir;
    std::string Picture;
};

TEST_F(SheetBackground, DefaultsAndReset)
{
    TSheetBckgnd &bg = CurrentSheet->Background;
    // A new sheet starts with background colour $E9DCD1, fixed-width mode and a positive stored
    // size. Reset below must bring back the same values.
    EXPECT_EQ(bg.BckColor, 0xE9DCD1u);
    EXPECT_EQ(bg.ShownColor, 0xE9DCD1u);
    EXPECT_EQ(bg.PicMode, pmFixWidth);
    EXPECT_GT(bg.PicWidth, 0);
    EXPECT_GT(bg.PicHeight, 0);

    bg.SetBckColor(0x112233);
    bg.SetPicFile(Picture);
    bg.SetPicMode(pmOrig);
    // Reset runs after the colour, the file and the mode have all been changed. It must restore
    // the defaults and also drop the loaded picture and its scaled bitmap.
    bg.Reset();
    EXPECT_EQ(bg.BckColor, 0xE9DCD1u);
    EXPECT_EQ(bg.PicMode, pmFixWidth);
    EXPECT_TRUE(bg.PicFile.empty());
    EXPECT_TRUE(bg.Picture.isNull());
    EXPECT_TRUE(bg.Bitmap.isNull());
}

TEST_F(SheetBackground, PictureModesGiveTheDrawnSize)
{
    struct Case {
        const char *what;
        int mode, width, height;
        int drawnW, drawnH;
    };
    // Worked numbers for the 400 x 200 picture. At fixed width 1000 the height is 1000 * 200 / 400
    // = 500. At 1001 it is 500.5, which becomes 500, and at 1003 it is 501.5, which becomes 502,
    // so halves go to the even number. At fixed height 300 the width is 300 * 400 / 200 = 600.
    // Stretch uses both given sides, and orig ignores them for the picture's own size.
    const Case cases[] = {
        {"fixWidth 1000", pmFixWidth, 1000, 77, 1000, 500},
        {"fixWidth 1001 rounds half to even", pmFixWidth, 1001, 77, 1001, 500},
        {"fixWidth 1003", pmFixWidth, 1003, 77, 1003, 502},
        {"fixHeight 300", pmFixHeight, 77, 300, 600, 300},
        {"stretch", pmStretch, 123, 45, 123, 45},
        {"orig", pmOrig, 5, 5, 400, 200},
        {"negative width draws nothing", pmStretch, -10, 50, 0, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TSheetBckgnd &bg = CurrentSheet->Background;
        // Each case starts again from the defaults, so the size a case sets does not leak into the
        // next case's mode.
        bg.Reset();
        bg.SetPicFile(Picture);
        bg.SetPicMode(c.mode);
        bg.SetPicWidth(c.width);
        bg.SetPicHeight(c.height);
        EXPECT_EQ(bg.DrawnWidth, c.drawnW);
        EXPECT_EQ(bg.DrawnHeight, c.drawnH);
        // A scaled bitmap exists only when both drawn sides are positive. A negative width leaves
        // it null.
        if (c.drawnW > 0 && c.drawnH > 0) {
            EXPECT_EQ(bg.Bitmap.size(), QSize(c.drawnW, c.drawnH));
        } else {
            EXPECT_TRUE(bg.Bitmap.isNull());
        }
    }
}

TEST_F(SheetBackground, SizesAboveTheLimitAreIgnoredAndDrawingIsCapped)
{
    TSheetBckgnd &bg = CurrentSheet->Background;
    bg.SetPicFile(Picture);
    bg.SetPicWidth(1000);
    bg.SetPicHeight(700);
    // Sizes that are too large are dropped, not clamped: 9001 leaves the earlier 1000 and 700 in
    // place.
    bg.SetPicWidth(9001);
    bg.SetPicHeight(9001);
    EXPECT_EQ(bg.PicWidth, 1000);
    EXPECT_EQ(bg.PicHeight, 700);

    // A tall narrow picture at a fixed width would be drawn 90000 high.
    const std::string tall = Dir.filePath("tall.png").toStdString();
    QImage img(10, 900, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(QString::fromStdString(tall)));
    bg.SetPicFile(tall);
    bg.SetPicWidth(1000);
    // The width stays 1000, but the drawn height and the real bitmap are both held at
    // MaxPictureSide, so no huge image is ever allocated.
    EXPECT_EQ(bg.DrawnWidth, 1000);
    EXPECT_EQ(bg.DrawnHeight, MaxPictureSide);
    EXPECT_EQ(bg.Bitmap.height(), MaxPictureSide);
}

TEST_F(SheetBackground, SizeFieldsFollowTheMode)
{
    TSheetBckgnd &bg = CurrentSheet->Background;
    int editorUpdates = 0;
    // Every mode change is expected to refresh the background editor at least once. The hook only
    // counts those calls.
    SheetHooks.UpdateBckgndEditor = [&](TSheetBckgnd *) { ++editorUpdates; };
    bg.SetPicFile(Picture);
    bg.SetPicWidth(1000);
    bg.SetPicHeight(300);
    struct Case {
        int mode;
        bool wOn, hOn;
        int shownW, shownH;
    };
    // The picture is 400 x 200 and the stored size is 1000 x 300. Stretch shows both stored sides.
    // Fixed width shows 1000 and derives 500, fixed height shows 300 and derives 600. Orig shows
    // the picture's own 400 x 200 with both fields off.
    const Case cases[] = {
        {pmStretch, true, true, 1000, 300},
        {pmFixWidth, true, false, 1000, 500},
        {pmFixHeight, false, true, 600, 300},
        {pmOrig, false, false, 400, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        bg.SetPicMode(c.mode);
        EXPECT_EQ(bg.WidthFieldEnabled(), c.wOn);
        EXPECT_EQ(bg.HeightFieldEnabled(), c.hOn);
        EXPECT_EQ(bg.ShownWidth(), c.shownW);
        EXPECT_EQ(bg.ShownHeight(), c.shownH);
    }
    EXPECT_GT(editorUpdates, 0);
    // The hook captures a local counter by reference, so it must not stay installed after the test
    // returns.
    SheetHooks.UpdateBckgndEditor = nullptr;
}

TEST_F(SheetBackground, MissingPictureAndRelativeNames)
{
    TSheetBckgnd &bg = CurrentSheet->Background;
    bg.SetPicFile(Picture);
    ASSERT_FALSE(bg.Bitmap.isNull());
    // A name that fails to load clears both the picture and the bitmap; nothing of the previous
    // file is kept.
    bg.SetPicFile(Dir.filePath("nothere.png").toStdString());
    EXPECT_TRUE(bg.Picture.isNull());
    EXPECT_TRUE(bg.Bitmap.isNull());

    // A relative name is taken against the project directory.
    const std::string dir = Dir.path().toStdString();
    // Relative names are joined to the temporary directory, and absolute names pass through
    // unchanged.
    SheetHooks.MakeAbsolutePath = [dir](const std::string &name) {
        return QDir::isRelativePath(QString::fromStdString(name)) ? dir + "/" + name : name;
    };
    bg.SetPicFile("bg400x200.png");
    // PicFile keeps the name exactly as it was given; only the loading uses the resolved path.
    EXPECT_EQ(bg.PicFile, "bg400x200.png");
    EXPECT_EQ(bg.Picture.size(), QSize(400, 200));

    // Not a picture at all.
    QFile junk(Dir.filePath("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("\x89PNG garbage garbage");
    junk.close();
    // A file with a picture name whose contents do not decode leaves Picture null, the same as a
    // missing file.
    bg.SetPicFile("junk.png");
    EXPECT_TRUE(bg.Picture.isNull());
}

TEST_F(SheetBackground, PaintsColourThenThePictureTopLeft)
{
    // TColor $0000FF reads back as QColor(255, 0, 0), so the background is expected as pure red.
    // The picture covers x 0..399 and y 0..199 from the top left corner. The points (450, 10) and
    // (10, 250) lie outside it and must show the background colour.
    CurrentSheet->Background.SetBckColor(0x0000FF);
    CurrentSheet->Background.SetPicFile(Picture);
    CurrentSheet->Background.SetPicMode(pmOrig);
    const QImage img = CurrentSheet->Surface()->grab().toImage();
    ASSERT_GE(img.width(), 500);
    EXPECT_EQ(img.pixelColor(0, 0), QColor(10, 20, 30));
    EXPECT_EQ(img.pixelColor(399, 199), QColor(10, 20, 30));
    EXPECT_EQ(img.pixelColor(450, 10), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(10, 250), QColor(255, 0, 0));
}

using SheetOps = SheetFixture;

TEST_F(SheetOps, FirstSheetFillsTheHostAboveTheTabs)
{
    ASSERT_EQ(SheetList.size(), 1u);
    EXPECT_EQ(CurrentSheet, SheetList[0]);
    EXPECT_TRUE(SheetReuseFirst);
    // After the host is resized to 500 x 321, the sheet takes the full width and all but the
    // bottom 21 pixels.
    EXPECT_EQ(CurrentSheet->geometry(), QRect(0, 0, 800, 600));
    Host->resize(500, 321);
    EXPECT_EQ(CurrentSheet->geometry(), QRect(0, 0, 500, 300));
}

TEST_F(SheetOps, NewChangeMoveDeleteAndLookup)
{
    TSheet *first = CurrentSheet;
    auto *a = new TTestInstrument(first);
    // A new sheet is created hidden and does not become current; only SheetChange switches to it.
    TSheet *second = TSheet::NewSheet();
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(CurrentSheet, first);

    TSheet::SheetChange(1);
    EXPECT_EQ(CurrentSheet, second);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(first->isVisible());
    auto *b = new TTestInstrument(CurrentSheet);
    auto *bPart = new TTestInstrument(b);
    bPart->Embedded = true;
    EXPECT_EQ(TSheet::FindSheetOfElement(a), 0);
    // An embedded part is found on the sheet of the instrument it belongs to. CountAllElements
    // counts the part too, which gives 3 here.
    EXPECT_EQ(TSheet::FindSheetOfElement(bPart), 1);
    EXPECT_EQ(TSheet::CountAllElements(), 3);

    // After the move, the list order changes and the sheet indices found for elements follow it:
    // a's sheet is now index 1.
    TSheet::SheetMove(1, 0);
    EXPECT_EQ(SheetList, (std::vector<TSheet *>{second, first}));
    EXPECT_EQ(TSheet::FindSheetOfElement(a), 1);

    // The first sheet, now at index 1, is made current before index 0 is deleted. The test
    // therefore never deletes the sheet that is current.
    TSheet::SheetChange(1);
    TSheet::SheetDelete(0); // the sheet with b and its part
    EXPECT_EQ(SheetList, (std::vector<TSheet *>{first}));
    EXPECT_EQ(TSheet::CountAllElements(), 1);
    EXPECT_EQ(TSheet::FindSheetOfElement(a), 0);
    // A null element belongs to no sheet and gives -1.
    EXPECT_EQ(TSheet::FindSheetOfElement(nullptr), -1);
}

TEST_F(SheetOps, ClearElementsDestroysInstrumentsAndTheirParts)
{
    QPointer<TTestInstrument> a = new TTestInstrument(CurrentSheet);
    QPointer<TTestInstrument> part = new TTestInstrument(a.data());
    part->Embedded = true;
    QPointer<TTestInstrument> b = new TTestInstrument(CurrentSheet);
    // The QPointers turn null once their objects are destroyed. This shows that ClearElements
    // destroys each instrument and also the embedded part of a.
    CurrentSheet->ClearElements();
    EXPECT_TRUE(CurrentSheet->Elements.empty());
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(part.isNull());
    EXPECT_TRUE(b.isNull());
}

TEST_F(SheetOps, ScrollRangeFollowsTheInstruments)
{
    TTestInstrument e(CurrentSheet);
    e.SetLeft(1500);
    e.SetTop(2000);
    // The surface grows at least past the instrument's right and bottom edges, so the scroll range
    // reaches it.
    EXPECT_GE(CurrentSheet->Surface()->width(), 1600);
    EXPECT_GE(CurrentSheet->Surface()->height(), 2040);
    // A large picture alone does not widen the scroll range.
    CurrentSheet->Background.SetPicMode(pmStretch);
    CurrentSheet->Background.SetPicWidth(5000);
    e.SetLeft(0);
    e.SetTop(0);
    // Once the instrument is back at 0, 0, the surface shrinks to the viewport, even with a
    // stretched picture 5000 wide. The background size plays no part in the scroll range.
    EXPECT_EQ(CurrentSheet->Surface()->size(), CurrentSheet->viewport()->size());
}

// The DWSHEET section: keys round-trip, and loading after a new project
// fills the first sheet and adds one per further section, with each
// section's instruments on its own sheet.
TEST_F(SheetOps, SectionRoundTripAndLoading)
{
    QTemporaryDir dir;
    const std::string pic = dir.filePath("p.png").toStdString();
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(QString::fromStdString(pic)));

    TSheetBckgnd &bg = CurrentSheet->Background;
    CurrentSheet->SetName("Übersicht");
    bg.SetPicFile(pic);
    bg.SetPicMode(pmFixHeight);
    bg.SetPicWidth(640);
    bg.SetPicHeight(480);
    bg.SetBckColor(0xC0C0C0);
    const std::string text = SectionText(*SheetFileSet, CurrentSheet);
    // Keys come in a fixed order: name, picFile, picMode, picWidth, picHeight, bckColor. The
    // colour is written as $ followed by eight hex digits.
    EXPECT_EQ(text, "DWSHEET\nname \"Übersicht\"\npicFile \"" + pic +
                        "\"\npicMode fixHeight\npicWidth 640\npicHeight 480\n"
                        "bckColor $00C0C0C0\n");

    // Load it into a fresh project: first the reused sheet, then two more.
    SheetReuseFirst = true;
    // The reused sheet's background is reset first, so every background value checked below must
    // come from the loaded text.
    CurrentSheet->Background.Reset();
    const std::string project =
        text + "DWTESTINSTR\ndenom \"one\"\n" + "DWSHEET\nname \"B\"\nbckColor $000000FF\n" +
        "DWTESTINSTR\ndenom \"two\"\nDWTESTINSTR\ndenom \"three\"\n" + "DWSHEET\nname \"C\"\n";
    // The first DWSHEET fills the reused sheet and each later one adds a sheet. Each DWTESTINSTR
    // lands on the sheet of the most recent DWSHEET.
    LoadSectionsFromText(project, FileSetList());
    ASSERT_EQ(SheetList.size(), 3u);
    EXPECT_FALSE(SheetReuseFirst);
    EXPECT_EQ(SheetList[0]->GetName(), "Übersicht");
    EXPECT_EQ(SheetList[0]->Background.PicMode, pmFixHeight);
    // In fixed-height mode at 480, the 40 x 20 picture is drawn 480 * 40 / 20 = 960 wide.
    EXPECT_EQ(SheetList[0]->Background.DrawnWidth, 960);
    EXPECT_EQ(SheetList[0]->Background.DrawnHeight, 480);
    EXPECT_EQ(SheetList[1]->GetName(), "B");
    EXPECT_EQ(SheetList[1]->Background.BckColor, 0x0000FFu);
    EXPECT_EQ(SheetList[2]->GetName(), "C");
    EXPECT_EQ(CurrentSheet, SheetList[2]);
    ASSERT_EQ(SheetList[0]->Elements.size(), 1u);
    ASSERT_EQ(SheetList[1]->Elements.size(), 2u);
    EXPECT_EQ(SheetList[0]->Elements[0]->Denom, "one");
    EXPECT_EQ(SheetList[1]->Elements[1]->Denom, "three");
    // The reloaded sheet writes back exactly the text it was loaded from.
    EXPECT_EQ(SectionText(*SheetFileSet, SheetList[0]), text);
}

TEST_F(SheetOps, TabStripLinkCarriesNamesSelectionAndColour)
{
    // The fake strip starts with one caption for the first sheet. AddTab appends a numbered
    // caption and creates the sheet, and tab selection is passed on to SheetChange.
    struct TFakeTabs : TSheetTabsLink {
        std::vector<std::string> Captions{"Blatt 1"};
        TColor Colour = 0;
        void AddTab() override
        {
            Captions.push_back("Blatt " + std::to_string(Captions.size() + 1));
            TSheet::NewSheet();
        }
        void SelectTabNow(int i) override { TSheet::SheetChange(i); }
        std::string GetTabCaption(int i) const override
        {
            return i >= 0 && i < static_cast<int>(Captions.size()) ? Captions[i] : "-";
        }
        void SetTabCaption(int i, const std::string &c) override { Captions.at(i) = c; }
        void SetTabColor(TColor c) override { Colour = c; }
    } tabs;
    SheetTabsLink = &tabs;
    // With reuse off, the loaded section adds a second sheet instead of filling the first one.
    SheetReuseFirst = false;
    LoadSectionsFromText("DWSHEET\nname \"Neu\"\nbckColor $00123456\n", FileSetList());
    // The link points at a local object, so it is cleared as soon as the load is done.
    SheetTabsLink = nullptr;
    ASSERT_EQ(SheetList.size(), 2u);
    // The loaded name replaces the caption "Blatt 2" that AddTab gave the new tab.
    EXPECT_EQ(tabs.Captions, (std::vector<std::string>{"Blatt 1", "Neu"}));
    EXPECT_EQ(CurrentSheet, SheetList[1]);
    // The strip takes the colour of the loaded, now current, sheet: $123456.
    EXPECT_EQ(tabs.Colour, 0x123456u);
}

} // namespace
