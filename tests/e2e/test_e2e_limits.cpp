// The real program under the limits of the system it runs on: a file-size
// limit while it records, a low limit of open files while many TCP clients
// connect, and project entries that name a device or a FIFO instead of a
// file, and a pile of instruments on one spot that Qt paints by a deep
// recursion. Each time the program goes on running (a clock instrument keeps
// answering over UDP on 127.0.0.1, or the program comes to rest) and ends
// cleanly on SIGTERM.

#include "e2e_program.h"
#include "test_loopback.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

// A UDP interface to the peer and a clock that sends #7 = 2 * #5 every half
// second to every interface.
std::string UdpAndClock(int localPort, int peerPort)
{
    return UdpInterfaceSection(localPort, peerPort) +
           "DWSHEET\n"
           "name \"Grenzen\"\n" +
           DoublingClockSection;
}

// Collects datagrams until `frame` has come, or the limit passed.
bool WaitForFrame(UdpPeer &peer, const std::string &frame, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        std::string d;
        if (peer.Receive(d, 100) && d == frame)
            return true;
    }
    return false;
}

// The program answers: a new value on #5 comes back doubled on #7.
bool Answers(UdpPeer &peer, int localPort, int value)
{
    peer.SendTo(localPort, "#5F" + std::to_string(value) + ";");
    return WaitForFrame(peer, "#7F" + std::to_string(2 * value) + ";", ReplyLimitMs);
}

// Soft and hard limit of open files of a running process.
std::pair<std::string, std::string> OpenFileLimits(qint64 pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Max open files", 0) == 0) {
            std::istringstream fields(line.substr(14));
            std::string soft, hard;
            fields >> soft >> hard;
            return {soft, hard};
        }
    return {};
}

// A TCP client on 127.0.0.1 that never waits to connect: a connection the
// server has not taken yet stays pending.
class TcpClient
{
public:
    TcpClient() : Fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
    ~TcpClient()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TcpClient(const TcpClient &) = delete;
    TcpClient &operator=(const TcpClient &) = delete;

    bool Connect(int port)
    {
        const sockaddr_in a = Loopback(port);
        return ::connect(Fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0 ||
               errno == EINPROGRESS;
    }
    // Reads until `text` has come; false when the limit passed or the
    // server closed the connection first.
    bool WaitFor(const std::string &text, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (Got.find(text) == std::string::npos) {
            if (t.elapsed() > ms)
                return false;
            if (!Readable(Fd, 100))
                continue;
            char buf[4096];
            const ssize_t n = ::recv(Fd, buf, sizeof buf, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN))
                return false;
            if (n > 0)
                Got.append(buf, std::size_t(n));
        }
        return true;
    }

    int Fd;
    std::string Got;
};

} // namespace

TEST(E2ELimits, AFileSizeLimitStopsTheRecordingsWithWholeLinesNotTheProgram)
{
    UdpPeer peer;
    ASSERT_GT(peer.Port(), 0);
    const int localPort = FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_GT(localPort, 0);
    constexpr rlim_t Limit = 2048;
    const std::string project = "DWGENERAL\n"
                                "consoleActive true\n"
                                "consoleRecActive true\n"
                                "consoleRecFile \"log.txt\"\n" +
                                UdpAndClock(localPort, peer.Port()) +
                                "DWFILEREC\n"
                                "source \"#5\"\n"
                                "file \"rec.dat\"\n"
                                "writeBuffered false\n";
    Program app;
    app.Proc.setChildProcessModifier([] {
        rlimit r{};
        ::getrlimit(RLIMIT_FSIZE, &r);
        r.rlim_cur = Limit;
        ::setrlimit(RLIMIT_FSIZE, &r);
    });
    ASSERT_TRUE(app.StartConnected(project)) << app.Errors();
    ASSERT_TRUE(WaitForFrame(peer, "#7F0;", StartLimitMs)) << app.Errors();

    // Far more than the limit lets through, in both files.
    for (int i = 1; i <= 400 && app.Running(); ++i) {
        peer.SendTo(localPort, "#5F" + std::to_string(1000 + i) + ";");
        peer.SendTo(localPort, "#0SZeile " + std::to_string(1000 + i) + "\\n;");
        if (i % 20 == 0) {
            std::string ignored;
            peer.Receive(ignored, 100);
        }
    }
    ASSERT_TRUE(Answers(peer, localPort, 21)) << app.Errors();
    ASSERT_TRUE(app.Running());
    app.Stop();

    // Each file stopped short of the limit, after its last whole line.
    const std::string rec = app.Read(QStringLiteral("rec.dat"));
    const std::string log = app.Read(QStringLiteral("log.txt"));
    EXPECT_GT(rec.size(), Limit - 40);
    EXPECT_LE(rec.size(), Limit);
    EXPECT_GT(log.size(), Limit - 40);
    EXPECT_LE(log.size(), Limit);
    const std::string header = R"(--- \d\d\.\d\d\.\d{4} \d\d:\d\d\.\d\d ---\n)";
    EXPECT_TRUE(std::regex_match(rec, std::regex(header + R"((\d+ 1\d\d\d\n)+)"))) << rec;
    EXPECT_TRUE(std::regex_match(log, std::regex(header + R"((Zeile 1\d\d\d\n)+)"))) << log;
}

