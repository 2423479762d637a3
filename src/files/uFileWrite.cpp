#include "files/uFileWrite.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{

// Symbolic links followed before the name counts as a loop.
constexpr int MaxLinkHops = 40;
// The new file's name keeps at most this much of the old name, so that it
// stays within the longest name a folder takes.
constexpr std::size_t MaxTempBaseBytes = 200;
// The extended attribute that holds a file's access ACL.
constexpr char AccessAcl[] = "system.posix_acl_access";

// The folder part of a path with its trailing "/", empty for a bare name.
std::string FolderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows symbolic links from `path` to the name that is really written.
// `exists` tells whether something stands there (its type in `st`); a link
// that leads nowhere gives the name it leads to, which is then made.
// Returns 0 or the errno of the failure.
int FollowLinks(const std::string &path, std::string &target, bool &exists, struct stat &st)
{
    std::string name = path;
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        if (::lstat(name.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return errno;
            target = name;
            exists = false;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = name;
            exists = true;
            return 0;
        }
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(name.c_str(), link.data(), link.size());
        if (n < 0)
            return errno;
        if (static_cast<std::size_t>(n) >= link.size())
            return ENAMETOOLONG; // the link changed while it was read
        link.resize(static_cast<std::size_t>(n));
        name = !link.empty() && link.front() == '/' ? link : FolderOf(name) + link;
    }
    return ELOOP;
}

// Six letters or digits for the new file's name.
std::string RandomSuffix()
{
    static constexpr char Chars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 gen(seed());
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(Chars) - 2);
    std::string s(6, 'x');
    for (char &c : s)
        c = Chars[pick(gen)];
    return s;
}

// The access ACL of the file `path` into `acl` (empty when it has none, or
// the file system keeps none). Returns 0 or the errno of the failure.
int ReadAccessAcl(const std::string &path, std::string &acl)
{
    acl.clear();
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = ::getxattr(path.c_str(), AccessAcl, nullptr, 0);
        if (size < 0)
            return errno == ENODATA || errno == ENOTSUP ? 0 : errno;
        acl.resize(static_cast<std::size_t>(size));
        const ssize_t n = ::getxattr(path.c_str(), AccessAcl, acl.data(), acl.size());
        if (n >= 0) {
            acl.resize(static_cast<std::size_t>(n));
            return 0;
        }
        if (errno != ERANGE) // else it grew meanwhile
            return errno == ENODATA || errno == ENOTSUP ? (acl.clear(), 0) : errno;
    }
    return ERANGE;
}

// Gives the new file (still empty, made for its maker alone) the owner,
// group, permissions and access ACL of the file it replaces. A save by
// another user (root, say) must not take the file away from its owner.
// Where the system refuses the owner (a normal user may not give a file
// away), the group alone is tried (allowed for a group the user belongs
// to); where that is refused too, the new file stays the saver's, and the
// save goes on. The owner comes first: a change of owner may clear the
// set-user-ID and set-group-ID bits, which the mode then sets again.
//
// The ACL comes before the mode: the new file may have inherited the
// folder's default ACL, whose entries the mode's group bits (the ACL's
// mask) would open. The old file's ACL replaces it whole; without one, the
// inherited one is taken away. With an ACL, the old mode's group bits are
// the old mask, so the mode set after it leaves the ACL as it is. Returns 0
// or the errno of a failure (the file then must not be used: it might give
// someone a right the old file did not).
int TakeOverOwnerAndMode(int fd, const struct stat &old, const std::string &acl)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    if (!acl.empty()) {
        if (::fsetxattr(fd, AccessAcl, acl.data(), acl.size(), 0) != 0)
            return errno;
    } else if (::fremovexattr(fd, AccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) {
        return errno;
    }
    (void)::fchmod(fd, old.st_mode & 07777);
    return 0;
}

} // namespace

bool TWholeFileWriter::Fail(int err)
{
    return Fail(std::string(std::strerror(err)));
}

bool TWholeFileWriter::Fail(std::string text)
{
    Error = std::move(text);
    Cancel();
    return false;
}

void TWholeFileWriter::Cancel()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    if (!FTemp.empty())
        ::unlink(FTemp.c_str());
    FTemp.clear();
}

bool TWholeFileWriter::Open(const std::string &path)
{
    Cancel();
    Error.clear();
    FTarget.clear();
    if (path.empty())
        return Fail(std::string("no file name"));
    bool exists = false;
    struct stat st = {};
    if (const int err = FollowLinks(path, FTarget, exists, st); err != 0)
        return Fail(err);
    if (exists) {
        // A device, a FIFO, a folder or a socket is never replaced by a
        // file: the name is left as it is.
        if (!S_ISREG(st.st_mode))
            return Fail(std::string("not a regular file"));
        // A file the user may not write stays as it is.
        if (::faccessat(AT_FDCWD, FTarget.c_str(), W_OK, AT_EACCESS) != 0)
            return Fail(errno);
    }
    std::string acl;
    if (exists)
        if (const int aclErr = ReadAccessAcl(FTarget, acl); aclErr != 0)
            return Fail(aclErr);

    // A new file gets what every new file of the process gets (0666 less
    // the file-creation mask). A replacement is made for its maker alone
    // and at most what the old file allowed its owner, so that nobody else
    // may open it before it has the old file's owner and permissions.
    const mode_t createMode = exists ? (st.st_mode & 0600) : 0666;
    const std::string folder = FolderOf(FTarget);
    const std::string base = FTarget.substr(folder.size()).substr(0, MaxTempBaseBytes);
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        FTemp = folder + "." + base + "." + RandomSuffix();
        FFd = ::open(FTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, createMode);
        err = FFd < 0 ? errno : 0;
    }
    if (FFd < 0) {
        FTemp.clear(); // nothing was made
        return Fail(err);
    }
    if (exists)
        if (const int takeErr = TakeOverOwnerAndMode(FFd, st, acl); takeErr != 0)
            return Fail(takeErr);
    return true;
}

bool TWholeFileWriter::Write(std::string_view text)
{
    if (FFd < 0)
        return false;
    while (!text.empty()) {
        const ssize_t n = ::write(FFd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(n < 0 ? errno : EIO);
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool TWholeFileWriter::Commit()
{
    if (FFd < 0)
        return false;
    // Some file systems report a full disk or an I/O error only here. One
    // that cannot flush at all (EINVAL) has nothing waiting.
    if (::fdatasync(FFd) != 0 && errno != EINVAL)
        return Fail(errno);
    const int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0)
        return Fail(errno);
    if (::rename(FTemp.c_str(), FTarget.c_str()) != 0)
        return Fail(errno);
    FTemp.clear();
    // The new name reaches the disk as well (where the folder can be
    // flushed; the file is in place either way).
    const std::string folder = FolderOf(FTarget);
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool WriteWholeFile(const std::string &path, std::string_view text, std::string *error)
{
    TWholeFileWriter file;
    const bool ok = file.Open(path) && file.Write(text) && file.Commit();
    if (error)
        *error = ok ? std::string() : file.Error;
    return ok;
}
