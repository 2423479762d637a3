// The picture: which picture a value shows, hiding at 0, the instrument's
// size following the picture in the view modes, the file keys in use, and
// picture files found through the project directory.

#include "instrument_test_support.h"
#include "test_files.h"

#include "files/uFileSet.h"
#include "files/uPaths.h"
#include "instruments/display/uDWPicture.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

namespace
{

// Fixture for TDWPicture that makes a QTemporaryDir the project directory, so pictures written by
// Png are found under the plain names the instrument is given. SetUp saves ProjectDir and the
// working directory before changing them, and TearDown puts both back, because the tests change
// both.
class Picture : public InstrumentFixture
{
protected:
    // Built in SetUp by Make; every helper and most tests act on it.
    TDWPicture *P = nullptr;
    // Serves as the project folder for each test and is deleted with the fixture, together with
    // every PNG written into it.
    QTemporaryDir Dir;
    std::string SavedProjectDir;
    QString SavedCwd;

    void SetUp() override
    {
        InstrumentFixture::SetUp();
        // The saved values must be taken before the next line overwrites ProjectDir, or TearDown
        // would restore the temporary path.
        SavedProjectDir = ProjectDir;
        SavedCwd = QDir::currentPath();
        // ProjectDir is kept in the form WithTrailingSlash returns, with a trailing slash.
        ProjectDir = WithTrailingSlash(Dir.path().toStdString());
        P = Make<TDWPicture>("TDWPicture");
        ASSERT_NE(P, nullptr);
    }
    void TearDown() override
    {
        // Clears the edit-mode hook that one test installs, so the next test starts in run mode
        // again.
        EditModeHooks.EditModeActive = nullptr;
        ProjectDir = SavedProjectDir;
        // FilesAreFoundThroughTheProjectDirectory moves the working directory elsewhere; this
        // restores it for later tests.
        QDir::setCurrent(SavedCwd);
        InstrumentFixture::TearDown();
    }
    // A one-colour PNG in the project folder; returns its name.
    std::string Png(const char *name, int w, int h, Qt::GlobalColor c)
    {
        // A single solid colour means any pixel ShownColour samples gives the same value, whatever
        // scaling the view mode applies.
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(c);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; a failed save is still reported.
        EXPECT_TRUE(img.save(Dir.filePath(QString::fromLatin1(name)), "PNG"));
        // Returns the bare name, not the full path, so SetPicFile receives a relative name that
        // can only be resolved through ProjectDir.
        return name;
    }
    void SetFile(int i, const std::string &name)
    {
        // EEIndex picks the slot that SetPicFile fills, counted from 1; slot 1 ends up in
        // Pictures[0].
        EEIndex = i;
        P->SetPicFile(name);
    }
    void Show(double v)
    {
        // The checks read state only after Refresh, so each case covers both receiving the value
        // and redrawing.
        P->ReceiveValue(v);
        P->Refresh();
    }
    // Grabs the picture panel and samples pixel (2,2). TColor keeps red in the low byte: red.png
    // reads 0x0000FF, green.png 0x00FF00 and blue.png 0xFF0000.
    TColor ShownColour() { return PixelAt(P->PicturePanel->grab().toImage(), 2, 2); }
};

} // namespace

