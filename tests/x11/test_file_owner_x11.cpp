// The files the real program writes, as the user makes it write them under
// X with a window manager, keys typed with xdotool where the desktop put the
// keyboard focus: Ctrl+S by root on a project of another user keeps the
// file's owner, group and mode, and a project keeps its ACL's entries (and
// gains none from the folder's default ACL); the window closed by the user
// (Alt+F4, the window manager's close) leaves a settings file that could not
// be read at the start as it was, while a missing one is made and a
// readable one written anew.

#include "e2e_started_program.h"
#include "test_acl.h"
#include "test_files.h"
#include "test_wait.h"
#include "x_session.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The old text of the project the Ctrl+S tests save.
const std::string OldProject = "DWSHEET\nname \"Kessel\"\n# the old project\n";

// Starts the program on p.dash, waits for its focused window and types
// Ctrl+S; `written` tells whether the file then holds the newly written
// project. Call through ASSERT_NO_FATAL_FAILURE.
void StartAndPressCtrlS(Program &app, const QString &file, bool &written)
{
    written = false;
    ASSERT_TRUE(app.Start({QStringLiteral("p.dash")})) << app.Errors();
    ASSERT_FALSE(XSession::WaitForFocusedWindow(app.Proc.processId(), StartLimitMs,
                                                QStringLiteral("^p - Dashwerk$"))
                     .isEmpty())
        << "no focused window with the project: " << app.Errors();
    XSession::Run({"xdotool", "key", "ctrl+s"});
    written = WaitUntil(
        [&] {
            const std::string text = ReadFile(file);
            return text != OldProject && text.find("name \"Kessel\"\n") != std::string::npos;
        },
        ReplyLimitMs);
}

} // namespace

TEST(XFileOwner, CtrlSOnAProjectOfAnotherUserKeepsItsOwnerGroupAndMode)
{
    SKIP_WITHOUT_X_SERVER();
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    Program app;
    app.Platform = QStringLiteral("xcb");
    ASSERT_TRUE(app.Dir.isValid());
    ASSERT_TRUE(app.Write(QStringLiteral("p.dash"), OldProject));
    const QString file = app.Path(QStringLiteral("p.dash"));
    const std::string path = file.toStdString();
    ASSERT_EQ(::chown(path.c_str(), 12345, 12346), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    bool written = false;
    ASSERT_NO_FATAL_FAILURE(StartAndPressCtrlS(app, file, written));
    EXPECT_TRUE(written) << "the project was not written: " << ReadFile(file);
    struct stat st = {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 12346u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    app.Stop();
}

TEST(XFileOwner, CtrlSOnAProjectKeepsItsAcl)
{
    SKIP_WITHOUT_X_SERVER();
    for (const TAclCase &c : WideningAclCases) {
        SCOPED_TRACE(c.Name);
        Program app;
        app.Platform = QStringLiteral("xcb");
        ASSERT_TRUE(app.Dir.isValid());
        std::string why;
        if (!AclsWork(app.Dir.path(), why))
            GTEST_SKIP() << why;
        const QString file = app.Path(QStringLiteral("p.dash"));
        ASSERT_EQ(MakeWithRights(c, app.Dir.path(), file, OldProject), "");
        const std::string before = GetFacl(file);
        bool written = false;
        ASSERT_NO_FATAL_FAILURE(StartAndPressCtrlS(app, file, written));
        EXPECT_TRUE(written) << "the project was not written: " << ReadFile(file);
        EXPECT_EQ(GetFacl(file), before);
        app.Stop();
    }
}

TEST(XFileOwner, ClosingTheWindowWritesOnlySettingsThatWereReadOrMissing)
{
    SKIP_WITHOUT_X_SERVER();
    const QString settings = QStringLiteral("dashwerk.settings");
    const std::string oldSettings = PointSettings + "# the old settings\n";
    const struct {
        const char *Name;
        bool Exists;
        long long Size; // made a sparse file of this size; 0: as written
        bool Written;
    } cases[] = {
        {"a sparse file of 2 GiB", true, 2LL << 30, false},
        {"no file", false, 0, true},
        {"a readable file", true, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Program app;
        app.Platform = QStringLiteral("xcb");
        ASSERT_TRUE(app.Dir.isValid());
        const std::string path = app.Path(settings).toStdString();
        if (c.Exists) {
            ASSERT_TRUE(app.Write(settings, oldSettings));
        }
        if (c.Size > 0) {
            ASSERT_EQ(::truncate(path.c_str(), c.Size), 0);
        }
        StartedProgram started(app);
        ASSERT_TRUE(started.StartAndWait()) << app.Errors();
        const QString window = XSession::WaitForFocusedWindow(app.Proc.processId(), StartLimitMs);
        ASSERT_FALSE(window.isEmpty()) << "no focused window: " << app.Errors();
        const std::string before = NameState(path);

        ASSERT_TRUE(XSession::Close(window));
        ASSERT_TRUE(app.Proc.waitForFinished(120000)) << "the window did not close";
        const std::string errors = app.Errors();
        EXPECT_EQ(app.Proc.exitStatus(), QProcess::NormalExit) << errors;
        EXPECT_EQ(app.Proc.exitCode(), 0) << errors;
        if (c.Written) {
            const std::string text = app.Read(settings);
            EXPECT_EQ(text.rfind("DWGLOBALGENERAL\n", 0), 0u) << text;
            EXPECT_EQ(text.find("# the old settings"), std::string::npos) << text;
            EXPECT_EQ(errors.find("settings file"), std::string::npos) << errors;
        } else {
            EXPECT_EQ(NameState(path), before);
            EXPECT_NE(
                errors.find("could not be written: it could not be read (larger than 64 MiB)"),
                std::string::npos)
                << errors;
        }
    }
}
