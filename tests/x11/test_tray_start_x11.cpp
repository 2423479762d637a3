// Starting in the tray and what tray mode means for the window under a real
// X server with openbox: the program started with a project in tray mode and
// "-windowminimized" leaves only the tray icon (the window withdrawn, not an
// icon on the task bar), and a click on the tray icon shows it, off the task
// bar (without tray mode the window stays on the task bar); without a
// system tray the "no tray" message comes after the project is loaded and
// shown; in tray mode the "Vollbild" button is disabled.

#include "e2e_program.h"
#include "shell/main_form_fixture.h"
#include "test_files.h"
#include "test_shots.h"
#include "test_wait.h"
#include "x_main_form.h"
#include "x_pixels.h"
#include "x_session.h"
#include "x_tray.h"

#include "elements/uDWControls.h"
#include "elements/uIconButton.h"
#include "elements/uRibbonButton.h"
#include "elements/uSheet.h"
#include "files/uFileLoad.h"
#include "interfaces/uDWPort.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uFormLoadSave.h"
#include "shell/uMainForm.h"
#include "shell/uProjectCommands.h"
#include "shell/uStartup.h"
#include "shell/uWindowModes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

TEST(XTrayStart, MinimisedStartInTrayModeLeavesOnlyTheTrayIconAndItsClickShowsTheWindow)
{
    SKIP_WITHOUT_X_SERVER();
    XSession::TTray tray(TrayPlace);
    ASSERT_GT(tray.Pid, 0);
    XPixels x(XSession::Display());
    ASSERT_TRUE(x.Connected());

    // Without a settings file, and with one that loads the same project as
    // the last one before the command line is read (the window is then long
    // on the screen when the command line minimises it).
    for (const bool lastProject : {false, true}) {
        SCOPED_TRACE(lastProject ? "last project loaded first" : "no settings file");
        Program app;
        app.Platform = QStringLiteral("xcb");
        Program::TFiles files;
        files.reserve(2);
        files.emplace_back(QStringLiteral("p.dash"), TrayProject);
        if (lastProject)
            files.emplace_back(QStringLiteral("dashwerk.settings"),
                               "DWGLOBALGENERAL\nlastProjectFile \"" +
                                   app.Path(QStringLiteral("p.dash")).toStdString() +
                                   "\"\nautoLoadProject true\n");
        ASSERT_TRUE(
            app.Start({QStringLiteral("p.dash"), QStringLiteral("-windowminimized")}, files))
            << app.Errors();

        // The icon docks in the tray.
        auto dockedIcon = [&] {
            const unsigned long icon = x.FindEmbeddedWindow("trayer", "dashwerk");
            return icon != 0 && !x.WindowSize(icon).isEmpty() ? icon : 0ul;
        };
        ASSERT_TRUE(WaitUntil([&] { return dockedIcon() != 0; }, 180000)) << app.Errors();
        const QString window = XSession::WaitForWindow(app.Proc.processId(), 20000);
        ASSERT_FALSE(window.isEmpty());

        // The window ends withdrawn and stays so: neither shown nor an icon
        // on the task bar.
        TWmView view;
        QElapsedTimer withdrawnFor;
        withdrawnFor.start();
        ASSERT_TRUE(WaitUntil(
            [&] {
                view = WmView(window);
                if (!view.Withdrawn())
                    withdrawnFor.restart();
                return withdrawnFor.elapsed() >= 3000;
            },
            60000))
            << Describe(view);

        // A click on the tray icon shows it, and it stays off the task bar.
        const unsigned long icon = dockedIcon();
        ASSERT_NE(icon, 0ul);
        const QSize size = x.WindowSize(icon);
        XSession::Click(QString::number(icon), size.width() / 2, size.height() / 2);
        EXPECT_TRUE(ReachesAndHolds(
            window, [](const TWmView &v) { return v.Shown() && v.OffTaskBar; }, view))
            << Describe(view);
        app.Stop();
    }
}

TEST(XTrayStart, MinimisedStartWithoutTrayModeLeavesTheWindowMinimised)
{
    SKIP_WITHOUT_X_SERVER();
    Program app;
    app.Platform = QStringLiteral("xcb");
    ASSERT_TRUE(app.Start({QStringLiteral("p.dash"), QStringLiteral("-windowminimized")},
                          {{QStringLiteral("p.dash"), "DWSHEET\nname \"Plain\"\n"}}))
        << app.Errors();
    const QString window = XSession::WaitForWindow(app.Proc.processId(), 180000);
    ASSERT_FALSE(window.isEmpty());
    TWmView view;
    EXPECT_TRUE(WaitUntil(
        [&] {
            view = WmView(window);
            return view.State == QLatin1String("Iconic") && view.Listed;
        },
        60000))
        << Describe(view);
    // Without tray mode the window is an ordinary one on the task bar.
    EXPECT_FALSE(view.OffTaskBar);
    app.Stop();
}

