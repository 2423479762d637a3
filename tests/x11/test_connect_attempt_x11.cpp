// A connect attempt of the real program that takes its time, under a real X
// server with openbox, as a user meets it: the project's first interfaces
// wait for their peer (two TCP clients to a server that never answers a
// connect, three URL interfaces to a server that takes the connection and
// never answers, or a serial line on a pseudo-terminal that opens at once),
// then comes a UDP interface to the test's peer, a clock that sends ten
// times a second, a file recorder with 100 old rows in "rec.csv" and a
// console recording into "cons.txt". The attempt starts with a click on
// "Verbinden", with "-runmode -connect", or is the interface page's
// "Verbindungstest".
//
// While the attempt waits the window is painted: a window laid over it and
// taken away again leaves it to the program to paint the area anew, and it
// does so while the attempt still runs (the connecting state shows, the
// test's interface tiles still have no marks). Then the user acts:
// - Alt+F4 or SIGTERM: the program ends with status 0, writes its settings,
//   opens no further interface (no datagram at the peer), and never opens
//   the recorder's or the console's file (both keep their text);
// - a click on "Vollfenster", a click into a numeric output with "5" and
//   Enter typed, or Ctrl+S: once the attempt is over (the clock's frames
//   arrive), the window is not in full-window mode, a number typed into the
//   field afterwards is the only one it ever sent, and Ctrl+S wrote the
//   project once, after the recordings had started.
// The window manager's close that comes while the serial line opens (its
// short pause for the device to settle) ends the program before any
// recording starts: the test holds the program as the line opens, sends the
// close (the message Alt+F4 makes openbox send) and lets it go on.
//
// Nothing waits on a clock: the program's state is read from its pixels,
// its sockets, its peer and the order of its file events; the limits only
// stop a wait for a program that hangs. How long the end took is printed.

#include "e2e_folder_events.h"
#include "e2e_program.h"
#include "e2e_start_project.h"
#include "test_loopback.h"
#include "test_wait.h"
#include "x_marker.h"
#include "x_pixels.h"
#include "x_session.h"
#include "x_window_places.h"

#include <QElapsedTimer>
#include <QImage>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Inside the numeric output's box, from the sheet's top left corner.
const QPoint FieldAt(120, 260);
// The connection status box (100 x 22) while connecting, at the top right.
const QRgb Connecting = qRgb(0xFF, 0xFF, 0x00);
constexpr int ConnectingPixels = 1000;
// The window laid over the program's.
const QRgb CoverColour = qRgb(0xE0, 0x10, 0xE0);

enum class TLinks {
    Tcp,    // two TCP clients to a server that never answers a connect
    Url,    // three URL interfaces to a server that never answers a request
    Serial, // a serial line on a pseudo-terminal
};
enum class TWay { ClickConnect, CommandLine, ClickTest };
enum class TAction { AltF4, Sigterm, FullWindow, TypeIntoField, CtrlS, CloseDuringTheOpen };

struct TCase {
    const char *Name;
    TLinks Links;
    TWay Way;
    TAction Action;
};

void PrintTo(const TCase &c, std::ostream *os)
{
    *os << c.Name;
}

const TCase Cases[] = {
    {"click_alt_f4", TLinks::Tcp, TWay::ClickConnect, TAction::AltF4},
    {"click_sigterm", TLinks::Tcp, TWay::ClickConnect, TAction::Sigterm},
    {"click_full_window", TLinks::Tcp, TWay::ClickConnect, TAction::FullWindow},
    {"click_typed_text", TLinks::Tcp, TWay::ClickConnect, TAction::TypeIntoField},
    {"click_ctrl_s", TLinks::Tcp, TWay::ClickConnect, TAction::CtrlS},
    {"cmdline_alt_f4", TLinks::Tcp, TWay::CommandLine, TAction::AltF4},
    {"cmdline_sigterm", TLinks::Tcp, TWay::CommandLine, TAction::Sigterm},
    {"cmdline_full_window", TLinks::Tcp, TWay::CommandLine, TAction::FullWindow},
    {"cmdline_typed_text", TLinks::Tcp, TWay::CommandLine, TAction::TypeIntoField},
    {"cmdline_ctrl_s", TLinks::Tcp, TWay::CommandLine, TAction::CtrlS},
    {"serial_close_during_the_open", TLinks::Serial, TWay::ClickConnect,
     TAction::CloseDuringTheOpen},
    {"url_probe_alt_f4", TLinks::Url, TWay::ClickConnect, TAction::AltF4},
    {"connection_test_alt_f4", TLinks::Tcp, TWay::ClickTest, TAction::AltF4},
};

