// Window modes under a real X server with a window manager: the bounds and
// the border in full screen and after leaving it, tray mode with a system
// tray host (hiding on deactivation, back through a click on the tray icon)
// and without one, and the program itself started with "-fullwindow
// -fullscreen", closed through the full-screen bar.

#include "e2e_program.h"
#include "test_modal.h"
#include "test_wait.h"
#include "x_main_form.h"
#include "x_session.h"

#include "elements/uIconButton.h"
#include "elements/uRibbonButton.h"
#include "elements/uTrayHooks.h"
#include "interfaces/uDWPort.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uMainForm.h"
#include "shell/uStartup.h"
#include "shell/uWindowModes.h"

#include <QApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

const QRect Screen(0, 0, XSession::ScreenWidth, XSession::ScreenHeight);

// Whether the window manager draws a border around the main window, as it
// announces it on the window (_NET_FRAME_EXTENTS). Qt's frame geometry is a
// copy of it that can miss an update.
bool Decorated()
{
    const QString extents =
        XSession::Run({"xprop", "-id", QString::number(MainForm->winId()), "_NET_FRAME_EXTENTS"});
    return extents.contains(QLatin1Char('=')) && !extents.contains(QStringLiteral("= 0, 0, 0, 0"));
}

class XWindowModes : public XStartedMainForm
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(XStartedMainForm::SetUp());
        if (IsSkipped())
            return;
        ASSERT_TRUE(WaitUntil(Decorated)) << "the window manager gave no border";
    }
    QRect Bounds() const override { return {100, 80, 900, 500}; }
};

} // namespace

TEST_F(XWindowModes, FullScreenCoversTheMonitorWithoutBorderAndLeavingRestores)
{
    TMainForm *f = MainForm;
    const QRect bounds = f->geometry();

    QTest::mouseClick(f->ButtonFullScreen, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return f->geometry() == Screen; })) << f->geometry().width();
    EXPECT_TRUE(WaitUntil([] { return !Decorated(); })) << "still decorated";
    EXPECT_EQ(f->FullScreenMenu->mapTo(f, QPoint(0, 0)), QPoint(Screen.width() - 119, 0));
    EXPECT_EQ(f->Panel1->geometry(), QRect(QPoint(0, 0), Screen.size()));

    QTest::mouseClick(f->ButtonStopFullScreen, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return f->geometry() == bounds; }))
        << f->geometry().x() << "," << f->geometry().y() << " " << f->geometry().width() << "x"
        << f->geometry().height();
    EXPECT_TRUE(WaitUntil(Decorated));
    EXPECT_EQ(f->Panel1->geometry(), QRect(0, 121, bounds.width(), bounds.height() - 121));

    // A maximised window is maximised again.
    f->showMaximized();
    ASSERT_TRUE(WaitUntil([&] { return f->isMaximized(); }));
    EnterFullScreen();
    ASSERT_TRUE(WaitUntil([&] { return f->geometry() == Screen; }));
    LeaveFullScreen();
    EXPECT_TRUE(WaitUntil([&] { return f->isMaximized() && Decorated(); }));
}

TEST_F(XWindowModes, TrayModeHidesOnDeactivationAndTheTrayIconBringsItBack)
{
    // No tray host yet: refused, with a message.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_FALSE(TakeMessage([] { TrayHooks.TrayModeOn(); }).isEmpty());
    EXPECT_FALSE(WindowMode.HiddenToTray);

    const XSession::TTray tray({"--edge", "top", "--align", "left", "--widthtype", "pixel",
                                "--width", "120", "--height", "32", "--SetDockType", "true"});
    ASSERT_GT(tray.Pid, 0);
    ASSERT_TRUE(WaitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 30000))
        << "trayer gave no system tray";
    TrayHooks.TrayModeOn();
    ASSERT_TRUE(WindowMode.HiddenToTray);

    QPixmap pic(22, 22);
    pic.fill(Qt::darkGreen);
    QSystemTrayIcon icon{QIcon(pic)};
    QObject::connect(&icon, &QSystemTrayIcon::activated, [] { TrayHooks.TrayShowWindow(); });
    icon.show();
    ASSERT_TRUE(WaitUntil([&] { return icon.geometry().isValid() && !icon.geometry().isEmpty(); }))
        << "the icon never docked";

    // Full screen is not entered in tray mode.
    EnterFullScreen();
    EXPECT_EQ(WindowMode.Mode, wmNormal);

    // Minimising restores at once.
    MainForm->activateWindow();
    ASSERT_TRUE(WaitUntil([] { return QApplication::activeWindow() == MainForm; }));
    MainForm->showMinimized();
    EXPECT_TRUE(WaitUntil([] { return !MainForm->isMinimized() && MainForm->isVisible(); }));

    // Another client takes the focus: the window hides.
    MainForm->activateWindow();
    ASSERT_TRUE(WaitUntil([] { return QApplication::activeWindow() == MainForm; }));
    const pid_t other = XSession::Spawn({"xmessage", "-center", "anderes Fenster"});
    const bool hidden = WaitUntil([] { return MainForm->isHidden(); });
    XSession::End(other);
    ASSERT_TRUE(hidden);

    // A click on the tray icon shows it again.
    const QPoint at = icon.geometry().center();
    XSession::Click({}, at.x(), at.y());
    EXPECT_TRUE(WaitUntil([] { return MainForm->isVisible(); }));

    TrayHooks.TrayModeOff();
    EXPECT_FALSE(WindowMode.HiddenToTray);
}

TEST(XProgram, FullWindowAndFullScreenOptionsGiveFullScreenAndItsCloseButtonEnds)
{
    SKIP_WITHOUT_X_SERVER();
    Program app;
    app.Platform = QStringLiteral("xcb");
    ASSERT_TRUE(app.Start({"-fullwindow", "-fullscreen"}));
    ASSERT_TRUE(app.WaitUntilStarted());

    // Its window: the screen's bounds (no project: the title is the program's name).
    QString geometry;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const QString id =
                XSession::FindWindow(app.Proc.processId(), QStringLiteral("^Dashwerk$"));
            if (id.isEmpty())
                return false;
            geometry = XSession::Run({"xdotool", "getwindowgeometry", id});
            return geometry.contains(QStringLiteral("Position: 0,0")) &&
                   geometry.contains(QStringLiteral("Geometry: %1x%2")
                                         .arg(XSession::ScreenWidth)
                                         .arg(XSession::ScreenHeight));
        },
        60000))
        << geometry.toStdString();

    // The close button of the full-screen bar ends the program, which writes
    // its settings.
    const int x = XSession::ScreenWidth - 119 + 90 + 14;
    XSession::Click({}, x, 14);
    ASSERT_TRUE(app.Proc.waitForFinished(120000)) << "still running";
    EXPECT_EQ(app.Proc.exitCode(), 0) << app.Errors();
    EXPECT_NE(app.Read(QStringLiteral("dashwerk.settings")), "<missing>");
}
