/*
 * Implements the X session: Start forks Xvfb with a pipe for -displayfd, reads the display number
 * it writes, sets DISPLAY, then starts openbox and polls the root window until a window manager
 * announces itself. The process ids, the failure reason and the display live in file-scope
 * variables shared by Start, Stop, Running, Reason and Display. Programs run either through
 * SpawnWith (fork and execvpe) or Run (QProcess), both with the C.UTF-8 locale. Windows are found
 * by listing a process's windows with xdotool and matching each title that xprop reports from
 * _NET_WM_NAME.
 */
#include "x_session.h"

#include "test_wait.h"
#include "x_pixels.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace XSession
{
namespace
{

// A value of -1 means not started or already ended; Running checks only that Xvfb is above 0.
pid_t Xvfb = -1;
pid_t Wm = -1;
QString Why;
QString Disp;

// The tools match and print window titles in the encoding of their locale:
// in the C locale a German title such as "Öffnen" is never found. Every
// tool gets the UTF-8 locale that every Linux system has, whatever the
// caller's.
constexpr const char *ToolLocale = "C.UTF-8";

// The test's environment with the tools' locale and the session's display,
// made before a fork (the child only execs).
std::vector<std::string> ToolEnvironment()
{
    // Copies the caller's environment but drops LC_ALL, LANG and LANGUAGE, so that the two entries
    // added below are the only locale settings the tool sees.
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string_view entry(*e);
        if (!entry.starts_with("LC_ALL=") && !entry.starts_with("LANG=") &&
            !entry.starts_with("LANGUAGE="))
            env.emplace_back(entry);
    }
    env.push_back(std::string("LC_ALL=") + ToolLocale);
    env.push_back(std::string("LANG=") + ToolLocale);
    return env;
}

pid_t SpawnWith(const QStringList &argv, int keepFd)
{
    // Every string and pointer array is built before fork, so the child only closes descriptors
    // and execs.
    std::vector<std::string> args;
    for (const QString &a : argv)
        args.push_back(a.toStdString());
    std::vector<char *> cargs;
    for (auto &a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);
    std::vector<std::string> env = ToolEnvironment();
    std::vector<char *> cenv;
    for (auto &e : env)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child closes descriptors 3 to 1023 except keepFd, so Xvfb inherits only the pipe's
        // write end. If exec fails, the child exits with 127; if fork fails, -1 is returned.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd)
                ::close(fd);
        ::execvpe(cargs[0], cargs.data(), cenv.data());
        ::_exit(127);
    }
    return pid;
}

// Runs before the application object exists, so without QProcess.
bool WmRunning()
{
    // xprop prints a line containing "window id" only once the root window has
    // _NET_SUPPORTING_WM_CHECK set, which a running EWMH window manager does.
    FILE *f = ::popen("LC_ALL=C.UTF-8 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r");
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
    // The parent has closed its write end just above, so if Xvfb dies without writing, read
    // returns 0 and the loop ends.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Reads one byte at a time until a newline, end of file, or 30 s with no data; for example
    // "1\n" gives the display ":1".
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
    // If openbox is not installed, Wm stays -1 and the check below fails Start.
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

// The window manager is ended before the X server it is connected to.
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
    // Polls 200 times at 25 ms intervals, about 5 s after SIGTERM, before falling back to SIGKILL
    // and a blocking wait.
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        ::usleep(25000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// If the spawn fails, Pid is -1 and the destructor's End returns at once.
TTray::TTray(const QStringList &place) : Pid(Spawn(QStringList{"trayer"} + place)) {}

TTray::~TTray()
{
    End(Pid);
}

QString Run(const QStringList &argv, int ms)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LANGUAGE"));
    env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(ToolLocale));
    env.insert(QStringLiteral("LANG"), QString::fromLatin1(ToolLocale));
    p.setProcessEnvironment(env);
    p.start(argv.first(), argv.mid(1));
    // On a timeout the tool is killed and the caller gets an empty string, the same as no output.
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

void Click(const QString &window, int x, int y)
{
    QStringList argv{QStringLiteral("xdotool"), QStringLiteral("mousemove")};
    if (!window.isEmpty())
        argv << QStringLiteral("--window") << window;
    Run(argv << QString::number(x) << QString::number(y) << QStringLiteral("click")
             << QStringLiteral("1"));
}

// The window's title as the desktop shows it: _NET_WM_NAME, in UTF-8
// whatever the program's locale (its legacy WM_NAME is in the encoding of
// the program's locale, and wrong for a German title in the C locale).
QString WindowTitle(const QString &window)
{
    const QString out = Run({"xprop", "-id", window, "-notype", "_NET_WM_NAME"});
    // xprop prints the title as name = "...". The loop below keeps the text between the first and
    // last quote and drops each escaping backslash, so a\"b becomes a"b.
    const qsizetype first = out.indexOf('"');
    const qsizetype last = out.lastIndexOf('"');
    if (first < 0 || last <= first)
        return {};
    QString title;
    const QString quoted = out.mid(first + 1, last - first - 1);
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == '\\' && i + 1 < quoted.size())
            ++i;
        title += quoted[i];
    }
    return title;
}

QString FindWindow(qint64 pid, const QString &name)
{
    const QRegularExpression pattern(name);
    const QStringList windows =
        Run({"xdotool", "search", "--pid", QString::number(pid)}).split('\n', Qt::SkipEmptyParts);
    for (const QString &window : windows)
        if (pattern.match(WindowTitle(window.trimmed())).hasMatch())
            return window.trimmed();
    return {};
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
            // The window counts only when xdotool's active window is the same id string.
            return !window.isEmpty() && Run({"xdotool", "getactivewindow"}).trimmed() == window;
        },
        ms);
    return window;
}

bool Close(const QString &window)
{
    // Opens a connection of its own for each call; the decimal id becomes 0 if it cannot be
    // parsed.
    XPixels x(Display());
    return x.Connected() && x.SendClose(window.toULong());
}

} // namespace XSession
