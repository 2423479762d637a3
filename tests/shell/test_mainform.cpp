// The main window after start-up: its controls, page switching with the
// compile, edit and connect rules, the status display, the loss warnings,
// the deferred instrument messages, the project shortcuts and shutdown.

#include "main_form_fixture.h"
#include "test_wait.h"

#include "core/uLossFlags.h"
#include "core/uTerminal.h"
#include "core/uTransmitThread.h"
#include "elements/uDWControls.h"
#include "elements/uEditMode.h"
#include "elements/uIconButton.h"
#include "elements/uManyShown.h"
#include "elements/uPropertyEditor.h"
#include "elements/uRibbonButton.h"
#include "elements/uSendAnimation.h"
#include "elements/uSheet.h"
#include "elements/uTabBar.h"
#include "instruments/display/uDWled.h"
#include "interfaces/uComPort.h"
#include "interfaces/uDWPort.h"
#include "shell/uAbout.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uMainForm.h"
#include "shell/uProjectCommands.h"
#include "shell/uRunSheet.h"
#include "shell/uSheetTabs.h"
#include "shell/uStartup.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

class TProbeElement : public TDWElement
{
public:
    explicit TProbeElement(QWidget *owner) : TDWElement(owner)
    {
        setGeometry(10, 10, 120, 60);
        InputKind = ikExpression;
        Source = "#1";
    }
    int Compiles = 0;
    int AsyncEvents = 0;
    int LastParam = -1;
    void BeforeCompile() override { ++Compiles; }
    void HandleAsyncEvent(int param) override
    {
        ++AsyncEvents;
        LastParam = param;
    }
};

// An interface whose opening succeeds or fails as the test says; while open
// it runs a receiving thread that only ends when the interface is closed.
class TFakePort : public TDWPort
{
public:
    explicit TFakePort(bool opens) : Opens(opens) {}
    ~TFakePort() override { Disconnect(); }

    void Connect() override
    {
        if (Connected.load())
            return;
        Connected.store(Opens);
        ++Connects;
        TDWPort::Connect();
    }
    void StartReceive() override
    {
        Stop.store(false);
        Worker = std::thread([this] {
            Running.store(true);
            ++LiveWorkers;
            while (!Stop.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --LiveWorkers;
            Running.store(false);
        });
    }
    static inline std::atomic<int> LiveWorkers{0};
    void Disconnect() override
    {
        Stop.store(true);
        if (Worker.joinable())
            Worker.join();
        Connected.store(false);
    }

    bool Opens;
    int Connects = 0;
    std::atomic<bool> Stop{false};
    std::atomic<bool> Running{false};
    std::thread Worker;
};

// Counts the events of one type of the objects it watches.
class TEventCount : public QObject
{
public:
    explicit TEventCount(QEvent::Type type) : FType(type) {}
    int Count = 0;

protected:
    bool eventFilter(QObject *, QEvent *ev) override
    {
        Count += ev->type() == FType;
        return false;
    }

private:
    QEvent::Type FType;
};

class MainFormTest : public StartedMainForm
{
protected:
    // The user right-clicks sheet tab i: its menu opens. Call through
    // ASSERT_NO_FATAL_FAILURE.
    static void OpenSheetTabMenu(int i)
    {
        QTest::mouseClick(SheetTabs->Tabs.at(std::size_t(i)), Qt::RightButton, {}, QPoint(30, 10));
        ASSERT_TRUE(WaitUntil([] { return SheetTabs->Menu->isVisible(); }));
    }
    // "Blatt Löschen" as the open menu shows it: greyed (no black in its
    // caption) or not.
    static bool DeleteItemGreyed()
    {
        QMenu *menu = SheetTabs->Menu;
        const QRect item = menu->actionGeometry(SheetTabs->MenuItemDelete);
        return CountBlackPixels(menu->grab(item).toImage()) == 0;
    }
    // The user clicks "Blatt Löschen" in the open menu.
    static void ClickDeleteItem()
    {
        QMenu *menu = SheetTabs->Menu;
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(SheetTabs->MenuItemDelete).center());
    }
};

} // namespace

TEST_F(MainFormTest, StartupShowsTheEditPageWithOneEmptySheet)
{
    EXPECT_EQ(MainForm->windowTitle(), QStringLiteral("Dashwerk"));
    EXPECT_EQ(MainForm->size(), QSize(954, 524));

    ASSERT_NE(MainTabBar, nullptr);
    ASSERT_EQ(MainTabBar->TabCount, 5);
    const QStringList captions = {QStringLiteral("Ausführen"), QStringLiteral("Bearbeiten"),
                                  QStringLiteral("Konsole"), QStringLiteral("Terminal"),
                                  QStringLiteral("Schnittstelle")};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(MainTabBar->Tabs[std::size_t(i)]->Caption, captions[i]);
        EXPECT_EQ(MainTabBar->TabWidths[std::size_t(i)], 100);
    }
    EXPECT_EQ(MainTabBar->TabIndex, tabEdit);
    EXPECT_EQ(MainTabBar->geometry(), QRect(120, 0, 954 - 255, 30));
    EXPECT_EQ(MainForm->MenueBar->currentWidget(), MainForm->PageEdit);

    EXPECT_EQ(MainForm->StatusLabel->text(), QStringLiteral("Getrennt"));
    EXPECT_EQ(MainForm->ConnectStatus3->BrushColor(), clSilver);
    EXPECT_FALSE(MainForm->Alive->isVisible());

    EXPECT_EQ(SheetList.size(), 1u);
    ASSERT_NE(CurrentSheet, nullptr);
    EXPECT_TRUE(CurrentSheet->Elements.empty());
    ASSERT_NE(RunSheet, nullptr);
    EXPECT_TRUE(RunSheet->isVisible());
    EXPECT_EQ(RunSheet->parentWidget(), MainForm->Panel1);
    EXPECT_FALSE(Terminal.Connected.load());

    // One serial interface with the defaults, and the sheet section.
    ASSERT_EQ(TDWPort::PortList.size(), 1u);
    auto *com = dynamic_cast<TComPort *>(TDWPort::PortList[0]);
    ASSERT_NE(com, nullptr);
    EXPECT_EQ(com->PortName, "COM5");
    EXPECT_EQ(com->Baudrate, 115200);
    EXPECT_EQ(com->Databit, 8);
    EXPECT_EQ(com->Parity, 'N');
    EXPECT_EQ(com->Stopbit, 0);
    EXPECT_NE(SheetFileSet, nullptr);
}

