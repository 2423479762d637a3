#pragma once
// The strip of sheet tabs along the bottom of the sheet host: one slanted tab
// per sheet in sheet-list order, scroll arrows when the tabs do not fit, and
// a context menu to add, delete, move and rename sheets. The strip owns no
// sheets; it reports every change through its four events, which the start-up
// binds to the sheet operations (TSheet::SheetChange, NewSheet, SheetDelete,
// SheetMove). Sheets are selected only through SelectTabNow (the program's
// own commands and the user's) and SelectTabOrKeep (requests from outside
// them, which may wait for a step or for the user).
//
// Start-up (after the first sheet exists):
//   SheetTabs = CreateSheetTabs(RunSheet);   // strip, events, links
//   ConnectEditMode(RunSheet);               // menus, keys, clipboard
// CreateSheetTabs also makes the strip the target of the expression
// function "sheet", whose requests arrive from receiving threads and are
// carried out on the GUI thread: at most one is queued at a time (two
// atomics in the unit), and it selects the sheet asked for last. Such a
// selection asked for in an event pass of a step, or while something waits
// for the user (a dialog, a menu, the rename field), is kept and carried out
// after it (KeptForAfterStep); everything else here is GUI thread only.

#include "core/uTypes.h"
#include "elements/uSheet.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QLineEdit;
class QMenu;
class QAction;
class TRunSheet;
class TSheetTabs;

inline constexpr TColor clSheetTabsBack = 0xE4E4E4;
inline constexpr TColor clSheetTabInactive = 0xC0C0C0;
inline constexpr TColor clSheetTabLine = 0x808080;
inline constexpr TColor clSheetTabLight = 0xA0A0A0;
inline constexpr int SheetTabMinWidth = 80;
inline constexpr int SheetTabMaxWidth = 200;
inline constexpr int SheetTabClickSlack = 10; // a press moved further is no click
inline constexpr int SheetArrowWidth = 21;
inline constexpr int SheetArrowHeight = 20;

// The built-in arrow pictures "aktiv_links", "inaktiv_links", "aktiv_rechts"
// and "inaktiv_rechts" (21 x 20); a null image for any other name.
QImage SheetTabPicture(std::string_view name);

// One tab; its caption is the sheet's name.
class TTab : public QWidget
{
    Q_OBJECT
public:
    explicit TTab(TSheetTabs *strip);

    QImage Bitmap; // what the last paint drew
    bool Active = false;
    QPoint PressPoint;
    Qt::MouseButton PressButton = Qt::NoButton;
    bool Dragged = false;
    QString Caption;

    // Applies the shape: the active tab's lower left corner is cut away.
    void UpdateShape();
    // The caption's width in font `f`, measured once per caption and font:
    // a strip of many tabs is laid out often.
    [[nodiscard]] int CaptionWidth(const QFont &f) const;
    // The strip's layout run that last showed the tab.
    unsigned LayoutRun = 0;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    TSheetTabs *FStrip;
    mutable QString FMeasuredCaption;
    mutable QFont FMeasuredFont;
    mutable int FMeasuredWidth = -1;
};

// The cap right of the left arrow; slanted while no tab is scrolled away.
class TTabDummy : public QWidget
{
    Q_OBJECT
public:
    explicit TTabDummy(TSheetTabs *strip);

    QImage Bitmap;
    bool AtStart = true;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    TSheetTabs *FStrip;
};

enum TArrowDirection : int { adLeft = 0, adRight = 1 };

class TTabArrow : public QWidget
{
    Q_OBJECT
public:
    TTabArrow(TSheetTabs *strip, TArrowDirection direction);

    QImage Picture;
    const TArrowDirection Direction;
    bool ArrowActive = false;
    void SetArrowActive(bool active);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    TSheetTabs *FStrip;
};

class TSheetTabs : public QWidget, public TSheetTabsLink
{
    Q_OBJECT
public:
    explicit TSheetTabs(QWidget *owner);
    ~TSheetTabs() override;
    TSheetTabs(const TSheetTabs &) = delete;
    TSheetTabs &operator=(const TSheetTabs &) = delete;

    int ActiveIndex = 0;
    int PreviousIndex = 0;
    TColor TabColor = DefaultSheetColor;
    int Overlap = 10;
    bool Ready = false;
    std::vector<TTab *> Tabs;
    QMenu *Menu = nullptr;
    QPointer<TTab> MenuTab;
    TTabDummy *StartCap = nullptr;
    TTabArrow *LeftArrow = nullptr;
    TTabArrow *RightArrow = nullptr;
    int FirstVisible = 0;
    int LastVisible = 0;