TEST_F(Picture, ValueChoosesThePictureAndZeroHidesItInRunMode)
{
    P->SetPicQty(3);
    SetFile(1, Png("red.png", 20, 20, Qt::red));
    SetFile(2, Png("green.png", 20, 20, Qt::green));
    SetFile(3, Png("blue.png", 20, 20, Qt::blue));
    // The picture number is the value rounded up and capped at PicQty: 0.4 gives 1, 1.2 gives 2, 2
    // stays 2, 2.1 gives 3, and 12 is capped to 3. 1.0000005 still gives 1, so a tiny excess over
    // a whole number does not round up.
    const struct {
        double v;
        int picture;
        TColor colour;
    } cases[] = {{1.2, 2, 0x00FF00}, {0.4, 1, 0x0000FF},       {12, 3, 0xFF0000},
                 {2, 2, 0x00FF00},   {1.0000005, 1, 0x0000FF}, {2.1, 3, 0xFF0000}};
    for (const auto &c : cases) {
        Show(c.v);
        EXPECT_EQ(P->CurrentPicture, c.picture) << c.v;
        EXPECT_EQ(ShownColour(), c.colour) << c.v;
        EXPECT_TRUE(P->isVisible());
    }

    // Run mode: 0 and below hide it; the next value of 1 or more shows it.
    Show(-2);
    EXPECT_TRUE(P->HiddenInRun);
    EXPECT_FALSE(P->isVisible());
    Show(1);
    EXPECT_FALSE(P->HiddenInRun);
    EXPECT_TRUE(P->isVisible());
    EXPECT_EQ(P->CurrentPicture, 1);

    // Edit mode: 0 keeps it visible with picture 1.
    Show(3);
    // Installing a hook that returns true makes the instrument behave as in edit mode.
    EditModeHooks.EditModeActive = [] { return true; };
    Show(0);
    EXPECT_TRUE(P->isVisible());
    EXPECT_EQ(P->CurrentPicture, 1);
    // Picture 1 is red.png, which reads 0x0000FF in TColor order.
    EXPECT_EQ(ShownColour(), 0x0000FFu);
}

// SetInitValue switches the picture at once, without a Refresh. After SetValue(1), ResetToInit
// brings back picture 2.
TEST_F(Picture, InitValueShowsItsPictureAtOnce)
{
    P->SetPicQty(2);
    SetFile(1, Png("red.png", 20, 20, Qt::red));
    SetFile(2, Png("green.png", 20, 20, Qt::green));
    P->SetInitValue(2);
    EXPECT_EQ(P->CurrentPicture, 2);
    P->SetValue(1);
    P->ResetToInit();
    EXPECT_EQ(P->CurrentPicture, 2);
}

// The cases use frame width 6, so the inner area is 12 pixels smaller than the widget. fixWidth
// keeps width 200: 188 / 4 = 47 plus 12 gives height 59. fixHeight is the mirror case and gives 59
// x 200. orig adds the frame to the picture, 64 + 12 by 32 + 12. fit and stretch keep the default
// 200 x 200.
TEST_F(Picture, SizeFollowsThePictureInItsViewMode)
{
    const struct {
        int mode, picW, picH;
        const char *size;
    } cases[] = {
        {TDWPicture::vmFixWidth, 400, 100, "size x=200 y=59\n"},
        {TDWPicture::vmOrig, 64, 32, "size x=76 y=44\n"},
        {TDWPicture::vmFixHeight, 100, 400, "size x=59 y=200\n"},
        {TDWPicture::vmFit, 400, 100, "size x=200 y=200\n"},
        {TDWPicture::vmStretch, 400, 100, "size x=200 y=200\n"},
    };
    // Gives each case its own file, p0.png, p1.png and so on, so no case picks up an earlier
    // picture.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        // A fresh instrument per case, so each one starts from the default size of 200 x 200.
        auto *p = Make<TDWPicture>("TDWPicture");
        ASSERT_NE(p, nullptr);
        p->SetFrameWidth(6);
        p->SetViewMode(c.mode);
        EEIndex = 1;
        p->SetPicFile(Png(("p" + std::to_string(n++) + ".png").c_str(), c.picW, c.picH, Qt::red));
        // The size is read from the written section, so this also checks what a saved file would
        // hold.
        EXPECT_NE(SectionText(*TDWPicture::ClassFileSet, p).find(c.size), std::string::npos)
            << SectionText(*TDWPicture::ClassFileSet, p);
    }
}

TEST_F(Picture, FitCoversThePanelAndStretchFillsIt)
{
    P->SetViewMode(TDWPicture::vmFit);
    SetFile(1, Png("wide.png", 400, 100, Qt::red));
    // Panel 188 x 188, picture ratio 4: the control is 752 x 188, the picture
    // shrinks into it.
    EXPECT_EQ(P->ImageSizes[0], QSize(752, 188));
    // Fit draws the picture at 400 x 100 inside the 752 x 188 image, keeping the 4 to 1 ratio.
    EXPECT_EQ(P->DrawnRect(), QRect(0, 0, 400, 100));
    P->SetViewMode(TDWPicture::vmStretch);
    // Stretch fills the 188 x 188 panel and ignores the ratio.
    EXPECT_EQ(P->DrawnRect(), QRect(0, 0, 188, 188));
    P->SetViewMode(TDWPicture::vmOrig);
    // orig resizes the widget to the picture plus the frame on both sides: 400 + 12 by 100 + 12.
    EXPECT_EQ(P->size(), QSize(412, 112));
}

