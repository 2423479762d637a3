// The interface page offscreen: tiles, selection, the settings fields with
// their input rules, status marks and deleting, with the real hub and real
// interfaces on 127.0.0.1.

#include "test_name_lookup.h"
#include "test_sockets_hub.h"

#include "interfaces/page/uInterfaceSheet.h"
#include "interfaces/page/uPortBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

namespace
{

class InterfaceSheetTest : public HubTest
{
protected:
    TInterfaceSheet *Sheet = nullptr;

    void SetUp() override
    {
        HubTest::SetUp();
        Sheet = new TInterfaceSheet(nullptr);
        Sheet->resize(900, 520);
    }
    void TearDown() override
    {
        HubTest::TearDown();
        delete Sheet;
        EXPECT_EQ(InterfaceSheet, nullptr);
        EXPECT_FALSE(PortViewHooks.AttachTile);
    }

    // A UDP interface on 127.0.0.1 that opens.
    TUDPPort *LoopbackUdp()
    {
        auto *p = TUDPPort::PortCreate();
        p->Ip = "127.0.0.1";
        p->Port = "0";
        p->ClientIp = "127.0.0.1";
        p->ClientPort = "9";
        return p;
    }

    // Leaves a range edit the way focus does.
    static void Leave(QLineEdit *e)
    {
        QFocusEvent in(QEvent::FocusIn);
        QCoreApplication::sendEvent(e, &in);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(e, &out);
    }
    static void Finish(QLineEdit *e) { emit e->editingFinished(); }

    static std::vector<std::string> GridTexts(QTableWidget *grid)
    {
        std::vector<std::string> rows;
        for (int i = 0; i < grid->rowCount(); ++i)
            rows.push_back(grid->item(i, 0) ? grid->item(i, 0)->text().toStdString() : "");
        return rows;
    }
};

} // namespace