namespace
{

class XTrayMode : public XStartedMainForm
{
protected:
    QRect Bounds() const override { return {100, 80, 954, 524}; }
};

} // namespace

TEST_F(XTrayMode, WithoutTrayTheMessageComesAfterTheLoadedProjectIsShown)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "a tray host is running";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("tray.dash"));
    ASSERT_NO_FATAL_FAILURE(WriteFile(file, TrayProject));

    // What the window holds when the message appears.
    bool seen = false, loading = false, progressShown = false;
    std::size_t instruments = 0;
    QImage snapshot;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (seen || !ModalFormManager)
            return;
        // In the window's own message box, or a dialog of its own.
        const bool inWindow = ModalFormManager->isVisible() &&
                              ModalFormManager->CurrentItem() == ModalFormManager->MessageItem;
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!inWindow && !box)
            return;
        seen = true;
        loading = ProjectLoading;
        progressShown = FormLoadSave && FormLoadSave->isVisible();
        instruments = CurrentSheet ? CurrentSheet->Elements.size() : 0;
        if (box) {
            box->close();
            return;
        }
        snapshot = ModalFormManager->SnapshotImage();
        if (const QString dir = ShotDir(); !dir.isEmpty())
            MainForm->grab().save(dir + QStringLiteral("/no_tray_message.png"));
        // The user confirms it.
        QTest::mouseClick(ModalFormManager->OkButton, Qt::LeftButton);
    });
    poll.start();
    // As the program does with a project named on its command line.
    TCmdArgs::Proceed({file.toStdString()});
    ASSERT_TRUE(WaitUntil([&] { return seen; })) << "no message";
    poll.stop();

    EXPECT_FALSE(loading);
    EXPECT_FALSE(progressShown);
    EXPECT_GT(instruments, 0u);
    EXPECT_FALSE(WindowMode.HiddenToTray);
    EXPECT_TRUE(MainForm->isVisible());

    // Behind the message lay the window as it is now, paled: not the
    // loading dialog in its middle.
    ASSERT_TRUE(WaitUntil([] { return !ModalFormManager->isVisible(); }));
    Settle(100);
    const QImage now = MainForm->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(snapshot.size(), now.size());
    const QRect middle(now.width() / 2 - 150, now.height() / 2 - 60, 300, 120);
    int same = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x)
            same += (snapshot.pixel(x, y) & 0xFFFFFF) ==
                    (TEmbeddedModalFormManager::PalePixel(now.pixel(x, y)) & 0xFFFFFF);
    EXPECT_GT(same, middle.width() * middle.height() * 95 / 100);
}

TEST_F(XTrayMode, FullScreenButtonIsDisabledWhileTrayModeIsOn)
{
    XSession::TTray tray(TrayPlace);
    ASSERT_GT(tray.Pid, 0);
    ASSERT_TRUE(WaitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 30000))
        << "trayer gave no system tray";
    // A tray icon on the sheet: its page switches tray mode.
    TDWTrayIcon *icon = AddTrayIcon();
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(MainTabBar->TabIndex, tabRun);
    TRibbonButton *button = MainForm->ButtonFullScreen;
    ASSERT_TRUE(button->isVisible());
    auto black = [](QWidget *w) { return CountBlackPixels(w->grab().toImage()); };
    EXPECT_TRUE(button->isEnabled());
    EXPECT_GT(black(button), 0);

    ASSERT_NO_FATAL_FAILURE(ClickTrayModeBox(icon));
    ASSERT_TRUE(WindowMode.HiddenToTray);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(black(button), 0) << "the caption is drawn as if it could be used";
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(WindowMode.Mode, wmNormal);

    ASSERT_NO_FATAL_FAILURE(ClickTrayModeBox(icon));
    ASSERT_FALSE(WindowMode.HiddenToTray);
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(WindowMode.Mode, wmFullScreen);
    QTest::mouseClick(MainForm->ButtonStopFullScreen, Qt::LeftButton);
    EXPECT_EQ(WindowMode.Mode, wmNormal);
}
