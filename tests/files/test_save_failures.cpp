// Saves of the project and of the settings file that fail: the old file stays
// byte for byte, no new file is left in the folder, and the save says it
// failed and why. One table of the ways a save fails (a full file system, a
// file-size limit below the new text, a folder that takes no new file, names
// that lead to a device node or a FIFO), run for both files. Then what must
// keep working: links to regular files are saved through, permissions stay.

#include "files/uFileLoad.h"
#include "files/uFileRead.h"
#include "files/uFileWrite.h"
#include "files/uGlobalSettings.h"
#include "files/uProjectGeneral.h"
#include "test_files.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{

// The two files the program writes whole.
enum class TSaved { Project, Settings };

const char *SavedName(TSaved s)
{
    return s == TSaved::Project ? "project" : "settings";
}

// A save of one of them, its result and its reason.
struct TSaveRun {
    bool Ok = false;
    std::string Error;
};

TSaveRun Save(TSaved what, const std::string &path)
{
    if (what == TSaved::Project) {
        ProjectFileName = path;
        const bool ok = TFileLoad::SaveProject();
        return {ok, TFileLoad::LastSaveError};
    }
    TSettingLoad::FileNameOverride = path;
    const bool ok = TSettingLoad::SaveSettings();
    return {ok, TSettingLoad::LastSaveError};
}

// The text the save would write.
std::string NewText(TSaved what)
{
    if (what == TSaved::Project)
        return TFileLoad::ProjectText();
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("s")).toStdString();
    TSettingLoad::FileNameOverride = path;
    EXPECT_TRUE(TSettingLoad::SaveSettings());
    return ReadFile(QString::fromStdString(path));
}

const std::string OldText = "DWGLOBALGENERAL\nlanguage \"en\"\n# the old file, kept whole\n";

class SaveFailures;

// One way a save fails. Prepare makes the folder's files and gives the name
// the save writes to (or skips the test with a reason); During holds what
// must be in force while the save runs.
struct TFailure {
    const char *Name;
    std::function<std::string(SaveFailures &)> Prepare;
    std::function<std::shared_ptr<void>()> During;
};

class SaveFailures : public ::testing::Test
{
public:
    QString Folder() const { return Dir.path(); }
    std::string PathS(const char *name) const
    {
        return Dir.filePath(QString::fromLatin1(name)).toStdString();
    }
    std::unique_ptr<TFullFolder> Full;
    std::string Skip;

protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        TFileLoad::Init();
        TFileLoad::ClearCollectors();
        TFileLoad::Progress = nullptr;
        TFileLoad::Hooks = {};
        TProjectGeneralSettings::Init();
        TGlobalSettings::Init();
    }
    void TearDown() override
    {
        Full.reset();
        ProjectFileName.clear();
        ProjectDir.clear();
        TSettingLoad::FileNameOverride.clear();
        TGlobalSettings::Init();
    }

    // Runs the save under the failure and checks that nothing changed.
    void Expect(const TFailure &f, TSaved what)
    {
        SCOPED_TRACE(std::string(f.Name) + ", " + SavedName(what));
        const std::string text = NewText(what);
        ASSERT_NE(text, OldText);
        const std::string path = f.Prepare(*this);
        if (!Skip.empty()) {
            GTEST_SKIP() << Skip;
        }
        const std::string before = FolderState(Folder());
        TSaveRun run;
        {
            const std::shared_ptr<void> during = f.During ? f.During() : nullptr;
            run = Save(what, path);
        }
        EXPECT_FALSE(run.Ok);
        EXPECT_FALSE(run.Error.empty());
        EXPECT_EQ(FolderState(Folder()), before);
    }

    QTemporaryDir Dir;
};

// The old file as a regular file in the test's folder.
std::string PlainOld(SaveFailures &t)
{
    WriteFile(QString::fromStdString(t.PathS("p.dash")), OldText);
    return t.PathS("p.dash");
}

