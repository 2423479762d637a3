// The real program ended by SIGTERM while it loads a large project, on both
// paths a project comes in by at start: the command line and the automatic
// load of the last project. It ends soon, cleanly (exit status 0, settings
// written as on every end), and the project file stays as it was, byte for
// byte: a project cut short is never saved over it.

#include "e2e_program.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <string>

namespace
{

// Generous for a sanitizer build on a loaded machine; a load that does not
// stop for the signal runs for minutes.
constexpr int EndLimitMs = 10000;

// Many LEDs on one sheet: long enough to load that the signal arrives
// while the load runs.
std::string LargeProject()
{
    constexpr int Leds = 40000;
    std::string text = "DWGENERAL\nversion 1\nDWSHEET\nname \"Viele\"\n";
    text.reserve(std::size_t(Leds) * 80);
    for (int i = 0; i < Leds; ++i)
        text += "DWLED\ndenom \"L" + std::to_string(i) + "\"\nsource \"#" +
                std::to_string(1 + i % 900) + "\"\nposition x=" + std::to_string(i % 149 * 60) +
                " y=" + std::to_string(i / 149 % 149 * 60) + "\nsize x=50 y=50\n";
    return text;
}

struct LoadPath {
    const char *what;
    QStringList args;
    bool autoLoad; // the settings name p.dash as the last project
};

} // namespace

TEST(E2ELoadSigterm, SigtermDuringALoadEndsCleanlyAndKeepsTheProjectFile)
{
    const std::string project = LargeProject();
    const LoadPath paths[] = {
        {"command line", {QStringLiteral("p.dash")}, false},
        {"automatic load of the last project", {}, true},
    };
    for (const LoadPath &path : paths) {
        SCOPED_TRACE(path.what);
        Program app;
        ASSERT_TRUE(app.Dir.isValid());
        const std::string dir = app.Dir.path().toStdString() + "/";
        const std::string settings =
            path.autoLoad ? "DWGLOBALGENERAL\nprojectPath \"" + dir +
                                "\"\nlastProjectFile \"p.dash\"\nautoLoadProject true\n"
                          : PointSettings;
        ASSERT_TRUE(app.Start(path.args, {{QStringLiteral("dashwerk.settings"), settings},
                                          {QStringLiteral("p.dash"), project}}))
            << app.Proc.errorString().toStdString();
        ASSERT_TRUE(app.WaitUntilStarted()) << app.Errors();
        // The load starts on the first pass of the event loop, right after
        // the handler is in place; give it a moment to be well under way.
        app.Proc.waitForFinished(1500);
        ASSERT_TRUE(app.Running()) << app.Errors();

        QElapsedTimer t;
        t.start();
        app.Proc.terminate();
        const bool ended = app.Proc.waitForFinished(EndLimitMs);
        ASSERT_TRUE(ended) << "still running " << EndLimitMs << " ms after SIGTERM";
        const std::string err = app.Errors();
        EXPECT_EQ(app.Proc.exitStatus(), QProcess::NormalExit) << err;
        EXPECT_EQ(app.Proc.exitCode(), 0) << err;
        EXPECT_TRUE(app.Read(QStringLiteral("p.dash")) == project) << "the project file changed";
        // The settings were written as on every end, the project's name kept.
        const std::string written = app.Read(QStringLiteral("dashwerk.settings"));
        EXPECT_NE(written.find("lastProjectFile \"p.dash\""), std::string::npos) << written;
    }
}
