// The tray icon of the real program on the X session, with trayer as the
// system-tray host. The program connects to a TCP peer of the test; its
// icon shows the green default while connected, the icon file chosen by
// the value, and the black default after the peer hung up; a click sends
// "#9F1;" and the menu's "Schließen" ends the program.

#include "e2e_program.h"
#include "test_loopback.h"
#include "x_pixels.h"
#include "x_session.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace
{

constexpr int ChangeLimitMs = 60000;

bool Within(int ms, const std::function<bool()> &cond)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(100);
    }
    return true;
}

// Rough colour classes of a tray pixel (the tray may scale the icon).
bool IsGreen(long c)
{
    const long r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return c >= 0 && g > 0x70 && r < 0x60 && b < 0x60;
}
bool IsRed(long c)
{
    const long r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return c >= 0 && r > 0xB0 && g < 0x50 && b < 0x50;
}
bool IsBlack(long c)
{
    return c >= 0 && (c & 0xFF) < 0x40 && ((c >> 8) & 0xFF) < 0x40 && ((c >> 16) & 0xFF) < 0x40;
}

// The tray at the bottom right, away from the main window, and the X
// connection that looks at it.
class XTrayIcon : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_X_SERVER();
        tray.emplace(QStringList{"--edge", "bottom", "--align", "right", "--widthtype", "request",
                                 "--height", "32"});
        ASSERT_GT(tray->Pid, 0);
        x.emplace(XSession::Display());
        ASSERT_TRUE(x->Connected());
    }

    // The program's icon once it is in the tray; 0 when it does not come.
    unsigned long WaitForIcon()
    {
        unsigned long icon = 0;
        return Within(StartLimitMs,
                      [&] {
                          icon = x->FindEmbeddedWindow("trayer", "dashwerk");
                          return icon != 0 && !x->WindowSize(icon).isEmpty();
                      })
                   ? icon
                   : 0;
    }

    // The menu opened on the icon at px, py and its only item,
    // "Schließen", chosen: true once the program has ended.
    static bool CloseByTheMenu(Program &app, unsigned long icon, int px, int py)
    {
        XSession::Run({"xdotool", "mousemove", "--window", QString::number(icon),
                       QString::number(px), QString::number(py), "click", "3"});
        return Within(ChangeLimitMs, [&] {
            if (!app.Running())
                return true;
            XSession::Run({"xdotool", "key", "Down", "Return"});
            return app.Proc.waitForFinished(2000);
        });
    }

    std::optional<XSession::TTray> tray;
    std::optional<XPixels> x;
};

} // namespace

