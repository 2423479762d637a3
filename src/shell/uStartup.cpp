#include "shell/uStartup.h"

#include "core/uHubHooks.h"
#include "core/uLossFlags.h"
#include "core/uTerminal.h"
#include "elements/uClipboard.h"
#include "elements/uDWControls.h"
#include "elements/uDrawHelpers.h"
#include "elements/uDynaFunctionManager.h"
#include "elements/uEditMode.h"
#include "elements/uLangText.h"
#include "elements/uManyShown.h"
#include "elements/uPropertyEditor.h"
#include "elements/uSendAnimation.h"
#include "elements/uSheet.h"
#include "elements/uTabBar.h"
#include "expression/uInterpreter.h"
#include "files/uFileLoad.h"
#include "instruments/uInstrumentClasses.h"
#include "interfaces/uComPort.h"
#include "interfaces/uDWPort.h"
#include "interfaces/uTCPConnectionPort.h"
#include "interfaces/uTCPServerPort.h"
#include "interfaces/uUDPPort.h"
#include "interfaces/uURLPort.h"
#include "shell/uAbout.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uEventPass.h"
#include "shell/uMainForm.h"
#include "shell/uProjectCommands.h"
#include "shell/uRunSheet.h"
#include "shell/uSheetTabs.h"

#include <QApplication>
#include <QLabel>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <unistd.h>

TEmbeddedModalFormItem *AboutDialogItem = nullptr;

