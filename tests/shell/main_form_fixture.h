#pragma once
// A started main window for shell tests: GlobalInit on a new TMainForm with
// the default serial interface disabled (tests bring their own interfaces),
// shown; GlobalDone afterwards. Instruments are added through their class
// registry, as the ribbon's menu items do. StartedWithSettingsDir gives the
// settings file a temporary folder; InitMainForm and ShowMainFormStarted
// serve fixtures that place the window themselves. The user's clicks on
// tabs, instruments, tick boxes, choice boxes and text fields are shared
// here, and what the window shows of a widget (InWindow, CoveredPixels). GUI
// thread only.

#include "test_wait.h"

#include "core/uLossFlags.h"
#include "elements/uDWControls.h"
#include "elements/uEditMode.h"
#include "elements/uIconButton.h"
#include "elements/uPropertyEditor.h"
#include "elements/uTabBar.h"
#include "files/uGlobalSettings.h"
#include "interfaces/uDWPort.h"
#include "shell/uMainForm.h"
#include "shell/uStartup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// A new main window after GlobalInit, as the program starts, not yet shown;
// its default serial interface disabled unless a test keeps it.
inline void InitMainForm(bool disableInterfaces = true)
{
    QApplication::setQuitOnLastWindowClosed(false);
    new TMainForm;
    GlobalInit();
    if (disableInterfaces)
        for (TDWPort *p : TDWPort::PortList)
            p->SetDisabled(true);
}

// Shows the main window and waits until it is exposed and the deferred
// second start-up step has run. Call through ASSERT_NO_FATAL_FAILURE.
inline void ShowMainFormStarted()
{
    MainForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
    ASSERT_TRUE(WaitUntil([] { return !TGlobal::SecondInitPending(); }));
}

// The user clicks the tab of the main tab bar; the caller checks where it
// led (a tab may refuse).
inline void ClickTab(int index)
{
    QTest::mouseClick(MainTabBar->Tabs.at(std::size_t(index)), Qt::LeftButton);
    QApplication::processEvents();
}

// The edit handle of an instrument (edit mode on).
inline TEditComp *EditHandleOf(const TDWElement *e)
{
    return qobject_cast<TEditComp *>(e->EditComp.data());
}

// The user clicks the instrument in edit mode: its page opens. Call through
// ASSERT_NO_FATAL_FAILURE.
inline void ClickInstrument(TDWElement *e)
{
    TEditComp *h = EditHandleOf(e);
    ASSERT_NE(h, nullptr);
    QTest::mouseClick(h, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_EQ(TPropertyEditor::BoundObject(), e);
    ASSERT_TRUE(TPropertyEditor::Panel()->isVisible());
    ASSERT_TRUE(MainForm->PanelProperties->isVisible());
}

// The user ticks (or clears) a box by clicking on it.
inline void Tick(QCheckBox *box)
{
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Picks an item of a choice box as the user does: opens it, arrows, Return.
// Call through ASSERT_NO_FATAL_FAILURE.
inline void Pick(QComboBox *box, int index)
{
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton);
    const Qt::Key key = index > box->currentIndex() ? Qt::Key_Down : Qt::Key_Up;
    for (int i = std::abs(index - box->currentIndex()); i > 0; --i)
        QTest::keyClick(QApplication::focusWidget(), key);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(box->currentIndex(), index);
}

// The user clicks into the field, selects what it holds, types and presses
// Return.
inline void TypeInto(QLineEdit *field, const QString &text)
{
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Extras > the item of the name (its object name), clicked in the menu.
// Call through ASSERT_NO_FATAL_FAILURE.
inline void ClickExtrasItem(const char *item)
{
    QTest::mouseClick(MainForm->IconButtonExtras, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return MainForm->Popup_Extras->isVisible(); }));
    QAction *action = MainForm->findChild<QAction *>(QString::fromLatin1(item));
    ASSERT_NE(action, nullptr) << item;
    QTest::mouseClick(MainForm->Popup_Extras, Qt::LeftButton, {},
                      MainForm->Popup_Extras->actionGeometry(action).center());
}

// The number of pure black pixels of a picture (a grab of a widget): an
// enabled caption paints some, a greyed one none.
inline int CountBlackPixels(const QImage &image)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == 0;
    return n;
}

// A new instrument of the class on the current sheet, reading `source`, as
// the ribbon's menu items make it; none for an unknown class.
inline TDWElement *NewInstrument(const char *className, const std::string &source)
{
    TDWElementClass *cls = FindElementClass(className);
    if (!cls)
        return nullptr;
    TDWElement *e = ElemCreate(*cls);
    e->SetSource(source);
    return e;
}

// A widget's bounds in the main window.
inline QRect InWindow(const QWidget *w)
{
    return QRect(w->mapTo(MainForm, QPoint(0, 0)), w->size());
}

// The part of a widget that another shown control covers: the number of
// pixels where the window, as it paints, differs from the widget painted
// alone.
inline int CoveredPixels(QWidget *w)
{
    const QImage alone = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage window =
        MainForm->grab(InWindow(w)).toImage().convertToFormat(QImage::Format_RGB32);
    int covered = 0;
    for (int y = 0; y < alone.height() && y < window.height(); ++y)
        for (int x = 0; x < alone.width() && x < window.width(); ++x)
            covered += alone.pixel(x, y) != window.pixel(x, y);
    return covered;
}

// A close ends the program as a signal does: it asks Qt to end every event
// loop. In the program main's loop ends then; in a test none runs, and Qt
// keeps the request, so every later loop of the process (a dialog's, in a
// test of another suite) would end at once. Running the application's loop
// once and ending it takes the request back: a new loop waits again.
inline void EndTheLoopTheCloseAskedToEnd()
{
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    (void)QCoreApplication::exec();
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&loop] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 7) << "an event loop still ends at once";
}

// A started main window with a settings file of its own in a temporary
// folder; it keeps its default interfaces unless KeepInterfaces says no.
// WriteSettings writes the file before the start, PlaceWindow sets the
// window's bounds before it is shown.
class StartedWithSettingsDir : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        TSettingLoad::FileNameOverride = SettingsPath().toStdString();
        WriteSettings();
        InitMainForm(!KeepInterfaces());
        PlaceWindow();
        ASSERT_NO_FATAL_FAILURE(ShowMainFormStarted());
    }
    void TearDown() override
    {
        if (MainForm)
            GlobalDone();
        TDWPort::FreeAll();
        TSettingLoad::FileNameOverride.clear();
    }
    // A settings file for the start (none by default).
    virtual void WriteSettings() {}
    virtual void PlaceWindow() {}
    virtual bool KeepInterfaces() const { return true; }

    QString SettingsPath() const { return Dir.filePath(QStringLiteral("dashwerk.settings")); }

    QTemporaryDir Dir;
};

class StartedMainForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMainForm();
        MainForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
    }
    void TearDown() override
    {
        if (!MainForm)
            return;
        GlobalDone();
        LossFlags.Reset();
    }

    template <class T> T *Find(const char *name)
    {
        return MainForm->findChild<T *>(QString::fromLatin1(name));
    }

    // A new instrument of the class on the current sheet, reading `source`.
    template <class T> static T *Add(const char *className, const std::string &source)
    {
        return static_cast<T *>(NewInstrument(className, source));
    }

    // The user clicks the run page's tab: every input compiled.
    static void RunPage() { ClickTab(tabRun); }
};
