// A sheet chosen by the function "sheet" while another page is up (the
// console, the Terminal, the interface page) stays out of sight until the
// run page shows; then its instruments are shown in steps with event passes
// between them, each one shown, and one hidden on its own still hidden. The
// way back to the page hides them in steps and hands them back as hidden
// only with their sheet, so the next show is stepped again. Between the run
// and edit pages the sheet stays shown and the edit panel's handles are
// shown and hidden in steps, and a key typed meanwhile acts once they are.
//
// A shown sheet whose instruments go ("Blatt Löschen" of its tab, "Neu")
// hides only once they are gone; the keyboard focus on a sheet moves out
// of what hides before it hides, and comes back to the sheet shown.

#include "main_form_fixture.h"

#include "core/uTerminal.h"
#include "elements/uSheet.h"
#include "shell/uProjectCommands.h"
#include "shell/uRunSheet.h"
#include "shell/uSheetTabs.h"

#include <QAction>

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// The event passes made so far: a zero timer ticks once in each.
int Passes = 0;

// A widget whose show and hide take a millisecond, so that 64 of them fill
// a step; it notes the pass count at each show and hide.
class TSlowShown : public QWidget
{
public:
    using QWidget::QWidget;
    std::vector<int> ShownAt;
    std::vector<int> HiddenAt;

protected:
    void showEvent(QShowEvent *) override
    {
        QThread::msleep(1);
        ShownAt.push_back(Passes);
    }
    void hideEvent(QHideEvent *) override
    {
        QThread::msleep(1);
        HiddenAt.push_back(Passes);
    }
};

struct TPageRow {
    const char *Name;
    int Tab;
};

const TPageRow PageRows[] = {
    {"console", tabConsole},
    {"terminal", tabTerminal},
    {"interface", tabInterface},
};

// Sheet 1 with an LED that chooses a sheet by channel 30; sheet 2 of slow
// widgets.
class SlowSecondSheet : public StartedMainForm
{
protected:
    void SetUp() override
    {
        StartedMainForm::SetUp();
        ASSERT_NE(SheetTabs, nullptr);
        SheetTabs->AddTab();
        ASSERT_EQ(SheetList.size(), 2u);
        Add<TDWElement>("TDWled", "sheet(#30)");
        // Sheet 2: more than two steps of slow widgets, one of them hidden
        // on its own.
        for (int i = 0; i < 150; ++i) {
            auto *w = new TSlowShown(SheetList[1]->Surface());
            w->setGeometry(i % 10 * 20, i / 10 * 20, 10, 10);
            w->setVisible(i != OwnHidden);
            Slow.push_back(w);
        }
        Ticker.setInterval(0);
        QObject::connect(&Ticker, &QTimer::timeout, [] { ++Passes; });
        Ticker.start();
    }
    void TearDown() override
    {
        Ticker.stop();
        StartedMainForm::TearDown();
    }

    static constexpr int OwnHidden = 70;
    std::vector<TSlowShown *> Slow;
    QTimer Ticker;

    // How many of the slow widgets (the one hidden on its own aside) are
    // visible.
    int VisibleSlow() const
    {
        int n = 0;
        for (int i = 0; i < int(Slow.size()); ++i)
            if (i != OwnHidden && Slow[std::size_t(i)]->isVisible())
                ++n;
        return n;
    }
};

class SheetOnOtherPage : public SlowSecondSheet, public ::testing::WithParamInterface<TPageRow>
{
};

