// Text from outside in the real main window: texts received over UDP on
// 127.0.0.1, texts of a project file and texts the user types are shown as
// they stand, never as markup: the remote label, the numeric display, the
// console instrument, the console page, the traffic monitor (rows and tool
// tips, hovered as the user does), the text sender, the interface tiles, the
// file recorder's message box and the window title. Each case watches the
// GUI thread: a widget that loads what a text names stalls it or fills the
// memory, and the watch ends the test then.

#include "main_form_fixture.h"
#include "test_hostile_text.h"
#include "test_loopback.h"

#include "core/uTerminal.h"
#include "elements/uRibbonButton.h"
#include "elements/uSheet.h"
#include "instruments/control/uDWStringSend.h"
#include "instruments/display/uDWConsole.h"
#include "instruments/display/uDWNumericDisp.h"
#include "instruments/display/uDWRemoteLabel.h"
#include "interfaces/monitor/uCons.h"
#include "interfaces/monitor/uTerm.h"
#include "interfaces/page/uInterfaceSheet.h"
#include "interfaces/page/uPortBox.h"
#include "shell/uMainForm.h"
#include "shell/uProjectCommands.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// A project: a UDP interface between the program and the test's peer, two
// disabled interfaces whose addresses are `outside`, and one sheet with a
// remote label (#2), a numeric display (#3), a console instrument (#4) and
// a text sender (#5), each carrying `outside` in the texts it shows.
std::string Project(int localPort, int peerPort, const std::string &outside)
{
    const std::string q = "\"" + outside + "\"";
    return "DWGENERAL\n"
           "consoleActive true\n" +
           UdpInterfaceSection(localPort, peerPort) +
           "DWUDPPORT\n"
           "disabled true\n"
           "ip " +
           q + "\nport " + q + "\nclientIp " + q + "\nclientPort " + q +
           "\n"
           "DWURLPORT\n"
           "disabled true\n"
           "url " +
           q +
           "\n"
           "DWSHEET\n"
           "name " +
           q +
           "\n"
           "DWREMOTELABEL\n"
           "source \"#2\"\n"
           "position x=0 y=0\n"
           "size x=420 y=60\n"
           "initVal " +
           q +
           "\n"
           "DWNUMERICDISP\n"
           "denom " +
           q +
           "\n"
           "source \"#3\"\n"
           "unit " +
           q +
           "\n"
           "position x=0 y=70\n"
           "size x=420 y=40\n"
           "showName true\n"
           "showUnit true\n"
           "DWCONSOLE\n"
           "denom " +
           q +
           "\n"
           "source \"#4\"\n"
           "showName true\n"
           "position x=0 y=120\n"
           "size x=420 y=150\n"
           "DWSTRINGSEND\n"
           "denom " +
           q +
           "\n"
           "source \"#5\"\n"
           "showName true\n"
           "position x=0 y=280\n"
           "size x=420 y=70\n"
           "edittext " +
           q + "\n";
}

template <class C> C *OnSheet()
{
    for (TDWElement *e : CurrentSheet->Elements)
        if (auto *c = dynamic_cast<C *>(e))
            return c;
    return nullptr;
}

