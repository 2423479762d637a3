// Path rules of the project directory and the window title built from the
// project file's name.

#include "files/uPaths.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Sets the project state for one test and puts it back afterwards.
class PathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SavedDir = ProjectDir;
        SavedFile = ProjectFileName;
    }
    void TearDown() override
    {
        ProjectDir = SavedDir;
        ProjectFileName = SavedFile;
    }
    std::string SavedDir, SavedFile;
};

} // namespace

TEST(PathsRules, ExtractDirTakesEverythingUpToTheLastSlash)
{
    const struct {
        const char *Path;
        const char *Dir;
    } cases[] = {
        {"/home/pi/proj/anlage.dash", "/home/pi/proj/"},
        {"/tmp/my.dir/a.dash", "/tmp/my.dir/"}, // a dot in a directory name
        {"../x/a.dash", "../x/"},
        {"/data/noextension", "/data/"},
        {"a.dash", ""},
        {"noextension", ""},
        {"/a.dash", "/"},
        {"dir/", "dir/"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExtractDir(c.Path), c.Dir) << c.Path;
}

TEST(PathsRules, StripExtensionAndAbsoluteNames)
{
    EXPECT_EQ(StripExtension("anlage.dash"), "anlage");
    EXPECT_EQ(StripExtension("/p/anlage.v2.dash"), "/p/anlage.v2");
    EXPECT_EQ(StripExtension("anlage"), "anlage");
    EXPECT_EQ(StripExtension(""), "");

    EXPECT_TRUE(IsAbsolutePath("/tmp/a.dash"));
    EXPECT_FALSE(IsAbsolutePath("tmp/a.dash"));
    EXPECT_FALSE(IsAbsolutePath("../a.dash"));
    EXPECT_FALSE(IsAbsolutePath(""));
}

TEST_F(PathsTest, RelativeAndAbsoluteAgainstTheProjectDirectory)
{
    ProjectDir = "/home/pi/proj/";
    EXPECT_EQ(MakeRelativePath("/home/pi/proj/log.txt"), "log.txt");
    EXPECT_EQ(MakeAbsolutePath("log.txt"), "/home/pi/proj/log.txt");
    // Back and forth gives the full path again.
    EXPECT_EQ(MakeAbsolutePath(MakeRelativePath("/home/pi/proj/pic.png")), "/home/pi/proj/pic.png");

    // Files elsewhere, also in a sub-directory, keep their full name.
    EXPECT_EQ(MakeRelativePath("/home/pi/other/log.txt"), "/home/pi/other/log.txt");
    EXPECT_EQ(MakeRelativePath("/home/pi/proj/sub/log.txt"), "/home/pi/proj/sub/log.txt");

    // Absolute names stay, also with a dot in a directory name; relative
    // names with a directory part are taken against the project directory.
    EXPECT_EQ(MakeAbsolutePath("/tmp/my.dir/a.dash"), "/tmp/my.dir/a.dash");
    EXPECT_EQ(MakeAbsolutePath("sub/pic.png"), "/home/pi/proj/sub/pic.png");
    EXPECT_EQ(MakeAbsolutePath("../x/a.dash"), "/home/pi/proj/../x/a.dash");
    EXPECT_EQ(MakeAbsolutePath(""), "");

    // Without a project directory a bare name stays bare.
    ProjectDir.clear();
    EXPECT_EQ(MakeAbsolutePath("log.txt"), "log.txt");
    EXPECT_EQ(MakeRelativePath("log.txt"), "log.txt");
    EXPECT_EQ(MakeRelativePath("/tmp/log.txt"), "/tmp/log.txt");
}

TEST_F(PathsTest, WindowTitle)
{
    ProjectFileName.clear();
    EXPECT_EQ(ProjectWindowTitle(false), "Dashwerk");

    ProjectDir = "/home/pi/proj/";
    ProjectFileName = "/home/pi/proj/anlage.dash";
    EXPECT_EQ(ProjectWindowTitle(true), "anlage - Dashwerk");

    // 36 characters of name are cut to 32.
    ProjectFileName = "/home/pi/proj/" + std::string(36, 'n') + ".dash";
    EXPECT_EQ(ProjectWindowTitle(true), std::string(32, 'n') + " - Dashwerk");

    // A file outside the project directory shows its path, cut as well.
    ProjectFileName = "/srv/a/anlage.dash";
    EXPECT_EQ(ProjectWindowTitle(true), "/srv/a/anlage - Dashwerk");
    ProjectFileName = "/srv/projects/plant/very/deep/anlage.dash";
    EXPECT_EQ(ProjectWindowTitle(true), "/srv/projects/plant/very/deep/an - Dashwerk");

    // Characters, not bytes, are counted.
    std::string umlauts;
    for (int i = 0; i < 40; ++i)
        umlauts += "\xc3\xa4"; // ä
    ProjectFileName = "/home/pi/proj/" + umlauts + ".dash";
    EXPECT_EQ(ProjectWindowTitle(true), umlauts.substr(0, 64) + " - Dashwerk");
}

TEST(PathsRules, FirstCharsCountsUtf8Characters)
{
    EXPECT_EQ(FirstChars("abc", 2), "ab");
    EXPECT_EQ(FirstChars("abc", 5), "abc");
    EXPECT_EQ(FirstChars("\xc3\xa4\xc3\xb6x", 2), "\xc3\xa4\xc3\xb6");
    EXPECT_EQ(FirstChars("", 3), "");
    EXPECT_EQ(WithTrailingSlash("/tmp"), "/tmp/");
    EXPECT_EQ(WithTrailingSlash("/tmp/"), "/tmp/");
    EXPECT_EQ(WithTrailingSlash(""), "");
}
