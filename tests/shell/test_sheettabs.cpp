// The sheet tab strip on a sheet host: numbering, deleting, moving, renaming,
// clicks versus drags, widths, scrolling, and the expression function
// "sheet" fed from a receiving thread.

#include "test_sheets.h"
#include "test_wait.h"

#include "core/uTerminal.h"
#include "elements/uDWControls.h"
#include "elements/uDynaFunctionManager.h"
#include "elements/uSheet.h"
#include "expression/uDynaFunctions.h"
#include "expression/uInterpreter.h"
#include "files/uFileSet.h"
#include "shell/uSheetTabs.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Sends the move at once, with the held buttons as its state but Qt::NoButton as its own button,
// as a real drag does; the global position is mapped from the local one, so a press, this move and
// a release give a moved click whose distance the strip can measure.
void SendMove(QWidget *w, QPoint local, Qt::MouseButtons buttons)
{
    QMouseEvent ev(QEvent::MouseMove, QPointF(local), w->mapToGlobal(QPointF(local)), Qt::NoButton,
                   buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// An instrument whose input is evaluated for received numbers.
class TSheetProbe : public TDWElement
{
public:
    // Marking the input as an expression makes CompileAndInit compile its source; the 20 by 20
    // size gives it some area on the sheet.
    explicit TSheetProbe(QWidget *owner) : TDWElement(owner)
    {
        InputKind = ikExpression;
        resize(20, 20);
    }
};

class SheetTabsTest : public ::testing::Test
{
protected:
    // Connected is cleared first because the strip refuses to delete tabs while the terminal is
    // connected, which DeletingTheActiveTab shows; each test then starts with a fresh host and
    // strip.
    void SetUp() override
    {
        Terminal.Connected = false;
        Host = NewSheetHost();
        Strip = CreateSheetTabs(Host.get());
    }

    void TearDown() override
    {
        Terminal.Connected = false;
        // Freeing the host destroys the strip, so the global strip pointer and its link must both
        // be cleared afterwards, or a later test would reach a deleted strip.
        FreeSheetsAndReaders(Host); // the strip goes with its host
        EXPECT_EQ(SheetTabs, nullptr);
        EXPECT_EQ(SheetTabsLink, nullptr);
    }

    // No bounds check: i must be a valid tab index.
    TTab *Tab(int i) const { return Strip->Tabs[static_cast<std::size_t>(i)]; }
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < int(Strip->Tabs.size()); ++i)
            out.push_back(Strip->GetTabCaption(i));
        return out;
    }
    // Stands in for opening the context menu on tab i: the menu's actions and the Delete/Move
    // calls act on MenuTab.
    void OnMenuTab(int i) { Strip->MenuTab = Tab(i); }
    // Press at (20,10), move sideways by moveBy and release there: a move of 10 pixels still
    // counts as a click and opens the menu, while 11 does not.
    void RightClick(TTab *t, int moveBy)
    {
        QTest::mousePress(t, Qt::RightButton, {}, QPoint(20, 10));
        SendMove(t, QPoint(20 + moveBy, 10), Qt::RightButton);
        QTest::mouseRelease(t, Qt::RightButton, {}, QPoint(20 + moveBy, 10));
    }

    std::unique_ptr<QWidget> Host;
    TSheetTabs *Strip = nullptr;
};

} // namespace

TEST_F(SheetTabsTest, NewSheetsAreNumberedByTheTabCount)
{
    // Expected strip geometry on the host made by NewSheetHost.
    EXPECT_EQ(Strip->geometry(), QRect(0, 600, 800, 20));
    Strip->MenuItemNew->trigger();
    Strip->MenuItemNew->trigger();
    // Each new tab is named after the tab count it brings: the second trigger makes three tabs, so
    // "Blatt 3".
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Blatt 1", "Blatt 2", "Blatt 3"}));
    ASSERT_EQ(SheetList.size(), 3u);
    // New tabs are not selected.
    EXPECT_EQ(Strip->ActiveIndex, 0);
    EXPECT_EQ(CurrentSheet, SheetList[0]);

    // Deleting tab 1 leaves two tabs, so the next new tab is again "Blatt 3". The saved names
    // below are therefore "Blatt 1", "Blatt 3" and "Blatt 3"; duplicate names are kept as they
    // come.
    OnMenuTab(1);
    Strip->MenuItemDelete->trigger();
    Strip->MenuItemNew->trigger();
    ASSERT_EQ(SheetList.size(), 3u);
    // Saved names, sheet by sheet.
    if (!SheetFileSet)
        TSheet::InitFileSet();
    const char *expected[] = {"Blatt 1", "Blatt 3", "Blatt 3"};
    for (std::size_t i = 0; i < SheetList.size(); ++i) {
        const std::string text = SectionText(*SheetFileSet, SheetList[i]);
        EXPECT_NE(text.find(expected[i]), std::string::npos) << text;
    }

    // ClearTabs leaves one tab, named "Blatt 1" and active; asking for the caption of a missing
    // tab gives "-".
    Strip->ClearTabs();
    EXPECT_EQ(Captions(), std::vector<std::string>{"Blatt 1"});
    EXPECT_TRUE(Tab(0)->Active);
    EXPECT_EQ(Strip->GetTabCaption(1), "-");
}

