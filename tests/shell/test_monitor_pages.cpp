// The terminal and console pages inside the real main window: created by the
// start-up, driven by their ribbon controls, holding the console's project
// options.

#include "main_form_fixture.h"

#include "core/uTerminal.h"
#include "elements/uColorShapes.h"
#include "elements/uRibbonButton.h"
#include "elements/uTabBar.h"
#include "files/uProjectGeneral.h"
#include "interfaces/monitor/uCons.h"
#include "interfaces/monitor/uTerm.h"
#include "interfaces/monitor/uTermBox.h"
#include "interfaces/uDWPort.h"
#include "shell/uMainForm.h"
#include "shell/uMonitorPages.h"
#include "shell/uStartup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using MonitorPagesTest = StartedMainForm;

// Walks the global-init step list and notes where the terminal and console page initialisers sit.
// A step that is missing leaves its position at 0, so both checks then fail. The console page has
// to come directly after the terminal page.
TEST(MonitorPagesStartup, PagesComeAtTheirPlaceInTheStartUp)
{
    int terminal = 0, console = 0;
    for (const TStartupStep &s : StartupSteps(TStartupPhase::GlobalInit)) {
        if (s.Run == &InitTerminalPage)
            terminal = s.Position;
        if (s.Run == &InitConsolePage)
            console = s.Position;
    }
    EXPECT_EQ(terminal, 15);
    EXPECT_EQ(console, 16);
}

TEST_F(MonitorPagesTest, TerminalPageFollowsItsRibbonControls)
{
    ASSERT_TRUE(Term && MainForm->TerminalSheet);
    ASSERT_TRUE(Find<TColorShape>("StatusFrame"));
    EXPECT_EQ(Find<TColorShape>("StatusFrame")->PenColor(), 0xB4B4B4u);

    // Selecting the terminal tab has to make the terminal sheet visible. A fresh start holds only
    // the COM5 interface, so the port choice lists exactly one entry, numbered from 1.
    MainTabBar->SetTabIndex(tabTerminal);
    EXPECT_TRUE(MainForm->TerminalSheet->isVisible());
    EXPECT_EQ(MainForm->ComboPortChoice->count(), 1);
    EXPECT_TRUE(MainForm->ComboPortChoice->itemText(0).startsWith("1: COM5"));

    // Ticking the box switches the terminal on and also sets the monitor flag on the first port in
    // the port list.
    MainForm->CheckBox1->setChecked(true);
    EXPECT_TRUE(Term->Active.load());
    EXPECT_TRUE(TDWPort::PortList[0]->Monitor.load());
    EXPECT_EQ(Find<TColorShape>("StatusFrame")->PenColor(), 0x00FFFFu); // on, not connected
    // Disconnect brings the shared terminal back to its idle state, so the checks after it and
    // later tests do not start out connected.
    Terminal.Connect(); // no enabled interface: connected all the same
    EXPECT_EQ(Find<TColorShape>("StatusFrame")->PenColor(), 0x00FF00u);
    Terminal.Disconnect();

    // The clear button empties the box.
    Term->AddChar('A');
    // Update moves the queued character into the box, which is why the count reads 1 before the
    // clear button is emitted.
    Term->Update();
    EXPECT_EQ(Term->Box()->Count(), 1);
    emit MainForm->ButtonClear->clicked();
    EXPECT_EQ(Term->Box()->Count(), 0);

    // Unticking the box takes back both flags, and the frame returns to the pen colour it had when
    // the test began.
    MainForm->CheckBox1->setChecked(false);
    EXPECT_FALSE(TDWPort::PortList[0]->Monitor.load());
    EXPECT_EQ(Find<TColorShape>("StatusFrame")->PenColor(), 0xB4B4B4u);
}

TEST_F(MonitorPagesTest, ConsoleOptionsLiveWithTheConsole)
{
    ASSERT_TRUE(Cons && MainForm->ConsoleSheet);
    MainTabBar->SetTabIndex(tabConsole);
    EXPECT_TRUE(MainForm->ConsoleSheet->isVisible());

    // The option is set on the project settings singleton rather than on the widget. Both the
    // console and the ribbon check box have to follow it, so the settings object holds the state.
    TProjectGeneralSettings *g = TProjectGeneralSettings::Instance();
    g->SetConsoleActive(true);
    EXPECT_TRUE(Cons->Active.load());
    EXPECT_TRUE(MainForm->CheckBoxConsActive->isChecked());
    EXPECT_EQ(Find<TColorShape>("StatusFrame1")->PenColor(), 0x00FFFFu);
    // This goes the other way: ticking the recording box writes the option back into the project
    // settings.
    MainForm->CheckBoxConsRec->setChecked(true);
    EXPECT_TRUE(g->GetConsoleRecActive());
    EXPECT_EQ(Find<TColorShape>("StatusFrameConsRec")->PenColor(), 0x00FFFFu);
    MainForm->CheckBoxConsRec->setChecked(false);

    // The file name, the background colour and the font colour set on the project settings reach
    // the console and the colour swatches at once, without any further call.
    g->SetConsoleRecFile("mein.log");
    EXPECT_EQ(Cons->RecFileName, "mein.log");
    g->SetConsoleBackColor(0x102030);
    EXPECT_EQ(MainForm->ConsBackColor->BrushColor(), 0x102030u);
    EXPECT_EQ(Cons->BackColor(), 0x102030u);
    TDWFont f = g->GetConsoleFont();
    f.Color = 0x0000FF;
    g->SetConsoleFont(f);
    EXPECT_EQ(MainForm->ConsFontColor->BrushColor(), 0x0000FFu);

    // The clear button leaves one blank line.
    ASSERT_TRUE(Cons->Put("SHallo"));
    // Flush writes the buffered text out before the clear. After the clear the console holds a
    // single space, not an empty text.
    Cons->Flush();
    emit MainForm->ButtonClear1->clicked();
    EXPECT_EQ(Cons->Text(), " ");
}
