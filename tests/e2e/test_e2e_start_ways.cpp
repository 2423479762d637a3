// The real program started in the ways programs are started on Linux besides
// its plain name: through the dynamic loader its file names (with and
// without --library-path, as a program shipped with its own libraries is
// started), through a symbolic link, and from a file that was deleted, or
// had another file put in its place, before it ran. Each time it starts
// itself again with its larger stack (the room below the stack shows it),
// loads its project, answers on its interface (UDP on 127.0.0.1 to a peer
// the test holds), keeps its settings beside its own file and ends cleanly;
// no other file ever runs in its stead. Started through the loader and its
// file removed during the start, it keeps its settings beside the name the
// loader was given (none at all when that folder went too), never in the
// loader's folder. With its error output a
// pipe that nobody reads any more, its warnings do not end it.

#include "e2e_program.h"
#include "test_loopback.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const std::string OldSettings = PointSettings + "# the old settings\n";

// The interpreter (dynamic loader) an ELF file names, empty when none.
std::string Interpreter(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    ElfW(Ehdr) eh = {};
    if (!in.read(reinterpret_cast<char *>(&eh), sizeof eh) ||
        std::string(reinterpret_cast<const char *>(eh.e_ident), SELFMAG) != ELFMAG)
        return {};
    for (int i = 0; i < eh.e_phnum; ++i) {
        ElfW(Phdr) ph = {};
        in.seekg(std::streamoff(eh.e_phoff + std::size_t(i) * eh.e_phentsize));
        if (!in.read(reinterpret_cast<char *>(&ph), sizeof ph))
            return {};
        if (ph.p_type != PT_INTERP)
            continue;
        std::string path(ph.p_filesz, '\0');
        in.seekg(std::streamoff(ph.p_offset));
        if (!in.read(path.data(), std::streamsize(path.size())))
            return {};
        return path.c_str(); // without its closing zero
    }
    return {};
}

// The file of the Qt core library this test runs with (which the program
// needs as "libQt6Core.so.6").
QString QtCoreFile()
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (const auto at = line.find('/');
            at != std::string::npos && line.find("/libQt6Core.so", at) != std::string::npos)
            return QString::fromStdString(line.substr(at));
    return {};
}

// Waits while the program runs for `frame` from it, for up to ms.
bool WaitForFrame(Program &app, UdpPeer &peer, const std::string &frame, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && app.Running()) {
        std::string d;
        if (peer.Receive(d, 100) && d == frame)
            return true;
    }
    return false;
}

// A shell script that leaves the mark `mark` in the folder of `file` when
// it runs: a file that must never run.
void WriteDecoy(const QString &file, const QString &mark)
{
    WriteFile(file, "#!/bin/sh\necho ran > '" + mark.toStdString() + "'\n");
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ExeOwner);
}

struct TStartWay {
    const char *Name;
    // Prepares the folder (the binary copied there) and gives the command.
    std::function<std::pair<QString, QStringList>(Program &, const QString &, const QStringList &)>
        Launch;
};

// Runs the copied binary from an open descriptor after `step` (a shell
// command on "$0", the binary) was done to its name: /proc/self/exe then
// reads "<binary> (deleted)".
std::pair<QString, QStringList> FromDescriptorAfter(const QString &step, const QString &binary,
                                                    const QStringList &args)
{
    return {
        QStringLiteral("/bin/sh"),
        QStringList{QStringLiteral("-c"),
                    QStringLiteral("exec 3<\"$0\" && %1 && exec /proc/self/fd/3 \"$@\"").arg(step),
                    binary} +
            args};
}

