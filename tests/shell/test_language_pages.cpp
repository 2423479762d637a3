// The language switch as a user makes it: with an instrument's page shown
// (the instrument clicked in the edit page) or an interface's settings shown
// (its tile clicked), Extras > Language > a language. The program lives on,
// the page stays bound to the object it shows and reads in the new language.

#include "language_support.h"
#include "test_modal.h"
#include "test_shots.h"

#include "elements/uIconButton.h"
#include "elements/uLangText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "elements/uRibbonButton.h"
#include "elements/uSheet.h"
#include "files/uFileObject.h"
#include "instruments/chart/uDWChartBase.h"
#include "instruments/chart/uDWTimeChart.h"
#include "interfaces/page/uInterfaceSheet.h"
#include "interfaces/page/uPortBox.h"
#include "shell/uAbout.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uLanguage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>

#include <functional>

namespace
{

QString Utf8(const char *s)
{
    return QString::fromUtf8(s);
}

class LanguagePages : public StartedProgram
{
protected:
    // Extras > Language > the item of the code, clicked in the menus.
    static void ChooseLanguage(const char *code)
    {
        QTest::mouseClick(MainForm->IconButtonExtras, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([] { return MainForm->Popup_Extras->isVisible(); }));
        auto *langMenu = MainForm->findChild<QMenu *>(QStringLiteral("MenuItem_Language"));
        ASSERT_TRUE(langMenu);
        const QRect sub = MainForm->Popup_Extras->actionGeometry(langMenu->menuAction());
        QTest::mouseMove(MainForm->Popup_Extras, sub.center());
        QTest::mouseClick(MainForm->Popup_Extras, Qt::LeftButton, {}, sub.center());
        ASSERT_TRUE(WaitUntil([&] { return langMenu->isVisible(); }));
        QAction *item = MainForm->findChild<QAction *>(QStringLiteral("MenuItem_") + code);
        ASSERT_TRUE(item);
        const QRect at = langMenu->actionGeometry(item);
        QTest::mouseMove(langMenu, at.center());
        QTest::mouseClick(langMenu, Qt::LeftButton, {}, at.center());
        ASSERT_TRUE(WaitUntil([] { return !MainForm->Popup_Extras->isVisible(); }));
        EXPECT_EQ(LanguageCode, code);
    }

    // A click on what the window shows in the middle of `w`.
    static void ClickOn(QWidget *w)
    {
        const QPoint inWindow = w->mapTo(MainForm, w->rect().center());
        QWidget *hit = MainForm->childAt(inWindow);
        ASSERT_TRUE(hit) << "nothing shown there";
        const QPoint local = hit->mapFrom(MainForm, inWindow);
        QTest::mouseClick(hit, Qt::LeftButton, {}, local);
    }

    static bool PanelShown()
    {
        QWidget *panel = TPropertyEditor::Panel();
        return panel && panel->isVisible();
    }

    // A new instrument of the class at (40, 40) on the edit page (named
    // `denom` when given), clicked so that its page shows. Call through
    // ASSERT_NO_FATAL_FAILURE.
    static void PlaceAndClick(const char *className, TDWElement *&e, const char *denom = nullptr)
    {
        TDWElementClass *cls = FindElementClass(className);
        ASSERT_TRUE(cls && cls->Construct);
        e = ElemCreate(*cls);
        ASSERT_TRUE(e);
        e->SetLeft(40);
        e->SetTop(40);
        if (denom)
            e->SetDenom(denom);
        e->SyncEditComp();
        QApplication::processEvents();
        ClickOn(e);
        ASSERT_TRUE(PanelShown());
    }

    // With DW_SHOT_DIR set, the widget as painted is kept there for a look.
    static void Shot(QWidget *w, const QString &name)
    {
        if (const QString dir = ShotDir(); !dir.isEmpty())
            w->grab().save(dir + QLatin1Char('/') + name + ".png");
    }