TEST_F(InterfaceSheetTest, TilesStackWithCaptionsAndInformationLines)
{
    TComPort::PortCreate();
    TUDPPort::PortCreate();
    auto *url = TURLPort::PortCreate();
    url->Url = "http://user:pw@10.0.0.2/dw";
    TTCPServer::PortCreate();
    TTCPConnection::PortCreate();
    TPortBox::UpdateInfoAll();

    const struct {
        int Kind;
        const char *Caption;
        const char *Info;
    } expected[] = {
        {pkCom, "Serielle Schnittstelle", "COM5 | 115200"},
        {pkUDP, "IP/UDP Socket", "192.168.2.8 /15005 | 192.168.2.7 /15005"},
        {pkURL, "URL-Anfrage", "http://user:***@10.0.0.2/dw"},
        {pkTCPServer, "IP/TCP Server", "0.0.0.0 /8008"},
        {pkTCPConn, "IP/TCP Verbindung", "127.0.0.1 /15005 | 127.0.0.1 /8008"},
    };
    ASSERT_EQ(TPortBox::PortBoxList.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        TPortBox *b = TPortBox::PortBoxList[static_cast<std::size_t>(i)];
        EXPECT_EQ(b->PortRef, TDWPort::PortList[static_cast<std::size_t>(i)]);
        EXPECT_EQ(b->PortRef->PortBox, b);
        EXPECT_EQ(b->Kind, expected[i].Kind);
        EXPECT_EQ(b->KindLabel->text().toStdString(), expected[i].Caption);
        EXPECT_EQ(b->InfoLabel->text().toStdString(), expected[i].Info);
        EXPECT_EQ(b->RangeLabel->text(), QString());
        EXPECT_EQ(b->geometry(), QRect(0, 1 + 56 * i, 352, 55));
        EXPECT_FALSE(b->StatusMark->isVisibleTo(b));
    }
    EXPECT_EQ(Sheet->Frame->height(), 1 + 56 * 4 + 55 + 1);

    // The middle tile goes with its interface; the gap closes.
    delete TDWPort::PortList[2];
    ASSERT_EQ(TPortBox::PortBoxList.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(TPortBox::PortBoxList[static_cast<std::size_t>(i)]->y(), 1 + 56 * i);
    EXPECT_EQ(TPortBox::PortBoxList[2]->Kind, pkTCPServer);
}

TEST_F(InterfaceSheetTest, FilterBlockAndRangeEdits)
{
    TUDPPort::PortCreate();
    TPortBox *tile = TPortBox::PortBoxList[0];
    tile->Select();
    ASSERT_TRUE(Sheet->NotebookPorts->isVisibleTo(Sheet));
    ASSERT_EQ(Sheet->NotebookPorts->currentIndex(), pkUDP - 1);
    auto &f = Sheet->Filters[pkUDP - 1];
    EXPECT_EQ(f.Panel->height(), 270);
    EXPECT_FALSE(f.Block->isVisibleTo(f.Panel));

    f.Check->setChecked(true);
    EXPECT_TRUE(tile->PortRef->FilterActive.load());
    EXPECT_EQ(f.Panel->height(), 270 + 74);
    EXPECT_TRUE(f.Block->isVisibleTo(f.Panel));
    EXPECT_EQ(tile->RangeLabel->text(), QStringLiteral("50 - 999"));

    const struct {
        const char *Typed;
        int Stored;
    } cases[] = {{"1200", 999}, {"0", 1}, {"", 1}, {"37", 37}, {"#120", 120}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        f.B->setText(QString::fromLatin1(c.Typed));
        Leave(f.B);
        EXPECT_EQ(tile->PortRef->FilterHigh.load(), c.Stored);
        EXPECT_EQ(f.B->text(), QStringLiteral("#") + QString::number(c.Stored));
    }
    // Enter stores and shows the plain number; entering strips the "#".
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(f.A, &in);
    EXPECT_EQ(f.A->text(), QStringLiteral("50"));
    f.A->setText(QString());
    QTest::keyClicks(f.A, "7a-");
    EXPECT_EQ(f.A->text(), QStringLiteral("7")); // only digits are typed
    QTest::keyClick(f.A, Qt::Key_Return);
    EXPECT_EQ(f.A->text(), QStringLiteral("7"));
    EXPECT_EQ(tile->PortRef->FilterLow.load(), 7);
    EXPECT_EQ(tile->RangeLabel->text(), QStringLiteral("7 - 120"));

    f.Check->setChecked(false);
    EXPECT_FALSE(tile->PortRef->FilterActive.load());
    EXPECT_EQ(tile->RangeLabel->text(), QString());
    EXPECT_EQ(f.Panel->height(), 270);
}

TEST_F(InterfaceSheetTest, TimeoutTypedOnThePageIsKeptAsTyped)
{
    auto *url = TURLPort::PortCreate();
    TUDPPort::PortCreate();
    Sheet->show();
    Sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Sheet));
    TPortBox *urlTile = TPortBox::PortBoxList[0];
    QTest::mouseClick(urlTile, Qt::LeftButton, {}, QPoint(100, 40));
    ASSERT_EQ(Sheet->NotebookPorts->currentIndex(), pkURL - 1);
    QLineEdit *field = Sheet->ComboBoxTimeout->lineEdit();
    ASSERT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), QStringLiteral("60000"));

    // Any number is stored as typed; a negative one is made positive.
    const struct {
        const char *Typed;
        int Stored;
    } cases[] = {{"50", 50}, {"1", 1}, {"99", 99}, {"-70", 70}, {"0", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        QTest::mouseClick(field, Qt::LeftButton);
        // The editable box holds the focus and hands the keys to its field.
        QWidget *focus = QApplication::focusWidget();
        ASSERT_EQ(focus, Sheet->ComboBoxTimeout);
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focus, QString::fromLatin1(c.Typed));
        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_EQ(url->GetTimeout(), c.Stored);
        EXPECT_EQ(field->text(), QString::number(c.Stored));
    }

    // Typed and left with the tab key; shown again when the tile is
    // selected anew.
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("50"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), Sheet->ComboBoxTimeout);
    EXPECT_EQ(url->GetTimeout(), 50);
    QTest::mouseClick(TPortBox::PortBoxList[1], Qt::LeftButton, {}, QPoint(100, 40));
    ASSERT_EQ(Sheet->NotebookPorts->currentIndex(), pkUDP - 1);
    QTest::mouseClick(urlTile, Qt::LeftButton, {}, QPoint(100, 40));
    ASSERT_EQ(Sheet->NotebookPorts->currentIndex(), pkURL - 1);
    EXPECT_EQ(field->text(), QStringLiteral("50"));
}

