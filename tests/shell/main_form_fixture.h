#pragma once
// A started main window for shell tests: GlobalInit on a new TMainForm with
// the default serial interface disabled (tests bring their own interfaces),
// shown; GlobalDone afterwards. Instruments are added through their class
// registry, as the ribbon's menu items do.

#include "test_wait.h"

#include "core/uLossFlags.h"
#include "elements/uDWControls.h"
#include "elements/uTabBar.h"
#include "interfaces/uDWPort.h"
#include "shell/uMainForm.h"
#include "shell/uStartup.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

class StartedMainForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        new TMainForm;
        GlobalInit();
        for (TDWPort *p : TDWPort::PortList)
            p->SetDisabled(true);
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
