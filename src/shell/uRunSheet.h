#pragma once
// The sheet host: the page form that carries the sheets. It handles the
// project keyboard shortcuts and the instruments' context menus, and turns
// the two deferred messages of worker threads into GUI work: message 1125
// (send animation) and message 1126 (an instrument's asynchronous event).

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QKeyEvent;
class QMenu;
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
    // Edit mode sees every key first; true when it consumed the key.
    std::function<bool(QKeyEvent *)> EditModeKeyDown;
    // Project shortcuts Ctrl+S and Ctrl+O.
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

    // Edit mode first; then Ctrl+S saves and Ctrl+O opens the project. True
    // when the key was used.
    bool FormKeyDown(QKeyEvent *e);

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
};

// The program's one sheet host (exists after the start-up).
extern TRunSheet *RunSheet;

// Posts message 1126 for `element` to the sheet host; any thread, returns at
// once. Without a sheet host nothing happens.
void PostRunSheetAsyncEvent(TDWElement *element, int param);
