// The property pages of the instruments: their rows, and the rows and keys
// that follow an instrument's mode or colour count while the page shows it.

#include "instrument_test_support.h"

#include "elements/uDialogSeam.h"
#include "elements/uDynaFunctionManager.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "files/uFileSet.h"
#include "instruments/chart/uDWTimeChart.h"
#include "instruments/control/bitmap/uDWBmpButton.h"
#include "instruments/control/filerec/uDWFileRec.h"
#include "instruments/control/uDWButton.h"
#include "instruments/control/uDWSwitch.h"
#include "instruments/display/gauge/uDWAnalogDisp.h"
#include "instruments/display/gauge/uDWBargraph.h"
#include "instruments/display/uDWBeep.h"
#include "instruments/display/uDWInOut.h"
#include "instruments/display/uDWMultiLED.h"
#include "instruments/display/uDWPicture.h"
#include "instruments/display/uDWTrayIcon.h"
#include "instruments/display/uDWled.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// The editor's panel lives for the whole process: the class pages are
// built once, as at start-up.
QWidget *PageHost()
{
    // The function-local static runs the lambda only on the first call, so every test shares one
    // host, one property panel and one set of class pages. The panel is created before EEInit, and
    // the class listings are built after it.
    static QWidget *host = [] {
        auto *h = new QWidget;
        h->resize(954, 524);
        new TPropertyPanel(h);
        TPropertyEditor::EEInit();
        TDWElement::InitEditorListings();
        h->show();
        return h;
    }();
    return host;
}

// Fixture that shows class pages in the shared host and hides the editor again after each test.
class Pages : public InstrumentFixture
{
protected:
    void SetUp() override
    {
        InstrumentFixture::SetUp();
        PageHost();
        // The host becomes the active window so that setFocus calls in the tests move focus to the
        // fields they type into.
        QApplication::setActiveWindow(PageHost());
    }
    void TearDown() override
    {
        // The editor is hidden before the base teardown, so no page stays shown for this test's
        // instruments.
        TPropertyEditor::HideEditor();
        InstrumentFixture::TearDown();
    }
    // The page of a class found by name, or null if no class has that name.
    static TEEListing *PageOf(const char *className)
    {
        TDWElementClass *cls = FindElementClass(className);
        return cls ? cls->EditorListing : nullptr;
    }
    // The class's page, shown for `e`.
    static TEEListing *ShowPage(TDWElement *e, const char *className)
    {
        // Binds the class page to e, so its rows show and edit that instrument.
        TEEListing *page = PageOf(className);
        TPropertyEditor::ShowListing(page, e);
        return page;
    }
    // Entry i of the page cast to K. It is null when i is out of range or the row has another
    // type, so one ASSERT_NE checks both.
    template <class K> static K *Row(TEEListing *page, std::size_t i)
    {
        return i < page->Entries.size() ? dynamic_cast<K *>(page->Entries[i]) : nullptr;
    }
};

} // namespace

// Expected row count for each class page. Every page starts with the active title row and ends
// with a description row followed by a line row.
TEST_F(Pages, EveryClassHasItsRows)
{
    const std::pair<const char *, std::size_t> rows[] = {
        {"TDWNumericDisp", 19}, {"TDWRemoteLabel", 17}, {"TDWled", 27},        {"TDWInOut", 14},
        {"TDWButton", 20},      {"TDWPicture", 30},     {"TDWMultiLED", 21},   {"TDWBlinkLED", 19},
        {"TDWBeep", 18},        {"TDWTrayIcon", 27},    {"TDWStringSend", 18}, {"TDWFileRec", 33},
        {"TDWSwitch", 32},      {"TDWNumericOut", 19},  {"TDWClock", 20},      {"TDWBmpButton", 25},
        {"TDWBmpSwitch", 26},   {"TDWBmpSlider", 32},   {"TDWTimeChart", 42},  {"TDWXYChart", 42}};
    for (const auto &[name, count] : rows) {
        TEEListing *page = PageOf(name);
        ASSERT_NE(page, nullptr) << name;
        EXPECT_EQ(page->Entries.size(), count) << name;
        EXPECT_NE(Row<TEEETitelActive>(page, 0), nullptr) << name;
        EXPECT_NE(Row<TEEEBeschreibung>(page, count - 2), nullptr) << name;
        EXPECT_NE(Row<TEEELinie>(page, count - 1), nullptr) << name;
        // A new instance of each class returns its class's shared page.
        TDWElement *e = ElemCreate(*FindElementClass(name));
        EXPECT_EQ(e->GetEditorListing(), page) << name;
    }
    // A second build (a language change) keeps the pages and their rows.
    TEEListing *before = PageOf("TDWled");
    const std::vector<TEEEintrag *> entries = before->Entries;
    // Building the listings again keeps the same page object and the same row objects.
    TDWElement::InitEditorListings();
    EXPECT_EQ(PageOf("TDWled"), before);
    EXPECT_EQ(before->Entries, entries);
}

