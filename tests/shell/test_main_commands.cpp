// The main window's own commands: the receive and send simulations, the value
// reset (also while connected over loopback), the help buttons and where the
// group menus open.

#include "main_form_fixture.h"
#include "test_loopback.h"

#include "core/uTerminal.h"
#include "elements/uIconButton.h"
#include "elements/uSheet.h"
#include "elements/uLangText.h"
#include "elements/uRibbonButton.h"
#include "elements/uSendAnimation.h"
#include "instruments/display/uDWNumericDisp.h"
#include "instruments/display/uDWRemoteLabel.h"
#include "interfaces/uTCPServerPort.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uMainCommands.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>

namespace
{

// A plain TCP client on 127.0.0.1 that collects what the server sends.
class LoopbackClient
{
public:
    ~LoopbackClient()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    bool Connect(int port)
    {
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Loopback(port);
        return FFd >= 0 && ::connect(FFd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    }
    bool Send(const std::string &s)
    {
        return ::send(FFd, s.data(), s.size(), 0) == ssize_t(s.size());
    }
    // Reads what has arrived within ms.
    void Read(int ms)
    {
        char buf[512];
        while (Readable(FFd, ms)) {
            const ssize_t n = ::recv(FFd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            Got.append(buf, std::size_t(n));
            ms = 0;
        }
    }
    std::string Got;

private:
    int FFd = -1;
};

class MainCommandsTest : public StartedMainForm
{
protected:
    static std::size_t Flashes(QWidget *strip) { return strip->findChildren<TAnim *>().size(); }
    static QString Shown(TDWNumericDisp *d, double v)
    {
        return QString::fromStdString(d->ValueText(v));
    }

    // A TCP server interface on a free loopback port, enabled.
    TTCPServer *AddServer()
    {
        TTCPServer *server = TTCPServer::PortCreate();
        server->Ip = "127.0.0.1";
        Port = FreeLoopbackPort(SOCK_STREAM);
        server->Port = std::to_string(Port);
        return server;
    }
    int Port = 0;
};

} // namespace

TEST_F(MainCommandsTest, ReceiveSimulationWhileDisconnected)
{
    // No reader: the value is stored, the flash is red.
    EXPECT_EQ(MainCommands::SimulateReceive("#1F10;"), SendResultNotCompiled);
    EXPECT_EQ(Terminal.Channels[1].Value, 10);

    auto *one = Add<TDWNumericDisp>("TDWNumericDisp", "#1");
    auto *sum = Add<TDWNumericDisp>("TDWNumericDisp", "#1+#2");
    ASSERT_TRUE(one && sum);
    RunPage();
    ASSERT_TRUE(one->CompiledOk && sum->CompiledOk);

    // A reader: green, and the value shows at once without the refresh timer.
    EXPECT_EQ(MainCommands::SimulateReceive("#1F10;"), SendResultAccepted);
    EXPECT_EQ(one->ValueLabel->text(), Shown(one, 10));
    EXPECT_EQ(sum->ValueLabel->text(), Shown(sum, 10));

    // "/" before "#" stores without evaluating; the next frame evaluates with
    // the stored value.
    EXPECT_EQ(MainCommands::SimulateReceive("/#1F20;"), SendResultNotCompiled);
    EXPECT_EQ(Terminal.Channels[1].Value, 20);
    EXPECT_EQ(sum->ValueLabel->text(), Shown(sum, 10));
    EXPECT_EQ(MainCommands::SimulateReceive("#2F0;"), SendResultAccepted);
    EXPECT_EQ(sum->ValueLabel->text(), Shown(sum, 20));

    // Text before the "#" is skipped; a text without "#" or far too long is
    // refused without harm.
    EXPECT_EQ(MainCommands::SimulateReceive("xx#1F7;"), SendResultAccepted);
    EXPECT_EQ(Terminal.Channels[1].Value, 7);
    EXPECT_EQ(MainCommands::SimulateReceive("1F8;"), SendResultNotCompiled);
    EXPECT_EQ(MainCommands::SimulateReceive("#1F" + QString(400, '9') + ";"),
              SendResultNotCompiled);
    EXPECT_EQ(Terminal.Channels[1].Value, 7);

    // Enter in the field runs it and flashes the strip.
    MainForm->EditSimulateRecv->setText("#1F3;");
    QTest::keyClick(MainForm->EditSimulateRecv, Qt::Key_Return);
    EXPECT_EQ(Terminal.Channels[1].Value, 3);
    EXPECT_EQ(one->ValueLabel->text(), Shown(one, 3));
    EXPECT_EQ(Flashes(MainForm->PanelRecvSimu), 1u);
}

TEST_F(MainCommandsTest, SendSimulationQueuesTheTextUnchangedAsChannelOne)
{
    TTCPServer *server = AddServer();
    ASSERT_NE(Port, 0);

    // Disconnected: yellow, nothing queued.
    EXPECT_EQ(MainCommands::SimulateSend("#25STest;"), SendResultNotSent);
    EXPECT_EQ(Terminal.SendQueue.PendingCount(), 0);

    MainForm->ButtonConnectClick();
    ASSERT_TRUE(Terminal.Connected.load());
    LoopbackClient client;
    ASSERT_TRUE(client.Connect(Port));
    ASSERT_TRUE(WaitUntil([&] { return server->ClientCount() == 1; }));

    // The default text of the field, through its button.
    QTest::mouseClick(MainForm->ButtonValReset2, Qt::LeftButton);
    EXPECT_EQ(Flashes(MainForm->PanelSendSimu), 1u);
    ASSERT_TRUE(WaitUntil([&] {
        client.Read(10);
        return client.Got.size() >= 9;
    }));
    Settle(100);
    client.Read(0);
    EXPECT_EQ(client.Got, "#25STest;");
    EXPECT_EQ(MainCommands::SimulateSend("kein Befehl"), SendResultAccepted);
    ASSERT_TRUE(WaitUntil([&] {
        client.Read(10);
        return client.Got == "#25STest;kein Befehl";
    })) << client.Got;
    Terminal.Disconnect();
}

TEST_F(MainCommandsTest, ValueResetWhileConnectedRestartsEverything)
{
    TTCPServer *server = AddServer();
    auto *disp = Add<TDWNumericDisp>("TDWNumericDisp", "#1");
    auto *counter = Add<TDWNumericDisp>("TDWNumericDisp", "#4*0+count()");
    auto *label = Add<TDWRemoteLabel>("TDWRemoteLabel", "#3");
    ASSERT_TRUE(disp && counter && label);
    label->SetInitVal("bereit");
    RunPage();
    MainForm->ButtonConnectClick();
    ASSERT_TRUE(Terminal.Connected.load());
    LoopbackClient client;
    ASSERT_TRUE(client.Connect(Port));
    ASSERT_TRUE(WaitUntil([&] { return server->ClientCount() == 1; }));

    ASSERT_TRUE(client.Send("#1F5;#3SHallo;#4F1;#4F1;#4F1;"));
    ASSERT_TRUE(WaitUntil([&] {
        return disp->ValueLabel->text() == Shown(disp, 5) && label->TextLabel->text() == "Hallo" &&
               counter->GetValue() == 3;
    }));
    LossFlags.SignalRecvLoss();
    LossFlags.Refresh();
    ASSERT_TRUE(MainForm->LabelNotifyRecvLoss->isEnabled());

    QTest::mouseClick(MainForm->ButtonValReset, Qt::LeftButton);
    EXPECT_TRUE(Terminal.Connected.load());
    EXPECT_EQ(Terminal.Channels[1].Value, 0);
    EXPECT_EQ(Terminal.Channels[4].Value, 0);
    EXPECT_EQ(disp->ValueLabel->text(), Shown(disp, 0));
    EXPECT_EQ(label->TextLabel->text(), "bereit");
    EXPECT_FALSE(MainForm->LabelNotifyRecvLoss->isEnabled());

    // The memory function starts again from the beginning.
    ASSERT_TRUE(client.Send("#4F1;"));
    ASSERT_TRUE(WaitUntil([&] { return counter->GetValue() == 1; })) << counter->GetValue();
    Terminal.Disconnect();
}

TEST_F(MainCommandsTest, HelpButtonsShowTheirPageText)
{
    const struct {
        TRibbonButton *Button;
        const char *Key;
    } cases[] = {{MainForm->ButtonHelpCons, "ulangstrings.shelpcons"},
                 {MainForm->ButtonHelpTerm, "ulangstrings.shelpterm"},
                 {MainForm->ButtonHelpInterf, "ulangstrings.shelpinterf"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Key);
        QString title, text;
        QTimer::singleShot(50, [&] {
            title = ModalFormManager->TitleLabel->text();
            text = ModalFormManager->MessageText->toPlainText();
            ModalFormManager->OkClick();
        });
        QTest::mouseClick(c.Button, Qt::LeftButton); // returns once closed
        EXPECT_EQ(title, "Hilfe");
        EXPECT_FALSE(text.isEmpty());
        EXPECT_EQ(text, LangText(c.Key));
    }
}

TEST_F(MainCommandsTest, GroupMenusOpenTwoPixelsBelowTheirButton)
{
    // Small enough that no menu meets the screen's edge.
    MainForm->move(0, 0);
    MainForm->resize(700, 400);
    QTest::mouseClick(MainForm->ButtonInstAD, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return MainForm->Popup_AnalogDigital->isVisible(); }));
    const QPoint below =
        MainForm->ButtonInstAD->mapToGlobal(QPoint(0, MainForm->ButtonInstAD->height() + 2));
    EXPECT_EQ(MainForm->Popup_AnalogDigital->pos(), below);
    MainForm->Popup_AnalogDigital->close();

