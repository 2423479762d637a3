// Many widgets shown or hidden as one step, with the mouse pointer over the
// window: Qt looks for the widget under the pointer once, at the end, so only
// the widget under it gets an enter event (shown one by one, each widget shown
// under the pointer would get one, after a search of the window each time);
// the step makes event passes between its parts, lets go of the mouse grab
// for them, stops for the end of the program, and a sheet tab or the
// instruments hidden in run mode chosen anew in one of its passes leave a
// whole, consistent sheet.

#include "test_element_support.h"

#include "core/uHubHooks.h"
#include "elements/uManyShown.h"

#include <QCursor>
#include <QTest>
#include <QTimer>

#include <map>
#include <string>

namespace
{

// Counts the enter and leave events of the widgets it watches.
class TCrossings : public QObject
{
public:
    std::map<const QObject *, int> Enters;
    std::map<const QObject *, int> Leaves;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Enter)
            ++Enters[o];
        else if (e->type() == QEvent::Leave)
            ++Leaves[o];
        return false;
    }
};

// A widget whose show takes a millisecond: 64 of them fill a step, so the
// next one comes after an event pass.
class TSlowShown : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void showEvent(QShowEvent *) override { QThread::msleep(1); }
};

// An instrument that shows as slowly.
class TSlowInstrument : public TTestInstrument
{
public:
    using TTestInstrument::TTestInstrument;

protected:
    void showEvent(QShowEvent *e) override
    {
        TTestInstrument::showEvent(e);
        QThread::msleep(1);
    }
};

// More than two steps of slow widgets.
constexpr int Slow = 150;

// Moves the pointer to `local` of `w` and waits until Qt has taken it.
bool PointAt(QWidget *w, QPoint local)
{
    const QPoint global = w->mapToGlobal(local);
    QCursor::setPos(global);
    return WaitFor([global] { return QCursor::pos() == global; });
}

class ManyShown : public SheetFixture
{
protected:
    void TearDown() override
    {
        TerminationRequested.store(false);
        SheetFixture::TearDown();
    }

    // Runs `f` in the first event pass from now on.
    static void InFirstPass(const std::function<void()> &f) { QTimer::singleShot(0, f); }
};

TEST_F(ManyShown, OnlyTheWidgetUnderThePointerIsEnteredOrLeft)
{
    for (const bool show : {true, false}) {
        SCOPED_TRACE(show ? "shown" : "hidden");
        QWidget window;
        window.resize(400, 300);
        auto *below = new QWidget(&window);
        below->setGeometry(window.rect());
        // Five widgets on one spot under the pointer, the last one on top,
        // and more elsewhere.
        std::vector<QPointer<QWidget>> all;
        TCrossings crossings;
        for (int i = 0; i < 5; ++i) {
            auto *w = new QWidget(below);
            w->setGeometry(100, 100, 50, 50);
            w->installEventFilter(&crossings);
            all.emplace_back(w);
        }
        for (int i = 0; i < 200; ++i)
            all.emplace_back(new QWidget(below));
        for (const QPointer<QWidget> &w : all)
            w->setVisible(!show);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(PointAt(&window, {120, 120}));
        ASSERT_TRUE(WaitFor([&] { return show || crossings.Enters[all[4]] == 1; }));
        crossings.Enters.clear();

        EXPECT_EQ(SetVisibleInSteps(all, show), all.size());

        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(all[i]->isVisible(), show);
            EXPECT_EQ(crossings.Enters[all[i]], show && i == 4 ? 1 : 0) << i;
            EXPECT_EQ(crossings.Leaves[all[i]], !show && i == 4 ? 1 : 0) << i;
        }
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }
}

TEST_F(ManyShown, StepsPassTheEventLoopWithoutTheGrabAndStopWhenAsked)
{
    QWidget window;
    std::vector<QPointer<QWidget>> all;
    for (int i = 0; i < Slow; ++i)
        all.emplace_back(new TSlowShown(&window));
    for (const QPointer<QWidget> &w : all)
        w->hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    int passes = 0;
    const QWidget *grabberInPass = &window;
    InFirstPass([&] { grabberInPass = QWidget::mouseGrabber(); });
    const std::size_t done = SetVisibleInSteps(all, true, [&] { return ++passes < 2; });

    EXPECT_EQ(passes, 2);
    EXPECT_EQ(grabberInPass, nullptr) << "a message box in a pass would not get the clicks";
    ASSERT_GE(done, 128u);
    ASSERT_LT(done, all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i]->isVisible(), i < done) << i;
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // The end of the program stops it in the same way.
    for (const QPointer<QWidget> &w : all)
        w->hide();
    InFirstPass([] { TerminationRequested.store(true); });
    EXPECT_LT(SetVisibleInSteps(all, true), all.size());
}