    // Whether a label shows its whole text.
    static bool ShowsWhole(const QLabel *l)
    {
        return l->isVisible() && l->width() >= l->fontMetrics().horizontalAdvance(l->text());
    }

    // A click on an arrow (or back) button where the user sees it: its page
    // scrolled to it first. Call through ASSERT_NO_FATAL_FAILURE.
    static void ClickArrow(TRibbonButton *arrow)
    {
        ASSERT_TRUE(arrow);
        if (auto *row = dynamic_cast<TEEEintrag *>(arrow->parentWidget()); row && row->OwnerPage)
            row->OwnerPage->ScrollBox()->ensureWidgetVisible(row);
        QApplication::processEvents();
        ASSERT_NO_FATAL_FAILURE(ClickOn(arrow));
    }

    // What the visible rows of a page show, in row order: every caption and
    // field text, every tick box with its state, every choice box's choice.
    static QStringList RowsShown(const TEEListing *page)
    {
        QStringList out;
        for (TEEEintrag *row : page->Entries) {
            if (row->isHidden())
                continue;
            for (QWidget *w : row->findChildren<QWidget *>()) {
                if (auto *l = qobject_cast<QLabel *>(w))
                    out << l->text();
                else if (auto *f = qobject_cast<QLineEdit *>(w))
                    out << f->text();
                else if (auto *c = qobject_cast<QCheckBox *>(w))
                    out << c->text() + (c->isChecked() ? " [x]" : " [ ]");
                else if (auto *b = qobject_cast<QComboBox *>(w))
                    out << b->currentText();
            }
        }
        return out;
    }

    // What the sub-pages open over `page` show, bottom one first.
    static QStringList OpenSubPagesShown(const TEEListing *page)
    {
        QStringList out;
        for (const TEESubListing *sub : page->SubPages)
            if (!sub->ScrollBox()->isHidden())
                out << RowsShown(sub) << QStringLiteral("--");
        return out;
    }

    // The text of a page's title row as shown.
    static QString TitleShown(const TEEListing *page)
    {
        if (page->Entries.empty())
            return {};
        if (auto *t = dynamic_cast<TEEETitelActive *>(page->Entries.front()))
            return t->Label->text();
        if (auto *t = dynamic_cast<TEEETitel *>(page->Entries.front()))
            return t->Label->text();
        return {};
    }
};

struct TPageCase {
    const char *Class;
    const char *TitleKey;
};

} // namespace

TEST_F(LanguagePages, InstrumentPageStaysBoundAndTakesTheNewLanguage)
{
    const TPageCase cases[] = {{"TDWAnalogDisp", "udwanalogdisp.sanatitel"},
                               {"TDWTimeChart", "udwtimechart.stitle"},
                               {"TDWTrayIcon", "udwtrayicon.straytitel"},
                               {"TDWNumericDisp", "udwnumericdisp.snumititel"}};
    ClickTab(tabEdit);
    for (const TPageCase &c : cases) {
        SCOPED_TRACE(c.Class);
        TDWElement *e = nullptr;
        ASSERT_NO_FATAL_FAILURE(PlaceAndClick(c.Class, e, "Kessel 7"));
        TEEListing *page = e->GetEditorListing();
        ASSERT_EQ(TPropertyEditor::CurrentPage(), page);
        auto *title = dynamic_cast<TEEETitelActive *>(page->Entries.at(0));
        ASSERT_TRUE(title);
        const QString german = title->Label->text();

        for (const char *code : {"en", "zh", "de"}) {
            SCOPED_TRACE(code);
            ChooseLanguage(code);
            // Still the instrument's page, bound to it and shown.
            EXPECT_EQ(TPropertyEditor::CurrentPage(), page);
            EXPECT_EQ(TPropertyEditor::BoundObject(), static_cast<TFileObject *>(e));
            EXPECT_TRUE(PanelShown());
            EXPECT_TRUE(page->ScrollBox()->isVisible());
            EXPECT_FALSE(TSheetBckgnd::EditorListing->ScrollBox()->isVisible());
            // In the new language, with the instrument's values.
            EXPECT_EQ(title->Label->text(), LangText(c.TitleKey));
            if (std::string(code) != "de")
                EXPECT_NE(title->Label->text(), german);
            else
                EXPECT_EQ(title->Label->text(), german);
            bool nameShown = false;
            for (TEEEintrag *row : page->Entries)
                if (auto *name = dynamic_cast<TEEEZeichenUAuswahl *>(row))
                    nameShown = nameShown || name->Field->text() == Utf8("Kessel 7");
            EXPECT_TRUE(nameShown);
            Shot(TPropertyEditor::Panel(), QStringLiteral("page_%1_%2").arg(c.Class, code));
        }
        // Editing still reaches the instrument.
        auto *titleCheck = title->Check;
        QTest::mouseClick(titleCheck, Qt::LeftButton);
        EXPECT_TRUE(e->GetDisabled());
        QTest::mouseClick(titleCheck, Qt::LeftButton);
        EXPECT_FALSE(e->GetDisabled());
        delete e;
        QApplication::processEvents();
    }
}

