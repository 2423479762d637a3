// The access ACL of a file written whole (a project, the settings): the
// new file shows the old file's entries exactly, from the moment it exists
// until it has taken the old name, whatever default ACL the folder hands to
// new files; a file that had none gets none, whatever the folder's default.
// A new name gets what the folder's default ACL and the file-creation mask
// give any new file.

#include "files/uFileWrite.h"
#include "test_acl.h"
#include "test_files.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const TAclCase AclCases[] = {
    WideningAclCases[0],
    WideningAclCases[1],
    {"a mask narrower than the entries, another default on the folder", "u:1001:rwx,g:1002:rw-",
     "u::rw-,u:1000:rwx,g::rw-,g:100:r--,m::r--,o::r--", 0},
    {"a named group that may only read, a default for the same user", "u:1000:rwx",
     "u::rw-,u:1000:r--,g::---,g:1003:r--,m::r--,o::---", 0},
    {"no ACL and no default", "", "", 0604},
};

class FileAcl : public ::testing::TestWithParam<TAclCase>
{
};

// The hidden new file the writer made beside `name` in `folder`.
QString NewFileBeside(const QString &folder, const QString &name)
{
    const QStringList found =
        QDir(folder).entryList({QLatin1Char('.') + name + QStringLiteral(".*")},
                               QDir::Files | QDir::Hidden | QDir::System);
    return found.size() == 1 ? QDir(folder).filePath(found.front()) : QString();
}

} // namespace

TEST_P(FileAcl, ASaveKeepsTheOldFilesEntries)
{
    const TAclCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string why;
    if (!AclsWork(dir.path(), why))
        GTEST_SKIP() << why;
    const QString file = dir.filePath(QStringLiteral("p.dash"));
    ASSERT_EQ(MakeWithRights(c, dir.path(), file, "the old text\n"), "");
    const std::string path = file.toStdString();
    const std::string before = GetFacl(file);
    struct stat old = {};
    ASSERT_EQ(::stat(path.c_str(), &old), 0);

    TWholeFileWriter writer;
    ASSERT_TRUE(writer.Open(path)) << writer.Error;
    // While the text goes in, the new file gives nobody more.
    const QString fresh = NewFileBeside(dir.path(), QStringLiteral("p.dash"));
    ASSERT_FALSE(fresh.isEmpty());
    EXPECT_EQ(GetFacl(fresh), before);
    ASSERT_TRUE(writer.Write("the new text\n")) << writer.Error;
    ASSERT_TRUE(writer.Commit()) << writer.Error;

    EXPECT_EQ(ReadFile(file), "the new text\n");
    EXPECT_EQ(GetFacl(file), before);
    struct stat now = {};
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
    EXPECT_EQ(now.st_mode & 07777, old.st_mode & 07777);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileAcl, ::testing::ValuesIn(AclCases),
                         [](const auto &info) { return TestCaseName(info.param.Name); });

TEST(FileAclNew, ANewFileGetsWhatTheFolderGivesAnyNewFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string why;
    if (!AclsWork(dir.path(), why))
        GTEST_SKIP() << why;
    for (const char *folderDefault : {"", "u:1000:rw-,g:1002:r--"}) {
        SCOPED_TRACE(folderDefault);
        ASSERT_EQ(SetFacl({QStringLiteral("-b")}, dir.path()), "");
        if (*folderDefault) {
            ASSERT_EQ(SetFacl({QStringLiteral("-d"), QStringLiteral("-m"),
                               QString::fromLatin1(folderDefault)},
                              dir.path()),
                      "");
        }
        // Any new file of the process, made as programs make files.
        const QString other = dir.filePath(QStringLiteral("other"));
        QFile::remove(other);
        const int fd = ::open(other.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        ASSERT_GE(fd, 0);
        ::close(fd);
        const QString file = dir.filePath(QStringLiteral("new.dash"));
        QFile::remove(file);
        std::string error;
        ASSERT_TRUE(WriteWholeFile(file.toStdString(), "text\n", &error)) << error;
        EXPECT_EQ(GetFacl(file), GetFacl(other));
    }
}
