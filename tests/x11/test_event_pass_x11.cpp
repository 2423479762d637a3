// The pass of the event loop that a long step makes (a load, a connect
// attempt), with real mouse input from the X server (xdotool) on a button
// of the main window: a press that comes during the pass does nothing, and
// neither does its release, whether it comes during the pass or after it;
// a click outside a pass clicks. A message box that something run by the
// pass shows takes the user's key or click.

#include "x_main_form.h"
#include "x_session.h"

#include "elements/uIconButton.h"
#include "shell/uEventPass.h"
#include "shell/uMainForm.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

class XEventPass : public XStartedMainForm
{
protected:
    QRect Bounds() const override { return {60, 60, 1000, 700}; }

    // Pumps events (through `pump`) until the window system's mouse state
    // has the left button as `down`: the press or release has reached the
    // program and gone through the gate.
    static bool PumpUntilLeft(bool down, void (*pump)())
    {
        QElapsedTimer t;
        t.start();
        while (QGuiApplication::mouseButtons().testFlag(Qt::LeftButton) != down) {
            if (t.elapsed() > 20000)
                return false;
            pump();
            QThread::msleep(2);
        }
        return true;
    }
    static void Pass() { PassEventsWithoutInput(); }
    static void Loop() { QCoreApplication::processEvents(); }
};

} // namespace

TEST_F(XEventPass, APressDuringAPassClicksNothingWhereverItsReleaseComes)
{
    const QString window = XSession::WaitForFocusedWindow(QCoreApplication::applicationPid(), 60000,
                                                          QStringLiteral("Dashwerk"));
    ASSERT_FALSE(window.isEmpty());
    TIconButton *button = MainForm->IconButtonNeu;
    ASSERT_NE(button, nullptr);
    int clicks = 0;
    QObject::connect(button, &TIconButton::clicked, button, [&clicks] { ++clicks; });
    const QPoint at = button->mapToGlobal(button->rect().center());
    XSession::Run({"xdotool", "mousemove", QString::number(at.x()), QString::number(at.y())});
    ASSERT_TRUE(WaitUntil([button] { return button->underMouse(); }));

    struct Case {
        const char *what;
        void (*pressedIn)();
        void (*releasedIn)();
        int clicks;
    };
    const Case cases[] = {
        {"press and release during a pass", Pass, Pass, 0},
        {"press during a pass, release after it", Pass, Loop, 0},
        // The gate is clean again: a click outside a pass clicks.
        {"press and release outside a pass", Loop, Loop, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clicks = 0;
        XSession::Run({"xdotool", "mousedown", "1"});
        ASSERT_TRUE(PumpUntilLeft(true, c.pressedIn));
        XSession::Run({"xdotool", "mouseup", "1"});
        ASSERT_TRUE(PumpUntilLeft(false, c.releasedIn));
        // Whatever the release set going has run.
        QCoreApplication::processEvents();
        EXPECT_EQ(clicks, c.clicks);
    }
}

// A message box shown by something the pass runs (a queued call) waits in
// its own event loop inside the pass; the user's Return or click on its
// button, from the X server, answers it and the pass returns.
TEST_F(XEventPass, AMessageBoxThatComesUpDuringAPassTakesTheUsersAnswer)
{
    ASSERT_FALSE(XSession::WaitForFocusedWindow(QCoreApplication::applicationPid(), 60000,
                                                QStringLiteral("Dashwerk"))
                     .isEmpty());
    struct Case {
        const char *what;
        bool click;
    };
    for (const Case &c : {Case{"Return", false}, Case{"a click on its button", true}}) {
        SCOPED_TRACE(c.what);
        int answer = -1;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                QMessageBox box(QMessageBox::Warning, QStringLiteral("Antwort"),
                                QStringLiteral("Weiter?"), QMessageBox::Ok, MainForm);
                // Only a box that takes no answer meets this limit.
                QTimer hang;
                hang.setSingleShot(true);
                QObject::connect(&hang, &QTimer::timeout, &box, [&box] { box.done(-2); });
                hang.start(60000);
                QTimer::singleShot(0, &box, [&] {
                    if (XSession::WaitForFocusedWindow(QCoreApplication::applicationPid(), 30000,
                                                       QStringLiteral("^Antwort$"))
                            .isEmpty())
                        return;
                    if (!c.click) {
                        XSession::Run({"xdotool", "key", "Return"});
                        return;
                    }
                    QAbstractButton *ok = box.button(QMessageBox::Ok);
                    const QPoint at = ok->mapToGlobal(ok->rect().center());
                    XSession::Click({}, at.x(), at.y());
                });
                answer = box.exec();
            },
            Qt::QueuedConnection);
        PassEventsWithoutInput();
        EXPECT_EQ(answer, QMessageBox::Ok);
    }
}
