// Whole-project save and load on a small model of interfaces, sheets and
// instruments: order of the sections, round trips, lines that are skipped,
// the progress, the busy flags and saves that fail.

#include "files/uFileLoad.h"
#include "files/uFileSet.h"
#include "files/uProjectGeneral.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <linux/capability.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace
{

// ---- a small project model -------------------------------------------------------

struct TPort : TFileObject {
    // The defaults show up in saved text as name "COM5" and baud 115200.
    std::string Name = "COM5";
    int Baud = 115200;
};

struct TGauge : TFileObject {
    std::string Name;
    double Value = 0;
    // CollectPages marks a part as not to be written. ProgressOfASave expects it to be counted as
    // a step but kept out of the file.
    bool Part = false; // a hidden part of another instrument
    // Makes CollectPages hand over the gauge with no set, which the save reports and skips.
    bool NoSection = false;
};

struct TPage : TFileObject {
    std::string Name;
    std::vector<std::unique_ptr<TGauge>> Gauges;
};

// The project that the set factories fill while loading and the collectors read while saving.
struct TModel {
    std::vector<std::unique_ptr<TPort>> Ports;
    std::vector<std::unique_ptr<TPage>> Pages;
    // Page that new gauges go into. The gauge factory dereferences it, so it must be set before
    // any DWPRJGAUGE section is read; Clear sets it.
    TPage *Current = nullptr;
    // Lets the first DWPRJPAGE section of a load fill the page Clear made, instead of adding one.
    // After Clear there is one page, and three page sections then give three pages, not four.
    bool ReuseFirst = true;
    // Called by a key setter while a load reads it.
    std::function<void()> DuringLoad;

    // Leaves one empty page named "Blatt 1" as the current one and arms ReuseFirst again.
    void Clear()
    {
        Ports.clear();
        Pages.clear();
        Pages.push_back(std::make_unique<TPage>());
        Pages.back()->Name = "Blatt 1";
        Current = Pages.back().get();
        ReuseFirst = true;
    }
    // Page i of a project being built: the first one exists already.
    TPage &BuildPage(std::size_t i, const std::string &name)
    {
        // Pages are built in order 0, 1, 2, so for i > 0 the new page is always Pages[i].
        if (i > 0) {
            Pages.push_back(std::make_unique<TPage>());
            Current = Pages.back().get();
        }
        Pages[i]->Name = name;
        return *Pages[i];
    }
};

// Shared by every test. The fixture clears it in SetUp and TearDown.
TModel Model;

struct TSets {
    TFLSet *Port = nullptr;
    TFLSet *Page = nullptr;
    TFLSet *Gauge = nullptr;
};

// Registers the three sets and their fields once, then hands back the same pointers on each call.
// Each field is created right after the set whose objects it reads, and the saved text shows it
// under that set's tag.
TSets &Sets()
{
    static TSets sets;
    // Later calls return early, so running SetUp again does not register the sets twice.
    if (sets.Port)
        return sets;
    sets.Port = TFLSet::Create("DWPRJPORT", [] {
        Model.Ports.push_back(std::make_unique<TPort>());
        return static_cast<TFileObject *>(Model.Ports.back().get());
    });
    TFLEString::Create("name", FieldGetter<TPort>(&TPort::Name), FieldSetter<TPort>(&TPort::Name));
    TFLEInteger::Create("baud", FieldGetter<TPort>(&TPort::Baud), FieldSetter<TPort>(&TPort::Baud));
    // During a load, each page section makes its page the current one, so the gauge sections after
    // it land there.
    sets.Page = TFLSet::Create("DWPRJPAGE", []() -> TFileObject * {
        if (Model.ReuseFirst) {
            Model.ReuseFirst = false;
            Model.Current = Model.Pages.front().get();
            return Model.Current;
        }
        Model.Pages.push_back(std::make_unique<TPage>());
        Model.Current = Model.Pages.back().get();
        return Model.Current;
    });
    TFLEString::Create("name", FieldGetter<TPage>(&TPage::Name), FieldSetter<TPage>(&TPage::Name));
    sets.Gauge = TFLSet::Create("DWPRJGAUGE", [] {
        Model.Current->Gauges.push_back(std::make_unique<TGauge>());
        return static_cast<TFileObject *>(Model.Current->Gauges.back().get());
    });
    TFLEString::Create("name", FieldGetter<TGauge>(&TGauge::Name),
                       [](TFileObject *o, const std::string &v) {
                           ObjAs<TGauge>(o)->Name = v;
                           if (Model.DuringLoad)
                               Model.DuringLoad();
                       });
    TFLEReal::Create("value", FieldGetter<TGauge>(&TGauge::Value),
                     FieldSetter<TGauge>(&TGauge::Value));
    return sets;
}

// Ports are items with both flags true. ProgressOfASave shows that third-flag items are counted as
// steps and fourth-flag items are written.
void CollectPorts(std::vector<TProjectItem> &items)
{
    for (auto &p : Model.Ports)
        items.push_back({Sets().Port, p.get(), true, true});
}

void CollectPages(std::vector<TProjectItem> &items)
{
    for (auto &page : Model.Pages) {
        // Pages have the third flag false, so they add no step. The step count 1 + 2 + 8 in
        // ProgressOfASave has no share for pages.
        items.push_back({Sets().Page, page.get(), false, true});
        for (auto &g : page->Gauges)
            items.push_back({g->NoSection ? nullptr : Sets().Gauge, g.get(), true, !g->Part});
    }
}

// Records what the saver and loader show.
class TRecordingProgress : public TProjectProgress
{
public:
    void Begin(bool saving) override { Calls.push_back(saving ? "begin save" : "begin load"); }
    void SetPercent(int p) override { Percents.push_back(p); }
    void SetStepCount(int n) override
    {
        StepCount = n;
        Calls.push_back("steps " + std::to_string(n));
    }
    void Step() override { ++Steps; }
    void Finish() override { Calls.push_back("finish"); }
    void Abort() override { Calls.push_back("abort"); }

    // Texts of Begin, SetStepCount, Finish and Abort in call order. Percent values and steps are
    // kept apart.
    std::vector<std::string> Calls;
    std::vector<int> Percents;
    int StepCount = 0;
    int Steps = 0;
};

class ProjectFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // The general settings are a shared instance. Each field is reset so a setter left by
        // another test does not carry over.
        TFileLoad::Init();
        TProjectGeneralSettings::Init();
        General = TProjectGeneralSettings::Instance();
        General->ShowCompileState = {};
        General->ConsoleActive = {};
        General->ConsoleRecActive = {};
        General->ConsoleRecFile = {};
        General->ConsoleFont = {};
        General->ConsoleBackColor = {};
        General->Kept = {};
        // The sets must exist before any load or save looks for their tags.
        Sets();
        Model.Clear();
        Model.DuringLoad = nullptr;
        TFileLoad::ClearCollectors();
        // Ports are registered before pages, and the saved text puts DWPRJPORT before DWPRJPAGE in
        // that same order.
        TFileLoad::SetCollector("interfaces", CollectPorts);
        TFileLoad::SetCollector("sheets", CollectPages);
        // No progress and no hooks unless a test sets them.
        TFileLoad::Progress = nullptr;
        TFileLoad::Hooks = {};
    }
    // TFileLoad, the model and the project name are global, so each is put back for the next test.
    void TearDown() override
    {
        TFileLoad::ClearCollectors();
        TFileLoad::Progress = nullptr;
        TFileLoad::Hooks = {};
        ProjectFileName.clear();
        ProjectDir.clear();
        Model.Clear();
        Model.DuringLoad = nullptr;
    }

    QString Path(const char *name) const { return Dir.filePath(QString::fromLatin1(name)); }
    void UseFile(const char *name) { ProjectFileName = Path(name).toStdString(); }

    // Three pages with their gauges and two ports.
    void BuildProject()
    {
        Model.Ports.push_back(std::make_unique<TPort>());
        Model.Ports.push_back(std::make_unique<TPort>());
        Model.Ports.back()->Name = "/dev/ttyUSB0";
        Model.Ports.back()->Baud = 9600;
        const char *pages[] = {"Kessel", "Pumpen", "Netz"};
        for (int p = 0; p < 3; ++p) {
            TPage &page = Model.BuildPage(std::size_t(p), pages[p]);
            for (int g = 0; g <= p; ++g) {
                page.Gauges.push_back(std::make_unique<TGauge>());
                page.Gauges.back()->Name = std::string(pages[p]) + " " + std::to_string(g);
                page.Gauges.back()->Value = 1.25 * (g + 1);
            }
        }
    }

    QTemporaryDir Dir;
    TProjectGeneralSettings *General = nullptr;
};

} // namespace

