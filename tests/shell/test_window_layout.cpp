// What lies where in the main window as the user sees it: the channel table's
// column and the property editor's (docked right or left, over the sheet's
// view) beside the sheet's scroll bars and tab strip (not on them), the
// channel table with the container's colour below the last row, the
// full-window bar above the top of the sheet's vertical scroll bar (not on
// it), and the commands that cannot act while connected disabled in the
// ribbon and the Extras menu.

#include "main_form_fixture.h"
#include "test_loopback.h"
#include "test_modal.h"
#include "test_shots.h"

#include "core/uTerminal.h"
#include "elements/uDrawHelpers.h"
#include "elements/uEditMode.h"
#include "elements/uIconButton.h"
#include "elements/uPropertyEditor.h"
#include "elements/uRibbonButton.h"
#include "elements/uSheet.h"
#include "interfaces/page/uPortBox.h"
#include "interfaces/uTCPServerPort.h"
#include "shell/uChannelTable.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uLanguage.h"
#include "shell/uSheetTabs.h"
#include "shell/uStartup.h"
#include "shell/uWindowModes.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

namespace
{

class WindowLayoutTest : public StartedMainForm
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartedMainForm::SetUp());
        MainForm->resize(954, 524);
    }
    void TearDown() override
    {
        LeaveFullWindow();
        StartedMainForm::TearDown();
    }

    // An instrument far to the right and below: the sheet scrolls both ways.
    static void MakeSheetScroll()
    {
        TDWElement *e = Add<TDWElement>("TDWNumericDisp", "#3");
        ASSERT_NE(e, nullptr);
        e->move(1600, 1200);
        CurrentSheet->UpdateScrollRange();
        ASSERT_TRUE(WaitUntil([] {
            return CurrentSheet->horizontalScrollBar()->isVisible() &&
                   CurrentSheet->verticalScrollBar()->isVisible();
        }));
    }
    // The user clicks the empty sheet near the top left of what it shows.
    static void ClickEmptySheet()
    {
        QWidget *panel = CurrentSheet->EditPanel;
        ASSERT_NE(panel, nullptr);
        const QPoint at = panel->mapFromGlobal(CurrentSheet->viewport()->mapToGlobal(QPoint(8, 8)));
        QTest::mouseClick(panel, Qt::LeftButton, {}, at);
    }
    // The sheet's scroll bars and the tab strip are whole and beside `column`.
    static void ExpectBeside(const QRect &column)
    {
        QWidget *const parts[] = {CurrentSheet->horizontalScrollBar(),
                                  CurrentSheet->verticalScrollBar(), SheetTabs};
        for (QWidget *w : parts) {
            SCOPED_TRACE(w->metaObject()->className());
            ASSERT_TRUE(w->isVisible());
            EXPECT_FALSE(InWindow(w).intersects(column)) << column.left();
            EXPECT_EQ(CoveredPixels(w), 0);
        }
    }
};

} // namespace

