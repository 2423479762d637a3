// The interface page and the traffic monitor in the real main window, driven
// by mouse and keys as a user does: selecting tiles, Delete, a column with
// more tiles than fit, a URL with credentials typed in, long frames in the
// monitor's lists. Set DW_SHOT_DIR to a folder to save screenshots of the pages
// in German, English and Chinese.

#include "main_form_fixture.h"
#include "test_loopback.h"
#include "test_send_bar.h"
#include "test_shots.h"
#include "test_wait.h"

#include "core/uTerminal.h"
#include "elements/uRibbonButton.h"
#include "elements/uSendAnimation.h"
#include "elements/uTabBar.h"
#include "files/uGlobalSettings.h"
#include "interfaces/monitor/uTerm.h"
#include "interfaces/monitor/uTermBox.h"
#include "interfaces/page/uInterfaceSheet.h"
#include "interfaces/page/uPortBox.h"
#include "interfaces/uDWPort.h"
#include "interfaces/uUDPPort.h"
#include "interfaces/uURLPort.h"
#include "shell/uLanguage.h"
#include "shell/uMainForm.h"
#include "shell/uStartup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <sys/socket.h>

namespace
{

class InterfacePageMouse : public StartedWithSettingsDir
{
protected:
    void PlaceWindow() override { MainForm->resize(1100, 720); }
    void TearDown() override
    {
        TLanguage::SetLanguage("de");
        StartedWithSettingsDir::TearDown();
    }

    static void Click(QWidget *w, QPoint at = QPoint(5, 5))
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    // Adds UDP interfaces through the ribbon's button.
    static void AddUdp(int n)
    {
        for (int i = 0; i < n; ++i)
            Click(MainForm->BitBtnUDP);
    }
    static QColor PixelOf(QWidget *w, QPoint at) { return w->grab().toImage().pixelColor(at); }
    static void SaveShot(QWidget *w, const char *name, const char *lang)
    {
        const QString dir = ShotDir();
        if (dir.isEmpty())
            return;
        w->grab().save(
            dir + QStringLiteral("/%1_%2.png").arg(QLatin1String(name)).arg(QLatin1String(lang)));
    }
};

} // namespace

TEST_F(InterfacePageMouse, ClickSelectsATileAndTheEmptyColumnDeselectsItDeleteNeedsAHighlight)
{
    AddUdp(2);
    ClickTab(tabInterface);
    ASSERT_EQ(TPortBox::PortBoxList.size(), 3u); // the default serial one and two UDP
    TPortBox *serial = TPortBox::PortBoxList[0];
    TPortBox *udp = TPortBox::PortBoxList[1];
    TInterfaceSheet *sheet = InterfaceSheet;

    // A click on a tile highlights it and shows its settings page.
    Click(udp, QPoint(120, 40));
    EXPECT_EQ(TPortBox::SelectedPortBox, udp);
    EXPECT_EQ(PixelOf(udp, QPoint(30, 45)), QColor(0xC4, 0xDE, 0xE1)); // $E1DEC4
    ASSERT_TRUE(sheet->NotebookPorts->isVisible());
    EXPECT_EQ(sheet->NotebookPorts->currentIndex(), pkUDP - 1);
    // Another tile, another page; the first is no longer highlighted.
    Click(serial, QPoint(120, 40));
    EXPECT_EQ(TPortBox::SelectedPortBox, serial);
    EXPECT_EQ(sheet->NotebookPorts->currentIndex(), pkCom - 1);
    EXPECT_EQ(PixelOf(udp, QPoint(30, 45)), QColor(0xDE, 0xDE, 0xDE));
    // The page writes into the clicked tile's interface.
    Click(udp, QPoint(120, 40));
    sheet->EditUDPLocalPort->setFocus();
    sheet->EditUDPLocalPort->selectAll();
    QTest::keyClicks(sheet->EditUDPLocalPort, QStringLiteral("4711"));
    QTest::keyClick(sheet->EditUDPLocalPort, Qt::Key_Return);
    EXPECT_EQ(static_cast<TUDPPort *>(udp->PortRef)->Port, "4711");

    // The empty part of the column below the tiles: nothing highlighted,
    // no settings page; Delete then deletes nothing.
    Click(udp, QPoint(120, 40));
    const QPoint below(100, TPortBox::PortBoxList.back()->geometry().bottom() + 30);
    Click(sheet->TileColumn, below);
    EXPECT_EQ(TPortBox::SelectedPortBox, nullptr);
    EXPECT_FALSE(sheet->NotebookPorts->isVisible());
    EXPECT_EQ(PixelOf(udp, QPoint(30, 45)), QColor(0xDE, 0xDE, 0xDE));
    // Delete where the keyboard focus is now, and on the tile that had it.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QTest::keyClick(udp, Qt::Key_Delete);
    Settle(50); // the deferred delete runs
    EXPECT_EQ(TDWPort::PortList.size(), 3u);
    // The ribbon's delete button does nothing either.
    Click(MainForm->BitBtnEntf);
    Settle(50); // the deferred delete runs
    EXPECT_EQ(TDWPort::PortList.size(), 3u);

    // Highlighted, Delete removes exactly that one and the column closes up.
    TDWPort *gone = udp->PortRef;
    Click(udp, QPoint(120, 40));
    QTest::keyClick(udp, Qt::Key_Delete);
    Settle(50); // the deferred delete runs
    ASSERT_EQ(TDWPort::PortList.size(), 2u);
    EXPECT_EQ(std::count(TDWPort::PortList.begin(), TDWPort::PortList.end(), gone), 0);
    EXPECT_EQ(TPortBox::PortBoxList[1]->y(), 1 + TPortBox::TileHeight + 1);
    EXPECT_FALSE(sheet->NotebookPorts->isVisible());
}