TEST_F(ProjectFile, SectionsStandInTheirOrder)
{
    Model.Ports.push_back(std::make_unique<TPort>());
    Model.BuildPage(0, "A").Gauges.push_back(std::make_unique<TGauge>());
    Model.Pages[0]->Gauges.back()->Name = "g1";
    Model.BuildPage(1, "B");
    // The general section comes first, with its version as second line.
    const std::string expected = "DWGENERAL\n"
                                 "version \"V1.6\"\n"
                                 "showCompileState true\n"
                                 "consoleActive false\n"
                                 "consoleRecActive false\n"
                                 "consoleRecFile \"ConsoleLog.txt\"\n"
                                 "consoleFont name=\"Lucida Console\" size=0 color=$00ECFFFF\n"
                                 "consoleBackColor $00474747\n"
                                 "DWPRJPORT\n"
                                 "name \"COM5\"\n"
                                 "baud 115200\n"
                                 "DWPRJPAGE\n"
                                 "name \"A\"\n"
                                 "DWPRJGAUGE\n"
                                 "name \"g1\"\n"
                                 "value 0\n"
                                 "DWPRJPAGE\n"
                                 "name \"B\"\n";
    // ProjectText builds the text without writing. SaveProject is expected to write exactly those
    // bytes.
    EXPECT_EQ(TFileLoad::ProjectText(), expected);
    UseFile("order.dash");
    ASSERT_TRUE(TFileLoad::SaveProject());
    EXPECT_EQ(ReadFile(Path("order.dash")), expected);
}

