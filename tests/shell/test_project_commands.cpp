// The project commands in the running main window: new, open, save and save
// as with their dialogs and messages, the window title, the progress window,
// the settings dialog, the start-up settings and the command line.

#include "test_files.h"
#include "test_wait.h"

#include "core/uNumText.h"
#include "core/uTerminal.h"
#include "elements/uDWControls.h"
#include "elements/uDialogSeam.h"
#include "elements/uIconButton.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "elements/uRibbonButton.h"
#include "elements/uSheet.h"
#include "elements/uTabBar.h"
#include "files/uFileLoad.h"
#include "files/uFileSet.h"
#include "files/uGlobalSettings.h"
#include "files/uLineIO.h"
#include "files/uPaths.h"
#include "files/uProjectGeneral.h"
#include "interfaces/uComPort.h"
#include "interfaces/uDWPort.h"
#include "interfaces/uTCPConnectionPort.h"
#include "interfaces/uTCPServerPort.h"
#include "interfaces/uUDPPort.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uFormLoadSave.h"
#include "shell/uMainForm.h"
#include "shell/uProjectCommands.h"
#include "shell/uRunSheet.h"
#include "shell/uSettingsDialog.h"
#include "shell/uSheetTabs.h"
#include "shell/uStartup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Readable texts in failure messages.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of the bytes allocated and not yet freed.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace
{

// Bytes of the heap in use now.
std::size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    // Under the address sanitizer, its own count of live bytes is used in place of glibc's
    // figures. Only the difference between two readings matters, so the absolute level need not be
    // exact.
    return __sanitizer_get_current_allocated_bytes();
#else
    // uordblks is glibc's figure for the bytes held in allocated chunks. The leak test reads it
    // before and after a batch of loads and compares the two values.
    return mallinfo2().uordblks;
#endif
}

// ---- a test instrument with its own section --------------------------------------

// Called by the name getter while a project is written, and by the name
// setter while one is read.
std::function<void()> WhileWriting;
// TearDown clears both hooks. A lambda that captured a finished test's locals can therefore never
// run during a later test.
std::function<void()> WhileReading;

// A small instrument with its own project section. The tests use it to see what saving writes and
// to get called back in the middle of a write or a read.
class TPrjGauge : public TDWElement
{
public:
    // Starts out null and is set once by DeclareGauge. Nothing in this file resets it, so the
    // section stays registered for every later test in the process.
    static TFLSet *Set;
    explicit TPrjGauge(QWidget *owner) : TDWElement(owner)
    {
        // The section and the type name are set here so that every gauge, whether made by AddGauge
        // or by the loader, is written under the same section.
        TypeName = "DWPrjGauge";
        InputKind = ikExpression;
        FileSet = Set;
        resize(100, 40);
    }
    double Level = 0;
    // Counts BeforeCompile calls, so a test can check that the run page compiled the instrument
    // exactly once.
    int Compiles = 0;
    void BeforeCompile() override { ++Compiles; }
};
TFLSet *TPrjGauge::Set = nullptr;

// Casts a file object back to a gauge for the field accessors. They take for granted that every
// object handed to them belongs to this section.
TPrjGauge *Gauge(TFileObject *o)
{
    return ObjAs<TPrjGauge>(o);
}

// Registers the gauge section and its four fields. SetUp calls this for every test, and the early
// return stops a second registration once the static set exists.
void DeclareGauge()
{
    if (TPrjGauge::Set)
        return;
    // The factory builds each gauge that a load reads on whatever sheet is current when it is
    // called. Gauges therefore go onto the sheet the loader has selected at that point.
    TPrjGauge::Set = TFLSet::Create(
        "DWPRJGAUGE", [] { return static_cast<TFileObject *>(new TPrjGauge(CurrentSheet)); });
    // Only the name field calls the test hooks. This gives a test one moment inside every write of
    // a gauge, and one inside every read, to inspect the progress window and the sheets.
    TFLEString::Create(
        "name",
        [](TFileObject *o) {
            if (WhileWriting)
                WhileWriting();
            return Gauge(o)->GetDenom();
        },
        [](TFileObject *o, const std::string &v) {
            if (WhileReading)
                WhileReading();
            Gauge(o)->SetDenom(v);
        });
    TFLEString::Create(
        "source", [](TFileObject *o) { return Gauge(o)->GetSource(); },
        [](TFileObject *o, const std::string &v) { Gauge(o)->SetSource(v); });
    // The left field is read and written through the widget's own position. The round-trip test
    // can therefore check it with GetLeft on the reloaded gauge.
    TFLEInteger::Create(
        "left", [](TFileObject *o) { return Gauge(o)->GetLeft(); },
        [](TFileObject *o, const int &v) { Gauge(o)->SetLeft(v); });
    // Level adds a real-number field to the section, so the writer and reader also handle that
    // kind.
    TFLEReal::Create(
        "level", [](TFileObject *o) { return Gauge(o)->Level; },
        [](TFileObject *o, const double &v) { Gauge(o)->Level = v; });
}

// Each gauge gets a source and its own left edge. After a reload, names, sources and positions can
// all be told apart; for example, Strom is expected back at left 50.
TPrjGauge *AddGauge(const std::string &name, int left = 10)
{
    auto *g = new TPrjGauge(CurrentSheet);
    g->SetDenom(name);
    g->SetSource("#1");
    g->SetLeft(left);
    return g;
}

// Compares each step's name in full with the wanted name, so one name that only starts like
// another does not count as a match.
bool HasStep(TStartupPhase phase, const char *name)
{
    for (const TStartupStep &s : StartupSteps(phase))
        if (std::string(s.Name) == name)
            return true;
    return false;
}

class ProjectCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // Settings are read from and written to a file inside the temporary folder. This is set
        // before the main form and GlobalInit so no step sees the default path.
        TSettingLoad::FileNameOverride = Path("dashwerk.settings").toStdString();
        // Without this, Qt would quit the event loop as soon as the last visible window closed,
        // for instance a dialog, while the test still needs it.
        QApplication::setQuitOnLastWindowClosed(false);
        // A short pause keeps the tests fast. TearDown puts back 200 so other suites see the
        // normal value.
        TFormLoadSave::PauseMs = 20;
        new TMainForm;
        GlobalInit();
        DeclareGauge();
        // The open dialog is replaced by a recorder. It logs the title and the start folder and
        // answers with NextOpen; an empty string acts as a cancel, as the open test shows.
        TFileHandling::Dialogs.OpenFile = [this](const QString &title, const std::string &dir) {
            DialogTitles.push_back(title);
            DialogDirs.push_back(dir);
            return NextOpen;
        };
        // The save dialog works the same way and answers with NextSave. The tests can then compare
        // the exact titles and folders each command asked for.
        TFileHandling::Dialogs.SaveFile = [this](const QString &title, const std::string &dir) {
            DialogTitles.push_back(title);
            DialogDirs.push_back(dir);
            return NextSave;
        };
        // Messages are collected instead of being shown, so no modal box blocks the test and the
        // exact wording can be compared.
        TFileHandling::Dialogs.ShowMessage = [this](const QString &text) {
            Messages.push_back(text);
        };
        MainForm->show();
        // The window has to be exposed before the second start-up phase. That phase runs in the
        // first pass of the event loop and is awaited just below.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
        // The first pass of the event loop has run the rest of the start-up.
        ASSERT_TRUE(WaitUntil([] { return !TGlobal::SecondInitPending(); }));
    }

    void TearDown() override
    {
        // Puts the real dialogs back and clears every hook before GlobalDone. Lambdas that
        // captured this fixture must not be reached once it is gone.
        TFileHandling::Dialogs = TFileHandling::StandardDialogs();
        TFileHandling::Hooks = {};
        TCmdArgs::Hooks = {};
        TGlobalSettings::Hooks.SwitchLanguage = nullptr;
        WhileWriting = nullptr;
        WhileReading = nullptr;
        // Some tests change the working folder, so the folder saved when the fixture was built is
        // restored before the globals are torn down.
        QDir::setCurrent(SavedCwd);
        GlobalDone();
        TDWPort::FreeAll();
        TSettingLoad::FileNameOverride.clear();
        // The project name and folder are globals that outlive the window. They are emptied so the
        // next test starts with no project.
        ProjectFileName.clear();
        ProjectDir.clear();
        TFormLoadSave::PauseMs = 200;
    }

    QString Path(const char *name) const { return Dir.filePath(QString::fromUtf8(name)); }
    std::string PathS(const char *name) const { return Path(name).toStdString(); }
    std::string Title() const { return MainForm->windowTitle().toStdString(); }

    QTemporaryDir Dir;
    // Captured when the fixture is constructed, which is before any test body calls
    // QDir::setCurrent.
    QString SavedCwd = QDir::currentPath();
    std::string NextOpen, NextSave;
    std::vector<QString> DialogTitles;
    std::vector<std::string> DialogDirs;
    std::vector<QString> Messages;
};

} // namespace

TEST(ProjectStartup, StepsTakeTheirPlaces)
{
    EXPECT_TRUE(HasStep(TStartupPhase::GlobalInit, "settings dialog"));
    EXPECT_TRUE(HasStep(TStartupPhase::GlobalInit, "file handling"));
    EXPECT_TRUE(HasStep(TStartupPhase::SecondInit, "command line"));
    EXPECT_TRUE(HasStep(TStartupPhase::Close, "write settings"));
    // Their order among the steps of the other units.
    std::vector<std::string> names;
    // The names are collected in the order the phase runs them.
    for (const TStartupStep &s : StartupSteps(TStartupPhase::GlobalInit))
        names.push_back(s.Name);
    // Gives a step's index in the list. A missing name gives the list's size, so a missing step
    // fails a check where it is expected to come first.
    auto at = [&](const char *n) {
        return std::find(names.begin(), names.end(), n) - names.begin();
    };
    EXPECT_LT(at("About box"), at("settings dialog"));
    EXPECT_LT(at("settings dialog"), at("load/save window"));
    EXPECT_LT(at("project sections"), at("sheet section"));
    EXPECT_LT(at("sheet section"), at("general section"));
    EXPECT_LT(at("general section"), at("interface sections"));
    EXPECT_LT(at("refresh list"), at("global settings"));
    EXPECT_LT(at("global settings"), at("expression tables"));
    EXPECT_LT(at("channel hub"), at("file handling"));
    EXPECT_LT(at("file handling"), at("options"));
}

