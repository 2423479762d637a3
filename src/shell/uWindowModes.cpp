#include "shell/uWindowModes.h"

#include "elements/uColorShapes.h"
#include "elements/uLangText.h"
#include "elements/uRibbonButton.h"
#include "elements/uSheet.h"
#include "elements/uTrayHooks.h"
#include "files/uFileLoad.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uMainForm.h"
#include "shell/uProjectCommands.h"
#include "shell/uRunSheet.h"
#include "shell/uStartup.h"
#include "shell/uTaskBar.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLayout>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include <functional>

#include <xcb/xcb.h>

TWindowModeRecord WindowMode;

namespace
{

constexpr int AllSides =
    TMainForm::akLeft | TMainForm::akTop | TMainForm::akRight | TMainForm::akBottom;

// Places the working area and keeps it anchored on all sides.
void PlaceWorkingArea(int top)
{
    TMainForm *f = MainForm;
    f->Unanchor(f->Panel1);
    f->Panel1->setGeometry(0, top, std::max(0, f->width() - f->WorkingAreaRightGap()),
                           std::max(0, f->height() - top));
    f->Anchor(f->Panel1, AllSides);
}

void HideTopPanel()
{
    MainForm->Menue->hide();
    PlaceWorkingArea(0);
    QCoreApplication::processEvents();
}

void ShowTopPanel()
{
    MainForm->Menue->show();
    PlaceWorkingArea(MainForm->Menue->height());
}

// The activity light moves onto a mode bar and back onto the top panel; it
// keeps whether it is shown.
void MoveAlive(QWidget *parent, int left, int top, bool anchored)
{
    QWidget *alive = MainForm->Alive;
    const bool shown = !alive->isHidden();
    MainForm->Unanchor(alive);
    alive->setParent(parent);
    alive->move(left, top);
    if (anchored)
        MainForm->Anchor(alive, TMainForm::akTop | TMainForm::akRight);
    alive->setVisible(shown);
    alive->raise();
}

void ShowModeBar(QWidget *bar)
{
    bar->move(MainForm->width() - bar->width(), 0);
    bar->show();
    bar->raise();
    MoveAlive(bar, 22, 2, false);
}

void HideModeBar(QWidget *bar)
{
    bar->hide();
    MoveAlive(MainForm->Menue, MainForm->Menue->width() - 36, 6, true);
}

// While a mode bar floats at the top right, every sheet's vertical scroll
// bar starts below it: a gap as high as the bar sits above the scroll bar,
// so its arrow and the top of its track stay reachable.
const QString BarGapName = QStringLiteral("ModeBarGap");

void FitBarGap(TSheet *sheet, int height)
{
    auto *gap = sheet->findChild<QWidget *>(BarGapName);
    if (!gap && height > 0) {
        gap = new QWidget;
        gap->setObjectName(BarGapName);
        sheet->addScrollBarWidget(gap, Qt::AlignTop);
        // The scroll bar takes all the height the gap leaves.
        gap->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        if (auto *box = qobject_cast<QBoxLayout *>(gap->parentWidget()->layout()))
            box->setStretchFactor(sheet->verticalScrollBar(), 1);
    }
    if (!gap)
        return;
    gap->setFixedHeight(std::max(height, 0));
    gap->setVisible(height > 0);
    if (QLayout *l = gap->parentWidget()->layout()) {
        l->invalidate();
        l->activate();
    }
}

int BarGapHeight()
{
    if (!MainForm)
        return 0;
    if (WindowMode.Mode == wmFullWindow)
        return MainForm->FullWindowMenu->height();
    if (WindowMode.Mode == wmFullScreen)
        return MainForm->FullScreenMenu->height();
    return 0;
}

void FitBarGaps()
{
    const int h = BarGapHeight();
    for (TSheet *sheet : SheetList)
        FitBarGap(sheet, h);
}

// Sheets made while a mode bar shows (a project loaded from the command
// line after "-fullwindow") get their gap once they are complete.
class TSheetWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::ChildAdded && WindowMode.Mode != wmNormal)
            QTimer::singleShot(0, this, [] { FitBarGaps(); });
        return QObject::eventFilter(watched, e);
    }
};

