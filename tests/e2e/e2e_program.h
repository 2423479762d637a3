#pragma once
// The real program in an end-to-end test: a copy of the binary in a
// temporary folder (the settings file lives beside it), started on the
// offscreen platform with the files and arguments a test gives, and closed
// as the desktop would close it. Limits are generous: a loaded 2-core
// machine running sanitizers starts slowly.

#include "test_files.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

// Generous limits: a loaded 2-core machine running sanitizers is slow to
// start the program and to see its answers.
inline constexpr int StartLimitMs = 180000;
inline constexpr int ReplyLimitMs = 30000;
// CPU time a project of tens of thousands of instruments may take to load
// and show in a sanitizer build (it needs well under a tenth of that).
inline constexpr double LargeProjectCpuSeconds = 600;

// Settings with the point as decimal separator (the frames' own).
inline const std::string PointSettings = "DWGLOBALGENERAL\ndecimalSeparator point\n";

// A clock that sends #7 = 2 * #5 every half second to every interface.
inline const std::string DoublingClockSection = "DWCLOCK\n"
                                                "inSource \"#5*2\"\n"
                                                "outSource \"#7\"\n"
                                                "position x=0 y=100\n"
                                                "interval 0,5\n";

// A project of one sheet with `leds` LEDs of 50 x 50 pixels all on one spot
// (10, 10), reading channels 1 to 900 in turn.
inline std::string LedPile(int leds)
{
    std::string text = "DWGENERAL\nversion 1\nDWSHEET\nname \"Stapel\"\n";
    for (int i = 0; i < leds; ++i)
        text += "DWLED\nsource \"#" + std::to_string(1 + i % 900) +
                "\"\nposition x=10 y=10\nsize x=50 y=50\n";
    return text;
}

// The process has its SIGTERM handler in place (its start-up is done).
inline bool CatchesSigterm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:"))
            continue;
        bool ok = false;
        const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        return ok && (mask & (1ull << (SIGTERM - 1)));
    }
    return false;
}

class Program
{
public:
    using TFiles = std::vector<std::pair<QString, std::string>>;

    // Copies the binary into the folder, writes `files` (name, text) beside
    // it and starts it there with `args`.
    bool Start(const QStringList &args, const TFiles &files = {})
    {
        if (!Dir.isValid())
            return false;
        const QString binary = Path(QStringLiteral("dashwerk"));
        if (!QFile::copy(QStringLiteral(DASHWERK_BINARY), binary))
            return false;
        QFile::setPermissions(binary, QFile::permissions(binary) | QFileDevice::ExeOwner);
        for (const auto &[name, text] : files)
            if (!Write(name, text))
                return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), Platform);
        for (const auto &[name, value] : Env)
            env.insert(name, value);
        Proc.setProcessEnvironment(env);
        Proc.setWorkingDirectory(Dir.path());
        if (Launch) {
            const auto [program, arguments] = Launch(binary, args);
            Proc.start(program, arguments);
        } else {
            Proc.start(binary, args);
        }
        return Proc.waitForStarted(60000);
    }

    // Starts it on "p.dash -runmode -connect" with `project` as p.dash and
    // settings with the point as decimal separator.
    bool StartConnected(const std::string &project)
    {
        return Start(
            {QStringLiteral("p.dash"), QStringLiteral("-runmode"), QStringLiteral("-connect")},
            {{QStringLiteral("dashwerk.settings"), PointSettings},
             {QStringLiteral("p.dash"), project}});
    }

    // Waits while it runs until its start-up is done, for up to ms.
    bool WaitUntilStarted(int ms = 120000)
    {
        QElapsedTimer t;
        t.start();
        while (!CatchesSigterm(Proc.processId()) && Running() && t.elapsed() < ms)
            Proc.waitForFinished(50);
        return Running() && CatchesSigterm(Proc.processId());
    }

    bool Running() const { return Proc.state() == QProcess::Running; }
    std::string Errors() { return Proc.readAllStandardError().toStdString(); }

    // Closes it as the desktop would (SIGTERM) and expects a clean end.
    void Stop()
    {
        if (Proc.state() == QProcess::NotRunning)
            return;
        Proc.terminate();
        const bool finished = Proc.waitForFinished(120000);
        if (!finished) {
            Proc.kill();
            Proc.waitForFinished(10000);
        }
        EXPECT_TRUE(finished);
        const std::string err = Errors();
        EXPECT_EQ(Proc.exitStatus(), QProcess::NormalExit) << err;
        EXPECT_EQ(Proc.exitCode(), 0) << err;
    }

    ~Program()
    {
        if (Proc.state() != QProcess::NotRunning) {
            Proc.kill();
            Proc.waitForFinished(10000);
        }
    }

    QString Path(const QString &name) const { return Dir.filePath(name); }
    bool Write(const QString &name, const std::string &text) const
    {
        QFile f(Path(name));
        return f.open(QIODevice::WriteOnly) &&
               f.write(text.data(), qint64(text.size())) == qint64(text.size());
    }
    // The file's text, or "<missing>".
    std::string Read(const QString &name) const { return ReadFile(Path(name)); }

    QTemporaryDir Dir;
    QProcess Proc;
    // The Qt platform it runs on ("xcb" for tests with an X server).
    QString Platform = QStringLiteral("offscreen");
    // Environment variables set for it besides the test's own.
    std::vector<std::pair<QString, QString>> Env;
    // How the copied binary is started: the command and its arguments, made
    // from the binary's path and the program's arguments. Unset: the binary
    // itself with the arguments.
    std::function<std::pair<QString, QStringList>(const QString &, const QStringList &)> Launch;
};

