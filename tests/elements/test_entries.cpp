// Property entries driven as a user does: typing, Return, focus changes,
// checkbox and choice-box changes and dialogs.

#include "test_property_support.h"

#include "elements/uLangText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>

namespace
{

// Each test builds a page with TEEListing::Create, adds rows, closes it with EndPage and shows it
// against Obj, whose fields the rows' getters and setters read and write.
class EntryFixture : public PropertyFixture
{
protected:
    // Calling ShowListing again with another object reloads every row from that object, as the
    // title switch test does.
    void Show(TEEListing *page) { TPropertyEditor::ShowListing(page, &Obj); }

    // gtest makes a new fixture for each test, so each test starts from the same probe; the
    // expectations assume its starting values, such as Int 7, Int2 8, Real 2.5 and Text "abc".
    TProbe Obj;
};

// ---------------------------------------------------------------------------

TEST_F(EntryFixture, IntFieldStoresValidTextsOnReturnAndFocusLoss)
{
    TEEListing *page = TEEListing::Create<TProbe>();
    // The setter clamps to IntMax and counts its calls in Stores, so the tests can see both what
    // was stored and whether a store happened at all.
    auto *e = TEEEIntFeld::Add("Zahl", Get(&TProbe::Int), [](TFileObject *o, const int &v) {
        P(o)->Int = std::min(v, P(o)->IntMax);
        ++P(o)->Stores;
    });
    TEEListing::EndPage(page);
    Show(page);
    EXPECT_EQ(e->Field->text(), "7");

    // With no third argument, Type finishes the edit as Return does and the value is stored at
    // once; passing false leaves the edit open until Leave moves the focus away.
    Type(e->Field, "-5");
    EXPECT_EQ(Obj.Int, -5);
    EXPECT_EQ(e->Field->text(), "-5");

    // A rejected text is not stored, and the field keeps it instead of showing the stored value
    // again.
    Type(e->Field, "12a");
    EXPECT_EQ(Obj.Int, -5) << "a digit string with a letter is no integer";
    EXPECT_EQ(e->Field->text(), "12a");

    Type(e->Field, "42", false);
    EXPECT_EQ(Obj.Int, -5);
    Leave();
    EXPECT_EQ(Obj.Int, 42) << "losing the focus ends the edit";

    // The field shows the value as the setter left it.
    Obj.IntMax = 100;
    // With IntMax at 100, typing 500 runs the setter, which stores min(500, 100) = 100, and the
    // field reloads "100" from the object.
    Type(e->Field, "500");
    EXPECT_EQ(Obj.Int, 100);
    EXPECT_EQ(e->Field->text(), "100");
}

TEST_F(EntryFixture, RealFieldReadsCommaAndPointAndShowsTheProgramSeparator)
{
    TEEListing *page = TEEListing::Create<TProbe>();
    auto *e = TEEERealFeld::Add("Wert", Get(&TProbe::Real), Set(&TProbe::Real));
    TEEListing::EndPage(page);
    Show(page);
    EXPECT_EQ(e->Field->text(), "2.5");

    // Both separators are read. Obj.Real is reset to 0 first, so each text has to store 1.5
    // itself, and the field shows it with the program's '.' separator.
    for (const char *text : {"1,5", "1.5"}) {
        Obj.Real = 0;
        Type(e->Field, text);
        EXPECT_DOUBLE_EQ(Obj.Real, 1.5) << text;
        EXPECT_EQ(e->Field->text(), "1.5") << text;
    }
    const int stores = Obj.Stores;
    // A trailing letter makes the whole text invalid: the Stores count is unchanged and the text
    // stays.
    Type(e->Field, "1,5x");
    EXPECT_EQ(Obj.Stores, stores);
    EXPECT_EQ(e->Field->text(), "1,5x");

    // After the separator changes, RefreshValues reloads the rows, and the stored 1.5 is shown as
    // "1,5".
    SetSystemDecimalSeparator(',');
    TPropertyEditor::RefreshValues();
    EXPECT_EQ(e->Field->text(), "1,5");
}

TEST_F(EntryFixture, PairFieldsStoreOnlyTheFinishedField)
{
    TEEListing *page = TEEListing::Create<TProbe>();
    // Each half of a pair has its own getter and setter, so finishing one field stores only that
    // field.
    auto *ints = TEEEIntPaar::Add("Größe", "Breite", "Höhe", Get(&TProbe::Int), Set(&TProbe::Int),
                                  Get(&TProbe::Int2), Set(&TProbe::Int2));
    auto *reals = TEEERealPaar::Add("Bereich", "Min", "Max", Get(&TProbe::Real), Set(&TProbe::Real),
                                    Get(&TProbe::Real2), Set(&TProbe::Real2));
    TEEListing::EndPage(page);
    Show(page);
    EXPECT_EQ(ints->Label1->text(), "Breite");
    EXPECT_EQ(ints->Field2->text(), "8");

    // Field1 gets "11" without finishing the edit, so Int stays 7 while Field2's 22 is stored.
    ints->Field1->setText("11"); // typed but not finished
    Type(ints->Field2, "22");
    EXPECT_EQ(Obj.Int, 7);
    EXPECT_EQ(Obj.Int2, 22);

    Type(ints->Field2, "2x");
    EXPECT_EQ(Obj.Int2, 22);
    EXPECT_EQ(ints->Field2->text(), "2x") << "an integer pair keeps an invalid text";

    // Pairs treat invalid text in two ways: an integer field keeps the typed text, but a real
    // field shows the stored 2.5 again at once.
    Type(reals->Field1, "abc");
    EXPECT_DOUBLE_EQ(Obj.Real, 2.5);
    EXPECT_EQ(reals->Field1->text(), "2.5") << "a real pair shows the stored value at once";
    Type(reals->Field2, "4,25");
    EXPECT_DOUBLE_EQ(Obj.Real2, 4.25);
    EXPECT_EQ(reals->Field2->text(), "4.25");
}

TEST_F(EntryFixture, DoubleFieldFinishingOneFieldStoresBoth)
{
    TEEListing *page = TEEListing::Create<TProbe>();
    // In a double entry, finishing either field stores both fields, so the unfinished "30" in
    // Field2 is stored together with Field1's 10.
    auto *ints = TEEEIntDoppel::Add("Von", "Bis", Get(&TProbe::Int), Set(&TProbe::Int),
                                    Get(&TProbe::Int2), Set(&TProbe::Int2));
    auto *reals = TEEERealDoppel::Add("Min", "Max", Get(&TProbe::Real), Set(&TProbe::Real),
                                      Get(&TProbe::Real2), Set(&TProbe::Real2));
    TEEListing::EndPage(page);
    Show(page);

    ints->Field2->setText("30"); // typed earlier, not finished
    Type(ints->Field1, "10");
    EXPECT_EQ(Obj.Int, 10);
    EXPECT_EQ(Obj.Int2, 30);

    // An invalid text in the other field does not stop the finished field from being stored. Int2
    // keeps 30, and the field is not reloaded, so "x" stays.
    ints->Field2->setText("x");
    Type(ints->Field1, "12");
    EXPECT_EQ(Obj.Int, 12);
    EXPECT_EQ(Obj.Int2, 30);
    EXPECT_EQ(ints->Field2->text(), "x") << "no reload after storing";

    // The comma in the unfinished real field is read as a separator when the other field finishes:
    // 0,5 is stored as 0.5.
    reals->Field1->setText("0,5");
    Type(reals->Field2, "9.75");
    EXPECT_DOUBLE_EQ(Obj.Real, 0.5);
    EXPECT_DOUBLE_EQ(Obj.Real2, 9.75);
}

TEST_F(EntryFixture, TextRowsAndCheckboxesStoreAsTyped)
{
    TEEListing *page = TEEListing::Create<TProbe>();
    auto *text = TEEEZeichenfeld::Add("Name", Get(&TProbe::Text), Set(&TProbe::Text));
    auto *withCheck =
        TEEEZeichenUAuswahl::Add("Titel", "Zeigen", Get(&TProbe::Text), Set(&TProbe::Text),
                                 Get(&TProbe::Flag), Set(&TProbe::Flag));
    auto *input = TEEEEingang::Add(Get(&TProbe::Text), Set(&TProbe::Text));
    auto *output = TEEEAusgangUAuswahl::Add(Get(&TProbe::Text), Set(&TProbe::Text),
                                            Get(&TProbe::Flag), Set(&TProbe::Flag));
    auto *check = TEEEAuswahlFeld::Add("Option", "", Get(&TProbe::Flag), Set(&TProbe::Flag));
    TEEListing::EndPage(page);
    Show(page);

    EXPECT_EQ(text->Field->text(), "abc");
    EXPECT_EQ(input->Label->text(), "Eingang");
    EXPECT_EQ(output->Label->text(), "Ausgang");
    EXPECT_EQ(output->Check->text(), "Zeigen");
    // Input and output rows are told apart by their background colours, InputRowColor and
    // OutputRowColor.
    EXPECT_EQ(input->palette().color(QPalette::Window), ColorToQColor(InputRowColor));
    EXPECT_EQ(output->palette().color(QPalette::Window), ColorToQColor(OutputRowColor));

    // Text rows do no parsing: quotes, '#' and surrounding spaces are stored exactly as typed.
    Type(text->Field, "#5 + \"x\"");
    EXPECT_EQ(Obj.Text, "#5 + \"x\"");
    Type(input->Field, "  #7  ", false);
    Leave();
    EXPECT_EQ(Obj.Text, "  #7  ") << "texts are stored without any check";

    // withCheck and check are both bound to Flag, so each click toggles the same field through its
    // setter.
    withCheck->Check->click();
    EXPECT_TRUE(Obj.Flag);
    withCheck->Check->click();
    EXPECT_FALSE(Obj.Flag);
    check->Check->click();
    EXPECT_TRUE(Obj.Flag);
    Obj.Flag = false;

    // Loading does not store.
    const int stores = Obj.Stores;
    // Flag is set directly and then reloaded. Both checkboxes follow it while Stores stays the
    // same, so setting the check state during a load does not run any setter.
    Obj.Flag = true;
    TPropertyEditor::RefreshValues();
    EXPECT_TRUE(check->Check->isChecked());
    EXPECT_TRUE(withCheck->Check->isChecked());
    EXPECT_EQ(Obj.Stores, stores);
}

TEST_F(EntryFixture, TitleSwitchDisablesTheRowsBelowItsLine)
{
    TEEListing *page = TEEListing::Create<TProbe>();
    // The switch is bound to Disabled with inverted meaning: it shows ticked while Disabled is
    // false, and clicking it sets Disabled to true.
    auto *title = TEEETitelActive::Add("LED", Get(&TProbe::Disabled), Set(&TProbe::Disabled));
    auto *line = TEEELinie::Add();
    auto *a = TEEEIntFeld::Add("A", Get(&TProbe::Int), Set(&TProbe::Int));
    auto *b = TEEEZeichenfeld::Add("B", Get(&TProbe::Text), Set(&TProbe::Text));
    TEEListing::EndPage(page);
    Show(page);
    EXPECT_TRUE(title->Check->isChecked());
    EXPECT_TRUE(a->isEnabled());

    // After the click, the rows below the line are disabled, while the line and the title stay
    // enabled and the title's label turns grey (0x808080).
    title->Check->click();
    EXPECT_TRUE(Obj.Disabled);
    EXPECT_FALSE(a->isEnabled());
    EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(line->isEnabled());
    EXPECT_TRUE(title->isEnabled());
    EXPECT_EQ(title->Label->palette().color(QPalette::WindowText), ColorToQColor(0x808080));

    // A fresh probe is not disabled, so showing it re-enables the rows and turns the label black
    // again. Showing Obj again restores the disabled state, which shows that the state follows the
    // object being shown, not the last click.
    TProbe active;
    TPropertyEditor::ShowListing(page, &active);
    EXPECT_TRUE(title->Check->isChecked());
    EXPECT_TRUE(a->isEnabled());
    EXPECT_EQ(title->Label->palette().color(QPalette::WindowText), ColorToQColor(clBlack));

    TPropertyEditor::ShowListing(page, &Obj);
    EXPECT_FALSE(title->Check->isChecked()) << "a disabled object shows the switch unticked";
    EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(Obj.Disabled);
}

TEST_F(EntryFixture, RowsStackByTheirHeights)
{
    // This page is not shown; EndPage alone lays the rows out at width 380.
    TEEListing *page = TEEListing::Create<TProbe>();
    auto *t = TEEETitel::Add("Titel");
    auto *line = TEEELinie::Add();
    auto *d = TEEEBeschreibung::Add(80, "Erste Zeile.\rZweite Zeile.");
    auto *after = TEEESubTitel::Add("Danach");
    auto *last = TEEEIntFeld::Add("Zahl", Get(&TProbe::Int), Set(&TProbe::Int));
    TEEListing::EndPage(page);

    // The rows stack downward: the title is 40 high, so the line is at 40 with height 1, and the
    // description starts at 41 with its given height 80, which puts the next row at 41 + 80 = 121.
    EXPECT_EQ(t->geometry(), QRect(0, 0, 380, 40));
    EXPECT_EQ(line->geometry(), QRect(0, 40, 380, 1));
    EXPECT_EQ(d->geometry(), QRect(0, 41, 380, 80));
    EXPECT_EQ(after->y(), 121) << "a description of height 80 moves the next row 80 down";
    EXPECT_FALSE(d->isEnabled());
    // The description is a disabled memo, and the '\r' in its text is shown as a line break.
    EXPECT_EQ(d->Memo->text(), "Erste Zeile.\nZweite Zeile.");
    EXPECT_TRUE(t->Label->font().bold());
    EXPECT_FALSE(after->Label->font().bold());

    // A hidden row takes no room.
    d->hide();
    // After the relayout, the hidden description takes no room: the subtitle moves up to 41, and
    // the int field follows 40 below it at 81.
    TPropertyEditor::Relayout();
    EXPECT_EQ(after->y(), 41);
    EXPECT_EQ(last->y(), 81);
}

TEST_F(EntryFixture, ColourFieldAcceptsIntegerTextsOnly)
{
    TEEListing *page = TEEListing::Create<TProbe>();
    auto *e = TEEEFarbe::Add("Farbe", Get(&TProbe::Color), Set(&TProbe::Color));
    TEEListing::EndPage(page);
    Show(page);
    // The colour 255 is shown as "$" followed by eight hex digits, and the swatch is filled with
    // the same value.
    EXPECT_EQ(e->Field->text(), "$000000FF");
    EXPECT_EQ(e->Swatch->Fill(), 0x0000FFu);

    struct Case {
        const char *Text;
        bool Stored;
        TColor Value;
    };
    // Decimal text and '$' hex text in either letter case are stored; "red" and an empty text are
    // not. Before each case, Color and the swatch are reset to 0x123456, so a rejected text must
    // leave both at that value. In every case the field keeps the typed text.
    for (const Case &c :
         {Case{"255", true, 255}, Case{"$000000FF", true, 255}, Case{"$00c0c0c0", true, 0xC0C0C0},
          Case{"red", false, 0}, Case{"", false, 0}}) {
        Obj.Color = 0x123456;
        e->Swatch->SetFill(0x123456);
        Type(e->Field, c.Text);
        EXPECT_EQ(Obj.Color, c.Stored ? c.Value : 0x123456u) << c.Text;
        EXPECT_EQ(e->Swatch->Fill(), c.Stored ? c.Value : 0x123456u) << c.Text;
        EXPECT_EQ(e->Field->text(), c.Text) << "the text stays as typed";
    }

    // The dialog offers the stored colour; confirming stores the choice.
    Type(e->Field, "$00ABCDEF");
    // NextColor is the answer the dialog gives, and AskedColor records the colour it was opened
    // with, here the stored 0xABCDEF.
    Dlg.NextColor = 0x00FF00;
    e->Arrow->Click();
    EXPECT_EQ(Dlg.AskedColor.Color, 0xABCDEFu);
    EXPECT_EQ(Obj.Color, 0x00FF00u);
    EXPECT_EQ(e->Field->text(), "$0000FF00");

    Dlg.Confirm = false;
    // Clicking the swatch also opens the dialog, so this is the second colour dialog call. Because
    // the dialog is not confirmed, nothing changes.
    QTest::mouseClick(e->Swatch, Qt::LeftButton);
    EXPECT_EQ(Dlg.ColorCalls, 2);
    EXPECT_EQ(Obj.Color, 0x00FF00u) << "a cancelled dialog changes nothing";
}

TEST_F(EntryFixture, FontEntrySizeRulesAndDialogs)
{
    TEEListing *page = TEEListing::Create<TProbe>();
    auto *e = TEEEFont::Add("Schrift", Get(&TProbe::Font), Set(&TProbe::Font));
    TEEListing::EndPage(page);
    Show(page);
    EXPECT_EQ(e->NameField->text(), "Sans");
    EXPECT_EQ(e->SizeField->text(), "10");
    EXPECT_EQ(e->Swatch->Fill(), clBlack) << "the default colour shows black";

    // A size of 0 is stored as 9, while the field keeps the typed "0".
    Type(e->SizeField, "0");
    EXPECT_EQ(Obj.Font.Size, 9);
    EXPECT_EQ(e->SizeField->text(), "0");

    Type(e->SizeField, "14");
    EXPECT_EQ(Obj.Font.Size, 14);
    // The name is set without finishing its edit. Finishing the size field then stores the name
    // "Serif", but the invalid size "x" leaves 14 stored, and the field shows 14 again.
    e->NameField->setText("Serif");
    Type(e->SizeField, "x");
    EXPECT_EQ(e->SizeField->text(), "14") << "an invalid size shows the font's size again";
    EXPECT_EQ(Obj.Font.Name, "Serif");
    EXPECT_EQ(Obj.Font.Size, 14);

    // The font dialog is opened with the stored font, "Serif". Its answer has an empty name, which
    // is stored as "default", and its colour fills the swatch.
    Dlg.NextFont = TDWFont{"", 12, 0x0000FF, fsBold};
    e->Arrow->Click();
    EXPECT_EQ(Dlg.AskedFont.Font.Name, "Serif");
    EXPECT_EQ(Obj.Font.Name, "default") << "an empty name becomes the default font";
    EXPECT_EQ(Obj.Font.Size, 12);
    EXPECT_EQ(Obj.Font.Style, fsBold);
    EXPECT_EQ(e->NameField->text(), "default");
    EXPECT_EQ(e->Swatch->Fill(), 0x0000FFu);

    // The colour dialog starts black and remembers its own last choice.
    Dlg.NextColor = 0x00FF00;
    QTest::mouseClick(e->Swatch, Qt::LeftButton);
    EXPECT_EQ(Dlg.AskedColor.Color, clBlack);
    EXPECT_EQ(Obj.Font.Color, 0x00FF00u);
    EXPECT_EQ(Obj.Font.Size, 12);
    Dlg.NextColor = 0xFF0000;
    QTest::mouseClick(e->Swatch, Qt::LeftButton);
    EXPECT_EQ(Dlg.AskedColor.Color, 0x00FF00u);
}

TEST_F(EntryFixture, FileNamesAreStoredRelativeToTheProjectDirectory)
{
    QTemporaryDir project;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(project.isValid() && elsewhere.isValid());
    const std::string dir = project.path().toStdString();
    // The hook makes the temporary directory the project directory that chosen file names are made
    // relative to.
    ProjectPathHooks.ProjectDir = [dir] { return dir; };

    TEEListing *page = TEEListing::Create<TProbe>();
    auto *pic = TEEEBildDatei::Add("Bild", Get(&TProbe::File), Set(&TProbe::File));
    auto *open = TEEEDateiOeffnen::Add("Tabelle", Get(&TProbe::File), Set(&TProbe::File));
    auto *save = TEEEDateiauswahl::Add("Datei", Get(&TProbe::File), Set(&TProbe::File));
    TEEListing::EndPage(page);
    Show(page);

    struct Case {
        std::string Chosen;
        std::string Stored;
    };
    const std::string outside = elsewhere.path().toStdString() + "/b.png";
    // A file in the project directory or below it is stored as a relative path; a file outside it
    // keeps its full path.
    for (const Case &c : {Case{dir + "/a.png", "a.png"}, Case{dir + "/pics/c.png", "pics/c.png"},
                          Case{outside, outside}}) {
        Dlg.NextFile = c.Chosen;
        pic->Arrow->Click();
        EXPECT_EQ(Obj.File, c.Stored);
        EXPECT_EQ(pic->Field->text().toStdString(), c.Stored);
    }
    // AskedFile records only the latest request, so these checks describe the last click on the
    // picture row's arrow.
    EXPECT_EQ(Dlg.AskedFile.InitialDir, dir) << "the dialog starts in the project directory";
    EXPECT_EQ(Dlg.AskedFile.Title, "Bilddatei auswählen");
    EXPECT_EQ(Dlg.AskedFile.Filter, "Bildformate|*.png;*.bmp;*.jpg;*.jpeg|");
    EXPECT_TRUE(Dlg.AskedFile.MustExist);

    Dlg.NextFile = dir + "/t.txt";
    open->Arrow->Click();
    EXPECT_EQ(Obj.File, "t.txt");
    EXPECT_EQ(Dlg.AskedFile.Title, "Datei Öffnen");
    // NextFile still holds t.txt; this click only checks that the save row asks a save dialog with
    // its own title.
    save->Arrow->Click();
    EXPECT_TRUE(Dlg.AskedFile.Save);
    EXPECT_EQ(Dlg.AskedFile.Title, "Dateiname");

    // A typed name is not checked for existence, even by the row that asks the dialog for an
    // existing file.
    Type(save->Field, "gibt/es/nicht.dat");
    EXPECT_EQ(Obj.File, "gibt/es/nicht.dat") << "a typed name is stored as typed";

    Dlg.Confirm = false;
    pic->Arrow->Click();
    EXPECT_EQ(Obj.File, "gibt/es/nicht.dat");
}

TEST_F(EntryFixture, RelativeToDirTable)
{
    struct Case {
        const char *File;
        const char *Dir;
        const char *Expected;
    };
    // A directory counts only at a separator boundary: "/pq/a.png" is not under "/p". A trailing
    // slash on the directory is accepted. A file equal to the directory, an empty directory, and a
    // path with ".." in it are all kept unchanged.
    for (const Case &c : {Case{"/p/a.png", "/p", "a.png"}, Case{"/p/x/a.png", "/p/", "x/a.png"},
                          Case{"/pq/a.png", "/p", "/pq/a.png"}, Case{"/p", "/p", "/p"},
                          Case{"/q/a.png", "", "/q/a.png"}, Case{"/p/../q/a", "/p", "/p/../q/a"}})
        EXPECT_EQ(RelativeToDir(c.File, c.Dir), c.Expected) << c.File << " in " << c.Dir;
    // The filter "description|patterns|" becomes Qt's "description (pattern pattern)", with the
    // ';' separators turned into spaces.
    EXPECT_EQ(FilterToQt("Bildformate|*.png;*.bmp|"), "Bildformate (*.png *.bmp)");
}

TEST_F(EntryFixture, ChoiceBoxStoresTheUsersSelection)
{
    TEEListing *page = TEEListing::Create<TProbe>();
    QStringList items{"Aus", "Ein", "Blinken"};
    // The box's index is the stored Choice, 1 at the start, and the box is not editable, so users
    // can only pick from the list.
    auto *e = TEEEAuswahlbox::Add("Modus", items, Get(&TProbe::Choice), Set(&TProbe::Choice));
    TEEListing::EndPage(page);
    Show(page);
    EXPECT_EQ(e->Box->currentIndex(), 1);
    EXPECT_FALSE(e->Box->isEditable());
    const int stores = Obj.Stores;
    EXPECT_EQ(stores, 0) << "loading does not store";

    // Changing the index in code stores it too: the store runs on every index change, not only on
    // clicks.
    e->Box->setCurrentIndex(2);
    EXPECT_EQ(Obj.Choice, 2);

    // With 7 and only three items, the box shows no selection at all, index -1, rather than
    // clamping to the last item.
    Obj.Choice = 7; // out of range shows no item
    TPropertyEditor::RefreshValues();
    EXPECT_EQ(e->Box->currentIndex(), -1);
}

TEST_F(EntryFixture, ValueViewerShowsPairsOrThePlaceholder)
{
    // The lambdas capture xs and ys by reference, so each load of the viewer reads the vectors as
    // they are at that moment.
    std::vector<double> xs;
    std::vector<double> ys;
    TEEListing *page = TEEListing::Create<TProbe>();
    auto *row = TEEESubLister::Add("Tabelle");
    // Rows added between BeginSub and EndSub go onto the sub page, which the row's arrow opens
    // through SubPage.
    TEESubListing *sub = TEESubListing::CreateSub(page, page);
    row->SubPage = sub;
    TEESubListing::BeginSub(sub);
    auto *viewer = TEEEArrayViewer::Add([](TFileObject *) { return std::string("Kennlinie"); },
                                        [&xs](TFileObject *) { return xs; },
                                        [&ys](TFileObject *) { return ys; });
    TEESubListing::EndSub();
    TEEListing::EndPage(page);
    Show(page);
    EXPECT_EQ(viewer->Column1.size(), 5) << "before the first load";
    EXPECT_EQ(row->OwnerPage, page);
    EXPECT_EQ(viewer->OwnerPage, sub);

    // Opening the sub page loads the viewer. With no values loaded, it shows a single placeholder
    // row under the "X" and "Y" headers.
    row->Arrow->Click();
    EXPECT_EQ(viewer->Label->text(), "Kennlinie");
    EXPECT_EQ(viewer->Column1, QStringList({"X", " "}));
    EXPECT_EQ(viewer->Column2, QStringList({"Y", "Keine Werte geladen"}));
    EXPECT_EQ(viewer->Grid->rowCount(), 1);

    // BackClick leaves the sub page, so the next arrow click loads again. Three xs and two ys give
    // max(3, 2) = 3 rows, and the missing Y is an empty cell.
    xs = {1, 2.5, -3};
    ys = {10, 20};
    TEESubListing::BackClick();
    row->Arrow->Click();
    EXPECT_EQ(viewer->Column1, QStringList({"X", "1", "2.5", "-3"}));
    EXPECT_EQ(viewer->Column2, QStringList({"Y", "10", "20", ""}));
    EXPECT_EQ(viewer->Grid->rowCount(), 3);
    // The grid holds no header row, so grid row 1 is the second value, 2.5, which is list entry 2
    // after "X".
    EXPECT_EQ(viewer->Grid->item(1, 0)->text(), "2.5");
    EXPECT_EQ(viewer->geometry(), sub->Content()->rect()) << "the viewer fills its page";
}

TEST_F(EntryFixture, HidingTheEditorStoresTheTextBeingTyped)
{
    TEEListing *page = TEEListing::Create<TProbe>();
    auto *e = TEEEZeichenfeld::Add("Name", Get(&TProbe::Text), Set(&TProbe::Text));
    TEEListing::EndPage(page);
    Show(page);
    // HideEditor stores the text of an edit that is still open and hides the panel.
    Type(e->Field, "halb getippt", false);
    EXPECT_EQ(Obj.Text, "abc");
    TPropertyEditor::HideEditor();
    EXPECT_EQ(Obj.Text, "halb getippt");
    EXPECT_TRUE(Panel->isHidden());

    // Also while another window is active: no focus event reaches the field.
    Show(page);
    Type(e->Field, "im Hintergrund", false);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(Obj.Text, "halb getippt");
    const int stores = Obj.Stores;
    TPropertyEditor::HideEditor();
    EXPECT_EQ(Obj.Text, "im Hintergrund");
    EXPECT_EQ(Obj.Stores, stores + 1);
}

TEST_F(EntryFixture, IndexedEntriesPublishTheirIndex)
{
    TEEListing *page = TEEListing::Create<TProbe>();
    // The getter and setter both go through Item(). Before Show, EEIndex is 1, yet the row shows
    // "three", so a row with HasIndex publishes its Index into EEIndex before reading.
    auto *row = TEEEZeichenfeld::Add(
        "Eintrag", [](TFileObject *o) { return P(o)->Item(); },
        [](TFileObject *o, const std::string &v) { P(o)->Item() = v; });
    row->HasIndex = true;
    row->Index = 3;
    // A kind that is not indexed ignores an index.
    auto *plain = TEEEIntFeld::Add(
        "Zahl", [](TFileObject *) { return EEIndex; }, [](TFileObject *, const int &) {});
    plain->HasIndex = true;
    plain->Index = 4;
    TEEListing::EndPage(page);
    EEIndex = 1;
    Show(page);
    EXPECT_EQ(row->Field->text(), "three");
    EXPECT_EQ(plain->Field->text(), "3");
    EEIndex = 0;
    // EEIndex is reset to 0 first, so storing into Items[3] shows that the index is published
    // again for the store.
    Type(row->Field, "drei");
    EXPECT_EQ(Obj.Items[3], "drei");
}

} // namespace