TEST_F(InterfaceSheetTest, SettingsFieldsWriteIntoTheInterface)
{
    auto *com = TComPort::PortCreate();
    auto *url = TURLPort::PortCreate();
    auto *conn = TTCPConnection::PortCreate();

    TPortBox::PortBoxList[0]->Select();
    Sheet->ComboBoxBaudrate->setEditText(QStringLiteral("-9600"));
    Sheet->ComboBoxParity->setCurrentIndex(1);
    Sheet->ComboBoxDatenbit->setCurrentIndex(0);
    Sheet->ComboBoxStoppbit->setCurrentIndex(1);
    Sheet->ComboBoxPort->setEditText(QStringLiteral("/dev/ttyUSB3"));
    Finish(Sheet->ComboBoxPort->lineEdit());
    EXPECT_EQ(com->Baudrate, 9600);
    EXPECT_EQ(Sheet->ComboBoxBaudrate->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(com->Parity, 'E');
    EXPECT_EQ(com->Databit, 7);
    EXPECT_EQ(com->Stopbit, 2);
    EXPECT_EQ(com->PortName, "/dev/ttyUSB3");
    EXPECT_EQ(TPortBox::PortBoxList[0]->InfoLabel->text(), QStringLiteral("/dev/ttyUSB3 | 9600"));
    // A baud rate that is no number is not stored.
    Sheet->ComboBoxBaudrate->setEditText(QStringLiteral("fast"));
    Finish(Sheet->ComboBoxPort->lineEdit());
    EXPECT_EQ(com->Baudrate, 9600);

    TPortBox::PortBoxList[1]->Select();
    EXPECT_EQ(Sheet->NotebookPorts->currentIndex(), pkURL - 1);
    EXPECT_EQ(Sheet->EditBoxPasswort->echoMode(), QLineEdit::Password);
    Sheet->EditBoxURL->setText(QStringLiteral("http://a:b@127.0.0.1/x"));
    Sheet->ComboBoxTimeout->setEditText(QStringLiteral("0"));
    Sheet->EditBoxPasswort->setText(QStringLiteral("pw"));
    Finish(Sheet->EditBoxURL);
    EXPECT_EQ(url->Url, "http://a:b@127.0.0.1/x");
    EXPECT_EQ(url->GetTimeout(), 0);
    EXPECT_EQ(Sheet->ComboBoxTimeout->currentText(), QStringLiteral("0"));
    EXPECT_EQ(url->Passwort, "pw");
    EXPECT_EQ(TPortBox::PortBoxList[1]->InfoLabel->text(),
              QStringLiteral("http://a:***@127.0.0.1/x"));
    // The user field stores its own edits.
    Sheet->EditBoxUser->setText(QStringLiteral("me"));
    Finish(Sheet->EditBoxUser);
    EXPECT_EQ(url->Username, "me");

    // The TCP client's range edits store into its own filter.
    TPortBox::PortBoxList[2]->Select();
    auto &f = Sheet->Filters[pkTCPConn - 1];
    f.Check->setChecked(true);
    EXPECT_EQ(f.Panel->height(), 310 + 74);
    f.A->setText(QStringLiteral("60"));
    Leave(f.A);
    EXPECT_EQ(conn->FilterLow.load(), 60);
    EXPECT_EQ(url->FilterLow.load(), 50);
    Sheet->CheckBoxAutoReconnect->setChecked(true);
    EXPECT_TRUE(conn->AutoReconnect.load());

    // Unticking "enabled" disables the interface and greys its settings
    // and its tile.
    Sheet->CheckBoxEnabledTCPConn->setChecked(false);
    EXPECT_TRUE(conn->Disabled.load());
    EXPECT_FALSE(Sheet->EditTCPConnLocalPort->isEnabled());
    EXPECT_FALSE(TPortBox::PortBoxList[2]->KindLabel->isEnabled());
    EXPECT_TRUE(Sheet->CheckBoxEnabledTCPConn->isEnabled());

    // Selecting another tile fills the page from that interface.
    TPortBox::PortBoxList[0]->Select();
    EXPECT_EQ(Sheet->ComboBoxParity->currentIndex(), 1);
    EXPECT_EQ(Sheet->ComboBoxPort->currentText(), QStringLiteral("/dev/ttyUSB3"));
    EXPECT_TRUE(Sheet->CheckBoxEnabledCom->isChecked());
}

TEST_F(InterfaceSheetTest, StatusMarksSelectionAndDeleteFollowTheConnection)
{
    auto *good = LoopbackUdp();
    auto *bad = LoopbackUdp();
    bad->Ip = "256.1.1.1";
    TPortBox *goodTile = good->PortBox;
    TPortBox *badTile = bad->PortBox;

    // A failed connect leaves the red mark; a successful one hides the
    // marks.
    good->Disabled = true;
    Terminal.Connect();
    ASSERT_FALSE(Terminal.Connected.load());
    EXPECT_TRUE(badTile->StatusMark->isVisibleTo(badTile));
    EXPECT_EQ(badTile->StatusMark->Color(), TPortBox::StatusFailed);
    EXPECT_FALSE(goodTile->StatusMark->isVisibleTo(goodTile));
    good->Disabled = false;
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected.load());
    EXPECT_FALSE(badTile->StatusMark->isVisibleTo(badTile));

    // While connected: selecting only highlights; Delete does nothing.
    goodTile->Select();
    EXPECT_EQ(TPortBox::SelectedPortBox, goodTile);
    EXPECT_EQ(goodTile->Color(), TPortBox::SelectedColor);
    EXPECT_FALSE(Sheet->NotebookPorts->isVisibleTo(Sheet));
    QTest::keyClick(goodTile, Qt::Key_Delete);
    TPortBox::DeleteSelected();
    Settle(50);
    EXPECT_EQ(TDWPort::PortList.size(), 2u);
    Terminal.Disconnect();

    // A connection test paints both marks; editing hides the edited one's.
    TDWPort::TestConnections();
    EXPECT_EQ(goodTile->StatusMark->Color(), TPortBox::StatusOk);
    EXPECT_TRUE(goodTile->StatusMark->isVisibleTo(goodTile));
    EXPECT_EQ(badTile->StatusMark->Color(), TPortBox::StatusFailed);
    badTile->Select();
    Sheet->EditUDPLocalPort->setText(QStringLiteral("0"));
    Finish(Sheet->EditUDPLocalPort);
    EXPECT_FALSE(badTile->StatusMark->isVisibleTo(badTile));
    EXPECT_TRUE(goodTile->StatusMark->isVisibleTo(goodTile));

    // Disconnected: Delete on the highlighted tile removes its interface
    // once the key event is over, and the tile column closes up.
    QTest::mouseClick(goodTile, Qt::LeftButton, {}, QPoint(100, 40));
    ASSERT_EQ(TPortBox::SelectedPortBox, goodTile);
    QTest::keyClick(goodTile, Qt::Key_Delete);
    EXPECT_EQ(TDWPort::PortList.size(), 2u);
    ASSERT_TRUE(WaitUntil([] { return TDWPort::PortList.size() == 1; }));
    EXPECT_EQ(TDWPort::PortList[0], bad);
    EXPECT_EQ(badTile->y(), 1);
    EXPECT_EQ(Sheet->Frame->height(), 1 + 55 + 1);
    EXPECT_FALSE(Sheet->NotebookPorts->isVisibleTo(Sheet));
}