// Start-up is settled once the first pass of the event loop has run and no
// project is being loaded: a load lets timers run while its progress shows,
// and what is asked for meanwhile must not act in its middle.
bool StartSettled()
{
    return !ProjectLoading && !TGlobal::SecondInitPending() && !TGlobal::SecondInitRunning();
}

// Runs `action` once start-up is settled and, with `painted`, also no dialog
// of the window is open and the window has been put on the screen.
void WhenSettled(bool painted, std::function<void()> action)
{
    const bool ready =
        StartSettled() && (!painted || !ModalFormManager || !ModalFormManager->isVisible()) &&
        (!painted || !MainForm || !MainForm->isVisible() || MainForm->isMinimized() ||
         (MainForm->windowHandle() && MainForm->windowHandle()->isExposed()));
    if (ready) {
        action();
        return;
    }
    if (MainForm)
        QTimer::singleShot(20, MainForm,
                           [painted, action = std::move(action)] { WhenSettled(painted, action); });
}

bool NoTrayMessagePending = false;

// The buttons of commands that cannot act in the current mode are disabled.
void UpdateModeCommands()
{
    if (MainForm && MainForm->ButtonFullScreen)
        MainForm->ButtonFullScreen->setEnabled(!WindowMode.HiddenToTray);
}

// The main window is on the task bar unless tray mode is on.
void FollowTrayModeOnTaskBar()
{
    if (MainForm)
        KeepOffTaskBar(MainForm->windowHandle(), WindowMode.HiddenToTray);
}

// Watches the main window while tray mode is on: minimising restores it at
// once, the application losing the focus hides it, and the window stays off
// the task bar whenever it is shown.
//
// A minimise takes the focus away with it, and the window manager gives it
// back only once it has mapped the restored window. Qt calls the
// application inactive when no window has had the focus for a moment (400
// ms on X11); on a busy machine that moment passes before the window
// manager is done, and the restored window would go to the tray. So from a
// minimise until the window has the focus again (FRestoring), a loss of the
// focus does not hide it. Qt reports no activation when the focus comes
// back within its moment, so on X11 the window's FocusIn event ends the
// restore (the native event filter), elsewhere the window's activation.
// Qt delivers the end of its moment and the activation that follows it
// from one queue, after the FocusIn has been seen here: a loss of the focus
// hides the window only when the application is still inactive once the
// events queued with it are delivered.
class TTrayWatch : public QObject, public QAbstractNativeEventFilter
{
public:
    ~TTrayWatch() override
    {
        if (qApp)
            qApp->removeNativeEventFilter(this);
    }

