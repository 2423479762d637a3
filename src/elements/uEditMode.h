#pragma once
// Edit mode: every sheet carries an overlay, the edit panel, that covers the
// sheet while edit mode is on. On it lies one edit handle per instrument,
// showing a picture of the instrument at its place. The mouse and the keys
// act on the handles (select, drag, snap, arrow moves, delete, copy and
// paste, z-order); the instruments follow when a gesture ends. Selection and
// drag state are program-wide, since only the current sheet is edited.
//
// Start-up: TEditPanel::Init() before the first sheet is created; it
// registers edit mode with the instrument base and the sheets. The shell
// fills EditUiHooks (menus, property page, channel table, key preview).
// GUI thread only.

#include "core/uTypes.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <unordered_set>
#include <vector>

class QKeyEvent;
class QMouseEvent;
class TDWElement;
class TEditComp;
class TSheet;
class TSheetBckgnd;

// Colour of the ring around a selected handle ($BBGGRR).
inline constexpr TColor clSelectionFrame = 0xCFC45A;
// Grid of the edit panel: a line every 20 pixels, darker every 100.
inline constexpr TColor clGridMajor = 0x808080;
inline constexpr TColor clGridMinor = 0xC0C0C0;
inline constexpr int GridStep = 20;
inline constexpr int GridMajorStep = 100;
// A press that moves no more than this (in x and in y) is a click.
inline constexpr int DragThreshold = 4;
// Ctrl-drag and the arrow keys work on multiples of this.
inline constexpr int SnapStep = 10;
inline constexpr int MaxSelection = 100;
// Width of the ring and its distance to the handle.
inline constexpr int SelectionRing = 3;

// What edit mode asks of the shell; each is set at start-up, an unset one
// does nothing (unless told otherwise).
struct TEditUiHooks {
    // Shows the property page of the instrument, bound to it. Unset: the
    // property editor shows the instrument's own page.
    std::function<void(TDWElement *)> ShowPropertyPage;
    std::function<void()> HideChannelTable;
    // Opens the instrument menu ("Nach Vorne" ... "Löschen") for the
    // instrument at a global screen position; must not block.
    std::function<void(TDWElement *, const QPoint &globalPos)> ShowElementMenu;
    // Opens the menu of the empty sheet ("Einfügen"); must not block.
    std::function<void(const QPoint &globalPos)> ShowSheetMenu;
    // The sheet host's key handler for the keys of the sheets; true when
    // the key was used. Unset: edit mode alone.
    std::function<bool(QKeyEvent *)> PreviewKey;
};
extern TEditUiHooks EditUiHooks;

// The ring around a selected handle: a 3-pixel border, nothing inside.
class TSelectionFrame : public QWidget
{
public:
    explicit TSelectionFrame(QWidget *parent);
    // Places the ring 3 pixels around the handle.
    void PlaceAround(const QWidget *handle);

protected:
    void paintEvent(QPaintEvent *) override;
    // A press on the ring does nothing (it must not reach the panel).
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
};