// Ten files are set while PicQty is 5. Only picFile1 to picFile5 are written, in order and
// followed by init. Lowering the count to 2 drops picFile3 onward from the text.
TEST_F(Picture, OnlyTheFilesInUseAreWritten)
{
    P->SetPicQty(5);
    // These files do not exist, so loading fails, but the names are still stored and written.
    for (int i = 1; i <= 10; ++i)
        SetFile(i, "f" + std::to_string(i) + ".png");
    std::string text = SectionText(*TDWPicture::ClassFileSet, P);
    EXPECT_NE(text.find("picQty 5\npicFile1 \"f1.png\"\npicFile2 \"f2.png\"\npicFile3 \"f3.png\"\n"
                        "picFile4 \"f4.png\"\npicFile5 \"f5.png\"\ninit 1\n"),
              std::string::npos)
        << text;
    P->SetPicQty(2);
    text = SectionText(*TDWPicture::ClassFileSet, P);
    EXPECT_NE(text.find("picFile2 \"f2.png\"\ninit 1\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("picFile3"), std::string::npos) << text;
    // PicQty is clamped to the range 1..10: 0 becomes 1 and 11 becomes 10.
    P->SetPicQty(0);
    EXPECT_EQ(P->PicQty, 1);
    P->SetPicQty(11);
    EXPECT_EQ(P->PicQty, 10);
}

TEST_F(Picture, FilesAreFoundThroughTheProjectDirectory)
{
    // The picture is written only into the project folder; the working directory never holds it.
    Png("red.png", 30, 10, Qt::red);
    // The program runs somewhere else; the stored name is relative.
    QTemporaryDir elsewhere;
    // With the working directory elsewhere, the relative name can be resolved only through
    // ProjectDir.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    // viewMode orig makes the loaded size 30 + 12 by 10 + 12, that is 42 x 22, but only if the
    // file was really read.
    LoadSectionsFromText("DWPICTURE\nviewMode orig\npicFile1 \"red.png\"\n", FileSetList());
    // The loaded instrument is the newest element on the current sheet.
    auto *loaded = dynamic_cast<TDWPicture *>(CurrentSheet->Elements.back());
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->Pictures[0].Empty());
    EXPECT_FALSE(loaded->Pictures[0].LoadFailed());
    EXPECT_EQ(loaded->size(), QSize(42, 22));

    // Missing and unreadable files leave the picture empty, without harm.
    WriteFile(Dir.filePath(QStringLiteral("junk.png")), "not a picture");
    // Both cases leave the picture empty and flagged as failed, keep the given name, and leave the
    // widget at its default 200 x 200.
    for (const char *name : {"missing.png", "junk.png"}) {
        SetFile(1, name);
        EXPECT_TRUE(P->Pictures[0].Empty()) << name;
        EXPECT_TRUE(P->Pictures[0].LoadFailed()) << name;
        EXPECT_EQ(P->Pictures[0].FileName(), name);
        EXPECT_EQ(P->size(), QSize(200, 200));
    }
    // An empty name clears the failure flag, so no name does not count as a failed load.
    SetFile(1, "");
    EXPECT_FALSE(P->Pictures[0].LoadFailed());
}

TEST_F(Picture, NameLine)
{
    P->SetSource("#4");
    P->SetDenom("Tank");
    const struct {
        bool denom, source;
        const char *line;
    } cases[] = {
        {true, true, "Tank=#4"}, {true, false, "Tank"}, {false, true, "=#4"}, {false, false, ""}};
    for (const auto &c : cases) {
        P->SetShowDenom(c.denom);
        P->SetShowSource(c.source);
        EXPECT_EQ(P->NameLabel->text().toStdString(), c.line);
    }
}