const TFailure Failures[] = {
    {"full file system",
     [](SaveFailures &t) {
         const QString full = t.Folder() + QStringLiteral("/full");
         QDir().mkdir(full);
         t.Full = std::make_unique<TFullFolder>(full);
         if (!t.Full->Mounted) {
             t.Skip = t.Full->Why;
             return std::string();
         }
         WriteFile(full + QStringLiteral("/p.dash"), OldText);
         EXPECT_TRUE(t.Full->Fill());
         return (full + QStringLiteral("/p.dash")).toStdString();
     },
     nullptr},
    {"file-size limit below the new text", PlainOld,
     [] { return std::make_shared<TFileSizeLimit>(rlim_t(40)); }},
    {"writable file in a read-only folder",
     [](SaveFailures &t) {
         const QString ro = t.Folder() + QStringLiteral("/ro");
         QDir().mkdir(ro);
         WriteFile(ro + QStringLiteral("/p.dash"), OldText);
         QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner);
         return (ro + QStringLiteral("/p.dash")).toStdString();
     },
     [] { return std::make_shared<TReadOnlyRespected>(); }},
    {"link to a device node",
     [](SaveFailures &t) {
         // A private node of the null device, never the system's own.
         if (::mknod(t.PathS("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
             t.Skip = "no device node can be made here: " + std::string(std::strerror(errno));
             return std::string();
         }
         EXPECT_EQ(::symlink("null", t.PathS("p.dash").c_str()), 0);
         return t.PathS("p.dash");
     },
     nullptr},
    {"link to a FIFO",
     [](SaveFailures &t) {
         EXPECT_EQ(::mkfifo(t.PathS("fifo").c_str(), 0600), 0);
         EXPECT_EQ(::symlink(t.PathS("fifo").c_str(), t.PathS("p.dash").c_str()), 0);
         return t.PathS("p.dash");
     },
     nullptr},
    {"a FIFO itself",
     [](SaveFailures &t) {
         EXPECT_EQ(::mkfifo(t.PathS("p.dash").c_str(), 0600), 0);
         return t.PathS("p.dash");
     },
     nullptr},
    {"a folder",
     [](SaveFailures &t) {
         QDir().mkdir(QString::fromStdString(t.PathS("p.dash")));
         return t.PathS("p.dash");
     },
     nullptr},
};

class EveryFailure : public SaveFailures,
                     public ::testing::WithParamInterface<std::tuple<int, TSaved>>
{
protected:
    void TearDown() override
    {
        QFile::setPermissions(Folder() + QStringLiteral("/ro"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SaveFailures::TearDown();
    }
};

} // namespace

TEST_P(EveryFailure, LeavesTheOldFileAndNoNewOneAndSaysWhy)
{
    const auto [index, what] = GetParam();
    Expect(Failures[index], what);
}

INSTANTIATE_TEST_SUITE_P(SaveFailures, EveryFailure,
                         ::testing::Combine(::testing::Range(0, int(std::size(Failures))),
                                            ::testing::Values(TSaved::Project, TSaved::Settings)),
                         [](const auto &info) {
                             return TestCaseName(
                                 std::string(Failures[std::get<0>(info.param)].Name) + "_" +
                                 SavedName(std::get<1>(info.param)));
                         });

// What keeps working: a link to a regular file is saved through (the file it
// leads to gets the new text, the link stays a link), an existing file keeps
// its permissions, a link that leads nowhere yet makes the file it names.
TEST_F(SaveFailures, LinksToRegularFilesAreSavedThroughAndPermissionsStay)
{
    ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("real")));
    for (const TSaved what : {TSaved::Project, TSaved::Settings}) {
        SCOPED_TRACE(SavedName(what));
        const std::string text = NewText(what);
        const std::string target = PathS("real/target");
        WriteFile(QString::fromStdString(target), OldText);
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        struct {
            const char *Link;
            std::string LeadsTo;
        } links[] = {
            {"relative", "real/target"},
            {"absolute", target},
            {"chain", "relative"},
        };
        for (const auto &l : links) {
            SCOPED_TRACE(l.Link);
            ::unlink(PathS(l.Link).c_str());
            ASSERT_EQ(::symlink(l.LeadsTo.c_str(), PathS(l.Link).c_str()), 0);
        }
        for (const auto &l : links) {
            SCOPED_TRACE(l.Link);
            WriteFile(QString::fromStdString(target), OldText);
            const TSaveRun run = Save(what, PathS(l.Link));
            EXPECT_TRUE(run.Ok) << run.Error;
            EXPECT_EQ(ReadFile(QString::fromStdString(target)), text);
            struct stat st = {};
            ASSERT_EQ(::lstat(PathS(l.Link).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
            ASSERT_EQ(::stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u);
            EXPECT_EQ(QDir(Folder() + QStringLiteral("/real"))
                          .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                          .join(QLatin1Char(' '))
                          .toStdString(),
                      "target");
        }

        // A link to a file not made yet: the file is made.
        const std::string later = PathS("real/later");
        ::unlink(later.c_str());
        ::unlink(PathS("dangling").c_str());
        ASSERT_EQ(::symlink("real/later", PathS("dangling").c_str()), 0);
        const TSaveRun run = Save(what, PathS("dangling"));
        EXPECT_TRUE(run.Ok) << run.Error;
        EXPECT_EQ(ReadFile(QString::fromStdString(later)), text);
        ::unlink(later.c_str());
    }
}

// A new file gets the permissions every new file of the process gets.
TEST_F(SaveFailures, ANewFileFollowsTheFileCreationMask)
{
    const mode_t saved = ::umask(027);
    const TSaveRun run = Save(TSaved::Project, PathS("new.dash"));
    ::umask(saved);
    ASSERT_TRUE(run.Ok) << run.Error;
    struct stat st = {};
    ASSERT_EQ(::stat(PathS("new.dash").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The writer itself: what was written before a failure never reaches the
// file, and a writer that goes without its commit leaves the old file.
TEST_F(SaveFailures, AnUncommittedWriterLeavesTheOldFile)
{
    const std::string path = PlainOld(*this);
    const std::string before = FolderState(Folder());
    {
        TWholeFileWriter w;
        ASSERT_TRUE(w.Open(path));
        ASSERT_TRUE(w.Write("new text"));
        EXPECT_NE(FolderState(Folder()), before); // the new file is there meanwhile
    }
    EXPECT_EQ(FolderState(Folder()), before);
    {
        TWholeFileWriter w;
        ASSERT_TRUE(w.Open(path));
        w.Cancel();
        EXPECT_FALSE(w.Write("late"));
        EXPECT_FALSE(w.Commit());
    }
    EXPECT_EQ(FolderState(Folder()), before);
    std::string error;
    EXPECT_TRUE(WriteWholeFile(path, "whole", &error)) << error;
    EXPECT_EQ(ReadFile(QString::fromStdString(path)), "whole");
    EXPECT_FALSE(WriteWholeFile("", "x", &error));
    EXPECT_FALSE(error.empty());
}

// A settings file that is there but could not be read (larger than the read
// limit, without read permission, a folder) keeps what it holds: the
// settings are not written over it, and the save says why. A missing file is
// made, and a file read before is written anew.
TEST_F(SaveFailures, ASettingsFileThatCouldNotBeReadIsLeftAsItIs)
{
    const std::string path = PathS("dashwerk.settings");
    const struct {
        const char *Name;
        std::function<void()> Make;
        const char *Why; // in the reason; empty: the file is written
    } cases[] = {
        {"larger than the read limit",
         [&] {
             WriteFile(QString::fromStdString(path), OldText);
             ASSERT_EQ(::truncate(path.c_str(), MaxUserFileBytes + 1), 0);
         },
         "larger than 64 MiB"},
        {"without read permission",
         [&] {
             WriteFile(QString::fromStdString(path), OldText);
             ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
         },
         "Permission denied"},
        {"a folder",
         [&] {
             ASSERT_TRUE(QDir().mkdir(QString::fromStdString(path)));
             WriteFile(QString::fromStdString(path + "/inside"), OldText);
         },
         "not a regular file"},
        {"missing", [] {}, ""},
        {"readable", [&] { WriteFile(QString::fromStdString(path), OldText); }, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(QString::fromStdString(path)).removeRecursively();
        ::unlink(path.c_str());
        ASSERT_NO_FATAL_FAILURE(c.Make());
        TSettingLoad::FileNameOverride = path;
        const std::string before = NameState(path);
        TSaveRun run;
        {
            const TReadOnlyRespected readOnly; // root meets the permissions as well
            ASSERT_TRUE(readOnly.Active);
            EXPECT_EQ(TSettingLoad::LoadSettings(), std::string(c.Name) == "readable");
            GlobalSettings->AutoLoadProject = true; // what this run would store
            run = Save(TSaved::Settings, path);
        }
        if (*c.Why) {
            EXPECT_FALSE(run.Ok);
            EXPECT_NE(run.Error.find(c.Why), std::string::npos) << run.Error;
            EXPECT_EQ(NameState(path), before);
        } else {
            EXPECT_TRUE(run.Ok) << run.Error;
            EXPECT_NE(ReadFile(QString::fromStdString(path)).find("autoLoadProject true\n"),
                      std::string::npos);
        }
    }
}