const TStartWay StartWays[] = {
    {"through the loader",
     [](Program &, const QString &binary, const QStringList &args) {
         return std::pair{QString::fromStdString(Interpreter(DASHWERK_BINARY)),
                          QStringList{binary} + args};
     }},
    {"through the loader with a library path",
     [](Program &app, const QString &binary, const QStringList &args) {
         // The folder holds a copy of a library the program needs: the
         // loader takes it from there only with the path.
         const QString lib = app.Path(QStringLiteral("lib"));
         QDir().mkpath(lib);
         QFile::copy(QtCoreFile(), lib + QStringLiteral("/libQt6Core.so.6"));
         return std::pair{QString::fromStdString(Interpreter(DASHWERK_BINARY)),
                          QStringList{QStringLiteral("--library-path"), lib, binary} + args};
     }},
    {"through the loader with another name for the program",
     [](Program &, const QString &binary, const QStringList &args) {
         return std::pair{QString::fromStdString(Interpreter(DASHWERK_BINARY)),
                          QStringList{QStringLiteral("--argv0"), QStringLiteral("Tafel"), binary} +
                              args};
     }},
    {"through a symbolic link",
     [](Program &app, const QString &binary, const QStringList &args) {
         const QString link = app.Path(QStringLiteral("elsewhere/dw"));
         QDir().mkpath(app.Path(QStringLiteral("elsewhere")));
         QFile::link(binary, link);
         return std::pair{link, args};
     }},
    {"its file deleted before it ran",
     [](Program &, const QString &binary, const QStringList &args) {
         return FromDescriptorAfter(QStringLiteral("rm -f \"$0\""), binary, args);
     }},
    {"another file put in its place before it ran",
     [](Program &app, const QString &binary, const QStringList &args) {
         WriteDecoy(app.Path(QStringLiteral("newer")), app.Path(QStringLiteral("newer-ran")));
         return FromDescriptorAfter(QStringLiteral("mv -f newer \"$0\""), binary, args);
     }},
};

class E2EStartWay : public ::testing::TestWithParam<TStartWay>
{
};

} // namespace