TEST_F(LanguagePages, TrayIconOutputRowShowsItsOwnCaption)
{
    ClickTab(tabEdit);
    TDWElement *e = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlaceAndClick("TDWTrayIcon", e));
    TEEEAusgang *out = nullptr;
    for (TEEEintrag *row : e->GetEditorListing()->Entries)
        if (auto *o = dynamic_cast<TEEEAusgang *>(row))
            out = o;
    ASSERT_TRUE(out);
    struct {
        const char *Code, *Caption;
    } const cases[] = {{nullptr, "Ausgang (Klick)"},
                       {"en", "Output (click)"},
                       {"zh", "输出（单击）"},
                       {"de", "Ausgang (Klick)"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Code ? c.Code : "start");
        if (c.Code)
            ChooseLanguage(c.Code);
        EXPECT_EQ(out->Label->text(), Utf8(c.Caption));
        EXPECT_TRUE(ShowsWhole(out->Label)) << out->Label->width();
        Shot(out, QStringLiteral("tray_output_row_%1").arg(c.Code ? c.Code : "start"));
    }
}

TEST_F(LanguagePages, InputAndOutputRowsShowTheirWholeCaption)
{
    // Pages whose builders give rows a caption of their own ("Eingang
    // Spalte 2", "Eingang X", "Ausgang (Klick)").
    ClickTab(tabEdit);
    for (const char *name : {"TDWFileRec", "TDWXYChart", "TDWTrayIcon"}) {
        SCOPED_TRACE(name);
        TDWElement *e = nullptr;
        ASSERT_NO_FATAL_FAILURE(PlaceAndClick(name, e));
        for (const char *code : {"", "en", "zh", "de"}) {
            SCOPED_TRACE(code);
            if (*code)
                ChooseLanguage(code);
            int rows = 0;
            for (TEEEintrag *row : e->GetEditorListing()->Entries)
                if (auto *io = dynamic_cast<TEEEEingang *>(row)) {
                    ++rows;
                    const QLabel *l = io->Label;
                    EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()))
                        << "cut: " << l->text().toStdString();
                }
            EXPECT_GT(rows, 0);
        }
        delete e;
        QApplication::processEvents();
    }
}

TEST_F(LanguagePages, LanguageMenuMarksTheLanguageInUse)
{
    auto marked = [] {
        std::vector<std::string> on;
        for (const char *code : {"de", "en", "zh"}) {
            QAction *a = MainForm->findChild<QAction *>(QStringLiteral("MenuItem_") + code);
            EXPECT_TRUE(a && a->isCheckable()) << code;
            if (a && a->isChecked())
                on.emplace_back(code);
        }
        return on;
    };
    // Nothing chosen yet: the built-in German texts are in use.
    EXPECT_EQ(marked(), std::vector<std::string>{"de"});
    for (const char *code : {"en", "zh", "de", "zh"}) {
        ChooseLanguage(code);
        EXPECT_EQ(marked(), std::vector<std::string>{code});
    }
    // A language applied another way (command line, settings) is marked too.
    TLanguage::SetLanguage("en");
    EXPECT_EQ(marked(), std::vector<std::string>{"en"});
}