TEST_F(ProjectCommands, AFreshStartHoldsCom5AndANewProjectDoesNot)
{
    // A fresh start shows the bare program title and holds the single COM port that was created at
    // start-up.
    EXPECT_EQ(Title(), "Dashwerk");
    ASSERT_EQ(TDWPort::PortList.size(), 1u);

    NextSave = PathS("anlage.dash");
    FileHandling->SaveProjectAs();
    EXPECT_TRUE(Messages.empty());
    // Save as always asks for a name, even when the project has none yet. Exactly one dialog with
    // the save-as title must appear.
    EXPECT_EQ(DialogTitles, std::vector<QString>{QStringLiteral("Speichern unter")});
    EXPECT_EQ(Title(), "anlage - Dashwerk");
    // ProjectDir is kept with a trailing slash, and relative picture names depend on that.
    EXPECT_EQ(ProjectDir, Dir.path().toStdString() + "/");
    const std::string text = ReadFile(Path("anlage.dash"));
    // rfind with a start position of 0 can only match at the very beginning. The file therefore
    // has to open with the general section and its version.
    EXPECT_EQ(text.rfind("DWGENERAL\nversion \"V1.6\"\n", 0), 0u) << text;
    EXPECT_NE(text.find("DWCOMPORT\ndisabled false\nport \"COM5\"\nbaudrate 115200\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("DWSHEET\n"), std::string::npos);

    // NewProject removes every port, forgets the name, resets the title and returns to the edit
    // tab.
    FileHandling->NewProject();
    EXPECT_TRUE(TDWPort::PortList.empty());
    EXPECT_TRUE(ProjectFileName.empty());
    EXPECT_EQ(Title(), "Dashwerk");
    EXPECT_EQ(MainTabBar->TabIndex, tabEdit);
    NextSave = PathS("leer.dash");
    // The project has no name here, so SaveProject falls back to the save dialog, which answers
    // with the second file.
    FileHandling->SaveProject(); // no name yet: asks for one
    const std::string empty = ReadFile(Path("leer.dash"));
    EXPECT_EQ(empty.find("DWCOMPORT"), std::string::npos) << empty;
    EXPECT_EQ(Title(), "leer - Dashwerk");
}

TEST_F(ProjectCommands, ThreeSheetsRoundTripByteForByte)
{
    FileHandling->NewProject();
    AddGauge("Druck", 10);
    AddGauge("Temperatur", 120);
    TSheet::AddSheetTab();
    TSheet::SelectSheetTab(1);
    ASSERT_EQ(CurrentSheet, SheetList[1]);
    CurrentSheet->SetName("Pumpen");
    CurrentSheet->Background.SetBckColor(0x00FF00);
    AddGauge("Pumpe 1", 30);
    TSheet::AddSheetTab();
    TSheet::SelectSheetTab(2);
    CurrentSheet->SetName("Netz");
    AddGauge("Spannung", 40);
    AddGauge("Strom", 50);
    AddGauge("Leistung", 60);
    // Switched off before saving so the file records it, then switched back on before reopening.
    // The load is what must turn it off again.
    MainForm->CheckBoxCompileState->setChecked(false);
    // One interface of every kind.
    TComPort::PortCreate()->Baudrate = 9600;
    // One port of each kind, each with one non-default field, so the reload can tell them apart by
    // both type and value.
    TUDPPort::PortCreate()->ClientPort = "16000";
    TTCPServer::PortCreate()->SetFilterActive(true);
    TTCPConnection::PortCreate()->SetAutoReconnect(true);

    NextSave = PathS("drei.dash");
    FileHandling->SaveProjectAs();
    ASSERT_TRUE(Messages.empty());
    const std::string first = ReadFile(Path("drei.dash"));
    EXPECT_NE(first.find("showCompileState false\n"), std::string::npos);
    std::vector<std::string> tags;
    // Lines that start with a capital D are the section tags, since field names start in lower
    // case. The expected order is: general, ports in creation order, then each sheet followed by
    // its gauges.
    for (const std::string &line : SplitLines(first))
        if (!line.empty() && line[0] == 'D')
            tags.push_back(line);
    EXPECT_EQ(tags, (std::vector<std::string>{"DWGENERAL", "DWCOMPORT", "DWUDPPORT", "DWTCPSERVER",
                                              "DWTCPCONNECTION", "DWSHEET", "DWPRJGAUGE",
                                              "DWPRJGAUGE", "DWSHEET", "DWPRJGAUGE", "DWSHEET",
                                              "DWPRJGAUGE", "DWPRJGAUGE", "DWPRJGAUGE"}));

    MainForm->CheckBoxCompileState->setChecked(true);
    NextOpen = PathS("drei.dash");
    FileHandling->OpenProject();
    ASSERT_TRUE(Messages.empty());
    EXPECT_FALSE(MainForm->CheckBoxCompileState->isChecked());
    EXPECT_FALSE(TDWElement::CompileStateOption);
    // The ports come back in the order they were saved, so each index matches its kind in the
    // dynamic_cast checks below.
    ASSERT_EQ(TDWPort::PortList.size(), 4u);
    EXPECT_EQ(dynamic_cast<TComPort &>(*TDWPort::PortList[0]).Baudrate, 9600);
    EXPECT_EQ(dynamic_cast<TUDPPort &>(*TDWPort::PortList[1]).ClientPort, "16000");
    EXPECT_TRUE(dynamic_cast<TTCPServer &>(*TDWPort::PortList[2]).GetFilterActive());
    EXPECT_TRUE(dynamic_cast<TTCPConnection &>(*TDWPort::PortList[3]).GetAutoReconnect());
    ASSERT_EQ(SheetList.size(), 3u);
    const std::vector<std::vector<std::string>> names = {
        {"Druck", "Temperatur"}, {"Pumpe 1"}, {"Spannung", "Strom", "Leistung"}};
    for (std::size_t s = 0; s < 3; ++s) {
        ASSERT_EQ(SheetList[s]->Elements.size(), names[s].size()) << s;
        for (std::size_t e = 0; e < names[s].size(); ++e)
            EXPECT_EQ(SheetList[s]->Elements[e]->GetDenom(), names[s][e]);
    }
    EXPECT_EQ(SheetList[1]->GetName(), "Pumpen");
    EXPECT_EQ(SheetList[1]->Background.GetBckColor(), 0x00FF00u);
    EXPECT_EQ(SheetList[2]->Elements[1]->GetLeft(), 50);
    // The first sheet is shown on the edit page, the title names the file.
    EXPECT_EQ(CurrentSheet, SheetList[0]);
    // Opening always shows the edit page, with the first sheet current, whichever sheet was shown
    // before.
    EXPECT_EQ(MainTabBar->TabIndex, tabEdit);
    EXPECT_EQ(Title(), "drei - Dashwerk");

    NextSave = PathS("zwei.dash");
    FileHandling->SaveProjectAs();
    // The reloaded project saved under a new name must give exactly the same bytes, so a load
    // followed by a save loses nothing.
    EXPECT_EQ(ReadFile(Path("zwei.dash")), first);
}

TEST_F(ProjectCommands, PartsAreCountedButNotWrittenAndClasslessInstrumentsReported)
{
    FileHandling->NewProject();
    AddGauge("Haupt");
    auto *part = new TPrjGauge(CurrentSheet);
    part->SetDenom("Teil");
    // An embedded gauge is not written. The plain TDWElement has no section set, so its write is
    // refused with the one message below.
    part->Embedded = true;
    auto *stray = new TDWElement(CurrentSheet); // a class without section
    stray->SetDenom("ohne Klasse");
    NextSave = PathS("teile.dash");
    FileHandling->SaveProjectAs();
    const std::string text = ReadFile(Path("teile.dash"));
    EXPECT_NE(text.find("name \"Haupt\""), std::string::npos);
    EXPECT_EQ(text.find("Teil"), std::string::npos);
    EXPECT_EQ(text.find("ohne Klasse"), std::string::npos);
    EXPECT_EQ(Messages,
              std::vector<QString>{QStringLiteral("DWFileLoadSet not assigned in Unit uInit!")});
    ASSERT_TRUE(FormLoadSave);
    // The sheet holds three instruments: the gauge, the part and the classless one. The step count
    // of 1 + 3 shows that all of them are counted, even the two that are not written.
    EXPECT_EQ(FormLoadSave->StepCount, 1 + 3);
}

TEST_F(ProjectCommands, OpenSetsTheDirectoryAndTitleAndReportsFailures)
{
    // An empty answer cancels the open, so the single start-up port stays. The dialog starts in
    // the working folder because no project folder is known yet.
    NextOpen.clear(); // cancelled: nothing happens
    FileHandling->OpenProject();
    EXPECT_EQ(TDWPort::PortList.size(), 1u);
    EXPECT_EQ(DialogTitles, std::vector<QString>{QStringLiteral("Öffnen")});
    EXPECT_EQ(DialogDirs, std::vector<std::string>{QDir::currentPath().toStdString()});

    // A directory with a dot in its name.
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("my.dir")));
    // The folder name contains a dot, and ProjectDir must still end after my.dir/. The split must
    // therefore happen at the last slash, not at a dot.
    WriteFile(Path("my.dir/anlage.dash"), "DWSHEET\nname \"Kessel\"\nDWPRJGAUGE\nname \"G\"\n");
    NextOpen = PathS("my.dir/anlage.dash");
    FileHandling->OpenProject();
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(ProjectFileName, PathS("my.dir/anlage.dash"));
    EXPECT_EQ(ProjectDir, PathS("my.dir") + "/");
    EXPECT_EQ(Title(), "anlage - Dashwerk");
    EXPECT_TRUE(TDWPort::PortList.empty());
    ASSERT_EQ(SheetList.size(), 1u);
    EXPECT_EQ(SheetList[0]->GetName(), "Kessel");
    ASSERT_EQ(CurrentSheet->Elements.size(), 1u);

    // A file that cannot be read: the message, an empty project, the name stays.
    NextOpen = PathS("fehlt.dash");
    // A failed read still takes over the name and the title, leaves an empty project, and shows
    // the read error once.
    FileHandling->OpenProject();
    EXPECT_EQ(Messages, std::vector<QString>{QStringLiteral("Fehler beim Öffnen der Datei.")});
    EXPECT_EQ(ProjectFileName, PathS("fehlt.dash"));
    EXPECT_TRUE(CurrentSheet->Elements.empty());
    EXPECT_EQ(Title(), "fehlt - Dashwerk");
}

