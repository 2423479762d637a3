#pragma once
// The main window of the X tests in this process: started as the program
// starts (GlobalInit, its serial interface disabled, the second start-up
// step done) on the X session, at the bounds the fixture gives, with a
// settings file of its own in a temporary folder (never the one beside the
// test binary). Skipped without an X server. Only the test thread uses it.

#include "x_session.h"

#include "shell/main_form_fixture.h"

#include "files/uGlobalSettings.h"
#include "shell/uMainForm.h"
#include "shell/uStartup.h"

#include <QRect>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class XStartedMainForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_X_SERVER();
        ASSERT_TRUE(Dir.isValid());
        TSettingLoad::FileNameOverride = SettingsPath().toStdString();
        InitMainForm();
        MainForm->setGeometry(Bounds());
        ASSERT_NO_FATAL_FAILURE(ShowMainFormStarted());
    }
    void TearDown() override
    {
        if (MainForm)
            GlobalDone();
        TSettingLoad::FileNameOverride.clear();
    }
    // The window's bounds before it is shown.
    virtual QRect Bounds() const = 0;

    QString SettingsPath() const { return Dir.filePath(QStringLiteral("dashwerk.settings")); }

    QTemporaryDir Dir;
};