TEST_F(LanguagePages, InterfaceSettingsStayShownInTheNewLanguage)
{
    ClickTab(tabEdit);
    QTest::mouseClick(MainForm->BitBtnUDP, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_FALSE(TPortBox::PortBoxList.empty());
    TPortBox *tile = TPortBox::PortBoxList.back();
    ClickTab(tabInterface);
    QApplication::processEvents();
    ClickOn(tile);
    auto *settings = InterfaceSheet->NotebookPorts;
    ASSERT_TRUE(settings->isVisible()) << "a click on the tile shows its settings";
    auto *heading = InterfaceSheet->findChild<QLabel *>(QStringLiteral("LabelHeading2"));
    ASSERT_TRUE(heading);
    const QString german = heading->text();
    for (const char *code : {"en", "zh", "de"}) {
        SCOPED_TRACE(code);
        ChooseLanguage(code);
        EXPECT_TRUE(settings->isVisible());
        EXPECT_EQ(TPortBox::SelectedPortBox, tile);
        EXPECT_EQ(heading->text() == german, std::string(code) == "de")
            << heading->text().toStdString();
        Shot(InterfaceSheet, QStringLiteral("interface_%1").arg(code));
    }
}

TEST_F(LanguagePages, AboutBoxShowsTheLibraryNoteWholeAndReadable)
{
    for (const char *code : {"de", "en", "zh"}) {
        SCOPED_TRACE(code);
        ChooseLanguage(code);
        bool seen = false;
        const auto lookAt = [&] {
            if (!FormAbout->isVisible())
                return;
            seen = true;
            QPlainTextEdit *libs = FormAbout->MemoLibs;
            // All of the note is shown, in a font not much smaller than the
            // version text's.
            EXPECT_EQ(libs->verticalScrollBar()->maximum(), 0);
            EXPECT_GE(libs->font().pointSizeF(), FormAbout->MemoVersion->font().pointSizeF() - 1);
            // No empty band below it: the text below follows within a line.
            int textHeight = 0;
            for (QTextBlock b = libs->document()->begin(); b.isValid(); b = b.next())
                textHeight +=
                    int(libs->document()->documentLayout()->blockBoundingRect(b).height());
            const int lines = textHeight / std::max(1, libs->fontMetrics().lineSpacing());
            EXPECT_GE(lines, 1);
            EXPECT_LT(libs->height() - textHeight, 2 * libs->fontMetrics().lineSpacing())
                << "gap below the library note";
            EXPECT_EQ(FormAbout->MemoInfo->y(), libs->y() + libs->height());
            EXPECT_EQ(FormAbout->MemoInfo->verticalScrollBar()->maximum(), 0);
            Shot(ModalFormManager, QStringLiteral("about_%1").arg(code));
        };
        TakeMessage([] { ASSERT_NO_FATAL_FAILURE(ClickExtrasItem("MenuItem_About")); }, lookAt);
        EXPECT_TRUE(seen);
    }
}

// A language switch while sub-pages lie open over an instrument's page: each
// open sub-page reads, title with its number and rows with their values, as
// it reads when it is opened anew in that language.
TEST_F(LanguagePages, OpenSubPagesReadAsFreshlyOpenedInTheNewLanguage)
{
    ClickTab(tabEdit);
    TDWElement *e = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlaceAndClick("TDWTimeChart", e));
    auto *chart = dynamic_cast<TDWChartBase *>(e);
    ASSERT_TRUE(chart);
    // Two curves and two Y axes; the second of each with values of its own.
    chart->SetCurveQty(2);
    chart->SetAxisQty(2);
    EEIndex = 2;
    chart->SetCurveSource("#7+1");
    chart->SetCurveColor(0x0000FF);
    chart->SetCurveAxis(2);
    chart->SetAxisTitel("Druck");
    chart->SetAxisLeft(false);
    chart->SetAxisYMin(-5);
    chart->SetAxisYMax(25);
    ASSERT_NO_FATAL_FAILURE(ClickOn(e)); // the page again, with two curve rows
    TEEListing *page = e->GetEditorListing();
    ASSERT_EQ(TPropertyEditor::CurrentPage(), page);
    ASSERT_GE(page->SubPages.size(), 4u);

    // The arrow of the first row of `on` that `pick` takes.
    auto arrowOf = [](const TEEListing *on, auto pick) -> TRibbonButton * {
        for (TEEEintrag *row : on->Entries)
            if (TRibbonButton *a = pick(row))
                return a;
        return nullptr;
    };
    TEESubListing *axes = page->SubPages[1];
    TRibbonButton *curve2 = arrowOf(page, [](TEEEintrag *row) -> TRibbonButton * {
        auto *r = dynamic_cast<TEEEEingColSub *>(row);
        return r && r->Index == 2 ? r->Arrow : nullptr;
    });
    TRibbonButton *axisSettings = arrowOf(page, [axes](TEEEintrag *row) -> TRibbonButton * {
        auto *r = dynamic_cast<TEEESubLister *>(row);
        return r && r->SubPage == axes ? r->Arrow : nullptr;
    });
    TEEESubLister *yRow2 = nullptr;
    for (TEEEintrag *row : axes->Entries)
        if (auto *r = dynamic_cast<TEEESubLister *>(row); r && r->HasIndex && r->Index == 2)
            yRow2 = r;
    ASSERT_TRUE(curve2 && axisSettings && yRow2);

    struct TSubCase {
        const char *What;
        std::vector<TRibbonButton *> Arrows; // clicked in this order
        std::function<QString()> Title;      // what the top sub-page's title reads
        std::vector<const char *> Values;    // shown on the top sub-page
    };
    const TSubCase cases[] = {
        {"curve 2",
         {curve2},
         [] { return LangText("udwtimechart.scurvesettings") + QStringLiteral(" 2"); },
         {"#7+1", "$000000FF"}},
        // A sub-page opened from a sub-page: its title names the axis as
        // the row that opened it does.
        {"Y axis 2 over the axis settings",
         {axisSettings, yRow2->Arrow},
         [yRow2] { return yRow2->Label->text(); },
         {"Druck", "-5", "25"}},
    };
    for (const TSubCase &c : cases) {
        SCOPED_TRACE(c.What);
        for (TRibbonButton *a : c.Arrows)
            ASSERT_NO_FATAL_FAILURE(ClickArrow(a));
        TEESubListing *sub = TPropertyEditor::ShownSub();
        ASSERT_TRUE(sub);
        for (const char *code : {"en", "zh", "de"}) {
            SCOPED_TRACE(code);
            ChooseLanguage(code);
            // Still open, over the same page, bound to the chart.
            EXPECT_EQ(TPropertyEditor::ShownSub(), sub);
            EXPECT_TRUE(sub->ScrollBox()->isVisible());
            EXPECT_EQ(TPropertyEditor::BoundObject(), static_cast<TFileObject *>(e));
            EXPECT_EQ(TitleShown(sub).toStdString(), c.Title().toStdString());
            // The rows that opened it are still there beneath it.
            for (TRibbonButton *a : c.Arrows)
                EXPECT_FALSE(a->parentWidget()->isHidden());
            const QStringList shown = RowsShown(sub);
            for (const char *v : c.Values)
                EXPECT_TRUE(shown.contains(QString::fromUtf8(v))) << v;
            Shot(TPropertyEditor::Panel(),
                 QStringLiteral("subpage_%1_%2").arg(c.Arrows.size()).arg(code));
            // Closed and opened again, every open sub-page reads the same.
            const QStringList before = OpenSubPagesShown(page);
            ASSERT_NO_FATAL_FAILURE(ClickArrow(TPropertyEditor::BackButton()));
            ASSERT_NO_FATAL_FAILURE(ClickArrow(c.Arrows.back()));
            ASSERT_EQ(TPropertyEditor::ShownSub(), sub);
            EXPECT_EQ(OpenSubPagesShown(page).join(QLatin1Char('|')).toStdString(),
                      before.join(QLatin1Char('|')).toStdString());
        }
        for (std::size_t i = 0; i < c.Arrows.size(); ++i)
            ASSERT_NO_FATAL_FAILURE(ClickArrow(TPropertyEditor::BackButton()));
        ASSERT_EQ(TPropertyEditor::ShownSub(), nullptr);
    }
}