    explicit TTrayWatch(QWidget *form) : QObject(form)
    {
        qApp->installNativeEventFilter(this);
        form->installEventFilter(this);
        if (QWindow *handle = form->windowHandle())
            handle->installEventFilter(this);
        connect(qApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state != Qt::ApplicationInactive)
                        return;
                    // Qt may have queued the window's activation right
                    // behind: the decision waits until that is delivered.
                    QTimer::singleShot(0, this, [this] {
                        if (qApp->applicationState() != Qt::ApplicationInactive || FRestoring ||
                            (MainForm && MainForm->isMinimized()))
                            return;
                        TrayHideWindow();
                    });
                });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // Off the task bar in tray mode. The window manager drops the
        // window's states when it is withdrawn to the tray: they go back
        // when the window is shown, before it is mapped (the native window
        // exists from here on, and with it the expose events), and again
        // once the window manager has mapped it, since a request in flight
        // while it takes the window on may be lost. A change of the window
        // state asks once more.
        if (WindowMode.HiddenToTray && MainForm && watched == MainForm->windowHandle() &&
            e->type() == QEvent::Expose && MainForm->windowHandle()->isExposed())
            FollowTrayModeOnTaskBar();
        if (watched != MainForm)
            return QObject::eventFilter(watched, e);
        if (e->type() == QEvent::Show) {
            if (QWindow *handle = MainForm->windowHandle())
                handle->installEventFilter(this);
            if (WindowMode.HiddenToTray)
                FollowTrayModeOnTaskBar();
        }
        if (e->type() == QEvent::WindowStateChange && WindowMode.HiddenToTray &&
            MainForm->isVisible())
            FollowTrayModeOnTaskBar();
        // Only a shown window: taking the minimised state off a hidden one
        // maps it again, and the window manager would take it back as an
        // icon on the task bar.
        if (e->type() == QEvent::WindowStateChange && WindowMode.HiddenToTray &&
            MainForm->isMinimized() && MainForm->isVisible()) {
            FRestoring = true;
            QTimer::singleShot(0, MainForm, [] {
                if (WindowMode.HiddenToTray && MainForm->isMinimized() && MainForm->isVisible())
                    MainForm->setWindowState(MainForm->windowState() & ~Qt::WindowMinimized);
            });
        }
        // The restore is over once the window has the focus again, or when
        // the program hid it (the window manager's unmapping of the
        // minimised window comes as a spontaneous hide).
        if (e->type() == QEvent::WindowActivate || (e->type() == QEvent::Hide && !e->spontaneous()))
            FRestoring = false;
        return QObject::eventFilter(watched, e);
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (!FRestoring || !MainForm || type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_FOCUS_IN)
            return false;
        const auto *focus = reinterpret_cast<const xcb_focus_in_event_t *>(event);
        if (focus->event == xcb_window_t(MainForm->internalWinId()) &&
            focus->mode != XCB_NOTIFY_MODE_GRAB && focus->mode != XCB_NOTIFY_MODE_UNGRAB &&
            focus->detail != XCB_NOTIFY_DETAIL_POINTER)
            FRestoring = false;
        return false;
    }

private:
    bool FRestoring = false;
};

} // namespace

void EnterFullWindow()
{
    if (!MainForm || WindowMode.Mode != wmNormal)
        return;
    WindowMode.Mode = wmFullWindow;
    HideTopPanel();
    ShowModeBar(MainForm->FullWindowMenu);
    FitBarGaps();
}

void LeaveFullWindow()
{
    // Only the mode it belongs to: leaving full window while in full screen
    // would keep the borderless screen-sized window as the normal one.
    if (!MainForm || WindowMode.Mode != wmFullWindow)
        return;
    WindowMode.Mode = wmNormal;
    ShowTopPanel();
    HideModeBar(MainForm->FullWindowMenu);
    FitBarGaps();
}

void EnterFullScreen()
{
    if (!MainForm || WindowMode.HiddenToTray || WindowMode.Mode != wmNormal)
        return;
    WindowMode.Mode = wmFullScreen;
    HideTopPanel();
    TMainForm *f = MainForm;
    WindowMode.SavedMaximized = f->isMaximized();
    WindowMode.SavedBounds = f->isMaximized() ? f->normalGeometry() : f->geometry();
    // The desktop's full-screen state: no border, the bounds of the monitor
    // that shows the window. The window stays mapped (changing its frame
    // flags instead would unmap and map it again, which a window manager may
    // meet half way).
    f->setWindowState(Qt::WindowFullScreen);
    ShowModeBar(f->FullScreenMenu);
    FitBarGaps();
}

void LeaveFullScreen()
{
    if (!MainForm || WindowMode.Mode != wmFullScreen)
        return;
    WindowMode.Mode = wmNormal;
    TMainForm *f = MainForm;
    if (WindowMode.SavedMaximized) {
        f->setWindowState(Qt::WindowMaximized);
    } else {
        f->setWindowState(Qt::WindowNoState);
        f->setGeometry(WindowMode.SavedBounds);
    }
    ShowTopPanel();
    HideModeBar(f->FullScreenMenu);
    FitBarGaps();
}

