#pragma once
// The property editor opened by the user's click on an instrument in edit
// mode, as the user sees it: the instrument stays where it was on the screen
// and wholly in view (inside the window, inside the sheet's view, not under
// the editor's column, painted as it paints alone), and the sheet's scroll
// bars and tab strip stay whole and take clicks at both their ends. Shared
// by the window sizes of the shell tests and the maximised window of the X
// tests. GUI thread only.

#include "main_form_fixture.h"
#include "test_shots.h"
#include "test_wait.h"

#include "elements/uDWControls.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "elements/uSheet.h"
#include "shell/uLanguage.h"
#include "shell/uMainForm.h"
#include "shell/uSheetTabs.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace PanelPlace
{

// Where the user sees a widget: its top left corner on the screen.
inline QPoint OnScreen(const QWidget *w)
{
    return w->mapToGlobal(QPoint(0, 0));
}

inline std::string Text(const QRect &r)
{
    return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
           std::to_string(r.width()) + "x" + std::to_string(r.height()) + ")";
}

// The user clicks the window at `at` (window coordinates): the click goes to
// the topmost shown widget there. False when no widget takes it.
inline bool ClickWindowAt(QPoint at)
{
    QWidget *hit = MainForm->childAt(at);
    if (!hit)
        return false;
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(MainForm, at));
    QApplication::processEvents();
    return true;
}

// Whether a click of the window at `at` reaches `w` (or a part of it).
inline bool Reaches(const QWidget *w, QPoint at)
{
    const QWidget *hit = MainForm->childAt(at);
    return hit && (hit == w || w->isAncestorOf(hit));
}

// The sheet's scroll bars (those shown) and its tab strip are whole, nothing
// covers them, and a click near each of their ends reaches them.
inline void ExpectSheetControlsUsable()
{
    QWidget *const parts[] = {CurrentSheet->horizontalScrollBar(),
                              CurrentSheet->verticalScrollBar(), SheetTabs};
    for (QWidget *w : parts) {
        if (!w->isVisible())
            continue;
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_EQ(CoveredPixels(w), 0);
        const QRect r = InWindow(w);
        EXPECT_TRUE(MainForm->rect().contains(r)) << Text(r);
        const QPoint mid = r.center();
        for (const QPoint at : {QPoint(r.left() + 3, mid.y()), QPoint(r.right() - 3, mid.y()),
                                QPoint(mid.x(), r.top() + 3), QPoint(mid.x(), r.bottom() - 3)})
            EXPECT_TRUE(Reaches(w, at)) << at.x() << "," << at.y();
    }
}

// The user clicks the instrument: its page opens on the side given, and the
// instrument is where it was on the screen and wholly in view.
inline void ClickAndExpectInView(TDWElement *e, bool dockRight)
{
    Settle(50);
    const QPoint before = OnScreen(e);
    ASSERT_NO_FATAL_FAILURE(ClickInstrument(e));
    // The scroll bars follow a new size of the sheet on a queued call.
    Settle(100);
    EXPECT_EQ(TPropertyEditor::DockedRight(), dockRight);
    EXPECT_EQ(Text(QRect(OnScreen(e), e->size())), Text(QRect(before, e->size())))
        << "the sheet moved under the mouse";

    const QRect inWindow = InWindow(e);
    EXPECT_TRUE(MainForm->rect().contains(inWindow)) << Text(inWindow);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QRect onScreen(OnScreen(e), e->size());
        EXPECT_TRUE(MainForm->screen()->geometry().contains(onScreen)) << Text(onScreen);
    }
    QWidget *view = CurrentSheet->viewport();
    const QRect inView(e->mapTo(view, QPoint(0, 0)), e->size());
    EXPECT_TRUE(view->rect().contains(inView)) << Text(inView) << " in " << Text(view->rect());
    const QRect column = InWindow(MainForm->PanelProperties);
    EXPECT_FALSE(inWindow.intersects(column)) << Text(inWindow) << " under " << Text(column);
    EXPECT_EQ(CoveredPixels(EditHandleOf(e)), 0);
    ExpectSheetControlsUsable();
}

// The field of the instrument's X position on its page, shown in the editor.
inline QLineEdit *PositionXField(const TDWElement *e)
{
    for (TEEEintrag *entry : TPropertyEditor::CurrentPage()->Entries)
        if (auto *pair = dynamic_cast<TEEEPaarFeld *>(entry);
            pair && pair->isVisible() && pair->Field1->text() == QString::number(e->GetLeft()))
            return pair->Field1;
    return nullptr;
}

