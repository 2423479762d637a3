#pragma once
// Screenshots for a developer to look at: tests save what the window shows
// only when DW_SHOT_DIR names a folder (it is made when missing); without it
// nothing is written. GUI thread only.

#include <QDir>
#include <QString>

#include <cstdlib>

// The folder for screenshots, or an empty text when none is asked for.
inline QString ShotDir()
{
    const char *dir = std::getenv("DW_SHOT_DIR");
    if (!dir || !*dir)
        return {};
    const QString path = QString::fromLocal8Bit(dir);
    return QDir().mkpath(path) ? path : QString();
}