TEST_P(SheetOnOtherPage, TheSheetChosenThereIsShownInStepsWithTheRunPage)
{
    const TPageRow &r = GetParam();
    TSlowShown *first = Slow.front();
    RunPage();
    ASSERT_EQ(CurrentSheet, SheetList[0]);
    ClickTab(r.Tab);
    ASSERT_FALSE(RunSheet->isVisible());

    // Chosen by a frame there: the sheet becomes current, out of sight.
    Terminal.ProcessCommand("#30F2;", nullptr, true);
    ASSERT_TRUE(WaitUntil([] { return CurrentSheet == SheetList[1]; }));
    QTest::qWait(20);
    EXPECT_FALSE(SheetList[1]->isVisible());
    EXPECT_TRUE(first->ShownAt.empty()) << "an instrument was shown off the run page";
    // The first sheet chosen and this one again: still out of sight.
    for (const char *frame : {"#30F1;", "#30F2;"}) {
        Terminal.ProcessCommand(frame, nullptr, true);
        ASSERT_TRUE(WaitUntil([&] { return CurrentSheet == SheetList[frame[4] == '1' ? 0 : 1]; }));
    }
    EXPECT_FALSE(SheetList[1]->isVisible());
    EXPECT_TRUE(first->ShownAt.empty());

    // The run page: every instrument shown, in more than one step.
    ClickTab(tabRun);
    ASSERT_TRUE(WaitUntil([&] { return VisibleSlow() == int(Slow.size()) - 1; }));
    EXPECT_TRUE(SheetList[1]->isVisible());
    EXPECT_TRUE(Slow[OwnHidden]->isHidden()) << "the one hidden on its own was shown";
    ASSERT_EQ(first->ShownAt.size(), 1u);
    EXPECT_GE(Slow.back()->ShownAt.back() - first->ShownAt.back(), 2)
        << "the instruments were shown in one piece";

    // Back to the page: hidden in steps, handed back as hidden with their
    // sheet only.
    ClickTab(r.Tab);
    ASSERT_FALSE(RunSheet->isVisible());
    ASSERT_EQ(first->HiddenAt.size(), 1u);
    EXPECT_GE(Slow.back()->HiddenAt.back() - first->HiddenAt.back(), 2)
        << "the instruments were hidden in one piece";
    for (int i = 0; i < int(Slow.size()); ++i) {
        EXPECT_EQ(Slow[std::size_t(i)]->isHidden(), i == OwnHidden) << "widget " << i;
    }
    EXPECT_FALSE(SheetList[1]->isHidden());

    // And the run page once more: stepped again, the own state kept.
    const std::size_t shownBefore = first->ShownAt.size();
    ClickTab(tabRun);
    ASSERT_TRUE(WaitUntil([&] { return VisibleSlow() == int(Slow.size()) - 1; }));
    EXPECT_TRUE(Slow[OwnHidden]->isHidden());
    ASSERT_EQ(first->ShownAt.size(), shownBefore + 1);
    EXPECT_GE(Slow.back()->ShownAt.back() - first->ShownAt.back(), 2)
        << "the second show was in one piece";
}

INSTANTIATE_TEST_SUITE_P(Pages, SheetOnOtherPage, ::testing::ValuesIn(PageRows),
                         [](const auto &info) { return std::string(info.param.Name); });

// The run and edit pages share the sheet host: the sheet stays shown, its
// instruments are neither hidden nor shown, and the edit panel shows and
// hides what lies on it (the handles) in steps, each in its own state.
TEST_F(SlowSecondSheet, TheEditPageShowsAndHidesTheHandlesInStepsAndLeavesTheInstruments)
{
    RunPage();
    SheetTabs->SelectTabNow(1);
    ASSERT_TRUE(
        WaitUntil([] { return CurrentSheet == SheetList[1] && CurrentSheet->isVisible(); }));
    ASSERT_TRUE(WaitUntil([&] { return VisibleSlow() == int(Slow.size()) - 1; }));
    QWidget *panel = CurrentSheet->EditPanel;
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(panel->isVisible());
    std::vector<TSlowShown *> handles;
    for (int i = 0; i < 150; ++i) {
        auto *h = new TSlowShown(panel);
        h->setGeometry(i % 10 * 20, i / 10 * 20, 10, 10);
        h->setVisible(i != OwnHidden);
        handles.push_back(h);
    }
    const auto visibleHandles = [&handles] {
        return int(std::count_if(handles.begin(), handles.end(),
                                 [](const QWidget *h) { return h->isVisible(); }));
    };
    const std::size_t instrumentShows = Slow.front()->ShownAt.size();

    ClickTab(tabEdit);
    ASSERT_TRUE(WaitUntil([&] { return visibleHandles() == int(handles.size()) - 1; }));
    EXPECT_TRUE(handles[OwnHidden]->isHidden()) << "the one hidden on its own was shown";
    EXPECT_GE(handles.back()->ShownAt.back() - handles.front()->ShownAt.back(), 2)
        << "the handles were shown in one piece";

    ClickTab(tabRun);
    ASSERT_TRUE(WaitUntil([&] { return !panel->isVisible(); }));
    EXPECT_GE(handles.back()->HiddenAt.back() - handles.front()->HiddenAt.back(), 2)
        << "the handles were hidden in one piece";
    for (int i = 0; i < int(handles.size()); ++i)
        EXPECT_EQ(handles[std::size_t(i)]->isHidden(), i == OwnHidden) << "handle " << i;

    // The way back again is stepped again; the instruments stayed shown
    // throughout.
    ClickTab(tabEdit);
    ASSERT_TRUE(WaitUntil([&] { return visibleHandles() == int(handles.size()) - 1; }));
    EXPECT_GE(handles.back()->ShownAt.back() - handles.front()->ShownAt.back(), 2);
    EXPECT_EQ(Slow.front()->ShownAt.size(), instrumentShows);
    EXPECT_TRUE(Slow.front()->HiddenAt.empty());
    EXPECT_EQ(VisibleSlow(), int(Slow.size()) - 1);
}

