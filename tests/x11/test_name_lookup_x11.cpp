// Name lookups of the real program under a real X server with openbox, with
// a name server that never answers: the program runs in a mount namespace of
// its own whose /etc/resolv.conf names the test's UDP socket on 127.0.0.1
// (port 53), which reads every query and answers none, and whose /etc/hosts
// does not know the machine's name. Each case makes the program look a name
// up:
// - a TCP client whose server is a name, connected with a click on
//   "Verbinden";
// - a UDP interface whose peer is a name, connected with "-runmode
//   -connect";
// - a URL interface whose server is a name, connected with a click on
//   "Verbinden" or with "-runmode -connect": its first request gives up
//   after a second, and the failed connect shows the interface page;
// - a click on the interface page's tab, which lists the machine's own
//   addresses;
// - a connect to a closed port, after which the program shows the interface
//   page by itself.
// While the query waits at the test's socket the window is painted (a window
// laid over it and taken away again is painted over at once), and Alt+F4 or
// SIGTERM ends the program with status 0: nothing opened after it (no
// datagram at the test's peer, neither recording's file opened, both keep
// their text), the settings written whole. One URL case lets the name
// server answer once that request has failed: the failed connect is shown
// while the lookup still waits, a click on the run page's tab is taken, and
// the late answer changes nothing. Another case connects a URL interface
// by name and waits the minute after which it looks the name up again: the
// requests go on whether the name server then says the name is unknown or
// does not answer, and "Trennen" is taken while that lookup waits.
//
// The cases need root (a mount namespace, port 53); without it they are
// skipped with a message. They take turns at port 53 (a lock file), so CTest
// may run them side by side. Nothing waits on a clock: the limits only stop
// a wait for a program that hangs. How long the end took is printed.

#include "e2e_folder_events.h"
#include "e2e_program.h"
#include "e2e_start_project.h"
#include "test_http_server.h"
#include "test_loopback.h"
#include "test_wait.h"
#include "x_marker.h"
#include "x_pixels.h"
#include "x_session.h"
#include "x_window_places.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

// The connection status box while connecting, at the top right.
const QRgb Connecting = qRgb(0xFF, 0xFF, 0x00);
const QRgb ConnectedColour = qRgb(0x00, 0xFF, 0x00);
constexpr int ConnectingPixels = 1000;
const QRgb CoverColour = qRgb(0xE0, 0x10, 0xE0);
// A name no name server knows.
const char *const ServerName = "dev.dw-test.example";
// How long the URL interface uses an address it looked up.
constexpr int NameKeptMs = 60000;

enum class TLookup {
    TcpClient,             // the TCP client's server, on a click on "Verbinden"
    UdpPeer,               // the UDP peer, with "-runmode -connect"
    Url,                   // the URL's server, on a click on "Verbinden"
    UrlAtStart,            // the URL's server, with "-runmode -connect"
    Page,                  // the own addresses, on a click on the page's tab
    PageAfterFailedConnect // the own addresses, on the page a failed connect shows
};
enum class TEnd {
    AltF4,
    Sigterm,
    LateAnswer // the name server answers once the connect failed; then SIGTERM
};

struct TCase {
    const char *Name;
    TLookup Lookup;
    TEnd End;
};

void PrintTo(const TCase &c, std::ostream *os)
{
    *os << c.Name;
}

const TCase Cases[] = {
    {"tcp_client_alt_f4", TLookup::TcpClient, TEnd::AltF4},
    {"tcp_client_sigterm", TLookup::TcpClient, TEnd::Sigterm},
    {"udp_peer_alt_f4", TLookup::UdpPeer, TEnd::AltF4},
    {"udp_peer_sigterm", TLookup::UdpPeer, TEnd::Sigterm},
    {"page_alt_f4", TLookup::Page, TEnd::AltF4},
    {"page_sigterm", TLookup::Page, TEnd::Sigterm},
    {"page_after_failed_connect_alt_f4", TLookup::PageAfterFailedConnect, TEnd::AltF4},
    {"page_after_failed_connect_sigterm", TLookup::PageAfterFailedConnect, TEnd::Sigterm},
    {"url_alt_f4", TLookup::Url, TEnd::AltF4},
    {"url_at_start_sigterm", TLookup::UrlAtStart, TEnd::Sigterm},
    {"url_late_answer", TLookup::Url, TEnd::LateAnswer},
};