TEST_F(InterfaceSheetTest, TheOwnAddressesComeWithoutWaitingForTheNameServer)
{
    TSilentNames names; // the host name is never answered for
    QTableWidget *grids[] = {Sheet->StringGridUDP, Sheet->StringGridTCPServer,
                             Sheet->StringGridTCPConn};

    Sheet->PageShown();
    ASSERT_TRUE(WaitUntil([&] { return names.AskedCount() == 1; })) << "no lookup";
    // The refresh while the lookup runs starts no other one.
    auto *refresh = Sheet->findChild<QPushButton *>(QStringLiteral("ButtonRefreshUDP"));
    ASSERT_NE(refresh, nullptr);
    refresh->click();
    Sheet->PageShown();
    for (QTableWidget *grid : grids)
        EXPECT_EQ(grid->rowCount(), 0);

    // The lookup fails at last: the address list of a name that resolves
    // to nothing.
    names.Release();
    for (QTableWidget *grid : grids) {
        ASSERT_TRUE(WaitUntil([&] { return grid->rowCount() == 1; }));
        EXPECT_EQ(GridTexts(grid), std::vector<std::string>{"0.0.0.0"});
    }
    EXPECT_EQ(names.AskedCount(), 1);
}

TEST_F(InterfaceSheetTest, DeviceAndAddressLists)
{
    TComPort::PortCreate();
    Sheet->PageShown();
    std::vector<std::string> devices;
    TComPort::FillSerialPortList(devices);
    ASSERT_EQ(Sheet->StringGridPorts->rowCount(), static_cast<int>(devices.size()));
    EXPECT_EQ(Sheet->StringGridPorts->item(0, 0)->text().toStdString(), devices[0]);
    // The machine's own addresses, once their lookup is over.
    std::vector<std::string> ips;
    TUDPPort::GetLocalIPs(ips);
    for (QTableWidget *grid :
         {Sheet->StringGridUDP, Sheet->StringGridTCPServer, Sheet->StringGridTCPConn}) {
        ASSERT_TRUE(WaitUntil([&] { return GridTexts(grid) == ips; })) << GridTexts(grid).size();
    }

    Sheet->FillSerialPortCombo();
    ASSERT_EQ(Sheet->ComboBoxPort->count(), 15);
    EXPECT_EQ(Sheet->ComboBoxPort->itemText(0), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(Sheet->ComboBoxPort->itemText(14), QStringLiteral("/dev/ttyACM4"));

    // A device row copies its name into the edited serial interface.
    TPortBox::PortBoxList[0]->Select();
    Sheet->StringGridPorts->setRowCount(2);
    Sheet->StringGridPorts->setItem(0, 0, new QTableWidgetItem(QStringLiteral("-")));
    Sheet->StringGridPorts->setItem(1, 0, new QTableWidgetItem(QStringLiteral("/dev/ttyS7")));
    emit Sheet->StringGridPorts->cellClicked(0, 0);
    auto *com = dynamic_cast<TComPort *>(TDWPort::PortList[0]);
    EXPECT_EQ(com->PortName, "COM5");
    emit Sheet->StringGridPorts->cellClicked(1, 0);
    EXPECT_EQ(com->PortName, "/dev/ttyS7");
}