// The soft limit of the main thread's stack of a running process, in bytes
// (~0 for unlimited), and the room below the stack's top up to the nearest
// mapping (how far the stack may grow).
struct TStackRoom {
    unsigned long long Limit = 0;
    unsigned long long Room = 0;
};

inline TStackRoom StackRoom(qint64 pid)
{
    TStackRoom r;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream limits(proc + "/limits");
    for (std::string line; std::getline(limits, line);)
        if (line.rfind("Max stack size", 0) == 0) {
            const std::string value = line.substr(26, 21);
            r.Limit = value.find("unlimited") != std::string::npos ? ~0ull : std::stoull(value);
        }
    // The stack's top and the end of the nearest mapping below it.
    unsigned long long stackTop = 0, stackBottom = 0, below = 0;
    std::vector<std::pair<unsigned long long, unsigned long long>> maps;
    std::ifstream in(proc + "/maps");
    for (std::string line; std::getline(in, line);) {
        const auto dash = line.find('-');
        const auto space = line.find(' ');
        const unsigned long long from = std::stoull(line.substr(0, dash), nullptr, 16);
        const unsigned long long to =
            std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
        if (line.find("[stack]") != std::string::npos) {
            stackBottom = from;
            stackTop = to;
        }
        maps.emplace_back(from, to);
    }
    if (stackTop == 0)
        return r;
    for (const auto &[from, to] : maps)
        if (to <= stackBottom)
            below = std::max(below, to);
    r.Room = stackTop - below;
    return r;
}

// CPU time the process has used so far, in clock ticks; -1 when gone.
inline long long CpuTicks(qint64 pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const auto end = stat.rfind(')');
    if (end == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    long long user = 0, system = 0;
    // After the name: state is field 3, utime 14 and stime 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoll(field);
        if (i == 15)
            system = std::stoll(field);
    }
    return user + system;
}

// No thread of the process runs or waits for a processor, and none is in
// an uninterruptible wait: all of them sleep until something wakes them.
inline bool AllThreadsAsleep(qint64 pid)
{
    QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (ids.isEmpty())
        return false;
    for (const QString &id : ids) {
        std::ifstream in(tasks.filePath(id + QStringLiteral("/stat")).toStdString());
        std::string stat;
        std::getline(in, stat);
        const auto end = stat.rfind(')');
        // After the name comes the state: S sleeps, I is an idle kernel wait.
        if (end == std::string::npos || end + 2 >= stat.size())
            return false;
        const char state = stat[end + 2];
        if (state != 'S' && state != 'I')
            return false;
    }
    return true;
}

// CPU time the test's children that have ended so far used, in seconds.
inline double EndedChildrenCpuSeconds()
{
    rusage r = {};
    ::getrusage(RUSAGE_CHILDREN, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
}

// Waits while the program runs until it is at rest: its load done and its
// window drawn, so that over eight looks a quarter of a second apart none
// of its threads ran or waited for a processor, and it used no more CPU
// time than its timers take (a few ticks). A program that a busy machine
// keeps waiting for a processor wants one, so it is never taken to be at
// rest. The limit is the CPU time the program may use meanwhile, which is
// the same on a quiet and a busy machine; a wall-clock limit of ten times
// that stops a wait for a program that hangs without using any.
inline bool ComesToRest(Program &app, double cpuSeconds)
{
    const long long tick = ::sysconf(_SC_CLK_TCK);
    const long long limit = static_cast<long long>(cpuSeconds * double(tick));
    constexpr int Looks = 8;
    const long long timersTicks = tick / 10; // 100 ms over the eight looks
    QElapsedTimer t;
    t.start();
    long long quietFrom = -1;
    int quiet = 0;
    while (app.Running() && t.elapsed() < static_cast<qint64>(cpuSeconds * 10000)) {
        app.Proc.waitForFinished(250);
        const long long now = CpuTicks(app.Proc.processId());
        if (now < 0 || now > limit)
            return false;
        if (!AllThreadsAsleep(app.Proc.processId()) || quiet == 0) {
            quiet = 0;
            quietFrom = now;
        }
        ++quiet;
        if (quiet > Looks) {
            if (now - quietFrom <= timersTicks)
                return app.Running();
            quiet = 0;
        }
    }
    return false;
}

// How the program ended on SIGTERM: whether it did within the wall-clock
// limit, and the CPU time it used from the signal to its end (-1 when it
// did not end). Taken from the signal on, the CPU time is what the end
// cost, however long a busy machine kept the program waiting.
struct TSigtermEnd {
    bool Ended = false;
    double CpuSeconds = -1;
    qint64 WallMs = 0;
};

inline TSigtermEnd EndBySigterm(Program &app, int ms)
{
    TSigtermEnd end;
    const double endedBefore = EndedChildrenCpuSeconds();
    const long long ticksBefore = CpuTicks(app.Proc.processId());
    QElapsedTimer t;
    t.start();
    app.Proc.terminate();
    end.Ended = app.Proc.waitForFinished(ms);
    end.WallMs = t.elapsed();
    // Once QProcess has seen the end the process is reaped, and its CPU time
    // is counted to the test's ended children.
    if (end.Ended && ticksBefore >= 0)
        end.CpuSeconds = EndedChildrenCpuSeconds() - endedBefore -
                         double(ticksBefore) / double(::sysconf(_SC_CLK_TCK));
    return end;
}
