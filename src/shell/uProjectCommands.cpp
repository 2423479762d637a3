#include "shell/uProjectCommands.h"

#include "core/uTerminal.h"
#include "elements/uDWControls.h"
#include "elements/uDialogSeam.h"
#include "elements/uIconButton.h"
#include "elements/uLangText.h"
#include "elements/uPlainText.h"
#include "elements/uSheet.h"
#include "elements/uTabBar.h"
#include "files/uFileLoad.h"
#include "files/uFileSet.h"
#include "files/uGlobalSettings.h"
#include "files/uPaths.h"
#include "files/uProjectGeneral.h"
#include "interfaces/uDWPort.h"
#include "shell/uFormLoadSave.h"
#include "shell/uMainForm.h"
#include "shell/uRunSheet.h"
#include "shell/uSettingsDialog.h"
#include "shell/uSheetTabs.h"
#include "shell/uStartup.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScrollBar>

std::unique_ptr<TFileHandling> FileHandling;
TProjectDialogs TFileHandling::Dialogs = TFileHandling::StandardDialogs();
TProjectCommandHooks TFileHandling::Hooks;
TCmdLineOptions TCmdArgs::Options;
TCmdArgs::THooks TCmdArgs::Hooks;

namespace
{

QString OpenErrorText()
{
    return RegisterLangText("ufilehandling.sfilemsgopenerror", "Fehler beim Öffnen der Datei.");
}

QString SaveErrorText()
{
    return RegisterLangText("ufilehandling.sfilemsgsaveerror",
                            "Fehler beim Speichern: Datei kann nicht geöffnet werden.");
}

void SelectMainTab(int index)
{
    if (MainTabBar)
        MainTabBar->SetTabIndex(index);
}

// The sections the saver writes after the general section.
void CollectInterfaces(std::vector<TProjectItem> &items)
{
    for (TDWPort *p : TDWPort::PortList)
        items.push_back({p->FileSet, p, true, true});
}

void CollectSheets(std::vector<TProjectItem> &items)
{
    for (TSheet *s : SheetList) {
        items.push_back({SheetFileSet, s, false, true});
        for (TDWElement *e : s->Elements)
            items.push_back({e->FileSet, e, true, !e->Embedded});
    }
}

// An option whose value stays with the general settings and that the main
// window shows: `show` puts a new value on the window's control (when both
// exist). An owner that registered its own accessors first keeps them.
template <typename T, typename F>
void BindKeptOption(TGeneralOption<T> &option, T TProjectGeneralSettings::TKept::*field, F show)
{
    if (option.Set)
        return;
    TProjectGeneralSettings *g = TProjectGeneralSettings::Instance();
    option.Get = [g, field] { return g->Kept.*field; };
    option.Set = [g, field, show](const T &v) {
        g->Kept.*field = v;
        if (MainForm)
            show(*MainForm, v);
    };
}

// The general options that live on the main window, unless their owner
// registered its own accessors first.
void BindGeneralOptions()
{
    TProjectGeneralSettings *g = TProjectGeneralSettings::Instance();
    if (!g)
        return;
    if (!g->ShowCompileState.Set) {
        g->ShowCompileState.Get = [] { return TDWElement::CompileStateOption; };
        g->ShowCompileState.Set = [](const bool &b) {
            TDWElement::CompileStateOption = b;
            if (MainForm && MainForm->CheckBoxCompileState)
                MainForm->CheckBoxCompileState->setChecked(b);
        };
    }
    using K = TProjectGeneralSettings::TKept;
    BindKeptOption(g->ConsoleActive, &K::ConsoleActive, [](TMainForm &f, bool b) {
        if (f.CheckBoxConsActive)
            f.CheckBoxConsActive->setChecked(b);
    });
    BindKeptOption(g->ConsoleRecActive, &K::ConsoleRecActive, [](TMainForm &f, bool b) {
        if (f.CheckBoxConsRec)
            f.CheckBoxConsRec->setChecked(b);
    });
    BindKeptOption(g->ConsoleFont, &K::ConsoleFont, [](TMainForm &f, const TDWFont &font) {
        if (f.ConsFontColor)
            f.ConsFontColor->SetBrushColor(font.Color);
    });
    BindKeptOption(g->ConsoleBackColor, &K::ConsoleBackColor, [](TMainForm &f, TColor c) {
        if (f.ConsBackColor)
            f.ConsBackColor->SetBrushColor(c);
    });
}

// Set while a load keeps the visible tab strip hidden.
bool StripHiddenByLoad = false;

void BindFileLoad()
{
    TFileLoad::SetCollector("interfaces", CollectInterfaces);
    TFileLoad::SetCollector("sheets", CollectSheets);
    TFileLoad::Hooks.EndPropertyEdit = [] {
        if (SheetHooks.HidePropertyEditor)
            SheetHooks.HidePropertyEditor();
    };
    // The sheets and the tab strip stay hidden while a load reads: Qt checks
    // a shown widget that moves or is raised against each of its siblings,
    // which a load would do for each instrument and each tab.
    TFileLoad::Hooks.BeginLoad = [] {
        if (RunSheet)
            RunSheet->setUpdatesEnabled(false);
        TSheet::HideWhileLoading();
        StripHiddenByLoad = SheetTabs && !SheetTabs->isHidden();
        if (StripHiddenByLoad)
            SheetTabs->hide();
    };
    // The handles follow their instruments' bounds during the load; their
    // pictures are taken once it is over (ShowLoadedProject, or a handle's
    // first paint afterwards).
    TFileLoad::Hooks.EndLoad = [] {
        // The project is shown on its first sheet (ShowLoadedProject): that
        // one is chosen while the sheets are still held hidden, so the load's
        // end shows it, in steps, and no other sheet is shown first.
        TSheet::SelectSheetTab(0);
        TSheet::ShowLoaded([] {
            if (RunSheet)
                RunSheet->setUpdatesEnabled(true);
        });
        if (StripHiddenByLoad && SheetTabs)
            SheetTabs->show();
        StripHiddenByLoad = false;
    };
    TFileLoad::Hooks.ShowMessage = [](const std::string &text) {
        if (TFileHandling::Dialogs.ShowMessage)
            TFileHandling::Dialogs.ShowMessage(QString::fromStdString(text));
    };
}

// File names that the property editor stores are made relative to the project
// directory, and the pictures of the sheets are loaded against it.
void BindProjectPaths()
{
    ProjectPathHooks.ProjectDir = [] { return ProjectDir; };
    ProjectPathHooks.MakeRelativePath = [](const std::string &p) { return MakeRelativePath(p); };
    SheetHooks.MakeAbsolutePath = [](const std::string &p) { return MakeAbsolutePath(p); };
}

void BindMainWindow()
{
    if (MainForm) {
        QObject::connect(MainForm->IconButtonNeu, &TIconButton::clicked, MainForm, [] {
            if (FileHandling)
                FileHandling->NewProject();
        });
        QObject::connect(MainForm->IconButtonOeffnen, &TIconButton::clicked, MainForm, [] {
            if (FileHandling)
                FileHandling->OpenProject();
        });
        QObject::connect(MainForm->IconButtonSaveAs, &TIconButton::clicked, MainForm, [] {
            if (FileHandling)
                FileHandling->SaveProjectAs();
        });
        QObject::connect(MainForm->IconButtonSave, &TIconButton::clicked, MainForm, [] {
            if (FileHandling)
                FileHandling->SaveProject();
        });
        if (QAction *settings = MainForm->ExtrasItem("MenuItem_Settings"))
            QObject::connect(settings, &QAction::triggered, MainForm, [] {
                if (FormGlobalSettings)
                    FormGlobalSettings->Execute();
            });
    }
    if (RunSheet) {
        RunSheet->Hooks.SaveProject = [] {
            if (FileHandling)
                FileHandling->SaveProject();
        };
        RunSheet->Hooks.OpenProject = [] {
            if (FileHandling)
                FileHandling->OpenProject();
        };
    }
}

// The file dialog of a project file: its title, the folder it starts in,
// project files only.
TFileDialogData ProjectFileDialog(const QString &title, const std::string &dir)
{
    TFileDialogData f;
    f.Title = title;
    f.Filter = QStringLiteral("Dashwerk Projekt|*.dash|");
    f.InitialDir = dir;
    return f;
}

} // namespace

