// The program block: the application, the main window, the global
// initialisation, the event loop and the end. Every close of the main
// window and every termination signal ends the event loop through
// EndAtOnce; the process then ends at once (ExitAfterEndAtOnce), the
// window not taken apart. GlobalDone only follows a loop that ended
// otherwise.
#include "core/uVersion.h"
#include "shell/uMainForm.h"
#include "shell/uProcessLimits.h"
#include "shell/uStartup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    ApplyProcessLimits(argv);
    QApplication::setApplicationName(QString::fromLatin1(dw::ProgramName));
    QApplication app(argc, argv);
    new TMainForm; // becomes MainForm; freed by GlobalDone
    GlobalInit();
    InstallTerminationHandler();
    MainForm->show();
    const int rc = app.exec();
    if (EndedAtOnce())
        ExitAfterEndAtOnce();
    GlobalDone();
    return rc;
}