TEST_F(ProjectFile, SaveLoadSaveIsByteIdentical)
{
    BuildProject();
    General->SetShowCompileState(false);
    General->SetConsoleActive(true);
    General->SetConsoleRecFile("rec/console.txt");
    General->SetConsoleFont(TDWFont{"Mono", 11, 0x0000FF, fsBold | fsUnderline});
    General->SetConsoleBackColor(0x102030);
    UseFile("first.dash");
    ASSERT_TRUE(TFileLoad::SaveProject());
    const std::string first = ReadFile(Path("first.dash"));

    // Clearing the model and Kept makes the load start from a fresh state.
    Model.Clear();
    General->Kept = {};
    ASSERT_TRUE(TFileLoad::LoadProject());
    ASSERT_EQ(Model.Ports.size(), 2u);
    EXPECT_EQ(Model.Ports[1]->Name, "/dev/ttyUSB0");
    EXPECT_EQ(Model.Ports[1]->Baud, 9600);
    ASSERT_EQ(Model.Pages.size(), 3u);
    const char *pages[] = {"Kessel", "Pumpen", "Netz"};
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(Model.Pages[std::size_t(p)]->Name, pages[p]);
        ASSERT_EQ(Model.Pages[std::size_t(p)]->Gauges.size(), std::size_t(p + 1));
        EXPECT_EQ(Model.Pages[std::size_t(p)]->Gauges.back()->Name,
                  std::string(pages[p]) + " " + std::to_string(p));
    }
    // Each page section moves Current, so the load ends on the last page.
    EXPECT_EQ(Model.Current, Model.Pages.back().get());
    EXPECT_FALSE(General->GetShowCompileState());
    EXPECT_TRUE(General->GetConsoleActive());
    EXPECT_EQ(General->GetConsoleRecFile(), "rec/console.txt");
    EXPECT_EQ(General->GetConsoleFont(), (TDWFont{"Mono", 11, 0x0000FF, fsBold | fsUnderline}));
    EXPECT_EQ(General->GetConsoleBackColor(), 0x102030u);

    UseFile("second.dash");
    ASSERT_TRUE(TFileLoad::SaveProject());
    // A save after loading repeats the first file byte for byte.
    EXPECT_EQ(ReadFile(Path("second.dash")), first);
}