TEST_F(InterfacePageMouse, TenTilesStayWholeBesideTheScrollBarWithTheirMarksVisible)
{
    AddUdp(9);
    ClickTab(tabInterface);
    ASSERT_EQ(TPortBox::PortBoxList.size(), 10u);
    TInterfaceSheet *sheet = InterfaceSheet;
    QScrollBar *bar = sheet->ScrollBoxPB->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());

    // Filter ranges on the tiles, set directly (typing them into each
    // tile's page is not what this test is about); a test of the
    // connections shows every status mark.
    for (TDWPort *p : TDWPort::PortList) {
        if (auto *u = dynamic_cast<TUDPPort *>(p)) {
            u->Ip = "127.0.0.1";
            u->Port = "0";
            u->ClientIp = "127.0.0.1";
            u->ClientPort = "9";
        }
        p->FilterActive = true;
        p->FilterLow = 60;
        p->FilterHigh = 70;
    }
    TPortBox::UpdateInfoAll();
    Click(MainForm->ButtonTest);
    ASSERT_TRUE(WaitUntil([] { return !TDWPort::PortsTesting.load(); }));
    QApplication::processEvents();

    const QRect barRect(bar->mapTo(sheet->ScrollBoxPB, QPoint(0, 0)), bar->size());
    for (TPortBox *b : TPortBox::PortBoxList) {
        SCOPED_TRACE(b->y());
        const QRect tile(b->mapTo(sheet->ScrollBoxPB, QPoint(0, 0)), b->size());
        EXPECT_FALSE(tile.intersects(barRect));
        ASSERT_TRUE(b->StatusMark->isVisibleTo(b));
        const QRect mark = b->StatusMark->geometry();
        EXPECT_EQ(mark.right(), b->width() - 1);
        // The whole range text lies in the tile, clear of the mark.
        const QRect range = b->RangeLabel->geometry();
        EXPECT_EQ(b->RangeLabel->text(), QStringLiteral("60 - 70"));
        EXPECT_GE(range.width(),
                  b->RangeLabel->fontMetrics().horizontalAdvance(b->RangeLabel->text()));
        EXPECT_LT(range.right(), mark.left());
    }
    // What the user sees: the mark's colour at the right edge of the first
    // tile, in a picture of the scroll box.
    TPortBox *first = TPortBox::PortBoxList[0];
    const QPoint markPixel = first->mapTo(sheet->ScrollBoxPB, QPoint(first->width() - 3, 20));
    const QColor seen = sheet->ScrollBoxPB->grab().toImage().pixelColor(markPixel);
    EXPECT_EQ(seen, first->StatusMark->palette().color(QPalette::Window));

    // The second tile clicked: highlighted, its settings page beside.
    Click(TPortBox::PortBoxList[1], QPoint(120, 40));
    EXPECT_TRUE(sheet->NotebookPorts->isVisible());
    for (const char *lang : {"de", "en", "zh"}) {
        TLanguage::SetLanguage(lang);
        QApplication::processEvents();
        SaveShot(MainForm, "interfaces_10_tiles", lang);
    }
}

