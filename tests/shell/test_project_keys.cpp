// Ctrl+S and Ctrl+O as the user presses them in the started program: the
// keys go to the widget that has the keyboard focus after the user's clicks
// (tabs, ribbon buttons, instruments, property fields), on every page, with
// and without a selection, after a save or an open (also one that ended in
// an error box), after every way of loading, and never while a dialog is
// open. What counts is the project file on disk and the open dialog asked.

#include "main_form_fixture.h"
#include "test_files.h"
#include "test_three_sheets.h"
#include "test_wait.h"

#include "elements/uDWControls.h"
#include "elements/uEditMode.h"
#include "elements/uIconButton.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "elements/uRibbonButton.h"
#include "elements/uSheet.h"
#include "elements/uTabBar.h"
#include "files/uPaths.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uFormLoadSave.h"
#include "shell/uMainForm.h"
#include "shell/uProjectCommands.h"
#include "shell/uRunSheet.h"
#include "shell/uSheetTabs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// The user presses Ctrl and the key where the keyboard focus is. Call
// through ASSERT_NO_FATAL_FAILURE.
void PressCtrl(Qt::Key key)
{
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no widget has the keyboard focus";
    ASSERT_TRUE(focus->isVisible()) << "the focus is on a hidden widget";
    QTest::keyClick(focus, key, Qt::ControlModifier);
}

// The started program with its settings in a temporary folder; unless told
// otherwise the settings load the three-sheet project p.dash at the start.
// The file dialogs of the project commands are answered here, the error
// boxes are the real ones.
class ProjectKeys : public StartedWithSettingsDir
{
protected:
    void SetUp() override
    {
        TFormLoadSave::PauseMs = 20;
        TFileHandling::Dialogs.OpenFile = [this](const QString &title, const std::string &) {
            OpenTitles.push_back(title);
            return NextOpen;
        };
        TFileHandling::Dialogs.SaveFile = [this](const QString &, const std::string &) {
            ++SaveDialogs;
            return NextSave;
        };
        StartedWithSettingsDir::SetUp();
    }
    void TearDown() override
    {
        StartedWithSettingsDir::TearDown();
        TFileHandling::Dialogs = TFileHandling::StandardDialogs();
        TFormLoadSave::PauseMs = 200;
        ProjectFileName.clear();
        ProjectDir.clear();
    }
    bool KeepInterfaces() const override { return false; }
    void WriteSettings() override
    {
        WriteFile(Project(), ThreeSheets);
        std::string settings = "DWGLOBALGENERAL\nlastProjectFile \"" + Project().toStdString() +
                               "\"\nautoLoadProject " + (AutoLoad() ? "true" : "false") + "\n";
        if (StartInRunMode())
            settings += "startInRunMode true\n";
        WriteFile(SettingsPath(), settings);
    }
    virtual bool AutoLoad() const { return true; }
    virtual bool StartInRunMode() const { return false; }

    QString Project() const { return Dir.filePath(QStringLiteral("p.dash")); }

    // Ctrl+S at the focus writes the project file anew: three sheets and
    // the display. Call through ASSERT_NO_FATAL_FAILURE.
    void ExpectCtrlSWrites(const QString &file)
    {
        ASSERT_TRUE(!QFile::exists(file) || QFile::remove(file));
        ASSERT_NO_FATAL_FAILURE(PressCtrl(Qt::Key_S));
        const std::string text = ReadFile(file);
        EXPECT_EQ(Count(text, "DWSHEET\n"), 3) << text;
        EXPECT_EQ(Count(text, "DWNUMERICDISP\n"), 1) << text;
        EXPECT_EQ(SaveDialogs, 0);
    }

    // The display the project holds on its first sheet.
    static TDWElement *Display()
    {
        if (SheetList.empty() || SheetList.front()->Elements.empty())
            return nullptr;
        return SheetList.front()->Elements.front();
    }

    std::string NextOpen, NextSave;
    std::vector<QString> OpenTitles;
    int SaveDialogs = 0;
};

// ---- the keys on every page, after the user's clicks ----------------------------------