// The title row's check shows the negation of Disabled: it starts checked, and unchecking it
// disables the button.
TEST_F(Pages, TitleSwitchIsTheInvertedDisabledFlag)
{
    auto *b = Make<TDWButton>("TDWButton");
    TEEListing *page = ShowPage(b, "TDWButton");
    auto *title = Row<TEEETitelActive>(page, 0);
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->Check->isChecked());
    title->Check->setChecked(false);
    EXPECT_TRUE(b->Disabled);
}

TEST_F(Pages, ButtonModeShowsItsRowAndEnablesItsKey)
{
    auto *b = Make<TDWButton>("TDWButton");
    TEEListing *page = ShowPage(b, "TDWButton");
    // The mode box holds four modes. The text row and the number row below it start hidden.
    auto *mode = Row<TEEEAuswahlbox>(page, 8);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->Box->count(), 4);
    EXPECT_EQ(mode->Box->itemText(1), QStringLiteral("Ein-Aus-Signal (F1+F0)"));
    QWidget *textRow = page->Entries[9];
    QWidget *numberRow = page->Entries[10];
    EXPECT_TRUE(textRow->isHidden());
    EXPECT_TRUE(numberRow->isHidden());

    // Free text shows the text row only and enables only the text key. FreeValues is static, so
    // its keys are shared by all buttons.
    mode->Box->setCurrentIndex(TDWButton::bmFreeText);
    EXPECT_EQ(b->Mode, TDWButton::bmFreeText);
    EXPECT_FALSE(textRow->isHidden());
    EXPECT_TRUE(numberRow->isHidden());
    EXPECT_TRUE(TDWButton::FreeValues.TextKey->Enabled);
    EXPECT_FALSE(TDWButton::FreeValues.NumberKey->Enabled);
    // The rows below move up and down with it.
    EXPECT_EQ(page->Entries[11]->y(), textRow->y() + textRow->height());

    // Free number is the reverse of free text, and the double-notify mode hides both rows.
    mode->Box->setCurrentIndex(TDWButton::bmFreeNumber);
    EXPECT_TRUE(textRow->isHidden());
    EXPECT_FALSE(numberRow->isHidden());
    EXPECT_FALSE(TDWButton::FreeValues.TextKey->Enabled);
    EXPECT_TRUE(TDWButton::FreeValues.NumberKey->Enabled);
    mode->Box->setCurrentIndex(TDWButton::bmDoubleNotify);
    EXPECT_TRUE(textRow->isHidden());
    EXPECT_TRUE(numberRow->isHidden());
}

TEST_F(Pages, LedShowsTheColourRowsInUse)
{
    auto *l = Make<TDWled>("TDWled");
    l->SetColorQty(3);
    TEEListing *page = ShowPage(l, "TDWled");
    // The LED page has one colour row per possible colour, starting at row 10; only the first
    // ColorQty are shown.
    for (int i = 0; i < TDWled::MaxColors; ++i)
        EXPECT_EQ(page->Entries[10 + i]->isHidden(), i >= 3) << i;
    auto *third = Row<TEEEFarbe>(page, 12);
    ASSERT_NE(third, nullptr);
    // The label carries the colour's number, and the field shows the default third colour in $ hex
    // form.
    EXPECT_EQ(third->Label->text(), QStringLiteral("LeuchtFarbe (=3)"));
    EXPECT_EQ(third->Field->text(), QStringLiteral("$0000FFFF"));

    // Entering 1 in the count row and pressing Return stores the count, hides every colour row
    // after the first, and drops ledColor2 from the saved text.
    auto *qty = Row<TEEEIntFeld>(page, 8);
    ASSERT_NE(qty, nullptr);
    qty->Field->setFocus();
    qty->Field->setText(QStringLiteral("1"));
    QTest::keyClick(qty->Field, Qt::Key_Return);
    EXPECT_EQ(l->ColorQty, 1);
    for (int i = 0; i < TDWled::MaxColors; ++i)
        EXPECT_EQ(page->Entries[10 + i]->isHidden(), i >= 1) << i;
    EXPECT_EQ(SectionText(*TDWled::ClassFileSet, l).find("ledColor2"), std::string::npos);
}