TEST_F(InterfacePageMouse, AUrlWithCredentialsTypedInIsShownMaskedAndKeptWhenEditedAgain)
{
    Click(MainForm->BitBtnURL);
    ClickTab(tabInterface);
    TPortBox *tile = TPortBox::PortBoxList.back();
    auto *port = dynamic_cast<TURLPort *>(tile->PortRef);
    ASSERT_NE(port, nullptr);
    TInterfaceSheet *sheet = InterfaceSheet;

    Click(tile, QPoint(120, 40));
    ASSERT_TRUE(sheet->EditBoxURL->isVisible());
    Click(sheet->EditBoxURL);
    sheet->EditBoxURL->selectAll();
    QTest::keyClicks(sheet->EditBoxURL, QStringLiteral("http://u:secret@127.0.0.1:9/x"));
    QTest::keyClick(sheet->EditBoxURL, Qt::Key_Return);
    EXPECT_EQ(port->Url, "http://u:secret@127.0.0.1:9/x");
    EXPECT_EQ(sheet->EditBoxURL->text(), QStringLiteral("http://u:***@127.0.0.1:9/x"));
    EXPECT_EQ(tile->InfoLabel->text(), QStringLiteral("http://u:***@127.0.0.1:9/x"));

    // Shown again, the field holds the mask; changing the path keeps the
    // password, a new password replaces it.
    Click(sheet->TileColumn, QPoint(100, 400));
    Click(tile, QPoint(120, 40));
    EXPECT_EQ(sheet->EditBoxURL->text(), QStringLiteral("http://u:***@127.0.0.1:9/x"));
    Click(sheet->EditBoxURL);
    QTest::keyClick(sheet->EditBoxURL, Qt::Key_End);
    QTest::keyClicks(sheet->EditBoxURL, QStringLiteral("y"));
    QTest::keyClick(sheet->EditBoxURL, Qt::Key_Return);
    EXPECT_EQ(port->Url, "http://u:secret@127.0.0.1:9/xy");
    sheet->EditBoxURL->selectAll();
    QTest::keyClicks(sheet->EditBoxURL, QStringLiteral("http://u:other@127.0.0.1:9/"));
    QTest::keyClick(sheet->EditBoxURL, Qt::Key_Return);
    EXPECT_EQ(port->Url, "http://u:other@127.0.0.1:9/");

    // The monitor's interface choice shows it masked as well.
    ClickTab(tabTerminal);
    const QString item =
        MainForm->ComboPortChoice->itemText(MainForm->ComboPortChoice->count() - 1);
    EXPECT_TRUE(item.endsWith(QStringLiteral("URL http://u:***@127.0.0.1:9/")))
        << item.toStdString();
}