TEST_F(ProjectCommands, FailedSavesShowTheErrorAndNeverSuccess)
{
    int ends = 0;
    // The hook counts how often the pending property edit is ended.
    TFileHandling::Hooks.EndPropertyEdit = [&] { ++ends; };
    NextSave.clear(); // cancelled
    FileHandling->SaveProjectAs();
    EXPECT_TRUE(ProjectFileName.empty());
    // Save as ends the edit both before and after the dialog, so a cancelled dialog still counts
    // two.
    EXPECT_EQ(ends, 2); // before and after, also when cancelled

    const QString error =
        QStringLiteral("Fehler beim Speichern: Datei kann nicht geöffnet werden.");
    // A folder under /proc that cannot be made stops the save from opening its file. The name is
    // kept anyway.
    NextSave = "/proc/dashwerk-no-such-dir/anlage.dash";
    FileHandling->SaveProjectAs();
    EXPECT_EQ(Messages, std::vector<QString>{error});
    EXPECT_EQ(ProjectFileName, "/proc/dashwerk-no-such-dir/anlage.dash"); // the name stays

    Messages.clear();
    // SaveProject reuses the remembered name without asking and reports the same error again.
    FileHandling->SaveProject();
    EXPECT_EQ(Messages, std::vector<QString>{error});

    // A read-only folder: the error, and no file left behind.
    const QString ro = Path("ro");
    ASSERT_TRUE(QDir().mkdir(ro));
    // Only the owner's read and enter rights are left, so the save cannot create its file in this
    // folder.
    ASSERT_TRUE(QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner));
    {
        TReadOnlyRespected readOnly;
        ASSERT_TRUE(readOnly.Active);
        Messages.clear();
        NextSave = (ro + QStringLiteral("/anlage.dash")).toStdString();
        FileHandling->SaveProjectAs();
    }
    EXPECT_EQ(Messages, std::vector<QString>{error});
    // The folder has to stay empty, so a failed save leaves no partial file behind.
    EXPECT_TRUE(QDir(ro).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_EQ(Title(), "anlage - Dashwerk"); // the new name stays the project's
    // Write permission is given back so the temporary folder can be removed.
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ProjectCommands, StandardSaveDialogAddsTheExtension)
{
    // Uses the real dialogs directly, not the recorders installed by SetUp.
    const TProjectDialogs standard = TFileHandling::StandardDialogs();
    QString title, filter;
    bool answered = false;
    // The real dialog is modal and blocks, so a zero timer answers it from within its event loop.
    // It records the title and the filters, picks neu with no extension, and accepts.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        title = dlg->windowTitle();
        filter = dlg->nameFilters().join(QStringLiteral(";"));
        dlg->selectFile(QStringLiteral("neu"));
        static_cast<QDialog *>(dlg)->accept(); // the file dialog's own accept
        answered = true;
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If the timer found no file dialog, the watchdog closes any modal widget after 20 seconds.
    // The test then fails on answered instead of hanging.
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    watchdog.start(20000);
    const std::string name = standard.SaveFile(QStringLiteral("Speichern unter"), PathS(""));
    ASSERT_TRUE(answered);
    EXPECT_EQ(title.toStdString(), "Speichern unter");
    EXPECT_EQ(filter.toStdString(), "Dashwerk Projekt (*.dash)");
    // The answer neu comes back with .dash added, inside the folder the dialog was started in.
    EXPECT_EQ(name, PathS("neu.dash"));
}

TEST_F(ProjectCommands, SaveTakesThePendingPropertyEditFirst)
{
    FileHandling->NewProject();
    TPrjGauge *g = AddGauge("alt");
    // The hook stands for an editor whose typed value is only committed when the edit ends. The
    // saved file holds the new name, so the edit is ended before writing.
    TFileHandling::Hooks.EndPropertyEdit = [g] { g->SetDenom("neu getippt"); };
    NextSave = PathS("edit.dash");
    FileHandling->SaveProject();
    EXPECT_NE(ReadFile(Path("edit.dash")).find("name \"neu getippt\""), std::string::npos);

    g->SetDenom("alt");
    TFileHandling::Hooks.EndPropertyEdit = [g] { g->SetDenom("zweites Mal"); };
    // The second save goes to the known name without a dialog and still ends the edit first.
    FileHandling->SaveProject(); // to the known name
    EXPECT_NE(ReadFile(Path("edit.dash")).find("name \"zweites Mal\""), std::string::npos);
}

TEST_F(ProjectCommands, TextTypedIntoThePropertyEditorIsSavedWithoutReturn)
{
    FileHandling->NewProject();
    TDWElementClass *cls = FindElementClass("TDWNumericDisp");
    ASSERT_NE(cls, nullptr);
    TDWElement *e = ElemCreate(*cls);
    ASSERT_NE(e, nullptr);
    TPropertyEditor::ShowListing(e->GetEditorListing(), e);
    // Entry 2 of the numeric display's listing is taken to be the name row. Text typed into its
    // field ends up in Denom.
    auto *nameRow = dynamic_cast<TEEEZeichenUAuswahl *>(e->GetEditorListing()->Entries.at(2));
    ASSERT_NE(nameRow, nullptr);
    QApplication::setActiveWindow(MainForm);
    nameRow->Field->setFocus();
    QTest::keyClicks(nameRow->Field, QStringLiteral("Kessel"));
    // Typing alone commits nothing: Denom stays empty until the save ends the edit.
    EXPECT_EQ(e->Denom, ""); // still being edited

    NextSave = PathS("getippt.dash");
    FileHandling->SaveProject();
    EXPECT_EQ(e->Denom, "Kessel");
    const std::string text = ReadFile(Path("getippt.dash"));
    // A numeric display is written with disabled before denom, which is why the expected text has
    // that order.
    EXPECT_NE(text.find("DWNUMERICDISP\ndisabled false\ndenom \"Kessel\"\n"), std::string::npos)
        << text;
}

TEST_F(ProjectCommands, NewProjectLeavesOneTabBlatt1)
{
    ASSERT_NE(SheetTabs, nullptr);
    // Three tabs with their own captions and the last one selected, so the reset has something to
    // undo.
    SheetTabs->SetTabCaption(0, "Anlage");
    SheetTabs->AddTab();
    SheetTabs->AddTab();
    SheetTabs->SetTabCaption(2, "Pumpen");
    SheetTabs->SelectTabNow(2);
    ASSERT_EQ(SheetList.size(), 3u);
    ASSERT_EQ(CurrentSheet, SheetList[2]);

    FileHandling->NewProject();
    ASSERT_EQ(SheetTabs->Tabs.size(), 1u);
    EXPECT_EQ(SheetTabs->GetTabCaption(0), "Blatt 1");
    EXPECT_EQ(SheetTabs->ActiveIndex, 0);
    ASSERT_EQ(SheetList.size(), 1u);
    EXPECT_EQ(CurrentSheet, SheetList[0]);
    // The numbering starts again.
    SheetTabs->AddTab();
    // Caption numbering starts over after NewProject, so the next added tab is number 2.
    EXPECT_EQ(SheetTabs->GetTabCaption(1), "Blatt 2");
}