TEST_F(Pages, InOutNameSwitchShowsTheNewHeight)
{
    auto *e = Make<TDWInOut>("TDWInOut");
    TEEListing *page = ShowPage(e, "TDWInOut");
    // The size row's height field reads 60 while the name is shown. Switching the name off shrinks
    // the instrument to 40, and the row shown updates.
    auto *size = Row<TEEEIntPaar>(page, 7);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->Field2->text(), QStringLiteral("60"));
    auto *name = Row<TEEEZeichenUAuswahl>(page, 2);
    ASSERT_NE(name, nullptr);
    name->Check->setChecked(false);
    EXPECT_FALSE(e->ShowDenom);
    EXPECT_EQ(e->height(), 40);
    EXPECT_EQ(size->Field2->text(), QStringLiteral("40"));
}

// While a value is shown, the live label holds the bits as an unsigned 32-bit number, so -7 gives
// 0 and 5000000000 gives 705032704. Switching the name rewrites the label with the rounded value
// and its sign, and 2.5 rounds to 2.
TEST_F(Pages, LedBarNameSwitchShowsTheRoundedValueWithItsSign)
{
    auto *m = Make<TDWMultiLED>("TDWMultiLED");
    m->SetSource("#129");
    m->SetShowDenom(true);
    m->SetShowValue(true);
    TDynaFunctionManager::CompileAndInit();
    TEEListing *page = ShowPage(m, "TDWMultiLED");
    auto *name = Row<TEEEZeichenUAuswahl>(page, 2);
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(name->Check->isChecked());
    const struct {
        const char *Frame;
        const char *Live, *Named;
    } cases[] = {
        {"#129F-7;", "0", "-7"},
        {"#129F5000000000;", "705032704", "5000000000"},
        {"#129F2.5;", "2", "2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Frame);
        ASSERT_TRUE(Frame(c.Frame));
        // Delivers the event posted by the received value, which updates the label.
        QCoreApplication::sendPostedEvents(m);
        EXPECT_EQ(m->ValueLabel->text().toStdString(), c.Live);
        // The user switches the name off (or on again) on the page.
        const bool was = name->Check->isChecked();
        // The click lands 6 pixels in, at mid height, to hit the check box. was alternates from
        // case to case, so the name goes off, on and off again.
        QTest::mouseClick(name->Check, Qt::LeftButton, {}, QPoint(6, name->Check->height() / 2));
        ASSERT_NE(name->Check->isChecked(), was);
        EXPECT_EQ(m->ShowDenom, !was);
        EXPECT_EQ(m->ValueLabel->text().toStdString(), c.Named);
    }
}

// Chart pages caption their position fields "x =" and "y =" and other pages "X =" and "Y =".
// Entering values with Return moves the instrument.
TEST_F(Pages, ChartsWriteTheirPositionCaptionsInLowerCase)
{
    const struct {
        const char *ClassName;
        const char *X, *Y;
    } cases[] = {
        {"TDWTimeChart", "x =", "y ="},
        {"TDWXYChart", "x =", "y ="},
        {"TDWNumericDisp", "X =", "Y ="},
        {"TDWMultiLED", "X =", "Y ="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ClassName);
        TDWElement *e = ElemCreate(*FindElementClass(c.ClassName));
        ASSERT_NE(e, nullptr);
        TEEListing *page = ShowPage(e, c.ClassName);
        TEEEIntPaar *position = nullptr;
        // Takes the first pair row whose label is "Position".
        for (TEEEintrag *row : page->Entries) {
            auto *pair = dynamic_cast<TEEEIntPaar *>(row);
            if (!position && pair && pair->Label->text() == QStringLiteral("Position"))
                position = pair;
        }
        ASSERT_NE(position, nullptr);
        EXPECT_TRUE(position->Label1->isVisible());
        EXPECT_EQ(position->Label1->text().toStdString(), c.X);
        EXPECT_EQ(position->Label2->text().toStdString(), c.Y);
        // The row places the instrument.
        position->Field1->setFocus();
        position->Field1->setText(QStringLiteral("37"));
        QTest::keyClick(position->Field1, Qt::Key_Return);
        position->Field2->setFocus();
        position->Field2->setText(QStringLiteral("21"));
        QTest::keyClick(position->Field2, Qt::Key_Return);
        EXPECT_EQ(e->pos(), QPoint(37, 21));
    }
}

TEST_F(Pages, ChartAxisPageEditsTheAxisOfItsRow)
{
    auto *c = Make<TDWTimeChart>("TDWTimeChart");
    c->SetAxisQty(3);
    // EEIndex 2 aims the setter at the second Y axis.
    EEIndex = 2;
    c->SetAxisYMin(-7);
    TEEListing *page = ShowPage(c, "TDWTimeChart");
    // The axes are on sub-page 1, and the page of one Y axis is sub-page 3.
    ASSERT_EQ(page->SubPages.size(), 5u);
    TEESubListing *axes = page->SubPages[1];
    // Rows of Y axes 1..6 follow the title, a line, the X axis row, a line and the count.
    auto *y2 = Row<TEEESubLister>(axes, 6);
    ASSERT_NE(y2, nullptr);
    EXPECT_FALSE(y2->isHidden());
    EXPECT_FALSE(Row<TEEESubLister>(axes, 7)->isHidden());
    // With three axes, the rows of Y3 and below it are shown and the row of Y4 is hidden.
    EXPECT_TRUE(Row<TEEESubLister>(axes, 8)->isHidden());

    // Opening Y2's row binds the Y axis page to axis 2, so the first real-pair row shows its
    // minimum of -7.
    y2->OpenSub();
    TEESubListing *yPage = page->SubPages[3];
    TEEERealPaar *range = nullptr;
    for (TEEEintrag *e : yPage->Entries)
        if (!range)
            range = dynamic_cast<TEEERealPaar *>(e);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->Field1->text(), QStringLiteral("-7"));
    range->Field2->setText(QStringLiteral("20"));
    range->StoreValue(range->Field2);
    // The getter reads the axis chosen by EEIndex, so it is set before each read. Only axis 2 got
    // the new maximum, and axis 1 keeps 10.
    EEIndex = 2;
    EXPECT_EQ(c->GetAxisYMax(), 20);
    EEIndex = 1;
    EXPECT_EQ(c->GetAxisYMax(), 10);
}

