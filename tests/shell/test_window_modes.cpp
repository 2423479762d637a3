// Window modes on the offscreen platform: what full window and full screen
// do to the window's parts, the command-line options and the tray mode's
// refusal without a system tray. Geometry under a real window manager is
// tested in tests/x11.

#include "main_form_fixture.h"
#include "test_modal.h"

#include "elements/uColorShapes.h"
#include "elements/uIconButton.h"
#include "elements/uRibbonButton.h"
#include "elements/uTrayHooks.h"
#include "shell/uProjectCommands.h"
#include "shell/uWindowModes.h"

namespace
{

class WindowModesTest : public StartedMainForm
{
protected:
    // The parts the top panel's hiding moves, as one comparable record.
    struct TParts {
        bool MenueShown, FullWindowBar, FullScreenBar;
        QRect Panel1;
        QWidget *AliveParent;
        QPoint AlivePos;
        bool operator==(const TParts &) const = default;
    };
    static TParts Parts()
    {
        TMainForm *f = MainForm;
        return {!f->Menue->isHidden(),          !f->FullWindowMenu->isHidden(),
                !f->FullScreenMenu->isHidden(), f->Panel1->geometry(),
                f->Alive->parentWidget(),       f->Alive->pos()};
    }
};

} // namespace

TEST_F(WindowModesTest, FullWindowHidesTheTopPanelAndLeavingRestoresIt)
{
    TMainForm *f = MainForm;
    f->ShowStatus(clLime, "Verbunden", true); // the activity light is shown
    const TParts normal = Parts();
    const QRect bounds = f->geometry();
    EXPECT_EQ(normal.Panel1, QRect(0, 121, f->width(), f->height() - 121));
    EXPECT_EQ(normal.AlivePos, QPoint(f->width() - 36, 6));

    QTest::mouseClick(f->ButtonFullWindow, Qt::LeftButton);
    EXPECT_EQ(WindowMode.Mode, wmFullWindow);
    const TParts full = Parts();
    EXPECT_EQ(full, (TParts{false, true, false, QRect(0, 0, f->width(), f->height()),
                            f->FullWindowMenu, QPoint(22, 2)}));
    EXPECT_EQ(f->FullWindowMenu->geometry(), QRect(f->width() - 90, 0, 90, 29));
    EXPECT_TRUE(f->Alive->isVisible());

    // Twice is once; full screen is refused while in full window.
    EnterFullWindow();
    EnterFullScreen();
    EXPECT_EQ(WindowMode.Mode, wmFullWindow);
    EXPECT_EQ(Parts(), full);

    // The working area follows the window in the mode.
    f->resize(f->width() + 40, f->height() + 30);
    EXPECT_EQ(f->Panel1->geometry(), QRect(0, 0, f->width(), f->height()));
    f->resize(bounds.size());

    QTest::mouseClick(f->ButtonStopFullWindow, Qt::LeftButton);
    EXPECT_EQ(WindowMode.Mode, wmNormal);
    EXPECT_EQ(Parts(), normal);
    EXPECT_TRUE(f->Alive->isVisible());
    EXPECT_EQ(f->geometry(), bounds);

    // The light keeps following the right edge after its trip.
    f->resize(f->width() + 50, f->height());
    EXPECT_EQ(f->Alive->pos(), QPoint(f->width() - 36, 6));
}

TEST_F(WindowModesTest, FullScreenFromTheButtonAndTheCommandLine)
{
    TMainForm *f = MainForm;
    const TParts normal = Parts();
    const QRect bounds = f->geometry();

    QTest::mouseClick(f->ButtonFullScreen, Qt::LeftButton);
    EXPECT_EQ(WindowMode.Mode, wmFullScreen);
    EXPECT_TRUE(f->windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(WaitUntil([&] { return f->geometry() == f->screen()->geometry(); }, 3000));
    EXPECT_TRUE(f->FullScreenMenu->isVisible());
    EXPECT_EQ(f->Alive->parentWidget(), f->FullScreenMenu);
    EnterFullWindow(); // refused
    EXPECT_EQ(WindowMode.Mode, wmFullScreen);

    QTest::mouseClick(f->ButtonStopFullScreen, Qt::LeftButton);
    EXPECT_EQ(WindowMode.Mode, wmNormal);
    EXPECT_FALSE(f->windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(WaitUntil([&] { return f->geometry() == bounds; }));
    EXPECT_EQ(Parts(), normal);

    // "-fullwindow -fullscreen": full screen comes first and wins.
    TCmdArgs::Proceed({"-fullwindow", "-fullscreen"});
    EXPECT_EQ(WindowMode.Mode, wmFullScreen);
    LeaveFullScreen();

    // With tray mode on, "-fullscreen" does nothing.
    WindowMode.HiddenToTray = true;
    TCmdArgs::Proceed({"-fullscreen"});
    EXPECT_EQ(WindowMode.Mode, wmNormal);
    TCmdArgs::Proceed({"-fullwindow"});
    EXPECT_EQ(WindowMode.Mode, wmFullWindow);
    // Each mode is left only by its own command.
    LeaveFullScreen();
    EXPECT_EQ(WindowMode.Mode, wmFullWindow);
    LeaveFullWindow();
    EXPECT_EQ(WindowMode.Mode, wmNormal);
}

TEST_F(WindowModesTest, MaximisedAndMinimisedFromTheCommandLine)
{
    TCmdArgs::Proceed({"-windowmaximized"});
    EXPECT_TRUE(MainForm->windowState() & Qt::WindowMaximized);
    TCmdArgs::Proceed({"-windowminimized"});
    EXPECT_TRUE(MainForm->windowState() & Qt::WindowMinimized);
}

TEST_F(WindowModesTest, TrayModeIsRefusedWithoutASystemTray)
{
    ASSERT_TRUE(TrayHooks.TrayModeOn);
    const QString message = TakeMessage([] { TrayHooks.TrayModeOn(); });
    EXPECT_FALSE(WindowMode.HiddenToTray);
    EXPECT_TRUE(message.contains("System-Tray")) << message.toStdString();

    // Nothing hides the window then.
    QApplication::setActiveWindow(nullptr);
    TrayHideWindow();
    EXPECT_TRUE(MainForm->isVisible());
}
