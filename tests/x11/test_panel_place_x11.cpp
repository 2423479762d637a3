// The property editor in the maximised window on a real X server (1280
// pixels wide, with a window manager): a click on an instrument near the
// right edge, on one at the left and on far ones the user scrolled to leaves
// each where it was on the screen and wholly in view; so does a click on one
// at the bottom of the sheet's view beside a wide one further right.

#include "shell/panel_place_checks.h"
#include "test_wait.h"
#include "x_main_form.h"
#include "x_session.h"

#include "shell/uMainForm.h"

#include <gtest/gtest.h>

namespace
{

class XPanelPlace : public XStartedMainForm
{
protected:
    QRect Bounds() const override { return {100, 80, 954, 524}; }
};

} // namespace

TEST_F(XPanelPlace, MaximisedWindowKeepsTheClickedInstrumentInView)
{
    MainForm->showMaximized();
    ASSERT_TRUE(WaitUntil([] {
        return MainForm->isMaximized() && MainForm->width() == XSession::ScreenWidth;
    })) << MainForm->width();
    Settle(200);
    ASSERT_NO_FATAL_FAILURE(
        PanelPlace::RunScenario(QPoint(820, 300), QStringLiteral("panel_maximised")));
}

TEST_F(XPanelPlace, MaximisedWindowKeepsAnInstrumentAtTheViewsBottomClearOfTheScrollBar)
{
    MainForm->showMaximized();
    ASSERT_TRUE(WaitUntil([] {
        return MainForm->isMaximized() && MainForm->width() == XSession::ScreenWidth;
    })) << MainForm->width();
    Settle(200);
    ClickTab(tabEdit);
    // A button 250 x 60 ending two pixels above the view's bottom edge, and
    // one 380 wide ending 20 pixels before the window's right edge.
    const QWidget *view = CurrentSheet->viewport();
    const QRect low(10, view->height() - 62, 250, 60);
    const QRect far(MainForm->width() - 400, 10, 380, 100);
    ASSERT_NO_FATAL_FAILURE(PanelPlace::RunLowScenario(low, far));
}