TEST_F(Pages, CountsShowTheRowsOfTheColumnsAndSwitchesInUse)
{
    auto *r = Make<TDWFileRec>("TDWFileRec");
    r->SetChannelQty(3);
    TEEListing *page = ShowPage(r, "TDWFileRec");
    auto *column3 = Row<TEEEEingang>(page, 7);
    ASSERT_NE(column3, nullptr);
    EXPECT_EQ(column3->Label->text(), QStringLiteral("Eingang Spalte 3"));
    // The column rows start at row 6 with column 2; with three channels only the rows of columns 2
    // and 3 are shown.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(page->Entries[6 + i]->isHidden(), i >= 2) << i;
    // The row edits its own column.
    column3->Field->setText(QStringLiteral("#8"));
    // OnEditDone is called directly to commit the edit without focus or key events. Column 3 is
    // stored in ColumnParts[1].
    column3->Field->OnEditDone();
    EXPECT_EQ(r->ColumnParts[1]->Source, "#8");

    auto *s = Make<TDWSwitch>("TDWSwitch");
    page = ShowPage(s, "TDWSwitch");
    auto *qty = Row<TEEEIntFeld>(page, 11);
    ASSERT_NE(qty, nullptr);
    qty->Field->setFocus();
    qty->Field->setText(QStringLiteral("4"));
    QTest::keyClick(qty->Field, Qt::Key_Return);
    EXPECT_EQ(s->SwitchQty, 4);
    // The switch rows start at row 12, and only the first SwitchQty of the ten are shown.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(page->Entries[12 + i]->isHidden(), i >= 4) << i;
    auto *caption = Row<TEEEZeichenfeld>(page, 14);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->Label->text(), QStringLiteral("Beschriftung (=2)"));
}

