// The background page changes the current sheet's background, and what it
// changes is written with the sheet.

#include "test_property_support.h"

#include "elements/uLangText.h"
#include "files/uFileSet.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

namespace
{

// Points the project-directory and path hooks at a temporary directory, so picture files chosen
// there resolve and are saved relative to it.
class PropertyBackgroundFixture : public PropertyFixture
{
protected:
    void SetUp() override
    {
        PropertyFixture::SetUp();
        InstallPropertyEditorHooks();
        ASSERT_TRUE(Dir.isValid());
        const std::string dir = Dir.path().toStdString();
        ProjectPathHooks.ProjectDir = [dir] { return dir; };
        // A relative name is joined to the project directory, and an absolute one is kept. For
        // example, "bg.png" becomes dir + "/bg.png".
        SheetHooks.MakeAbsolutePath = [dir](const std::string &f) {
            return QDir::isAbsolutePath(QString::fromStdString(f)) ? f : dir + "/" + f;
        };
        // The page is built once, and its entries are taken by position: 2 colour, 4 mode, 5 size
        // pair, 6 picture. If the page layout moves, the count check or the dynamic_casts fail the
        // setup.
        TSheetBckgnd::InitEditorListing();
        Page = TSheetBckgnd::EditorListing;
        ASSERT_NE(Page, nullptr);
        ASSERT_EQ(Page->Entries.size(), 10u);
        Colour = dynamic_cast<TEEEFarbe *>(Page->Entries[2]);
        Mode = dynamic_cast<TEEEAuswahlbox *>(Page->Entries[4]);
        Size = dynamic_cast<TEEEIntPaar *>(Page->Entries[5]);
        Picture = dynamic_cast<TEEEBildDatei *>(Page->Entries[6]);
        ASSERT_TRUE(Colour && Mode && Size && Picture);
    }

    void TearDown() override
    {
        // This undoes the SetLangText calls of the language test, so later tests see the default
        // texts.
        ResetLangTexts();
        PropertyFixture::TearDown();
    }

    // A picture file of w x h pixels in the project directory.
    std::string MakePicture(const char *name, int w, int h)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QString path = Dir.filePath(name);
        // A failed save is reported, but the path is still returned.
        EXPECT_TRUE(img.save(path));
        return path.toStdString();
    }

    QTemporaryDir Dir;
    TEEListing *Page = nullptr;
    TEEEFarbe *Colour = nullptr;
    TEEEAuswahlbox *Mode = nullptr;
    TEEEIntPaar *Size = nullptr;
    TEEEBildDatei *Picture = nullptr;
};