// The signal tone sounds on this program (the PC speaker where a console
// device can be opened, else the same tone on the default audio output); its
// page says so in every language and does not claim a Windows-only function.
TEST_F(LanguagePages, SignalToneDescriptionSaysHowTheToneIsHeard)
{
    ClickTab(tabEdit);
    TDWElement *e = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlaceAndClick("TDWBeep", e));
    TEEEBeschreibung *descr = nullptr;
    for (TEEEintrag *row : e->GetEditorListing()->Entries)
        if (auto *d = dynamic_cast<TEEEBeschreibung *>(row))
            descr = d;
    ASSERT_TRUE(descr);
    struct {
        const char *Code, *Speaker, *Audio;
    } const cases[] = {{"de", "PC-Lautsprecher", "Audioausgabe"},
                       {"en", "PC speaker", "audio output"},
                       {"zh", "PC 扬声器", "音频输出"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Code);
        ChooseLanguage(c.Code);
        const QString text = descr->Memo->text();
        EXPECT_FALSE(text.contains(QStringLiteral("Windows"))) << text.toStdString();
        EXPECT_TRUE(text.contains(Utf8(c.Speaker))) << text.toStdString();
        EXPECT_TRUE(text.contains(Utf8(c.Audio))) << text.toStdString();
        // All of it within its row.
        EXPECT_TRUE(descr->Memo->isVisible());
        EXPECT_LE(descr->Memo->heightForWidth(descr->Memo->width()),
                  descr->height() - descr->Memo->y());
        e->GetEditorListing()->ScrollBox()->ensureWidgetVisible(descr);
        Shot(TPropertyEditor::Panel(), QStringLiteral("signal_tone_page_%1").arg(c.Code));
    }
}

