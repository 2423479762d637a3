// Where a recording name leads and the header line of a recording.

#include "files/uPaths.h"
#include "files/uRecordPath.h"

#include <gtest/gtest.h>

#include <regex>

TEST(RecordPath, NamesResolveAgainstTheProjectFolder)
{
    const std::string savedDir = ProjectDir;
    ProjectDir = "/home/pi/proj.v2/";
    const struct {
        const char *Name;
        const char *Path;
    } cases[] = {
        {"", "/home/pi/proj.v2/record.dat"},
        {"ConsoleLog.txt", "/home/pi/proj.v2/ConsoleLog.txt"},
        {"logs/c.txt", "/home/pi/proj.v2/logs/c.txt"},
        // Absolute names stay where they point, dots in folders or not.
        {"/home/pi/.logs/c.txt", "/home/pi/.logs/c.txt"},
        {"/var/log/console", "/var/log/console"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ResolveRecordPath(c.Name), c.Path) << c.Name;
    ProjectDir = savedDir;
}

TEST(RecordPath, HeaderLineHasDateAndTimeInTheProgramFormat)
{
    const QDateTime t(QDate(2026, 3, 7), QTime(9, 5, 4));
    EXPECT_EQ(RecordHeaderLine(t), "--- 07.03.2026 09:05.04 ---");
    EXPECT_TRUE(std::regex_match(RecordHeaderLine(),
                                 std::regex(R"(--- \d\d\.\d\d\.\d{4} \d\d:\d\d\.\d\d ---)")));
}