class OutsideText : public StartedMainForm
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Files.Valid());
        ASSERT_GT(Peer.Port(), 0);
        LocalPort = FreeLoopbackPort(SOCK_DGRAM);
        ASSERT_GT(LocalPort, 0);
        ASSERT_NO_FATAL_FAILURE(StartedMainForm::SetUp());
        Watch = std::make_unique<TGuiWatch>();
    }
    void TearDown() override
    {
        Terminal.Disconnect();
        StartedMainForm::TearDown();
        Watch.reset();
    }

    // Writes the project with `outside` and opens it as the open command does.
    void Load(const std::string &outside, const QString &name = QStringLiteral("p.dash"))
    {
        const QString path = Files.Dir.filePath(name);
        QFile f(path);
        const std::string text = Project(LocalPort, Peer.Port(), outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(text.data(), qint64(text.size())), qint64(text.size()));
        f.close();
        ASSERT_TRUE(FileHandling->LoadProjectFile(path.toStdString()));
        ASSERT_NE(OnSheet<TDWRemoteLabel>(), nullptr);
    }
    // The user clicks a page's tab and its connect button.
    void ConnectOn(int tab, TRibbonButton *connect)
    {
        ClickTab(tab);
        QTest::mouseClick(connect, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([] { return Terminal.Connected.load(); }));
    }
    void Send(const std::string &frame) { ASSERT_TRUE(Peer.SendTo(LocalPort, frame)); }

    // The label shows a text holding `expected` as plain text and paints it.
    static void ExpectPlainLabel(QLabel *label, const QString &expected)
    {
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        EXPECT_TRUE(label->text().contains(expected))
            << label->objectName().toStdString() << ": " << label->text().toStdString();
        EXPECT_GT(InkPixels(label->grab().toImage()), 0) << label->objectName().toStdString();
    }
    // The GUI thread kept ticking and the memory stayed flat since the
    // watch's last reset.
    void ExpectGuiAlive()
    {
        Settle(300);
        EXPECT_GT(Watch->Ticks(), 0);
        EXPECT_LT(Watch->LongestGapMs(), HeartbeatGapLimitMs);
        EXPECT_LT(Watch->GrowthKb(), MemoryGrowthLimitKb);
    }

    THostileFiles Files;
    UdpPeer Peer;
    int LocalPort = 0;
    std::unique_ptr<TGuiWatch> Watch;
};

// ---- texts received over UDP ------------------------------------------------------------

class ReceivedText : public OutsideText, public ::testing::WithParamInterface<THostileText>
{
};

std::string CaseName(const ::testing::TestParamInfo<THostileText> &info)
{
    return info.param.Name;
}

TEST_P(ReceivedText, RunPageInstrumentsAndConsolePageShowItAsText)
{
    const std::string text = WithFiles(GetParam().Text, Files);
    const QString shown = QString::fromStdString(text);
    ASSERT_NO_FATAL_FAILURE(Load("Name"));
    TDWRemoteLabel *label = OnSheet<TDWRemoteLabel>();
    auto *console = OnSheet<TDWConsole>();
    ASSERT_NE(console, nullptr);
    ASSERT_NO_FATAL_FAILURE(ConnectOn(tabRun, MainForm->ButtonConnect));
    Watch->Reset();

    Send("#2S" + text + ";");
    Send("#4S" + text + ";");
    Send("#0S" + text + ";");
    ASSERT_TRUE(WaitUntil([&] { return label->TextLabel->text() == shown; }))
        << label->TextLabel->text().toStdString();
    ExpectPlainLabel(label->TextLabel, shown);
    ASSERT_TRUE(WaitUntil([&] { return console->ConsoleMemo->toPlainText().contains(shown); }));
    EXPECT_GT(InkPixels(console->ConsoleMemo->viewport()->grab().toImage()), 0);
    ASSERT_TRUE(WaitUntil([&] { return Cons->Text().contains(shown); }))
        << Cons->Text().toStdString();
    ClickTab(tabConsole);
    EXPECT_TRUE(WaitUntil([] { return MainForm->ConsoleSheet->isVisible(); }));
    auto *memo = MainForm->ConsoleSheet->findChild<QPlainTextEdit *>();
    ASSERT_NE(memo, nullptr);
    EXPECT_GT(InkPixels(memo->viewport()->grab().toImage()), 0);
    ExpectGuiAlive();
}

