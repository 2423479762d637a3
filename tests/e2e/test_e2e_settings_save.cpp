// The settings file written when the real program closes (SIGTERM, as the
// desktop closes it) where it cannot be written: a name that is a link to a
// device node or a FIFO, a folder that is full, a file-size limit below the
// new text. The program ends normally (a size limit does not kill it), the
// old settings file stays byte for byte (a link stays a link to what it led
// to), no new file is left beside it, and the error output says why.

#include "e2e_started_program.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{

const QString Settings = QStringLiteral("dashwerk.settings");
const std::string OldSettings = PointSettings + "# the old settings, kept whole\n";

// The settings file and everything beside the program, without the program
// itself (too large to compare as text).
std::string StateBesideTheProgram(const Program &app)
{
    std::string state;
    for (const QString &name :
         QDir(app.Dir.path())
             .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDir::Name))
        state += name.toStdString() + "\n";
    const std::string path = app.Path(Settings).toStdString();
    struct stat st = {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char link[4096] = {};
        const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
        state += "link to " + std::string(link, n > 0 ? std::size_t(n) : 0) + "\n";
        if (::stat(path.c_str(), &st) != 0)
            return state + "leads nowhere\n";
    }
    if (S_ISCHR(st.st_mode))
        state += "device " + std::to_string(major(st.st_rdev)) + "," +
                 std::to_string(minor(st.st_rdev)) + "\n";
    else if (S_ISFIFO(st.st_mode))
        state += "fifo\n";
    else
        state += "file \"" + app.Read(Settings) + "\"\n";
    return state;
}

// One way the write at the close fails. Prepare readies the folder before the
// start (or names why the case cannot run here); Break makes the write fail
// once the program runs.
struct TExitCase {
    const char *Name;
    std::function<std::string(Program &)> Prepare;
    std::function<void(Program &)> Break;
};

// The process's own start: a file-size limit far below the settings text,
// and SIGXFSZ back to its default, so that only the program's own handling
// keeps it alive.
void SmallFileSizeLimit()
{
    rlimit r = {};
    r.rlim_cur = r.rlim_max = 32;
    ::setrlimit(RLIMIT_FSIZE, &r);
    ::signal(SIGXFSZ, SIG_DFL);
}

std::unique_ptr<TFullFolder> Full;

const TExitCase ExitCases[] = {
    {"link to a device node",
     [](Program &app) -> std::string {
         // A private node of the null device, never the system's own.
         const std::string node = app.Path(QStringLiteral("null")).toStdString();
         if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
             return "no device node can be made here: " + std::string(std::strerror(errno));
         EXPECT_EQ(::symlink("null", app.Path(Settings).toStdString().c_str()), 0);
         return {};
     },
     nullptr},
    {"link to a FIFO",
     [](Program &app) -> std::string {
         const std::string fifo = app.Path(QStringLiteral("fifo")).toStdString();
         EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
         EXPECT_EQ(::symlink(fifo.c_str(), app.Path(Settings).toStdString().c_str()), 0);
         return {};
     },
     nullptr},
    {"file-size limit",
     [](Program &app) -> std::string {
         EXPECT_TRUE(app.Write(Settings, OldSettings));
         app.Proc.setChildProcessModifier(SmallFileSizeLimit);
         return {};
     },
     nullptr},
    {"full folder",
     [](Program &app) -> std::string {
         // Room for the program and its settings; filled once it runs.
         const qint64 binary = QFileInfo(QStringLiteral(DASHWERK_BINARY)).size();
         Full = std::make_unique<TFullFolder>(app.Dir.path(), std::size_t(binary) + 1024 * 1024);
         if (!Full->Mounted)
             return Full->Why;
         EXPECT_TRUE(app.Write(Settings, OldSettings));
         return {};
     },
     [](Program &) { ASSERT_TRUE(Full->Fill()); }},
};

class SettingsAtExit : public ::testing::TestWithParam<int>
{
};

} // namespace

TEST_P(SettingsAtExit, KeepsTheOldFileAndSaysWhy)
{
    const TExitCase &c = ExitCases[GetParam()];
    Program app;
    // The small file system goes before the program's folder is removed.
    struct TUnmountFirst {
        ~TUnmountFirst() { Full.reset(); }
    } unmountFirst;
    ASSERT_TRUE(app.Dir.isValid());
    if (const std::string why = c.Prepare(app); !why.empty()) {
        GTEST_SKIP() << why;
    }
    StartedProgram started(app);
    ASSERT_TRUE(started.StartAndWait()) << app.Errors();
    if (c.Break) {
        ASSERT_NO_FATAL_FAILURE(c.Break(app));
    }
    const std::string before = StateBesideTheProgram(app);

    app.Proc.terminate();
    ASSERT_TRUE(app.Proc.waitForFinished(120000));
    const std::string errors = app.Errors();
    EXPECT_EQ(app.Proc.exitStatus(), QProcess::NormalExit) << errors;
    EXPECT_EQ(app.Proc.exitCode(), 0) << errors;
    EXPECT_EQ(StateBesideTheProgram(app), before);
    EXPECT_NE(errors.find("Dashwerk: the settings file " + app.Path(Settings).toStdString() +
                          " could not be written: "),
              std::string::npos)
        << errors;
}

INSTANTIATE_TEST_SUITE_P(E2ESettings, SettingsAtExit,
                         ::testing::Range(0, int(std::size(ExitCases))),
                         [](const auto &info) { return TestCaseName(ExitCases[info.param].Name); });

// What keeps working: settings beside the program that are a link to a
// regular file elsewhere are written through at the close, the link stays.
TEST(E2ESettings, ALinkToARegularFileIsWrittenThrough)
{
    Program app;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(app.Dir.isValid() && elsewhere.isValid());
    const QString real = elsewhere.filePath(QStringLiteral("real.settings"));
    WriteFile(real, OldSettings);
    ASSERT_EQ(::symlink(real.toStdString().c_str(), app.Path(Settings).toStdString().c_str()), 0);
    StartedProgram started(app);
    ASSERT_TRUE(started.StartAndWait()) << app.Errors();
    app.Stop();
    const std::string text = ReadFile(real);
    EXPECT_NE(text, OldSettings);
    EXPECT_NE(text.find("decimalSeparator point\n"), std::string::npos) << text;
    EXPECT_NE(text.find("startInRunMode false\n"), std::string::npos) << text;
    struct stat st = {};
    ASSERT_EQ(::lstat(app.Path(Settings).toStdString().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(
        QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("real.settings")});
}

// A SIGTERM at the very start, before or while the settings are read: the
// close never writes the defaults over the settings the file holds. (Where
// the signal lands varies from start to start; a few starts make the early
// landing likely.)
TEST(E2ESettings, AnEarlyEndKeepsTheStoredSettings)
{
    for (int start = 0; start < 5; ++start) {
        Program app;
        ASSERT_TRUE(app.Start({}, {{Settings, OldSettings}})) << app.Errors();
        ASSERT_TRUE(app.WaitUntilStarted()) << app.Errors();
        app.Proc.terminate();
        ASSERT_TRUE(app.Proc.waitForFinished(120000));
        EXPECT_EQ(app.Proc.exitCode(), 0) << app.Errors();
        EXPECT_NE(app.Read(Settings).find("decimalSeparator point\n"), std::string::npos)
            << "start " << start << ":\n"
            << app.Read(Settings);
    }
}