// ---- TFileHandling -----------------------------------------------------------------

TFileHandling::TFileHandling()
{
    OpenDialogDir = QDir::currentPath().toStdString();
    SaveDialogDir = OpenDialogDir;
}

TProjectDialogs TFileHandling::StandardDialogs()
{
    TProjectDialogs d;
    d.OpenFile = [](const QString &title, const std::string &dir) -> std::string {
        TFileDialogData f = ProjectFileDialog(title, dir);
        f.MustExist = true;
        return ExecFileDialog(RunSheet, f) ? f.FileName : std::string();
    };
    d.SaveFile = [](const QString &title, const std::string &dir) -> std::string {
        TFileDialogData f = ProjectFileDialog(title, dir);
        f.Save = true;
        f.DefaultSuffix = QStringLiteral("dash");
        // The project's own save asks nothing before it replaces a file.
        f.ConfirmOverwrite = false;
        return ExecFileDialog(RunSheet, f) ? f.FileName : std::string();
    };
    d.ShowMessage = [](const QString &text) {
        ShowPlainMessage(MainForm, QMessageBox::NoIcon, QString::fromLatin1("Dashwerk"), text);
    };
    return d;
}

void TFileHandling::SetWindowTitle(bool withName)
{
    if (MainForm)
        MainForm->setWindowTitle(
            PlainWindowTitle(QString::fromStdString(ProjectWindowTitle(withName))));
}