TEST_F(SheetTabsTest, DeletingTheActiveTab)
{
    Strip->AddTab();
    Strip->AddTab();
    TSheet *second = SheetList[1];

    // Refused while the hub is connected.
    Terminal.Connected = true;
    OnMenuTab(0);
    Strip->DeleteMenuTab();
    EXPECT_EQ(SheetList.size(), 3u);
    Terminal.Connected = false;

    // The active first tab: the second sheet is shown and becomes tab 0.
    Strip->DeleteMenuTab();
    ASSERT_EQ(SheetList.size(), 2u);
    EXPECT_EQ(SheetList[0], second);
    EXPECT_EQ(CurrentSheet, second);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(Strip->ActiveIndex, 0);
    EXPECT_TRUE(Tab(0)->Active);
    EXPECT_FALSE(Tab(1)->Active);
    // ShownSheetNumber counts from 1, so index 0 gives 1.
    EXPECT_EQ(TSheetTabs::ShownSheetNumber(), 1);

    // The active last tab: its left neighbour is shown.
    Strip->SelectTabNow(1);
    OnMenuTab(1);
    Strip->DeleteMenuTab();
    EXPECT_EQ(CurrentSheet, second);
    EXPECT_EQ(Strip->ActiveIndex, 0);
    // The last tab stays.
    OnMenuTab(0);
    Strip->DeleteMenuTab();
    EXPECT_EQ(SheetList.size(), 1u);
    EXPECT_EQ(Strip->Tabs.size(), 1u);
}