TEST_F(Pages, GaugeRowsFollowTheMode)
{
    // Analog display: name and input rows for the input side, output name
    // and output rows for the output side; the slider steps only with an
    // output. Bar graph: input row and output row.
    auto *a = Make<TDWAnalogDisp>("TDWAnalogDisp");
    TEEListing *page = ShowPage(a, "TDWAnalogDisp");
    ASSERT_EQ(page->Entries.size(), 37u);
    EXPECT_NE(Row<TEEEBeschreibung>(page, 35), nullptr);
    auto *mode = Row<TEEEAuswahlbox>(page, 8);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->Box->itemText(2), QStringLiteral("Ein- und Ausgang"));
    const struct {
        int mode;
        bool in, out;
    } cases[] = {{0, true, false}, {1, false, true}, {2, true, true}};
    for (const auto &c : cases) {
        mode->Box->setCurrentIndex(c.mode);
        EXPECT_EQ(a->Mode(), c.mode);
        EXPECT_EQ(!page->Entries[2]->isHidden(), c.in) << c.mode;
        EXPECT_EQ(!page->Entries[4]->isHidden(), c.in) << c.mode;
        EXPECT_EQ(!page->Entries[3]->isHidden(), c.out) << c.mode;
        EXPECT_EQ(!page->Entries[5]->isHidden(), c.out) << c.mode;
        EXPECT_EQ(page->Entries[24]->isEnabled(), c.out) << c.mode;
    }
    // The orientation row turns the instrument; the size row shows it.
    auto *orientation = Row<TEEEAuswahlbox>(page, 9);
    ASSERT_NE(orientation, nullptr);
    // Orientation 1 turns the instrument to a width of 40, and the size row shows the new width.
    orientation->Box->setCurrentIndex(1);
    EXPECT_EQ(a->size(), QSize(40, a->height()));
    auto *size = Row<TEEEIntPaar>(page, 17);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->Field1->text(), QStringLiteral("40"));

    auto *b = Make<TDWBargraph>("TDWBargraph");
    // The bar graph page has its mode at row 7, the input row at 3 and the output row at 4.
    page = ShowPage(b, "TDWBargraph");
    ASSERT_EQ(page->Entries.size(), 35u);
    EXPECT_NE(Row<TEEEBeschreibung>(page, 33), nullptr);
    mode = Row<TEEEAuswahlbox>(page, 7);
    ASSERT_NE(mode, nullptr);
    for (const auto &c : cases) {
        mode->Box->setCurrentIndex(c.mode);
        EXPECT_EQ(b->Mode(), c.mode);
        EXPECT_EQ(!page->Entries[3]->isHidden(), c.in) << c.mode;
        EXPECT_EQ(!page->Entries[4]->isHidden(), c.out) << c.mode;
    }
}