void TFileHandling::EndPropertyEdit()
{
    if (Hooks.EndPropertyEdit)
        Hooks.EndPropertyEdit();
    else if (SheetHooks.HidePropertyEditor)
        SheetHooks.HidePropertyEditor();
}

void TFileHandling::HidePropertyEditor()
{
    EndPropertyEdit();
    if (Hooks.HidePropertyEditor)
        Hooks.HidePropertyEditor();
}

void TFileHandling::ShowError(const QString &text)
{
    if (Dialogs.ShowMessage)
        Dialogs.ShowMessage(text);
}

void TFileHandling::NewProject()
{
    // Nothing may free what a running load or save uses; once the program
    // is ending nothing is freed any more.
    if (ProjectLoading || ProjectSaving || TerminationRequested.load())
        return;
    Terminal.Disconnect();
    if (SheetHooks.ClearSelection)
        SheetHooks.ClearSelection();
    HidePropertyEditor();
    // The shown sheet's instruments are hidden and freed in steps with
    // event passes while it stays shown (a close or a signal meanwhile ends
    // the program); the emptied sheet then hides at once.
    if (CurrentSheet)
        CurrentSheet->EmptyInSteps();
    if (TerminationRequested.load())
        return;
    TDWPort::FreeAll();
    // Freed in steps with event passes (the window is painted, a close is
    // taken; what a pass would start waits for the end of this step). A
    // close or a signal meanwhile ends the program: the sheets and
    // instruments not yet freed go with the process (freeing many takes
    // seconds).
    for (int i = static_cast<int>(SheetList.size()) - 1; i >= 1; --i) {
        SheetList[static_cast<std::size_t>(i)]->ClearElements(TClearing::InSteps);
        if (TerminationRequested.load())
            return;
        TSheet::SheetDelete(i);
    }
    TSheet *first = SheetList.empty() ? nullptr : SheetList.front();
    if (first) {
        first->ClearElements(TClearing::InSteps);
        if (TerminationRequested.load())
            return;
        if (Hooks.ClearSheetTabs)
            Hooks.ClearSheetTabs();
        else
            first->SetName("Blatt 1");
        CurrentSheet = first;
        first->Background.Reset();
        first->show();
        TSheet::UpdateTabColor();
    }
    SheetReuseFirst = true;
    ProjectFileName.clear();
    SelectMainTab(tabEdit);
    SetWindowTitle(false);
}

bool TFileHandling::LoadProjectFile(const std::string &fileName)
{
    NewProject();
    ProjectFileName = fileName;
    ProjectDir = ExtractDir(fileName);
    return TFileLoad::LoadProject();
}

