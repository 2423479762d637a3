#pragma once
// Writing a whole file in one go (the project, the settings): the new text
// replaces the old file only when all of it reached the disk, so a failed
// save never destroys the file it was to replace.
//
// The text goes, unbuffered, into a new file beside the one it replaces
// (".<name>.<random>" in the same folder); every write is checked, then the
// file is flushed to the disk (fdatasync) and closed, each checked, and only
// then renamed over the old file. On any failure (disk full, EFBIG under a
// file-size limit, quota, an I/O error) the new file is removed and the old
// one stays byte for byte as it was; Error says why. There is no write in
// place: a folder that takes no new file fails the save and leaves the file
// alone. A file-size limit must not end the program: the program ignores
// SIGXFSZ, so such a write fails with EFBIG.
//
// The new file takes the owner, group and permissions of the file it
// replaces before any text goes in: it is made for its maker alone, then
// handed to the old file's owner and group (where the system allows it: a
// normal user cannot give a file away, and then keeps it, as the save goes
// on) and given the old file's permissions and access ACL (the extended
// attribute system.posix_acl_access, copied as it is; where the old file had
// none, an ACL the new file took from the folder's default ACL is taken
// away, so that the permissions hold alone). The new file never gives anyone
// a right the old one did not: the ACL is in place before the permissions
// open the new file's group bits (with an ACL, these are its mask), and a
// new file whose ACL cannot be made the old one's fails the save. A file
// that did not exist gets what every new file of the process gets (0666
// less the file-creation mask, or what the folder's default ACL gives). A
// save puts a new file in the name's place: another hard link to the old
// file keeps the old text. The new file stands beside the old one from Open to Commit or
// Cancel, and a program killed meanwhile (SIGKILL, a power loss) leaves it
// there: a caller makes the whole text first and then hands it to
// WriteWholeFile, so that this is only the time of the write itself.
//
// A name that is a symbolic link is followed (a link to a regular file is
// saved through: the file it leads to is replaced, the link stays a link). A
// name that leads to something other than a regular file (a device such as
// /dev/null, a FIFO, a folder, a socket) is never written. An existing file
// without write permission is not replaced either.
//
// Threads: one writer object belongs to one thread; different objects on
// different threads are independent (no shared state).

#include <string>
#include <string_view>

class TWholeFileWriter
{
public:
    TWholeFileWriter() = default;
    // Cancels what is not committed: the new file goes, the old one stays.
    ~TWholeFileWriter() { Cancel(); }
    TWholeFileWriter(const TWholeFileWriter &) = delete;
    TWholeFileWriter &operator=(const TWholeFileWriter &) = delete;

    // Checks the name and makes the new file beside the one it replaces;
    // false (Error says why) when the name may not be written or no file can
    // be made there.
    [[nodiscard]] bool Open(const std::string &path);
    // Writes the text at once; false when any part of it did not reach the
    // file (everything is cancelled then).
    [[nodiscard]] bool Write(std::string_view text);
    // Flushes and closes the new file and puts it in place of the old one;
    // false when any of that failed (everything is cancelled then).
    [[nodiscard]] bool Commit();
    // Removes the new file; the old file stays. Nothing when not open.
    void Cancel();

    bool IsOpen() const { return FFd >= 0; }

    // Why the last step failed (a system message), empty while all went well.
    std::string Error;

private:
    bool Fail(int err);
    bool Fail(std::string text);

    int FFd = -1;
    std::string FTarget; // the regular file replaced (symbolic links followed)
    std::string FTemp;   // the new file while it is written
};

// Writes `text` as the whole of the file `path` through TWholeFileWriter;
// false when the old file was kept, with the reason in `error` (when given).
[[nodiscard]] bool WriteWholeFile(const std::string &path, std::string_view text,
                                  std::string *error = nullptr);