// The overlay of one sheet: paints the background with the placement grid and
// holds the handles.
class TEditPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TEditPanel(TSheet *sheet);
    ~TEditPanel() override;
    TEditPanel(const TEditPanel &) = delete;
    TEditPanel &operator=(const TEditPanel &) = delete;

    TSheet *const Sheet;
    std::vector<TEditComp *> Handles;
    TSheetBckgnd *const Background;

    // ---- program-wide ---------------------------------------------------------
    // Registers edit mode with the instrument base and the sheets; edit mode
    // starts off. Call before the first sheet exists.
    static void Init();
    // Takes the registrations back and forgets the selection (shutdown,
    // tests). Panels and handles that still exist stay inert.
    static void Done();

    static bool EditModeActive();
    // Shows (on) or hides (off) the panel of every sheet; off clears the
    // selection. Nothing when unchanged. The panel of the shown sheet shows
    // or hides its handles in steps (ShowOrHideInSteps).
    static void SetEditMode(bool on);
    // Shows or hides this panel with its handles as the stepped show and
    // hide of a sheet do (KeepBack and ShowKeptBackInSteps, or
    // HideInStepsHandingBack), the instruments beneath left as they are.
    void ShowOrHideInSteps(bool visible);
    // Every handle of the sheet takes its instrument's bounds and picture;
    // in edit mode a shown sheet's panel is raised over its instruments.
    // Outside edit mode nothing is done: edit mode's start does it.
    static void UpdateEditComps(TSheet *sheet);

    // Selection, in the order of selecting; at most MaxSelection handles.
    static const std::vector<TEditComp *> &SelectedHandles();
    static void SelectElement(TDWElement *e);
    static void AddToSelection(TEditComp *handle);
    static void ClearSelection();
    static void UpdateSelectionFrames();
    // The ring of a selected handle (none when not selected).
    static TSelectionFrame *SelectionFrame(const TEditComp *handle);

    // Deletes the selected instruments; refused while the hub is connected.
    static void DeleteSelected();
    // Puts the first selected instrument on the element clipboard.
    static void CopySelected();
    // Duplicates the instrument on the clipboard onto the current sheet.
    static void PasteElement();
    // The instrument whose handle opened the instrument menu goes to the
    // front (end of the sheet's saving order) or to the back (start).
    static void BringSelectedToFront();
    static void SendSelectedToBack();
    static TEditComp *PopupTarget();

    // The key handler of edit mode; true when the key was consumed. With a
    // selection every key is consumed but Ctrl+S and Ctrl+O.
    static bool KeyDown(QKeyEvent *e);

    // Shared by the panel and the handles: a mouse move at a point of the
    // sheet.
    static void HandleMouseMove(const QPoint &sheetPoint, Qt::KeyboardModifiers mods);

    // Raises the panel over the sheet's instruments on the next pass of the
    // event loop; several requests before it raise once. Raising walks every
    // instrument of the sheet, so a load asks for it instead of raising per
    // new instrument. A panel of a sheet not shown then is raised when its
    // sheet is shown (UpdateEditComps).
    void RaiseLater();
    // A handle painted with a stale picture: it takes a new one on the next
    // pass of the event loop, with the others painted before that pass.
    void RetakeLater(TEditComp *handle);
    // Only the handles of instruments in the sheet's view are shown (and
    // the selected ones, wherever they are): Qt's show and hide of a sheet
    // cost time with every widget shown on it, so the handles add what is
    // seen, not a second widget per instrument. The handles follow the view
    // when it scrolls or changes its size, and their instruments' bounds.
    void FitHandlesToView();
    // Whether the handle is to be shown: its instrument, or its picture
    // (dragged away from it), lies in the sheet's view, or it is selected.
    [[nodiscard]] bool ShowsHandle(const TEditComp *handle) const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // Takes the pictures of these handles of the panel, in as few renders
    // as their places allow.
    void TakePictures(const std::vector<TEditComp *> &handles);
    // Those of these handles that the handles above them hide wholly (with
    // opaque pictures): they need no picture while so hidden.
    [[nodiscard]] std::unordered_set<const TEditComp *>
    HiddenUnderOthers(const std::vector<TEditComp *> &handles) const;

    // The sheet's view in the panel's coordinates (the panel covers the
    // sheet's surface from its top left corner).
    [[nodiscard]] QRect ViewRect() const;
    // Whether the handle's instrument, or its picture (dragged away from
    // it), lies in the view.
    [[nodiscard]] static bool InView(const TEditComp *handle, const QRect &view);

    // Up to this many handles the view shows are shown one by one.
    static constexpr std::size_t ShownAlone = 32;

    bool FRaiseQueued = false;
    std::vector<QPointer<TEditComp>> FRetakes; // asked for by RetakeLater
};

// The handle of one instrument: its picture at its place.
class TEditComp : public QWidget
{
    Q_OBJECT
public:
    // Creates the handle on the panel of the instrument's sheet.
    explicit TEditComp(TDWElement *element);
    ~TEditComp() override;
    TEditComp(const TEditComp &) = delete;
    TEditComp &operator=(const TEditComp &) = delete;

    const QPointer<TDWElement> Element;
    QPixmap Picture;

    TEditPanel *Panel() const { return FPanel.data(); }
    // Takes the instrument's bounds and paints a fresh picture of it; while
    // a project loads only the bounds, the picture is marked stale.
    void UpdateBounds();
    // Takes the instrument's bounds only and marks the picture stale: the
    // handle's next paint takes a fresh one. `inView` false: the handle lies
    // outside its sheet's view and is not repainted now.
    void FollowBounds(bool inView = true);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    // Shown when hidden out of view and now in view (new bounds).
    void ShowWhenInView();

    QPointer<TEditPanel> FPanel;
    // Set while UpdateBounds paints the picture; a call made meanwhile (the
    // instrument's own resize handling) only sets FBoundsAgain.
    bool FRendering = false;
    bool FBoundsAgain = false;
    // The bounds changed while a project loaded and no picture was taken;
    // a paint after the load asks for one (FRetakePosted: asked already).
    bool FPictureStale = false;
    bool FRetakePosted = false;
    QPoint SheetPoint(const QMouseEvent *e) const;
    // UpdateBounds; `repaint` false: the handle asks for no repaint, its
    // caller has the place repainted. False when no picture was taken.
    [[nodiscard]] bool TakePicture(bool repaint);
    friend class TEditPanel; // takes the pictures of many handles at once
};