namespace
{

bool SecondInitDue = false;
bool SecondInitBusy = false;
// The connection status shown last (0 disconnected, 1 connecting, 2 connected).
int ShownStatus = 0;

QLabel *LossLabel(TLossKind kind)
{
    if (!MainForm)
        return nullptr;
    switch (kind) {
    case TLossKind::SendLoss:
        return MainForm->LabelNotifySendLoss;
    case TLossKind::RecvLoss:
        return MainForm->LabelNotifyRecvLoss;
    case TLossKind::ConnLost:
        return MainForm->LabelNotifyConnLost;
    }
    return nullptr;
}

// Resource text of a connection status caption.
const char *StatusKey(int status)
{
    switch (status) {
    case 1:
        return "uterminal.sterconnecting";
    case 2:
        return "uterminal.sterconnec";
    default:
        return "uterminal.sterdiscon";
    }
}

// ---- the steps -----------------------------------------------------------------------

// Window title without project name.
void InitWindowTitle()
{
    MainForm->setWindowTitle(LangText("tmainform.caption"));
}

// The sheet host fills the working area and carries the main window's font.
void InitRunSheet()
{
    auto *host = new TRunSheet(MainForm->Panel1);
    host->setGeometry(0, 0, MainForm->Panel1->width(), MainForm->Panel1->height());
    MainForm->Anchor(host, TMainForm::akLeft | TMainForm::akTop | TMainForm::akRight |
                               TMainForm::akBottom);
    host->setFont(MainForm->font());
    host->show();
    MainForm->RunSheetForm = host;
}

// The first sheet becomes the current sheet.
void InitFirstSheet()
{
    TSheet::CreateFirstSheet(RunSheet);
}

// Edit mode registers itself with the instruments and the sheets; it starts
// off.
void InitEditMode()
{
    TEditPanel::Init();
}

// The strip of sheet tabs along the bottom of the sheet host.
void InitSheetTabs()
{
    CreateSheetTabs(RunSheet);
    TFileHandling::Hooks.ClearSheetTabs = [] {
        if (SheetTabs)
            SheetTabs->ClearTabs();
    };
}

// The element clipboard, with edit mode's keys and menus on the sheet host.
void InitClipboard()
{
    ConnectEditMode(RunSheet);
}

// The property editor in its column at the right of the main window.
void InitPropertyEditor()
{
    MainForm->Unanchor(MainForm->PanelProperties);
    TPropertyEditor::PanelResizeRule = [] {
        if (MainForm)
            MainForm->PanelPropertiesResize();
    };
    TPropertyEditor::AttachPanel(MainForm->PanelProperties, MainForm);
    TPropertyEditor::EEInit();
    TPropertyEditor::EndEdit();
    InstallPropertyEditorHooks();
    PageHooks.EndPropertyEdit = [] { TPropertyEditor::HideEditor(); };
    TFileHandling::Hooks.EndPropertyEdit = [] { TPropertyEditor::EndEdit(); };
    TFileHandling::Hooks.HidePropertyEditor = [] { TPropertyEditor::HideEditor(); };
}

void InitBackgroundPage()
{
    InitSheetBckgndEditorListing();
}

void InitTextMeasuring()
{
    InitTextBitmap();
    // No style pixmap cache. The style keys its pictures by each control's
    // palette, so every loaded instrument adds its own; clearing the cache
    // leaves each key's text behind in the cache's own index, which nothing
    // ever removes. Drawing a control's frame afresh costs little; a cache
    // that grows with every load does not stay small on a small board.
    QPixmapCache::setCacheLimit(0);
}

void InitSheetSelect()
{
    SheetSelect = new TSheetSelect;
}

// The main tab bar: five tabs of 100 pixels on the top panel, the run tab
// selected before the change handler is attached.
void InitMainTabBar()
{
    auto *bar = new TTabBar(MainForm->Menue, 5);
    bar->setObjectName(QStringLiteral("MainTabBar"));
    bar->setGeometry(120, 0, MainForm->width() - 255, 30);
    MainForm->Anchor(bar, TMainForm::akLeft | TMainForm::akTop | TMainForm::akRight);
    bar->Captions = {LangText("ulangstrings.stabrun"), LangText("ulangstrings.stabedit"),
                     LangText("ulangstrings.stabcons"), LangText("ulangstrings.stabterm"),
                     LangText("ulangstrings.stabinterf")};
    bar->TabWidths.assign(5, 100);
    bar->SetTabIndex(tabRun);
    bar->SetColor(clSilver);
    bar->SetTabColor(0xFCF5EF);
    bar->ArrangeTabs();
    bar->OnChange = [](TTabBar *b) {
        if (SheetSelect)
            SheetSelect->TabBarChange(b);
    };
    bar->show();
    MainTabBar = bar;
}

// The dialogs shown inside the main window.
void InitModalFormManager()
{
    ModalFormManager = new TEmbeddedModalFormManager(MainForm);
    ModalFormManager->SetColor(0xE9E4E0);
}

// The About box: OK only, with its title bar.
void InitAboutBox()
{
    FormAbout = new TFormAbout;
    AboutDialogItem = CreateAboutItem(ModalFormManager, FormAbout);
}

// The project section of the sheets.
void InitSheetSection()
{
    TSheet::InitFileSet();
}

// The sections of the interface classes, in the order serial, UDP, URL,
// TCP server, TCP client.
void InitPortSections()
{
    PortViewHooks.InitFileSets = [] {
        TComPort::InitFileSet();
        TUDPPort::InitFileSet();
        TURLPort::InitFileSet();
        TTCPServer::InitFileSet();
        TTCPConnection::InitFileSet();
    };
    TDWPort::InitFileSets();
}

// A new program has one serial interface with the defaults.
void InitDefaultPort()
{
    TComPort::PortCreate();
}

void InitRefreshList()
{
    TDWElement::CreateRefreshList();
}

// Operator table, built-in and memory functions, run-time function list,
// interpreter stack.
void InitExpressionTables()
{
    InitExpressionEngine();
}

// The property pages of every instrument class (they live in the main
// window's property column), then their file sections.
void InitInstrumentPages()
{
    TDWElement::InitEditorListings();
}

void InitInstrumentSections()
{
    TDWElement::InitFileSets();
}

// The channel hub exists for the whole run; here it gets the instruments'
// operations and the main window's status display.
void InitHub()
{
    TDynaFunctionManager::RegisterHubHooks();

    HubHooks.ShowStatus = [](int status, TColor brush, std::string_view caption,
                             bool aliveVisible) {
        if (!MainForm)
            return;
        ShownStatus = status;
        const QString text = RegisterLangText(StatusKey(status), caption);
        MainForm->ShowStatus(brush, text, aliveVisible);
    };
    HubHooks.SetAliveColor = [](TColor c) {
        if (MainForm)
            MainForm->Alive->SetColor(c);
    };
    HubHooks.SetEditTabEnabled = [](bool enabled) {
        if (MainTabBar && tabEdit < int(MainTabBar->Tabs.size()))
            MainTabBar->Tabs[tabEdit]->setEnabled(enabled);
    };
    HubHooks.SelectPage = [](int index) {
        if (MainTabBar)
            MainTabBar->SetTabIndex(index);
    };
    // One pass in which clicks and keys do nothing, so that nothing the user
    // does can start a second connect or change the page meanwhile, while a
    // close request still ends the program; never nested.
    HubHooks.ProcessEvents = [] { PassEventsWithoutInput(); };
    LossFlags.LabelHook = [](TLossKind kind, bool enabled) {
        if (QLabel *l = LossLabel(kind))
            l->setEnabled(enabled);
    };
}

// Compile-state option on.
void InitOptions()
{
    TDWElement::CompileStateOption = true;
}

// Start on the edit page: the change handler runs.
void SelectEditPage()
{
    MainTabBar->SetTabIndex(tabEdit);
}

void RepaintCurrentSheet()
{
    if (!CurrentSheet)
        return;
    if (SheetHooks.UpdateEditComps)
        SheetHooks.UpdateEditComps(CurrentSheet);
    if (CurrentSheet->EditPanel)
        CurrentSheet->EditPanel->raise();
    CurrentSheet->update();
}

// SecondInit on the first pass of the event loop. The timer belongs to the
// main window, so it never fires after the window is gone.
void ArmSecondInit()
{
    SecondInitDue = true;
    QTimer::singleShot(0, MainForm, [] { TGlobal::SecondInit(); });
}

// The global initialisation, in order. A subsystem that is not part of the
// program yet has no step here; its unit adds the step at its number through
// AddStartupStep.
const TStartupStep InitSteps[] = {
    {1, "window title", InitWindowTitle},
    // 2  the millisecond tick is a process-wide object and needs no step
    {3, "run sheet", InitRunSheet},
    {4, "edit mode", InitEditMode},
    {5, "first sheet", InitFirstSheet},
    {6, "sheet tabs", InitSheetTabs},
    {7, "text measuring", InitTextMeasuring},
    {8, "clipboard", InitClipboard},
    {9, "sheet select", InitSheetSelect},
    {10, "main tab bar", InitMainTabBar},
    {11, "property editor", InitPropertyEditor},
    {12, "background page", InitBackgroundPage},
    // 13 channel table
    // 14 interface page
    // 15 terminal page, character box and traffic monitor
    // 16 console page and console object
    {17, "embedded dialogs", InitModalFormManager},
    {18, "About box", InitAboutBox},
    // 19 settings dialog and its dialog item (project files)
    // 20 load/save progress window (project files)
    // 21 project-file section registry (project files)
    {22, "sheet section", InitSheetSection, true},
    // 23 project general section DWGENERAL (project files)
    {24, "interface sections", InitPortSections, true},
    {25, "default interface", InitDefaultPort},
    {26, "refresh list", InitRefreshList},
    // 27 settings-file registry and global settings (project files)
    {28, "expression tables", InitExpressionTables},
    {29, "instrument registry", RegisterInstrumentClasses, true},
    {29, "instrument pages", InitInstrumentPages},
    {29, "instrument sections", InitInstrumentSections, true},
    // 30 window modes
    {31, "channel hub", InitHub},
    // 32 file handling (project files)
    {33, "options", InitOptions}, // language code and formats come with them
    // 34 serial device list of the interface page
    {35, "edit page", SelectEditPage},
    {36, "repaint sheet", RepaintCurrentSheet},
    {37, "second init", ArmSecondInit},
};

void FillAboutTexts()
{
    if (FormAbout)
        FormAbout->FillTexts();
}

void BringInstrumentsToFront()
{
    if (!CurrentSheet)
        return;
    const std::vector<QWidget *> elements(CurrentSheet->Elements.begin(),
                                          CurrentSheet->Elements.end());
    RaiseInOrder(CurrentSheet->Surface(), elements, CurrentSheet->EditPanel);
}

void SmallLibraryText()
{
    if (!FormAbout)
        return;
    FormAbout->UseLibraryFont();
}

// The first pass of the event loop, in order.
const TStartupStep SecondInitSteps[] = {
    // 1  (the handler removes itself: SecondInit runs once)
    {2, "repaint sheet", RepaintCurrentSheet},
    {3, "About texts", FillAboutTexts},
    // 4  settings file, with its stored language (project files)
    // 5  start-up settings (project files)
    // 6  command line (project files)
    {7, "instruments to front", BringInstrumentsToFront},
    {8, "About library text", SmallLibraryText},
};

void DisconnectHub()
{
    Terminal.Disconnect();
}

// Closing the main window, in order.
const TStartupStep CloseSteps[] = {
    {1, "disconnect", DisconnectHub},
    // 2  write the settings file (project files)
};

void EditModeDone()
{
    TEditPanel::Done();
    EditUiHooks = {};
    delete CopyPaste;
    CopyPaste = nullptr;
}

void PagesDone()
{
    PageHooks = {};
    TPropertyEditor::PanelResizeRule = nullptr;
}

// After the event loop, before the interfaces and the main window go.
const TStartupStep DoneSteps[] = {
    // 1  project files
    {2, "edit mode", EditModeDone},
    {3, "page hooks", PagesDone},
};

// Steps added by other units, per phase.
std::vector<TStartupStep> &AddedSteps(TStartupPhase phase)
{
    static std::vector<TStartupStep> added[4];
    return added[static_cast<int>(phase)];
}

template <std::size_t N> void Append(std::vector<TStartupStep> &to, const TStartupStep (&from)[N])
{
    to.insert(to.end(), from, from + N);
}

void RunSteps(TStartupPhase phase)
{
    static std::vector<void (*)()> done;
    for (const TStartupStep &step : StartupSteps(phase)) {
        // Asked to end during the deferred start-up (a long project load):
        // what is left of it (the command line's run mode and connect, for
        // one) would only delay the end.
        if (phase == TStartupPhase::SecondInit && TerminationRequested.load())
            return;
        if (step.OncePerProcess) {
            if (std::find(done.begin(), done.end(), step.Run) != done.end())
                continue;
            done.push_back(step.Run);
        }
        if (step.Run)
            step.Run();
    }
}

// ---- termination by signal -----------------------------------------------------------

// The handler writes a byte into [0]; the GUI thread's notifier reads [1].
// Both ends never block: a handler that found the buffer full would
// otherwise stop whichever thread the signal interrupted, and the one byte
// already waiting is enough.
int SignalPipe[2] = {-1, -1};
// The close steps ran for an end at once (a signal or a close of the main
// window).
bool EndAtOnceRan = false;

extern "C" void OnTerminationSignal(int)
{
    // A running load sees the flag at its next section, a connect attempt
    // before it opens anything more; the byte wakes the event loop, whose
    // notifier runs the close steps and ends it.
    TerminationRequested.store(true);
    // The interrupted code may be about to read errno.
    const int saved = errno;
    const char c = 1;
    if (SignalPipe[0] >= 0) {
        const ssize_t n = ::write(SignalPipe[0], &c, 1);
        (void)n;
    }
    errno = saved;
}

} // namespace