// The name server that never answers by itself: a UDP socket on
// 127.0.0.1:53 that collects the queries, and answers them only when told
// to. One case at a time holds the port (a lock file taken for the socket's
// life).
class SilentNameServer
{
public:
    SilentNameServer()
    {
        FLock =
            ::open("/tmp/dashwerk-x11-silent-name-server.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (FLock < 0 || ::flock(FLock, LOCK_EX) != 0) {
            Why = "no lock file in /tmp";
            return;
        }
        FFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const sockaddr_in at = Loopback(53);
        if (FFd < 0 || ::bind(FFd, reinterpret_cast<const sockaddr *>(&at), sizeof at) != 0) {
            Why = "127.0.0.1:53 cannot be bound (not root, or taken): " +
                  std::string(std::strerror(errno));
            if (FFd >= 0)
                ::close(FFd);
            FFd = -1;
        }
    }
    ~SilentNameServer()
    {
        if (FFd >= 0)
            ::close(FFd);
        if (FLock >= 0)
            ::close(FLock); // lets go of the lock
    }
    SilentNameServer(const SilentNameServer &) = delete;
    SilentNameServer &operator=(const SilentNameServer &) = delete;

    bool Valid() const { return FFd >= 0; }
    std::string Why;

    // A query for a name whose first label is `label` has come (read now,
    // without waiting).
    bool Asked(const std::string &label) { return Count(label) > 0; }
    // How many such queries have come.
    int Count(const std::string &label)
    {
        Read();
        return static_cast<int>(
            std::count_if(FQueries.begin(), FQueries.end(),
                          [&](const TQuery &q) { return IsFor(q.Text, label); }));
    }

    // A query for such a name has come that was not answered.
    bool Waiting(const std::string &label)
    {
        Read();
        return std::any_of(FQueries.begin(), FQueries.end(),
                           [&](const TQuery &q) { return !q.Answered && IsFor(q.Text, label); });
    }

    // Answers every query for a name whose first label is `label` that has
    // come and was not answered yet: 127.0.0.1 for an IPv4 address, no
    // address for any other kind; when the name is not known, that there
    // is no such name (NXDOMAIN).
    void Answer(const std::string &label, bool known = true)
    {
        Read();
        for (TQuery &q : FQueries) {
            if (q.Answered || !IsFor(q.Text, label))
                continue;
            q.Answered = true;
            // The question: the name's labels up to the empty one, its type
            // and its class.
            std::size_t end = 12;
            while (end < q.Text.size() && q.Text[end] != 0)
                end += 1 + static_cast<unsigned char>(q.Text[end]);
            end += 5;
            if (end > q.Text.size())
                continue;
            const bool ipv4 = known && q.Text[end - 4] == 0 && q.Text[end - 3] == 1;
            std::string reply = q.Text.substr(0, 2); // the query's id
            reply += std::string(known ? "\x81\x80" : "\x81\x83", 2) + std::string("\0\x01\0", 3) +
                     (ipv4 ? '\x01' : '\0') + std::string(4, '\0') + q.Text.substr(12, end - 12);
            if (ipv4) // the name (at 12), A, IN, 60 s, 4 bytes: 127.0.0.1
                reply += std::string("\xC0\x0C\0\x01\0\x01\0\0\0\x3C\0\x04\x7F\0\0\x01", 16);
            (void)::sendto(FFd, reply.data(), reply.size(), 0,
                           reinterpret_cast<const sockaddr *>(&q.From), sizeof q.From);
        }
    }

private:
    struct TQuery {
        std::string Text;
        sockaddr_in From;
        bool Answered = false;
    };

    // The question's name begins after the 12 bytes of the header.
    static bool IsFor(const std::string &q, const std::string &label)
    {
        return q.size() > 13 + label.size() && static_cast<unsigned char>(q[12]) == label.size() &&
               q.compare(13, label.size(), label) == 0;
    }

