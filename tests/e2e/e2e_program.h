#pragma once
// The real program in an end-to-end test: a copy of the binary in a
// temporary folder (the settings file lives beside it), started on the
// offscreen platform with the files and arguments a test gives, and closed
// as the desktop would close it. Limits are generous: a loaded 2-core
// machine running sanitizers starts slowly.

#include "test_files.h"

#include <QByteArray>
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
#include <utility>
#include <vector>

// Generous limits: a loaded 2-core machine running sanitizers is slow to
// start the program and to see its answers.
inline constexpr int StartLimitMs = 180000;
inline constexpr int ReplyLimitMs = 30000;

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

// Waits while the program runs until it has used no CPU for two seconds
// (its load is done and its window drawn), for up to ms.
inline bool RunsIdle(Program &app, int ms)
{
    QElapsedTimer t;
    t.start();
    long long last = -1;
    int quiet = 0;
    while (app.Running() && t.elapsed() < ms) {
        app.Proc.waitForFinished(250);
        const long long now = CpuTicks(app.Proc.processId());
        quiet = now >= 0 && now == last ? quiet + 1 : 0;
        last = now;
        if (quiet >= 8)
            return app.Running();
    }
    return false;
}