TEST(E2ELimits, TheSoftLimitOfOpenFilesIsRaisedToTheHardOne)
{
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    const rlim_t hard = std::min<rlim_t>(own.rlim_max, 4096);
    ASSERT_GT(hard, 256u);
    Program app;
    app.Proc.setChildProcessModifier([hard] {
        const rlimit r{256, hard};
        ::setrlimit(RLIMIT_NOFILE, &r);
    });
    ASSERT_TRUE(app.Start({}, {{QStringLiteral("dashwerk.settings"), PointSettings}}))
        << app.Errors();
    ASSERT_TRUE(app.WaitUntilStarted()) << app.Errors();
    const auto [soft, hardNow] = OpenFileLimits(app.Proc.processId());
    EXPECT_EQ(hardNow, std::to_string(hard));
    EXPECT_EQ(soft, std::to_string(hard));
    app.Stop();
}

TEST(E2ELimits, ManyTcpClientsUnderALowLimitOfOpenFilesDoNotEndTheProgram)
{
    UdpPeer peer;
    ASSERT_GT(peer.Port(), 0);
    const int localPort = FreeLoopbackPort(SOCK_DGRAM);
    const int serverPort = FreeLoopbackPort(SOCK_STREAM);
    ASSERT_GT(localPort, 0);
    ASSERT_GT(serverPort, 0);
    const std::string project = "DWTCPSERVER\n"
                                "ip \"127.0.0.1\"\n"
                                "port \"" +
                                std::to_string(serverPort) + "\"\n" +
                                UdpAndClock(localPort, peer.Port());
    // Soft and hard, so the program cannot raise it: about 140 descriptors
    // are left once it runs, enough for the clients a server takes only if
    // a client costs no more than its socket. (An accept that finds no
    // descriptor at all is shown by the interface tests: under the
    // sanitizers the checker itself needs a descriptor now and then.)
    Program app;
    app.Proc.setChildProcessModifier([] {
        const rlimit r{160, 160};
        ::setrlimit(RLIMIT_NOFILE, &r);
    });
    ASSERT_TRUE(app.StartConnected(project)) << app.Errors();
    ASSERT_TRUE(WaitForFrame(peer, "#7F0;", StartLimitMs)) << app.Errors();

    // More clients than a server takes.
    std::vector<std::unique_ptr<TcpClient>> clients;
    for (int i = 0; i < 150; ++i) {
        clients.push_back(std::make_unique<TcpClient>());
        ASSERT_TRUE(clients.back()->Connect(serverPort)) << i;
    }
    ASSERT_TRUE(Answers(peer, localPort, 3)) << app.Errors();
    // The first clients are served: the clock's frames reach them.
    EXPECT_TRUE(clients.front()->WaitFor("#7F6;", ReplyLimitMs));

    // Most leave; a newcomer is served.
    clients.resize(10);
    ASSERT_TRUE(Answers(peer, localPort, 4)) << app.Errors();
    auto late = std::make_unique<TcpClient>();
    ASSERT_TRUE(late->Connect(serverPort));
    EXPECT_TRUE(late->WaitFor("#7F8;", ReplyLimitMs));
    ASSERT_TRUE(app.Running());
    clients.clear();
    late.reset();
    app.Stop();
}

