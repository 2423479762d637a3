// Ctrl+S and Ctrl+O in the real program under X with a window manager,
// typed with xdotool where the desktop put the keyboard focus, right after
// the start and without a click: the project of the command line (three
// sheets) is written anew each time; after an empty start Ctrl+O shows the
// open dialog, and once that is closed Ctrl+S asks for a name.

#include "e2e_program.h"
#include "test_files.h"
#include "test_three_sheets.h"
#include "test_wait.h"
#include "x_session.h"

#include <QFile>

#include <gtest/gtest.h>

#include <string>

namespace
{

// The window of the program whose title matches `name`, once it is there
// and the desktop gave it the keyboard focus; empty when that does not come
// within ms.
QString FocusedWindow(Program &app, const QString &name, int ms = ReplyLimitMs)
{
    return XSession::WaitForFocusedWindow(app.Proc.processId(), ms, name);
}

bool WindowGone(Program &app, const QString &name)
{
    return WaitUntil([&] { return XSession::FindWindow(app.Proc.processId(), name).isEmpty(); },
                     ReplyLimitMs);
}

} // namespace

TEST(XProjectKeys, CtrlSRightAfterACommandLineLoadWritesTheFileEachTime)
{
    SKIP_WITHOUT_X_SERVER();
    Program app;
    app.Platform = QStringLiteral("xcb");
    ASSERT_TRUE(app.Start({QStringLiteral("p.dash")}, {{QStringLiteral("p.dash"), ThreeSheets}}))
        << app.Errors();
    const QString window = FocusedWindow(app, QStringLiteral("^p - Dashwerk$"), StartLimitMs);
    ASSERT_FALSE(window.isEmpty()) << "no focused window with the project: " << app.Errors();

    const QString file = app.Path(QStringLiteral("p.dash"));
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        ASSERT_TRUE(QFile::remove(file));
        XSession::Run({"xdotool", "key", "ctrl+s"});
        EXPECT_TRUE(
            WaitUntil([&] { return Count(ReadFile(file), "DWSHEET\n") == 3; }, ReplyLimitMs))
            << "the project was not written: " << ReadFile(file);
        EXPECT_EQ(Count(ReadFile(file), "DWNUMERICDISP\n"), 1);
    }
    app.Stop();
}

TEST(XProjectKeys, CtrlORightAfterAnEmptyStartShowsTheOpenDialog)
{
    SKIP_WITHOUT_X_SERVER();
    Program app;
    app.Platform = QStringLiteral("xcb");
    ASSERT_TRUE(app.Start({})) << app.Errors();
    ASSERT_FALSE(FocusedWindow(app, QStringLiteral("^Dashwerk$"), StartLimitMs).isEmpty())
        << app.Errors();

    XSession::Run({"xdotool", "key", "ctrl+o"});
    ASSERT_FALSE(FocusedWindow(app, QStringLiteral("^Öffnen$")).isEmpty())
        << "no open dialog: " << app.Errors();
    XSession::Run({"xdotool", "key", "Escape"});
    ASSERT_TRUE(WindowGone(app, QStringLiteral("^Öffnen$")));

    // Back in the main window: a project without a name asks for one.
    ASSERT_FALSE(FocusedWindow(app, QStringLiteral("^Dashwerk$")).isEmpty());
    XSession::Run({"xdotool", "key", "ctrl+s"});
    ASSERT_FALSE(FocusedWindow(app, QStringLiteral("^Speichern unter$")).isEmpty())
        << "no save dialog: " << app.Errors();
    XSession::Run({"xdotool", "key", "Escape"});
    ASSERT_TRUE(WindowGone(app, QStringLiteral("^Speichern unter$")));
    app.Stop();
}
