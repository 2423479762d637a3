// Files the user names and files the program records to, against what the
// system may put in their place: devices, FIFOs, folders, huge files, a
// file-size limit and a full disk. Reading never waits and never reads
// without bound; a recording that fails keeps whole lines.

#include "files/uFileRead.h"
#include "files/uLineIO.h"
#include "files/uRecordFile.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

class FileLimits : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    std::string Path(const char *name) const { return Dir.filePath(name).toStdString(); }
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
};

// Holds the write end of a FIFO open, writes `text` and closes it a minute
// later or when it goes, whichever comes first: a reader that waits for the
// end of the data waits that long.
class SlowFifoWriter
{
public:
    SlowFifoWriter(const std::string &path, const std::string &text)
    {
        // Read and write: opening does not wait for a reader.
        Fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (Fd >= 0 && ::write(Fd, text.data(), text.size()) != ssize_t(text.size()))
            ADD_FAILURE() << "write to the FIFO";
        Closer = std::thread([this] {
            std::unique_lock<std::mutex> lock(M);
            Wake.wait_for(lock, std::chrono::minutes(1), [this] { return Done; });
            ::close(Fd);
        });
    }
    ~SlowFifoWriter()
    {
        {
            std::lock_guard<std::mutex> lock(M);
            Done = true;
        }
        Wake.notify_all();
        Closer.join();
    }
    SlowFifoWriter(const SlowFifoWriter &) = delete;
    SlowFifoWriter &operator=(const SlowFifoWriter &) = delete;

private:
    int Fd = -1;
    std::mutex M;
    std::condition_variable Wake;
    bool Done = false;
    std::thread Closer;
};

// What a read or open that does not wait takes at most, also on a machine
// so busy that it runs the test only now and then; one that waits for the
// FIFO's end or a reader waits for ever.
constexpr auto NoWait = std::chrono::seconds(30);

} // namespace

TEST_F(FileLimits, OnlyRegularFilesAreReadAndTheReadIsBounded)
{
    WriteFile(Dir.filePath("table.txt"), "1 2\n3 4\n");
    WriteFile(Dir.filePath("empty.txt"), "");
    ASSERT_EQ(::mkfifo(Path("quiet.fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(Path("busy.fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);
    // Larger than the bound, without taking the space.
    const int big = ::open(Path("big.dat").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(big, 0);
    ASSERT_EQ(::ftruncate(big, MaxUserFileBytes + 1), 0);
    ::close(big);
    SlowFifoWriter writer(Path("busy.fifo"), "1 2\n");

    const struct {
        std::string Path;
        TFileReadResult Result;
        const char *Bytes;
    } cases[] = {
        {Path("table.txt"), TFileReadResult::Ok, "1 2\n3 4\n"},
        {Path("empty.txt"), TFileReadResult::Ok, ""},
        {Path("missing.txt"), TFileReadResult::NotFound, ""},
        {"", TFileReadResult::NotFound, ""},
        {Path("folder"), TFileReadResult::NotRegular, ""},
        {Path("quiet.fifo"), TFileReadResult::NotRegular, ""}, // nobody writes
        {Path("busy.fifo"), TFileReadResult::NotRegular, ""},  // ends only later
        {"/dev/zero", TFileReadResult::NotRegular, ""},        // never ends
        {Path("big.dat"), TFileReadResult::TooLarge, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Path);
        const auto start = std::chrono::steady_clock::now();
        QByteArray bytes("old");
        EXPECT_EQ(ReadRegularFile(c.Path, bytes), c.Result);
        EXPECT_EQ(bytes.toStdString(), c.Bytes);
        // The project and settings loader goes the same way.
        std::vector<std::string> lines;
        EXPECT_EQ(ReadLinesFromFile(c.Path, lines), c.Result == TFileReadResult::Ok);
        EXPECT_LT(std::chrono::steady_clock::now() - start, NoWait);
    }

    // The bound is exact.
    QByteArray bytes;
    EXPECT_EQ(ReadRegularFile(Path("table.txt"), bytes, 8), TFileReadResult::Ok);
    EXPECT_EQ(ReadRegularFile(Path("table.txt"), bytes, 7), TFileReadResult::TooLarge);
    EXPECT_TRUE(bytes.isEmpty());
}

TEST_F(FileLimits, AFailedRecordingWriteLeavesWholeLines)
{
    // An earlier recording that ended without a line end is kept as it is.
    const std::string earlier = "--- alt ---\noffen";
    WriteFile(Dir.filePath("rec.txt"), earlier);
    TRecordFile f;
    ASSERT_TRUE(f.Open(Path("rec.txt"), false));
    std::string whole = earlier;
    {
        TFileSizeLimit limit(earlier.size() + 100);
        ASSERT_TRUE(limit.Active);
        bool ok = f.Write("\n--- neu ---\n");
        whole += "\n--- neu ---\n";
        // Rows of 23 bytes, flushed one by one: the limit falls inside one.
        for (int i = 10; ok && i < 20; ++i) {
            const std::string row = std::to_string(i) + ";1.5;abcdefghijklmno\n";
            ok = f.Write(row) && f.Flush();
            if (ok)
                whole += row;
        }
        EXPECT_FALSE(ok);
    }
    EXPECT_EQ(f.LastErrno, EFBIG);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(ReadFile(Dir.filePath("rec.txt")), whole);
    EXPECT_FALSE(f.Write("more\n"));
}

TEST_F(FileLimits, RecordingToAFullDiskOrAFifoFailsWithoutWaiting)
{
    TRecordFile f;
    // A full disk: the write fails, nothing hangs.
    ASSERT_TRUE(f.Open("/dev/full", false));
    EXPECT_TRUE(f.Write("a line\n")); // still in the buffer
    EXPECT_FALSE(f.Flush());
    EXPECT_EQ(f.LastErrno, ENOSPC);
    EXPECT_FALSE(f.IsOpen());

    // A FIFO that nobody reads cannot take a recording.
    ASSERT_EQ(::mkfifo(Path("rec.fifo").c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(f.Open(Path("rec.fifo"), true));
    EXPECT_EQ(f.LastErrno, ENXIO);
    EXPECT_LT(std::chrono::steady_clock::now() - start, NoWait);
}