    // Takes the queries that have come.
    void Read()
    {
        char buf[1500];
        for (;;) {
            TQuery q{};
            socklen_t len = sizeof q.From;
            const ssize_t n = ::recvfrom(FFd, buf, sizeof buf, MSG_DONTWAIT,
                                         reinterpret_cast<sockaddr *>(&q.From), &len);
            if (n <= 0)
                break;
            q.Text.assign(buf, static_cast<std::size_t>(n));
            FQueries.push_back(std::move(q));
        }
    }

    int FLock = -1;
    int FFd = -1;
    std::vector<TQuery> FQueries;
};

// The first label of the machine's name, as the resolver asks for it.
std::string HostLabel()
{
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    const std::string s(name);
    return s.substr(0, s.find('.'));
}

// The program's world: /etc/resolv.conf, /etc/hosts and the name service
// switch of its mount namespace (written into its folder).
const std::string Resolver = "nameserver 127.0.0.1\n"
                             // The longest the resolver waits: 5 tries of 30 s.
                             "options timeout:30 attempts:5\n";
const std::string Hosts = "127.0.0.1 localhost\n";
const std::string NameServices = "hosts: files dns\n";
const char *const Mounts = "mount --bind \"$1\" /etc/resolv.conf && "
                           "mount --bind \"$2\" /etc/hosts && "
                           "mount --bind \"$3\" /etc/nsswitch.conf && shift 3 && exec \"$@\"";

QStringList InNamespace(const QString &dir, const QStringList &command)
{
    QStringList args{QStringLiteral("-m"),      QStringLiteral("--propagation"),
                     QStringLiteral("private"), QStringLiteral("sh"),
                     QStringLiteral("-c"),      QString::fromLatin1(Mounts),
                     QStringLiteral("sh")};
    for (const char *file : {"/resolv.conf", "/hosts", "/nsswitch.conf"})
        args << dir + QLatin1String(file);
    return args + command;
}

// Empty when a mount namespace with these files can be made here, else why
// not.
std::string NamespaceMissing(const QString &dir)
{
    QProcess p;
    p.start(QStringLiteral("unshare"), InNamespace(dir, {QStringLiteral("true")}));
    if (!p.waitForStarted(ReplyLimitMs))
        return "unshare cannot be started";
    if (!p.waitForFinished(ReplyLimitMs) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0)
        return "no mount namespace here: " + p.readAllStandardError().toStdString();
    return {};
}

// A URL interface whose server is ServerName at port.
std::string NamedUrlSection(int port)
{
    return "DWURLPORT\ndisabled false\nurl \"http://" + std::string(ServerName) + ":" +
           std::to_string(port) + "/p\"\n";
}

std::string Project(TLookup lookup, int localPort, int peerPort, int closedPort)
{
    std::string links;
    switch (lookup) {
    case TLookup::Url:
    case TLookup::UrlAtStart:
        // The only interface: once its request is given up the connect has
        // failed, and nothing else opens.
        links = NamedUrlSection(closedPort);
        break;
    case TLookup::TcpClient:
        links = "DWTCPCONNECTION\ndisabled false\nip \"127.0.0.1\"\nport \"0\"\n"
                "clientIp \"" +
                std::string(ServerName) + "\"\nclientPort \"8008\"\n" +
                UdpInterfaceSection(localPort, peerPort);
        break;
    case TLookup::UdpPeer:
        links = "DWUDPPORT\nip \"127.0.0.1\"\nport \"0\"\nclientIp \"" + std::string(ServerName) +
                "\"\nclientPort \"15005\"\n" + UdpInterfaceSection(localPort, peerPort);
        break;
    case TLookup::Page:
        links = UdpInterfaceSection(localPort, peerPort);
        break;
    case TLookup::PageAfterFailedConnect:
        links = TcpClientSection(closedPort); // the only interface: the connect fails
        break;
    }
    return MarkedRecordingProject(links);
}

class XNameLookupBase : public ::testing::Test
{
protected:
    void SetUp() override { SKIP_WITHOUT_X_SERVER(); }

