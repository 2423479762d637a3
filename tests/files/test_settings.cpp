// The settings file: defaults, every option written and read back, the
// decimal separator modes and files that cannot be read or written.

#include "core/uNumText.h"
#include "files/uFileSet.h"
#include "files/uGlobalSettings.h"
#include "files/uLineIO.h"
#include "files/uPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Returns "<missing>" when the file cannot be opened, so an expected text compared against it
// fails with a visible marker rather than an empty string.
std::string ReadFile(const std::string &name)
{
    QFile f(QString::fromStdString(name));
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll().toStdString();
}

// Truncates any earlier content. The ASSERTs here only return from this helper, so a failed write
// is reported but the calling test goes on.
void WriteFile(const std::string &name, const std::string &text)
{
    QFile f(QString::fromStdString(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(text.data(), qint64(text.size())), qint64(text.size()));
}

// The lines of one section: its tag line and the key lines up to the next
// section line.
std::string SectionOf(const std::string &text, const std::string &tag)
{
    // Any non-empty line starting with 'D' counts as a section line and switches collection on
    // only if it equals the tag exactly. Example: "DWGLOBALGENERAL", "language \"en\"", "DWOTHER",
    // "x" gives "DWGLOBALGENERAL\nlanguage \"en\"\n". Every line taken gets "\n" appended,
    // whatever the file's ending.
    const std::vector<std::string> lines = SplitLines(text);
    std::string out;
    bool in = false;
    for (const std::string &l : lines) {
        if (!l.empty() && l[0] == 'D')
            in = l == tag;
        if (in)
            out += l + "\n";
    }
    return out;
}

// The expected global section after Init with no file read: the tag plus seven keys, in the order
// the save writes them.
const char *const DefaultSection = "DWGLOBALGENERAL\n"
                                   "dwVersion \"V1.6\"\n"
                                   "language \"nn\"\n"
                                   "projectPath \"\"\n"
                                   "lastProjectFile \"\"\n"
                                   "decimalSeparator system\n"
                                   "autoLoadProject false\n"
                                   "startInRunMode false\n";

class SettingsFile : public ::testing::Test
{
protected:
    // Sends every load and save to a fresh temporary folder, away from the file beside the
    // executable. Both separators are set to '.' before Init, because Init takes its decimal
    // separator from the process.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        FileName = Dir.filePath(QStringLiteral("dashwerk.settings")).toStdString();
        TSettingLoad::FileNameOverride = FileName;
        SetSystemDecimalSeparator('.');
        SetSettingsDecimalSeparator('.');
        TGlobalSettings::Init();
        // Tests install hooks that capture their own locals by reference. Clearing them here and
        // in TearDown keeps a later load from calling into a finished test.
        TGlobalSettings::Hooks = {};
    }
    // Restores the same state, so later suites start from '.' separators and default settings.
    void TearDown() override
    {
        TSettingLoad::FileNameOverride.clear();
        TGlobalSettings::Hooks = {};
        SetSystemDecimalSeparator('.');
        SetSettingsDecimalSeparator('.');
        TGlobalSettings::Init();
    }

    QTemporaryDir Dir;
    std::string FileName;
};

} // namespace

TEST_F(SettingsFile, DefaultsWithoutAFileAreTheEightLines)
{
    // A missing file makes the load return false and leaves every value at its Init default.
    EXPECT_FALSE(TSettingLoad::LoadSettings()); // no file: the defaults stay
    EXPECT_EQ(GlobalSettings->DecSepMode, dsmSystem);
    EXPECT_FALSE(GlobalSettings->AutoLoadProject);
    EXPECT_FALSE(GlobalSettings->StartInRunMode);
    EXPECT_EQ(LanguageCode, "nn");
    EXPECT_TRUE(ProjectDir.empty());
    EXPECT_TRUE(ProjectFileName.empty());

    ASSERT_TRUE(TSettingLoad::SaveSettings());
    const std::string text = ReadFile(FileName);
    EXPECT_EQ(SectionOf(text, "DWGLOBALGENERAL"), DefaultSection);
    // Other registered setting sets would add their own sections to the file. The whole text is
    // compared only when the global set is the only one.
    if (SettingSetList().size() == 1) {
        EXPECT_EQ(text, DefaultSection);
    }
}