TEST_F(ProjectFile, StrayLinesUnknownSectionsAndWrongCaseAreSkipped)
{
    // Lines before any section, unknown sections and a lower-case tag are skipped, and so are the
    // key lines after them. Keys the set lacks are skipped too. "\r\n" endings are accepted, and a
    // line that begins with a tag counts as that tag. The last line has no newline.
    WriteFile(Path("odd.dash"), "name \"before any section\"\n"
                                "baud 1\n"
                                "\n"
                                "DWUNKNOWN\n"
                                "name \"unknown\"\n"
                                "dwprjport\n" // not a section line: skipped
                                "name \"lower\"\n"
                                "DWPRJPORT\r\n"
                                "\r\n"
                                "baud 300\r\n"
                                "name \"COM7\"\r\n"
                                "surplus 1\r\n"
                                "DWGENERALplus\n" // the tag only has to begin the line
                                "consoleActive true\n"
                                "DWPRJPAGE\n"
                                "name \"P\"\n"
                                "DWPRJGAUGE\n"
                                "value 2.5\n"
                                "DWPRJGAUGE\n"
                                "value 3,5"); // ends within a section
    UseFile("odd.dash");
    ASSERT_TRUE(TFileLoad::LoadProject());
    ASSERT_EQ(Model.Ports.size(), 1u);
    EXPECT_EQ(Model.Ports[0]->Name, "COM7");
    EXPECT_EQ(Model.Ports[0]->Baud, 300);
    EXPECT_TRUE(General->GetConsoleActive());
    ASSERT_EQ(Model.Pages.size(), 1u);
    EXPECT_EQ(Model.Pages[0]->Name, "P");
    ASSERT_EQ(Model.Pages[0]->Gauges.size(), 2u);
    EXPECT_EQ(Model.Pages[0]->Gauges[0]->Value, 2.5);
    // "3,5" is read as 3.5, so a comma is taken as the decimal separator.
    EXPECT_EQ(Model.Pages[0]->Gauges[1]->Value, 3.5);

    // A file with nothing the program knows still loads.
    WriteFile(Path("none.dash"), "hello\nworld\n");
    UseFile("none.dash");
    Model.Clear();
    // A file with no known section still loads, and true is returned.
    EXPECT_TRUE(TFileLoad::LoadProject());
    EXPECT_TRUE(Model.Ports.empty());
}

TEST_F(ProjectFile, GeneralOptionsGoThroughTheirOwners)
{
    bool compileState = true;
    std::vector<std::string> calls;
    // Replacing Get and Set sends the option to its owner; the calls list records the order the
    // setters run.
    General->ShowCompileState.Get = [&] { return compileState; };
    General->ShowCompileState.Set = [&](const bool &b) {
        compileState = b;
        calls.push_back(b ? "compile on" : "compile off");
    };
    TDWFont font;
    General->ConsoleFont.Get = [&] { return font; };
    General->ConsoleFont.Set = [&](const TDWFont &f) {
        font = f;
        calls.push_back("font");
    };
    WriteFile(Path("g.dash"), "DWGENERAL\nversion \"V9.9\"\nshowCompileState false\n"
                              "consoleFont color=$000000FF\n");
    UseFile("g.dash");
    ASSERT_TRUE(TFileLoad::LoadProject());
    EXPECT_FALSE(compileState);
    EXPECT_EQ(font.Color, 0x0000FFu);
    // Setters run in the order of the file's lines. A font line with only a color still goes
    // through the font setter.
    EXPECT_EQ(calls, (std::vector<std::string>{"compile off", "font"}));
    // The version in the file (V9.9) does not change the version that is written (V1.6).
    EXPECT_NE(TFileLoad::ProjectText().find("version \"V1.6\"\nshowCompileState false\n"),
              std::string::npos);

    // Without a general section the options stay as they are.
    WriteFile(Path("nog.dash"), "DWPRJPORT\nbaud 1200\n");
    UseFile("nog.dash");
    calls.clear();
    ASSERT_TRUE(TFileLoad::LoadProject());
    // Without a DWGENERAL section no setter runs, and the values from the first load stay.
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(compileState);
    EXPECT_EQ(font.Color, 0x0000FFu);
}

