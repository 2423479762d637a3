#include "core/uHubHooks.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

THubHooks HubHooks;
std::atomic<bool> TerminationRequested{false};

void HubProcessEvents()
{
    if (HubHooks.ProcessEvents) {
        HubHooks.ProcessEvents();
        return;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