void TFileHandling::ShowLoadedProject()
{
    // The program is ending (a SIGTERM after the file was read): nothing is
    // to be shown any more.
    if (TerminationRequested.load())
        return;
    // Every loaded sheet starts at its top left corner; a sheet reused from
    // the project before would keep that one's place. (First, so that the
    // pictures are taken of what is then in view.)
    for (TSheet *sheet : SheetList) {
        sheet->horizontalScrollBar()->setValue(0);
        sheet->verticalScrollBar()->setValue(0);
    }
    // Whatever this shows (the edit page, the first sheet, the handles'
    // pictures) is painted with one repaint of the view.
    TSheet::ShowMany([this] {
        SelectMainTab(tabEdit);
        const TSheet *loadedLast = CurrentSheet;
        TSheet::SelectSheetTab(0);
        SetWindowTitle(true);
        // The load took no pictures. Choosing another sheet took that
        // sheet's; choosing the page and the sheet that were current
        // already takes none.
        if (CurrentSheet && CurrentSheet == loadedLast && SheetHooks.UpdateEditComps)
            SheetHooks.UpdateEditComps(CurrentSheet);
        // The edit overlay lies above the loaded instruments.
        if (CurrentSheet && CurrentSheet->EditPanel) {
            CurrentSheet->EditPanel->lower();
            CurrentSheet->EditPanel->raise();
        }
    });
    // The keyboard focus goes to the sheet shown, as after a click on it:
    // the load hid the sheets, and Qt handed a focus they had on to the next
    // widget in the tab order (a ribbon button) or left it on a hidden one.
    if (CurrentSheet && MainForm && CurrentSheet->isVisibleTo(MainForm))
        CurrentSheet->setFocus(Qt::OtherFocusReason);
}

void TFileHandling::OpenProject()
{
    if (ProjectLoading || ProjectSaving || !Dialogs.OpenFile)
        return;
    const std::string name =
        Dialogs.OpenFile(RegisterLangText("ufilehandling.sfileopen", "Öffnen"), OpenDialogDir);
    if (name.empty())
        return;
    const bool loaded = LoadProjectFile(name);
    // The program is ending (the load may have been cut short): nothing
    // more is shown.
    if (TerminationRequested.load())
        return;
    if (!loaded)
        ShowError(OpenErrorText());
    ShowLoadedProject();
}

void TFileHandling::SaveProjectAs()
{
    // The value typed last into the property editor is saved as well.
    EndPropertyEdit();
    const std::string name =
        Dialogs.SaveFile
            ? Dialogs.SaveFile(RegisterLangText("ufilehandling.sfilesave", "Speichern unter"),
                               SaveDialogDir)
            : std::string();
    if (!name.empty()) {
        ProjectFileName = name;
        ProjectDir = ExtractDir(name);
        const bool ok = TFileLoad::SaveProject();
        SetWindowTitle(true);
        if (!ok)
            ShowError(SaveErrorText());
    }
    HidePropertyEditor();
}

void TFileHandling::SaveProject()
{
    EndPropertyEdit();
    if (ProjectFileName.empty()) {
        SaveProjectAs();
        return;
    }
    if (!TFileLoad::SaveProject())
        ShowError(SaveErrorText());
    EndPropertyEdit();
}

void TFileHandling::LangUpdate()
{
    SetWindowTitle(!ProjectFileName.empty());
}

void TFileHandling::Init()
{
    FileHandling = std::make_unique<TFileHandling>();
    BindGeneralOptions();
    BindFileLoad();
    BindProjectPaths();
    BindMainWindow();
    TGlobalSettings::Hooks.SetDialogDir = [](const std::string &dir) {
        if (FileHandling) {
            FileHandling->OpenDialogDir = dir;
            FileHandling->SaveDialogDir = dir;
        }
    };
}

// ---- start-up ------------------------------------------------------------------------

void ApplyOnStart()
{
    if (!GlobalSettings || !FileHandling)
        return;
    if (!GlobalSettings->AutoLoadProject) {
        ProjectFileName.clear();
    } else if (!ProjectFileName.empty()) {
        const std::string name = ProjectFileName;
        FileHandling->NewProject();
        ProjectFileName = name;
        if (TFileLoad::LoadProject()) {
            // The program is ending (the load may have been cut short): it
            // keeps the name for the settings and shows nothing more.
            if (TerminationRequested.load())
                return;
            FileHandling->ShowLoadedProject(); // on its first sheet, as Open does
        } else {
            ProjectFileName.clear();
            FileHandling->NewProject();
        }
    }
    if (GlobalSettings->StartInRunMode)
        SelectMainTab(tabRun);
}

void TCmdArgs::Proceed()
{
    std::vector<std::string> args;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i)
        args.push_back(all[i].toStdString());
    Proceed(args);
}