TEST_F(ProjectFile, ProgressOfASave)
{
    TRecordingProgress progress;
    TFileLoad::Progress = &progress;
    std::vector<std::string> messages;
    TFileLoad::Hooks.ShowMessage = [&](const std::string &m) { messages.push_back(m); };
    BuildProject(); // 2 ports, 6 gauges
    // A part is counted but not written; a gauge of a class without section
    // is reported and skipped.
    Model.Pages[0]->Gauges.push_back(std::make_unique<TGauge>());
    Model.Pages[0]->Gauges.back()->Name = "hidden part";
    Model.Pages[0]->Gauges.back()->Part = true;
    Model.Pages[1]->Gauges.push_back(std::make_unique<TGauge>());
    Model.Pages[1]->Gauges.back()->Name = "no section";
    Model.Pages[1]->Gauges.back()->NoSection = true;

    UseFile("steps.dash");
    ASSERT_TRUE(TFileLoad::SaveProject());
    // 1 + 2 + 8 = 11: one step for the general section, two ports and eight gauges. The eight are
    // six built, the part and the sectionless one; pages add none.
    EXPECT_EQ(progress.StepCount, 1 + 2 + 8);
    EXPECT_EQ(progress.Steps, 1 + 2 + 8);
    EXPECT_EQ(progress.Calls, (std::vector<std::string>{"begin save", "steps 11", "finish"}));
    ASSERT_FALSE(progress.Percents.empty());
    EXPECT_EQ(progress.Percents.back(), 100);
    // The sectionless gauge gives exactly this one message.
    EXPECT_EQ(messages, std::vector<std::string>{"DWFileLoadSet not assigned in Unit uInit!"});
    const std::string text = ReadFile(Path("steps.dash"));
    EXPECT_EQ(text.find("hidden part"), std::string::npos);
    // Neither the part nor the sectionless gauge is in the file.
    EXPECT_EQ(text.find("no section"), std::string::npos);
    EXPECT_FALSE(ProjectSaving);
}