namespace
{

// The menu entry that adds each class: its group button and its item.
struct TClassEntry {
    const char *Class;
    TRibbonButton *TMainForm::*Group;
    const char *Item;
};
const TClassEntry ClassEntries[] = {
    {"TDWNumericDisp", &TMainForm::ButtonInstAD, "MenuItem_DWNumericDisp"},
    {"TDWNumericOut", &TMainForm::ButtonInstAD, "MenuItem_DWNumericOut"},
    {"TDWAnalogDisp", &TMainForm::ButtonInstAD, "MenuItem_DWAnalogDisp"},
    {"TDWBargraph", &TMainForm::ButtonInstAD, "MenuItem_DWBargraph"},
    {"TDWTimeChart", &TMainForm::ButtonInstChart, "MenuItem_DWTimeChart"},
    {"TDWXYChart", &TMainForm::ButtonInstChart, "MenuItem_DWXYChart"},
    {"TDWRemoteLabel", &TMainForm::ButtonInstText, "MenuItem_DWRemoteLabel"},
    {"TDWStringSend", &TMainForm::ButtonInstText, "MenuItem_DWStringSend"},
    {"TDWConsole", &TMainForm::ButtonInstText, "MenuItem_DWConsole"},
    {"TDWButton", &TMainForm::ButtonInstSwitches, "MenuItem_DWButton"},
    {"TDWSwitch", &TMainForm::ButtonInstSwitches, "MenuItem_DWSwitch"},
    {"TDWled", &TMainForm::ButtonInstOpt, "MenuItem_DWled"},
    {"TDWBlinkLED", &TMainForm::ButtonInstOpt, "MenuItem_DWBlinkLED"},
    {"TDWMultiLED", &TMainForm::ButtonInstOpt, "MenuItem_DWMultiLED"},
    {"TDWPicture", &TMainForm::ButtonInstOpt, "MenuItem_DWPicture"},
    {"TDWBeep", &TMainForm::ButtonInstOpt, "MenuItem_DWBeep"},
    {"TDWInOut", &TMainForm::ButtonInstExt, "MenuItem_DWInOut"},
    {"TDWFileRec", &TMainForm::ButtonInstExt, "MenuItem_DWFileRec"},
    {"TDWClock", &TMainForm::ButtonInstExt, "MenuItem_DWClock"},
    {"TDWLUT", &TMainForm::ButtonInstExt, "MenuItem_DWLUT"},
    {"TDWTrayIcon", &TMainForm::ButtonInstExt, "MenuItem_DWTRAYICON"},
    {"TDWBmpButton", &TMainForm::ButtonInstBmp, "MenuItem_DWBmpButton"},
    {"TDWBmpSwitch", &TMainForm::ButtonInstBmp, "MenuItem_DWBmpSwitch"},
    {"TDWBmpSlider", &TMainForm::ButtonInstBmp, "MenuItem_DWBmpSlider"},
};

// The German built-in texts name these classes one way in the menu (short,
// under their group) and another on the page; they stay as they are.
struct TGermanPair {
    const char *Class, *Menu, *Title;
};
const TGermanPair GermanPairs[] = {
    {"TDWNumericDisp", "Numerische Anzeige", "Numerische Digitalanzeige"},
    {"TDWConsole", "Konsole", "Konsoleninstrument"},
    {"TDWSwitch", "Schaltleiste", "Schalterleiste"},
    {"TDWBeep", "Tongeber", "Signalton"},
    {"TDWInOut", "E/A-Kanal", "Eingabe/Ausgabe"},
    {"TDWBmpButton", "Taster", "Bitmap-Taster"},
    {"TDWBmpSwitch", "Schalter", "Bitmap-Schalter"},
    {"TDWBmpSlider", "Schieberegler", "Bitmap-Schieberegler"},
};

// Classes whose menu entry and page once named them apart, with the one
// name each now has in English and Chinese.
struct TChosenName {
    const char *Class, *English, *Chinese;
};
const TChosenName ChosenNames[] = {
    {"TDWBeep", "Signal tone", "信号音"},
    {"TDWConsole", "Console instrument", "控制台仪表"},
    {"TDWInOut", "In/out element", "输入/输出元件"},
    {"TDWStringSend", "Text sender", "文本发送器"},
    {"TDWBmpButton", "Bitmap button", "位图按钮"},
    {"TDWBmpSwitch", "Bitmap switch", "位图开关"},
    {"TDWBmpSlider", "Bitmap slider", "位图滑块"},
};

} // namespace