namespace
{
// Answers every file dialog with one file and remembers the folder it
// started in.
class TPickOneFile : public TDialogSeam
{
public:
    explicit TPickOneFile(std::string file) : File(std::move(file)) {}
    // The colour and font dialogs always report a cancel.
    bool ExecuteColor(QWidget *, TColorDialogData &) override { return false; }
    bool ExecuteFont(QWidget *, TFontDialogData &) override { return false; }
    // Every file dialog records the folder it would start in, then returns the fixed file as if
    // the user had chosen it.
    bool ExecuteFile(QWidget *, TFileDialogData &d) override
    {
        StartDirs.push_back(d.InitialDir);
        d.FileName = File;
        return true;
    }
    void ShowMessage(QWidget *, const QString &) override {}
    std::string File;
    std::vector<std::string> StartDirs;
};
} // namespace

TEST_F(ProjectCommands, PictureFilesAreKeptRelativeToTheProjectDirectory)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // The working folder is moved elsewhere, so a relative picture name can only be found through
    // the project folder.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path())); // not the project directory
    QImage picture(12, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The unusual 12 by 8 size makes the loaded size prove that the picture file was really read,
    // not just named.
    ASSERT_TRUE(picture.save(Path("bild.png")));
    NextSave = PathS("anlage.dash");
    FileHandling->SaveProjectAs();
    ASSERT_EQ(ProjectDir, Dir.path().toStdString() + "/");

    TPickOneFile seam(PathS("bild.png"));
    // The test seam is installed only around the arrow click and removed right after, so later
    // dialogs use the normal path.
    SetDialogSeam(&seam);
    TPropertyEditor::ShowListing(TSheetBckgnd::EditorListing, CurrentSheet);
    TEEEBildDatei *fileRow = nullptr;
    for (TEEEintrag *entry : TSheetBckgnd::EditorListing->Entries)
        if (auto *f = dynamic_cast<TEEEBildDatei *>(entry))
            fileRow = f;
    ASSERT_NE(fileRow, nullptr);
    QTest::mouseClick(fileRow->Arrow, Qt::LeftButton);
    SetDialogSeam(nullptr);
    // The picture dialog started in the project folder, and the chosen file is stored relative to
    // it, with only its name kept.
    EXPECT_EQ(seam.StartDirs, std::vector<std::string>{ProjectDir});
    EXPECT_EQ(CurrentSheet->Background.GetPicFile(), "bild.png");
    EXPECT_EQ(CurrentSheet->Background.Picture.size(), QSize(12, 8));

    FileHandling->SaveProject();
    EXPECT_NE(ReadFile(Path("anlage.dash")).find("\"bild.png\""), std::string::npos);
    // NewProject drops the picture. Reloading must then find it again through the relative name
    // and the project folder.
    FileHandling->NewProject();
    EXPECT_TRUE(CurrentSheet->Background.Picture.isNull());
    ASSERT_TRUE(FileHandling->LoadProjectFile(PathS("anlage.dash")));
    EXPECT_EQ(CurrentSheet->Background.GetPicFile(), "bild.png");
    EXPECT_EQ(CurrentSheet->Background.Picture.size(), QSize(12, 8));
}

TEST_F(ProjectCommands, ProgressWindowShowsWhileSavingAndLoading)
{
    FileHandling->NewProject();
    AddGauge("G");
    ASSERT_TRUE(FormLoadSave && FormLoadSave->Item && ModalFormManager);
    QStringList titles;
    bool shown = false;
    // Runs while a gauge's name is being written, so in the middle of the save. It checks that the
    // progress window is the current modal item and shows the saving title.
    WhileWriting = [&] {
        shown = ModalFormManager->isVisible() &&
                ModalFormManager->CurrentItem() == FormLoadSave->Item.get() &&
                FormLoadSave->isVisible();
        titles << ModalFormManager->TitleLabel->text();
    };
    NextSave = PathS("p.dash");
    FileHandling->SaveProjectAs();
    EXPECT_TRUE(shown);
    EXPECT_EQ(titles, QStringList{QStringLiteral("Speichert Datei")});
    // After the save the window is hidden, no OK button is left showing, and the bar stands at
    // 100.
    EXPECT_FALSE(ModalFormManager->isVisible());
    EXPECT_FALSE(ModalFormManager->OkButton->isVisible());
    EXPECT_EQ(FormLoadSave->Position, 100);

    bool loadingShown = false;
    QString loadTitle;
    WhileWriting = nullptr;
    // Runs in the middle of the load. ProjectLoading must be set there, with the window visible
    // under the loading title.
    WhileReading = [&] {
        loadingShown = ProjectLoading && ModalFormManager->isVisible();
        loadTitle = ModalFormManager->TitleLabel->text();
    };
    NextOpen = PathS("p.dash");
    FileHandling->OpenProject();
    EXPECT_TRUE(loadingShown);
    EXPECT_EQ(loadTitle, QStringLiteral("Lädt Datei"));
    EXPECT_FALSE(ModalFormManager->isVisible());

    // A failed load closes the window as well.
    NextOpen = PathS("fehlt.dash");
    // Even a load that fails on a missing file has to close the progress window.
    FileHandling->OpenProject();
    EXPECT_FALSE(ModalFormManager->isVisible());

    // The bar: steps and widths.
    FormLoadSave->SetStepCount(4);
    // With four steps the bar starts at 26, and one Step brings it to 51. A position above 100 is
    // held at 100, where the image fills the bar less 4 pixels; at 1 the image has no width.
    EXPECT_EQ(FormLoadSave->Position, 26);
    FormLoadSave->Step();
    EXPECT_EQ(FormLoadSave->Position, 51);
    FormLoadSave->SetBarPosition(150);
    EXPECT_EQ(FormLoadSave->Position, 100);
    EXPECT_EQ(FormLoadSave->ImageProgress->width(), FormLoadSave->PanelProgressBar->width() - 4);
    FormLoadSave->SetBarPosition(1);
    EXPECT_EQ(FormLoadSave->ImageProgress->width(), 0);
}

