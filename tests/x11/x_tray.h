#pragma once
// Tray mode under the X session: a project with a tray icon in tray mode,
// trayer's place at the bottom right, what the window manager has made of
// a top-level window (seen from outside with xprop, and whether it holds),
// and the user's ticking
// of a tray icon's "Tray-Modus" box. Only the test thread uses it.

#include "test_wait.h"
#include "x_session.h"

#include "elements/uDWControls.h"
#include "elements/uEditMode.h"
#include "elements/uLangText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "elements/uTabBar.h"
#include "instruments/display/uDWTrayIcon.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

inline const std::string TrayProject = "DWSHEET\n"
                                       "name \"Tray\"\n"
                                       "DWTrayIcon\n"
                                       "source \"#5\"\n"
                                       "trayMode true\n"
                                       "position x=10 y=10\n";

// The tray at the bottom right, away from the main window.
inline const QStringList TrayPlace{"--edge",  "bottom",   "--align", "right",         "--widthtype",
                                   "request", "--height", "32",      "--SetDockType", "true"};

// What the window manager has made of a top-level window.
struct TWmView {
    QString State;       // WM_STATE: "Normal", "Iconic" or empty (withdrawn)
    bool Listed = false; // in the root's _NET_CLIENT_LIST (the task bar's list)
    // _NET_WM_STATE holds _NET_WM_STATE_SKIP_TASKBAR: the task bar leaves
    // the window out.
    bool OffTaskBar = false;
    bool Withdrawn() const { return State.isEmpty() && !Listed; }
    bool Shown() const { return State == QLatin1String("Normal") && Listed; }
};

// `window` as xprop takes it (decimal or hexadecimal).
inline TWmView WmView(const QString &window)
{
    TWmView v;
    const QString state = XSession::Run({"xprop", "-id", window, "WM_STATE"});
    const int at = state.indexOf(QLatin1String("window state: "));
    if (at >= 0)
        v.State = state.mid(at + 14).section('\n', 0, 0).trimmed();
    const QString list = XSession::Run({"xprop", "-root", "_NET_CLIENT_LIST"});
    const QString hex = QStringLiteral("0x%1").arg(window.toULongLong(nullptr, 0), 0, 16);
    v.Listed = list.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(hex)));
    v.OffTaskBar = XSession::Run({"xprop", "-id", window, "_NET_WM_STATE"})
                       .contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR"));
    return v;
}

inline std::string Describe(const TWmView &v)
{
    return "WM_STATE " + v.State.toStdString() + ", listed " + (v.Listed ? "yes" : "no") +
           ", skip task bar " + (v.OffTaskBar ? "yes" : "no");
}

// Waits until the window manager's view of the window meets `cond`, then
// checks that it still does a second later, once Qt and the window manager
// have settled; `view` is the last one seen.
inline bool ReachesAndHolds(const QString &window, const std::function<bool(const TWmView &)> &cond,
                            TWmView &view)
{
    if (!WaitUntil(
            [&] {
                view = WmView(window);
                return cond(view);
            },
            60000))
        return false;
    Settle(1000);
    view = WmView(window);
    return cond(view);
}

// A tray icon added on the edit page (tray mode off), the run page shown
// again; nullptr when it could not be made.
inline TDWTrayIcon *AddTrayIcon()
{
    QTest::mouseClick(MainTabBar->Tabs[tabEdit], Qt::LeftButton);
    if (MainTabBar->TabIndex != tabEdit)
        return nullptr;
    TDWElementClass *cls = FindElementClass(TDWTrayIcon::ClassName);
    auto *icon = cls ? dynamic_cast<TDWTrayIcon *>(ElemCreate(*cls)) : nullptr;
    QTest::mouseClick(MainTabBar->Tabs[tabRun], Qt::LeftButton);
    return icon;
}

// The user opens the edit tab, clicks the tray icon, ticks (or unticks) the
// box of its page's "Tray-Modus" row and goes back to the run tab.
inline void ClickTrayModeBox(TDWTrayIcon *icon)
{
    QTest::mouseClick(MainTabBar->Tabs[tabEdit], Qt::LeftButton);
    ASSERT_EQ(MainTabBar->TabIndex, tabEdit);
    auto *handle = qobject_cast<TEditComp *>(icon->EditComp);
    ASSERT_NE(handle, nullptr);
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_EQ(TPropertyEditor::BoundObject(), icon);
    ASSERT_TRUE(TPropertyEditor::Panel()->isVisible());
    // The row's caption in the language shown ("Tray-Modus" in German).
    const QString caption = LangText("udwtrayicon.straytraymodus");
    QCheckBox *box = nullptr;
    for (TEEEintrag *entry : TPropertyEditor::CurrentPage()->Entries)
        if (auto *row = dynamic_cast<TEEEAuswahlFeld *>(entry);
            row && row->isVisible() && row->Label->text() == caption)
            box = row->Check;
    ASSERT_NE(box, nullptr) << "no row Tray-Modus";
    ASSERT_TRUE(box->isVisible());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    QTest::mouseClick(MainTabBar->Tabs[tabRun], Qt::LeftButton);
    ASSERT_EQ(MainTabBar->TabIndex, tabRun);
}