bool AddStartupStep(TStartupPhase phase, const TStartupStep &step)
{
    if (!step.Run || step.Position < 1)
        return false;
    AddedSteps(phase).push_back(step);
    return true;
}

std::vector<TStartupStep> StartupSteps(TStartupPhase phase)
{
    std::vector<TStartupStep> steps;
    switch (phase) {
    case TStartupPhase::GlobalInit:
        Append(steps, InitSteps);
        break;
    case TStartupPhase::SecondInit:
        Append(steps, SecondInitSteps);
        break;
    case TStartupPhase::Close:
        Append(steps, CloseSteps);
        break;
    case TStartupPhase::Done:
        Append(steps, DoneSteps);
        break;
    }
    const auto &added = AddedSteps(phase);
    steps.insert(steps.end(), added.begin(), added.end());
    std::stable_sort(steps.begin(), steps.end(), [](const TStartupStep &x, const TStartupStep &y) {
        return x.Position < y.Position;
    });
    return steps;
}

int ShownHubStatus()
{
    return ShownStatus;
}

void GlobalInit()
{
    RunSteps(TStartupPhase::GlobalInit);
}

bool TGlobal::SecondInitPending()
{
    return SecondInitDue;
}

void TGlobal::SecondInit()
{
    if (!SecondInitDue)
        return;
    SecondInitDue = false;
    SecondInitBusy = true;
    RunSteps(TStartupPhase::SecondInit);
    SecondInitBusy = false;
}

