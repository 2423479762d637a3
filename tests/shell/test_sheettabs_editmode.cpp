// Edit mode on the real sheet host: its context menus open from the handles
// and act on them, and the host's key handler hands the sheet's keys to
// edit mode, while Ctrl+S stays the window's.

#include "test_sheets.h"

#include "core/uTerminal.h"
#include "elements/uClipboard.h"
#include "elements/uDWControls.h"
#include "elements/uEditMode.h"
#include "elements/uSheet.h"
#include "shell/uRunSheet.h"
#include "shell/uSheetTabs.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Placed at (x,10) with a size of 60 by 30; Denom is the name that Order() lists, and
// CreateEditComp gives the box the edit handle that HandleOf finds.
class TBox : public TDWElement
{
public:
    TBox(QWidget *owner, int x, const char *name) : TDWElement(owner)
    {
        setGeometry(x, 10, 60, 30);
        Denom = name;
        CreateEditComp();
    }
};

class EditHostTest : public ::testing::Test
{
protected:
    // The edit panel is set up before the host. The sheet, tab strip and edit-mode link are then
    // built on the host, and saves are counted through the SaveProject hook. Edit mode is entered
    // only once the window is active.
    void SetUp() override
    {
        Terminal.Connected = false;
        Window = std::make_unique<QWidget>();
        Window->resize(800, 600);
        TEditPanel::Init();
        Host = new TRunSheet(Window.get());
        Host->setGeometry(0, 0, 800, 600);
        TSheet::CreateFirstSheet(Host);
        CreateSheetTabs(Host);
        ConnectEditMode(Host);
        Host->Hooks.SaveProject = [this] { ++Saves; };
        Window->show();
        // The project keys are shortcuts of the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        TSheet::SheetsToEditMode();
    }

    void TearDown() override
    {
        FreeSheets(Window);
        TEditPanel::Done();
        // CopyPaste is global, so it is freed and cleared to keep one test's clipboard out of the
        // next.
        delete CopyPaste;
        CopyPaste = nullptr;
    }

    // qobject_cast gives null if the element's EditComp is not a TEditComp.
    static TEditComp *HandleOf(TDWElement *e) { return qobject_cast<TEditComp *>(e->EditComp); }
    static void RightClick(TDWElement *e)
    {
        TEditComp *h = HandleOf(e);
        // A right click on the handle opens PopupMenu1 and sets PopupTarget to the handle's
        // instrument.
        QTest::mousePress(h, Qt::RightButton, {}, QPoint(5, 5));
        QTest::mouseRelease(h, Qt::RightButton, {}, QPoint(5, 5));
    }
    static std::vector<std::string> Order()
    {
        std::vector<std::string> out;
        for (const TDWElement *e : CurrentSheet->Elements)
            out.push_back(e->Denom);
        return out;
    }

    std::unique_ptr<QWidget> Window;
    TRunSheet *Host = nullptr;
    int Saves = 0;
};

} // namespace

TEST_F(EditHostTest, InstrumentMenuActsOnTheHandleItWasOpenedOn)
{
    auto *a = new TBox(CurrentSheet, 10, "a");
    auto *b = new TBox(CurrentSheet, 100, "b");
    RightClick(b);
    EXPECT_TRUE(Host->PopupMenu1->isVisible());
    EXPECT_EQ(Host->PopupTarget.data(), b);
    Host->PopupMenu1->hide();

    // The menu is hidden, but its actions still act on PopupTarget: to the back puts b first in
    // Elements, to the front puts it last again.
    Host->MenuItem_ToBack->trigger();
    EXPECT_EQ(Order(), (std::vector<std::string>{"b", "a"}));
    Host->MenuItem_ToFront->trigger();
    EXPECT_EQ(Order(), (std::vector<std::string>{"a", "b"}));

    Host->MenuItem_Copy->trigger();
    ASSERT_NE(CopyPaste, nullptr);
    EXPECT_EQ(CopyPaste->Paste(), b);
    EXPECT_EQ(Host->Hooks.ClipboardElement(), b);

    // Deleting b also clears PopupTarget and the clipboard element, so neither is left pointing at
    // the deleted instrument.
    Host->MenuItem_Del->trigger();
    EXPECT_EQ(Order(), std::vector<std::string>{"a"});
    EXPECT_EQ(Host->PopupTarget.data(), nullptr);
    EXPECT_EQ(Host->Hooks.ClipboardElement(), nullptr);
    (void)a;

    // A right release on the empty sheet opens the sheet menu.
    auto *panel = CurrentSheet->EditPanel;
    // No handle lies at (400,300), so the panel gets the right click and opens PopupMenu2.
    QTest::mousePress(panel, Qt::RightButton, {}, QPoint(400, 300));
    QTest::mouseRelease(panel, Qt::RightButton, {}, QPoint(400, 300));
    EXPECT_TRUE(Host->PopupMenu2->isVisible());
    Host->PopupMenu2->hide();
}

TEST_F(EditHostTest, SelectionKeepsItsKeysButNeverTheSaveKey)
{
    auto *a = new TBox(CurrentSheet, 10, "a");
    // Ctrl+S reaches the SaveProject hook both without and with a selection; edit mode never takes
    // it.
    QTest::keyClick(CurrentSheet, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Saves, 1);

    TEditPanel::SelectElement(a);
    QTest::keyClick(CurrentSheet, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Saves, 2);
    // The arrows move the instrument; the sheet does not scroll.
    QTest::keyClick(CurrentSheet, Qt::Key_Right);
    EXPECT_EQ(a->GetLeft(), 20);
    QTest::keyClick(CurrentSheet, Qt::Key_Delete);
    EXPECT_TRUE(CurrentSheet->Elements.empty());
    QTest::keyClick(CurrentSheet, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Saves, 3);
}