enum class TBefore {
    Nothing,         // no click at all
    ClickRibbon,     // a click on the ribbon button named in the case
    ClickInstrument, // the display is clicked: selected, its page shows
    TypeIntoEntry,   // ... and " Kessel" typed into its name field
    ClickSheetTab,   // the tab of the second sheet
    SaveFirst,       // Ctrl+S once already
    OpenFirst,       // Ctrl+O once already, the same project chosen
};

struct TKeyCase {
    const char *Name;
    bool StartInRunMode; // the settings start the program on the run page
    int Tab;             // the main tab clicked first; -1: none
    TBefore Before;
    const char *Ribbon; // the button of ClickRibbon
};

const TKeyCase KeyCases[] = {
    {"edit_right_after_start", false, -1, TBefore::Nothing, nullptr},
    {"run_right_after_start", true, -1, TBefore::Nothing, nullptr},
    {"edit_twice_in_a_row", false, -1, TBefore::SaveFirst, nullptr},
    {"run_twice_in_a_row", true, -1, TBefore::SaveFirst, nullptr},
    {"run_tab", false, tabRun, TBefore::Nothing, nullptr},
    {"console_tab", false, tabConsole, TBefore::Nothing, nullptr},
    {"terminal_tab", false, tabTerminal, TBefore::Nothing, nullptr},
    {"interface_tab", false, tabInterface, TBefore::Nothing, nullptr},
    {"edit_tab_after_run_start", true, tabEdit, TBefore::Nothing, nullptr},
    {"edit_ribbon_button", false, -1, TBefore::ClickRibbon, "ButtonDelete"},
    {"run_ribbon_button", false, tabRun, TBefore::ClickRibbon, "ButtonValReset"},
    {"console_ribbon_button", false, tabConsole, TBefore::ClickRibbon, "ButtonClear1"},
    {"terminal_ribbon_button", false, tabTerminal, TBefore::ClickRibbon, "ButtonClear"},
    {"interface_ribbon_button", false, tabInterface, TBefore::ClickRibbon, "BitBtnEntf"},
    {"edit_instrument_selected", false, -1, TBefore::ClickInstrument, nullptr},
    {"edit_entry_typed_in", false, -1, TBefore::TypeIntoEntry, nullptr},
    {"edit_sheet_tab", false, -1, TBefore::ClickSheetTab, nullptr},
    {"run_sheet_tab", false, tabRun, TBefore::ClickSheetTab, nullptr},
    {"edit_after_open", false, -1, TBefore::OpenFirst, nullptr},
    {"console_after_open", false, tabConsole, TBefore::OpenFirst, nullptr},
};

class ProjectKeysOnPages : public ProjectKeys, public ::testing::WithParamInterface<TKeyCase>
{
protected:
    bool StartInRunMode() const override { return GetParam().StartInRunMode; }
};

