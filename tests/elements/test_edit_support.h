/*
 * Supplies EditFixture, a sheet fixture that routes the edit panel's UI hooks into counters and
 * lists, switches edit mode on and hands tests the sheet's TEditPanel. SetUp runs in a fixed
 * order: TEditPanel::Init, hook installation, the base SheetFixture::SetUp, a fresh TCopyPaste,
 * edit mode on, then the panel lookup. TearDown undoes it in reverse, with the base teardown
 * before TEditPanel::Done. The static helpers create test instruments and send mouse and key
 * input, taking points in sheet coordinates and turning them into handle-local ones.
 */
#pragma once
// A sheet fixture with edit mode on, and mouse helpers that act on edit
// handles the way a user's gestures do.

#include "elements/uClipboard.h"
#include "elements/uEditMode.h"
#include "test_element_support.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <vector>

class EditFixture : public SheetFixture
{
protected:
    void SetUp() override
    {
        TEditPanel::Init();
        // Each hook only records the element or bumps a counter instead of opening real UI, so
        // tests can assert which element got a property page or context menu and how often.
        EditUiHooks.ShowPropertyPage = [this](TDWElement *e) { PagesShown.push_back(e); };
        EditUiHooks.ShowElementMenu = [this](TDWElement *e, const QPoint &) {
            ElementMenus.push_back(e);
        };
        EditUiHooks.ShowSheetMenu = [this](const QPoint &) { ++SheetMenus; };
        EditUiHooks.HideChannelTable = [this] { ++TableHides; };
        SheetHooks.HidePropertyEditor = [this] { ++EditorHides; };
        // The base setup runs only after the hooks are in place, so any hook call made while the
        // sheet is built is already recorded.
        SheetFixture::SetUp();
        CopyPaste = new TCopyPaste;
        // The panel is read only after edit mode is on; the ASSERT ends the test if the sheet's
        // EditPanel is not a TEditPanel.
        TEditPanel::SetEditMode(true);
        Panel = qobject_cast<TEditPanel *>(CurrentSheet->EditPanel);
        ASSERT_NE(Panel, nullptr);
    }

    void TearDown() override
    {
        // Base teardown first, while the edit panel still exists; TEditPanel::Done and the
        // copy/paste object go afterwards.
        SheetFixture::TearDown();
        TEditPanel::Done();
        SheetHooks.HidePropertyEditor = nullptr;
        delete CopyPaste;
        CopyPaste = nullptr;
    }

    // A test instrument (100 x 40) on the current sheet at (x, y).
    static TTestInstrument *Add(int x, int y, const std::string &name = {})
    {
        // TDWNumericDisp is registered with a constructor that makes a TTestInstrument, so the
        // static_cast holds; ElemCreate puts it on the current sheet at 100 x 40.
        auto *e = static_cast<TTestInstrument *>(ElemCreate(*FindElementClass("TDWNumericDisp")));
        e->SetLeft(x);
        e->SetTop(y);
        // An empty name keeps the instrument's default denom.
        if (!name.empty())
            e->SetDenom(name);
        return e;
    }

    static TEditComp *HandleOf(const TDWElement *e)
    {
        // Null when the element has no edit component or when it is not a TEditComp.
        return qobject_cast<TEditComp *>(e->EditComp.data());
    }

    // Mouse on a handle; points are given in sheet coordinates.
    static void Press(TEditComp *h, QPoint sheetPt, Qt::MouseButton b = Qt::LeftButton,
                      Qt::KeyboardModifiers m = {})
    {
        // Subtracting the handle's position makes the point handle-local, which matches sheet
        // coordinates only while the handle sits directly on the sheet's surface; handle at (50,
        // 20) and sheet point (60, 30) give local (10, 10).
        QTest::mousePress(h, b, m, sheetPt - h->pos());
    }
    static void MoveTo(TEditComp *h, QPoint sheetPt, Qt::MouseButtons bs = Qt::LeftButton,
                       Qt::KeyboardModifiers m = {})
    {
        const QPointF local(sheetPt - h->pos());
        // A hand-built QMouseEvent carries the held buttons bs and the modifiers into the move;
        // the event's own button is NoButton, as for any move.
        QMouseEvent ev(QEvent::MouseMove, local, h->mapToGlobal(local), Qt::NoButton, bs, m);
        QApplication::sendEvent(h, &ev);
    }
    static void Release(TEditComp *h, QPoint sheetPt, Qt::MouseButton b = Qt::LeftButton,
                        Qt::KeyboardModifiers m = {})
    {
        QTest::mouseRelease(h, b, m, sheetPt - h->pos());
    }
    // Press at `from`, move to `to`, release there.
    static void Drag(TEditComp *h, QPoint from, QPoint to, Qt::MouseButton b = Qt::LeftButton,
                     Qt::KeyboardModifiers m = {})
    {
        Press(h, from, b, m);
        // Only one move is sent between press and release, so the handle sees a single jump to
        // `to`, not a path.
        MoveTo(h, to, b, m);
        Release(h, to, b, m);
    }
    static void Key(int key, Qt::KeyboardModifiers m = {})
    {
        // Keys go to the current sheet widget, not to any handle.
        QTest::keyClick(CurrentSheet, Qt::Key(key), m);
    }

    TEditPanel *Panel = nullptr;
    // Elements passed to the property-page and element-menu hooks, in call order; the ints below
    // count sheet menus, channel-table hides and property-editor hides.
    std::vector<TDWElement *> PagesShown;
    std::vector<TDWElement *> ElementMenus;
    int SheetMenus = 0;
    int TableHides = 0;
    int EditorHides = 0;
};
