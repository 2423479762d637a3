#pragma once
// The memory of a process as the system counts it, for tests that show that
// something does not make a process grow. Any thread.

#include <QByteArray>
#include <QFile>
#include <QString>

// The resident set in KiB of the process `pid` ("self" for this one), 0 when
// it cannot be read.
inline long ResidentKbOf(const QString &pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}