    // Makes the program start in a mount namespace with the test's name
    // server (Names), on the X server. Empty, or why that cannot be done
    // here.
    std::string InTheTestsWorld(Program &app)
    {
        if (!Names.Valid())
            return Names.Why;
        if (!app.Dir.isValid() || !app.Write(QStringLiteral("resolv.conf"), Resolver) ||
            !app.Write(QStringLiteral("hosts"), Hosts) ||
            !app.Write(QStringLiteral("nsswitch.conf"), NameServices))
            return "the program's folder cannot be written";
        const std::string missing = NamespaceMissing(app.Dir.path());
        if (!missing.empty())
            return missing;
        app.Platform = QStringLiteral("xcb");
        app.Env.emplace_back(QStringLiteral("ASAN_OPTIONS"),
                             QStringLiteral("detect_leaks=0:abort_on_error=0"));
        const QString dir = app.Dir.path();
        app.Launch = [dir](const QString &binary, const QStringList &args) {
            return std::pair{QStringLiteral("unshare"),
                             InNamespace(dir, QStringList{binary} + args)};
        };
        return {};
    }

    QImage Shot() { return X.GrabScreen(Id); }

    QImage WaitFor(const std::function<bool(const QImage &)> &ok, int ms = ReplyLimitMs)
    {
        return WaitForPicture([this] { return Shot(); }, ok, ms);
    }

    XPixels X{XSession::Display()};
    unsigned long Id = 0;
    SilentNameServer Names;
};

class XNameLookup : public XNameLookupBase, public ::testing::WithParamInterface<TCase>
{
};