TEST_P(ReceivedText, TrafficMonitorRowsAndTheirToolTipsShowTheFrameAsText)
{
    const std::string text = WithFiles(GetParam().Text, Files);
    const std::string frame = "#2S" + text + ";";
    ASSERT_NO_FATAL_FAILURE(Load("Name"));
    ClickTab(tabTerminal);
    Tick(MainForm->CheckBox1);
    ASSERT_TRUE(Term->Active.load());
    ASSERT_NO_FATAL_FAILURE(ConnectOn(tabTerminal, MainForm->ButtonConnect3));
    Watch->Reset();

    Send(frame);
    QTableWidget *list =
        static_cast<TTerminalSheet *>(MainForm->TerminalSheet.data())->CommandRecvList;
    // The row holds the frame in quotes: "1 | '#2S...;'".
    ASSERT_TRUE(WaitUntil([&] {
        return list->rowCount() > 0 &&
               list->item(list->rowCount() - 1, 0)->text().contains(QString::fromStdString(frame));
    })) << list->rowCount();
    QTableWidgetItem *item = list->item(list->rowCount() - 1, 0);
    EXPECT_GT(InkPixels(list->viewport()->grab(list->visualItemRect(item)).toImage()), 0);

    // The user rests the pointer on the row: its tool tip comes up.
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseMove(list->viewport(), at);
    QHelpEvent hover(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &hover);
    ASSERT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(ShownAs(QToolTip::text()).toStdString(), item->text().toStdString())
        << QToolTip::text().toStdString();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible()) {
            EXPECT_GT(InkPixels(w->grab().toImage()), 0);
        }
    QToolTip::hideText();
    ExpectGuiAlive();
}

INSTANTIATE_TEST_SUITE_P(Hostile, ReceivedText, ::testing::ValuesIn(HostileTexts()), CaseName);

// ---- texts of a project file and texts the user types --------------------------------------

class ProjectText : public OutsideText, public ::testing::WithParamInterface<THostileText>
{
};

// The table's texts that fit a name (32 characters) and name no file of
// the test's folder (its path is longer).
std::vector<THostileText> NameCases()
{
    std::vector<THostileText> fit;
    for (const THostileText &c : HostileTexts())
        if (c.Text.size() <= 32 && !NamesAFile(c.Text))
            fit.push_back(c);
    return fit;
}

TEST_P(ProjectText, InstrumentsTilesAndTypedTextsShowItAsText)
{
    const std::string outside = GetParam().Text;
    const QString shown = QString::fromStdString(outside);
    ASSERT_NO_FATAL_FAILURE(Load(outside));
    Watch->Reset();

    auto *disp = OnSheet<TDWNumericDisp>();
    auto *console = OnSheet<TDWConsole>();
    auto *sender = OnSheet<TDWStringSend>();
    ASSERT_TRUE(disp && console && sender);
    ExpectPlainLabel(OnSheet<TDWRemoteLabel>()->TextLabel, shown);
    ExpectPlainLabel(disp->NameLabel, shown + "=");
    ExpectPlainLabel(disp->ValueLabel, "0" + QString::fromStdString(disp->Unit));
    ExpectPlainLabel(console->NameLabel, shown);
    ExpectPlainLabel(sender->NameLabel, shown);
    EXPECT_EQ(sender->EditBox->text(), shown);

    // The interface tiles: addresses read from the project.
    ClickTab(tabInterface);
    ASSERT_EQ(TPortBox::PortBoxList.size(), 3u);
    ExpectPlainLabel(TPortBox::PortBoxList[1]->InfoLabel,
                     shown + " /" + shown + " | " + shown + " /" + shown);
    ExpectPlainLabel(TPortBox::PortBoxList[2]->InfoLabel, shown);

    // An address the user types into the settings of a tile.
    TPortBox *tile = TPortBox::PortBoxList[0];
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(120, 40));
    QLineEdit *field = InterfaceSheet->ComboBoxUDPClientIP->lineEdit();
    ASSERT_TRUE(field && field->isVisible());
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, shown);
    QTest::keyClick(field, Qt::Key_Return);
    ExpectPlainLabel(
        tile->InfoLabel,
        QStringLiteral("127.0.0.1 /%1 | %2 /%3").arg(LocalPort).arg(shown).arg(Peer.Port()));
    ExpectGuiAlive();
}

