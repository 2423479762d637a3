#include "files/uRecordFile.h"

#include "files/uPaths.h"

#include <cstdio>

std::string RecordingPath(std::string_view name)
{
    if (name.empty())
        return ProjectDir + std::string(DefaultRecordFileName);
    return MakeAbsolutePath(name);
}

std::string RecordDateText(const QDateTime &t)
{
    const QDate d = t.date();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day(), d.month(), d.year());
    return buf;
}

std::string RecordTimeText(const QDateTime &t)
{
    const QTime c = t.time();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d.%02d", c.hour(), c.minute(), c.second());
    return buf;
}

std::string RecordHeaderLine(const QDateTime &t)
{
    return "--- " + RecordDateText(t) + " " + RecordTimeText(t) + " ---";
}