// A load reads into hidden sheets under a hidden tab strip and shows them
// when every section is read: the instruments of every sheet are then shown
// and painted on the screen when the user turns to it.
TEST_F(ProjectCommands, LoadedSheetsAreShownAndPaintedOnceRead)
{
    // Three sheets, each with two gauge and LED pairs. The LEDs sit at x 40 and 160, and at y 30
    // times the sheet number, so on sheet 2 they are at y 60.
    std::string text = "DWGENERAL\nversion 1\n";
    for (int s = 1; s <= 3; ++s) {
        text += "DWSHEET\nname \"S" + std::to_string(s) + "\"\n";
        for (int i = 0; i < 2; ++i)
            text += "DWPRJGAUGE\nname \"G" + std::to_string(s) + "\"\nDWLED\ndenom \"L" +
                    std::to_string(s) + std::to_string(i) +
                    "\"\nposition x=" + std::to_string(40 + 120 * i) +
                    " y=" + std::to_string(30 * s) + "\nsize x=50 y=50\n";
    }
    WriteFile(Path("drei.dash"), text);
    int shownWhileReading = 0;
    // Counts the reads during which the current sheet or the tab strip was visible. It has to stay
    // 0, because a load fills hidden sheets.
    WhileReading = [&] {
        shownWhileReading += CurrentSheet->isVisible() || SheetTabs->isVisible() ? 1 : 0;
    };
    NextOpen = PathS("drei.dash");
    // Opened through the real toolbar button, which leads to the same command.
    QTest::mouseClick(MainForm->IconButtonOeffnen, Qt::LeftButton);
    EXPECT_EQ(shownWhileReading, 0);
    ASSERT_EQ(SheetList.size(), 3u);
    EXPECT_EQ(CurrentSheet, SheetList[0]);
    EXPECT_TRUE(SheetTabs->isVisible());

    // Run mode: the instruments themselves are on the screen.
    QTest::mouseClick(MainTabBar->Tabs.at(tabRun), Qt::LeftButton);
    ASSERT_EQ(MainTabBar->TabIndex, tabRun);
    for (int s = 0; s < 3; ++s) {
        QTest::mouseClick(SheetTabs->Tabs[static_cast<std::size_t>(s)], Qt::LeftButton);
        ASSERT_EQ(CurrentSheet, SheetList[static_cast<std::size_t>(s)]);
        EXPECT_TRUE(CurrentSheet->isVisible());
        Settle(60);
        // Grabs the window as the screen shows it and compares three pixels of each LED with the
        // LED's own rendering. A hidden or unpainted LED shows up as a mismatch.
        const QImage shown = MainForm->screen()->grabWindow(MainForm->winId()).toImage();
        int leds = 0;
        for (TDWElement *e : CurrentSheet->Elements) {
            if (e->TypeName != "DWLed")
                continue;
            ++leds;
            EXPECT_TRUE(e->isVisible()) << e->GetDenom();
            const QImage alone = e->grab().toImage();
            for (const QPoint p : {QPoint(25, 25), QPoint(10, 40), QPoint(45, 5)})
                EXPECT_EQ(shown.pixelColor(e->mapTo(MainForm, p)), alone.pixelColor(p))
                    << e->GetDenom() << " at " << p.x() << "," << p.y();
        }
        // The gauges are skipped by type name, leaving the two LEDs of each sheet.
        EXPECT_EQ(leds, 2);
    }
}

TEST_F(ProjectCommands, TheFileButtonsAndShortcutsReachTheCommands)
{
    NextSave = PathS("knopf.dash");
    // Emitting clicked reaches the same slots a mouse click would.
    emit MainForm->IconButtonSaveAs->clicked();
    EXPECT_EQ(ReadFile(Path("knopf.dash")).rfind("DWGENERAL", 0), 0u);
    emit MainForm->IconButtonNeu->clicked();
    EXPECT_TRUE(ProjectFileName.empty());
    EXPECT_TRUE(TDWPort::PortList.empty());
    NextOpen = PathS("knopf.dash");
    emit MainForm->IconButtonOeffnen->clicked();
    EXPECT_EQ(TDWPort::PortList.size(), 1u);
    EXPECT_EQ(ProjectFileName, PathS("knopf.dash"));
    // The file is deleted, so when the save recreates it, that proves the save wrote to the
    // remembered name without asking.
    QFile::remove(Path("knopf.dash"));
    emit MainForm->IconButtonSave->clicked();
    EXPECT_TRUE(QFile::exists(Path("knopf.dash")));

    DialogTitles.clear();
    NextOpen.clear();
    MainTabBar->SetTabIndex(tabRun);
    // Ctrl+O on the run sheet asks for a file. The empty answer cancels, so only the dialog title
    // is recorded.
    QTest::keyClick(RunSheet, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(DialogTitles, std::vector<QString>{QStringLiteral("Öffnen")});
    QFile::remove(Path("knopf.dash"));
    QTest::keyClick(RunSheet, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QFile::exists(Path("knopf.dash")));
    // The Ctrl+S save on the run sheet must not switch to another tab.
    EXPECT_EQ(MainTabBar->TabIndex, tabRun); // saving leaves run mode alone
}

TEST_F(ProjectCommands, NewProjectKeepsTheGeneralOptions)
{
    MainForm->CheckBoxCompileState->setChecked(false);
    TProjectGeneralSettings::Instance()->SetConsoleRecFile("mein.log");
    FileHandling->NewProject();
    // NewProject keeps the compile-state option and the console recording file; it only resets the
    // rest of the project.
    EXPECT_FALSE(TDWElement::CompileStateOption);
    EXPECT_EQ(TProjectGeneralSettings::Instance()->GetConsoleRecFile(), "mein.log");

    // Loaded console colours reach the main window's colour fields.
    WriteFile(Path("farbe.dash"), "DWGENERAL\nconsoleFont name=\"Mono\" color=$000000FF\n"
                                  "consoleBackColor $00102030\n");
    // The font colour and background colour from the general section have to reach the main
    // window's swatches after opening.
    NextOpen = PathS("farbe.dash");
    FileHandling->OpenProject();
    EXPECT_EQ(MainForm->ConsFontColor->BrushColor(), 0x0000FFu);
    EXPECT_EQ(MainForm->ConsBackColor->BrushColor(), 0x102030u);
}

TEST_F(ProjectCommands, SettingsDialogStoresOnlyAfterOk)
{
    ASSERT_TRUE(FormGlobalSettings && FormGlobalSettings->Item);
    TGlobalSettings &g = *GlobalSettings;
    g.SetDecimalSeparator(dsmSystem);
    g.AutoLoadProject = false;
    g.StartInRunMode = false;

    // Execute blocks until the dialog closes, so the checks are queued on a zero timer and run
    // inside the dialog's loop.
    auto during = [](std::function<void()> f) { QTimer::singleShot(0, std::move(f)); };
    bool checked = false;
    during([&] {
        TFormGlobalSettings &f = *FormGlobalSettings;
        EXPECT_TRUE(ModalFormManager->isVisible());
        EXPECT_EQ(ModalFormManager->TitleLabel->text(), QStringLiteral("Globale Einstellungen"));
        EXPECT_EQ(ModalFormManager->CloseButton->text(), QStringLiteral("Abbrechen"));
        EXPECT_EQ(f.ComboBoxDecSep->count(), 3);
        EXPECT_EQ(f.ComboBoxDecSep->itemText(2), QStringLiteral("Komma"));
        EXPECT_EQ(f.ComboBoxModeOnStart->itemText(1), QStringLiteral("Ausführen"));
        EXPECT_EQ(f.ComboBoxDecSep->currentIndex(), 0);
        f.ComboBoxDecSep->setCurrentIndex(dsmPoint);
        f.ComboBoxModeOnStart->setCurrentIndex(1);
        f.CheckBoxLoadLastProject->setChecked(true);
        checked = true;
        // Cancel must leave every setting as it was, even though the controls were changed.
        ModalFormManager->CancelClick();
    });
    FormGlobalSettings->Execute();
    EXPECT_TRUE(checked);
    EXPECT_EQ(g.DecSepMode, dsmSystem);
    EXPECT_FALSE(g.StartInRunMode);
    EXPECT_FALSE(g.AutoLoadProject);

    during([&] {
        TFormGlobalSettings &f = *FormGlobalSettings;
        // The controls show the settings again, not what was left there.
        EXPECT_EQ(f.ComboBoxModeOnStart->currentIndex(), 0);
        EXPECT_FALSE(f.CheckBoxLoadLastProject->isChecked());
        f.ComboBoxDecSep->setCurrentIndex(dsmComma);
        f.ComboBoxModeOnStart->setCurrentIndex(1);
        f.CheckBoxLoadLastProject->setChecked(true);
        ModalFormManager->OkClick();
    });
    // Through the Extras menu item.
    QAction *item = MainForm->findChild<QAction *>(QStringLiteral("MenuItem_Settings"));
    // The second round goes through the menu action, and OK stores all three values.
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(g.DecSepMode, dsmComma);
    // Comma mode makes the system decimal separator a comma. The point is put back afterwards so
    // later number formatting is not affected.
    EXPECT_EQ(SystemDecimalSeparator(), ',');
    EXPECT_TRUE(g.StartInRunMode);
    EXPECT_TRUE(g.AutoLoadProject);
    g.SetDecimalSeparator(dsmPoint);

    // While connected the dialog does not open.
    FileHandling->NewProject(); // no interface: connecting always succeeds
    // With no interface in a new project, Connect always succeeds.
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected.load());
    bool opened = false;
    // If the dialog did open, the timer cancels it so Execute returns. The test expects it never
    // appeared.
    QTimer::singleShot(0, [&] {
        opened = ModalFormManager->isVisible();
        if (!ModalFormManager->Done())
            ModalFormManager->CancelClick();
    });
    FormGlobalSettings->Execute();
    QTest::qWait(20);
    EXPECT_FALSE(opened);
    Terminal.Disconnect();
}