// A button (300 x 100 unless given) at `at` on the current sheet.
inline TDWElement *PlaceButton(QPoint at, const std::string &source, QSize size = {300, 100})
{
    TDWElement *e = NewInstrument("TDWButton", source);
    if (!e)
        return nullptr;
    e->SetLeft(at.x());
    e->SetTop(at.y());
    e->SetWidth(size.width());
    e->SetHeight(size.height());
    return e;
}

// Saves the window as `<name>.png` in the screenshot folder, when one is
// asked for.
inline void Shot(const QString &name)
{
    const QString dir = ShotDir();
    if (dir.isEmpty())
        return;
    Settle(50);
    EXPECT_TRUE(MainForm->grab().save(QStringLiteral("%1/%2.png").arg(dir, name)));
}

// On the edit page: a button `low` whose bottom lies where a horizontal
// scroll bar of the sheet would lie, and a wide one `far` further right
// that fits the sheet's view, but would not fit it narrowed by a column at
// the right. The user clicks the low one: the editor docks right and the
// instrument stays wholly in view, with no scroll bar over it; then the
// far one (the editor docks left) and the low one again.
inline void RunLowScenario(QRect low, QRect far)
{
    ClickTab(tabEdit);
    ASSERT_EQ(MainTabBar->TabIndex, tabEdit);
    TDWElement *wide = PlaceButton(far.topLeft(), "#1", far.size());
    TDWElement *bottom = PlaceButton(low.topLeft(), "#2", low.size());
    ASSERT_TRUE(wide && bottom);
    Settle(100);
    // The case is what it is meant to be: both wholly in the view, which
    // shows no horizontal scroll bar; the low one ends within a scroll
    // bar's height of the view's bottom; the wide one ends where a column
    // at the right would lie.
    QWidget *view = CurrentSheet->viewport();
    QScrollBar *bar = CurrentSheet->horizontalScrollBar();
    ASSERT_FALSE(bar->isVisible());
    const QRect lowInView(bottom->mapTo(view, QPoint(0, 0)), bottom->size());
    const QRect farInView(wide->mapTo(view, QPoint(0, 0)), wide->size());
    ASSERT_TRUE(view->rect().contains(lowInView))
        << Text(lowInView) << " in " << Text(view->rect());
    ASSERT_TRUE(view->rect().contains(farInView))
        << Text(farInView) << " in " << Text(view->rect());
    ASSERT_GT(lowInView.bottom(), view->height() - bar->sizeHint().height())
        << Text(lowInView) << " in " << Text(view->rect());
    ASSERT_GT(farInView.right(), view->width() - PropertyPanelWidth);
    {
        SCOPED_TRACE("low, at the left");
        ASSERT_NO_FATAL_FAILURE(ClickAndExpectInView(bottom, true));
        EXPECT_FALSE(bar->isVisible());
    }
    {
        SCOPED_TRACE("wide, further right");
        ASSERT_NO_FATAL_FAILURE(ClickAndExpectInView(wide, false));
    }
    {
        SCOPED_TRACE("low again");
        ASSERT_NO_FATAL_FAILURE(ClickAndExpectInView(bottom, true));
        EXPECT_FALSE(bar->isVisible());
    }
}