TEST_F(SettingsFile, EveryOptionIsReadBack)
{
    std::vector<std::string> switched;
    std::vector<std::string> dialogDirs;
    // The hooks record each call, so the test can check that the load applies language and dialog
    // folder as it reads them.
    TGlobalSettings::Hooks.SwitchLanguage = [&](const std::string &c) { switched.push_back(c); };
    TGlobalSettings::Hooks.SetDialogDir = [&](const std::string &d) { dialogDirs.push_back(d); };

    LanguageCode = "en";
    ProjectDir = "/home/pi/proj/";
    ProjectFileName = "/home/pi/proj/anlage.dash";
    GlobalSettings->SetDecimalSeparator(dsmComma);
    GlobalSettings->AutoLoadProject = true;
    GlobalSettings->StartInRunMode = true;
    ASSERT_TRUE(TSettingLoad::SaveSettings());
    EXPECT_EQ(SectionOf(ReadFile(FileName), "DWGLOBALGENERAL"),
              "DWGLOBALGENERAL\n"
              "dwVersion \"V1.6\"\n"
              "language \"en\"\n"
              "projectPath \"/home/pi/proj/\"\n"
              "lastProjectFile \"anlage.dash\"\n" // relative to the project directory
              "decimalSeparator komma\n"
              "autoLoadProject true\n"
              "startInRunMode true\n");

    // Resets everything before the load, so each value checked afterwards must come from the file.
    // The ASSERT on "nn" confirms the reset took effect.
    SetSystemDecimalSeparator('.');
    SetSettingsDecimalSeparator('.');
    TGlobalSettings::Init();
    ASSERT_EQ(LanguageCode, "nn");
    ASSERT_TRUE(TSettingLoad::LoadSettings());
    EXPECT_EQ(LanguageCode, "en");
    EXPECT_EQ(switched, std::vector<std::string>{"en"}); // applied while reading
    EXPECT_EQ(ProjectDir, "/home/pi/proj/");
    EXPECT_EQ(dialogDirs, std::vector<std::string>{"/home/pi/proj/"});
    // The file holds only "anlage.dash". The load joins it to projectPath "/home/pi/proj/" and
    // gets the full name again.
    EXPECT_EQ(ProjectFileName, "/home/pi/proj/anlage.dash"); // completed again
    EXPECT_EQ(GlobalSettings->DecSepMode, dsmComma);
    EXPECT_EQ(GlobalSettings->DecSep, ',');
    EXPECT_EQ(FloatToStrLocal(2.5), "2,5");
    EXPECT_TRUE(GlobalSettings->AutoLoadProject);
    EXPECT_TRUE(GlobalSettings->StartInRunMode);
}

TEST_F(SettingsFile, LastProjectFileOutsideTheDirectoryAndWithoutDirectory)
{
    // A file elsewhere keeps its full name.
    ProjectDir = "/home/pi/proj/";
    // Not under ProjectDir, so nothing can be stripped and the full path is written.
    ProjectFileName = "/srv/other/anlage.dash";
    ASSERT_TRUE(TSettingLoad::SaveSettings());
    EXPECT_NE(ReadFile(FileName).find("lastProjectFile \"/srv/other/anlage.dash\"\n"),
              std::string::npos);
    TGlobalSettings::Init();
    ASSERT_TRUE(TSettingLoad::LoadSettings());
    EXPECT_EQ(ProjectFileName, "/srv/other/anlage.dash");

    // A bare name without a project path stays bare; an empty value keeps the
    // name already set; "nn" switches no language.
    int switches = 0;
    TGlobalSettings::Hooks.SwitchLanguage = [&](const std::string &) { ++switches; };
    // Written by hand to reach cases a save never produces: an empty projectPath together with a
    // bare file name.
    WriteFile(FileName, "DWGLOBALGENERAL\nlanguage \"nn\"\nprojectPath \"\"\n"
                        "lastProjectFile \"anlage.dash\"\n");
    TGlobalSettings::Init();
    ASSERT_TRUE(TSettingLoad::LoadSettings());
    EXPECT_EQ(ProjectDir, "");
    EXPECT_EQ(ProjectFileName, "anlage.dash");
    EXPECT_EQ(switches, 0);
    EXPECT_EQ(LanguageCode, "nn");
}