TEST_F(MainFormTest, EveryNamedControlStandsWhereItBelongs)
{
    struct TPlace {
        const char *Name;
        int Left, Top, Width, Height; // width or height -1: not checked
    };
    const TPlace places[] = {
        {"Menue", 0, 0, 954, 121},
        {"IconButtonNeu", 0, 0, 29, 29},
        {"IconButtonOeffnen", 30, 0, 29, 29},
        {"IconButtonSaveAs", 60, 0, 29, 29},
        {"IconButtonSave", 90, 0, 29, 29},
        {"ConnectStatus3", 824, 4, 100, 22},
        {"Alive", 918, 6, 4, 4},
        {"IconButtonExtras", 925, 0, 29, 29},
        {"MenueBar", 0, 30, 954, 90},
        {"MenueLineBottom", 0, 120, 954, 1},
        {"Panel1", 0, 121, 954, 403},
        {"PanelProperties", 554, 120, 400, 405},
        {"PanelChannelArea", 554, 120, 400, 405},
        {"ButtonConnect", 8, 18, 121, 30},
        {"ButtonDisconnect", 8, 52, 121, 30},
        {"ButtonValReset", 144, 18, 138, 30},
        {"EditSimulateRecv", 368, 19, 99, 29},
        {"ButtonValReset1", 469, 19, 28, 28},
        {"PanelRecvSimu", 368, 15, 129, 4},
        {"EditSimulateSend", 368, 52, 99, 29},
        {"ButtonValReset2", 469, 52, 28, 28},
        {"PanelSendSimu", 368, 48, 125, 4},
        {"CheckBoxCompileState", 520, 21, -1, -1},
        {"ButtonFullWindow", 672, 18, 138, 30},
        {"ButtonFullScreen", 672, 52, 138, 30},
        {"LabelNotifyRecvLoss", 824, 18, -1, -1},
        {"LabelNotifySendLoss", 824, 40, -1, -1},
        {"LabelNotifyConnLost", 824, 62, -1, -1},
        {"ButtonDelete", 8, 18, 81, 64},
        {"ButtonInstAD", 104, 18, 152, 30},
        {"ButtonInstChart", 104, 52, 152, 30},
        {"ButtonInstText", 264, 18, 152, 30},
        {"ButtonInstSwitches", 264, 52, 152, 30},
        {"ButtonInstOpt", 424, 18, 152, 30},
        {"ButtonInstExt", 424, 52, 152, 30},
        {"ButtonInstBmp", 584, 18, 152, 30},
        {"ButtonKanalliste", 752, 18, 121, 30},
        {"ButtonHintergrund", 752, 52, 121, 30},
        {"CheckBoxConsActive", 16, 21, -1, -1},
        {"ButtonClear1", 8, 52, 152, 30},
        {"ButtonConnect2", 176, 18, -1, -1},
        {"ButtonDisconnect2", 176, 52, -1, -1},
        {"ConsFontColor", 405, 18, 30, 30},
        {"ConsBackColor", 440, 18, 30, 30},
        {"ButtonConsFont", 475, 18, 30, 30},
        {"CheckBoxConsRec", 320, 55, -1, -1},
        {"ButtonConsFile", 475, 52, 30, 30},
        {"ButtonHelpCons", 520, 18, 97, 30},
        {"CheckBox1", 16, 21, -1, -1},
        {"ButtonClear", 8, 52, -1, -1},
        {"ButtonConnect3", 176, 18, -1, -1},
        {"ButtonDisconnect3", 176, 52, -1, -1},
        {"ComboPortChoice", 312, 52, 192, -1},
        {"ButtonHelpTerm", 520, 18, -1, -1},
        {"BitBtnEntf", 8, 18, 89, 64},
        {"BitBtnCom", 112, 18, 121, 64},
        {"BitBtnUDP", 240, 18, 121, 64},
        {"BitBtnTCPServ", 368, 18, 121, 30},
        {"BitBtnTCPConn", 368, 52, 121, 30},
        {"BitBtnURL", 496, 18, 121, 64},
        {"ButtonTest", 632, 18, 145, 30},
        {"ButtonHelpInterf", 792, 18, -1, -1},
        {"FullWindowMenu", 954 - 90, 0, 90, 29},
        {"FullScreenMenu", 954 - 119, 0, 119, 29},
    };
    for (const TPlace &p : places) {
        SCOPED_TRACE(p.Name);
        QWidget *w = Find<QWidget>(p.Name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->x(), p.Left);
        EXPECT_EQ(w->y(), p.Top);
        if (p.Width >= 0) {
            EXPECT_EQ(w->width(), p.Width);
        }
        if (p.Height >= 0) {
            EXPECT_EQ(w->height(), p.Height);
        }
    }

    // The ribbon pages in tab order, and a spare page.
    const char *pages[] = {"PageRun", "PageEdit", "PageConsole", "PageTerm", "PageInterface"};
    ASSERT_EQ(MainForm->MenueBar->count(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(MainForm->MenueBar->widget(i)->objectName(), QString::fromLatin1(pages[i]));

    struct TCaption {
        const char *Name, *German;
    };
    const TCaption captions[] = {
        {"ButtonConnect", "Verbinden"},      {"ButtonDisconnect", "Trennen"},
        {"ButtonValReset", "Werte löschen"}, {"ButtonFullWindow", "Vollfenster"},
        {"ButtonFullScreen", "Vollbild"},    {"ButtonDelete", "Entfernen"},
        {"ButtonInstAD", "Analog/Digital"},  {"ButtonInstExt", "Erweiterte Instr."},
        {"ButtonKanalliste", "Kanalliste"},  {"ButtonHintergrund", "Hintergrund"},
        {"ButtonClear1", "Anzeige Löschen"}, {"ButtonHelpCons", "Hilfe"},
        {"BitBtnCom", "Serielle"},           {"BitBtnUDP", "UDP-Verbindung"},
        {"BitBtnURL", "URL-Anfrage"},        {"ButtonTest", "Verbindungstest"},
    };
    for (const TCaption &c : captions) {
        SCOPED_TRACE(c.Name);
        auto *b = Find<TRibbonButton>(c.Name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Caption(), QString::fromUtf8(c.German));
        EXPECT_EQ(b->CustomColor(), 0xF0E9E3u);
    }
    EXPECT_EQ(MainForm->IconButtonOeffnen->toolTip(), QStringLiteral("Öffnen"));
    EXPECT_EQ(MainForm->IconButtonSaveAs->toolTip(), QStringLiteral("Speichern unter..."));
    EXPECT_EQ(MainForm->EditSimulateRecv->text(), QStringLiteral("#1F10;"));
    EXPECT_EQ(MainForm->EditSimulateSend->text(), QStringLiteral("#25STest;"));
    EXPECT_TRUE(MainForm->CheckBoxCompileState->isChecked());
    EXPECT_EQ(MainForm->LabelNotifyConnLost->text(), QStringLiteral("Verbindungsabbruch"));

    // Warning labels: visible but greyed out until their event happened.
    for (QLabel *l : {MainForm->LabelNotifyRecvLoss, MainForm->LabelNotifySendLoss,
                      MainForm->LabelNotifyConnLost})
        EXPECT_FALSE(l->isEnabled());

    EXPECT_FALSE(MainForm->FullWindowMenu->isVisible());
    EXPECT_FALSE(MainForm->FullScreenMenu->isVisible());
    EXPECT_FALSE(MainForm->PanelChannelArea->isVisible());
    EXPECT_EQ(Find<QMenu>("Popup_BmpInstr")->actions().size(), 3);
    EXPECT_EQ(Find<QMenu>("Popup_Optische")->actions().size(), 5);
    ASSERT_NE(RunSheet->PopupMenu1, nullptr);
    EXPECT_EQ(RunSheet->PopupMenu1->actions().size(), 7); // two separators
}

TEST_F(MainFormTest, GroupMenuItemsAddTheirInstrumentToTheCurrentSheet)
{
    // The tray icon stands in for any class: its slot takes a probe class
    // unless the real one is part of this program.
    TDWElementClass probe;
    probe.Name = "TDWTrayIcon";
    probe.Construct = [](QWidget *owner) -> TDWElement * { return new TProbeElement(owner); };
    RegisterElementClass(probe);
    ASSERT_NE(FindElementClass("TDWTrayIcon"), nullptr);

    auto *item =
        MainForm->Popup_Erweitert->findChild<QAction *>(QStringLiteral("MenuItem_DWTRAYICON"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Taskleistensymbol"));
    item->trigger();
    // The real tray icon brings its hidden output part along.
    std::vector<TDWElement *> added;
    for (TDWElement *e : CurrentSheet->Elements)
        if (!e->Embedded)
            added.push_back(e);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(dynamic_cast<TProbeElement *>(added[0]) || added[0]->TypeName == "DWTrayIcon");

    // A class that is not part of the program adds nothing.
    if (!FindElementClass("TDWBmpSlider")) {
        auto *slider =
            MainForm->Popup_BmpInstr->findChild<QAction *>(QStringLiteral("MenuItem_DWBmpSlider"));
        ASSERT_NE(slider, nullptr);
        const std::size_t before = CurrentSheet->Elements.size();
        slider->trigger();
        EXPECT_EQ(CurrentSheet->Elements.size(), before);
    }
}

TEST_F(MainFormTest, AboutBoxOpensOnlyWhileDisconnected)
{
    ASSERT_NE(ModalFormManager, nullptr);
    ASSERT_NE(AboutDialogItem, nullptr);
    EXPECT_EQ(ModalFormManager->parentWidget(), MainForm);
    EXPECT_EQ(AboutDialogItem->Title, QStringLiteral("Über Dashwerk"));
    EXPECT_EQ(AboutDialogItem->OkCaption, QStringLiteral("OK"));
    EXPECT_TRUE(AboutDialogItem->ShowOkButton);
    EXPECT_FALSE(AboutDialogItem->ShowCloseButton);
    EXPECT_TRUE(AboutDialogItem->ShowTitleBar);
    // Filled by the first pass of the event loop.
    ASSERT_TRUE(WaitUntil([] { return !TGlobal::SecondInitPending(); }));
    EXPECT_TRUE(FormAbout->MemoVersion->toPlainText().contains(QStringLiteral("V1.6")));
    // The library note is a little smaller than the version text, still readable.
    EXPECT_GE(FormAbout->MemoLibs->font().pointSizeF(), 8.0);
    EXPECT_LE(FormAbout->MemoLibs->font().pointSizeF(),
              FormAbout->MemoVersion->font().pointSizeF());

    bool shown = false;
    QTimer::singleShot(50, [&] {
        shown = ModalFormManager->isVisible() && !ModalFormManager->Done();
        ModalFormManager->OkClick();
    });
    MainForm->MenuItem_AboutClick(); // returns when the dialog is closed
    EXPECT_TRUE(shown);
    EXPECT_TRUE(ModalFormManager->Done());

    MainForm->ButtonConnectClick();
    ASSERT_TRUE(Terminal.Connected.load());
    MainForm->MenuItem_AboutClick(); // does nothing, returns at once
    EXPECT_FALSE(ModalFormManager->isVisible());
}

TEST_F(MainFormTest, AnchoredControlsFollowTheWindowSize)
{
    MainForm->resize(1200, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(MainTabBar->geometry(), QRect(120, 0, 1200 - 255, 30));
    EXPECT_EQ(MainForm->ConnectStatus3->pos(), QPoint(824 + 246, 4));
    EXPECT_EQ(MainForm->IconButtonExtras->pos(), QPoint(925 + 246, 0));
    EXPECT_EQ(MainForm->Alive->pos(), QPoint(918 + 246, 6));
    EXPECT_EQ(MainForm->Panel1->geometry(), QRect(0, 121, 1200, 700 - 121));
    EXPECT_EQ(RunSheet->size(), QSize(1200, 700 - 121));
    // The property area keeps its width at the right edge; its height is the
    // client height below the ribbon plus one.
    EXPECT_EQ(MainForm->PanelProperties->geometry(), QRect(1200 - 400, 120, 400, 700 - 120 + 1));
}

TEST(MainFormStartup, SecondInitRunsOnTheFirstPassOfTheEventLoop)
{
    new TMainForm;
    GlobalInit();
    EXPECT_TRUE(TGlobal::SecondInitPending());
    QCoreApplication::processEvents();
    EXPECT_FALSE(TGlobal::SecondInitPending());
    GlobalDone();
}

TEST(MainFormStartup, AWindowClosedBeforeTheFirstPassTakesSecondInitAlong)
{
    new TMainForm;
    GlobalInit();
    GlobalDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(TGlobal::SecondInitPending());
    EXPECT_EQ(MainForm, nullptr);
}

TEST(MainFormStartup, ASecondStartUpInOneProcessBuildsEveryPageAnew)
{
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        new TMainForm;
        GlobalInit();
        ASSERT_NE(TSheetBckgnd::EditorListing, nullptr);
        TDWElementClass *led = FindElementClass("TDWled");
        ASSERT_NE(led, nullptr);
        ASSERT_NE(led->EditorListing, nullptr);
        EXPECT_EQ(led->EditorListing->Entries.size(), 27u);
        // Clicking an instrument in edit mode shows its class's page.
        auto *e = dynamic_cast<TDWled *>(ElemCreate(*led));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetEditorListing(), led->EditorListing);
        TPropertyEditor::ShowListing(e->GetEditorListing(), e);
        EXPECT_EQ(TPropertyEditor::CurrentPage(), led->EditorListing);
        e->SetColorQty(3);
        int shown = 0;
        for (const auto &row : TDWled::ColorRows) {
            ASSERT_FALSE(row.isNull());
            shown += row->isVisibleTo(row->parentWidget()) ? 1 : 0;
        }
        EXPECT_EQ(shown, 3);
        GlobalDone();
        // The page went with the window; the rows the class shows and hides
        // went with it.
        for (const auto &row : TDWled::ColorRows)
            EXPECT_TRUE(row.isNull());
    }
}

TEST_F(MainFormTest, RunPageCompilesEachTimeAndNeverConnects)
{
    auto *e = new TProbeElement(CurrentSheet);
    MainTabBar->SetTabIndex(tabRun);
    EXPECT_EQ(MainForm->MenueBar->currentWidget(), MainForm->PageRun);
    EXPECT_EQ(e->Compiles, 1);
    EXPECT_TRUE(e->CompiledOk);
    EXPECT_FALSE(Terminal.Connected.load());
    EXPECT_EQ(Terminal.Channels[1].Readers.Count, 1);
    // Compile-state marks are shown while disconnected.
    EXPECT_TRUE(TDWElement::CompileStateShown);
    EXPECT_EQ(e->FrameShape->PenColor(), clCompiledOk);

    // Selecting the run tab again changes nothing; going through another
    // page and back compiles again.
    MainTabBar->SetTabIndex(tabRun);
    EXPECT_EQ(e->Compiles, 1);
    MainTabBar->SetTabIndex(tabEdit);
    EXPECT_FALSE(TDWElement::CompileStateShown);
    EXPECT_EQ(e->FrameShape->PenColor(), clSilver);
    MainTabBar->SetTabIndex(tabRun);
    EXPECT_EQ(e->Compiles, 2);

    // A bad input shows red; the console and terminal pages compile too.
    e->Source = "#1+";
    MainTabBar->SetTabIndex(tabConsole);
    EXPECT_EQ(e->Compiles, 3);
    EXPECT_FALSE(e->CompiledOk);
    MainTabBar->SetTabIndex(tabTerminal);
    EXPECT_EQ(e->Compiles, 4);
    MainTabBar->SetTabIndex(tabRun);
    EXPECT_EQ(e->FrameShape->PenColor(), clCompileError);
    EXPECT_TRUE(RunSheet->isVisible());
    EXPECT_FALSE(Terminal.Connected.load());

    // The interface page hides the sheet host and compiles nothing.
    MainTabBar->SetTabIndex(tabInterface);
    EXPECT_EQ(e->Compiles, 5);
    EXPECT_FALSE(RunSheet->isVisible());
    EXPECT_EQ(MainForm->MenueBar->currentWidget(), MainForm->PageInterface);
}

TEST_F(MainFormTest, HiddenInstrumentsHideOnTheRunPageUnlessMarksAreShown)
{
    auto *e = new TProbeElement(CurrentSheet);
    e->HiddenInRun = true;
    MainForm->CheckBoxCompileState->setChecked(false);
    MainTabBar->SetTabIndex(tabRun);
    EXPECT_FALSE(e->isVisible());
    // With the marks on, the hidden instrument shows its frame colour.
    MainForm->CheckBoxCompileState->setChecked(true);
    EXPECT_TRUE(e->isVisible());
    MainTabBar->SetTabIndex(tabEdit);
    EXPECT_TRUE(e->isVisible());
    // The run page chosen with the marks on: it stays shown throughout, no
    // pass of the switch shows the sheet without it.
    TEventCount hides(QEvent::HideToParent);
    e->installEventFilter(&hides);
    ClickTab(tabRun);
    EXPECT_EQ(MainTabBar->TabIndex, tabRun);
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(hides.Count, 0);
    e->removeEventFilter(&hides);
}

// Every way between the run and edit pages, and the compile state ticked on
// and off, changes only the instruments hidden in run mode that change, never
// hides and shows one again, and does it with the sheet's updates held: a
// hide, a show and the repaint request a show makes Qt post all find them
// held (otherwise Qt checks each against every instrument above it).
TEST_F(MainFormTest, PageSwitchesChangeTheHiddenInstrumentsOnlyAsNeededAndHeld)
{
    auto *hidden = new TProbeElement(CurrentSheet);
    hidden->HiddenInRun = true;
    hidden->show(); // as the edit page shows it
    (new TProbeElement(CurrentSheet))->show();
    struct TLog : QObject {
        std::vector<std::string> Events;
        bool eventFilter(QObject *o, QEvent *ev) override
        {
            const char *what = ev->type() == QEvent::Show          ? "show"
                               : ev->type() == QEvent::Hide        ? "hide"
                               : ev->type() == QEvent::UpdateLater ? "repaint request"
                                                                   : nullptr;
            if (what)
                Events.push_back(std::string(what) +
                                 (static_cast<QWidget *>(o)->updatesEnabled() ? "" : " held"));
            return false;
        }
    } log;
    const auto tick = [] { Tick(MainForm->CheckBoxCompileState); };
    using TEvents = std::vector<std::string>;
    const TEvents none, hides{"hide held"}, shows{"show held", "repaint request held"};
    const struct {
        const char *Name;
        std::function<void()> Action;
        TEvents Expected;
        bool Visible;
    } steps[] = {
        {"to the run page, compile state shown", [] { ClickTab(tabRun); }, none, true},
        {"back to the edit page", [] { ClickTab(tabEdit); }, none, true},
        {"the run page again", [] { ClickTab(tabRun); }, none, true},
        {"compile state ticked off", tick, hides, false},
        {"back to the edit page, compile state off", [] { ClickTab(tabEdit); }, shows, true},
        {"to the run page, compile state off", [] { ClickTab(tabRun); }, hides, false},
        {"compile state ticked on", tick, shows, true},
    };
    QApplication::processEvents();
    hidden->installEventFilter(&log);
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Name);
        log.Events.clear();
        step.Action();
        ASSERT_TRUE(WaitUntil([] { return CurrentSheet->Surface()->updatesEnabled(); }));
        QApplication::processEvents();
        EXPECT_EQ(log.Events, step.Expected);
        EXPECT_EQ(hidden->isVisible(), step.Visible);
    }
    hidden->removeEventFilter(&log);
}

TEST_F(MainFormTest, ConnectWithoutInterfacesCountsAsConnectedAndLocksTheEditTabAndSheetDelete)
{
    auto *e = new TProbeElement(CurrentSheet);
    SheetTabs->AddTab();
    ASSERT_EQ(SheetList.size(), 2u);
    MainTabBar->SetTabIndex(tabRun);
    EXPECT_EQ(e->FrameShape->PenColor(), clCompiledOk);

    QTest::mouseClick(MainForm->ButtonConnect, Qt::LeftButton);
    ASSERT_TRUE(Terminal.Connected.load());
    EXPECT_EQ(MainForm->StatusLabel->text(), QStringLiteral("Verbunden"));
    EXPECT_EQ(MainForm->ConnectStatus3->BrushColor(), clLime);
    EXPECT_TRUE(MainForm->Alive->isVisible());
    EXPECT_FALSE(MainTabBar->Tabs[tabEdit]->isEnabled());
    // Connecting ends the compile-state view.
    EXPECT_EQ(e->FrameShape->PenColor(), clSilver);

    // The activity light blinks with the 400 ms timer.
    const TColor first = MainForm->Alive->Color();
    EXPECT_TRUE(WaitUntil([first] { return MainForm->Alive->Color() != first; }));

    // A press on the disabled edit tab does nothing.
    ClickTab(tabEdit);
    EXPECT_EQ(MainTabBar->TabIndex, tabRun);
    EXPECT_TRUE(Terminal.Connected.load());

    // The sheet tab's menu shows "Blatt Löschen" greyed out, and a click on
    // it deletes nothing.
    ASSERT_NO_FATAL_FAILURE(OpenSheetTabMenu(1));
    EXPECT_FALSE(SheetTabs->MenuItemDelete->isEnabled());
    EXPECT_TRUE(DeleteItemGreyed());
    ClickDeleteItem();
    QTest::keyClick(SheetTabs->Menu, Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([] { return !SheetTabs->Menu->isVisible(); }));
    EXPECT_EQ(SheetList.size(), 2u);
    EXPECT_EQ(SheetTabs->Tabs.size(), 2u);

    // The disconnect button, then the edit page.
    QTest::mouseClick(MainForm->ButtonDisconnect, Qt::LeftButton);
    EXPECT_FALSE(Terminal.Connected.load());
    EXPECT_EQ(MainForm->StatusLabel->text(), QStringLiteral("Getrennt"));
    EXPECT_EQ(MainForm->ConnectStatus3->BrushColor(), clSilver);
    EXPECT_FALSE(MainForm->Alive->isVisible());
    EXPECT_TRUE(MainTabBar->Tabs[tabEdit]->isEnabled());
    ClickTab(tabEdit);
    EXPECT_EQ(MainTabBar->TabIndex, tabEdit);

    // Disconnected, the item can act again and deletes the sheet.
    ASSERT_NO_FATAL_FAILURE(OpenSheetTabMenu(1));
    EXPECT_TRUE(SheetTabs->MenuItemDelete->isEnabled());
    EXPECT_FALSE(DeleteItemGreyed());
    ClickDeleteItem();
    ASSERT_TRUE(WaitUntil([] { return SheetList.size() == 1; }));
    EXPECT_EQ(SheetTabs->Tabs.size(), 1u);
    EXPECT_FALSE(SheetTabs->Menu->isVisible());
}

TEST_F(MainFormTest, PageSwitchesTellTheSheetTabsAndThePages)
{
    std::vector<std::string> log;
    PageHooks.SheetTabsEditMode = [&](bool on) { log.push_back(on ? "tabs edit" : "tabs run"); };
    PageHooks.EndPropertyEdit = [&] { log.push_back("end edit"); };
    PageHooks.InterfacePageShown = [&] { log.push_back("interface"); };
    PageHooks.TerminalPageShown = [&] { log.push_back("terminal"); };
    PageHooks.ConsolePageShown = [&] { log.push_back("console"); };
    for (int tab : {tabRun, tabEdit, tabConsole, tabTerminal, tabInterface})
        MainTabBar->SetTabIndex(tab);
    PageHooks = {};
    const std::vector<std::string> expected = {"end edit", "tabs run", "tabs edit",
                                               "end edit", "console",  "end edit",
                                               "terminal", "end edit", "interface"};
    EXPECT_EQ(log, expected);
}

TEST_F(MainFormTest, EditPageDisconnectsFirst)
{
    MainTabBar->SetTabIndex(tabConsole);
    QTest::mouseClick(MainForm->ButtonConnect2, Qt::LeftButton);
    ASSERT_TRUE(Terminal.Connected.load());
    // Other parts of the program change the page through the tab index.
    MainTabBar->SetTabIndex(tabEdit);
    EXPECT_FALSE(Terminal.Connected.load());
    EXPECT_EQ(Terminal.TransmitThread, nullptr);
    EXPECT_TRUE(MainTabBar->Tabs[tabEdit]->isEnabled());
    EXPECT_EQ(MainForm->StatusLabel->text(), QStringLiteral("Getrennt"));
}

TEST_F(MainFormTest, FullWindowConnectGoesToTheRunPageFirst)
{
    auto *e = new TProbeElement(CurrentSheet);
    ASSERT_EQ(MainTabBar->TabIndex, tabEdit);
    MainForm->ButtonFWConnectClick();
    EXPECT_EQ(MainTabBar->TabIndex, tabRun);
    EXPECT_EQ(e->Compiles, 1);
    EXPECT_TRUE(Terminal.Connected.load());
    MainForm->ButtonFWDisconnectClick();
    EXPECT_FALSE(Terminal.Connected.load());
}

TEST_F(MainFormTest, FailedConnectShowsTheInterfacePageAndTheConnectionWarning)
{
    TFakePort port(false);
    MainTabBar->SetTabIndex(tabRun);
    MainForm->ButtonConnectClick();
    EXPECT_EQ(port.Connects, 1);
    EXPECT_FALSE(Terminal.Connected.load());
    EXPECT_EQ(MainForm->StatusLabel->text(), QStringLiteral("Getrennt"));
    EXPECT_EQ(MainTabBar->TabIndex, tabInterface);
    EXPECT_EQ(MainForm->MenueBar->currentWidget(), MainForm->PageInterface);
    EXPECT_TRUE(MainForm->LabelNotifyConnLost->isEnabled());
    EXPECT_FALSE(MainForm->LabelNotifySendLoss->isEnabled());
    EXPECT_TRUE(MainTabBar->Tabs[tabEdit]->isEnabled());
}

TEST_F(MainFormTest, LossWarningsAppearWithTheRefreshTimerAndClearOnConnect)
{
    MainTabBar->SetTabIndex(tabRun);
    MainForm->ButtonConnectClick();
    ASSERT_TRUE(Terminal.Connected.load());
    EXPECT_FALSE(MainForm->LabelNotifyRecvLoss->isEnabled());

    // Raised on another thread, shown by the next 400 ms tick.
    std::thread([] { LossFlags.SignalRecvLoss(); }).join();
    EXPECT_TRUE(WaitUntil([] { return MainForm->LabelNotifyRecvLoss->isEnabled(); }));
    EXPECT_FALSE(LossFlags.RecvLoss.load());
    EXPECT_FALSE(MainForm->LabelNotifySendLoss->isEnabled());
    EXPECT_FALSE(MainForm->LabelNotifyConnLost->isEnabled());
    // The label stays enabled after its flag was cleared.
    QTest::qWait(500);
    EXPECT_TRUE(MainForm->LabelNotifyRecvLoss->isEnabled());

    LossFlags.SignalSendLoss();
    EXPECT_TRUE(WaitUntil([] { return MainForm->LabelNotifySendLoss->isEnabled(); }));

    // The next connect clears every warning.
    MainForm->ButtonDisconnectClick();
    MainForm->ButtonConnectClick();
    EXPECT_FALSE(MainForm->LabelNotifyRecvLoss->isEnabled());
    EXPECT_FALSE(MainForm->LabelNotifySendLoss->isEnabled());
}

TEST_F(MainFormTest, AsyncEventReachesOnlyAnInstrumentThatStillExists)
{
    auto *kept = new TProbeElement(CurrentSheet);
    auto *gone = new TProbeElement(CurrentSheet);

    // Posted from a worker thread, handled on the GUI thread in order.
    std::thread([kept, gone] {
        PostRunSheetAsyncEvent(kept, 7);
        PostRunSheetAsyncEvent(gone, 8);
        PostRunSheetAsyncEvent(kept, 9);
    }).join();
    delete gone; // before the events run
    EXPECT_TRUE(WaitUntil([kept] { return kept->AsyncEvents == 2; }));
    EXPECT_EQ(kept->LastParam, 9);

    // A deleted instrument whose address is taken by a new one: the new one
    // gets nothing.
    auto *victim = new TProbeElement(CurrentSheet);
    PostRunSheetAsyncEvent(victim, 1);
    delete victim;
    auto *successor = new TProbeElement(CurrentSheet);
    QCoreApplication::sendPostedEvents(RunSheet);
    QCoreApplication::processEvents();
    EXPECT_EQ(successor->AsyncEvents, 0);
}

TEST_F(MainFormTest, SendAnimationOnlyOnTheCurrentSheet)
{
    auto countAnims = [](QWidget *w) { return w->findChildren<TAnim *>().size(); };
    auto *shown = new TProbeElement(CurrentSheet);
    auto *gone = new TProbeElement(CurrentSheet);

    std::thread([shown, gone] {
        PostSendAnimation(shown, SendResultAccepted);
        PostSendAnimation(gone, SendResultNotSent);
    }).join();
    delete gone;
    EXPECT_TRUE(WaitUntil([&] { return countAnims(shown) == 1; }));

    // An instrument on a sheet that is not shown flashes nothing.
    TSheet *second = TSheet::NewSheet();
    ASSERT_NE(second, nullptr);
    TSheet::SheetChange(1);
    ASSERT_EQ(CurrentSheet, second);
    auto *elsewhere = new TProbeElement(CurrentSheet);
    TSheet::SheetChange(0);
    PostSendAnimation(elsewhere, SendResultAccepted);
    QTest::qWait(50);
    EXPECT_EQ(countAnims(elsewhere), 0);
}

TEST_F(MainFormTest, ProjectShortcutsWorkOnTheRunPageWhateverEditModeTakes)
{
    int saves = 0, opens = 0;
    RunSheet->Hooks.SaveProject = [&] { ++saves; };
    RunSheet->Hooks.OpenProject = [&] { ++opens; };
    MainTabBar->SetTabIndex(tabRun);

    QTest::keyClick(RunSheet, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(RunSheet, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(RunSheet, Qt::Key_S);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(MainTabBar->TabIndex, tabRun);

    // Edit mode never keeps the project keys from the window.
    RunSheet->Hooks.EditModeKeyDown = [](QKeyEvent *) { return true; };
    QTest::keyClick(RunSheet, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 2);
}

TEST_F(MainFormTest, PasteFollowsOnlyAnInstrumentStillOnASheet)
{
    TDWElement *clip = nullptr;
    RunSheet->Hooks.ClipboardElement = [&] { return clip; };
    auto *copied = new TProbeElement(CurrentSheet);
    clip = copied;
    delete copied;
    const std::size_t before = CurrentSheet->Elements.size();
    RunSheet->MenuItem_PasteClick(); // must not touch the freed instrument
    EXPECT_EQ(CurrentSheet->Elements.size(), before);
}

TEST_F(MainFormTest, ClosingWhileConnectedDisconnectsAndJoinsEveryThread)
{
    auto *port = new TFakePort(true);
    MainTabBar->SetTabIndex(tabRun);
    MainForm->ButtonConnectClick();
    ASSERT_TRUE(Terminal.Connected.load());
    ASSERT_NE(Terminal.TransmitThread, nullptr);
    EXPECT_TRUE(WaitUntil([port] { return port->Running.load(); }));

    MainForm->close();
    EXPECT_FALSE(Terminal.Connected.load());
    EXPECT_EQ(Terminal.TransmitThread, nullptr);
    EXPECT_FALSE(port->Running.load());
    EXPECT_FALSE(port->Worker.joinable());
    delete port;
    EndTheLoopTheCloseAskedToEnd();
}

namespace
{
std::vector<std::string> StepLog;
void LogA()
{
    StepLog.push_back("A");
}
void LogB()
{
    StepLog.push_back("B");
}
void LogSecond()
{
    StepLog.push_back("second");
}
void LogClose()
{
    StepLog.push_back(Terminal.Connected.load() ? "close connected" : "close");
}
void LogDone()
{
    StepLog.push_back(MainForm ? "done with window" : "done");
}
} // namespace

TEST(MainFormStartup, AddedStepsRunAtTheirPlace)
{
    // Step 6 belongs after the first sheet (5) and before the tab bar (10);
    // two steps of one number keep the order they were added in. A step
    // stays for the process: they are added once, whatever ran before.
    static const bool added = [] {
        return AddStartupStep(TStartupPhase::GlobalInit,
                              {6, "probe A",
                               [] {
                                   LogA();
                                   StepLog.push_back(CurrentSheet && !MainTabBar ? "in place"
                                                                                 : "misplaced");
                               }}) &&
               AddStartupStep(TStartupPhase::GlobalInit, {6, "probe B", LogB}) &&
               AddStartupStep(TStartupPhase::SecondInit, {4, "probe second", LogSecond}) &&
               AddStartupStep(TStartupPhase::Close, {2, "probe close", LogClose}) &&
               AddStartupStep(TStartupPhase::Done, {1, "probe done", LogDone});
    }();
    ASSERT_TRUE(added);
    EXPECT_FALSE(AddStartupStep(TStartupPhase::Close, {0, "no place", LogClose}));
    EXPECT_FALSE(AddStartupStep(TStartupPhase::Close, {3, "nothing to run", nullptr}));

    const std::vector<TStartupStep> steps = StartupSteps(TStartupPhase::GlobalInit);
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_LE(steps[i - 1].Position, steps[i].Position);

    StepLog.clear();
    new TMainForm;
    GlobalInit();
    QCoreApplication::processEvents();
    Terminal.Connect();
    MainForm->close();
    GlobalDone();
    EndTheLoopTheCloseAskedToEnd();
    const std::vector<std::string> expected = {"A",      "in place", "B",
                                               "second", "close",    "done with window"};
    EXPECT_EQ(StepLog, expected);
}

TEST(MainFormShutdown, GlobalDoneWithAConnectedHubLeavesNothingRunning)
{
    new TMainForm;
    GlobalInit();
    ASSERT_EQ(TDWPort::PortList.size(), 1u); // the default serial interface
    TDWPort::PortList[0]->SetDisabled(true);
    new TFakePort(true); // freed with the interface list
    MainForm->show();
    new TProbeElement(CurrentSheet);
    MainTabBar->SetTabIndex(tabRun);
    MainForm->ButtonConnectClick();
    ASSERT_TRUE(Terminal.Connected.load());
    ASSERT_TRUE(WaitUntil([] { return TFakePort::LiveWorkers.load() == 1; }));

    GlobalDone();
    EXPECT_EQ(MainForm, nullptr);
    EXPECT_EQ(RunSheet, nullptr);
    EXPECT_EQ(MainTabBar, nullptr);
    EXPECT_TRUE(SheetList.empty());
    EXPECT_TRUE(TDWPort::PortList.empty());
    EXPECT_FALSE(Terminal.Connected.load());
    EXPECT_EQ(Terminal.TransmitThread, nullptr);
    EXPECT_EQ(Terminal.Channels[1].Readers.Count, 0);
    EXPECT_EQ(TFakePort::LiveWorkers.load(), 0);
}

// Leaving the edit page, and the project commands New, Open and Save as,
// hide the property editor: what it showed may run, or be gone.
TEST_F(MainFormTest, PageSwitchesAndProjectCommandsHideThePropertyEditor)
{
    TDWElementClass *cls = FindElementClass("TDWled");
    ASSERT_NE(cls, nullptr);
    TDWElement *e = ElemCreate(*cls);
    ASSERT_NE(e, nullptr);
    const auto showPage = [&] {
        MainTabBar->SetTabIndex(tabEdit);
        TPropertyEditor::ShowListing(e->GetEditorListing(), e);
        ASSERT_FALSE(TPropertyEditor::Panel()->isHidden());
    };
    for (int tab : {tabRun, tabConsole, tabTerminal, tabInterface}) {
        SCOPED_TRACE(tab);
        ASSERT_NO_FATAL_FAILURE(showPage());
        MainTabBar->SetTabIndex(tab);
        EXPECT_TRUE(TPropertyEditor::Panel()->isHidden());
    }
    const TProjectDialogs saved = TFileHandling::Dialogs;
    TFileHandling::Dialogs.SaveFile = [](const QString &, const std::string &) {
        return std::string(); // cancelled
    };
    ASSERT_NO_FATAL_FAILURE(showPage());
    FileHandling->SaveProjectAs();
    EXPECT_TRUE(TPropertyEditor::Panel()->isHidden());
    TFileHandling::Dialogs = saved;
    ASSERT_NO_FATAL_FAILURE(showPage());
    FileHandling->NewProject(); // Open begins with it as well
    EXPECT_TRUE(TPropertyEditor::Panel()->isHidden());
}

// Bringing the instruments to the front in list order, as the start-up's
// last step does, leaves in/out elements and their embedded output parts
// alone when they already stand in that order: no stacking change at all
// (each raise of a part walks every instrument above its element).
TEST_F(MainFormTest, InstrumentsToFrontLeaveInstrumentsWithPartsInOrderAlone)
{
    // Each class with a hidden embedded part, among LEDs: bringing the
    // sheet's instruments to the front as the start-up does changes no
    // stacking, whatever place the part has within its instrument.
    TDWElementClass *led = FindElementClass("TDWled");
    ASSERT_NE(led, nullptr);
    for (const char *name : {"TDWInOut", "TDWAnalogDisp", "TDWBargraph", "TDWTrayIcon"}) {
        SCOPED_TRACE(name);
        TDWElementClass *withPart = FindElementClass(name);
        ASSERT_NE(withPart, nullptr);
        const std::size_t before = CurrentSheet->Elements.size();
        for (int i = 0; i < 4; ++i)
            ASSERT_NE(ElemCreate(i % 2 ? *withPart : *led), nullptr);
        const std::vector<QWidget *> elements(CurrentSheet->Elements.begin(),
                                              CurrentSheet->Elements.end());
        ASSERT_GT(elements.size(), before + 4); // the parts are listed too
        TEventCount raises(QEvent::ZOrderChange);
        for (QWidget *w : elements)
            w->installEventFilter(&raises);
        RaiseInOrder(CurrentSheet->Surface(), elements, CurrentSheet->EditPanel);
        EXPECT_EQ(raises.Count, 0);
        for (QWidget *w : elements)
            w->removeEventFilter(&raises);
    }
}

// A new in/out element's handle in edit mode shows it as it is, name
// included, at once.
TEST_F(MainFormTest, NewInOutHandleShowsItsName)
{
    TDWElementClass *cls = FindElementClass("TDWInOut");
    ASSERT_NE(cls, nullptr);
    TDWElement *e = ElemCreate(*cls);
    ASSERT_NE(e, nullptr);
    auto *handle = qobject_cast<TEditComp *>(e->EditComp.data());
    ASSERT_NE(handle, nullptr);
    QPixmap now(e->size());
    now.fill(Qt::transparent);
    // A sheet just shown holds its updates until the next pass of the event
    // loop, and Qt draws no held widget, not even into a picture.
    const TUpdatesLifted lifted(e);
    e->render(&now, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    EXPECT_EQ(handle->Picture.toImage(), now.toImage());
}

// The run page's warnings are readable whole at the window's start size.
TEST_F(MainFormTest, WarningLabelsFitTheWindow)
{
    for (QLabel *l : {MainForm->LabelNotifyRecvLoss, MainForm->LabelNotifySendLoss,
                      MainForm->LabelNotifyConnLost}) {
        SCOPED_TRACE(l->text().toStdString());
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()));
        const QRect inWindow(l->mapTo(MainForm, QPoint(0, 0)), l->size());
        EXPECT_LE(inWindow.right(), 953 - 1) << "beyond the group's right line";
        EXPECT_LT(inWindow.right(), MainForm->width());
    }
}