// On the edit page: a button near the window's right edge at `nearRight`
// (a right-docked column would cover it) and one at the left, clicked in
// turn; the first moved on its page while the editor lies at the left; then the user scrolls with
// the horizontal scroll bar to a far button at the right end of the sheet (the editor closed) and
// clicks it and the one the scroll brought to the view's left edge; last, the scroll bar's left end
// still scrolls back while the editor lies at the left. Screenshots of both sides in German and
// English are named
// `<shots>_<language>_<side>.png`, the one docked left over the scrolled
// sheet `<shots>_de_scrolled_left.png`.
inline void RunScenario(QPoint nearRight, const QString &shots)
{
    ClickTab(tabEdit);
    ASSERT_EQ(MainTabBar->TabIndex, tabEdit);
    TDWElement *right = PlaceButton(nearRight, "#1");
    TDWElement *left = PlaceButton(QPoint(40, 40), "#2");
    ASSERT_TRUE(right && left);
    const int width = MainForm->width();
    ASSERT_GT(right->GetLeft(), 400);
    ASSERT_GT(right->GetLeft() + right->GetWidth(), width - 400);
    ASSERT_LE(right->GetLeft() + right->GetWidth(), width - 20);

    {
        SCOPED_TRACE("near the right edge");
        ASSERT_NO_FATAL_FAILURE(ClickAndExpectInView(right, false));
    }
    {
        SCOPED_TRACE("at the left");
        ASSERT_NO_FATAL_FAILURE(ClickAndExpectInView(left, true));
    }
    {
        SCOPED_TRACE("near the right edge again");
        ASSERT_NO_FATAL_FAILURE(ClickAndExpectInView(right, false));
    }
    {
        // The user moves it far to the right on its page: the horizontal
        // scroll bar shows, and the column ends above it; moved back, the
        // bar goes and the column reaches down to the tab strip again.
        SCOPED_TRACE("moved on its page while the editor lies at the left");
        QLineEdit *x = PositionXField(right);
        ASSERT_NE(x, nullptr);
        QWidget *view = CurrentSheet->viewport();
        QScrollBar *bar = CurrentSheet->horizontalScrollBar();
        ASSERT_FALSE(bar->isVisible());
        ASSERT_NO_FATAL_FAILURE(TypeInto(x, QString::number(2 * width)));
        ASSERT_TRUE(WaitUntil([bar] { return bar->isVisible(); }));
        Settle(50);
        EXPECT_EQ(InWindow(MainForm->PanelProperties).bottom(), InWindow(bar).top() - 1);
        ExpectSheetControlsUsable();
        ASSERT_NO_FATAL_FAILURE(TypeInto(x, QString::number(nearRight.x())));
        ASSERT_TRUE(WaitUntil([bar] { return !bar->isVisible(); }));
        Settle(50);
        EXPECT_EQ(InWindow(MainForm->PanelProperties).bottom(), InWindow(view).bottom());
        EXPECT_EQ(InWindow(view).bottom() + 1, InWindow(SheetTabs).top());
        ExpectSheetControlsUsable();
        ASSERT_EQ(right->GetLeft(), nearRight.x());
    }
    if (!ShotDir().isEmpty()) {
        for (const char *language : {"de", "en"}) {
            ASSERT_TRUE(TLanguage::SetLanguage(language));
            const QString name = shots + QLatin1Char('_') + QLatin1String(language);
            ASSERT_NO_FATAL_FAILURE(ClickAndExpectInView(right, false));
            Shot(name + QStringLiteral("_left"));
            ASSERT_NO_FATAL_FAILURE(ClickAndExpectInView(left, true));
            Shot(name + QStringLiteral("_right"));
        }
        ASSERT_TRUE(TLanguage::SetLanguage("de"));
    }

    // The user closes the editor with a click on the empty sheet, then
    // scrolls far to the right.
    QWidget *view = CurrentSheet->viewport();
    ASSERT_TRUE(ClickWindowAt(view->mapTo(MainForm, QPoint(view->width() - 10, 8))));
    ASSERT_TRUE(MainForm->PanelProperties->isHidden());
    TDWElement *far = PlaceButton(QPoint(3 * width, 60), "#3");
    ASSERT_NE(far, nullptr);
    QScrollBar *bar = CurrentSheet->horizontalScrollBar();
    ASSERT_TRUE(WaitUntil([bar] { return bar->isVisible() && bar->maximum() > 0; }));
    // This one comes to the view's left edge when the sheet is scrolled to
    // its end: a left-docked column would cover it.
    const int viewWidth = view->width();
    TDWElement *scrolledLeft =
        PlaceButton(QPoint(far->GetLeft() + far->GetWidth() - viewWidth + 60, 240), "#4");
    ASSERT_NE(scrolledLeft, nullptr);
    // The user clicks the scroll bar right of its slider until it is at its end.
    const QRect barInWindow = InWindow(bar);
    const QPoint pageRight(barInWindow.right() - barInWindow.height() - 4,
                           barInWindow.center().y());
    for (int i = 0; i < 20 && bar->value() < bar->maximum(); ++i)
        ASSERT_TRUE(ClickWindowAt(pageRight));
    ASSERT_EQ(bar->value(), bar->maximum());
    ASSERT_EQ(scrolledLeft->mapTo(view, QPoint(0, 0)).x(), 60);
    {
        SCOPED_TRACE("far, scrolled to, at the view's right");
        ASSERT_NO_FATAL_FAILURE(ClickAndExpectInView(far, false));
    }
    {
        SCOPED_TRACE("far, scrolled to, at the view's left");
        ASSERT_NO_FATAL_FAILURE(ClickAndExpectInView(scrolledLeft, true));
    }
    {
        SCOPED_TRACE("far, scrolled to, at the view's right again");
        ASSERT_NO_FATAL_FAILURE(ClickAndExpectInView(far, false));
    }
    Shot(shots + QStringLiteral("_de_scrolled_left"));

    // The editor lies at the left: the scroll bar's left arrow scrolls back.
    const int scrolled = bar->value();
    ASSERT_TRUE(ClickWindowAt(QPoint(InWindow(bar).left() + 3, InWindow(bar).center().y())));
    EXPECT_LT(bar->value(), scrolled);
}

} // namespace PanelPlace
