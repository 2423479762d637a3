// The window manager's close request for the main window (WM_DELETE_WINDOW,
// as openbox sends it for the title bar's close or Alt+F4) ends the program
// whatever Qt's modal state when it comes: also while Qt counts the main
// window as blocked by a modal window that is no widget, so that no modal
// widget is active (Qt drops the request then, and so did the program). The
// request is sent through the X server to the window; the pass
// of a step takes it (the pass waits until what the server sent before it
// is in the program's hands).

#include "x_main_form.h"
#include "x_pixels.h"
#include "x_session.h"

#include "shell/uEventPass.h"
#include "shell/uMainForm.h"
#include "shell/uStartup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWindow>

#include <gtest/gtest.h>

namespace
{

class XCloseRequest : public XStartedMainForm
{
protected:
    QRect Bounds() const override { return {60, 60, 900, 600}; }

    void SetUp() override
    {
        XStartedMainForm::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_FALSE(XSession::WaitForWindow(QCoreApplication::applicationPid(), 60000,
                                             QStringLiteral("Dashwerk"))
                         .isEmpty());
    }

    // The window manager's close request for `window`, taken by the X server.
    static bool SendClose(const QWindow *window)
    {
        XPixels x(XSession::Display());
        return window && x.SendClose(window->winId());
    }
};

} // namespace

// Qt's modal state without a modal widget: a modal window that is no widget
// blocks the main window (Qt then drops the window manager's close for it).
TEST_F(XCloseRequest, ACloseEndsTheProgramWhileQtCountsTheWindowAsBlockedWithoutAModalWidget)
{
    QWindow modal;
    modal.setModality(Qt::ApplicationModal);
    modal.setGeometry(200, 200, 100, 100);
    modal.show();
    ASSERT_EQ(QGuiApplication::modalWindow(), &modal);
    ASSERT_EQ(QApplication::activeModalWidget(), nullptr);

    ASSERT_TRUE(SendClose(MainForm->windowHandle()));
    PassEventsWithoutInput();
    // A close posted by the pass is delivered by the next one at the latest.
    PassEventsWithoutInput();
    EXPECT_TRUE(EndedAtOnce()) << "the close was lost";
    EXPECT_TRUE(TerminationRequested.load());
}