// A key the user types while the edit page shows its handles in steps is
// kept and acts once the page is up: Ctrl+V typed then pastes the instrument
// copied on the edit page before.
TEST_F(SlowSecondSheet, CtrlVTypedWhileTheEditPageShowsPastesOnceItIsUp)
{
    SheetTabs->SelectTabNow(1);
    ClickTab(tabEdit);
    ASSERT_TRUE(
        WaitUntil([] { return CurrentSheet == SheetList[1] && CurrentSheet->isVisible(); }));
    QWidget *panel = CurrentSheet->EditPanel;
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(WaitUntil([panel] { return panel->isVisible(); }));
    auto *led = Add<TDWElement>("TDWled", "#1");
    ASSERT_NE(led, nullptr);
    ASSERT_NO_FATAL_FAILURE(ClickInstrument(led));
    ASSERT_EQ(QApplication::focusWidget(), CurrentSheet);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    std::vector<QWidget *> handles;
    for (int i = 0; i < 150; ++i) {
        auto *h = new TSlowShown(panel);
        h->setGeometry(200 + i % 10 * 20, i / 10 * 20, 10, 10);
        h->show();
        handles.push_back(h);
    }
    const auto visibleHandles = [&handles] {
        return int(std::count_if(handles.begin(), handles.end(),
                                 [](const QWidget *h) { return h->isVisible(); }));
    };
    RunPage();
    ASSERT_TRUE(WaitUntil([panel] { return !panel->isVisible(); }));
    const std::size_t before = CurrentSheet->Elements.size();

    // Typed at the widget that has the focus once the step has shown some
    // of the handles.
    int typedWith = -1;
    QTimer typist;
    typist.setInterval(0);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        const int shown = visibleHandles();
        if (typedWith >= 0 || shown == 0 || shown == int(handles.size()))
            return;
        typedWith = shown;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    });
    typist.start();
    ClickTab(tabEdit);
    ASSERT_TRUE(WaitUntil([&] { return visibleHandles() == int(handles.size()); }));
    typist.stop();
    ASSERT_GT(typedWith, 0) << "no key typed during the step";
    EXPECT_TRUE(WaitUntil([&] { return CurrentSheet->Elements.size() == before + 1; }))
        << "the Ctrl+V typed during the step was lost";
    Settle(100);
    EXPECT_EQ(CurrentSheet->Elements.size(), before + 1);
}

// Notes, at each hide of the sheet it watches, how many instruments lie on
// it and whether the keyboard focus is in it.
class THideWatch : public QObject
{
public:
    explicit THideWatch(TSheet *sheet) : FWatched(sheet) { sheet->installEventFilter(this); }
    std::vector<int> InstrumentsAt;
    std::vector<bool> FocusInAt;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // Compared as objects only: the sheet may be going already.
        if (watched != FWatched || e->type() != QEvent::Hide)
            return false;
        if (auto *sheet = qobject_cast<TSheet *>(watched)) {
            InstrumentsAt.push_back(
                int(sheet->Surface()
                        ->findChildren<TDWElement *>(QString(), Qt::FindDirectChildrenOnly)
                        .size()));
            const QWidget *focus = QApplication::focusWidget();
            FocusInAt.push_back(focus && (focus == sheet || sheet->isAncestorOf(focus)));
        }
        return false;
    }

