#pragma once
// The real program started on a project of its own, kept outside the
// program's folder, whose clocked output sends to a UDP peer on 127.0.0.1;
// StartAndWait waits for the clock's first frame. The start-up has then read
// the settings file (a close that came before that would rightly write
// nothing) and taken its command line.

#include "e2e_program.h"
#include "test_loopback.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <string>

class StartedProgram
{
public:
    explicit StartedProgram(Program &app) : App(app) {}

    [[nodiscard]] bool StartAndWait()
    {
        const int localPort = FreeLoopbackPort(SOCK_DGRAM);
        if (!ProjectDir.isValid() || Peer.Port() <= 0 || localPort <= 0)
            return false;
        const QString project = ProjectDir.filePath(QStringLiteral("p.dash"));
        WriteFile(project, UdpInterfaceSection(localPort, Peer.Port()) + "DWSHEET\nname \"A\"\n" +
                               DoublingClockSection);
        if (!App.Start({project, QStringLiteral("-runmode"), QStringLiteral("-connect")}))
            return false;
        std::string d;
        QElapsedTimer started;
        started.start();
        while (started.elapsed() < StartLimitMs && App.Running())
            if (Peer.Receive(d, 100) && d.rfind("#7", 0) == 0)
                return true;
        return false;
    }

private:
    Program &App;
    QTemporaryDir ProjectDir;
    UdpPeer Peer;
};