// One name per class in each language: the menu entry that adds a class
// reads as the title of the page of the instrument it added.
TEST_F(LanguagePages, MenuEntryAndPageTitleNameEachClassAlike)
{
    ClickTab(tabEdit);
    ASSERT_EQ(std::size(ClassEntries), std::size(ElementClassOrder));
    for (const char *code : {"en", "zh", "de"}) {
        SCOPED_TRACE(code);
        ChooseLanguage(code);
        for (const TClassEntry &c : ClassEntries) {
            SCOPED_TRACE(c.Class);
            TDWElementClass *cls = FindElementClass(c.Class);
            ASSERT_TRUE(cls && cls->IsInstance);
            // The group button opens its menu; a click on the entry adds
            // the instrument to the current sheet.
            TRibbonButton *group = MainForm->*c.Group;
            QMenu *menu = nullptr;
            QAction *item = nullptr;
            for (QMenu *m : MainForm->findChildren<QMenu *>())
                if (QAction *a = m->findChild<QAction *>(QString::fromLatin1(c.Item)))
                    menu = m, item = a;
            ASSERT_TRUE(menu && item);
            const std::vector<TDWElement *> before = CurrentSheet->Elements;
            QTest::mouseClick(group, Qt::LeftButton);
            ASSERT_TRUE(WaitUntil([menu] { return menu->isVisible(); }));
            Shot(menu, QStringLiteral("menu_%1_%2").arg(menu->objectName(), code));
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            ASSERT_TRUE(WaitUntil([menu] { return !menu->isVisible(); }));
            TDWElement *added = nullptr;
            for (TDWElement *x : CurrentSheet->Elements)
                if (!x->Embedded && std::find(before.begin(), before.end(), x) == before.end())
                    added = x;
            ASSERT_TRUE(added);
            EXPECT_TRUE(cls->IsInstance(added));
            // Its page, opened by a click on it.
            ASSERT_NO_FATAL_FAILURE(ClickInstrument(added));
            ASSERT_EQ(TPropertyEditor::CurrentPage(), added->GetEditorListing());
            const QString menuText = QString(item->text()).remove(QLatin1Char('&'));
            const QString title = TitleShown(added->GetEditorListing());
            EXPECT_FALSE(title.isEmpty());
            const TGermanPair *pair = nullptr;
            for (const TGermanPair &p : GermanPairs)
                if (std::string(code) == "de" && std::string(p.Class) == c.Class)
                    pair = &p;
            if (pair) {
                EXPECT_EQ(menuText.toStdString(), pair->Menu);
                EXPECT_EQ(title.toStdString(), pair->Title);
            } else {
                EXPECT_EQ(menuText.toStdString(), title.toStdString());
            }
            for (const TChosenName &n : ChosenNames) {
                if (std::string(n.Class) == c.Class && std::string(code) != "de") {
                    EXPECT_EQ(title.toStdString(),
                              std::string(code) == "en" ? n.English : n.Chinese);
                }
            }
            Shot(TPropertyEditor::Panel(), QStringLiteral("page_%1_%2").arg(c.Class, code));
            delete added;
            QApplication::processEvents();
        }
    }
}

