// Line input and output: splitting bytes into lines, reading files.

#include "files/uFileSet.h"
#include "files/uLineIO.h"
#include "uProbe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
// Writes the bytes to a file of that name in the temporary directory and returns the full path. A
// failed open is only an expectation, so the test that called it goes on. Passing the data pointer
// with an explicit length keeps embedded zero bytes.
std::string WriteFile(const QTemporaryDir &dir, const char *name, const std::string &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    f.close();
    return path.toStdString();
}
} // namespace

TEST(FileLineIO, SplitLines)
{
    using L = std::vector<std::string>;
    struct Case {
        std::string bytes;
        L lines;
    };
    // Expected splits: a final "\n" adds no empty line, and "\r\n" is one break. A lone "\r" stays
    // inside the line, and of "\r\r\n" only one "\r" goes with the break. Zero bytes and bytes
    // that are not UTF-8 pass through unchanged. Empty input gives no lines, while "\n\n" gives
    // two empty ones.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"\n\n", {"", ""}},
        {"a\rb\n", {"a\rb"}},
        {"a\r\r\n", {"a\r"}},
        {std::string("x\0y\n\xff\xfe", 6), {std::string("x\0y", 3), "\xff\xfe"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitLines(c.bytes), c.lines) << c.bytes;
}

TEST(FileLineIO, WriterTrimsTrailingControls)
{
    TLineWriter w;
    // Trailing space, tab, "\r" and the byte 0x01 are all cut. A line of blanks becomes empty, and
    // the multi-byte "ü" and "ß" stay whole.
    w.WriteLine("key value \t\r\x01");
    w.WriteLine("   ");
    w.WriteLine("Grüße");
    EXPECT_EQ(w.Text(), "key value\n\nGrüße\n");
}

TEST(FileLineIO, ReaderStepsBackNeverBeforeTheFirstLine)
{
    TLineReader r(std::string_view("one\ntwo"));
    std::string_view line;
    // Stepping back before anything was read keeps the reader on the first line.
    r.UnreadLine();
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line, "one");
    // Two steps back after one read still land on "one", not before it.
    r.UnreadLine();
    r.UnreadLine();
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line, "one");
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line, "two");
    EXPECT_FALSE(r.ReadLine(line));
    r.Close();
    // The test expects Close to drop the lines, so the count falls to 0.
    EXPECT_EQ(r.LineCount(), 0);
}

TEST(FileLineIO, FilesThatCannotBeRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The list starts non-empty, so the next check shows a failed read clears it.
    std::vector<std::string> lines{"stale"};
    EXPECT_FALSE(ReadLinesFromFile("", lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(ReadLinesFromFile(" \t\x01", lines));
    EXPECT_FALSE(ReadLinesFromFile(dir.filePath("missing.dash").toStdString(), lines));
    // A directory path fails like a missing file.
    EXPECT_FALSE(ReadLinesFromFile(dir.path().toStdString(), lines));
    EXPECT_FALSE(LoadSectionsFromFile(dir.filePath("missing.dash").toStdString(), {ProbeSet()}));
}

TEST(FileLineIO, ProjectFileFromDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The umlaut in the name checks a non-ASCII path. The content mixes "\r\n" and "\n", has a
    // blank line between the sections and ends without a newline.
    const std::string path =
        WriteFile(dir, "Prüfung.dash", "DWPROBE\r\nnum 12\r\ntext \"a b\"\r\n\r\nDWPROBE\nnum 13");
    Probes().clear();
    ASSERT_TRUE(LoadSectionsFromFile(path, {ProbeSet()}));
    ASSERT_EQ(Probes().size(), 2u);
    EXPECT_EQ(Probes()[0]->Num, 12);
    EXPECT_EQ(Probes()[0]->Text, "a b");
    EXPECT_EQ(Probes()[1]->Num, 13);

    const std::string empty = WriteFile(dir, "empty.dash", "");
    Probes().clear();
    // An empty file counts as a successful load with no sections.
    EXPECT_TRUE(LoadSectionsFromFile(empty, {ProbeSet()}));
    EXPECT_TRUE(Probes().empty());
}

TEST(FileLineIO, HugeLinesAndBinaryGarbage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The text value is 8 MiB (8 << 20 = 8388608 bytes), and the number has 1 MiB of nines.
    std::string bytes = "DWPROBE\ntext \"" + std::string(8 << 20, 'x') + "\"\nnum ";
    bytes += std::string(1 << 20, '9');
    bytes += "\nposition x=" + std::string(1 << 20, '1') + " y=2\n";
    // 4096 bytes from the index times 7919, keeping only the low byte, so every byte value turns
    // up.
    for (int i = 0; i < 4096; ++i)
        bytes += static_cast<char>((i * 7919) & 0xFF);
    bytes += "\nfont name=\"" + std::string(1 << 20, 'F') + "\" size=" + std::string(4096, '-');
    const std::string path = WriteFile(dir, "huge.dash", bytes);
    Probes().clear();
    ASSERT_TRUE(LoadSectionsFromFile(path, {ProbeSet()}));
    ASSERT_FALSE(Probes().empty());
    const TProbe &p = *Probes().front();
    EXPECT_EQ(p.Text.size(), std::size_t{8} << 20);
    // Digits far past any integer range leave Num and X at 0, while the huge text is still read
    // whole.
    EXPECT_EQ(p.Num, 0);
    EXPECT_EQ(p.X, 0);
}