TEST_P(ProjectText, TextTypedIntoTheTextSenderIsSentAndShownAsText)
{
    const std::string outside = GetParam().Text;
    ASSERT_NO_FATAL_FAILURE(Load("Name"));
    ASSERT_NO_FATAL_FAILURE(ConnectOn(tabRun, MainForm->ButtonConnect));
    Watch->Reset();
    auto *sender = OnSheet<TDWStringSend>();
    ASSERT_NE(sender, nullptr);
    QTest::mouseClick(sender->EditBox, Qt::LeftButton);
    sender->EditBox->selectAll();
    QTest::keyClicks(sender->EditBox, QString::fromStdString(outside));
    QTest::mouseClick(sender->SendButton, Qt::LeftButton);
    std::string got;
    ASSERT_TRUE(Peer.Receive(got, 20000));
    EXPECT_EQ(got, "#5S" + outside + ";");
    EXPECT_EQ(sender->EditBox->text(), QString::fromStdString(outside));
    EXPECT_GT(InkPixels(sender->EditBox->grab().toImage()), 0);
    ExpectGuiAlive();
}

INSTANTIATE_TEST_SUITE_P(Hostile, ProjectText, ::testing::ValuesIn(NameCases()), CaseName);

// ---- every label, message boxes, the window title -------------------------------------------

TEST_F(OutsideText, EveryLabelOfTheWindowAndOfEveryInstrumentClassIsPlain)
{
    ASSERT_NO_FATAL_FAILURE(Load("<img src=/dev/zero>"));
    for (const char *name : ElementClassOrder) {
        TDWElementClass *cls = FindElementClass(name);
        ASSERT_NE(cls, nullptr) << name;
        TDWElement *e = ElemCreate(*cls);
        ASSERT_NE(e, nullptr) << name;
        e->SetDenom("<img src=/dev/zero>");
        e->SetSource("#9");
    }
    ClickTab(tabRun);
    Watch->Reset();
    int labels = 0;
    for (const QLabel *l : MainForm->findChildren<const QLabel *>()) {
        ++labels;
        EXPECT_EQ(l->textFormat(), Qt::PlainText)
            << l->objectName().toStdString() << " in "
            << (l->parentWidget() ? l->parentWidget()->metaObject()->className() : "") << ": "
            << l->text().toStdString();
    }
    EXPECT_GT(labels, 0);
    EXPECT_FALSE(MainForm->grab().isNull());
    ExpectGuiAlive();
}

TEST_F(OutsideText, FileRecorderErrorNamesAFileOfTheProjectAsText)
{
    // A recorder whose file lies in a folder named like a picture tag.
    const std::string section = "DWFILEREC\nsource \"#6\"\nfile \"<img src=/dev/zero>/r.dat\"\n";
    const QString path = Files.Dir.filePath(QStringLiteral("rec.dash"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Project(LocalPort, Peer.Port(), "Name").c_str());
        f.write(section.c_str());
    }
    ASSERT_TRUE(FileHandling->LoadProjectFile(path.toStdString()));
    Watch->Reset();
    ClickTab(tabRun);
    QTest::mouseClick(MainForm->ButtonConnect, Qt::LeftButton);
    QMessageBox *box = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
                box = b;
        return box != nullptr;
    }));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_TRUE(box->text().contains(QStringLiteral("<img src=/dev/zero>/r.dat")))
        << box->text().toStdString();
    EXPECT_GT(InkPixels(box->grab().toImage()), 0);
    box->close();
    ExpectGuiAlive();
}

TEST_F(OutsideText, WindowTitleShowsTheProjectNameAsItStands)
{
    ASSERT_NO_FATAL_FAILURE(Load("Name", QStringLiteral("a[*]b.dash")));
    FileHandling->ShowLoadedProject();
    ASSERT_NE(MainForm->windowHandle(), nullptr);
    EXPECT_TRUE(MainForm->windowHandle()->title().startsWith(QStringLiteral("a[*]b")))
        << MainForm->windowHandle()->title().toStdString() << " / "
        << MainForm->windowTitle().toStdString();
}

} // namespace