bool TGlobal::SecondInitRunning()
{
    return SecondInitBusy;
}

void GlobalClose()
{
    RunSteps(TStartupPhase::Close);
}

void GlobalDone()
{
    // Every thread ends with the connection; instruments go with the main
    // window while the hub still exists, and the hub goes last.
    Terminal.Disconnect();
    SecondInitDue = false;
    HubHooks.ShowStatus = nullptr;
    HubHooks.SetAliveColor = nullptr;
    HubHooks.SetEditTabEnabled = nullptr;
    HubHooks.SelectPage = nullptr;
    HubHooks.ProcessEvents = nullptr;
    LossFlags.LabelHook = nullptr;
    if (MainTabBar)
        MainTabBar->OnChange = nullptr;
    MainTabBar = nullptr;
    RunSteps(TStartupPhase::Done);
    TDWPort::FreeAll();
    // No thread reads the channels' lists any more; emptied now, they are
    // not searched once per instrument as the instruments go.
    Terminal.ClearReaders();
    Terminal.ClearWriters();
    delete AboutDialogItem;
    AboutDialogItem = nullptr;
    delete MainForm; // clears MainForm; sheets and instruments go with it
    delete SheetSelect;
    SheetSelect = nullptr;
    FormAbout = nullptr; // went with the dialog manager
    Terminal.Destroy();
    // Nothing of this start-up is left to end.
    EndAtOnceRan = false;
    TerminationRequested.store(false);
}