TEST_P(ProjectKeysOnPages, CtrlSSavesAndCtrlOAsksForAFile)
{
    const TKeyCase &c = GetParam();
    ASSERT_EQ(ProjectFileName, Project().toStdString());
    ASSERT_EQ(SheetList.size(), 3u);
    // The start loaded the project: the focus lies on the sheet shown.
    EXPECT_EQ(QApplication::focusWidget(), CurrentSheet);
    const int page = c.Tab >= 0 ? c.Tab : (c.StartInRunMode ? tabRun : tabEdit);
    if (c.Tab >= 0)
        ClickTab(c.Tab);
    ASSERT_EQ(MainTabBar->TabIndex, page);

    TDWElement *display = Display();
    ASSERT_NE(display, nullptr);
    switch (c.Before) {
    case TBefore::Nothing:
        break;
    case TBefore::ClickRibbon: {
        auto *button = MainForm->findChild<TRibbonButton *>(QString::fromLatin1(c.Ribbon));
        ASSERT_NE(button, nullptr) << c.Ribbon;
        ASSERT_TRUE(button->isVisible()) << c.Ribbon;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
        break;
    }
    case TBefore::ClickInstrument:
        ASSERT_NO_FATAL_FAILURE(ClickInstrument(display));
        break;
    case TBefore::TypeIntoEntry: {
        ASSERT_NO_FATAL_FAILURE(ClickInstrument(display));
        auto *name =
            dynamic_cast<TEEEZeichenUAuswahl *>(display->GetEditorListing()->Entries.at(2));
        ASSERT_NE(name, nullptr);
        QTest::mouseClick(name->Field, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), name->Field);
        QTest::keyClick(name->Field, Qt::Key_End);
        QTest::keyClicks(name->Field, QStringLiteral(" Kessel"));
        ASSERT_EQ(display->GetDenom(), "Anzeige"); // still being typed
        break;
    }
    case TBefore::ClickSheetTab:
        QTest::mouseClick(SheetTabs->Tabs.at(1), Qt::LeftButton);
        ASSERT_EQ(CurrentSheet, SheetList[1]);
        break;
    case TBefore::SaveFirst:
        ASSERT_NO_FATAL_FAILURE(ExpectCtrlSWrites(Project()));
        break;
    case TBefore::OpenFirst:
        NextOpen = Project().toStdString();
        ASSERT_NO_FATAL_FAILURE(PressCtrl(Qt::Key_O));
        ASSERT_EQ(OpenTitles.size(), 1u);
        ASSERT_EQ(SheetList.size(), 3u);
        ASSERT_EQ(MainTabBar->TabIndex, tabEdit); // an open shows the edit page
        OpenTitles.clear();
        NextOpen.clear();
        display = Display();
        break;
    }

    ASSERT_NO_FATAL_FAILURE(ExpectCtrlSWrites(Project()));
    if (c.Before == TBefore::TypeIntoEntry) {
        // The entry ended first: its value is the instrument's and is saved.
        EXPECT_EQ(display->GetDenom(), "Anzeige Kessel");
        EXPECT_NE(ReadFile(Project()).find("denom \"Anzeige Kessel\""), std::string::npos);
    }
    // Saving leaves the page and the selection as they were.
    if (c.Before != TBefore::OpenFirst) {
        EXPECT_EQ(MainTabBar->TabIndex, page);
    }
    if (c.Before == TBefore::ClickInstrument) {
        EXPECT_EQ(TEditPanel::SelectedHandles().size(), 1u);
    }

    // Ctrl+O asks for a file; cancelled, the project stays.
    ASSERT_NO_FATAL_FAILURE(PressCtrl(Qt::Key_O));
    EXPECT_EQ(OpenTitles, std::vector<QString>{QStringLiteral("Öffnen")});
    EXPECT_EQ(ProjectFileName, Project().toStdString());
    EXPECT_EQ(SheetList.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProjectKeysOnPages, ::testing::ValuesIn(KeyCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---- every way of loading leaves the focus where the keys work -------------------------

class EmptyStart : public ProjectKeys
{
protected:
    bool AutoLoad() const override { return false; }
};

// An empty start: Ctrl+O at once asks for a file; the project chosen is
// loaded, and Ctrl+S right after writes it.
TEST_F(EmptyStart, CtrlOAtOnceOpensAndCtrlSThenSaves)
{
    ASSERT_TRUE(ProjectFileName.empty());
    NextOpen = Project().toStdString();
    ASSERT_NO_FATAL_FAILURE(PressCtrl(Qt::Key_O));
    EXPECT_EQ(OpenTitles, std::vector<QString>{QStringLiteral("Öffnen")});
    ASSERT_EQ(SheetList.size(), 3u);
    EXPECT_EQ(QApplication::focusWidget(), CurrentSheet);
    ASSERT_NO_FATAL_FAILURE(ExpectCtrlSWrites(Project()));
}

// After each way of loading the focus lies on the sheet shown, and Ctrl+S
// there writes the file loaded.
TEST_F(EmptyStart, EveryLoadLeavesTheFocusOnTheSheetShown)
{
    const QString one = Dir.filePath(QStringLiteral("eins.dash"));
    WriteFile(one, "DWGENERAL\nversion \"V1.6\"\nDWSHEET\nname \"Eins\"\n"
                   "DWNUMERICDISP\ndenom \"Anzeige\"\n");
    struct TLoad {
        const char *Name;
        std::function<void()> Load;
        QString File;
        int Sheets;
    };
    const TLoad loads[] = {
        {"command line, one sheet", [&] { TCmdArgs::Proceed({one.toStdString()}); }, one, 1},
        {"command line, three sheets", [&] { TCmdArgs::Proceed({Project().toStdString()}); },
         Project(), 3},
        {"automatic load",
         [&] {
             GlobalSettings->AutoLoadProject = true;
             ProjectFileName = Project().toStdString();
             ApplyOnStart();
         },
         Project(), 3},
        {"open button",
         [&] {
             NextOpen = one.toStdString();
             QTest::mouseClick(MainForm->IconButtonOeffnen, Qt::LeftButton);
         },
         one, 1},
    };
    for (const TLoad &load : loads) {
        SCOPED_TRACE(load.Name);
        // The focus on a ribbon button of the page, as a click leaves it.
        QTest::mouseClick(MainForm->ButtonDelete, Qt::LeftButton, {}, QPoint(5, 5));
        load.Load();
        ASSERT_EQ(ProjectFileName, load.File.toStdString());
        ASSERT_EQ(int(SheetList.size()), load.Sheets);
        EXPECT_EQ(QApplication::focusWidget(), CurrentSheet);
        ASSERT_TRUE(QFile::remove(load.File));
        ASSERT_NO_FATAL_FAILURE(PressCtrl(Qt::Key_S));
        EXPECT_EQ(Count(ReadFile(load.File), "DWSHEET\n"), load.Sheets);
    }
}

// ---- a dialog open: the keys do nothing; closed: they work again -----------------------

// The offscreen platform leaves the activation with a window that closed
// (a menu, a message box); a desktop gives it back to the main window.
void DesktopActivatesMainWindow()
{
    const auto active = [] { return QGuiApplication::focusWindow() == MainForm->windowHandle(); };
    if (active())
        return;
    MainForm->activateWindow();
    EXPECT_TRUE(WaitUntil(active));
}

// Runs `open` (which shows a dialog and may wait in it); once `shown` says
// the dialog is up, `inside` runs and the user presses Esc where the focus
// is, which closes it. A watchdog closes a dialog that stays.
void WhileDialogOpen(const std::function<void()> &open, const std::function<bool()> &shown,
                     const std::function<void()> &inside)
{
    bool done = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done || !shown())
            return;
        done = true;
        // A dialog embedded in the main window: the menu that opened it
        // closed.
        if (!QApplication::activeModalWidget())
            DesktopActivatesMainWindow();
        inside();
        if (QWidget *focus = QApplication::focusWidget())
            QTest::keyClick(focus, Qt::Key_Escape);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        if (ModalFormManager && !ModalFormManager->Done())
            ModalFormManager->CancelClick();
    });
    poll.start();
    watchdog.start(20000);
    open();
    EXPECT_TRUE(WaitUntil([&] { return done; }));
    DesktopActivatesMainWindow();
}