TEST_F(SheetTabsTest, SelectingAndMovingKeepTheActiveTab)
{
    Strip->AddTab();
    Strip->AddTab();
    TSheet *s0 = SheetList[0];
    TSheet *s1 = SheetList[1];
    // An index equal to the tab count and a negative index are both ignored.
    Strip->SelectTabNow(3); // = number of sheets: nothing
    EXPECT_EQ(Strip->ActiveIndex, 0);
    Strip->SelectTabNow(-1);
    EXPECT_EQ(Strip->ActiveIndex, 0);

    // A left click selects.
    QTest::mouseClick(Tab(1), Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_EQ(Strip->ActiveIndex, 1);
    EXPECT_EQ(CurrentSheet, s1);
    EXPECT_FALSE(s0->isVisible());

    // The active tab moves right and stays active; its sheet moves along.
    OnMenuTab(1);
    Strip->MenuItemRight->trigger();
    EXPECT_EQ(Strip->ActiveIndex, 2);
    EXPECT_EQ(SheetList[2], s1);
    EXPECT_EQ(CurrentSheet, s1);
    EXPECT_EQ(Strip->GetTabCaption(2), "Blatt 2");
    // Nothing to the right of the last tab, nothing left of the first.
    OnMenuTab(2);
    Strip->MoveMenuTabRight();
    EXPECT_EQ(SheetList[2], s1);
    OnMenuTab(0);
    Strip->MoveMenuTabLeft();
    EXPECT_EQ(SheetList[0], s0);
    // A neighbour moving past the active tab shifts the active index.
    OnMenuTab(1);
    Strip->MoveMenuTabRight();
    EXPECT_EQ(Strip->ActiveIndex, 1);
    EXPECT_EQ(SheetList[1], s1);
    EXPECT_EQ(TSheetTabs::ShownSheetNumber(), 2);
}

TEST_F(SheetTabsTest, RenameTakesReturnAndIsCancelledByAPressOnATab)
{
    Strip->AddTab();
    OnMenuTab(1);
    // The edit opens over the tab with its caption; Return writes the text into the tab caption
    // and the sheet name, then hides the edit.
    Strip->MenuItemRename->trigger();
    ASSERT_TRUE(Strip->RenameEdit->isVisible());
    EXPECT_EQ(Strip->RenameEdit->text(), "Blatt 2");
    EXPECT_EQ(Strip->RenameEdit->geometry(), Tab(1)->geometry());
    Strip->RenameEdit->clear();
    QTest::keyClicks(Strip->RenameEdit, "Messung");
    QTest::keyClick(Strip->RenameEdit, Qt::Key_Return);
    EXPECT_FALSE(Strip->RenameEdit->isVisible());
    EXPECT_EQ(Strip->GetTabCaption(1), "Messung");
    EXPECT_EQ(SheetList[1]->GetName(), "Messung");

    OnMenuTab(0);
    Strip->MenuItemRename->trigger();
    Strip->RenameEdit->clear();
    QTest::keyClicks(Strip->RenameEdit, "Verworfen");
    // A press on any tab ends the rename before the release and throws away the typed text, so tab
    // 0 keeps its caption.
    QTest::mousePress(Tab(1), Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_FALSE(Strip->RenameEdit->isVisible());
    QTest::mouseRelease(Tab(1), Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_EQ(Strip->GetTabCaption(0), "Blatt 1");
}

TEST_F(SheetTabsTest, RightPressMovedMoreThanTenPixelsOpensNoMenu)
{
    Strip->AddTab();
    // 11 pixels counts as a drag: no menu opens and MenuTab stays null.
    RightClick(Tab(1), 11);
    EXPECT_FALSE(Strip->Menu->isVisible());
    EXPECT_TRUE(Strip->MenuTab.isNull());
    // A moved left press selects nothing either.
    QTest::mousePress(Tab(1), Qt::LeftButton, {}, QPoint(20, 10));
    // A left press moved 11 pixels down is a drag too, so the active tab stays 0.
    SendMove(Tab(1), QPoint(20, 10 + 11), Qt::LeftButton);
    QTest::mouseRelease(Tab(1), Qt::LeftButton, {}, QPoint(20, 21));
    EXPECT_EQ(Strip->ActiveIndex, 0);

    RightClick(Tab(1), 10);
    EXPECT_TRUE(Strip->Menu->isVisible());
    EXPECT_EQ(Strip->MenuTab.data(), Tab(1));
    // Hidden so the open menu does not outlast the test.
    Strip->Menu->hide();
}

TEST_F(SheetTabsTest, WidthsFollowTheCaptionWithinLimits)
{
    Strip->AddTab();
    Strip->SetTabCaption(1, "A");
    // A short caption gives the minimum width; the active tab 0 gets Overlap more on top of that.
    EXPECT_EQ(Tab(1)->width(), SheetTabMinWidth);
    Strip->SetTabCaption(0, "A");
    EXPECT_EQ(Tab(0)->width(), SheetTabMinWidth + Strip->Overlap);
    // 80 wide letters are capped at the maximum width; a caption for tab 5, which does not exist,
    // changes nothing.
    Strip->SetTabCaption(1, std::string(80, 'W'));
    EXPECT_EQ(Tab(1)->width(), SheetTabMaxWidth);
    Strip->SetTabCaption(5, "ignored");
    // The active first tab reaches over the start cap; the next follows it.
    EXPECT_EQ(Tab(0)->x(), SheetArrowWidth + Strip->StartCap->width() - Strip->Overlap);
    EXPECT_EQ(Tab(1)->x(), Tab(0)->x() + Tab(0)->width());
    // Its lower left corner is cut away; an inactive tab is a full rectangle.
    EXPECT_FALSE(Tab(0)->mask().contains(QPoint(0, 15)));
    EXPECT_TRUE(Tab(0)->mask().contains(QPoint(15, 15)));
    // An empty mask means the inactive tab has no mask at all and is drawn as its whole rectangle.
    EXPECT_TRUE(Tab(1)->mask().isEmpty());
}

TEST_F(SheetTabsTest, ArrowsScrollWhenTheTabsDoNotFit)
{
    EXPECT_FALSE(Strip->RightArrow->ArrowActive);
    EXPECT_FALSE(Strip->LeftArrow->ArrowActive);
    // Thirteen tabs do not fit in the strip: the right arrow turns active and the last visible tab
    // is below 12.
    for (int i = 0; i < 12; ++i)
        Strip->AddTab();
    EXPECT_TRUE(Strip->RightArrow->ArrowActive);
    EXPECT_LT(Strip->LastVisible, 12);
    EXPECT_TRUE(Strip->StartCap->AtStart);

    // Scrolling right hides tab 0, lights the left arrow and takes the start cap out of its
    // AtStart look.
    QTest::mouseClick(Strip->RightArrow, Qt::LeftButton);
    EXPECT_GT(Strip->FirstVisible, 0);
    EXPECT_TRUE(Strip->LeftArrow->ArrowActive);
    EXPECT_FALSE(Strip->StartCap->AtStart);
    EXPECT_FALSE(Tab(0)->isVisible());
    EXPECT_TRUE(Tab(Strip->FirstVisible)->isVisible());

    // Selecting a tab beyond the window scrolls it into view.
    Strip->SelectTabNow(12);
    EXPECT_EQ(Strip->LastVisible, 12);
    EXPECT_FALSE(Strip->RightArrow->ArrowActive);

    // The start cap selects the tab left of the window.
    const int before = Strip->FirstVisible;
    // A click on the start cap selects the tab just left of the first visible one.
    QTest::mouseClick(Strip->StartCap, Qt::LeftButton);
    EXPECT_EQ(Strip->ActiveIndex, before - 1);
    EXPECT_EQ(CurrentSheet, SheetList[std::size_t(before - 1)]);

    // This loop stops only if each left-arrow click lowers FirstVisible.
    while (Strip->FirstVisible > 0)
        QTest::mouseClick(Strip->LeftArrow, Qt::LeftButton);
    EXPECT_TRUE(Strip->StartCap->AtStart);
    EXPECT_TRUE(Tab(0)->isVisible());
}

TEST_F(SheetTabsTest, ArrowPicturesAreBuiltIn)
{
    // Each built-in arrow picture is 21 by 20 and looked up by name; the active and inactive
    // pictures differ, and so do left and right. An unknown name gives a null image.
    for (const char *name : {"aktiv_links", "inaktiv_links", "aktiv_rechts", "inaktiv_rechts"}) {
        const QImage img = SheetTabPicture(name);
        EXPECT_EQ(img.size(), QSize(21, 20)) << name;
    }
    EXPECT_NE(SheetTabPicture("aktiv_links"), SheetTabPicture("inaktiv_links"));
    EXPECT_NE(SheetTabPicture("aktiv_links"), SheetTabPicture("aktiv_rechts"));
    EXPECT_TRUE(SheetTabPicture("links").isNull());
}

TEST_F(SheetTabsTest, SheetFunctionFromAReceivingThreadSelectsOnTheGuiThread)
{
    // The engine and the hub hooks must be set up before compiling, so that the probe's
    // "sheet(#3)" compiles and CompiledOk holds.
    InitExpressionEngine();
    TDynaFunctionManager::RegisterHubHooks();

    Strip->AddTab();
    Strip->AddTab();
    auto *probe = new TSheetProbe(CurrentSheet);
    probe->SetSource("sheet(#3)");
    TDynaFunctionManager::CompileAndInit();
    ASSERT_TRUE(probe->CompiledOk);

    QThread *changedOn = nullptr;
    // The original handler is kept and called from the wrapper, which first notes the thread the
    // change runs on.
    auto change = Strip->OnSheetChange;
    Strip->OnSheetChange = [&](TSheetTabs *s) {
        changedOn = QThread::currentThread();
        change(s);
    };

    // The frame runs through ProcessCommand on a worker thread, as a receiving thread would. It
    // leads to the third sheet, index 2, and the worker gets a 4 MiB stack.
    std::unique_ptr<QThread> worker(
        QThread::create([] { Terminal.ProcessCommand("#3F3;", nullptr, true); }));
    worker->setStackSize(4 * 1024 * 1024);
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    // The worker only queued the request; it answered with the sheet shown.
    EXPECT_EQ(Strip->ActiveIndex, 0);
    // The worker only queued the selection, so the tab is unchanged here while the probe already
    // holds 1.
    EXPECT_EQ(probe->GetValue(), 1.0);

    ASSERT_TRUE(WaitUntil([&] { return Strip->ActiveIndex == 2; }));
    // The change ran on the GUI thread, not on the worker.
    EXPECT_EQ(changedOn, QThread::currentThread());
    EXPECT_EQ(CurrentSheet, SheetList[2]);
    EXPECT_EQ(TSheetTabs::ShownSheetNumber(), 3);

    // Out of range: nothing happens.
    worker.reset(QThread::create([] { Terminal.ProcessCommand("#3F9;", nullptr, true); }));
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    // The out-of-range frame is given 50 ms of event passes to show that no queued selection moves
    // the active tab.
    QTest::qWait(50);
    EXPECT_EQ(Strip->ActiveIndex, 2);
}