bool EndedAtOnce()
{
    return EndAtOnceRan;
}

void EndAtOnce()
{
    TerminationRequested.store(true);
    // What a close by the user does (disconnect, write the settings), once,
    // without hiding the window: hiding every widget of a large project
    // alone takes most of a second.
    if (!EndAtOnceRan) {
        EndAtOnceRan = true;
        GlobalClose();
    }
    // quit() would close every window first, hiding each widget. exit()
    // ends every event loop that runs, a dialog's included; the step that
    // ran the pass we are in returns first, seeing the flag.
    QCoreApplication::exit(0);
}

void ExitAfterEndAtOnce()
{
    // The connection is closed and every thread of it joined, so every
    // recording is closed; the interfaces let go of their devices.
    Terminal.Disconnect();
    TDWPort::FreeAll();
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // A sanitizer build looks for leaks here as at a normal end; the window
    // is kept and reachable, so only what was really lost is reported.
    __lsan_do_leak_check();
#endif
    std::_Exit(0);
}

void InstallTerminationHandler()
{
    if (SignalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, SignalPipe) != 0) {
        SignalPipe[0] = SignalPipe[1] = -1;
        return;
    }
    auto *notifier = new QSocketNotifier(SignalPipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buf[16];
        while (::read(SignalPipe[1], buf, sizeof buf) > 0) {
        }
        EndAtOnce();
    });
    struct sigaction sa = {};
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}