bool EmbeddedDialogShown()
{
    return ModalFormManager && ModalFormManager->isVisible();
}

struct TDialogCase {
    const char *Name;
    int Tab; // the page the dialog is opened from
    std::function<void()> Open;
};

const TDialogCase DialogCases[] = {
    {"about_box", tabEdit, [] { ClickExtrasItem("MenuItem_About"); }},
    {"settings_dialog", tabRun, [] { ClickExtrasItem("MenuItem_Settings"); }},
    {"help_text", tabConsole,
     [] { QTest::mouseClick(MainForm->ButtonHelpCons, Qt::LeftButton, {}, QPoint(5, 5)); }},
};

class ProjectKeysWithDialogs : public ProjectKeys, public ::testing::WithParamInterface<TDialogCase>
{
};

TEST_P(ProjectKeysWithDialogs, DoNothingWhileTheDialogIsOpenAndWorkOnceItIsClosed)
{
    const TDialogCase &c = GetParam();
    ClickTab(c.Tab);
    ASSERT_EQ(MainTabBar->TabIndex, c.Tab);
    ASSERT_TRUE(QFile::remove(Project()));
    WhileDialogOpen(c.Open, EmbeddedDialogShown, [this] {
        ASSERT_NO_FATAL_FAILURE(PressCtrl(Qt::Key_S));
        ASSERT_NO_FATAL_FAILURE(PressCtrl(Qt::Key_O));
        EXPECT_FALSE(QFile::exists(Project()));
        EXPECT_TRUE(OpenTitles.empty());
        EXPECT_TRUE(EmbeddedDialogShown());
    });
    EXPECT_FALSE(EmbeddedDialogShown());
    EXPECT_FALSE(QFile::exists(Project()));
    EXPECT_TRUE(OpenTitles.empty());

    ASSERT_NO_FATAL_FAILURE(ExpectCtrlSWrites(Project()));
    ASSERT_NO_FATAL_FAILURE(PressCtrl(Qt::Key_O));
    EXPECT_EQ(OpenTitles.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProjectKeysWithDialogs, ::testing::ValuesIn(DialogCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// While the progress window of a save shows, the keys start nothing; it
// gives the focus back when it goes, and then the keys pressed meanwhile run
// once each, before any key pressed after them: a save the user asked for
// is never lost.
TEST_F(ProjectKeys, DoNothingWhileTheProgressWindowShowsAndRunAfterIt)
{
    TFormLoadSave::PauseMs = 300;
    int saves = 0, opens = 0;
    const auto save = RunSheet->Hooks.SaveProject;
    const auto open = RunSheet->Hooks.OpenProject;
    RunSheet->Hooks.SaveProject = [&] {
        ++saves;
        save();
    };
    RunSheet->Hooks.OpenProject = [&] {
        ++opens;
        open();
    };
    ASSERT_NO_FATAL_FAILURE(ClickInstrument(Display()));
    QWidget *before = QApplication::focusWidget();
    ASSERT_EQ(before, CurrentSheet);
    bool pressed = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (pressed || !EmbeddedDialogShown())
            return;
        pressed = true;
        EXPECT_EQ(ModalFormManager->CurrentItem(), FormLoadSave->Item.get());
        ASSERT_NO_FATAL_FAILURE(PressCtrl(Qt::Key_S));
        ASSERT_NO_FATAL_FAILURE(PressCtrl(Qt::Key_O));
    });
    poll.start();
    ASSERT_NO_FATAL_FAILURE(ExpectCtrlSWrites(Project()));
    poll.stop();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(opens, 0);
    EXPECT_TRUE(OpenTitles.empty());
    EXPECT_FALSE(EmbeddedDialogShown());
    EXPECT_EQ(QApplication::focusWidget(), before);

    ASSERT_TRUE(QFile::remove(Project()));
    EXPECT_TRUE(WaitUntil([&] { return saves == 2 && opens == 1; }))
        << saves << " saves, " << opens << " opens";
    EXPECT_EQ(Count(ReadFile(Project()), "DWSHEET\n"), 3);
    // The arrows still move the selected instrument: the focus is back.
    const int left = Display()->GetLeft();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_TRUE(WaitUntil([&] { return Display()->GetLeft() == left / 10 * 10 + 10; }))
        << Display()->GetLeft();
    Settle(100);
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(opens, 1);
}

// A save under a name in a folder that does not exist ends in the error
// box; while it is open the keys do nothing, once the user closed it and
// made the folder, Ctrl+S saves there.
TEST_F(ProjectKeys, CtrlSWorksAfterASaveThatEndedInAnErrorBox)
{
    TFileHandling::Dialogs.ShowMessage = TFileHandling::StandardDialogs().ShowMessage;
    const QString folder = Dir.filePath(QStringLiteral("neu"));
    const QString file = folder + QStringLiteral("/p.dash");
    NextSave = file.toStdString();
    QString boxText;
    WhileDialogOpen(
        [] { QTest::mouseClick(MainForm->IconButtonSaveAs, Qt::LeftButton); },
        [] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr; },
        [&] {
            boxText = static_cast<QMessageBox *>(QApplication::activeModalWidget())->text();
            ASSERT_NO_FATAL_FAILURE(PressCtrl(Qt::Key_S));
            ASSERT_NO_FATAL_FAILURE(PressCtrl(Qt::Key_O));
            EXPECT_EQ(SaveDialogs, 1);
            EXPECT_TRUE(OpenTitles.empty());
        });
    EXPECT_EQ(boxText, QStringLiteral("Fehler beim Speichern: Datei kann nicht geöffnet werden."));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(ProjectFileName, file.toStdString());

    ASSERT_TRUE(QDir().mkpath(folder));
    SaveDialogs = 0;
    ASSERT_NO_FATAL_FAILURE(ExpectCtrlSWrites(file));
}

} // namespace