TEST_F(InterfacePageMouse, LongFramesStayReadableInTheMonitorLists)
{
    // A UDP interface on 127.0.0.1 monitored while the hub runs.
    for (TDWPort *p : TDWPort::PortList)
        p->SetDisabled(true);
    Click(MainForm->BitBtnUDP);
    auto *udp = dynamic_cast<TUDPPort *>(TDWPort::PortList.back());
    ASSERT_NE(udp, nullptr);
    const int port = FreeLoopbackPort(SOCK_DGRAM);
    udp->Ip = "127.0.0.1";
    udp->Port = std::to_string(port);
    udp->ClientIp = "127.0.0.1";
    udp->ClientPort = std::to_string(FreeLoopbackPort(SOCK_DGRAM));
    ClickTab(tabTerminal);
    const QImage emptyBar = Term->Box()->ScrollBar()->grab().toImage();
    ASSERT_NO_FATAL_FAILURE(
        Pick(MainForm->ComboPortChoice, MainForm->ComboPortChoice->count() - 1));
    ASSERT_NO_FATAL_FAILURE(Tick(MainForm->CheckBox1));
    ASSERT_TRUE(Term->Active.load());
    Click(MainForm->ButtonConnect3);
    ASSERT_TRUE(WaitUntil([] { return Terminal.Connected.load(); }));

    // A 47-character frame without a blank, received and sent.
    const std::string frame = "#7F1234567890123456789012345678901234567890123;";
    const std::string sentFrame = "#8F1234567890123456789012345678901234567890123;";
    ASSERT_EQ(frame.size(), 47u);
    const UdpPeer peer;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(peer.SendTo(port, frame));
    // The frame sent through the run page's send simulation: green, it went
    // out.
    ClickTab(tabRun);
    QLineEdit *send = MainForm->EditSimulateSend;
    ASSERT_TRUE(send->isVisible());
    Click(send);
    QTest::keyClick(send, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(send, QString::fromStdString(sentFrame));
    QTest::keyClick(send, Qt::Key_Return);
    const QList<TAnim *> flashes = MainForm->PanelSendSimu->findChildren<TAnim *>();
    ASSERT_FALSE(flashes.isEmpty());
    ASSERT_FALSE(SendBarPicture(*flashes.back()).isNull());
    EXPECT_EQ(SendBarPicture(*flashes.back()).pixelColor(1, 1), QColor(0, 128, 0));
    ClickTab(tabTerminal);
    auto *terminalSheet = dynamic_cast<TTerminalSheet *>(MainForm->TerminalSheet.data());
    ASSERT_NE(terminalSheet, nullptr);
    QTableWidget *recv = terminalSheet->CommandRecvList;
    QTableWidget *sent = terminalSheet->CommandSendList;
    ASSERT_TRUE(WaitUntil([&] { return recv->rowCount() == 3 && sent->rowCount() == 1; }));
    QApplication::processEvents();

    // Each row shows its frame as far as the column is wide: ink reaches
    // the right end of the text column, on a single line of the row.
    for (QTableWidget *list : {recv, sent}) {
        SCOPED_TRACE(list == recv ? "received" : "sent");
        const int row = list->rowCount() - 1;
        const QRect cell = list->visualItemRect(list->item(row, 0));
        const QImage img = list->viewport()->grab().toImage();
        int rightmostInk = -1;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (qGray(img.pixel(x, y)) < 110)
                    rightmostInk = std::max(rightmostInk, x);
        EXPECT_GT(rightmostInk, cell.left() + cell.width() * 3 / 4);
        // The whole frame as the row's tool tip, where the mouse rests.
        const QPoint at = cell.center();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        const std::string whole = "'" + (list == recv ? frame : sentFrame) + "'";
        EXPECT_TRUE(QToolTip::text().endsWith(QString::fromStdString(whole)))
            << QToolTip::text().toStdString();
        QToolTip::hideText();
    }
    EXPECT_EQ(recv->item(0, 0)->text().toStdString(), "1 | '" + frame + "'");

    for (const char *lang : {"de", "en", "zh"}) {
        TLanguage::SetLanguage(lang);
        QApplication::processEvents();
        SaveShot(MainForm, "monitor_long_frames", lang);
    }
    Click(MainForm->ButtonDisconnect3);
    ASSERT_TRUE(WaitUntil([] { return !Terminal.Connected.load(); }));

    // The clear button empties the character box and its scroll bar shows
    // no thumb, as in the box before it held a byte.
    TTermBox *box = Term->Box();
    for (int i = 0; i < 3000; ++i)
        box->AddChar('A' + i % 26);
    box->Area()->repaint();
    ASSERT_TRUE(box->ScrollBar()->isEnabled());
    box->ScrollBar()->setValue(box->ScrollBar()->maximum());
    Click(MainForm->ButtonClear);
    box->Area()->repaint();
    EXPECT_EQ(box->Count(), 0);
    EXPECT_FALSE(box->ScrollBar()->isEnabled());
    EXPECT_EQ(box->ScrollBar()->grab().toImage(), emptyBar);
}