TEST_F(ProjectCommands, ApplyOnStartLoadsTheLastProject)
{
    WriteFile(Path("anlage.dash"),
              "DWSHEET\nname \"Start\"\nDWPRJGAUGE\nname \"G\"\nDWSHEET\nname \"Zwei\"\n");
    GlobalSettings->AutoLoadProject = true;
    ProjectDir = Dir.path().toStdString() + "/";
    ProjectFileName = PathS("anlage.dash");
    // With auto-load on, the remembered file is loaded: its folder and name are set by hand above,
    // then the first sheet is shown on the edit page.
    ApplyOnStart();
    EXPECT_EQ(ProjectFileName, PathS("anlage.dash"));
    EXPECT_TRUE(TDWPort::PortList.empty());
    ASSERT_EQ(SheetList.size(), 2u);
    EXPECT_EQ(CurrentSheet, SheetList.front()) << "the first sheet shows, as after Open";
    ASSERT_EQ(CurrentSheet->Elements.size(), 1u);
    EXPECT_EQ(Title(), "anlage - Dashwerk");
    EXPECT_EQ(MainTabBar->TabIndex, tabEdit);

    // A stored project that cannot be loaded: an empty project without name.
    ProjectFileName = PathS("fehlt.dash");
    // A stored project that cannot be read gives no message. It only clears the name and leaves an
    // empty project.
    ApplyOnStart();
    EXPECT_TRUE(ProjectFileName.empty());
    EXPECT_TRUE(CurrentSheet->Elements.empty());
    EXPECT_TRUE(Messages.empty());

    // Not asked to load: the name is forgotten; run mode selects the run page.
    GlobalSettings->AutoLoadProject = false;
    // With run mode on and auto-load off, the stored name is forgotten and the run page is
    // selected.
    GlobalSettings->StartInRunMode = true;
    ProjectFileName = PathS("anlage.dash");
    ApplyOnStart();
    EXPECT_TRUE(ProjectFileName.empty());
    EXPECT_TRUE(CurrentSheet->Elements.empty());
    EXPECT_EQ(MainTabBar->TabIndex, tabRun);
}

TEST_F(ProjectCommands, SettingsFileStartsTheLastProject)
{
    WriteFile(Path("anlage.dash"), "DWPRJGAUGE\nname \"Zuletzt\"\n");
    const std::string dir = Dir.path().toStdString() + "/";
    WriteFile(Path("dashwerk.settings"), "DWGLOBALGENERAL\nprojectPath \"" + dir +
                                             "\"\nlastProjectFile \"anlage.dash\"\n"
                                             "autoLoadProject true\n");
    // The settings are reset and then read from the overridden file. projectPath becomes the start
    // folder of both dialogs, and lastProjectFile is resolved against it.
    TGlobalSettings::Init();
    ASSERT_TRUE(TSettingLoad::LoadSettings());
    EXPECT_EQ(FileHandling->OpenDialogDir, dir);
    EXPECT_EQ(FileHandling->SaveDialogDir, dir);
    ApplyOnStart();
    ASSERT_EQ(CurrentSheet->Elements.size(), 1u);
    EXPECT_EQ(CurrentSheet->Elements[0]->GetDenom(), "Zuletzt");
    NextOpen.clear();
    FileHandling->OpenProject();
    // The open dialog starts in the folder from the settings file.
    EXPECT_EQ(DialogDirs.back(), dir);
}

// ---- the command line --------------------------------------------------------------

TEST_F(ProjectCommands, CommandLineLoadsAndConnects)
{
    WriteFile(Path("anlage.dash"), "DWSHEET\nname \"Kessel\"\nDWPRJGAUGE\nname \"G\"\n"
                                   "source \"#1\"\n");
    // Proceed receives only the arguments, without the program name. A project followed by
    // -connect loads it, compiles it on the run page and connects.
    TCmdArgs::Proceed({PathS("anlage.dash"), "-connect"});
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(ProjectFileName, PathS("anlage.dash"));
    EXPECT_EQ(ProjectDir, Dir.path().toStdString() + "/");
    EXPECT_EQ(Title(), "anlage - Dashwerk");
    ASSERT_EQ(CurrentSheet->Elements.size(), 1u);
    auto *g = static_cast<TPrjGauge *>(CurrentSheet->Elements[0]);
    EXPECT_EQ(g->Compiles, 1); // the run page compiled it
    EXPECT_EQ(MainTabBar->TabIndex, tabRun);
    EXPECT_TRUE(Terminal.Connected.load());
    Terminal.Disconnect();
}