TEST_F(ManyShown, ASheetTabShowsALargeSheetInStepsAndItsInstrumentUnderThePointerIsEntered)
{
    TSheet *first = CurrentSheet;
    TSheet *large = TSheet::NewSheet();
    std::vector<QPointer<TDWElement>> instruments;
    for (int i = 0; i < Slow; ++i) {
        auto *e = new TSlowInstrument(large);
        e->move(10 + i % 10 * 60, 10 + i / 10 * 30);
        e->resize(50, 20);
        instruments.emplace_back(e);
    }
    TCrossings crossings;
    instruments.back()->installEventFilter(&crossings);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Host.get()));
    const QPoint onLast = instruments.back()->geometry().center();
    ASSERT_TRUE(PointAt(first->viewport(), onLast));

    // Another sheet shown in one of the passes (shown in one call, the large
    // sheet would make no pass and stay): the large sheet goes, the rest of
    // its instruments is handed back, and it shows whole when it is chosen
    // again.
    InFirstPass([] { TSheet::SheetChange(0); });
    TSheet::SheetChange(1);
    EXPECT_EQ(CurrentSheet, first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(large->isVisible());
    for (const QPointer<TDWElement> &e : instruments)
        EXPECT_FALSE(e->isHidden()) << "left hidden for the sheet's next show";

    TSheet::SheetChange(1);
    EXPECT_EQ(CurrentSheet, large);
    for (const QPointer<TDWElement> &e : instruments)
        EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(crossings.Enters[instruments.back()], 1);

    // A close during the show: the rest is left unshown.
    TSheet::SheetChange(0);
    InFirstPass([] { TerminationRequested.store(true); });
    TSheet::SheetChange(1);
    EXPECT_FALSE(instruments.back()->isVisible());
}

TEST_F(ManyShown, TheInstrumentsHiddenInRunModeFollowTheLastCallMadeDuringTheirSteps)
{
    std::vector<QPointer<TDWElement>> hidden;
    for (int i = 0; i < Slow; ++i) {
        auto *e = new TSlowInstrument(CurrentSheet);
        e->SetHiddenInRun(true);
        e->hide();
        hidden.emplace_back(e);
    }
    auto *shown = new TTestInstrument(CurrentSheet);
    shown->show();

    // The compile state shown, then left again in one of the passes.
    InFirstPass([] { TDynaFunctionManager::SetHiddenElementsVisible(false); });
    TDynaFunctionManager::SetHiddenElementsVisible(true);
    for (const QPointer<TDWElement> &e : hidden)
        EXPECT_FALSE(e->isVisible());
    EXPECT_TRUE(shown->isVisible());

    TDynaFunctionManager::SetHiddenElementsVisible(true);
    for (const QPointer<TDWElement> &e : hidden)
        EXPECT_TRUE(e->isVisible());
}

} // namespace

namespace
{

// A parent's children in the order of its child list, one letter each.
std::string Order(const QWidget &parent)
{
    std::string order;
    for (const QObject *o : parent.children())
        order += o->objectName().toStdString();
    return order;
}

// Counts the stacking changes of the widgets it watches.
class TRaises : public QObject
{
public:
    int Count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        Count += e->type() == QEvent::ZOrderChange;
        return false;
    }
};

struct TRaiseCase {
    const char *Name;
    const char *Before; // the children in order; 'T' is the top one
    const char *List;   // the widgets raised in order; 'o' is of another parent
    const char *After;
    // The children of the other parent, 'o' listed, before and after.
    const char *OtherBefore = "ox";
    const char *OtherAfter = "ox";
    // 'o' is shown (by default hidden, as an instrument's embedded part).
    bool OtherShown = false;
};

} // namespace

TEST(RaiseInOrder, TheListStandsInOrderAboveTheOtherChildrenAndTheTopAboveAll)
{
    const TRaiseCase cases[] = {
        {"already in order", "abcT", "abc", "abcT"},
        {"one out of order", "bacT", "abc", "abcT"},
        {"the last one first", "cabT", "abc", "abcT"},
        {"another child above the list", "aXbcT", "abc", "XabcT"},
        {"the top at the bottom", "TabX", "ab", "XabT"},
        {"no top", "ba", "ab", "ab"},
        {"a hidden widget of another parent out of place there", "baT", "aob", "abT", "ox", "ox"},
        {"a hidden widget of another parent already in place there", "abT", "aob", "abT", "xo",
         "xo"},
        {"a shown widget of another parent out of place there", "baT", "aob", "abT", "ox", "xo",
         true},
    };
    for (const TRaiseCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget parent;
        QWidget other;
        std::map<char, QWidget *> byName;
        for (const char *n = c.OtherBefore; *n; ++n) {
            auto *w = new QWidget(&other);
            w->setObjectName(QString(QChar(*n)));
            byName[*n] = w;
        }
        for (const char *n = c.Before; *n; ++n) {
            auto *w = new QWidget(&parent);
            w->setObjectName(QString(QChar(*n)));
            byName[*n] = w;
        }
        // As an instrument on a shown sheet with its hidden embedded part.
        if (!c.OtherShown)
            byName.at('o')->hide();
        other.setAttribute(Qt::WA_DontShowOnScreen);
        other.show();
        TRaises raises;
        std::vector<QWidget *> list;
        for (const char *n = c.List; *n; ++n) {
            list.push_back(byName.at(*n));
            list.back()->installEventFilter(&raises);
        }
        const auto top = byName.find('T');

        RaiseInOrder(&parent, list, top == byName.end() ? nullptr : top->second);

        EXPECT_EQ(Order(parent), c.After);
        // A shown widget of another parent is raised within that parent.
        EXPECT_EQ(Order(other), c.OtherAfter);
        // Widgets already in place are not moved.
        if (std::string(c.Before) == c.After && std::string(c.OtherBefore) == c.OtherAfter) {
            EXPECT_EQ(raises.Count, 0);
        }
    }
}