private:
    const QObject *FWatched;
};

struct TFreeRow {
    const char *Name;
    std::function<void()> Act;
};

void PrintTo(const TFreeRow &r, std::ostream *os)
{
    *os << r.Name;
}

const TFreeRow FreeRows[] = {
    {"sheet_deleted_from_its_tab_menu",
     [] {
         SheetTabs->MenuTab = SheetTabs->Tabs.at(1);
         SheetTabs->MenuItemDelete->trigger();
     }},
    {"new_project", [] { FileHandling->NewProject(); }},
};

// Sheet 2 of 40 LEDs shown on the run page, the focus on it.
class FocusOnSheet : public StartedMainForm
{
protected:
    void SetUp() override
    {
        StartedMainForm::SetUp();
        ASSERT_NE(SheetTabs, nullptr);
        SheetTabs->AddTab();
        SheetTabs->SelectTabNow(1);
        for (int i = 0; i < 40; ++i) {
            TDWElement *e = Add<TDWElement>("TDWled", "#1");
            ASSERT_NE(e, nullptr);
            e->SetLeft(i % 8 * 30);
            e->SetTop(i / 8 * 30);
        }
        RunPage();
        ASSERT_EQ(CurrentSheet, SheetList[1]);
        ASSERT_TRUE(CurrentSheet->isVisible());
        // The user clicks the sheet: it has the keyboard focus.
        QTest::mouseClick(CurrentSheet->viewport(), Qt::LeftButton, {}, QPoint(400, 300));
        ASSERT_TRUE(CurrentSheet->hasFocus());
    }
};

class ShownSheetFreed : public FocusOnSheet, public ::testing::WithParamInterface<TFreeRow>
{
};

TEST_P(ShownSheetFreed, TheSheetHidesOnlyOnceItsInstrumentsAreGone)
{
    THideWatch watch(CurrentSheet);
    const QPointer<TSheet> freed(CurrentSheet);
    GetParam().Act();
    ASSERT_TRUE(WaitUntil([&] { return !freed; })) << "the sheet was not deleted";
    ASSERT_FALSE(watch.InstrumentsAt.empty());
    EXPECT_EQ(watch.InstrumentsAt.front(), 0) << "hidden while it held its instruments";
    EXPECT_FALSE(watch.FocusInAt.front()) << "hidden with the focus in it";
    ASSERT_EQ(SheetList.size(), 1u);
    EXPECT_TRUE(SheetList[0]->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Actions, ShownSheetFreed, ::testing::ValuesIn(FreeRows),
                         [](const auto &info) { return std::string(info.param.Name); });

// A tab away moves the focus to the sheet shown; a page away out of the
// sheet host, and the run page gives it back to the sheet.
TEST_F(FocusOnSheet, TheFocusLeavesWhatHidesAndComesBackToTheSheet)
{
    THideWatch second(SheetList[1]);
    SheetTabs->SelectClickedTab(0);
    ASSERT_EQ(CurrentSheet, SheetList[0]);
    ASSERT_EQ(second.FocusInAt.size(), 1u);
    EXPECT_FALSE(second.FocusInAt.front()) << "hidden with the focus in it";
    EXPECT_TRUE(SheetList[0]->hasFocus());

    THideWatch first(SheetList[0]);
    ClickTab(tabConsole);
    ASSERT_FALSE(RunSheet->isVisible());
    ASSERT_EQ(first.FocusInAt.size(), 1u);
    EXPECT_FALSE(first.FocusInAt.front()) << "hidden with the focus in it";
    const QWidget *focus = QApplication::focusWidget();
    EXPECT_FALSE(focus && (focus == RunSheet || RunSheet->isAncestorOf(focus)))
        << "the focus stayed in the hidden host";
    ClickTab(tabRun);
    ASSERT_TRUE(WaitUntil([] { return SheetList[0]->isVisible(); }));
    EXPECT_TRUE(SheetList[0]->hasFocus());
}

} // namespace