TEST_F(Pages, DisplayInstrumentsShowTheRowsTheirSettingsNeed)
{
    // Picture: the file rows in use; the size fields the view mode leaves free.
    auto *p = Make<TDWPicture>("TDWPicture");
    p->SetPicQty(3);
    TEEListing *page = ShowPage(p, "TDWPicture");
    // The picture rows start at row 11; with three pictures only the first three are shown.
    for (int i = 0; i < TDWPicture::MaxPictures; ++i)
        EXPECT_EQ(page->Entries[11 + i]->isHidden(), i >= 3) << i;
    auto *size = Row<TEEEIntPaar>(page, 8);
    auto *mode = Row<TEEEAuswahlbox>(page, 5);
    ASSERT_NE(size, nullptr);
    ASSERT_NE(mode, nullptr);
    const struct {
        int mode;
        bool width, height;
    } modes[] = {{TDWPicture::vmFixWidth, true, false},
                 {TDWPicture::vmFixHeight, false, true},
                 {TDWPicture::vmOrig, false, false},
                 {TDWPicture::vmFit, true, true}};
    // Fixed width enables only the width field and fixed height only the height field. The
    // original size enables neither and fit enables both.
    for (const auto &m : modes) {
        mode->Box->setCurrentIndex(m.mode);
        EXPECT_EQ(p->ViewMode, m.mode);
        EXPECT_EQ(size->Field1->isEnabled(), m.width) << m.mode;
        EXPECT_EQ(size->Field2->isEnabled(), m.height) << m.mode;
    }

    // Signal tone: the signal length only outside the continuous mode.
    auto *b = Make<TDWBeep>("TDWBeep");
    page = ShowPage(b, "TDWBeep");
    // The signal length row is hidden in the starting mode and shown in pulsed mode.
    EXPECT_TRUE(page->Entries[10]->isHidden());
    Row<TEEEAuswahlbox>(page, 8)->Box->setCurrentIndex(TDWBeep::bmPulsed);
    EXPECT_EQ(b->Mode(), TDWBeep::bmPulsed);
    EXPECT_FALSE(page->Entries[10]->isHidden());

    // Tray icon: no output row while it holds tray mode.
    const auto available = TDWTrayIcon::TrayAvailable;
    // TrayAvailable is replaced with a function that always returns true, so tray mode can be
    // switched on, and it is put back at the end.
    TDWTrayIcon::TrayAvailable = [] { return true; };
    auto *t = Make<TDWTrayIcon>("TDWTrayIcon");
    page = ShowPage(t, "TDWTrayIcon");
    EXPECT_FALSE(page->Entries[4]->isHidden());
    auto *tray = Row<TEEEAuswahlFeld>(page, 6);
    ASSERT_NE(tray, nullptr);
    tray->Check->setChecked(true);
    EXPECT_TRUE(t->TrayMode);
    // Tray mode hides the output row, and leaving tray mode shows it again.
    EXPECT_TRUE(page->Entries[4]->isHidden());
    tray->Check->setChecked(false);
    EXPECT_FALSE(page->Entries[4]->isHidden());
    TDWTrayIcon::TrayAvailable = available;
}

TEST_F(Pages, BitmapPictureRowsShowTheSizeAndWhatCouldNotBeLoaded)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("up.png"));
    QImage img(100, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(good, "PNG"));

    auto *b = Make<TDWBmpButton>("TDWBmpButton");
    TEEListing *page = ShowPage(b, "TDWBmpButton");
    auto *size = Row<TEEEIntPaar>(page, 6);
    ASSERT_NE(size, nullptr);
    // Both size fields are disabled on the bitmap button page.
    EXPECT_FALSE(size->Field1->isEnabled());
    EXPECT_FALSE(size->Field2->isEnabled());
    auto *up = Row<TEEEBildDatei>(page, 13);
    ASSERT_NE(up, nullptr);
    auto enter = [&](const QString &file) {
        up->Field->setFocus();
        up->Field->setText(file);
        QTest::keyClick(up->Field, Qt::Key_Return);
    };

    // A missing file keeps its name and leaves the button 98 by 40. The field gets a tooltip and
    // red text.
    enter(QStringLiteral("missing.png"));
    EXPECT_EQ(b->Pic(TDWBmpButton::Up).Slot.FileName(), "missing.png");
    EXPECT_EQ(b->size(), QSize(98, 40));
    EXPECT_FALSE(up->Field->toolTip().isEmpty());
    EXPECT_EQ(up->Field->palette().color(QPalette::Text), QColor(Qt::red));

    // The 100 by 30 picture clears the mark, and the size row then reads 112 by 42.
    enter(good);
    EXPECT_TRUE(up->Field->toolTip().isEmpty());
    EXPECT_NE(up->Field->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(size->Field1->text(), QStringLiteral("112"));
    EXPECT_EQ(size->Field2->text(), QStringLiteral("42"));

    // The page shows the status of the instrument it is bound to.
    auto *other = Make<TDWBmpButton>("TDWBmpButton");
    // Setting the other button's missing file leaves the page for b unmarked, because the page
    // shows the status only of the instrument it is bound to, and that follows each ShowPage.
    other->SetFileImage(TDWBmpButton::Up, "missing.png");
    EXPECT_TRUE(up->Field->toolTip().isEmpty());
    ShowPage(other, "TDWBmpButton");
    EXPECT_FALSE(up->Field->toolTip().isEmpty());
    ShowPage(b, "TDWBmpButton");
    EXPECT_TRUE(up->Field->toolTip().isEmpty());
}
