#pragma once
// A recording file (console recording, file recorder): text appended in
// lines, written through a buffer of our own so that a failed write leaves
// the file with whole lines only.
//
// Every write is checked. When one fails (disk full, EFBIG under a file-size
// limit, a device that takes nothing), the file is cut back to the end of
// its last whole line (the last line feed written, or where the file ended
// when it was opened), closed, and LastError says why; nothing more is
// written until it is opened again. A file-size limit must not end the
// program: the program ignores SIGXFSZ, so such a write fails with EFBIG.
//
// Opening never waits: a FIFO without a reader fails at once, and a device
// or FIFO that cannot take more at once fails the write.
//
// Threads: one object belongs to one thread (the GUI thread for both users).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TRecordFile
{
public:
    // Text waiting in the buffer is written once it reaches this size.
    static constexpr std::size_t BufferBytes = 16 * 1024;

    TRecordFile() = default;
    ~TRecordFile() { (void)Close(); }
    TRecordFile(const TRecordFile &) = delete;
    TRecordFile &operator=(const TRecordFile &) = delete;

    // Opens `path` for rewriting (created or emptied) or for appending
    // (created when missing); a failed open is tried once more. False when
    // both failed (LastError says why).
    [[nodiscard]] bool Open(const std::string &path, bool rewrite);
    bool IsOpen() const { return FFd >= 0; }
    // Queues the text and writes what waits once BufferBytes are reached.
    // False when that write failed (see above: the file is closed then).
    [[nodiscard]] bool Write(std::string_view text);
    // Writes everything that waits; false when that failed.
    [[nodiscard]] bool Flush();
    // Writes what waits and closes; false when that write failed.
    bool Close();

    std::string LastError;
    int LastErrno = 0;

private:
    bool Fail(int err);

    int FFd = -1;
    std::string FBuffer;
    std::int64_t FSize = 0;    // where the next byte goes
    std::int64_t FLineEnd = 0; // end of the last whole line in the file
};