TEST_F(PropertyBackgroundFixture, PageChangesTheSheetAndTheSheetIsSaved)
{
    TSheet *sheet = CurrentSheet;
    TPropertyEditor::ShowListing(Page, sheet);
    EXPECT_TRUE(TPropertyEditor::DockedRight());
    EXPECT_EQ(Colour->Field->text(), "$00E9DCD1");
    EXPECT_EQ(Mode->Box->currentIndex(), 1);
    EXPECT_EQ(Mode->Box->itemText(3), "Originalgröße");

    // One typed value sets both the stored and the shown colour. The hex digits after the "$00"
    // prefix give 0x123456.
    Type(Colour->Field, "$00123456");
    EXPECT_EQ(sheet->Background.BckColor, 0x123456u);
    EXPECT_EQ(sheet->Background.ShownColor, 0x123456u);

    // A picture of 400 x 200 chosen in the project directory, fixed width 1000.
    Dlg.NextFile = MakePicture("bg.png", 400, 200);
    // The scripted file dialog returns the picture's absolute path, yet the sheet keeps only the
    // name relative to the project directory.
    Picture->Arrow->Click();
    EXPECT_EQ(sheet->Background.PicFile, "bg.png");
    Type(Size->Field1, "1000");
    EXPECT_EQ(sheet->Background.DrawnWidth, 1000);
    // With a fixed width, the height keeps the picture's aspect ratio: 1000 × 200 / 400 = 500.
    EXPECT_EQ(sheet->Background.DrawnHeight, 500);
    EXPECT_EQ(Size->Field2->text(), "500") << "fixed width shows the drawn height";
    // In fixed-width mode only the width field is editable, and the height field just displays.
    EXPECT_TRUE(Size->Field1->isEnabled());
    EXPECT_FALSE(Size->Field2->isEnabled());

    // Selecting the mode in the combo box reaches the sheet directly. The editable field switches
    // to the height.
    Mode->Box->setCurrentIndex(2); // fixed height
    EXPECT_EQ(sheet->Background.PicMode, pmFixHeight);
    EXPECT_FALSE(Size->Field1->isEnabled());
    EXPECT_TRUE(Size->Field2->isEnabled());
    Type(Size->Field2, "300");
    // The width follows from the aspect ratio: 300 × 400 / 200 = 600.
    EXPECT_EQ(Size->Field1->text(), "600");

    // The written section keeps the relative file name, writes the mode as a word, and writes the
    // colour in the same $ form the field shows.
    const std::string section = SectionText(*SheetFileSet, sheet);
    EXPECT_NE(section.find("picFile \"bg.png\""), std::string::npos) << section;
    EXPECT_NE(section.find("picMode fixHeight"), std::string::npos) << section;
    EXPECT_NE(section.find("picHeight 300"), std::string::npos) << section;
    EXPECT_NE(section.find("bckColor $00123456"), std::string::npos) << section;

    // Sizes above 9000 are ignored.
    Type(Size->Field2, "9001");
    // 9001 is refused, so the height stays at the 300 set before.
    EXPECT_EQ(sheet->Background.PicHeight, 300);
}

TEST_F(PropertyBackgroundFixture, PageEditsTheSheetItIsShownFor)
{
    TSheet *first = CurrentSheet;
    TSheet::AddSheetTab();
    TSheet *second = SheetList.back();
    TPropertyEditor::ShowListing(Page, second);
    Type(Colour->Field, "255");
    // Only the sheet the page was shown for changes. The first sheet keeps DefaultSheetColor.
    EXPECT_EQ(second->Background.BckColor, 255u);
    EXPECT_EQ(first->Background.BckColor, DefaultSheetColor);

    // A change of a background not shown leaves the size fields alone.
    Size->Field1->setText("shown");
    // The first sheet is not the one shown, so its change must not refresh the fields bound to the
    // second sheet.
    first->Background.SetPicWidth(1234);
    EXPECT_EQ(Size->Field1->text(), "shown");

    // Changing the sheet hides the editor.
    TSheet::SheetChange(1);
    EXPECT_TRUE(Panel->isHidden());
}

TEST_F(PropertyBackgroundFixture, LanguageChangeTranslatesTheModesAndKeepsTheSelection)
{
    TSheet *sheet = CurrentSheet;
    // The mode is set before showing, so the combo box has to load it at index 3.
    sheet->Background.SetPicMode(pmOrig);
    TPropertyEditor::ShowListing(Page, sheet);
    EXPECT_EQ(Mode->Box->currentIndex(), 3);

    ASSERT_TRUE(SetLangText("usheetbckgnd.sbgorig", "Original size"));
    ASSERT_TRUE(SetLangText("usheetbckgnd.sbgtitle", "Sheet background"));
    TPropertyEditor::HideEditor();
    // Hiding the editor and initialising again must reuse the same page and its ten entries,
    // changing only their texts.
    TSheetBckgnd::InitEditorListing();
    EXPECT_EQ(TSheetBckgnd::EditorListing, Page);
    EXPECT_EQ(Page->Entries.size(), 10u);
    EXPECT_EQ(Mode->Box->itemText(3), "Original size");
    EXPECT_EQ(dynamic_cast<TEEETitel *>(Page->Entries[0])->Label->text(), "Sheet background");

    TPropertyEditor::ShowListing(Page, sheet);
    // Reloading the translated combo box must keep index 3. It must not write a different mode
    // back to the sheet.
    EXPECT_EQ(Mode->Box->currentIndex(), 3);
    EXPECT_EQ(sheet->Background.PicMode, pmOrig);
}

} // namespace
