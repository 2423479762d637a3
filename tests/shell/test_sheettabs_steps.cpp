// A sheet tab chosen in the main window shows a large sheet in steps with
// event passes between them. What comes in one of those passes: a sheet
// selected by the function "sheet" or a page switch set by code waits for
// the end of the show (no step runs inside another), and many selections
// queued at once run as one; a picture hidden by its value stays hidden; an
// in/out element whose window hid meanwhile is shown with the window and
// animates its sends. The program's own selection ("Blatt Löschen") is
// made at once, also while a dialog waits.

#include "main_form_fixture.h"

#include "core/uTerminal.h"
#include "elements/uDialogSeam.h"
#include "elements/uSendAnimation.h"
#include "elements/uSheet.h"
#include "expression/uBuiltinFunctions.h"
#include "instruments/display/uDWInOut.h"
#include "instruments/display/uDWPicture.h"
#include "shell/uEventPass.h"
#include "shell/uRunSheet.h"
#include "shell/uSheetTabs.h"

#include <QAction>
#include <QDialog>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A widget whose show takes a millisecond: 64 of them fill a step of a
// stepped show, so what follows them comes after an event pass.
class TSlowShown : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void showEvent(QShowEvent *) override { QThread::msleep(1); }
};

// Counts the send animations asked for an element.
class TAnimations : public QObject
{
public:
    explicit TAnimations(const QWidget *element) : FElement(element) {}
    int Count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == MsgSendAnimation &&
            static_cast<TSendAnimationEvent *>(e)->Element == FElement)
            ++Count;
        return false;
    }

private:
    const QWidget *FElement;
};

class SheetTabSteps : public StartedMainForm
{
protected:
    void SetUp() override
    {
        StartedMainForm::SetUp();
        ASSERT_NE(SheetTabs, nullptr);
        SheetTabs->AddTab();
        SheetTabs->AddTab();
        ASSERT_EQ(SheetList.size(), 3u);
        // Each sheet change noted, and what the next one's first event
        // pass is to run armed as it starts.
        Change = SheetTabs->OnSheetChange;
        SheetTabs->OnSheetChange = [this](TSheetTabs *s) {
            Changes.push_back({s->ActiveIndex, ShowsRunning > 0});
            if (InNextShow) {
                QTimer::singleShot(0, InNextShow);
                InNextShow = nullptr;
            }
            ++ShowsRunning;
            Change(s);
            --ShowsRunning;
        };
    }
    void TearDown() override
    {
        if (SheetTabs)
            SheetTabs->OnSheetChange = Change;
        StartedMainForm::TearDown();
    }

    struct TChange {
        int Index;
        bool InShow; // made while another sheet was being shown (in its pass)
    };
    std::vector<TChange> Changes;
    int ShowsRunning = 0;
    // Run in the first event pass of the next sheet change.
    std::function<void()> InNextShow;
    std::function<void(TSheetTabs *)> Change;

    // Sheet 2 made large: more than two steps of slow widgets, before what
    // the test puts on it.
    static void MakeSecondLarge()
    {
        for (int i = 0; i < 150; ++i) {
            auto *w = new TSlowShown(SheetList[1]->Surface());
            w->setGeometry(i % 10 * 20, i / 10 * 20, 10, 10);
            w->show();
        }
    }
    // A new instrument of the class on sheet `index`; sheet 1 is shown then.
    template <class T> static T *AddOn(int index, const char *className, const std::string &source)
    {
        SheetTabs->SelectTabNow(index);
        T *e = Add<T>(className, source);
        SheetTabs->SelectTabNow(0);
        return e;
    }
    // The user clicks the tab of sheet `index`.
    static void ClickSheetTab(int index)
    {
        QTest::mouseClick(SheetTabs->Tabs.at(std::size_t(index)), Qt::LeftButton, {},
                          QPoint(SheetTabs->Tabs.at(std::size_t(index))->width() / 2, 10));
    }
    static void Frame(const char *frame) { Terminal.ProcessCommand(frame, nullptr, true); }
};

} // namespace