TEST_P(XNameLookup, TheWindowIsPaintedAndACloseOrSignalEndsItAtOnce)
{
    const TCase &c = GetParam();
    Program app;
    const std::string missing = InTheTestsWorld(app);
    if (!missing.empty())
        GTEST_SKIP() << missing;

    UdpPeer peer;
    const int localPort = FreeLoopbackPort(SOCK_DGRAM);
    const int closedPort = FreeLoopbackPort(SOCK_STREAM);
    ASSERT_GT(peer.Port(), 0);
    ASSERT_GT(localPort, 0);
    ASSERT_GT(closedPort, 0);
    ASSERT_TRUE(
        WriteProjectAndOldFiles(app, Project(c.Lookup, localPort, peer.Port(), closedPort)));
    ASSERT_TRUE(app.Write(QStringLiteral("marke.png"), MarkerPng()));
    FolderEvents files(app.Dir.path());
    ASSERT_TRUE(files.Valid());
    QStringList args{QStringLiteral("p.dash"), QStringLiteral("-runmode")};
    const bool atStart = c.Lookup == TLookup::UdpPeer || c.Lookup == TLookup::UrlAtStart;
    if (atStart)
        args << QStringLiteral("-connect");
    ASSERT_TRUE(app.Start(args)) << app.Errors();
    ASSERT_TRUE(X.Connected());
    const QString window = XSession::WaitForFocusedWindow(app.Proc.processId(), StartLimitMs);
    ASSERT_FALSE(window.isEmpty()) << app.Errors();
    Id = window.toULong();

    const bool url = c.Lookup == TLookup::Url || c.Lookup == TLookup::UrlAtStart;
    const bool named = url || c.Lookup == TLookup::TcpClient || c.Lookup == TLookup::UdpPeer;
    const std::string label = named ? std::string("dev") : HostLabel();
    // The lookup runs (its query waits at the name server), and the window
    // shows the step that made it: the connecting state, or the interface
    // page (the sheet's marker gone). The URL's connect ends a second after
    // its lookup began, the lookup waiting on: the window shows either.
    const auto connecting = [](const QImage &img) {
        return CountColour(img, Connecting, QRect(0, 0, img.width(), 40)) > ConnectingPixels;
    };
    const std::function<bool(const QImage &)> stepShown = [&](const QImage &img) {
        if (url)
            return connecting(img) || FindMarker(img).Pixels == 0;
        if (named)
            return connecting(img);
        return FindMarker(img).Pixels == 0;
    };
    const QImage start = WaitFor(
        [&](const QImage &img) { return atStart ? stepShown(img) : FindMarker(img).Whole(); });
    ASSERT_TRUE(atStart ? stepShown(start) : FindMarker(start).Whole())
        << "the sheet is not shown: " << app.Errors();
    if (c.Lookup == TLookup::Page)
        XSession::Click(window, InterfaceTab.x(), InterfaceTab.y());
    else if (!atStart)
        XSession::Click(window, ConnectButton.x(), ConnectButton.y());
    ASSERT_TRUE(WaitUntil([&] { return Names.Asked(label); }, ReplyLimitMs))
        << "no query for " << label;
    ASSERT_TRUE(stepShown(WaitFor(stepShown))) << "the step does not show";

    // A window laid over the program's and taken away: the program paints
    // the area again while the lookup waits.
    EXPECT_TRUE(X.RepaintedAfterCover(Id, CoverColour, stepShown, ReplyLimitMs))
        << "the window was not painted during the lookup";

    if (c.End == TEnd::LateAnswer) {
        // The URL's request has given up: the failed connect shows the
        // interface page while the query still waits. The answer that
        // comes then changes nothing, and a click on the run page's tab is
        // taken.
        const auto failedShown = [](const QImage &img) { return FindMarker(img).Pixels == 0; };
        ASSERT_TRUE(failedShown(WaitFor(failedShown)))
            << "the failed connect is not shown while the lookup waits";
        Names.Answer(label);
        EXPECT_TRUE(X.RepaintedAfterCover(Id, CoverColour, failedShown, ReplyLimitMs))
            << "the window was not painted after the answer";
        QElapsedTimer sinceClick;
        sinceClick.start();
        XSession::Click(window, RunTab.x(), RunTab.y());
        const auto sheetShown = [](const QImage &img) { return FindMarker(img).Whole(); };
        EXPECT_TRUE(sheetShown(WaitFor(sheetShown))) << "the click on the run page was not taken";
        std::printf("[ %s ] the click was taken within %lld ms\n", c.Name,
                    static_cast<long long>(sinceClick.elapsed()));
    }

    files.Drain();
    ASSERT_FALSE(files.Any(IN_OPEN, "rec.csv")) << "the lookup was over before the end";
    QElapsedTimer sinceEnd;
    sinceEnd.start();
    if (c.End == TEnd::AltF4)
        ASSERT_TRUE(X.SendClose(Id));
    else
        app.Proc.terminate();
    // Far beyond what an end takes, far below the resolver's own timeout.
    ASSERT_TRUE(app.Proc.waitForFinished(ReplyLimitMs)) << "still running after the end";
    std::printf("[ %s ] ended %lld ms after the %s\n", c.Name,
                static_cast<long long>(sinceEnd.elapsed()),
                c.End == TEnd::AltF4 ? "close" : "signal");
    ExpectNothingStartedAfterTheEnd(app, files, peer);
    EXPECT_NE(app.Read(QStringLiteral("dashwerk.settings")).find("lastProjectFile \"p.dash\""),
              std::string::npos)
        << "the settings are not whole";
}

INSTANTIATE_TEST_SUITE_P(Cases, XNameLookup, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.Name); });

class XLaterNameLookup : public XNameLookupBase
{
};

