// The property editor in the maximised window on a real X server (1280
// pixels wide, with a window manager): a click on an instrument near the
// right edge, on one at the left and on far ones the user scrolled to leaves
// each where it was on the screen and wholly in view.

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