TEST_F(SheetTabSteps, SheetSelectionsRunAfterTheShowAndManyQueuedRunAsOne)
{
    Add<TDWElement>("TDWled", "sheet(#30)");
    MakeSecondLarge();
    RunPage();

    // Ten selections asked for at once from a receiving thread, ending on
    // the third sheet: one change.
    std::unique_ptr<QThread> worker(QThread::create([] {
        for (int i = 0; i < 10; ++i)
            SheetSelectHook(i % 2 == 0 ? 1 : 2);
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    ASSERT_TRUE(WaitUntil([&] { return !Changes.empty(); }));
    QTest::qWait(50);
    ASSERT_EQ(Changes.size(), 1u);
    EXPECT_EQ(Changes[0].Index, 2);
    EXPECT_EQ(CurrentSheet, SheetList[2]);

    // The large sheet chosen, and the third one by the function in the
    // show's first pass: it is shown after the large sheet's show.
    ClickSheetTab(0);
    Changes.clear();
    InNextShow = [] { Frame("#30F3;"); };
    ClickSheetTab(1);
    ASSERT_TRUE(WaitUntil([&] { return Changes.size() >= 2; }));
    QTest::qWait(50);
    ASSERT_EQ(Changes.size(), 2u);
    EXPECT_EQ(Changes[0].Index, 1);
    EXPECT_EQ(Changes[1].Index, 2);
    EXPECT_FALSE(Changes[1].InShow) << "a show ran inside another's pass";
    EXPECT_EQ(SheetTabs->ActiveIndex, 2);
    EXPECT_EQ(CurrentSheet, SheetList[2]);
    EXPECT_TRUE(SheetList[2]->isVisible());
    EXPECT_FALSE(SheetList[1]->isVisible());
    EXPECT_EQ(TSheetTabs::ShownSheetNumber(), 3);
}

TEST_F(SheetTabSteps, APictureHiddenByItsValueDuringTheShowStaysHidden)
{
    MakeSecondLarge();
    auto *picture = AddOn<TDWPicture>(1, "TDWPicture", "#11");
    RunPage();
    Frame("#11F1;");
    picture->Refresh();
    ASSERT_FALSE(picture->isHidden());

    InNextShow = [picture] {
        Frame("#11F0;");
        picture->Refresh();
    };
    ClickSheetTab(1);
    QTest::qWait(50);
    ASSERT_EQ(CurrentSheet, SheetList[1]);
    EXPECT_TRUE(picture->isHidden());
    Frame("#11F0;");
    picture->Refresh();
    EXPECT_TRUE(picture->isHidden());

    // The next value of 1 or more brings it back.
    Frame("#11F2;");
    picture->Refresh();
    EXPECT_TRUE(picture->isVisible());
}

TEST_F(SheetTabSteps, AnInOutElementHandedBackWhenTheWindowHidAnimatesAfterItsShow)
{
    MakeSecondLarge();
    auto *inOut = AddOn<TDWInOut>(1, "TDWInOut", "#5");
    inOut->SetOutSource("#6");
    inOut->SetShowAnim(true);
    RunPage();
    TAnimations animations(inOut);
    ASSERT_NE(SendAnimationReceiver(), nullptr);
    SendAnimationReceiver()->installEventFilter(&animations);

    // The window hides in a pass of the show (as in tray mode on a focus
    // loss) and is shown again.
    InNextShow = [] { MainForm->hide(); };
    ClickSheetTab(1);
    EXPECT_FALSE(MainForm->isVisible());
    MainForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
    ASSERT_TRUE(inOut->isVisible());

    Frame("#5F1;");
    EXPECT_TRUE(WaitUntil([&] { return animations.Count == 1; }));
}

TEST_F(SheetTabSteps, APageSwitchSetByCodeDuringTheShowRunsAfterIt)
{
    MakeSecondLarge();
    RunPage();
    bool runPageInPass = false;
    InNextShow = [&] {
        MainTabBar->SetTabIndex(tabConsole);
        runPageInPass = MainForm->RunSheetForm->isVisible();
    };
    ClickSheetTab(1);
    EXPECT_TRUE(runPageInPass) << "the page switched inside the show's pass";
    ASSERT_TRUE(WaitUntil([] { return MainForm->ConsoleSheet->isVisible(); }));
    EXPECT_FALSE(MainForm->RunSheetForm->isVisible());
    EXPECT_EQ(MainTabBar->TabIndex, tabConsole);
    EXPECT_EQ(CurrentSheet, SheetList[1]);
}

// A switch kept in a pass is outdone by one the user or the code makes
// outside a pass before the kept one runs: that page is not switched to
// again.
TEST_F(SheetTabSteps, APageSwitchKeptInAPassIsOutdoneByALaterOne)
{
    MakeSecondLarge();
    RunPage();
    InNextShow = [] { MainTabBar->SetTabIndex(tabTerminal); };
    ClickSheetTab(1);
    int consoleShown = 0;
    const auto shown = PageHooks.ConsolePageShown;
    PageHooks.ConsolePageShown = [&consoleShown, shown] {
        ++consoleShown;
        if (shown)
            shown();
    };
    MainTabBar->SetTabIndex(tabConsole);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    PageHooks.ConsolePageShown = shown;
    EXPECT_EQ(consoleShown, 1);
    EXPECT_TRUE(MainForm->ConsoleSheet->isVisible());
    EXPECT_FALSE(MainForm->TerminalSheet->isVisible());
}

// While a dialog waits for the user, a sheet chosen by the function "sheet"
// and a page switch set by code wait too (a show's passes would drop what
// the user types into the dialog); once it is gone they run.
TEST_F(SheetTabSteps, ASelectionAndAPageSwitchAskedForWhileADialogWaitsRunOnceItIsGone)
{
    Add<TDWElement>("TDWled", "sheet(#30)");
    RunPage();
    QDialog dialog(MainForm);
    std::size_t changesWhileUp = 0;
    bool consoleWhileUp = false;
    QTimer::singleShot(0, &dialog, [&] {
        Frame("#30F3;");
        MainTabBar->SetTabIndex(tabConsole);
        // The selection's queued call and more than one look whether the
        // dialog is gone.
        QTest::qWait(150);
        changesWhileUp = Changes.size();
        consoleWhileUp = MainForm->ConsoleSheet->isVisible();
        dialog.reject();
    });
    (void)ExecDialog(dialog);
    EXPECT_EQ(changesWhileUp, 0u) << "a sheet was shown behind the dialog";
    EXPECT_FALSE(consoleWhileUp) << "the page switched behind the dialog";
    ASSERT_TRUE(WaitUntil([&] { return !Changes.empty() && MainForm->ConsoleSheet->isVisible(); }));
    EXPECT_EQ(Changes.size(), 1u);
    EXPECT_EQ(Changes.back().Index, 2);
    EXPECT_FALSE(Changes.back().InShow);
    EXPECT_EQ(CurrentSheet, SheetList[2]);
}

// "Blatt Löschen" on the current tab while a message box waits (the
// program's own command, not a request to keep): the neighbour is the
// current sheet and the marked tab at once, before the deleted sheet goes.
TEST_F(SheetTabSteps, DeletingTheCurrentSheetWhileAMessageBoxWaitsSelectsTheNeighbourAtOnce)
{
    struct Case {
        const char *what;
        int current;
        int neighbourAfter; // its index once the deleted tab is gone
        const char *neighbourName;
    };
    const Case cases[] = {{"the middle one", 1, 0, "A"}, {"the first one", 0, 0, "B"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        while (SheetList.size() < 3)
            SheetTabs->AddTab();
        const char *names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i)
            SheetTabs->SetTabCaption(i, names[i]);
        SheetTabs->SelectTabNow(c.current);
        ASSERT_EQ(CurrentSheet, SheetList[std::size_t(c.current)]);
        Changes.clear();

        QMessageBox box(QMessageBox::Information, QStringLiteral("Hinweis"),
                        QStringLiteral("Weiter?"), QMessageBox::Ok, MainForm);
        int current = -1;
        bool marked = false;
        bool currentIsListed = false;
        std::string currentName;
        QTimer::singleShot(0, &box, [&] {
            // The tab's menu, "Blatt Löschen".
            SheetTabs->MenuTab = SheetTabs->Tabs.at(std::size_t(c.current));
            SheetTabs->MenuItemDelete->trigger();
            current = SheetTabs->ActiveIndex;
            marked = current >= 0 && current < int(SheetTabs->Tabs.size()) &&
                     SheetTabs->Tabs[std::size_t(current)]->Active;
            currentIsListed =
                std::find(SheetList.begin(), SheetList.end(), CurrentSheet) != SheetList.end();
            currentName = SheetTabs->GetTabCaption(current);
            box.done(QMessageBox::Ok);
        });
        (void)ExecDialog(box);
        EXPECT_EQ(current, c.neighbourAfter);
        EXPECT_TRUE(marked) << "the current tab is not marked";
        EXPECT_TRUE(currentIsListed) << "the current sheet is the deleted one";
        EXPECT_EQ(currentName, c.neighbourName);
        ASSERT_EQ(SheetList.size(), 2u);
        EXPECT_EQ(CurrentSheet, SheetList[std::size_t(c.neighbourAfter)]);
        // Nothing was kept to run later.
        Settle(150);
        EXPECT_EQ(SheetTabs->ActiveIndex, c.neighbourAfter);
        EXPECT_EQ(Changes.size(), 1u);
    }
}
