#pragma once
// The sheet host: the page form that carries the sheets. It owns the project
// keyboard shortcuts Ctrl+S and Ctrl+O (shortcuts of the whole main window,
// not only of the sheets) and the instruments' context menus, and turns the
// two deferred messages of worker threads into GUI work: message 1125 (send
// animation) and message 1126 (an instrument's asynchronous event). GUI
// thread only, but for PostRunSheetAsyncEvent.

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QKeyEvent;
class QMenu;
class QShortcut;
class TDWElement;

// Message 1126 posted to the sheet host: the instrument and a number. The
// instrument is held weakly, so an instrument deleted before the event runs
// is never touched.
inline constexpr QEvent::Type MsgAsyncEvent = QEvent::Type(1126);

class TAsyncElementEvent : public QEvent
{
public:
    TAsyncElementEvent(TDWElement *element, int param);
    const QPointer<TDWElement> Element;
    const int Param;
};

// What the sheet host asks of edit mode, the clipboard and the project
// commands. Each is set by its owner at start-up; an unset one does nothing.
struct TRunSheetHooks {
    // Edit mode sees every key of the sheets first; true when it consumed
    // the key.
    std::function<bool(QKeyEvent *)> EditModeKeyDown;
    // The project commands of Ctrl+S and Ctrl+O.
    std::function<void()> SaveProject;
    std::function<void()> OpenProject;
    // Edit mode: z-order and deletion of the selected instruments.
    std::function<void()> BringSelectedToFront;
    std::function<void()> SendSelectedToBack;
    std::function<void()> DeleteSelected;
    // Element clipboard: copy an instrument, the instrument copied last.
    std::function<void(TDWElement *)> CopyElement;
    std::function<TDWElement *()> ClipboardElement;
};

class TRunSheet : public QWidget
{
    Q_OBJECT
public:
    // Ctrl+S and Ctrl+O become shortcuts of the window `parent` lies in.
    explicit TRunSheet(QWidget *parent);
    ~TRunSheet() override;

    TRunSheetHooks Hooks;

    // Context menus; edit mode opens them.
    QMenu *PopupMenu1 = nullptr; // on an instrument
    QMenu *PopupMenu2 = nullptr; // on the empty sheet
    QAction *MenuItem_ToFront = nullptr;
    QAction *MenuItem_ToBack = nullptr;
    QAction *MenuItem_Copy = nullptr;
    QAction *MenuItem_Paste = nullptr;
    QAction *MenuItem_Del = nullptr;
    QAction *MenuItem_Paste2 = nullptr;
    // The instrument whose edit handle opened the instrument menu.
    QPointer<TDWElement> PopupTarget;

    // The keys of the sheets go to edit mode; true when it used the key.
    // Ctrl+S and Ctrl+O never come here: they are the window's shortcuts.
    bool FormKeyDown(QKeyEvent *e);

    // Ctrl+S saves and Ctrl+O opens a project: on every page, wherever the
    // focus is in the window and whatever edit mode has selected, but not
    // while a dialog is open. Other keys do nothing.
    void ProjectKey(Qt::Key key);
    // A dialog is open: a modal window, or one of the dialogs embedded in
    // the main window (also the progress window of a load or a save).
    static bool DialogOpen();

    void MenuItem_ToFrontClick();
    void MenuItem_ToBackClick();
    void MenuItem_CopyClick();
    void MenuItem_PasteClick();
    void MenuItem_DelClick();

    // Message 1125: a send animation on an instrument of the current sheet.
    void HandleSendAnimation(QWidget *element, const QPointer<QWidget> &guard, int result);
    // Message 1126: the instrument's asynchronous event, when it still exists.
    void HandleAsyncEvent(TDWElement *element, int param);

    // Re-applies the menu texts (after a language change).
    void ApplyTexts();

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    // Children of the window, so that they act on every page; freed with
    // the host.
    QPointer<QShortcut> SaveShortcut;
    QPointer<QShortcut> OpenShortcut;
};

// The program's one sheet host (exists after the start-up).
extern TRunSheet *RunSheet;

// Posts message 1126 for `element` to the sheet host; any thread, returns at
// once. Without a sheet host nothing happens.
void PostRunSheetAsyncEvent(TDWElement *element, int param);
