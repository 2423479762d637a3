// A sheet chosen by the function "sheet" while another page is up (the
// console, the Terminal, the interface page) stays out of sight until the
// run page shows; then its instruments are shown in steps with event passes
// between them, each one shown, and one hidden on its own still hidden. The
// way back to the page hides them in steps and hands them back as hidden
// only with their sheet, so the next show is stepped again.

#include "main_form_fixture.h"

#include "core/uTerminal.h"
#include "elements/uSheet.h"
#include "shell/uRunSheet.h"
#include "shell/uSheetTabs.h"

#include <QThread>
#include <QTimer>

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

class SheetOnOtherPage : public StartedMainForm, public ::testing::WithParamInterface<TPageRow>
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

} // namespace
