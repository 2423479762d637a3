// The settings file beside the real program at its close (SIGTERM, as the
// desktop closes it): a file of another user keeps its owner, group and mode
// when the program (run by root) writes it; a file that is there but could
// not be read at the start (larger than the read limit, without read
// permission, a folder) is left exactly as it was, and the error output says
// why; a missing file is still made and a readable one still written anew.

#include "e2e_started_program.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QString Settings = QStringLiteral("dashwerk.settings");
const std::string OldSettings = PointSettings + "# the old settings\n";

// Written anew by the program: its own lines (the separator as read at the
// start: "point" from the old file, "system" without one), not the old
// comment.
bool WrittenAnew(const std::string &text, const std::string &separator = "point")
{
    return text.rfind("DWGLOBALGENERAL\n", 0) == 0 &&
           text.find("decimalSeparator " + separator + "\n") != std::string::npos &&
           text.find("startInRunMode false\n") != std::string::npos &&
           text.find("# the old settings") == std::string::npos;
}

// Closes the program with SIGTERM; its error output.
std::string Close(Program &app)
{
    app.Proc.terminate();
    EXPECT_TRUE(app.Proc.waitForFinished(120000));
    const std::string errors = app.Errors();
    EXPECT_EQ(app.Proc.exitStatus(), QProcess::NormalExit) << errors;
    EXPECT_EQ(app.Proc.exitCode(), 0) << errors;
    return errors;
}

// The program's own start without the root user's right to pass over file
// permissions (a normal user has none): dropped from what its process may
// ever have, so that they are gone after the exec as well.
void WithoutRightsOverPermissions()
{
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
}

// One settings file at the start. Make puts it beside the program; Why is
// what the error output gives as the reason it is left alone (empty: it is
// written at the close).
struct TSettingsCase {
    const char *Name;
    std::function<void(Program &)> Make;
    const char *Why;
    const char *Separator = "point"; // written where it is written
};

const TSettingsCase SettingsCases[] = {
    {"a sparse file of 2 GiB",
     [](Program &app) {
         ASSERT_TRUE(app.Write(Settings, OldSettings));
         ASSERT_EQ(::truncate(app.Path(Settings).toStdString().c_str(), 2LL << 30), 0);
     },
     "larger than 64 MiB"},
    {"a file without read permission",
     [](Program &app) {
         ASSERT_TRUE(app.Write(Settings, OldSettings));
         ASSERT_EQ(::chmod(app.Path(Settings).toStdString().c_str(), 0200), 0);
         if (::geteuid() == 0)
             app.Proc.setChildProcessModifier(WithoutRightsOverPermissions);
     },
     "Permission denied"},
    {"a folder",
     [](Program &app) {
         ASSERT_TRUE(QDir(app.Dir.path()).mkdir(Settings));
         ASSERT_TRUE(app.Write(Settings + QStringLiteral("/inside"), OldSettings));
     },
     "not a regular file"},
    {"no file", [](Program &) {}, "", "system"},
    {"a readable file", [](Program &app) { ASSERT_TRUE(app.Write(Settings, OldSettings)); }, ""},
};

class SettingsAtTheClose : public ::testing::TestWithParam<int>
{
};

} // namespace

TEST_P(SettingsAtTheClose, AreWrittenOnlyWhereTheyWereReadOrMissing)
{
    const TSettingsCase &c = SettingsCases[GetParam()];
    Program app;
    ASSERT_TRUE(app.Dir.isValid());
    ASSERT_NO_FATAL_FAILURE(c.Make(app));
    const std::string path = app.Path(Settings).toStdString();
    StartedProgram started(app);
    ASSERT_TRUE(started.StartAndWait()) << app.Errors();
    const std::string before = NameState(path);

    const std::string errors = Close(app);
    if (*c.Why) {
        EXPECT_EQ(NameState(path), before);
        EXPECT_NE(errors.find("Dashwerk: the settings file " + path +
                              " could not be written: it could not be read (" + c.Why + ")"),
                  std::string::npos)
            << errors;
    } else {
        EXPECT_TRUE(WrittenAnew(app.Read(Settings), c.Separator)) << app.Read(Settings);
        EXPECT_EQ(errors.find("settings file"), std::string::npos) << errors;
    }
}

INSTANTIATE_TEST_SUITE_P(E2ESettings, SettingsAtTheClose,
                         ::testing::Range(0, int(std::size(SettingsCases))), [](const auto &info) {
                             return TestCaseName(SettingsCases[info.param].Name);
                         });

// The program run by root writes the settings of another user: the file
// stays that user's, with its group and mode.
TEST(E2ESettings, AFileOfAnotherUserKeepsItsOwnerGroupAndMode)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    const struct {
        uid_t Uid;
        gid_t Gid;
        mode_t Mode;
    } cases[] = {{12345, 12345, 0640}, {12345, 12346, 0600}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Mode);
        Program app;
        ASSERT_TRUE(app.Dir.isValid());
        ASSERT_TRUE(app.Write(Settings, OldSettings));
        const std::string path = app.Path(Settings).toStdString();
        ASSERT_EQ(::chown(path.c_str(), c.Uid, c.Gid), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.Mode), 0);
        StartedProgram started(app);
        ASSERT_TRUE(started.StartAndWait()) << app.Errors();
        const std::string errors = Close(app);
        EXPECT_TRUE(WrittenAnew(app.Read(Settings))) << app.Read(Settings) << errors;
        struct stat st = {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.Uid);
        EXPECT_EQ(st.st_gid, c.Gid);
        EXPECT_EQ(st.st_mode & 07777, c.Mode);
    }
}