// The real font dialog, confirmed without a change, gives the font it was
// opened on, also for families whose regular style has another name
// (DejaVu Serif's "Book").
TEST_F(EntryFixture, FontDialogConfirmedUnchangedKeepsTheFont)
{
    // Each font is round-tripped through a real QFontDialog: opened on the font, accepted
    // unchanged, and converted back.
    const TDWFont fonts[] = {
        {"DejaVu Serif", 10, clBlack, 0},
        {"DejaVu Serif", 12, clBlack, fsBold},
        {"DejaVu Sans", 9, clBlack, fsUnderline},
        {"DejaVu Sans Mono", 11, clBlack, fsBold},
    };
    for (const TDWFont &f : fonts) {
        SCOPED_TRACE(f.Name + " " + std::to_string(f.Style));
        // GTEST_SKIP returns from the whole test, so a missing family also skips the fonts that
        // follow it.
        if (!QFontDatabase::hasFamily(QString::fromStdString(f.Name)))
            GTEST_SKIP() << f.Name << " is not installed (fonts-dejavu-core)";
        QFontDialog dlg(FontDialogStart(f));
        dlg.show();
        // The dialog is accepted without any change, so selectedFont() is the font it was opened
        // on, and converting it back must give the same name, size and style.
        dlg.accept();
        const TDWFont got = QFontToDWFont(dlg.selectedFont(), f.Color);
        EXPECT_EQ(got.Name, f.Name);
        EXPECT_EQ(got.Size, f.Size);
        EXPECT_EQ(got.Style, f.Style);
    }
}
