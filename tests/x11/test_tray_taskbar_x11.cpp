// Tray mode keeps the main window off the task bar, seen from outside
// (xprop reads _NET_WM_STATE) under openbox with trayer as the system tray:
// without tray mode the shown window is an ordinary one; ticking "Tray-Modus"
// while it is shown takes it off the task bar, and it stays off when it is
// maximised, minimised (restored at once), hidden to the tray and shown
// again from the tray icon; unticking puts it back. The real program started
// with a project in tray mode shows its window off the task bar.

#include "e2e_program.h"
#include "test_wait.h"
#include "x_main_form.h"
#include "x_session.h"
#include "x_tray.h"

#include "elements/uDWControls.h"
#include "elements/uTabBar.h"
#include "instruments/display/uDWTrayIcon.h"
#include "shell/uMainForm.h"
#include "shell/uWindowModes.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

class XTrayTaskBar : public XStartedMainForm
{
protected:
    QRect Bounds() const override { return {100, 80, 954, 524}; }
};

bool ShownOnTaskBar(const TWmView &v)
{
    return v.Shown() && !v.OffTaskBar;
}

bool ShownOffTaskBar(const TWmView &v)
{
    return v.Shown() && v.OffTaskBar;
}

} // namespace

TEST_F(XTrayTaskBar, TrayModeKeepsTheShownWindowOffTheTaskBarUntilItIsSwitchedOff)
{
    const XSession::TTray tray(TrayPlace);
    ASSERT_GT(tray.Pid, 0);
    ASSERT_TRUE(WaitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 30000))
        << "trayer gave no system tray";
    const QString window = QString::number(MainForm->winId());
    TWmView view;

    // Without tray mode the window is on the task bar, with a tray icon on
    // the sheet as well.
    EXPECT_TRUE(ReachesAndHolds(window, ShownOnTaskBar, view)) << Describe(view);
    TDWTrayIcon *icon = AddTrayIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(ReachesAndHolds(window, ShownOnTaskBar, view)) << Describe(view);

    // Tray mode ticked while the window is shown: it leaves the task bar.
    ASSERT_NO_FATAL_FAILURE(ClickTrayModeBox(icon));
    ASSERT_TRUE(WindowMode.HiddenToTray);
    EXPECT_TRUE(ReachesAndHolds(window, ShownOffTaskBar, view)) << Describe(view);

    // Maximised, it stays off.
    MaximizeMainForm();
    ASSERT_TRUE(WaitUntil([] { return MainForm->isMaximized(); }));
    EXPECT_TRUE(ReachesAndHolds(window, ShownOffTaskBar, view)) << Describe(view);

    // Minimised through the window manager: restored at once, still off.
    XSession::Run({"xdotool", "windowminimize", window});
    EXPECT_TRUE(ReachesAndHolds(
        window, [](const TWmView &v) { return ShownOffTaskBar(v) && !MainForm->isMinimized(); },
        view))
        << Describe(view);

    // Another client takes the focus: the window goes to the tray.
    MainForm->activateWindow();
    ASSERT_TRUE(WaitUntil([] { return QApplication::activeWindow() == MainForm; }));
    const pid_t other = XSession::Spawn({"xmessage", "-center", "anderes Fenster"});
    const bool hidden = WaitUntil([&] {
        view = WmView(window);
        return MainForm->isHidden() && view.Withdrawn();
    });
    XSession::End(other);
    ASSERT_TRUE(hidden) << Describe(view);

    // A click on the tray icon shows it again, maximised and off the task
    // bar.
    ASSERT_TRUE(WaitUntil([&] { return !icon->Tray->geometry().isEmpty(); }))
        << "the icon never docked";
    const QPoint at = icon->Tray->geometry().center();
    XSession::Click({}, at.x(), at.y());
    EXPECT_TRUE(ReachesAndHolds(window, ShownOffTaskBar, view)) << Describe(view);
    EXPECT_TRUE(MainForm->isMaximized());

    // Tray mode unticked while the window is shown: back on the task bar,
    // and it stays there when the window is hidden and shown again.
    ASSERT_NO_FATAL_FAILURE(ClickTrayModeBox(icon));
    ASSERT_FALSE(WindowMode.HiddenToTray);
    EXPECT_TRUE(ReachesAndHolds(window, ShownOnTaskBar, view)) << Describe(view);
    MainForm->hide();
    ASSERT_TRUE(WaitUntil([&] {
        view = WmView(window);
        return view.Withdrawn();
    })) << Describe(view);
    MainForm->show();
    EXPECT_TRUE(ReachesAndHolds(window, ShownOnTaskBar, view)) << Describe(view);
}

TEST(XTrayTaskBarProgram, ProjectInTrayModeShowsTheWindowOffTheTaskBar)
{
    SKIP_WITHOUT_X_SERVER();
    const XSession::TTray tray(TrayPlace);
    ASSERT_GT(tray.Pid, 0);
    // The program started with a project in tray mode on its command line
    // shows its window, and the task bar leaves it out.
    Program app;
    app.Platform = QStringLiteral("xcb");
    ASSERT_TRUE(app.Start({QStringLiteral("p.dash")}, {{QStringLiteral("p.dash"), TrayProject}}))
        << app.Errors();
    const QString window = XSession::WaitForWindow(app.Proc.processId(), 180000);
    ASSERT_FALSE(window.isEmpty()) << app.Errors();
    TWmView view;
    EXPECT_TRUE(ReachesAndHolds(window, ShownOffTaskBar, view)) << Describe(view);
    app.Stop();
}
