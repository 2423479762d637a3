// Instruments lying on one another are drawn on the edit page as they are
// stacked, whichever of them is selected: the user places one, drags it to
// (20, 20) and puts another over it at (0, 0) (a copy pasted with Ctrl+C,
// Ctrl+V, or a new instrument), then selects the lower one alone, the upper
// one alone, both, and none. What the window shows where they overlap is
// the upper one each time, as before any selection.

#include "main_form_fixture.h"
#include "test_wait.h"

#include "elements/uEditMode.h"
#include "elements/uSheet.h"

#include <QImage>
#include <QScreen>

#include <string>

namespace
{

struct TStackCase {
    const char *Lower;
    const char *Upper; // nullptr: a copy of the lower one, pasted
};

const TStackCase StackCases[] = {
    {"TDWNumericDisp", nullptr},          {"TDWRemoteLabel", nullptr},
    {"TDWNumericDisp", "TDWRemoteLabel"}, {"TDWRemoteLabel", "TDWNumericDisp"},
    {"TDWled", "TDWNumericDisp"},
};

class EditStacking : public StartedMainForm
{
protected:
    // What the window shows of a place of the current sheet once the
    // pictures the last paint asked for are taken.
    static QImage Shown(const QRect &place)
    {
        Settle(100);
        const QImage window = MainForm->screen()
                                  ->grabWindow(MainForm->winId())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        return window.copy(
            QRect(CurrentSheet->Surface()->mapTo(MainForm, place.topLeft()), place.size()));
    }

    // The user clicks the instrument at a point of it (sheet coordinates),
    // on what the window shows there; with Ctrl when `add`.
    static void ClickAt(const QPoint &onSheet, bool add = false)
    {
        QWidget *hit = CurrentSheet->Surface()->childAt(onSheet);
        ASSERT_NE(hit, nullptr);
        QTest::mouseClick(hit, Qt::LeftButton, add ? Qt::ControlModifier : Qt::KeyboardModifiers{},
                          hit->mapFrom(CurrentSheet->Surface(), onSheet));
    }

    // The user clicks the empty sheet far from the instruments.
    static void ClickEmptySheet()
    {
        auto *panel = qobject_cast<TEditPanel *>(CurrentSheet->EditPanel);
        ASSERT_NE(panel, nullptr);
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(400, 300));
        ASSERT_TRUE(TEditPanel::SelectedHandles().empty());
    }

    static std::vector<const TDWElement *> Selected()
    {
        std::vector<const TDWElement *> out;
        for (const TEditComp *h : TEditPanel::SelectedHandles())
            out.push_back(h->Element.data());
        return out;
    }
};

} // namespace

TEST_F(EditStacking, OverlapShowsTheUpperInstrumentInEverySelection)
{
    ClickTab(tabEdit);
    ASSERT_EQ(MainTabBar->TabIndex, tabEdit);
    for (const TStackCase &c : StackCases) {
        SCOPED_TRACE(std::string(c.Lower) + " under " + (c.Upper ? c.Upper : "its copy"));
        for (TDWElement *e : std::vector<TDWElement *>(CurrentSheet->Elements))
            delete e;

        auto *lower = Add<TDWElement>(c.Lower, "");
        ASSERT_NE(lower, nullptr);
        QApplication::processEvents();
        ASSERT_EQ(lower->pos(), QPoint(0, 0));
        // Dragged by its handle to (20, 20).
        TEditComp *h = EditHandleOf(lower);
        ASSERT_NE(h, nullptr);
        QTest::mousePress(h, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseMove(h, QPoint(23, 23));
        QTest::mouseRelease(h, Qt::LeftButton, {}, QPoint(3, 3));
        ASSERT_EQ(lower->pos(), QPoint(20, 20));

        if (c.Upper) {
            ASSERT_NE(Add<TDWElement>(c.Upper, ""), nullptr);
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        }
        ASSERT_EQ(CurrentSheet->Elements.size(), 2u);
        const TDWElement *upper = CurrentSheet->Elements.back();
        ASSERT_EQ(upper->pos(), QPoint(0, 0));
        const QRect overlap = lower->geometry() & upper->geometry();
        ASSERT_FALSE(overlap.isEmpty());
        // Where only the lower one lies, and where both do.
        const QPoint lowerOnly = lower->geometry().bottomRight() - QPoint(3, 3);
        const QPoint inOverlap = overlap.center();
        ASSERT_FALSE(upper->geometry().contains(lowerOnly));

        ASSERT_NO_FATAL_FAILURE(ClickEmptySheet());
        const QImage unselected = Shown(overlap);

        ASSERT_NO_FATAL_FAILURE(ClickAt(lowerOnly));
        ASSERT_EQ(Selected(), std::vector<const TDWElement *>{lower});
        EXPECT_TRUE(Shown(overlap) == unselected) << "the lower one selected alone";

        ASSERT_NO_FATAL_FAILURE(ClickAt(inOverlap, true));
        ASSERT_EQ(Selected(), (std::vector<const TDWElement *>{lower, upper}));
        EXPECT_TRUE(Shown(overlap) == unselected) << "both selected";

        ASSERT_NO_FATAL_FAILURE(ClickAt(inOverlap));
        ASSERT_EQ(Selected(), std::vector<const TDWElement *>{upper});
        EXPECT_TRUE(Shown(overlap) == unselected) << "the upper one selected alone";

        ASSERT_NO_FATAL_FAILURE(ClickEmptySheet());
        EXPECT_TRUE(Shown(overlap) == unselected) << "none selected again";
    }
}