TEST_F(WindowLayoutTest, ChannelTableLiesBesideTheSheetScrollBarsAndTabStrip)
{
    ClickTab(tabEdit);
    MakeSheetScroll();
    QTest::mouseClick(MainForm->ButtonKanalliste, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return MainForm->PanelChannelArea->isVisible(); }));
    const QRect column = InWindow(MainForm->PanelChannelArea);
    ASSERT_EQ(column.width(), 400);
    EXPECT_EQ(column.right(), MainForm->width() - 1);

    // The scroll bars and the tab strip are whole and to the left of it.
    ASSERT_TRUE(WaitUntil([] { return CurrentSheet->verticalScrollBar()->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(ExpectBeside(column));
    EXPECT_EQ(InWindow(CurrentSheet->verticalScrollBar()).right(), column.left() - 1);

    // Below the last row the column shows the container's colour.
    const QImage area = MainForm->PanelChannelArea->grab().toImage();
    const int below = ChannelTable->OutputTitle->y() + 25 + 40;
    ASSERT_LT(below, area.height());
    EXPECT_EQ(area.pixel(200, below) & 0xFFFFFF, 0xF0F0F0u) << std::hex << area.pixel(200, below);
    EXPECT_EQ(area.pixel(5, area.height() - 3) & 0xFFFFFF, 0xF0F0F0u);

    // The background command puts the property editor in its place, over
    // the sheet's view beside its vertical scroll bar: the sheet has the
    // full width. A click on the empty sheet hides the editor.
    QTest::mouseClick(MainForm->ButtonHintergrund, Qt::LeftButton);
    ASSERT_TRUE(MainForm->PanelProperties->isVisible());
    EXPECT_FALSE(MainForm->PanelChannelArea->isVisible());
    EXPECT_EQ(MainForm->Panel1->width(), MainForm->width());
    EXPECT_EQ(InWindow(MainForm->PanelProperties).right(),
              InWindow(CurrentSheet->verticalScrollBar()).left() - 1);
    ASSERT_NO_FATAL_FAILURE(ExpectBeside(InWindow(MainForm->PanelProperties)));
    ASSERT_NO_FATAL_FAILURE(ClickEmptySheet());
    EXPECT_FALSE(MainForm->PanelProperties->isVisible());
    EXPECT_EQ(MainForm->Panel1->width(), MainForm->width());
    EXPECT_EQ(InWindow(CurrentSheet->verticalScrollBar()).right(), MainForm->width() - 1);

    // Shown again, the window made wider: the sheet follows, the column
    // keeps its width at the right.
    QTest::mouseClick(MainForm->ButtonKanalliste, Qt::LeftButton);
    MainForm->resize(1100, 560);
    ASSERT_TRUE(WaitUntil([] { return MainForm->Panel1->width() == 1100 - 400; }));
    EXPECT_EQ(InWindow(MainForm->PanelChannelArea).left(), 700);

    // Another page hides the column and gives the width back.
    ClickTab(tabRun);
    EXPECT_EQ(MainForm->Panel1->width(), 1100);
}

TEST_F(WindowLayoutTest, PropertyEditorLiesBesideTheSheetScrollBarsAndTabStrip)
{
    QTest::mouseClick(MainTabBar->Tabs[std::size_t(tabEdit)], Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(MainTabBar->TabIndex, tabEdit);
    MakeSheetScroll();
    auto *near = Add<TDWElement>("TDWNumericDisp", "#4");
    auto *middle = Add<TDWElement>("TDWNumericDisp", "#5");
    ASSERT_TRUE(near && middle);
    near->move(40, 40);
    // Left of it a right-docked column would cover it: the column docks left.
    middle->move(500, 40);
    ASSERT_GT(500 + middle->width(), MainForm->width() - 400);
    const int width = MainForm->width();

    // Docked right: the column lies over the sheet's view, which keeps its
    // place and size; it ends beside the vertical scroll bar, at the
    // window's right edge, and above the horizontal scroll bar.
    const QRect sheetView = InWindow(CurrentSheet->viewport());
    ASSERT_NO_FATAL_FAILURE(ClickInstrument(near));
    QRect column = InWindow(MainForm->PanelProperties);
    ASSERT_EQ(column.width(), 400);
    ASSERT_TRUE(WaitUntil([] { return CurrentSheet->verticalScrollBar()->isVisible(); }));
    ExpectBeside(column);
    EXPECT_EQ(MainForm->Panel1->geometry(), QRect(0, 121, width, MainForm->height() - 121));
    EXPECT_EQ(InWindow(CurrentSheet->viewport()), sheetView);
    EXPECT_EQ(InWindow(CurrentSheet->verticalScrollBar()).right(), width - 1);
    EXPECT_EQ(column.right(), InWindow(CurrentSheet->verticalScrollBar()).left() - 1);
    EXPECT_EQ(column.bottom(), InWindow(CurrentSheet->horizontalScrollBar()).top() - 1);
    Settle(50);
    const QString dir = ShotDir();
    if (!dir.isEmpty()) {
        EXPECT_TRUE(MainForm->grab().save(dir + QStringLiteral("/property_editor_right.png")));
    }

    // Docked left: the column lies over the sheet's view, which keeps its
    // place and width, and ends above the horizontal scroll bar.
    ASSERT_NO_FATAL_FAILURE(ClickInstrument(middle));
    column = InWindow(MainForm->PanelProperties);
    ASSERT_EQ(column.left(), 0);
    ExpectBeside(column);
    EXPECT_EQ(MainForm->Panel1->geometry(), QRect(0, 121, width, MainForm->height() - 121));
    EXPECT_EQ(column.bottom(), InWindow(CurrentSheet->horizontalScrollBar()).top() - 1);
    EXPECT_EQ(InWindow(CurrentSheet->verticalScrollBar()).right(), width - 1);
    Settle(50);
    if (!dir.isEmpty()) {
        EXPECT_TRUE(MainForm->grab().save(dir + QStringLiteral("/property_editor_left.png")));
    }

    // The channel table takes room at the right; a click on an instrument
    // gives the editor back, which lies over the view again: the sheet has
    // the full width.
    QTest::mouseClick(MainForm->ButtonKanalliste, Qt::LeftButton);
    ASSERT_TRUE(MainForm->PanelChannelArea->isVisible());
    ASSERT_FALSE(MainForm->PanelProperties->isVisible());
    EXPECT_EQ(MainForm->Panel1->geometry(), QRect(0, 121, width - 400, MainForm->height() - 121));
    ASSERT_NO_FATAL_FAILURE(ClickInstrument(near));
    ASSERT_FALSE(MainForm->PanelChannelArea->isVisible());
    ExpectBeside(InWindow(MainForm->PanelProperties));
    EXPECT_EQ(MainForm->Panel1->width(), width);
    EXPECT_EQ(InWindow(MainForm->PanelProperties).right(),
              InWindow(CurrentSheet->verticalScrollBar()).left() - 1);

    // A click on the empty sheet hides the editor: the sheet has the full width.
    ASSERT_NO_FATAL_FAILURE(ClickEmptySheet());
    ASSERT_FALSE(MainForm->PanelProperties->isVisible());
    EXPECT_EQ(MainForm->Panel1->geometry(), QRect(0, 121, width, MainForm->height() - 121));
    EXPECT_EQ(InWindow(CurrentSheet->verticalScrollBar()).right(), width - 1);
}

TEST_F(WindowLayoutTest, FullWindowBarLiesAboveTheSheetVerticalScrollBar)
{
    MakeSheetScroll();
    ClickTab(tabRun);
    QTest::mouseClick(MainForm->ButtonFullWindow, Qt::LeftButton);
    ASSERT_EQ(WindowMode.Mode, wmFullWindow);
    QScrollBar *bar = CurrentSheet->verticalScrollBar();
    ASSERT_TRUE(WaitUntil([&] {
        return bar->isVisible() && !InWindow(bar).intersects(InWindow(MainForm->FullWindowMenu));
    })) << InWindow(bar).top();
    EXPECT_EQ(InWindow(bar).top(), InWindow(MainForm->FullWindowMenu).bottom() + 1);
    // Its bottom is where it was: only the top moved.
    EXPECT_EQ(InWindow(bar).bottom(), InWindow(CurrentSheet->horizontalScrollBar()).top() - 1);

    // A sheet added meanwhile gets the same room.
    TSheet *second = TSheet::NewSheet();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(WaitUntil([&] {
        auto *gap = second->findChild<QWidget *>(QStringLiteral("ModeBarGap"));
        return gap && gap->height() == MainForm->FullWindowMenu->height();
    }));

    QTest::mouseClick(MainForm->ButtonStopFullWindow, Qt::LeftButton);
    ASSERT_EQ(WindowMode.Mode, wmNormal);
    EXPECT_TRUE(WaitUntil([&] { return bar->mapTo(CurrentSheet, QPoint(0, 0)).y() == 0; }));
}

TEST_F(WindowLayoutTest, CommandsThatCannotActWhileConnectedAreDisabled)
{
    TTCPServer *server = TTCPServer::PortCreate();
    server->Ip = "127.0.0.1";
    server->Port = std::to_string(FreeLoopbackPort(SOCK_STREAM));
    ClickTab(tabRun);
    QTest::mouseClick(MainForm->ButtonConnect, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return Terminal.Connected.load(); }));

    auto item = [](const char *name) {
        return MainForm->findChild<QAction *>(QString::fromLatin1(name));
    };
    auto openExtras = [] {
        QTest::mouseClick(MainForm->IconButtonExtras, Qt::LeftButton);
        return WaitUntil([] { return MainForm->Popup_Extras->isVisible(); });
    };
    auto clickItem = [](QAction *a) {
        QTest::mouseClick(MainForm->Popup_Extras, Qt::LeftButton, {},
                          MainForm->Popup_Extras->actionGeometry(a).center());
    };

    // Connected: About and the settings are greyed and a click opens nothing.
    ASSERT_TRUE(openExtras());
    for (const char *name : {"MenuItem_About", "MenuItem_Settings"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(item(name), nullptr);
        EXPECT_FALSE(item(name)->isEnabled());
    }
    clickItem(item("MenuItem_About"));
    Settle(200);
    EXPECT_FALSE(ModalFormManager->isVisible());
    MainForm->Popup_Extras->close();

    // The interface commands that are refused while connected, greyed.
    ClickTab(tabInterface);
    TRibbonButton *const refused[] = {
        MainForm->BitBtnEntf,    MainForm->BitBtnCom, MainForm->BitBtnUDP, MainForm->BitBtnTCPServ,
        MainForm->BitBtnTCPConn, MainForm->BitBtnURL, MainForm->ButtonTest};
    for (TRibbonButton *b : refused)
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // A disabled button paints its caption grey, not black.
    for (TRibbonButton *b : {MainForm->BitBtnURL, MainForm->ButtonTest})
        EXPECT_EQ(CountBlackPixels(b->grab().toImage()), 0) << b->objectName().toStdString();
    const std::size_t ports = TDWPort::PortList.size();
    QTest::mouseClick(MainForm->BitBtnURL, Qt::LeftButton);
    EXPECT_EQ(TDWPort::PortList.size(), ports);
    if (const QString dir = ShotDir(); !dir.isEmpty())
        MainForm->grab().save(dir + QStringLiteral("/interface_ribbon_connected.png"));
    // The connection test neither runs nor marks the server's tile.
    TPortBox *serverTile = nullptr;
    for (TPortBox *box : TPortBox::PortBoxList)
        if (box->PortRef == server)
            serverTile = box;
    ASSERT_NE(serverTile, nullptr);
    QTest::mouseClick(MainForm->ButtonTest, Qt::LeftButton);
    Settle(100);
    EXPECT_TRUE(serverTile->StatusMark->isHidden());
    EXPECT_TRUE(Terminal.Connected.load());

    // Disconnected: all of them act again.
    ClickTab(tabRun);
    QTest::mouseClick(MainForm->ButtonDisconnect, Qt::LeftButton);
    ASSERT_FALSE(Terminal.Connected.load());
    for (TRibbonButton *b : refused)
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    for (TRibbonButton *b : {MainForm->BitBtnURL, MainForm->ButtonTest})
        EXPECT_GT(CountBlackPixels(b->grab().toImage()), 0) << b->objectName().toStdString();
    // The connection test runs: the server opens and its tile shows it.
    ClickTab(tabInterface);
    QTest::mouseClick(MainForm->ButtonTest, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([serverTile] { return !serverTile->StatusMark->isHidden(); }));
    EXPECT_EQ(serverTile->StatusMark->Color(), TPortBox::StatusOk);
    if (const QString dir = ShotDir(); !dir.isEmpty())
        MainForm->grab().save(dir + QStringLiteral("/interface_ribbon_tested.png"));
    ClickTab(tabRun);
    ASSERT_TRUE(openExtras());
    EXPECT_TRUE(item("MenuItem_Settings")->isEnabled());
    ASSERT_TRUE(item("MenuItem_About")->isEnabled());
    // The About box is modal: it is seen and closed from the event loop.
    bool aboutShown = false;
    TakeMessage([&] { clickItem(item("MenuItem_About")); },
                [&] { aboutShown = ModalFormManager->CurrentItem() == AboutDialogItem; });
    EXPECT_TRUE(aboutShown);
}

// Screenshots of the channel table in the three languages, for a look.
TEST_F(WindowLayoutTest, ChannelTableScreenshots)
{
    const QString dir = ShotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "DW_SHOT_DIR names no folder for the screenshots";
    ClickTab(tabEdit);
    for (const char *source : {"#3", "#5+#12", "#7"})
        Add<TDWElement>("TDWNumericDisp", source);
    MakeSheetScroll();
    for (const char *code : {"de", "en", "zh"}) {
        TLanguage::SetLanguage(code);
        QTest::mouseClick(MainForm->ButtonKanalliste, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([] { return MainForm->PanelChannelArea->isVisible(); }));
        Settle(50);
        EXPECT_TRUE(MainForm->grab().save(
            QStringLiteral("%1/channel_table_%2.png").arg(dir, QString::fromLatin1(code))));
    }
    TLanguage::SetLanguage("de");
}
