#pragma once
// POSIX ACLs of files in the tests, set and read with the system's own tools
// (setfacl, getfacl of the Debian package "acl"), so that the test sees a
// file's rights as a user or an administrator sees them.

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <string>

#include <sys/stat.h>

// Whether ACLs can be set in `folder` (the tools are there and its file
// system keeps ACLs); `why` says why not.
inline bool AclsWork(const QString &folder, std::string &why)
{
    if (QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("getfacl")).isEmpty()) {
        why = "setfacl and getfacl are not installed (Debian package acl)";
        return false;
    }
    QProcess p;
    p.start(QStringLiteral("setfacl"),
            {QStringLiteral("-m"), QStringLiteral("u:4321:r-x"), folder});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        why = "the file system of the temporary folder keeps no ACL: " +
              p.readAllStandardError().toStdString();
        return false;
    }
    p.start(QStringLiteral("setfacl"), {QStringLiteral("-b"), folder});
    p.waitForFinished(60000);
    return true;
}

// Runs setfacl with `args` on `path`; its error output, empty when it worked.
inline std::string SetFacl(const QStringList &args, const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("setfacl"), args + QStringList{path});
    if (!p.waitForFinished(60000))
        return "setfacl did not end";
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "setfacl failed: " + p.readAllStandardError().toStdString();
    return {};
}

// The file's entries as getfacl shows them, one a line, numeric ids, without
// the head lines of name, owner and group (and without the effective rights
// getfacl adds as comments).
inline std::string GetFacl(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("getfacl"),
            {QStringLiteral("--omit-header"), QStringLiteral("--numeric"),
             QStringLiteral("--absolute-names"), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return "<getfacl failed: " + p.readAllStandardError().toStdString() + ">";
    std::string entries;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const qsizetype comment = line.indexOf('#');
        const QByteArray entry = (comment < 0 ? line : line.left(comment)).trimmed();
        if (!entry.isEmpty())
            entries += entry.toStdString() + "\n";
    }
    return entries;
}

// Rights of a file before a save: the folder's default ACL and the file's
// own ACL, or its mode alone.
struct TAclCase {
    const char *Name;
    const char *FolderDefault; // setfacl -d -m on the folder; "" for none
    const char *OldAcl;        // setfacl --set on the old file; "" for none
    mode_t OldMode;            // the old file's mode when it has no ACL
};

// The two ways a save used to widen a file's rights: a named user whose
// entry the ACL's mask lets write (the group bits of the mode are that mask,
// not the group's rights), and a file without ACL in a folder whose default
// ACL would give a user rights on a new file.
inline const TAclCase WideningAclCases[] = {
    {"a named user and a mask wider than the group", "", "u::rw-,u:1000:rw-,g::r--,m::rw-,o::---",
     0},
    {"no ACL in a folder whose default gives a user more", "u:1000:rw-", "", 0640},
};

// Gives `folder` the case's default ACL, makes `file` there with `text`
// (it takes the default ACL as any new file), then gives it the case's own
// rights (its inherited ACL taken away first); the error, empty when all
// went well.
inline std::string MakeWithRights(const TAclCase &c, const QString &folder, const QString &file,
                                  const std::string &text)
{
    std::string error;
    if (*c.FolderDefault)
        error = SetFacl(
            {QStringLiteral("-d"), QStringLiteral("-m"), QString::fromLatin1(c.FolderDefault)},
            folder);
    QFile f(file);
    if (error.empty() && (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                          f.write(text.data(), qint64(text.size())) != qint64(text.size())))
        error = "the file could not be written";
    f.close();
    if (error.empty())
        error = SetFacl({QStringLiteral("-b")}, file);
    if (error.empty() && *c.OldAcl)
        error = SetFacl({QStringLiteral("--set"), QString::fromLatin1(c.OldAcl)}, file);
    if (error.empty() && !*c.OldAcl && ::chmod(file.toLocal8Bit().constData(), c.OldMode) != 0)
        error = "chmod failed";
    return error;
}
