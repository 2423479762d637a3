// The real program: a copy of the binary in a temporary folder starts on the
// offscreen platform, runs its event loop and ends cleanly on SIGTERM.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <string>

namespace
{

// The process has installed a handler for SIGTERM (its start-up is done).
bool CatchesSigterm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith("SigCgt:"))
            continue;
        bool ok = false;
        const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        return ok && (mask & (1ull << (15 - 1)));
    }
    return false;
}

} // namespace

TEST(E2EStartup, StartsOffscreenAndClosesCleanlyOnSigterm)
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
    proc.setProgram(binary);
    proc.start();
    ASSERT_TRUE(proc.waitForStarted(60000)) << proc.errorString().toStdString();

    // Generous limits: a loaded machine running sanitizers starts slowly.
    QElapsedTimer t;
    t.start();
    while (!CatchesSigterm(proc.processId()) && proc.state() == QProcess::Running &&
           t.elapsed() < 120000)
        QThread::msleep(50);
    ASSERT_EQ(proc.state(), QProcess::Running) << proc.readAllStandardError().toStdString();
    ASSERT_TRUE(CatchesSigterm(proc.processId()));
    // Still running a little later: the event loop carries it.
    proc.waitForFinished(1000);
    ASSERT_EQ(proc.state(), QProcess::Running) << proc.readAllStandardError().toStdString();

    proc.terminate(); // SIGTERM: handled as a normal close of the main window
    const bool finished = proc.waitForFinished(120000);
    if (!finished) {
        proc.kill();
        proc.waitForFinished(10000);
    }
    ASSERT_TRUE(finished);
    const std::string err = proc.readAllStandardError().toStdString();
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(proc.exitCode(), 0) << err;
}
