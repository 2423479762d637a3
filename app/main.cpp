// The program block: the application, the main window, the global
// initialisation, the event loop and the shutdown.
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
    if (EndedBySignal())
        EndAfterSignal();
    GlobalDone();
    return rc;
}
