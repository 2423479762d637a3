#include "shell/uWindowModes.h"

#include "elements/uColorShapes.h"
#include "elements/uLangText.h"
#include "elements/uTrayHooks.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uMainForm.h"
#include "shell/uProjectCommands.h"
#include "shell/uStartup.h"

#include <QApplication>
#include <QEvent>
#include <QSystemTrayIcon>
#include <QTimer>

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
    f->Panel1->setGeometry(0, top, f->width(), std::max(0, f->height() - top));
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

// Watches the main window while tray mode is on: minimising restores it at
// once, the application losing the focus hides it.
class TTrayWatch : public QObject
{
public:
    explicit TTrayWatch(QWidget *form) : QObject(form)
    {
        form->installEventFilter(this);
        connect(qApp, &QGuiApplication::applicationStateChanged, this,
                [](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationInactive)
                        TrayHideWindow();
                });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::WindowStateChange && WindowMode.HiddenToTray &&
            watched == MainForm && MainForm->isMinimized())
            QTimer::singleShot(0, MainForm, [] {
                if (WindowMode.HiddenToTray && MainForm->isMinimized())
                    MainForm->setWindowState(MainForm->windowState() & ~Qt::WindowMinimized);
            });
        return QObject::eventFilter(watched, e);
    }
};

} // namespace

void EnterFullWindow()
{
    if (!MainForm || WindowMode.Mode != wmNormal)
        return;
    WindowMode.Mode = wmFullWindow;
    HideTopPanel();
    ShowModeBar(MainForm->FullWindowMenu);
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
}

void MaximizeMainForm()
{
    if (MainForm)
        MainForm->setWindowState(MainForm->windowState() | Qt::WindowMaximized);
}

void MinimizeApplication()
{
    if (MainForm)
        MainForm->setWindowState(MainForm->windowState() | Qt::WindowMinimized);
}

bool TrayModeOn()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Hidden without a tray the window could not be reached again. The
        // message waits for the event loop: the request may come from a
        // property being set or a project being loaded.
        if (MainForm)
            QTimer::singleShot(0, MainForm, [] {
                if (ModalFormManager)
                    ModalFormManager->ShowMessageBox(LangText("uwindowmodes.snotray"));
            });
        return false;
    }
    WindowMode.HiddenToTray = true;
    return true;
}

void TrayModeOff()
{
    WindowMode.HiddenToTray = false;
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
    MainForm->setWindowState(MainForm->windowState() & ~Qt::WindowMinimized);
    MainForm->show();
    MainForm->raise();
    MainForm->activateWindow();
}

void TrayStart()
{
    if (!WindowMode.HiddenToTray || !MainForm)
        return;
    MainForm->setWindowState(MainForm->windowState() & ~Qt::WindowMinimized);
    MainForm->hide();
}

void InitWindowMode()
{
    WindowMode = {};
    if (MainForm)
        new TTrayWatch(MainForm);
    TrayHooks.TrayModeOn = [] { (void)TrayModeOn(); };
    TrayHooks.TrayModeOff = TrayModeOff;
    TrayHooks.TrayShowWindow = TrayShowWindow;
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
