/*
 * Maps a stored name to a path (empty picks the default name under ProjectDir, any other name goes
 * to MakeAbsolutePath) and stamps header lines with a given moment or now.
 */
#include "files/uRecordPath.h"

#include "files/uPaths.h"

std::string ResolveRecordPath(std::string_view name)
{
    if (name.empty())
        return ProjectDir + DefaultRecordFileName;
    return MakeAbsolutePath(name);
}

std::string RecordHeaderLine(const QDateTime &when)
{
    const QString stamp = when.toString(QStringLiteral("dd.MM.yyyy HH:mm.ss"));
    return "--- " + stamp.toStdString() + " ---";
}

std::string RecordHeaderLine()
{
    return RecordHeaderLine(QDateTime::currentDateTime());
}