// A URL interface connected to a server named by a host, which keeps its
// connection open: the name server answers until the connect is shown. A
// minute later (as long as curl's own name cache kept an answer) the
// program looks the name up again, and the name server now says there is
// no such name: the requests go on, on the open connection, and the name is
// asked for only now and then. Then the name server falls silent: while the
// next lookup waits, the requests go on, the window is painted, a click on
// "Trennen" is taken, and a SIGTERM ends the program.
TEST_F(XLaterNameLookup, DisconnectIsTakenWhileALaterRequestsLookupWaits)
{
    Program app;
    const std::string missing = InTheTestsWorld(app);
    if (!missing.empty())
        GTEST_SKIP() << missing;
    TestHttpServer server;
    ASSERT_GT(server.Port(), 0);
    // The clock's "#7" ten times a second: a POST each.
    const std::string project = MarkedRecordingProject(NamedUrlSection(server.Port()));
    ASSERT_TRUE(WriteProjectAndOldFiles(app, project));
    ASSERT_TRUE(app.Write(QStringLiteral("marke.png"), MarkerPng()));
    ASSERT_TRUE(app.Start(StartArgs())) << app.Errors();
    ASSERT_TRUE(X.Connected());
    const QString window = XSession::WaitForFocusedWindow(app.Proc.processId(), StartLimitMs);
    ASSERT_FALSE(window.isEmpty()) << app.Errors();
    Id = window.toULong();

    const std::string label = "dev";
    const auto connected = [](const QImage &img) {
        return CountColour(img, ConnectedColour, QRect(0, 0, img.width(), 40)) > ConnectingPixels;
    };
    // Every query for the name is answered until the connect shows: the
    // first at once, within the first request's second.
    ASSERT_TRUE(WaitUntil(
        [&] {
            Names.Answer(label);
            return Names.Count(label) > 0;
        },
        ReplyLimitMs))
        << "no query for " << label;
    ASSERT_TRUE(connected(WaitFor([&](const QImage &img) {
        Names.Answer(label);
        return connected(img);
    }))) << "not connected: "
         << app.Errors();
    const int answered = Names.Count(label);
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount() > 1; }, ReplyLimitMs))
        << "no POST after the probe";

    // From now on the name is not known.
    const auto unknown = [&] { Names.Answer(label, false); };
    ASSERT_TRUE(WaitUntil(
        [&] {
            unknown();
            return Names.Count(label) > answered;
        },
        NameKeptMs + ReplyLimitMs))
        << "the name was not looked up again";
    const std::size_t postsAtLookup = server.RequestCount();
    const int queriesAtLookup = Names.Count(label);
    constexpr std::size_t manyPosts = 100;
    ASSERT_TRUE(WaitUntil(
        [&] {
            unknown();
            return server.RequestCount() >= postsAtLookup + manyPosts;
        },
        ReplyLimitMs))
        << "the requests stopped once the name was not known: "
        << server.RequestCount() - postsAtLookup << " POSTs";
    const int queries = Names.Count(label) - queriesAtLookup;
    const std::size_t posts = server.RequestCount() - postsAtLookup;
    std::printf("[ later lookup ] %d queries for the name during %zu POSTs\n", queries, posts);
    // At most a lookup (a query for each kind of address) for every ten
    // POSTs; each POST looking the name up would ask at least once.
    EXPECT_LE(static_cast<std::size_t>(queries) * 5, posts) << "the name was asked too often";
    EXPECT_EQ(server.Connections(), 1) << "curl's open connection was not used";

    // The name server falls silent: the next query waits, the requests go
    // on meanwhile.
    ASSERT_TRUE(WaitUntil([&] { return Names.Waiting(label); }, ReplyLimitMs))
        << "the name was not asked again";
    const std::size_t postsAtSilence = server.RequestCount();
    ASSERT_TRUE(
        WaitUntil([&] { return server.RequestCount() >= postsAtSilence + 20; }, ReplyLimitMs))
        << "the requests stopped while the lookup waits";
    ASSERT_TRUE(Names.Waiting(label)) << "the lookup did not wait";

    EXPECT_TRUE(X.RepaintedAfterCover(Id, CoverColour, connected, ReplyLimitMs))
        << "the window was not painted during the lookup";
    QElapsedTimer sinceClick;
    sinceClick.start();
    XSession::Click(window, DisconnectButton.x(), DisconnectButton.y());
    const auto disconnected = [&](const QImage &img) { return !connected(img); };
    EXPECT_TRUE(disconnected(WaitFor(disconnected))) << "the click on \"Trennen\" was not taken";
    std::printf("[ later lookup ] \"Trennen\" was taken within %lld ms\n",
                static_cast<long long>(sinceClick.elapsed()));

    app.Proc.terminate();
    ASSERT_TRUE(app.Proc.waitForFinished(ReplyLimitMs)) << "still running after the signal";
    EXPECT_EQ(app.Proc.exitStatus(), QProcess::NormalExit) << app.Errors();
    EXPECT_EQ(app.Proc.exitCode(), 0) << app.Errors();
    EXPECT_NE(app.Read(QStringLiteral("dashwerk.settings")).find("lastProjectFile \"p.dash\""),
              std::string::npos)
        << "the settings are not whole";
}

} // namespace