// While a save makes the project's text, the progress window lets events
// run, and a message may be shown: the program can be killed then. No new
// file stands beside the project meanwhile; it appears only for the write of
// the finished text.
class TFolderWatchingProgress : public TRecordingProgress
{
public:
    // Each overridden callback looks at the folder before passing the call on.
    explicit TFolderWatchingProgress(QString folder) : Folder(std::move(folder)) {}
    void Begin(bool saving) override
    {
        Look();
        TRecordingProgress::Begin(saving);
    }
    void SetStepCount(int n) override
    {
        Look();
        TRecordingProgress::SetStepCount(n);
    }
    void Step() override
    {
        Look();
        TRecordingProgress::Step();
    }
    // What stands in the folder besides the project (hidden names included).
    void Look()
    {
        // Looks counts every look, so the test can check that each callback and the message took
        // one.
        ++Looks;
        for (const QString &name :
             QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            if (name != QStringLiteral("p.dash"))
                Beside.push_back(name.toStdString());
    }

    QString Folder;
    int Looks = 0;
    std::vector<std::string> Beside;
};

TEST_F(ProjectFile, NoNewFileStandsBesideTheProjectWhileItsTextIsMade)
{
    TFolderWatchingProgress progress(Dir.path());
    TFileLoad::Progress = &progress;
    // The message hook also looks, since a message is another moment where events run.
    TFileLoad::Hooks.ShowMessage = [&](const std::string &) { progress.Look(); };
    BuildProject();
    Model.Pages[1]->Gauges.back()->NoSection = true; // a message while the text is made
    UseFile("p.dash");
    // An old project file exists, so the save must replace it.
    WriteFile(Path("p.dash"), "DWGENERAL\n# the old project\n");

    ASSERT_TRUE(TFileLoad::SaveProject()) << TFileLoad::LastSaveError;
    // Begin, SetStepCount, one look per step and the one message: 2 + StepCount + 1.
    EXPECT_EQ(progress.Looks, 2 + progress.StepCount + 1);
    EXPECT_EQ(progress.Beside, std::vector<std::string>{});
    EXPECT_EQ(ReadFile(Path("p.dash")), TFileLoad::ProjectText());
    // After the save only p.dash remains, so no temporary name is left behind.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("p.dash")});
}

TEST_F(ProjectFile, ProgressOfALoadGrowsWithTheSectionsMet)
{
    // Four sections in a file of 100 lines.
    std::string text = "DWPRJPORT\n";
    for (int i = 0; i < 24; ++i)
        text += "baud 1\n";
    text += "DWPRJPAGE\n";
    for (int i = 0; i < 24; ++i)
        text += "name \"x\"\n";
    text += "DWPRJGAUGE\n";
    for (int i = 0; i < 24; ++i)
        text += "value 1\n";
    text += "DWPRJGAUGE\n";
    for (int i = 0; i < 24; ++i)
        text += "value 2\n";
    WriteFile(Path("p.dash"), text);
    TRecordingProgress progress;
    TFileLoad::Progress = &progress;
    std::vector<std::string> hooks;
    TFileLoad::Hooks.EndPropertyEdit = [&] { hooks.push_back("end edit"); };
    TFileLoad::Hooks.BeginLoad = [&] { hooks.push_back("begin"); };
    TFileLoad::Hooks.EndLoad = [&] { hooks.push_back("end"); };
    UseFile("p.dash");
    ASSERT_TRUE(TFileLoad::LoadProject());
    // Load progress starts at 5, adds n * 95 / 100 for each section tag on line n, and ends at
    // 100. With integer division that is 5, 5, 29, 53, 77, 100.
    EXPECT_EQ(progress.Percents, (std::vector<int>{5, 5 + 95 / 100, 5 + 26 * 95 / 100,
                                                   5 + 51 * 95 / 100, 5 + 76 * 95 / 100, 100}));
    // A load sets no step count and makes no steps, so only Begin and Finish are recorded.
    EXPECT_EQ(progress.Calls, (std::vector<std::string>{"begin load", "finish"}));
    // The property edit ends before BeginLoad runs, and EndLoad comes last.
    EXPECT_EQ(hooks, (std::vector<std::string>{"end edit", "begin", "end"}));
    EXPECT_FALSE(ProjectLoading);
}

TEST_F(ProjectFile, NoSecondRunWhileOneIsBusy)
{
    BuildProject();
    UseFile("busy.dash");
    ASSERT_TRUE(TFileLoad::SaveProject());
    Model.Clear();
    int tries = 0;
    bool saveOk = true, loadOk = true, flagSeen = false;
    // Only the first name setter acts, so the nested calls are tried once while the outer load is
    // still running.
    Model.DuringLoad = [&] {
        if (tries++ > 0)
            return;
        flagSeen = ProjectLoading;
        saveOk = TFileLoad::SaveProject();
        loadOk = TFileLoad::LoadProject();
    };
    // The outer load succeeds, while the save and load tried inside it are both refused.
    ASSERT_TRUE(TFileLoad::LoadProject());
    EXPECT_TRUE(flagSeen);
    EXPECT_FALSE(saveOk);
    EXPECT_FALSE(loadOk);
    EXPECT_FALSE(ProjectLoading);
    EXPECT_FALSE(ProjectSaving);

    // A raised ProjectSaving flag alone is enough to refuse both.
    ProjectSaving = true; // a save runs
    EXPECT_FALSE(TFileLoad::LoadProject());
    EXPECT_FALSE(TFileLoad::SaveProject());
    ProjectSaving = false;
}

TEST_F(ProjectFile, FilesThatCannotBeReadOrNamed)
{
    TRecordingProgress progress;
    TFileLoad::Progress = &progress;
    // An empty name, a name of blanks and a missing file all fail.
    ProjectFileName.clear();
    EXPECT_FALSE(TFileLoad::LoadProject());
    EXPECT_FALSE(TFileLoad::SaveProject());
    ProjectFileName = " \t";
    EXPECT_FALSE(TFileLoad::LoadProject());
    UseFile("missing.dash");
    EXPECT_FALSE(TFileLoad::LoadProject());
    // The progress window never stays open after a failure.
    for (std::size_t i = 0; i < progress.Calls.size(); ++i) {
        if (progress.Calls[i] == "begin load") {
            ASSERT_TRUE(i + 1 < progress.Calls.size() && progress.Calls[i + 1] == "abort");
        }
    }
    EXPECT_FALSE(ProjectLoading);
    EXPECT_FALSE(ProjectSaving);
}

TEST_F(ProjectFile, FailedSavesKeepTheOldFile)
{
    TRecordingProgress progress;
    TFileLoad::Progress = &progress;
    BuildProject();

    // No file can be made here.
    ProjectFileName = "/proc/dashwerk-no-such-dir/p.dash";
    EXPECT_FALSE(TFileLoad::SaveProject());
    EXPECT_FALSE(TFileLoad::LastSaveError.empty());
    EXPECT_FALSE(ProjectSaving);
    // A folder in place of the file.
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("folder.dash")));
    UseFile("folder.dash");
    EXPECT_FALSE(TFileLoad::SaveProject());

    // A read-only folder: a read-only file in it stays as it was, nothing
    // is added.
    const QString ro = Path("ro");
    const QString file = ro + QStringLiteral("/p.dash");
    ASSERT_TRUE(QDir().mkdir(ro));
    WriteFile(file, "old");
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner));
    // The folder is made read-only after the file is written into it.
    ASSERT_TRUE(QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner));
    ProjectFileName = file.toStdString();
    {
        TReadOnlyRespected readOnly;
        // These checks run only when readOnly.Active is set. The file's content is checked either
        // way, after the block.
        if (readOnly.Active) {
            EXPECT_FALSE(TFileLoad::SaveProject());
            EXPECT_FALSE(TFileLoad::LastSaveError.empty());
            EXPECT_EQ(QDir(ro).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                      QStringList{QStringLiteral("p.dash")});
        }
    }
    EXPECT_EQ(ReadFile(file), "old");
    // Write rights come back so the temporary directory can be removed at the end.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // None of the failed saves reported "finish".
    EXPECT_EQ(progress.Calls.end(),
              std::find(progress.Calls.begin(), progress.Calls.end(), "finish"));
}