    // Extras: right edges aligned.
    QTest::mouseClick(MainForm->IconButtonExtras, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return MainForm->Popup_Extras->isVisible(); }));
    const QPoint right = MainForm->IconButtonExtras->mapToGlobal(
        QPoint(MainForm->IconButtonExtras->width(), MainForm->IconButtonExtras->height() + 2));
    const QRect menu = MainForm->Popup_Extras->geometry();
    EXPECT_EQ(menu.top(), right.y());
    EXPECT_EQ(menu.left() + menu.width(), right.x());
    MainForm->Popup_Extras->close();
}

// "Werte löschen" on many instruments: each is set back once, with the
// shown sheet's updates held, in more than one step with event passes
// between them (each instrument here takes a millisecond: 64 fill a step).
TEST_F(MainCommandsTest, ValueResetOfManyInstrumentsRunsInStepsWithTheUpdatesHeld)
{
    int passes = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&passes] { ++passes; });
    class TSlowReset : public TDWElement
    {
    public:
        TSlowReset(QWidget *owner, const int &passes) : TDWElement(owner), FPasses(passes) {}
        std::vector<int> ResetAt;
        bool HeldEachTime = true;
        void ResetToInit() override
        {
            TDWElement::ResetToInit();
            QThread::msleep(1);
            ResetAt.push_back(FPasses);
            HeldEachTime = HeldEachTime && !CurrentSheet->Surface()->updatesEnabled();
        }

    private:
        const int &FPasses;
    };
    std::vector<TSlowReset *> slow;
    for (int i = 0; i < 150; ++i) {
        auto *e = new TSlowReset(CurrentSheet, passes);
        e->setGeometry(i % 10 * 20, i / 10 * 20, 10, 10);
        e->show();
        slow.push_back(e);
    }
    RunPage();
    ASSERT_TRUE(CurrentSheet->isVisible());
    ticker.start();
    QTest::mouseClick(MainForm->ButtonValReset, Qt::LeftButton);
    ticker.stop();
    for (const TSlowReset *e : slow) {
        ASSERT_EQ(e->ResetAt.size(), 1u);
        EXPECT_TRUE(e->HeldEachTime);
    }
    EXPECT_GE(slow.back()->ResetAt.front() - slow.front()->ResetAt.front(), 2)
        << "the instruments were set back in one piece";
    EXPECT_TRUE(WaitUntil([] { return CurrentSheet->Surface()->updatesEnabled(); }));
}
