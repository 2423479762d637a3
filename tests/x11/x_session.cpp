#include "x_session.h"

#include "test_wait.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace XSession
{
namespace
{

pid_t Xvfb = -1;
pid_t Wm = -1;
QString Why;
QString Disp;

pid_t SpawnWith(const QStringList &argv, int keepFd)
{
    std::vector<std::string> args;
    for (const QString &a : argv)
        args.push_back(a.toStdString());
    std::vector<char *> cargs;
    for (auto &a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd)
                ::close(fd);
        ::execvp(cargs[0], cargs.data());
        ::_exit(127);
    }
    return pid;
}

// Runs before the application object exists, so without QProcess.
bool WmRunning()
{
    FILE *f = ::popen("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r");
    if (!f)
        return false;
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, f))
        out += buf;
    ::pclose(f);
    return out.find("window id") != std::string::npos;
}

} // namespace

bool Start()
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) {
        Why = "Xvfb is not installed";
        return false;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        Why = "no pipe";
        return false;
    }
    Xvfb = SpawnWith({"Xvfb", "-displayfd", QString::number(fds[1]), "-screen", "0",
                      QStringLiteral("%1x%2x24").arg(ScreenWidth).arg(ScreenHeight), "-nolisten",
                      "tcp", "-noreset"},
                     fds[1]);
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 30000) > 0) {
        char c;
        if (::read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
        Why = "Xvfb gave no display";
        Stop();
        return false;
    }
    Disp = QStringLiteral(":%1").arg(QString::fromStdString(number));
    ::setenv("DISPLAY", Disp.toLocal8Bit().constData(), 1);
    if (!QStandardPaths::findExecutable("openbox").isEmpty()) {
        Wm = Spawn({"openbox", "--sm-disable"});
        QElapsedTimer t;
        t.start();
        while (!WmRunning() && t.elapsed() < 30000)
            ::usleep(50000);
    }
    if (Wm < 0 || !WmRunning()) {
        Why = "openbox did not start";
        Stop();
        return false;
    }
    return true;
}

void Stop()
{
    End(Wm);
    Wm = -1;
    End(Xvfb);
    Xvfb = -1;
}

bool Running()
{
    return Xvfb > 0;
}

QString Reason()
{
    return Why;
}

QString Display()
{
    return Disp;
}

pid_t Spawn(const QStringList &argv)
{
    return SpawnWith(argv, -1);
}

void End(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        ::usleep(25000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TTray::TTray(const QStringList &place) : Pid(Spawn(QStringList{"trayer"} + place)) {}

TTray::~TTray()
{
    End(Pid);
}

QString Run(const QStringList &argv, int ms)
{
    QProcess p;
    p.start(argv.first(), argv.mid(1));
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QString FindWindow(qint64 pid, const QString &name)
{
    // --all: xdotool matches any one condition by default, which would give
    // a window of another process with a matching title.
    return Run({"xdotool", "search", "--all", "--pid", QString::number(pid), "--name", name})
        .trimmed()
        .section('\n', 0, 0);
}

QString WaitForWindow(qint64 pid, int ms, const QString &name)
{
    QString window;
    WaitUntil(
        [&] {
            window = FindWindow(pid, name);
            return !window.isEmpty();
        },
        ms);
    return window;
}

QString WaitForFocusedWindow(qint64 pid, int ms, const QString &name)
{
    QString window;
    WaitUntil(
        [&] {
            window = FindWindow(pid, name);
            return !window.isEmpty() && Run({"xdotool", "getactivewindow"}).trimmed() == window;
        },
        ms);
    return window;
}

} // namespace XSession