TEST_F(SettingsFile, DecimalSeparatorModes)
{
    GlobalSettings->SetDecimalSeparator(dsmPoint);
    // Point and comma modes change the process separator as well as the settings one, and
    // FloatToStrLocal follows it.
    EXPECT_EQ(SystemDecimalSeparator(), '.');
    EXPECT_EQ(FloatToStrLocal(1.5), "1.5");

    GlobalSettings->SetDecimalSeparator(dsmComma);
    EXPECT_EQ(SystemDecimalSeparator(), ',');
    EXPECT_EQ(SettingsDecimalSeparator(), ',');
    EXPECT_EQ(FloatToStrLocal(1.5), "1,5");

    // System keeps the separator the process has now, until a restart.
    GlobalSettings->SetDecimalSeparator(dsmSystem);
    EXPECT_EQ(GlobalSettings->DecSepMode, dsmSystem);
    EXPECT_EQ(GlobalSettings->DecSep, ',');
    EXPECT_EQ(FloatToStrLocal(1.5), "1,5");

    // An unknown mode keeps the character; it is written as an empty value
    // and ignored when read.
    GlobalSettings->SetDecimalSeparator(7);
    EXPECT_EQ(GlobalSettings->DecSep, ',');
    ASSERT_TRUE(TSettingLoad::SaveSettings());
    // The key stands alone on its line, with nothing after it.
    EXPECT_NE(ReadFile(FileName).find("\ndecimalSeparator\n"), std::string::npos);

    // A fresh start takes the process separator, "." at first.
    SetSystemDecimalSeparator('.');
    SetSettingsDecimalSeparator('.');
    TGlobalSettings::Init();
    EXPECT_EQ(GlobalSettings->DecSep, '.');
    ASSERT_TRUE(TSettingLoad::LoadSettings());
    EXPECT_EQ(GlobalSettings->DecSepMode, dsmSystem);
    EXPECT_EQ(FloatToStrLocal(1.5), "1.5");

    // Written in upper case, read without regard to case.
    WriteFile(FileName, "DWGLOBALGENERAL\ndecimalSeparator POINT\n");
    TGlobalSettings::Init();
    ASSERT_TRUE(TSettingLoad::LoadSettings());
    EXPECT_EQ(GlobalSettings->DecSepMode, dsmPoint);
}

TEST_F(SettingsFile, StrayLinesUnknownKeysAndBadValuesAreSkipped)
{
    // Every line ends in CR LF, so the reader has to strip the CR before parsing values.
    WriteFile(FileName, "autoLoadProject true\r\n"           // before any section
                        "DWOTHER\r\nstartInRunMode true\r\n" // a section of no class
                        "dwglobalgeneral\r\nstartInRunMode true\r\n"
                        "DWGLOBALGENERAL\r\n"
                        "\r\n"
                        "unknownKey 12\r\n"
                        "autoLoadProject True\r\n" // capital T: not a boolean
                        "startInRunMode truely\r\n"
                        "decimalSeparator semicolon\r\n"
                        "language \"e\r\n"); // no closing quote
    // The bad lines are skipped one by one and the load still succeeds. AutoLoadProject, the
    // separator mode and the language keep their Init defaults.
    ASSERT_TRUE(TSettingLoad::LoadSettings());
    EXPECT_FALSE(GlobalSettings->AutoLoadProject);
    EXPECT_TRUE(GlobalSettings->StartInRunMode);
    EXPECT_EQ(GlobalSettings->DecSepMode, dsmSystem);
    EXPECT_EQ(LanguageCode, "nn");
}

TEST_F(SettingsFile, AFileThatCannotBeWrittenIsLeftAlone)
{
    // A directory in place of the file.
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("dashwerk.settings")));
    GlobalSettings->AutoLoadProject = true;
    // A folder at the file's name makes both save and load fail. The in-memory value set just
    // before survives the failed load unchanged.
    EXPECT_FALSE(TSettingLoad::SaveSettings());
    EXPECT_FALSE(TSettingLoad::LoadSettings());
    EXPECT_TRUE(GlobalSettings->AutoLoadProject);

    // A place where no file can be made.
    TSettingLoad::FileNameOverride = "/proc/dashwerk-no-such-dir/dashwerk.settings";
    EXPECT_FALSE(TSettingLoad::SaveSettings());
    EXPECT_FALSE(TSettingLoad::LoadSettings());
}

TEST(SettingsFileName, BesideTheExecutable)
{
    // Not part of the fixture, so the override is cleared here. Only then does FileName fall back
    // to the executable's folder plus "/dashwerk.settings".
    TSettingLoad::FileNameOverride.clear();
    const std::string name = TSettingLoad::FileName();
    const std::string dir = QCoreApplication::applicationDirPath().toStdString() + "/";
    EXPECT_EQ(name, dir + "dashwerk.settings");
}