TEST_P(E2EStartWay, TheProgramStartsAgainWithItsStackAndRunsAsItself)
{
    const TStartWay &way = GetParam();
    ASSERT_FALSE(Interpreter(DASHWERK_BINARY).empty());
    rlimit own = {};
    ASSERT_EQ(::getrlimit(RLIMIT_STACK, &own), 0);
    constexpr unsigned long long Wanted = 1ull << 30;
    const bool canGrow = own.rlim_max == RLIM_INFINITY || own.rlim_max >= Wanted;

    UdpPeer peer;
    ASSERT_GT(peer.Port(), 0);
    const int localPort = FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_GT(localPort, 0);
    Program app;
    ASSERT_TRUE(app.Dir.isValid());
    // What would run if the program started a file by the name
    // /proc/self/exe shows for a deleted file.
    WriteDecoy(app.Path(QStringLiteral("dashwerk (deleted)")),
               app.Path(QStringLiteral("deleted-ran")));
    // The usual soft limit of the stack, whatever this test runs with: the
    // program must start again to raise it.
    app.Proc.setChildProcessModifier([] {
        rlimit r = {};
        ::getrlimit(RLIMIT_STACK, &r);
        r.rlim_cur = std::min<rlim_t>(8 << 20, r.rlim_max);
        ::setrlimit(RLIMIT_STACK, &r);
    });
    app.Launch = [&](const QString &binary, const QStringList &args) {
        return way.Launch(app, binary, args);
    };
    ASSERT_TRUE(app.Start(
        {QStringLiteral("p.dash"), QStringLiteral("-runmode"), QStringLiteral("-connect")},
        {{QStringLiteral("dashwerk.settings"), OldSettings},
         {QStringLiteral("p.dash"), UdpInterfaceSection(localPort, peer.Port()) +
                                        "DWSHEET\nname \"A\"\n" + DoublingClockSection}}))
        << app.Errors();

    ASSERT_TRUE(WaitForFrame(app, peer, "#7F0;", StartLimitMs)) << app.Errors();
    peer.SendTo(localPort, "#5F21;");
    EXPECT_TRUE(WaitForFrame(app, peer, "#7F42;", ReplyLimitMs)) << app.Errors();
    const qint64 pid = app.Proc.processId();
    if (canGrow) {
        const TStackRoom stack = StackRoom(pid);
        EXPECT_GE(stack.Limit, Wanted);
        EXPECT_GE(stack.Room, Wanted) << "room for the stack below its top";
    }
    if (QString::fromLatin1(way.Name).contains(QStringLiteral("library path"))) {
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        const std::string lib = app.Path(QStringLiteral("lib/")).toStdString();
        bool fromPath = false;
        for (std::string line; std::getline(maps, line);)
            fromPath = fromPath || line.find(lib) != std::string::npos;
        EXPECT_TRUE(fromPath) << "the library path was not kept";
    }
    ASSERT_TRUE(CatchesSigterm(pid));
    app.Stop();

    // The settings beside the program's file were read (the point as the
    // separator) and written anew at the end.
    const std::string settings = app.Read(QStringLiteral("dashwerk.settings"));
    EXPECT_EQ(settings.rfind("DWGLOBALGENERAL\n", 0), 0u) << settings;
    EXPECT_NE(settings.find("decimalSeparator point\n"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("# the old settings"), std::string::npos) << settings;
    EXPECT_FALSE(QFile::exists(app.Path(QStringLiteral("deleted-ran"))));
    EXPECT_FALSE(QFile::exists(app.Path(QStringLiteral("newer-ran"))));
}

INSTANTIATE_TEST_SUITE_P(Ways, E2EStartWay, ::testing::ValuesIn(StartWays),
                         [](const auto &info) { return TestCaseName(info.param.Name); });

namespace
{

// What goes while the loader holds the program: its file, or its folder
// with it (the loader given a name relative to the working folder then).
struct TGoneDuringStart {
    const char *Name;
    bool FolderToo;
};

const TGoneDuringStart GoneDuringStart[] = {{"its file", false}, {"its folder", true}};

class E2ELoaderStart : public ::testing::TestWithParam<TGoneDuringStart>
{
};

} // namespace

// The settings are read and written beside the name the loader was given;
// when its folder is gone too, none are read or written anywhere.
TEST_P(E2ELoaderStart, RemovedDuringTheStartTheSettingsAreNeverInTheLoadersFolder)
{
    const bool folderToo = GetParam().FolderToo;
    const std::string interpreter = Interpreter(DASHWERK_BINARY);
    ASSERT_FALSE(interpreter.empty());
    UdpPeer peer;
    ASSERT_GT(peer.Port(), 0);
    const int localPort = FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_GT(localPort, 0);
    Program app;
    ASSERT_TRUE(app.Dir.isValid());
    // A copy of the loader in a folder of its own: the process's file, and
    // so the folder Qt takes for the program's.
    const QString loaderDir = app.Path(QStringLiteral("loader"));
    const QString loader = loaderDir + QStringLiteral("/ld.so");
    ASSERT_TRUE(QDir().mkpath(loaderDir));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(interpreter), loader));
    ASSERT_TRUE(QFile::setPermissions(loader, QFile::permissions(loader) | QFileDevice::ExeOwner));
    // A gate in the loader's library path, named as a library the program
    // needs: a FIFO, whose opening holds the loader (the program already
    // mapped, none of its own code run yet) until the test opens the other
    // end.
    const QString gateDir = app.Path(QStringLiteral("gate"));
    ASSERT_TRUE(QDir().mkpath(gateDir));
    const std::string gate = (gateDir + QStringLiteral("/libQt6Core.so.6")).toStdString();
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    QString program = app.Path(QStringLiteral("dashwerk"));
    app.Launch = [&](const QString &binary, const QStringList &args) {
        QString name = binary;
        if (folderToo) {
            QDir().mkpath(app.Path(QStringLiteral("sub")));
            program = app.Path(QStringLiteral("sub/dashwerk"));
            QFile::rename(binary, program);
            name = QStringLiteral("sub/dashwerk");
        }
        return std::pair{loader,
                         QStringList{QStringLiteral("--library-path"), gateDir, name} + args};
    };
    ASSERT_TRUE(app.Start(
        {QStringLiteral("p.dash"), QStringLiteral("-runmode"), QStringLiteral("-connect")},
        {{QStringLiteral("dashwerk.settings"), OldSettings},
         {QStringLiteral("p.dash"), UdpInterfaceSection(localPort, peer.Port()) +
                                        "DWSHEET\nname \"A\"\n" + DoublingClockSection}}))
        << app.Errors();

    // The loader waits in the gate: the program's file goes.
    int end = -1;
    QElapsedTimer t;
    t.start();
    while (end < 0 && app.Running() && t.elapsed() < StartLimitMs) {
        end = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); // ENXIO until it waits
        if (end < 0)
            app.Proc.waitForFinished(20);
    }
    ASSERT_GE(end, 0) << app.Errors();
    ASSERT_TRUE(QFile::remove(program));
    if (folderToo) {
        ASSERT_TRUE(QDir().rmdir(app.Path(QStringLiteral("sub"))));
    }
    // Through the gate comes a library of the other word size: the loader
    // passes it by and takes the real one from its usual place.
    std::string other(128, '\0'); // more than the loader's first read needs
    std::memcpy(other.data(), ELFMAG, SELFMAG);
    other[EI_CLASS] = sizeof(void *) == 8 ? ELFCLASS32 : ELFCLASS64;
    other[EI_DATA] = ELFDATA2LSB;
    other[EI_VERSION] = EV_CURRENT;
    ASSERT_EQ(::write(end, other.data(), other.size()), ssize_t(other.size()));
    ::close(end);

    ASSERT_TRUE(WaitForFrame(app, peer, "#7F0;", StartLimitMs)) << app.Errors();
    peer.SendTo(localPort, "#5F21;");
    EXPECT_TRUE(WaitForFrame(app, peer, "#7F42;", ReplyLimitMs)) << app.Errors();
    ASSERT_TRUE(app.WaitUntilStarted());
    app.Proc.terminate();
    ASSERT_TRUE(app.Proc.waitForFinished(120000));
    const std::string errors = app.Errors();
    EXPECT_EQ(app.Proc.exitStatus(), QProcess::NormalExit) << errors;
    EXPECT_EQ(app.Proc.exitCode(), 0) << errors;

    EXPECT_FALSE(QFile::exists(loaderDir + QStringLiteral("/dashwerk.settings")));
    EXPECT_FALSE(QFile::exists(program));
    const std::string settings = app.Read(QStringLiteral("dashwerk.settings"));
    if (folderToo) {
        // The working folder is not the program's: its file stays as it is.
        EXPECT_EQ(settings, OldSettings);
        // The error output says why, without a file name.
        EXPECT_NE(errors.find("Dashwerk: the settings file could not be written: the program's "
                              "folder is not known"),
                  std::string::npos)
            << errors;
        return;
    }
    // The settings beside the name given were read (the point as the
    // separator) and written anew at the end.
    EXPECT_EQ(settings.rfind("DWGLOBALGENERAL\n", 0), 0u) << settings;
    EXPECT_NE(settings.find("decimalSeparator point\n"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("# the old settings"), std::string::npos) << settings;
}