void MaximizeMainForm()
{
    if (MainForm)
        MainForm->setWindowState(MainForm->windowState() | Qt::WindowMaximized);
}

void MinimizeApplication()
{
    // From the command line the project is loaded after this: minimising
    // waits for the load, since a project in tray mode starts hidden in the
    // tray instead. An iconify request in flight while the window hides
    // would leave it as an icon on the task bar.
    WhenSettled(false, [] {
        if (MainForm && !WindowMode.HiddenToTray)
            MainForm->setWindowState(MainForm->windowState() | Qt::WindowMinimized);
    });
}

void ShowNoTrayMessage(const QString &text)
{
    // The request may come from a property being set or from a project
    // being loaded: the message waits until the project is shown and the
    // window painted. Several requests meanwhile give one message.
    if (!MainForm || NoTrayMessagePending)
        return;
    NoTrayMessagePending = true;
    WhenSettled(true, [text] {
        NoTrayMessagePending = false;
        if (ModalFormManager)
            ModalFormManager->ShowMessageBox(text);
    });
}

bool TrayModeOn()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Hidden without a tray the window could not be reached again.
        ShowNoTrayMessage(LangText("uwindowmodes.snotray"));
        return false;
    }
    WindowMode.HiddenToTray = true;
    UpdateModeCommands();
    FollowTrayModeOnTaskBar();
    return true;
}

void TrayModeOff()
{
    WindowMode.HiddenToTray = false;
    UpdateModeCommands();
    FollowTrayModeOnTaskBar();
}

void TrayHideWindow()
{
    if (WindowMode.HiddenToTray && MainForm)
        MainForm->hide();
}

void TrayShowWindow()
{
    if (!WindowMode.HiddenToTray || !MainForm)
        return;
    // Before anything maps the window: taking the minimised state off maps
    // it at once.
    FollowTrayModeOnTaskBar();
    MainForm->setWindowState(MainForm->windowState() & ~Qt::WindowMinimized);
    MainForm->show();
    MainForm->raise();
    MainForm->activateWindow();
}

void TrayStart()
{
    if (!WindowMode.HiddenToTray || !MainForm)
        return;
    // Withdrawn as it is; a minimised state stays until the tray icon shows
    // the window (taking it off here would map the window once more).
    MainForm->hide();
}

void InitWindowMode()
{
    WindowMode = {};
    NoTrayMessagePending = false;
    if (MainForm) {
        new TTrayWatch(MainForm);
        if (MainForm->RunSheetForm)
            MainForm->RunSheetForm->installEventFilter(new TSheetWatch(MainForm->RunSheetForm));
    }
    UpdateModeCommands();
    TrayHooks.TrayModeOn = [] { (void)TrayModeOn(); };
    TrayHooks.TrayModeOff = TrayModeOff;
    TrayHooks.TrayShowWindow = TrayShowWindow;
    TrayHooks.NoTrayMessage = ShowNoTrayMessage;
    auto &cmd = TCmdArgs::Hooks;
    cmd.WindowMaximized = MaximizeMainForm;
    cmd.WindowMinimized = MinimizeApplication;
    cmd.FullScreen = EnterFullScreen;
    cmd.FullWindow = EnterFullWindow;
    cmd.TrayStart = TrayStart;
}

namespace
{

void WindowModeDone()
{
    TrayHooks = {};
    // The command line's language hook is not ours.
    auto language = std::move(TCmdArgs::Hooks.SetLanguage);
    TCmdArgs::Hooks = {};
    TCmdArgs::Hooks.SetLanguage = std::move(language);
    WindowMode = {};
}

const bool StepsRegistered = [] {
    RegisterLangText("uwindowmodes.snotray",
                     "Der Desktop hat keinen Infobereich (System-Tray): das Fenster bleibt "
                     "sichtbar, damit es erreichbar bleibt.");
    AddStartupStep(TStartupPhase::GlobalInit, {30, "window modes", InitWindowMode});
    AddStartupStep(TStartupPhase::Done, {3, "window modes", WindowModeDone});
    return true;
}();

} // namespace