void TCmdArgs::Proceed(const std::vector<std::string> &args)
{
    Options = ParseCmdLine(args);
    const TCmdLineOptions &o = Options;
    if (!o.Any)
        return;
    if (!o.Language.empty()) {
        LanguageCode = o.Language;
        const auto &switchLanguage =
            Hooks.SetLanguage ? Hooks.SetLanguage : TGlobalSettings::Hooks.SwitchLanguage;
        if (switchLanguage)
            switchLanguage(o.Language);
    }
    if (o.WindowMaximized && Hooks.WindowMaximized)
        Hooks.WindowMaximized();
    if (o.WindowMinimized && Hooks.WindowMinimized)
        Hooks.WindowMinimized();
    if (o.FullScreen && Hooks.FullScreen)
        Hooks.FullScreen();
    if (o.FullWindow && Hooks.FullWindow)
        Hooks.FullWindow();
    // The program is ending (a close or a signal taken while the window
    // modes let events run): no project is cleared or loaded any more.
    if (o.FirstIsOption || TerminationRequested.load())
        return;

    if (!o.ProjectArg.empty() && FileHandling) {
        const std::string file =
            CmdLineProjectFile(o.ProjectArg, QDir::currentPath().toStdString());
        const bool loaded = FileHandling->LoadProjectFile(file);
        // The program is ending (a signal during the load, or during the
        // pause after it): nothing more is shown, and above all nothing is
        // connected after the close disconnected.
        if (TerminationRequested.load())
            return;
        if (!loaded && TFileHandling::Dialogs.ShowMessage)
            TFileHandling::Dialogs.ShowMessage(QStringLiteral("Fehler beim Öffnen der Datei \"%1\"")
                                                   .arg(QString::fromStdString(ProjectFileName)));
        FileHandling->ShowLoadedProject();
    }
    if (o.MinimizedStart) {
        SelectMainTab(tabRun);
        if (Hooks.TrayStart)
            Hooks.TrayStart();
    }
    if (o.RunMode)
        SelectMainTab(tabRun);
    // Connect itself looks at the flag again after each pass of the event
    // loop it makes, and before it opens or starts anything.
    if (o.Connect && !TerminationRequested.load()) {
        SelectMainTab(tabRun);
        Terminal.Connect();
    }
}

// ---- the steps of the start-up and shutdown ---------------------------------------

namespace
{

// The settings file was looked at in this run (read, or found missing or
// unreadable). A close that comes before (a SIGTERM at the very start)
// writes nothing: the file would get the defaults in place of what it holds.
bool SettingsRead = false;

void LoadSettingsStep()
{
    TSettingLoad::LoadSettings();
    SettingsRead = true;
}

void CommandLineStep()
{
    TCmdArgs::Proceed();
}

void SaveSettingsStep()
{
    if (!SettingsRead)
        return;
    // Closing is always allowed and asks nothing: a failed write leaves the
    // old file and is reported on the error output by SaveSettings, which
    // also leaves a file alone that was there but could not be read.
    (void)TSettingLoad::SaveSettings();
}

void ProjectFilesDone()
{
    SettingsRead = false;
    FileHandling.reset();
    TGlobalSettings::Hooks.SetDialogDir = nullptr;
}

const bool StepsRegistered = [] {
    const auto init = TStartupPhase::GlobalInit;
    AddStartupStep(init, {19, "settings dialog", &TFormGlobalSettings::Init});
    AddStartupStep(init, {20, "load/save window", &TFormLoadSave::Init});
    AddStartupStep(init, {21, "project sections", &TFileLoad::Init});
    AddStartupStep(init, {23, "general section", &TProjectGeneralSettings::Init});
    AddStartupStep(init, {27, "global settings", &TGlobalSettings::Init});
    AddStartupStep(init, {32, "file handling", &TFileHandling::Init});
    const auto second = TStartupPhase::SecondInit;
    AddStartupStep(second, {4, "settings file", LoadSettingsStep});
    AddStartupStep(second, {5, "start-up settings", ApplyOnStart});
    AddStartupStep(second, {6, "command line", CommandLineStep});
    AddStartupStep(TStartupPhase::Close, {2, "write settings", SaveSettingsStep});
    AddStartupStep(TStartupPhase::Done, {1, "project files", ProjectFilesDone});
    return true;
}();

} // namespace
