#pragma once
// A started main window for shell tests: GlobalInit on a new TMainForm with
// the default serial interface disabled (tests bring their own interfaces),
// shown; GlobalDone afterwards. Instruments are added through their class
// registry, as the ribbon's menu items do. StartedWithSettingsDir keeps the
// interfaces and gives the settings file a temporary folder; InitMainForm
// and ShowMainFormStarted serve fixtures that place the window themselves.

#include "test_wait.h"

#include "core/uLossFlags.h"
#include "elements/uDWControls.h"
#include "elements/uTabBar.h"
#include "files/uGlobalSettings.h"
#include "interfaces/uDWPort.h"
#include "shell/uMainForm.h"
#include "shell/uStartup.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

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

// A started main window that keeps its default interfaces, with a settings
// file of its own in a temporary folder. PlaceWindow sets its bounds before
// it is shown.
class StartedWithSettingsDir : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        TSettingLoad::FileNameOverride =
            Dir.filePath(QStringLiteral("dashwerk.settings")).toStdString();
        InitMainForm(false);
        PlaceWindow();
        ASSERT_NO_FATAL_FAILURE(ShowMainFormStarted());
    }
    void TearDown() override
    {
        GlobalDone();
        TDWPort::FreeAll();
        TSettingLoad::FileNameOverride.clear();
    }
    virtual void PlaceWindow() {}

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
        TDWElementClass *cls = FindElementClass(className);
        if (!cls)
            return nullptr;
        auto *e = static_cast<T *>(ElemCreate(*cls));
        e->SetSource(source);
        return e;
    }

    // The run page: every input compiled.
    static void RunPage() { MainTabBar->SetTabIndex(tabRun); }
};