INSTANTIATE_TEST_SUITE_P(Gone, E2ELoaderStart, ::testing::ValuesIn(GoneDuringStart),
                         [](const auto &info) { return TestCaseName(info.param.Name); });

TEST(E2EBrokenPipe, AWarningIntoAPipeNobodyReadsDoesNotEndTheProgram)
{
    UdpPeer peer;
    ASSERT_GT(peer.Port(), 0);
    const int localPort = FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_GT(localPort, 0);
    Program app;
    ASSERT_TRUE(app.Dir.isValid());
    // A folder where the settings file should be: read at the start it is
    // not, and at the end the program warns that it leaves it as it is.
    ASSERT_TRUE(QDir().mkpath(app.Path(QStringLiteral("dashwerk.settings"))));
    // Its error output a pipe whose reading end is gone.
    app.Proc.setChildProcessModifier([] {
        int ends[2];
        if (::pipe(ends) == 0) {
            ::close(ends[0]);
            ::dup2(ends[1], STDERR_FILENO);
            ::close(ends[1]);
        }
    });
    ASSERT_TRUE(app.Start(
        {QStringLiteral("p.dash"), QStringLiteral("-runmode"), QStringLiteral("-connect")},
        {{QStringLiteral("p.dash"), UdpInterfaceSection(localPort, peer.Port()) +
                                        "DWSHEET\nname \"A\"\n" + DoublingClockSection}}));
    ASSERT_TRUE(WaitForFrame(app, peer, "#7F0;", StartLimitMs));
    peer.SendTo(localPort, "#5F8;");
    EXPECT_TRUE(WaitForFrame(app, peer, "#7F16;", ReplyLimitMs));
    ASSERT_TRUE(app.WaitUntilStarted());
    app.Stop(); // ends with status 0 after its warning
}