    std::function<void(TSheetTabs *)> OnSheetChange;
    std::function<void(TSheetTabs *)> OnNewSheet;
    std::function<void(TSheetTabs *, int index)> OnDeleteSheet;
    // "Blatt Löschen" of the current tab: the sheet's instruments go first,
    // while it is still shown (before the neighbour is selected).
    std::function<void(TSheetTabs *, int index)> OnEmptySheet;
    std::function<void(TSheetTabs *, int from, int to)> OnMoveSheet;

    QLineEdit *RenameEdit = nullptr;
    QAction *MenuItemNew = nullptr;
    QAction *MenuItemDelete = nullptr;
    QAction *MenuItemLeft = nullptr;
    QAction *MenuItemRight = nullptr;
    QAction *MenuItemRename = nullptr;

    // ---- TSheetTabsLink ---------------------------------------------------------
    // "Neues Blatt": a new last tab (not selected), then OnNewSheet.
    void AddTab() override;
    // Selects tab `index` at once and then calls OnSheetChange (the
    // program's own commands: deleting a sheet, the load making its sheets,
    // the start cap); a selection kept before (SelectTabOrKeep) is outdone.
    void SelectTabNow(int index) override;
    // A selection from outside the program's own commands (the function
    // "sheet"): in an event pass of a step, or while something waits for
    // the user (a dialog, a menu, the rename field, a property entry), it is
    // kept for after that (KeptForAfterStep), and of those kept the last one
    // counts; else as SelectTabNow.
    void SelectTabOrKeep(int index);
    // The user's click on a tab: kept for after the step only when its
    // release comes in an event pass (the press came before it); else as
    // SelectTabNow, also while a property entry has the focus.
    void SelectClickedTab(int index);
    // The caption of tab i; "-" when out of range.
    std::string GetTabCaption(int index) const override;
    void SetTabCaption(int index, const std::string &caption) override;
    void SetTabColor(TColor c) override;

    // Back to one active tab "Blatt 1" (new project).
    void ClearTabs();
    // Re-applies the texts of the context menu.
    void LangUpdate();
    // Recomputes every tab's width and lays out from FirstVisible.
    void Relayout();
    void LayoutFrom(int first);
    // The first index of a window that ends with tab n / starts at tab s.
    int FitBackward(int n) const;
    int FitForward(int s) const;
    // The width of tab i for its caption and state.
    int TabWidth(int index) const;
    int IndexOf(const TTab *tab) const;

    // Commands of the context menu, on MenuTab.
    void DeleteMenuTab();
    void MoveMenuTabLeft();
    void MoveMenuTabRight();
    void RenameMenuTab();
    // Opens the context menu on a tab (at a global position); "Blatt
    // Löschen" is greyed out while the hub is connected.
    void OpenMenu(TTab *tab, const QPoint &globalPos);
    // Hides the rename field without taking its text.
    void CancelRename();

    // Scrolling.
    void LeftArrowClick();
    void RightArrowClick();
    void StartCapClick();

    // The number of the tab shown (from 1); any thread.
    static int ShownSheetNumber();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // Stacks the active tab over the others and the right arrow over all.
    void Restack();
    TTab *NewTab(const QString &caption);
    void FinishRename();
    void Publish();
    QString SheetCaption(int number) const;
    bool FRenaming = false;
    // The tabs that may be shown: those of the last layout and the ones
    // added since. A layout hides only these, never walks the whole strip.
    std::vector<QPointer<TTab>> FShownTabs;
    unsigned FLayoutRun = 0;
    bool FRestackPending = false;
};

// The program's one strip (exists after the start-up).
extern TSheetTabs *SheetTabs;

// Creates the strip on the sheet host: at the bottom 20 pixels (0, host
// height - 21, host width, 20), following the host's size; binds its events
// to the sheet operations, registers it with the sheets and as the target of
// the expression function "sheet". Returns the strip, also kept in SheetTabs.
TSheetTabs *CreateSheetTabs(QWidget *host);

// Edit mode and the element clipboard on the sheet host: the host's key
// handler previews the sheet's keys with edit mode first, its context menus
// open from edit mode and act on the selection and the clipboard. The
// clipboard object is created when missing.
void ConnectEditMode(TRunSheet *host);
