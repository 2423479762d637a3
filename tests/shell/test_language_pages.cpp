// The language switch as a user makes it: with an instrument's page shown
// (the instrument clicked in the edit page) or an interface's settings shown
// (its tile clicked), Extras > Language > a language. The program lives on,
// the page stays bound to the object it shows and reads in the new language.

#include "language_support.h"
#include "test_modal.h"
#include "test_shots.h"

#include "elements/uIconButton.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "elements/uSheet.h"
#include "interfaces/page/uInterfaceSheet.h"
#include "interfaces/page/uPortBox.h"
#include "shell/uAbout.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uLanguage.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>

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

    // Extras > About, clicked in the menu. Call through
    // ASSERT_NO_FATAL_FAILURE.
    static void OpenAbout()
    {
        QTest::mouseClick(MainForm->IconButtonExtras, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([] { return MainForm->Popup_Extras->isVisible(); }));
        QAction *about = MainForm->findChild<QAction *>(QStringLiteral("MenuItem_About"));
        ASSERT_TRUE(about);
        QTest::mouseClick(MainForm->Popup_Extras, Qt::LeftButton, {},
                          MainForm->Popup_Extras->actionGeometry(about).center());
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
        TakeMessage([] { ASSERT_NO_FATAL_FAILURE(OpenAbout()); }, lookAt);
        EXPECT_TRUE(seen);
    }
}