bool Ends(TAction a)
{
    return a == TAction::AltF4 || a == TAction::Sigterm || a == TAction::CloseDuringTheOpen;
}

// The slave side of a pseudo-terminal pair, whose master the test holds.
class Pty
{
public:
    Pty() : FMaster(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        char name[128] = {};
        if (FMaster >= 0 && ::grantpt(FMaster) == 0 && ::unlockpt(FMaster) == 0 &&
            ::ptsname_r(FMaster, name, sizeof name) == 0)
            Slave = name;
    }
    ~Pty()
    {
        if (FMaster >= 0)
            ::close(FMaster);
    }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    std::string Slave;

private:
    int FMaster = -1;
};

// Stops a process (SIGSTOP) the moment a file is opened, from a thread of
// its own that waits for the open: the process is held inside the open's
// step, whatever the scheduler does to the test meanwhile.
class StopAtOpen
{
public:
    StopAtOpen(const std::string &file, pid_t pid) : FFd(::inotify_init1(IN_CLOEXEC)), FPid(pid)
    {
        if (FFd < 0 || ::inotify_add_watch(FFd, file.c_str(), IN_OPEN) < 0)
            return;
        FThread = std::thread([this] {
            pollfd p{FFd, POLLIN, 0};
            while (!FQuit.load()) {
                if (::poll(&p, 1, 100) > 0) {
                    ::kill(FPid, SIGSTOP);
                    Stopped.store(true);
                    return;
                }
            }
        });
    }
    ~StopAtOpen()
    {
        FQuit.store(true);
        if (FThread.joinable())
            FThread.join();
        if (FFd >= 0)
            ::close(FFd);
    }
    StopAtOpen(const StopAtOpen &) = delete;
    StopAtOpen &operator=(const StopAtOpen &) = delete;

    bool Watching() const { return FThread.joinable(); }
    std::atomic<bool> Stopped{false};

private:
    int FFd;
    pid_t FPid;
    std::atomic<bool> FQuit{false};
    std::thread FThread;
};

std::string Project(TLinks links, int serverPort, const std::string &serial, int localPort,
                    int peerPort)
{
    std::string first;
    switch (links) {
    case TLinks::Tcp:
        first = TcpClientSection(serverPort) + TcpClientSection(serverPort);
        break;
    case TLinks::Url:
        for (int i = 0; i < 3; ++i)
            first +=
                "DWURLPORT\ndisabled false\nurl \"http://127.0.0.1:" + std::to_string(serverPort) +
                "/p\"\ntimeout 60000\n";
        break;
    case TLinks::Serial:
        first = "DWCOMPORT\ndisabled false\nport \"" + serial + "\"\nbaudrate 9600\n";
        break;
    }
    return MarkedRecordingProject(first + UdpInterfaceSection(localPort, peerPort)) +
           "DWNUMERICOUT\n"
           "source \"#9\"\n"
           "position x=40 y=240\n"
           "size x=300 y=40\n";
}

// A connect of this process's user to 127.0.0.1:port waits for its answer
// (a socket in SYN_SENT towards it).
bool ConnectPending(int port)
{
    char remote[32];
    std::snprintf(remote, sizeof remote, "0100007F:%04X", port);
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line); // the heading
    while (std::getline(in, line)) {
        char local[64] = {}, rem[64] = {}, state[8] = {};
        int slot = 0;
        if (std::sscanf(line.c_str(), " %d: %63s %63s %7s", &slot, local, rem, state) == 4 &&
            std::string(rem) == remote && std::string(state) == "02")
            return true;
    }
    return false;
}