// A time chart on the edit page shows the marks of its time axis in the new
// language at once: what the window shows of it is the chart as it looks
// on its own. The shipped catalogues give the date-time step formats alike
// in every language, so the chart starts from other formats, as a
// catalogue may give them; the switch to English brings English ones.
TEST_F(LanguagePages, TimeChartOnTheEditPageShowsTheNewLanguagesMarksAtOnce)
{
    ApplyLangCatalogue({{"udwtimechart.sfmtsecond", QStringLiteral("ss")},
                        {"udwtimechart.sfmtmillisecond", QStringLiteral("zzz")}});
    ClickTab(tabEdit);
    TDWElementClass *cls = FindElementClass("TDWTimeChart");
    ASSERT_TRUE(cls && cls->Construct);
    auto *chart = dynamic_cast<TDWTimeChart *>(ElemCreate(*cls));
    ASSERT_TRUE(chart);
    chart->SetUseTimeDate(true);

    // What the window shows of the chart, once it is its own look (taking a
    // picture may wait for the passes after a paint).
    auto ownLook = [chart] {
        return chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto shownOnceOwn = [chart, &ownLook] {
        QImage shown;
        for (int pass = 0; pass < 50; ++pass) {
            QTest::qWait(20);
            shown = MainForm->screen()
                        ->grabWindow(MainForm->winId())
                        .toImage()
                        .copy(QRect(chart->mapTo(MainForm, QPoint(0, 0)), chart->size()));
            if (shown == ownLook())
                break;
        }
        return shown;
    };
    const QImage before = ownLook();
    ASSERT_TRUE(shownOnceOwn() == before) << "the edit page does not show the chart";

    ASSERT_NO_FATAL_FAILURE(ChooseLanguage("en"));
    ASSERT_TRUE(ownLook() != before) << "the switch did not change the chart's marks";
    EXPECT_TRUE(shownOnceOwn() == ownLook()) << "the edit page shows the marks of the old language";
    Shot(MainForm, QStringLiteral("time_chart_marks_en"));
}
