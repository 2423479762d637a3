// The real program ended by SIGTERM while it loads a large project, on both
// paths a project comes in by at start: the command line and the automatic
// load of the last project. It ends soon, cleanly (exit status 0, settings
// written as on every end), and the project file stays as it was, byte for
// byte: a project cut short is never saved over it.

#include "e2e_program.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

// The CPU time the program may use from SIGTERM to its end: generous for
// a sanitizer build; a load or a step that does not stop for the signal
// works on for many seconds. CPU time, not the time on the clock: a busy
// machine makes a prompt end wait for a processor as long as it likes.
constexpr double EndCpuSeconds = 2.5;
// An end that takes no CPU time but waits for something.
constexpr int EndLimitMs = 120000;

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

        const TSigtermEnd end = EndBySigterm(app, EndLimitMs);
        ASSERT_TRUE(end.Ended) << "still running " << EndLimitMs << " ms after SIGTERM";
        RecordProperty("end_cpu_ms_" + std::string(path.autoLoad ? "auto" : "cmdline"),
                       std::to_string(std::lround(end.CpuSeconds * 1000)));
        EXPECT_LT(end.CpuSeconds, EndCpuSeconds);
        const std::string err = app.Errors();
        EXPECT_EQ(app.Proc.exitStatus(), QProcess::NormalExit) << err;
        EXPECT_EQ(app.Proc.exitCode(), 0) << err;
        EXPECT_TRUE(app.Read(QStringLiteral("p.dash")) == project) << "the project file changed";
        // The settings were written as on every end, the project's name kept.
        const std::string written = app.Read(QStringLiteral("dashwerk.settings"));
        EXPECT_NE(written.find("lastProjectFile \"p.dash\""), std::string::npos) << written;
    }
}

// Every step of a large project's start ends within a second of SIGTERM: the
// load, the edit handles' pictures (10,000 LEDs on one spot once took a
// minute), the first paint, connecting, and the loaded project at rest
// (taking 40,000 instruments apart took seconds). Nothing is written but
// the settings. The bound on the CPU time of the end is generous for a
// sanitizer build; bench_shutdown measures the end itself.
TEST(E2ELoadSigterm, SigtermEndsEveryStepOfALargeProjectAtOnce)
{
    const std::string pile10k = LedPile(10000);
    const std::string pile40k = LedPile(40000);
    struct Case {
        const char *what;
        const std::string &project;
        QStringList extraArgs;
        int afterMs; // after the start-up; -1: once the program is at rest
    };
    const QStringList run{QStringLiteral("-runmode")};
    const QStringList connect{QStringLiteral("-runmode"), QStringLiteral("-connect")};
    const Case cases[] = {
        {"10,000 on one spot, early in the load", pile10k, {}, 300},
        {"10,000 on one spot, late in the load or at the pictures", pile10k, {}, 1200},
        {"10,000 on one spot, the pictures or the first paint", pile10k, {}, 2200},
        {"10,000 on one spot, at rest", pile10k, {}, -1},
        {"10,000 on one spot, connecting", pile10k, connect, 2200},
        {"40,000 on one spot, at rest", pile40k, {}, -1},
        {"40,000 on one spot, at rest on the run page", pile40k, run, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Program app;
        // A sanitizer's leak check at the end takes time by the size of the
        // heap; it is not what is measured here.
        app.Env.emplace_back(QStringLiteral("ASAN_OPTIONS"),
                             QStringLiteral("detect_leaks=0:abort_on_error=0"));
        ASSERT_TRUE(app.Start(QStringList{QStringLiteral("p.dash")} + c.extraArgs,
                              {{QStringLiteral("dashwerk.settings"), PointSettings},
                               {QStringLiteral("p.dash"), c.project}}))
            << app.Errors();
        ASSERT_TRUE(app.WaitUntilStarted(StartLimitMs)) << app.Errors();
        if (c.afterMs < 0)
            ASSERT_TRUE(ComesToRest(app, LargeProjectCpuSeconds)) << app.Errors();
        else
            app.Proc.waitForFinished(c.afterMs);
        ASSERT_TRUE(app.Running()) << app.Errors();

        const TSigtermEnd end = EndBySigterm(app, EndLimitMs);
        ASSERT_TRUE(end.Ended) << "still running " << EndLimitMs << " ms after SIGTERM";
        RecordProperty(std::string("end_cpu_ms ") + c.what,
                       std::to_string(std::lround(end.CpuSeconds * 1000)));
        EXPECT_LT(end.CpuSeconds, EndCpuSeconds) << end.WallMs << " ms on the clock";
        const std::string err = app.Errors();
        EXPECT_EQ(app.Proc.exitStatus(), QProcess::NormalExit) << err;
        EXPECT_EQ(app.Proc.exitCode(), 0) << err;
        EXPECT_TRUE(app.Read(QStringLiteral("p.dash")) == c.project) << "the project file changed";
        EXPECT_EQ(QDir(app.Dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  (QStringList{QStringLiteral("dashwerk"), QStringLiteral("dashwerk.settings"),
                               QStringLiteral("p.dash")}));
        EXPECT_NE(app.Read(QStringLiteral("dashwerk.settings")).find("lastProjectFile \"p.dash\""),
                  std::string::npos);
    }
}