TEST(E2ELimits, ADeviceOrFifoNamedInTheProjectDoesNotHoldUpTheStart)
{
    UdpPeer peer;
    ASSERT_GT(peer.Port(), 0);
    const int localPort = FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_GT(localPort, 0);
    Program app;
    ASSERT_TRUE(app.Dir.isValid());
    ASSERT_EQ(::mkfifo(app.Path(QStringLiteral("pipe")).toLocal8Bit().constData(), 0600), 0);
    // A table, the sheet's background and a picture, each a FIFO that
    // nobody writes or a device without end.
    std::string project = UdpAndClock(localPort, peer.Port());
    project.replace(project.find("name \"Grenzen\"\n"), 15, "name \"Grenzen\"\npicFile \"pipe\"\n");
    project += "DWLUT\n"
               "denom \"Rohr\"\n"
               "filename \"pipe\"\n"
               "DWLUT\n"
               "denom \"Null\"\n"
               "filename \"/dev/zero\"\n"
               "position x=0 y=50\n"
               "DWPICTURE\n"
               "position x=200 y=0\n"
               "picQty 2\n"
               "picFile1 \"pipe\"\n"
               "picFile2 \"/dev/zero\"\n";
    ASSERT_TRUE(app.StartConnected(project)) << app.Errors();
    ASSERT_TRUE(WaitForFrame(peer, "#7F0;", StartLimitMs)) << app.Errors();
    EXPECT_TRUE(Answers(peer, localPort, 5));
    app.Stop();
}

// Qt paints the widgets in the area it paints by recursing once per widget:
// with the main thread's usual 8 MiB of stack, a sheet with some 30,000
// instruments on one spot overflowed when drawn, on the edit page and on the
// run page alike, and by the automatic load at every start.
TEST(E2ELimits, APileOfInstrumentsOnOneSpotIsDrawnOnEveryPage)
{
    const std::string project = LedPile(40000);
    struct Path {
        const char *what;
        QStringList args;
        bool autoLoad; // the settings name p.dash as the last project
    };
    const Path paths[] = {
        {"command line, edit page", {QStringLiteral("p.dash")}, false},
        {"command line, run page", {QStringLiteral("p.dash"), QStringLiteral("-runmode")}, false},
        {"automatic load", {}, true},
    };
    for (const Path &path : paths) {
        SCOPED_TRACE(path.what);
        Program app;
        const std::string settings =
            path.autoLoad ? "DWGLOBALGENERAL\nprojectPath \"" + app.Dir.path().toStdString() +
                                "/\"\nlastProjectFile \"p.dash\"\nautoLoadProject true\n"
                          : PointSettings;
        ASSERT_TRUE(app.Start(path.args, {{QStringLiteral("dashwerk.settings"), settings},
                                          {QStringLiteral("p.dash"), project}}))
            << app.Errors();
        ASSERT_TRUE(app.WaitUntilStarted(StartLimitMs)) << app.Errors();
        EXPECT_TRUE(ComesToRest(app, LargeProjectCpuSeconds)) << app.Errors();
        app.Stop();
    }
}

// The limit of the main thread's stack and the room below it: a sheet may
// hold more instruments in view than 64 MiB of recursion allow, and Linux
// keeps free below the stack only what the limit at start-up asked for.
TEST(E2ELimits, TheMainThreadsStackMayGrowToOneGibibyte)
{
    rlimit own = {};
    ASSERT_EQ(::getrlimit(RLIMIT_STACK, &own), 0);
    constexpr unsigned long long Wanted = 1ull << 30;
    if (own.rlim_max != RLIM_INFINITY && own.rlim_max < Wanted)
        GTEST_SKIP() << "the hard stack limit here is below 1 GiB";
    Program app;
    ASSERT_TRUE(app.Start({}, {{QStringLiteral("dashwerk.settings"), PointSettings}}));
    ASSERT_TRUE(app.WaitUntilStarted(StartLimitMs)) << app.Errors();
    const TStackRoom stack = StackRoom(app.Proc.processId());
    EXPECT_GE(stack.Limit, Wanted);
    EXPECT_GE(stack.Room, Wanted) << "room for the stack below its top";
    app.Stop();
}
