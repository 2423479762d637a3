// The real program started with a project file and "-runmode -connect": it
// loads the project, whose TCP client interface then connects to a server
// of the test on 127.0.0.1; on closing it writes the settings file beside
// itself with the project's directory and name.

#include "e2e_program.h"
#include "test_loopback.h"

#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <string>

TEST(E2ECmdLine, ProjectArgumentLoadsRunsAndConnects)
{
    TcpPeer server;
    ASSERT_GT(server.Port(), 0);
    const std::string project = TcpClientSection(server.Port()) + "DWSHEET\nname \"Anlage\"\n";
    Program app;
    // A name relative to the working directory.
    ASSERT_TRUE(app.Start(
        {QStringLiteral("anlage.dash"), QStringLiteral("-runmode"), QStringLiteral("-connect")},
        {{QStringLiteral("anlage.dash"), project}}))
        << app.Proc.errorString().toStdString();

    bool connected = false;
    QElapsedTimer t;
    t.start();
    while (!connected && app.Running() && t.elapsed() < 120000)
        connected = server.AcceptWithin(200);
    EXPECT_TRUE(connected) << app.Errors();
    ASSERT_TRUE(app.Running()) << app.Errors();

    app.Stop(); // handled as a normal close of the main window

    // The settings file beside the program names the project.
    const std::string projectDir = QDir(app.Dir.path()).canonicalPath().toStdString() + "/";
    EXPECT_EQ(app.Read(QStringLiteral("dashwerk.settings")), "DWGLOBALGENERAL\n"
                                                             "dwVersion \"V1.6\"\n"
                                                             "language \"nn\"\n"
                                                             "projectPath \"" +
                                                                 projectDir +
                                                                 "\"\n"
                                                                 "lastProjectFile \"anlage.dash\"\n"
                                                                 "decimalSeparator system\n"
                                                                 "autoLoadProject false\n"
                                                                 "startInRunMode false\n");
}

TEST(E2ECmdLine, FirstStartWritesTheDefaultSettings)
{
    Program app;
    // An option first: no project, no connect.
    ASSERT_TRUE(app.Start({QStringLiteral("-connect"), QStringLiteral("anlage.dash")}))
        << app.Proc.errorString().toStdString();
    ASSERT_TRUE(app.WaitUntilStarted()) << app.Errors();
    // Running a while longer: the first pass of the event loop has run.
    app.Proc.waitForFinished(1000);
    ASSERT_TRUE(app.Running()) << app.Errors();
    EXPECT_FALSE(QFile::exists(app.Path(QStringLiteral("dashwerk.settings"))));

    app.Stop();
    EXPECT_EQ(app.Read(QStringLiteral("dashwerk.settings")), "DWGLOBALGENERAL\n"
                                                             "dwVersion \"V1.6\"\n"
                                                             "language \"nn\"\n"
                                                             "projectPath \"\"\n"
                                                             "lastProjectFile \"\"\n"
                                                             "decimalSeparator system\n"
                                                             "autoLoadProject false\n"
                                                             "startInRunMode false\n");
}
