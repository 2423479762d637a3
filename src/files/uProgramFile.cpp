#include "files/uProgramFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <sys/auxv.h>

bool StartedThroughLoader()
{
    // For a program with an interpreter (every dynamically linked one), the
    // kernel loads it and names its place in the auxiliary vector; started
    // itself, the loader has none.
    return ::getauxval(AT_BASE) == 0;
}

std::string ProgramFolder()
{
    static const std::string folder = [] {
        if (StartedThroughLoader()) {
            const QString program =
                QFileInfo(QCoreApplication::arguments().value(0)).canonicalFilePath();
            if (!program.isEmpty())
                return QFileInfo(program).path().toStdString();
        }
        return QCoreApplication::applicationDirPath().toStdString();
    }();
    return folder;
}