TEST_F(XTrayIcon, IconFollowsValueAndConnectionClickSendsMenuCloses)
{
    XPixels &x = *this->x;

    // The program's TCP client interface connects to this peer.
    const int listener = BindLoopback(SOCK_STREAM);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    const int port = BoundPort(listener);

    Program app;
    app.Platform = QStringLiteral("xcb");
    ASSERT_TRUE(app.Dir.isValid());
    QImage red(22, 22, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(app.Path(QStringLiteral("red.png")), "PNG"));
    const std::string project = "DWTCPCONNECTION\n"
                                "ip \"127.0.0.1\"\n"
                                "port \"0\"\n"
                                "clientIp \"127.0.0.1\"\n"
                                "clientPort \"" +
                                std::to_string(port) +
                                "\"\n"
                                "autoReconnect false\n"
                                "DWSHEET\n"
                                "name \"Tray\"\n"
                                "DWTrayIcon\n"
                                "source \"#5\"\n"
                                "outSource \"#9\"\n"
                                "position x=10 y=10\n"
                                "iconQty 2\n"
                                "iconFile1 \"red.png\"\n";
    ASSERT_TRUE(app.Start(
        {QStringLiteral("p.dash"), QStringLiteral("-runmode"), QStringLiteral("-connect")},
        {{QStringLiteral("p.dash"), project}}))
        << app.Errors();

    ASSERT_TRUE(Readable(listener, StartLimitMs)) << app.Errors();
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(peer, 0);

    // The icon appears in the tray, green while connected.
    const unsigned long icon = WaitForIcon();
    ASSERT_NE(icon, 0u) << app.Errors();
    const QSize size = x.WindowSize(icon);
    // Left of the centre, inside the round default icons.
    const int px = size.width() / 4, py = size.height() / 2;
    EXPECT_TRUE(Within(ChangeLimitMs, [&] { return IsGreen(x.PixelAt(icon, px, py)); }))
        << std::hex << x.PixelAt(icon, px, py);

    // Value 1 chooses icon 1, the red picture file.
    const std::string frame = "#5F1;";
    ASSERT_EQ(::send(peer, frame.data(), frame.size(), MSG_NOSIGNAL), ssize_t(frame.size()));
    EXPECT_TRUE(Within(ChangeLimitMs, [&] { return IsRed(x.PixelAt(icon, px, py)); }))
        << std::hex << x.PixelAt(icon, px, py);

    // A click sends 1 on channel 9.
    XSession::Click(QString::number(icon), px, py);
    std::string got;
    ASSERT_TRUE(Within(ChangeLimitMs, [&] {
        char buf[256];
        if (Readable(peer, 100)) {
            const ssize_t n = ::recv(peer, buf, sizeof buf, 0);
            if (n > 0)
                got.append(buf, std::size_t(n));
        }
        return got.find("#9F1;") != std::string::npos;
    })) << got;
    EXPECT_EQ(got, "#9F1;");

    // The peer hangs up: the program disconnects and shows the offline icon.
    ::close(peer);
    EXPECT_TRUE(Within(ChangeLimitMs, [&] { return IsBlack(x.PixelAt(icon, px, py)); }))
        << std::hex << x.PixelAt(icon, px, py);

    // The menu's only item closes the program.
    EXPECT_TRUE(CloseByTheMenu(app, icon, px, py));
    EXPECT_EQ(app.Proc.exitStatus(), QProcess::NormalExit) << app.Errors();
    EXPECT_EQ(app.Proc.exitCode(), 0) << app.Errors();
    ::close(listener);
}

// While the file dialog "Öffnen" waits, the tray icon's menu opens and its
// "Schließen" ends the program: the dialog is cancelled, nothing is loaded,
// the settings are written.
TEST_F(XTrayIcon, MenuClosesWhileTheFileDialogWaits)
{
    Program app;
    app.Platform = QStringLiteral("xcb");
    ASSERT_TRUE(app.Dir.isValid());
    const std::string project = "DWSHEET\n"
                                "name \"Tray\"\n"
                                "DWTrayIcon\n"
                                "source \"#5\"\n"
                                "position x=10 y=10\n";
    ASSERT_TRUE(app.Start({QStringLiteral("p.dash")}, {{QStringLiteral("p.dash"), project}}))
        << app.Errors();
    const QString window = XSession::WaitForFocusedWindow(app.Proc.processId(), StartLimitMs);
    ASSERT_FALSE(window.isEmpty()) << app.Errors();
    const unsigned long icon = WaitForIcon();
    ASSERT_NE(icon, 0u) << app.Errors();
    const QSize size = x->WindowSize(icon);

    XSession::Run({"xdotool", "key", "--window", window, "ctrl+o"});
    ASSERT_FALSE(XSession::WaitForFocusedWindow(app.Proc.processId(), ChangeLimitMs,
                                                QStringLiteral("^Öffnen$"))
                     .isEmpty())
        << "no file dialog: " << app.Errors();
    QFile::remove(app.Path(QStringLiteral("dashwerk.settings")));

    EXPECT_TRUE(CloseByTheMenu(app, icon, size.width() / 2, size.height() / 2)) << "still running";
    EXPECT_EQ(app.Proc.exitStatus(), QProcess::NormalExit) << app.Errors();
    EXPECT_EQ(app.Proc.exitCode(), 0) << app.Errors();
    EXPECT_TRUE(QFile::exists(app.Path(QStringLiteral("dashwerk.settings"))))
        << "no settings written";
}
