// The real program relaying values through in/out elements: a copy of the
// binary with a settings file beside it starts "p.dash -runmode -connect" on
// the offscreen platform; a peer of the test on 127.0.0.1 sends frames to
// its interface (UDP, then a TCP server with two clients) and checks what
// comes back.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Generous limits: a loaded 2-core machine running sanitizers is slow.
constexpr int StartLimitMs = 180000;
constexpr int ReplyLimitMs = 30000;
// How long to listen to show that nothing (more) arrives.
constexpr int QuietMs = 400;
// How long late answers to the start-up probes may take.
constexpr int ProbeQuietMs = 1500;

sockaddr_in Loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int BoundPort(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

// A port on 127.0.0.1 that was free a moment ago.
int FreePort(int type)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
        port = BoundPort(fd);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// The UDP peer of the program's interface.
class UdpPeer
{
public:
    UdpPeer()
    {
        Fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Loopback(0);
        if (Fd >= 0 && ::bind(Fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
            Port = BoundPort(Fd);
    }
    ~UdpPeer()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    UdpPeer(const UdpPeer &) = delete;
    UdpPeer &operator=(const UdpPeer &) = delete;

    void Send(int port, const std::string &datagram) const
    {
        sockaddr_in a = Loopback(port);
        ::sendto(Fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr *>(&a),
                 sizeof a);
    }
    // The next datagram within `ms`, or "" when none came.
    bool Receive(std::string &out, int ms) const
    {
        pollfd p{Fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return false;
        char buf[2048];
        const ssize_t n = ::recv(Fd, buf, sizeof buf, 0);
        if (n < 0)
            return false;
        out.assign(buf, static_cast<std::size_t>(n));
        return true;
    }
    // Every datagram that arrives until `ms` pass without one.
    std::vector<std::string> ReceiveUntilQuiet(int ms) const
    {
        std::vector<std::string> got;
        std::string d;
        while (Receive(d, ms))
            got.push_back(d);
        return got;
    }

    int Fd = -1;
    int Port = 0;
};

// A TCP client of the program's TCP server interface.
class TcpClient
{
public:
    ~TcpClient()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    bool Connect(int port)
    {
        if (Fd >= 0)
            ::close(Fd);
        Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Loopback(port);
        return Fd >= 0 && ::connect(Fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    }
    void Send(const std::string &text) const
    {
        if (::send(Fd, text.data(), text.size(), MSG_NOSIGNAL) < 0)
            ADD_FAILURE() << "send failed";
    }
    // Reads until the collected text holds `expected` or `ms` passed.
    bool ReadUntil(const std::string &expected, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (Got.find(expected) == std::string::npos && t.elapsed() < ms) {
            pollfd p{Fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buf[2048];
            const ssize_t n = ::recv(Fd, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            Got.append(buf, static_cast<std::size_t>(n));
        }
        return Got.find(expected) != std::string::npos;
    }
    // Whatever arrives within `ms`.
    void ReadFor(int ms) { ReadUntil(std::string(1, '\x01'), ms); }

    int Fd = -1;
    std::string Got;
};

std::string InOutSection(const std::string &in, const std::string &out)
{
    return "DWINOUT\n"
           "disabled false\n"
           "denom \"E/A\"\n"
           "inSource \"" +
           in + "\"\noutSource \"" + out +
           "\"\n"
           "showDenom true\n"
           "position x=10 y=10\n"
           "size x=160 y=60\n"
           "hideInRun false\n"
           "showAnim true\n";
}

// The elements of both runs.
std::string Elements()
{
    return "DWSHEET\n"
           "name \"Relais\"\n" +
           InOutSection("#5*2", "#6") + InOutSection("#7", "#8") + InOutSection("#10+#12", "#11") +
           InOutSection("#150", "#9") + InOutSection("#60*3", "#61");
}

// A copy of the program in a temporary folder with its settings file and the
// project p.dash, started with "p.dash -runmode -connect".
class Program
{
public:
    bool Start(const std::string &settings, const std::string &project)
    {
        if (!Dir.isValid())
            return false;
        const QString binary = Dir.filePath(QStringLiteral("dashwerk"));
        if (!QFile::copy(QStringLiteral(DASHWERK_BINARY), binary))
            return false;
        QFile::setPermissions(binary, QFile::permissions(binary) | QFileDevice::ExeOwner);
        if (!Write(QStringLiteral("dashwerk.settings"), settings) ||
            !Write(QStringLiteral("p.dash"), project))
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        Proc.setProcessEnvironment(env);
        Proc.setWorkingDirectory(Dir.path());
        Proc.start(binary, {QStringLiteral("p.dash"), QStringLiteral("-runmode"),
                            QStringLiteral("-connect")});
        return Proc.waitForStarted(60000);
    }
    bool Running() { return Proc.state() == QProcess::Running; }
    std::string Errors() { return Proc.readAllStandardError().toStdString(); }
    // Closes it as the desktop would and expects a clean end.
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

    QTemporaryDir Dir;
    QProcess Proc;

private:
    bool Write(const QString &name, const std::string &text)
    {
        QFile f(Dir.filePath(name));
        return f.open(QIODevice::WriteOnly) &&
               f.write(text.data(), qint64(text.size())) == qint64(text.size());
    }
};

std::string Settings(const char *separator)
{
    return std::string("DWGLOBALGENERAL\ndecimalSeparator ") + separator + "\n";
}

// ---- the UDP runs, once per decimal separator -----------------------------------------

class E2EInOutUdp : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        ASSERT_GT(Peer.Port, 0);
        LocalPort = FreePort(SOCK_DGRAM);
        ASSERT_GT(LocalPort, 0);
        const std::string project = "DWUDPPORT\n"
                                    "disabled false\n"
                                    "ip \"127.0.0.1\"\n"
                                    "port \"" +
                                    std::to_string(LocalPort) +
                                    "\"\n"
                                    "clientIp \"127.0.0.1\"\n"
                                    "clientPort \"" +
                                    std::to_string(Peer.Port) +
                                    "\"\n"
                                    "filterActive true\n"
                                    "filterBounds x=50 y=100\n" +
                                    Elements();
        ASSERT_TRUE(App.Start(Settings(GetParam()), project)) << App.Errors();
        // The program answers once it has loaded, compiled and connected.
        QElapsedTimer t;
        t.start();
        bool ready = false;
        std::string d;
        while (!ready && App.Running() && t.elapsed() < StartLimitMs) {
            Peer.Send(LocalPort, "#5F0;");
            ready = Peer.Receive(d, 250) && d == "#6F0;";
        }
        ASSERT_TRUE(ready) << App.Errors();
        // Late answers to the probes.
        Peer.ReceiveUntilQuiet(ProbeQuietMs);
    }
    void TearDown() override { App.Stop(); }

    // Sends the datagrams in order and expects exactly these answers.
    void Exchange(const std::vector<std::string> &sent, const std::vector<std::string> &expected)
    {
        for (const std::string &s : sent)
            Peer.Send(LocalPort, s);
        std::vector<std::string> got;
        std::string d;
        while (got.size() < expected.size() && Peer.Receive(d, ReplyLimitMs))
            got.push_back(d);
        for (const std::string &more : Peer.ReceiveUntilQuiet(QuietMs))
            got.push_back(more);
        EXPECT_EQ(got, expected);
    }

    std::string Num(const char *pointText) const
    {
        std::string s = pointText;
        if (std::string(GetParam()) == "komma")
            for (char &c : s)
                if (c == '.')
                    c = ',';
        return s;
    }

    UdpPeer Peer;
    int LocalPort = 0;
    Program App;
};

TEST_P(E2EInOutUdp, NumbersAndTextsAreSentOnThroughTheirExpressions)
{
    Exchange({"#5F3;"}, {"#6F6;"});
    // Either separator is read; the settings' separator is sent.
    Exchange({"#5F1,25;", "#5F1.5;"}, {Num("#6F2.5;"), "#6F3;"});
    Exchange({"#5F-0.05;"}, {Num("#6F-0.1;")});
    // Several frames in one datagram, each sent on.
    Exchange({"#5F2;#7Shallo Welt;"}, {"#6F4;", "#8Shallo Welt;"});
    // A text passes a plain channel input only; a number on it passes too.
    Exchange({"#5Stext;", "#7F2.5;", "#7S;"}, {Num("#8F2.5;"), "#8S;"});
}

TEST_P(E2EInOutUdp, SlashPrefixStoresWithoutEvaluating)
{
    Exchange({"/#12F4;"}, {});
    // The stored value counts in the next evaluation that reads it.
    Exchange({"#10F1;"}, {"#11F5;"});
    Exchange({"x/#12F1;#10F2;"}, {"#11F3;"});
}

TEST_P(E2EInOutUdp, MalformedFramesAreDropped)
{
    Exchange({"#5F1.2.3;", "#1000F1;", "#-5F1;", "#5F;", "#5F1", "5F1;", "#5X1;", "#5 F1;",
              "#5F1'000;", "#5Fnan;", "#5Finf;", "#F1;", "#5F1e999;"},
             {});
    Exchange({"#5F7;"}, {"#6F14;"});
}

TEST_P(E2EInOutUdp, FilteredChannelNeverReachesItsElement)
{
    Exchange({"#150F1;", "#150Sx;"}, {});
    Exchange({"#60F2;"}, {"#61F6;"});
}

INSTANTIATE_TEST_SUITE_P(Separators, E2EInOutUdp, ::testing::Values("komma", "point"));

// ---- a TCP server with two clients ------------------------------------------------------

TEST(E2EInOutTcp, ServerRelaysToEveryClient)
{
    const int port = FreePort(SOCK_STREAM);
    ASSERT_GT(port, 0);
    const std::string project = "DWTCPSERVER\n"
                                "disabled false\n"
                                "ip \"127.0.0.1\"\n"
                                "port \"" +
                                std::to_string(port) +
                                "\"\n"
                                "filterActive false\n"
                                "filterBounds x=50 y=999\n" +
                                Elements();
    Program app;
    ASSERT_TRUE(app.Start(Settings("point"), project)) << app.Errors();

    TcpClient a, b;
    QElapsedTimer t;
    t.start();
    bool connected = false;
    while (!connected && app.Running() && t.elapsed() < StartLimitMs) {
        connected = a.Connect(port);
        if (!connected)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(connected) << app.Errors();
    ASSERT_TRUE(b.Connect(port));

    // The server accepts each client in its own time: repeat a probe until
    // both clients hear its answer.
    t.restart();
    bool both = false;
    while (!both && app.Running() && t.elapsed() < StartLimitMs) {
        a.Send("#5F0;");
        both = a.ReadUntil("#6F0;", 300) && b.ReadUntil("#6F0;", 300);
    }
    ASSERT_TRUE(both) << app.Errors();
    a.ReadFor(ProbeQuietMs);
    b.ReadFor(ProbeQuietMs);
    a.Got.clear();
    b.Got.clear();

    // A frame split across two writes still counts.
    a.Send("#5F");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    a.Send("3;");
    EXPECT_TRUE(a.ReadUntil("#6F6;", ReplyLimitMs));
    EXPECT_TRUE(b.ReadUntil("#6F6;", ReplyLimitMs));
    b.Send("#7Svon B;");
    EXPECT_TRUE(a.ReadUntil("#8Svon B;", ReplyLimitMs));
    EXPECT_TRUE(b.ReadUntil("#8Svon B;", ReplyLimitMs));
    a.ReadFor(QuietMs);
    b.ReadFor(QuietMs);
    EXPECT_EQ(a.Got, "#6F6;#8Svon B;");
    EXPECT_EQ(b.Got, "#6F6;#8Svon B;");

    // Without a filter channel 150 passes as well.
    a.Got.clear();
    b.Send("#150F1,5;");
    EXPECT_TRUE(a.ReadUntil("#9F1.5;", ReplyLimitMs));

    app.Stop();
}

} // namespace