TEST_F(ProjectFile, AWriteThatFailsHalfWayKeepsTheOldFile)
{
    const std::string old = "DWPRJPORT\nname \"old\"\n";
    WriteFile(Path("full.dash"), old);
    // After Clear there is one page. 400 gauges with 60-character names push the text above 20000
    // bytes, far past the 4096-byte limit set below.
    for (auto &page : Model.Pages)
        for (int i = 0; i < 400; ++i) {
            page->Gauges.push_back(std::make_unique<TGauge>());
            page->Gauges.back()->Name = std::string(60, 'x');
        }
    ASSERT_GT(TFileLoad::ProjectText().size(), 20000u);
    TRecordingProgress progress;
    TFileLoad::Progress = &progress;
    UseFile("full.dash");

    // Files of this process may grow to 4 KiB only: the write fails.
    struct rlimit saved {
    };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // When a file grows past RLIMIT_FSIZE the kernel sends SIGXFSZ, which ends the process by
    // default. With the signal ignored, the write fails instead.
    auto *oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds only around the save. It is restored before the checks, which read files and
    // write test output.
    const bool ok = TFileLoad::SaveProject();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_FALSE(ProjectSaving);
    // The cut write leaves the old content as it was.
    EXPECT_EQ(ReadFile(Path("full.dash")), old);
    // No partial file is left beside it.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("full.dash")});
    // A failed save ends the progress with "abort".
    EXPECT_EQ(progress.Calls.back(), "abort");
}

// A writable project file in a folder that takes no new file is not
// written in place (a cut write would destroy the only copy): the save fails
// and the file stays. A byte order mark in front of the first section is
// skipped.
TEST_F(ProjectFile, WritableFileInAReadOnlyFolderAndAByteOrderMark)
{
    // A normal save gives the reference bytes for the checks that follow.
    BuildProject();
    UseFile("ref.dash");
    ASSERT_TRUE(TFileLoad::SaveProject());
    const std::string expected = ReadFile(Path("ref.dash"));

    const QString ro = Path("ro");
    const QString file = ro + QStringLiteral("/p.dash");
    ASSERT_TRUE(QDir().mkdir(ro));
    WriteFile(file, "old");
    // Only the folder is read-only; the file in it stays writable.
    ASSERT_TRUE(QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner));
    ProjectFileName = file.toStdString();
    {
        TReadOnlyRespected readOnly;
        // Unlike the test before, this one requires readOnly.Active, so the refused save is always
        // checked.
        ASSERT_TRUE(readOnly.Active);
        EXPECT_FALSE(TFileLoad::SaveProject());
        EXPECT_FALSE(TFileLoad::LastSaveError.empty());
    }
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ReadFile(file), "old");
    EXPECT_EQ(QDir(ro).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("p.dash")});

    // A UTF-8 byte order mark goes before the saved text. Loading and saving again gives the
    // reference bytes, so the mark is not written back.
    WriteFile(Path("bom.dash"), "\xEF\xBB\xBF" + expected);
    Model.Clear();
    UseFile("bom.dash");
    ASSERT_TRUE(TFileLoad::LoadProject());
    UseFile("again.dash");
    ASSERT_TRUE(TFileLoad::SaveProject());
    EXPECT_EQ(ReadFile(Path("again.dash")), expected);
}