// How many pixels of two pictures of the same size differ.
int Differing(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// The frames of channel 9 among the datagrams.
std::vector<std::string> FieldFrames(const std::vector<std::string> &got)
{
    std::vector<std::string> frames;
    for (const std::string &d : got)
        if (d.rfind("#9", 0) == 0)
            frames.push_back(d);
    return frames;
}

class XConnectAttempt : public ::testing::TestWithParam<TCase>
{
protected:
    void SetUp() override { SKIP_WITHOUT_X_SERVER(); }

    QImage Shot() { return X.GrabScreen(Id); }

    void Click(QPoint at) { XSession::Click(Window, at.x(), at.y()); }

    // Polls the window's picture until `ok` holds for it; the last picture.
    QImage WaitFor(const std::function<bool(const QImage &)> &ok, int ms = ReplyLimitMs)
    {
        return WaitForPicture([this] { return Shot(); }, ok, ms);
    }

    // Where the sheet's top left corner shows; (-1, -1) while it does not.
    QPoint SheetCorner(const QImage &img)
    {
        const TMarker m = FindMarker(img);
        return m.Whole() ? m.Box.topLeft() : QPoint(-1, -1);
    }

    XPixels X{XSession::Display()};
    QString Window;
    unsigned long Id = 0;
};

TEST_P(XConnectAttempt, TheWindowIsPaintedInputIsDroppedAndACloseEndsItAtOnce)
{
    const TCase &c = GetParam();
    UdpPeer peer;
    SilentTcpServer silent;
    MuteTcpServer mute;
    Pty pty;
    const int localPort = FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_GT(peer.Port(), 0);
    ASSERT_GT(localPort, 0);
    ASSERT_GT(silent.Port(), 0);
    ASSERT_GT(mute.Port(), 0);
    ASSERT_FALSE(pty.Slave.empty());
    const int serverPort = c.Links == TLinks::Url ? mute.Port() : silent.Port();

    Program app;
    app.Platform = QStringLiteral("xcb");
    // The leak check at the end takes time by the size of the heap.
    app.Env.emplace_back(QStringLiteral("ASAN_OPTIONS"),
                         QStringLiteral("detect_leaks=0:abort_on_error=0"));
    ASSERT_TRUE(app.Dir.isValid());
    ASSERT_TRUE(WriteProjectAndOldFiles(
        app, Project(c.Links, serverPort, pty.Slave, localPort, peer.Port())));
    ASSERT_TRUE(app.Write(QStringLiteral("marke.png"), MarkerPng()));
    FolderEvents files(app.Dir.path());
    ASSERT_TRUE(files.Valid());
    QStringList args{QStringLiteral("p.dash"), QStringLiteral("-runmode")};
    if (c.Way == TWay::CommandLine)
        args << QStringLiteral("-connect");
    ASSERT_TRUE(app.Start(args)) << app.Errors();
    ASSERT_TRUE(X.Connected());
    Window = XSession::WaitForFocusedWindow(app.Proc.processId(), StartLimitMs);
    ASSERT_FALSE(Window.isEmpty()) << app.Errors();
    Id = Window.toULong();

    const auto connecting = [](const QImage &img) {
        return CountColour(img, Connecting, QRect(0, 0, img.width(), 40)) > ConnectingPixels;
    };
    QImage shown = WaitFor([&](const QImage &img) {
        return SheetCorner(img).x() >= 0 && (c.Way != TWay::CommandLine || connecting(img));
    });
    QPoint corner = SheetCorner(shown);
    ASSERT_GE(corner.x(), 0) << "the sheet is not shown: " << app.Errors();

    // The attempt starts, and the program shows that it runs.
    QImage tiles; // the interface page below the top panel, before the test
    const QRect below(0, TopPanel, shown.width(), shown.height() - TopPanel);
    std::function<bool(const QImage &)> attemptShown = connecting;
    switch (c.Way) {
    case TWay::ClickConnect:
        if (c.Action == TAction::CloseDuringTheOpen) {
            StopAtOpen hold(pty.Slave, static_cast<pid_t>(app.Proc.processId()));
            ASSERT_TRUE(hold.Watching());
            Click(ConnectButton);
            ASSERT_TRUE(WaitUntil([&] { return hold.Stopped.load(); }, ReplyLimitMs))
                << "the serial line was not opened";
            const bool sent = X.SendClose(Id);
            ::kill(static_cast<pid_t>(app.Proc.processId()), SIGCONT);
            ASSERT_TRUE(sent);
            break;
        }
        Click(ConnectButton);
        break;
    case TWay::CommandLine:
        break;
    case TWay::ClickTest: {
        Click(InterfaceTab);
        QImage before = WaitFor([&](const QImage &img) { return FindMarker(img).Pixels == 0; });
        ASSERT_EQ(FindMarker(before).Pixels, 0) << "no interface page";
        // Painted through: two pictures in a row are the same.
        before = WaitFor([&](const QImage &img) {
            const bool same = Differing(img.copy(below), before.copy(below)) < 100;
            before = img;
            return same;
        });
        tiles = before.copy(below);
        Click(TestButton);
        ASSERT_TRUE(WaitUntil([&] { return ConnectPending(silent.Port()); }, ReplyLimitMs))
            << "the connection test does not connect";
        // No tile has its mark yet (a text cursor may blink).
        attemptShown = [&](const QImage &img) { return Differing(img.copy(below), tiles) < 100; };
        break;
    }
    }
    if (c.Action != TAction::CloseDuringTheOpen) {
        ASSERT_TRUE(attemptShown(WaitFor(attemptShown))) << "the attempt does not show";
        // A window laid over the program's and taken away: the program
        // paints the area again while the attempt still runs.
        EXPECT_TRUE(X.RepaintedAfterCover(Id, CoverColour, attemptShown, ReplyLimitMs))
            << "the window was not painted during the attempt";
    }

    files.Drain();
    if (c.Action != TAction::CloseDuringTheOpen) {
        ASSERT_FALSE(files.Any(IN_OPEN, "rec.csv")) << "the attempt was over before the step";
    }
    QElapsedTimer sinceAction;
    sinceAction.start();
    switch (c.Action) {
    case TAction::AltF4:
        ASSERT_TRUE(X.SendClose(Id));
        break;
    case TAction::Sigterm:
        app.Proc.terminate();
        break;
    case TAction::FullWindow:
        Click(FullWindowButton);
        break;
    case TAction::TypeIntoField:
        Click(corner + FieldAt);
        XSession::Run({"xdotool", "type", "5"});
        XSession::Run({"xdotool", "key", "Return"});
        break;
    case TAction::CtrlS:
        XSession::Run({"xdotool", "key", "ctrl+s"});
        break;
    case TAction::CloseDuringTheOpen:
        break;
    }

    if (Ends(c.Action)) {
        ASSERT_TRUE(app.Proc.waitForFinished(StartLimitMs)) << "still running after the close";
        std::printf("[ %s ] ended %lld ms after the close\n", c.Name,
                    static_cast<long long>(sinceAction.elapsed()));
        ExpectNothingStartedAfterTheEnd(app, files, peer);
        return;
    }

    // The attempt is over once the clock's frames arrive.
    ASSERT_TRUE(WaitUntil(
        [&] {
            peer.Drain();
            return !peer.Got.empty() && peer.Got.back().rfind("#7", 0) == 0;
        },
        StartLimitMs))
        << "not connected: " << app.Errors();
    // A number typed now, where the sheet now shows: everything the user
    // did during the attempt has been taken or dropped once it arrives.
    shown = WaitFor([&](const QImage &img) { return SheetCorner(img).x() >= 0; });
    corner = SheetCorner(shown);
    ASSERT_GE(corner.x(), 0);
    // A save asked for during the attempt runs after it; input during the
    // save is dropped as during the attempt.
    if (c.Action == TAction::CtrlS) {
        ASSERT_TRUE(files.WaitFor(IN_MOVED_TO, "p.dash", ReplyLimitMs)) << "Ctrl+S saved nothing";
    }
    // Typed again until it is sent: the end of a step cannot be seen from
    // outside, and what comes before it is dropped.
    bool sent = false;
    for (int tries = 0; tries < 10 && !sent; ++tries) {
        Click(corner + FieldAt);
        XSession::Run({"xdotool", "key", "End", "shift+Home"});
        XSession::Run({"xdotool", "type", "7"});
        XSession::Run({"xdotool", "key", "Return"});
        sent = WaitUntil(
            [&] {
                peer.Drain();
                return !FieldFrames(peer.Got).empty();
            },
            ReplyLimitMs / 10);
    }
    ASSERT_TRUE(sent) << "the field sent nothing";
    EXPECT_EQ(FieldFrames(peer.Got), std::vector<std::string>{"#9F7;"});
    EXPECT_GE(corner.y(), TopPanel) << "full-window mode after the attempt";
    files.Drain();
    int saves = 0;
    int firstSave = -1;
    for (std::size_t i = 0; i < files.Seen.size(); ++i)
        if ((files.Seen[i].Mask & IN_MOVED_TO) && files.Seen[i].Name == "p.dash") {
            ++saves;
            if (firstSave < 0)
                firstSave = static_cast<int>(i);
        }
    EXPECT_EQ(saves, c.Action == TAction::CtrlS ? 1 : 0);
    if (c.Action == TAction::CtrlS) {
        EXPECT_GT(firstSave, files.Index(IN_OPEN, "rec.csv")) << "saved before the attempt ended";
    }
    app.Stop();
}

INSTANTIATE_TEST_SUITE_P(Cases, XConnectAttempt, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
