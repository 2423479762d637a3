// The real program started with a project file and "-runmode -connect": it
// loads the project, whose TCP client interface then connects to a server
// of the test on 127.0.0.1; on closing it writes the settings file beside
// itself with the project's directory and name.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace
{

// A listening socket on 127.0.0.1 with a port chosen by the system.
class TListener
{
public:
    TListener()
    {
        Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = 0;
        socklen_t len = sizeof sa;
        if (Fd < 0 || ::bind(Fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 ||
            ::listen(Fd, 4) != 0 || ::getsockname(Fd, reinterpret_cast<sockaddr *>(&sa), &len))
            return;
        Port = ntohs(sa.sin_port);
    }
    ~TListener()
    {
        if (Client >= 0)
            ::close(Client);
        if (Fd >= 0)
            ::close(Fd);
    }
    // Waits up to `ms` for one connection.
    bool Accept(int ms)
    {
        pollfd p{Fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return false;
        Client = ::accept4(Fd, nullptr, nullptr, SOCK_CLOEXEC);
        return Client >= 0;
    }
    int Fd = -1;
    int Client = -1;
    int Port = 0;
};

// The process has its SIGTERM handler in place (its start-up is done).
bool CatchesSigterm(qint64 pid)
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

std::string ReadFile(const QString &name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll().toStdString();
}

} // namespace

TEST(E2ECmdLine, ProjectArgumentLoadsRunsAndConnects)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString binary = dir.filePath(QStringLiteral("dashwerk"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(DASHWERK_BINARY), binary));
    QFile::setPermissions(binary, QFile::permissions(binary) | QFileDevice::ExeOwner);

    TListener server;
    ASSERT_GT(server.Port, 0);
    const std::string project = "DWTCPCONNECTION\n"
                                "disabled false\n"
                                "ip \"127.0.0.1\"\n"
                                "port \"0\"\n"
                                "clientIp \"127.0.0.1\"\n"
                                "clientPort \"" +
                                std::to_string(server.Port) +
                                "\"\n"
                                "autoReconnect false\n"
                                "DWSHEET\n"
                                "name \"Anlage\"\n";
    {
        QFile f(dir.filePath(QStringLiteral("anlage.dash")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(project.data(), qint64(project.size())), qint64(project.size()));
    }

    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    proc.setProcessEnvironment(env);
    proc.setWorkingDirectory(dir.path());
    // A name relative to the working directory.
    proc.start(binary, {QStringLiteral("anlage.dash"), QStringLiteral("-runmode"),
                        QStringLiteral("-connect")});
    ASSERT_TRUE(proc.waitForStarted(60000)) << proc.errorString().toStdString();

    // Generous limits: a loaded machine running sanitizers starts slowly.
    bool connected = false;
    QElapsedTimer t;
    t.start();
    while (!connected && proc.state() == QProcess::Running && t.elapsed() < 120000)
        connected = server.Accept(200);
    EXPECT_TRUE(connected) << proc.readAllStandardError().toStdString();
    ASSERT_EQ(proc.state(), QProcess::Running) << proc.readAllStandardError().toStdString();

    proc.terminate(); // handled as a normal close of the main window
    const bool finished = proc.waitForFinished(120000);
    if (!finished) {
        proc.kill();
        proc.waitForFinished(10000);
    }
    ASSERT_TRUE(finished);
    const std::string err = proc.readAllStandardError().toStdString();
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(proc.exitCode(), 0) << err;

    // The settings file beside the program names the project.
    const std::string projectDir = QDir(dir.path()).canonicalPath().toStdString() + "/";
    const std::string settings = ReadFile(dir.filePath(QStringLiteral("dashwerk.settings")));
    EXPECT_EQ(settings, "DWGLOBALGENERAL\n"
                        "dwVersion \"V1.6\"\n"
                        "language \"nn\"\n"
                        "projectPath \"" +
                            projectDir +
                            "\"\n"
                            "lastProjectFile \"anlage.dash\"\n"
                            "decimalSeparator system\n"
                            "autoLoadProject false\n"
                            "startInRunMode false\n");
}

TEST(E2ECmdLine, FirstStartWritesTheDefaultSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString binary = dir.filePath(QStringLiteral("dashwerk"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(DASHWERK_BINARY), binary));
    QFile::setPermissions(binary, QFile::permissions(binary) | QFileDevice::ExeOwner);

    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    proc.setProcessEnvironment(env);
    proc.setWorkingDirectory(dir.path());
    // An option first: no project, no connect.
    proc.start(binary, {QStringLiteral("-connect"), QStringLiteral("anlage.dash")});
    ASSERT_TRUE(proc.waitForStarted(60000)) << proc.errorString().toStdString();
    QElapsedTimer t;
    t.start();
    while (!CatchesSigterm(proc.processId()) && proc.state() == QProcess::Running &&
           t.elapsed() < 120000)
        proc.waitForFinished(50);
    // Running a while longer: the first pass of the event loop has run.
    proc.waitForFinished(1000);
    ASSERT_EQ(proc.state(), QProcess::Running) << proc.readAllStandardError().toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("dashwerk.settings"))));

    proc.terminate();
    const bool finished = proc.waitForFinished(120000);
    if (!finished) {
        proc.kill();
        proc.waitForFinished(10000);
    }
    ASSERT_TRUE(finished);
    EXPECT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().toStdString();
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("dashwerk.settings"))),
              "DWGLOBALGENERAL\n"
              "dwVersion \"V1.6\"\n"
              "language \"nn\"\n"
              "projectPath \"\"\n"
              "lastProjectFile \"\"\n"
              "decimalSeparator system\n"
              "autoLoadProject false\n"
              "startInRunMode false\n");
}
