// Understanding the command line: which options count, the project argument
// and the options that only count after it.

#include "files/uCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using TArgs = std::vector<std::string>;

std::string Describe(const TArgs &args)
{
    std::string s;
    for (const std::string &a : args)
        s += "[" + a + "] ";
    return s;
}

} // namespace

TEST(CmdLineParse, HasOptionComparesTheBeginningWithoutCase)
{
    const TArgs args = {"anlage.dash", "-FullScreen", "-lang=EN", "-connectX"};
    EXPECT_TRUE(HasCmdOption(args, "-fullscreen"));
    EXPECT_TRUE(HasCmdOption(args, "-lang=en"));
    EXPECT_TRUE(HasCmdOption(args, "-connect"));
    EXPECT_FALSE(HasCmdOption(args, "-fullwindow"));
    EXPECT_FALSE(HasCmdOption(args, "-runmode"));
    EXPECT_FALSE(HasCmdOption({"-full"}, "-fullscreen")); // shorter than the option
    EXPECT_FALSE(HasCmdOption({}, "-connect"));
    // Only A to Z are folded.
    EXPECT_FALSE(HasCmdOption({"-LANG\xC3\x84"}, "-lang\xC3\xA4"));
}

TEST(CmdLineParse, Table)
{
    struct TCase {
        TArgs Args;
        std::string Project;
        bool RunMode, Connect, Minimized;
        std::string Language;
        bool FullScreen, FullWindow, Maximized;
    };
    const TCase cases[] = {
        // A project and -connect: loaded, then run page and connect.
        {{"/tmp/p/anlage.dash", "-connect"},
         "/tmp/p/anlage.dash",
         false,
         true,
         false,
         "",
         false,
         false,
         false},
        {{"anlage.dash", "-connect"}, "anlage.dash", false, true, false, "", false, false, false},
        // An option first: nothing loaded, neither run page nor connect.
        {{"-connect", "anlage.dash"}, "", false, false, false, "", false, false, false},
        {{"-runmode", "/tmp/a.dash", "-connect"}, "", false, false, false, "", false, false, false},
        // The extension counts with its exact case.
        {{"anlage.DASH", "-runmode"}, "", true, false, false, "", false, false, false},
        // Any first argument that is no option lets the run options count.
        {{"whatever", "-runmode", "-connect"}, "", true, true, false, "", false, false, false},
        {{"", "-connect"}, "", false, true, false, "", false, false, false},
        // Languages and window modes count wherever they stand.
        {{"-LANG=EN"}, "", false, false, false, "en", false, false, false},
        {{"-lang=zh", "-lang=de"}, "", false, false, false, "zh", false, false, false},
        {{"-lang=en", "-lang=de"}, "", false, false, false, "en", false, false, false},
        {{"/data/anlage.dash", "-fullscreen"},
         "/data/anlage.dash",
         false,
         false,
         false,
         "",
         true,
         false,
         false},
        {{"-fullwindow", "-windowmaximized"}, "", false, false, false, "", false, true, true},
        {{"-fullscreen2"}, "", false, false, false, "", true, false, false},
        // Minimised: with a first argument that is no option, also the run page.
        {{"-windowminimized", "a.dash"}, "", false, false, false, "", false, false, false},
        {{"a.dash", "-windowminimized"}, "a.dash", false, false, true, "", false, false, false},
        // Unknown options are ignored.
        {{"a.dash", "-verbose", "--help"}, "a.dash", false, false, false, "", false, false, false},
        {{"-lang=fr"}, "", false, false, false, "", false, false, false},
    };
    for (const TCase &c : cases) {
        const TCmdLineOptions o = ParseCmdLine(c.Args);
        SCOPED_TRACE(Describe(c.Args));
        EXPECT_TRUE(o.Any);
        EXPECT_EQ(o.ProjectArg, c.Project);
        EXPECT_EQ(o.RunMode, c.RunMode);
        EXPECT_EQ(o.Connect, c.Connect);
        EXPECT_EQ(o.MinimizedStart, c.Minimized);
        EXPECT_EQ(o.Language, c.Language);
        EXPECT_EQ(o.FullScreen, c.FullScreen);
        EXPECT_EQ(o.FullWindow, c.FullWindow);
        EXPECT_EQ(o.WindowMaximized, c.Maximized);
    }

    const TCmdLineOptions none = ParseCmdLine({});
    EXPECT_FALSE(none.Any);
    EXPECT_TRUE(none.ProjectArg.empty());
    EXPECT_FALSE(none.Connect);
    EXPECT_FALSE(ParseCmdLine({"-windowminimized"}).MinimizedStart);
    EXPECT_TRUE(ParseCmdLine({"-windowminimized"}).WindowMinimized);
}

TEST(CmdLineParse, ProjectFileAgainstTheWorkingDirectory)
{
    EXPECT_EQ(CmdLineProjectFile("/tmp/p/anlage.dash", "/home/pi"), "/tmp/p/anlage.dash");
    EXPECT_EQ(CmdLineProjectFile("anlage.dash", "/home/pi"), "/home/pi/anlage.dash");
    EXPECT_EQ(CmdLineProjectFile("anlage.dash", "/home/pi/"), "/home/pi/anlage.dash");
    EXPECT_EQ(CmdLineProjectFile("sub/anlage.dash", "/home/pi"), "/home/pi/sub/anlage.dash");
    EXPECT_EQ(CmdLineProjectFile("../x/anlage.dash", "/home/pi"), "/home/pi/../x/anlage.dash");
    EXPECT_EQ(CmdLineProjectFile("anlage.dash", "/"), "/anlage.dash");
}