TEST_F(ProjectCommands, CommandLineRunModeAndConnectAfterAProject)
{
    WriteFile(Path("p.dash"), "DWPRJGAUGE\nname \"G\"\nsource \"#2+1\"\n");
    TCmdArgs::Proceed({PathS("p.dash"), "-runmode", "-connect"});
    ASSERT_EQ(CurrentSheet->Elements.size(), 1u);
    EXPECT_EQ(MainTabBar->TabIndex, tabRun);
    EXPECT_EQ(static_cast<TPrjGauge *>(CurrentSheet->Elements[0])->Compiles, 1);
    // The expression #2+1 compiled without error, and the status label shows the connected text.
    EXPECT_TRUE(CurrentSheet->Elements[0]->CompiledOk);
    EXPECT_TRUE(Terminal.Connected.load());
    EXPECT_EQ(MainForm->StatusLabel->text(), QStringLiteral("Verbunden"));
    Terminal.Disconnect();
}

TEST_F(ProjectCommands, CommandLineTable)
{
    WriteFile(Path("anlage.dash"), "DWPRJGAUGE\nname \"G\"\n");
    WriteFile(Path("anlage.DASH"), "DWPRJGAUGE\nname \"G\"\n");
    ASSERT_TRUE(QDir::setCurrent(Dir.path()));
    const std::string cwd = QDir::currentPath().toStdString();

    // An option first: nothing is loaded, nothing connects, no message.
    TCmdArgs::Proceed({"-connect", "anlage.dash"});
    // An option before the file stops the handling of arguments: nothing is loaded, the one
    // start-up port stays, and no message appears.
    EXPECT_TRUE(ProjectFileName.empty());
    EXPECT_EQ(TDWPort::PortList.size(), 1u);
    EXPECT_FALSE(Terminal.Connected.load());
    EXPECT_EQ(MainTabBar->TabIndex, tabEdit);
    EXPECT_TRUE(Messages.empty());

    // The extension in other case: no project file; -runmode still counts.
    TCmdArgs::Proceed({"anlage.DASH", "-runmode"});
    // The extension check is case-sensitive, so anlage.DASH is not treated as a project. -runmode
    // still switches to the run page.
    EXPECT_TRUE(ProjectFileName.empty());
    EXPECT_EQ(TDWPort::PortList.size(), 1u);
    EXPECT_EQ(MainTabBar->TabIndex, tabRun);
    MainTabBar->SetTabIndex(tabEdit);

    // A relative name is taken against the working directory.
    TCmdArgs::Proceed({"anlage.dash"});
    // A relative name is joined to the working folder, and the project folder is taken from the
    // result.
    EXPECT_EQ(ProjectFileName, cwd + "/anlage.dash");
    EXPECT_EQ(ProjectDir, cwd + "/");
    EXPECT_EQ(CurrentSheet->Elements.size(), 1u);
    EXPECT_EQ(MainTabBar->TabIndex, tabEdit);

    // A file that cannot be read: the message with the quoted name, the edit
    // page.
    TCmdArgs::Proceed({"fehlt.dash", "-runmode"});
    // The command-line error message quotes the full resolved name. -runmode still acts after it.
    const QString missing = QString::fromStdString(cwd + "/fehlt.dash");
    EXPECT_EQ(Messages, std::vector<QString>{QStringLiteral("Fehler beim Öffnen der Datei \"") +
                                             missing + QStringLiteral("\"")});
    EXPECT_EQ(MainTabBar->TabIndex, tabRun); // -runmode acts after the message
    EXPECT_TRUE(CurrentSheet->Elements.empty());

    // Languages and window modes go to their owners, before the project.
    std::vector<std::string> calls;
    // The hooks log calls in the order they run. EndPropertyEdit marks the point where the project
    // load begins.
    TGlobalSettings::Hooks.SwitchLanguage = [&](const std::string &c) {
        calls.push_back("lang " + c);
    };
    TCmdArgs::Hooks.FullScreen = [&] { calls.push_back("fullscreen"); };
    TCmdArgs::Hooks.WindowMaximized = [&] { calls.push_back("maximized"); };
    TFileHandling::Hooks.EndPropertyEdit = [&] { calls.push_back("project"); };
    TCmdArgs::Proceed({"anlage.dash", "-FullScreen", "-LANG=EN", "-windowmaximized"});
    // The arguments came as fullscreen, language, maximized, yet the calls run as language,
    // maximized, fullscreen, and then the project. The order is therefore fixed by the program,
    // not by the command line.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "lang en");
    EXPECT_EQ(calls[1], "maximized");
    EXPECT_EQ(calls[2], "fullscreen");
    EXPECT_EQ(calls[3], "project");
    // -LANG=EN is stored in lower case as en.
    EXPECT_EQ(LanguageCode, "en");
    EXPECT_TRUE(TCmdArgs::Options.FullScreen);
}

// Loading the same project again and again leaves the memory in use flat:
// nothing reachable (a list, a registry, a cache) grows with every load.
TEST_F(ProjectCommands, RepeatedLoadsLeaveTheHeapFlat)
{
    FileHandling->NewProject();
    SheetTabs->AddTab();
    // Five classes are used in turn. Their names are passed exactly as written to
    // FindElementClass, which has to find each one.
    const char *classes[] = {"TDWled", "TDWNumericDisp", "TDWButton", "TDWInOut", "TDWRemoteLabel"};
    for (int i = 0; i < 10; ++i) {
        // Index 5 switches to the second tab, so instruments 0 to 4 go on the first sheet and 5 to
        // 9 on the second.
        if (i == 5)
            SheetTabs->SelectTabNow(1);
        TDWElementClass *cls = FindElementClass(classes[i % 5]);
        ASSERT_NE(cls, nullptr) << classes[i % 5];
        ASSERT_NE(ElemCreate(*cls), nullptr);
    }
    NextSave = PathS("zehn.dash");
    FileHandling->SaveProject();
    const std::string name = PathS("zehn.dash");
    const auto load = [&](int times) {
        for (int i = 0; i < times; ++i) {
            ASSERT_TRUE(FileHandling->LoadProjectFile(name));
            // Events are processed and deferred deletes are flushed after each load, so objects
            // released with deleteLater are really freed before the heap is read.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    // The first loads fill what is made once (caches, pools).
    ASSERT_NO_FATAL_FAILURE(load(50));
    // The baseline is taken after 50 warm-up loads, so caches and pools that are filled only once
    // are already counted in it.
    const std::size_t before = HeapInUse();
    ASSERT_NO_FATAL_FAILURE(load(500));
    // first is the growth over the next 500 loads, and growth is the growth over all 1000. Their
    // difference is what the second 500 added: at 40 bytes kept per load that would be 20000
    // bytes, above the 16384 limit.
    const long first = long(HeapInUse()) - long(before);
    ASSERT_NO_FATAL_FAILURE(load(500));
    const long growth = long(HeapInUse()) - long(before);
    // RecordProperty puts the figure into the test report, so it can be followed from run to run.
    RecordProperty("heap_growth_bytes_per_1000_loads", std::to_string(growth));
    // Qt's own tables (hash capacities) settle at some kilobytes; anything
    // that keeps a few dozen bytes per load shows in the second 500.
    EXPECT_LT(growth, 64 * 1024) << "bytes more in use after 1000 more loads";
    EXPECT_LT(growth - first, 16 * 1024) << "bytes more in use after the second 500 loads";
}
