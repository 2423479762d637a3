// A close of the main window ends the program at once, as a termination
// signal does, whatever the moment: connected and at rest, or while a sheet
// tab's instruments are shown in steps. What a close does is done (the hub
// disconnected, so the recorder's and the console's files hold what came
// and are closed; the settings file written), and nothing more: the window
// is not hidden widget by widget and no instrument is taken apart; the
// event loop ends and main ends the process (ExitAfterEndAtOnce).
//
// The user connects over UDP to a peer of the test on 127.0.0.1 and sends
// values for the recorder and the console; the window's close then comes as
// the window system sends it (QWidget::close on the main window).

#include "main_form_fixture.h"
#include "test_files.h"
#include "test_loopback.h"

#include "core/uHubHooks.h"
#include "core/uTerminal.h"
#include "elements/uRibbonButton.h"
#include "elements/uSheet.h"
#include "files/uFileLoad.h"
#include "interfaces/monitor/uCons.h"
#include "shell/uProjectCommands.h"
#include "shell/uSheetTabs.h"

#include <QFile>
#include <QPointer>

#include <algorithm>
#include <string>

namespace
{

// LEDs on the second sheet: enough that their show takes several steps
// (a step lasts about 25 ms) on any machine.
constexpr int SecondSheetLeds = 12000;

class CloseAtOnce : public StartedWithSettingsDir
{
protected:
    bool KeepInterfaces() const override { return false; }

    void TearDown() override
    {
        TFileHandling::Dialogs = TFileHandling::StandardDialogs();
        StartedWithSettingsDir::TearDown();
        EndTheLoopTheCloseAskedToEnd();
    }

    // The project with the UDP interface, console recording into
    // "cons.txt", a recorder of #5 into "rec.csv", and a second sheet of
    // LEDs; opened, on the run page, connected.
    void OpenAndConnect()
    {
        ASSERT_GT(Peer.Port(), 0);
        LocalPort = FreeLoopbackPort(SOCK_DGRAM);
        ASSERT_GT(LocalPort, 0);
        std::string text = "DWGENERAL\nversion \"V1.6\"\n"
                           "consoleActive true\nconsoleRecActive true\n"
                           "consoleRecFile \"cons.txt\"\n" +
                           UdpInterfaceSection(LocalPort, Peer.Port()) +
                           "DWSHEET\nname \"Eins\"\n"
                           "DWFILEREC\nsource \"#5\"\nfile \"rec.csv\"\ncsvfile true\n"
                           "DWSHEET\nname \"Zwei\"\n";
        for (int i = 0; i < SecondSheetLeds; ++i)
            text += "DWLED\nsource \"#1\"\nposition x=" + std::to_string(i % 60 * 12) +
                    " y=" + std::to_string(i / 60 * 12) + "\nsize x=10 y=10\n";
        const QString file = Dir.filePath(QStringLiteral("p.dash"));
        WriteFile(file, text);
        TFileHandling::Dialogs.OpenFile = [file](const QString &, const std::string &) {
            return file.toStdString();
        };
        QTest::mouseClick(MainForm->IconButtonOeffnen, Qt::LeftButton);
        ASSERT_EQ(SheetList.size(), 2u);
        ClickTab(tabRun);
        QTest::mouseClick(MainForm->ButtonConnect, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([] { return Terminal.Connected.load(); }));
        // A row for the recorder, then a text for the console; the console
        // shows the text once both came.
        ASSERT_TRUE(Peer.SendTo(LocalPort, "#5F42;"));
        ASSERT_TRUE(Peer.SendTo(LocalPort, "#0SAngekommen;"));
        ASSERT_TRUE(WaitUntil([] { return Cons && Cons->Text().contains(u"Angekommen"); }));
    }

    // The close ended the program at once: the event loop is asked to end
    // as after a signal, the window was not hidden and the instruments are
    // all there; the hub is disconnected, both recordings hold what came
    // and are closed, the settings file was written.
    void ExpectEndedAtOnce(const QPointer<QWidget> &someLed)
    {
        EXPECT_TRUE(EndedAtOnce()) << "the close took the slow way";
        EXPECT_TRUE(TerminationRequested.load());
        EXPECT_TRUE(MainForm->isVisible()) << "the window was hidden widget by widget";
        EXPECT_FALSE(someLed.isNull()) << "the instruments were taken apart";
        EXPECT_FALSE(Terminal.Connected.load());
        EXPECT_EQ(Terminal.TransmitThread, nullptr);
        ASSERT_NE(Cons, nullptr);
        EXPECT_FALSE(Cons->Recording) << "the console's file is still open";
        EXPECT_NE(ReadAll(QStringLiteral("cons.txt")).find("Angekommen"), std::string::npos);
        const std::string rows = ReadAll(QStringLiteral("rec.csv"));
        EXPECT_NE(rows.find("42"), std::string::npos) << rows;
        EXPECT_NE(ReadAll(QStringLiteral("dashwerk.settings")).find("p.dash"), std::string::npos)
            << "the settings were not written";
    }

    std::string ReadAll(const QString &name) const
    {
        QFile f(Dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll().toStdString();
    }

    UdpPeer Peer;
    int LocalPort = 0;
};

TEST_F(CloseAtOnce, ConnectedAndAtRest)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndConnect());
    TSheet *second = SheetList.at(1);
    const QPointer<QWidget> led(second->Elements.front());

    MainForm->close();
    ExpectEndedAtOnce(led);
}

TEST_F(CloseAtOnce, DuringASheetTabsShowInSteps)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndConnect());
    TSheet *second = SheetList.at(1);
    const QPointer<QWidget> led(second->Elements.front());
    const auto someStillHidden = [second] {
        return std::any_of(second->Elements.begin(), second->Elements.end(),
                           [](const TDWElement *e) { return e->isHidden(); });
    };

    // The close comes with a pass of the event loop between the steps of the
    // second sheet's show, while some of its LEDs are not shown yet.
    const auto pass = HubHooks.ProcessEvents;
    bool closed = false;
    HubHooks.ProcessEvents = [&] {
        if (!closed && second->isVisible() && someStillHidden()) {
            closed = true;
            MainForm->close();
        }
        pass();
    };
    QTest::mouseClick(SheetTabs->Tabs.at(1), Qt::LeftButton, {}, QPoint(20, 10));
    HubHooks.ProcessEvents = pass;
    ASSERT_TRUE(closed) << "the show ended before the close came";
    EXPECT_TRUE(someStillHidden()) << "the show went on after the close";
    ExpectEndedAtOnce(led);
}

} // namespace
