#pragma once
// Sheets: the scrolling surfaces that hold the instruments. Exactly one sheet
// is shown, the current sheet; new instruments are created on it. Each sheet
// has a background of a colour and an optional picture.

#include "core/uTypes.h"
#include "files/uFileObject.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class TDWElement;
class TSheet;
class TFLSet;
class TEEListing;
class TWalkPasses;

// How ClearElements destroys the instruments: at once, or in steps with an
// event pass between them.
enum class TClearing { AtOnce, InSteps };

// Picture modes of a sheet background.
enum TPicMode : int { pmStretch = 0, pmFixWidth = 1, pmFixHeight = 2, pmOrig = 3 };

inline constexpr TColor DefaultSheetColor = 0xE9DCD1;
// A background is never drawn larger than this on either side.
inline constexpr int MaxPictureSide = 9000;

class TSheetBckgnd
{
public:
    explicit TSheetBckgnd(TSheet *sheet);

    QImage Picture; // the loaded picture file
    QImage Bitmap;  // the picture at the drawn size; what is painted
    TSheet *Sheet;  // the sheet to repaint after a change
    int DrawnWidth = 0;
    int DrawnHeight = 0;
    TColor BckColor = DefaultSheetColor;
    TColor ShownColor = DefaultSheetColor; // the colour the tab strip shows
    std::string PicFile;
    int PicWidth = 0; // the screen's size until set
    int PicHeight = 0;
    int PicMode = pmFixWidth;

    // Back to the defaults: no picture, default colour, mode fixWidth, the
    // screen's size.
    void Reset();
    // Loads PicFile (resolved against the project directory); a file that
    // cannot be loaded leaves no picture, silently.
    void LoadPicture();
    // Computes the drawn size for the mode and scales the picture into
    // Bitmap. Nothing happens without a picture.
    void ResizePicture();
    // Adjusts the size fields of the background page to the mode.
    void UpdateEditor();

    // Accessors of the file section and the page.
    TColor GetBckColor() const { return BckColor; }
    void SetBckColor(TColor c);
    std::string GetPicFile() const { return PicFile; }
    void SetPicFile(const std::string &name);
    int GetPicMode() const { return PicMode; }
    void SetPicMode(int mode);
    int GetPicWidth() const { return PicWidth; }
    void SetPicWidth(int w);
    int GetPicHeight() const { return PicHeight; }
    void SetPicHeight(int h);

    // What the size fields of the page show, and which of them are enabled.
    int ShownWidth() const;
    int ShownHeight() const;
    bool WidthFieldEnabled() const { return PicMode == pmStretch || PicMode == pmFixWidth; }
    bool HeightFieldEnabled() const { return PicMode == pmStretch || PicMode == pmFixHeight; }

    // The background page of the property editor (built by the editor).
    static TEEListing *EditorListing;
    static std::function<void()> InitEditorListing;

private:
    void Repaint();
};

// The strip of sheet tabs, as the sheets see it. The strip registers itself
// at start; without it the sheets keep their names and selection themselves.
class TSheetTabsLink
{
public:
    virtual ~TSheetTabsLink() = default;
    // Appends a tab; the strip then calls TSheet::NewSheet.
    virtual void AddTab() = 0;
    // Selects a tab at once; the strip then calls TSheet::SheetChange.
    virtual void SelectTabNow(int index) = 0;
    virtual std::string GetTabCaption(int index) const = 0;
    virtual void SetTabCaption(int index, const std::string &caption) = 0;
    virtual void SetTabColor(TColor c) = 0;
};
extern TSheetTabsLink *SheetTabsLink;

// Services of edit mode, the property editor and the project that the sheets
// use; each is registered by its owner at start and does nothing until then.
struct TSheetHooks {
    // Creates the edit panel of a new sheet.
    std::function<QWidget *(TSheet *)> CreateEditPanel;
    // Re-aligns the edit handles of a sheet with its instruments.
    std::function<void(TSheet *)> UpdateEditComps;
    // Switches edit mode on or off.
    std::function<void(bool on)> SetEditMode;
    std::function<void()> ClearSelection;
    // The sheet is about to delete all its instruments, from the first to
    // the last (edit handles are searched from the end of their list: the
    // list is turned round), and once more when it has done so.
    std::function<void(TSheet *)> ClearingElements;
    std::function<void()> HidePropertyEditor;
    // Fills the size fields of the background page.
    std::function<void(TSheetBckgnd *)> UpdateBckgndEditor;
    // A picture file name as an absolute path (relative names are taken
    // against the project directory).
    std::function<std::string(const std::string &)> MakeAbsolutePath;
};
extern TSheetHooks SheetHooks;

// Lifts the held updates of `root` (and of the widgets in it, windows aside,
// unless `alone`) for as long as it lives, as a render of them into a
// picture needs: Qt draws no widget whose updates are off, not even into a
// picture. Nothing asks for a repaint; the flags are set back at its end.
// GUI thread.
class TUpdatesLifted
{
public:
    explicit TUpdatesLifted(QWidget *root, bool alone = false);
    // Only those a render of `area` (in root's coordinates) draws: root and
    // the shown widgets in it that lie in the area. A large sheet costs a
    // look at each of its instruments' bounds, and a change only of those
    // in view.
    TUpdatesLifted(QWidget *root, const QRect &area);
    ~TUpdatesLifted();
    TUpdatesLifted(const TUpdatesLifted &) = delete;
    TUpdatesLifted &operator=(const TUpdatesLifted &) = delete;

private:
    void Lift(QWidget *w, bool alone);
    void LiftIn(QWidget *w, const QRect &area);
    std::vector<QPointer<QWidget>> FLifted;
};

// The surface inside a sheet's scroll area: paints the background and holds
// the instruments. It tells its sheet of every move, resize and removal of
// an instrument on it.
class TSheetSurface : public QWidget
{
public:
    explicit TSheetSurface(TSheet *sheet);
    // The sheet is going: nothing is reported to it any more.
    void DetachSheet() { FSheet = nullptr; }

    // One picture of `area` (surface coordinates) that shows only the
    // widgets in `only`, shown children of the surface: no background of
    // the sheet, no other instrument, no edit panel; transparent elsewhere.
    // Where none of them covers another and each fills its own ground with
    // an opaque brush and has no mask, each looks as when rendered on its
    // own. Qt walks the whole window before each render, so one render for
    // many instruments costs one walk.
    // GUI thread.
    [[nodiscard]] QPixmap RenderOnly(const QRect &area, const std::vector<QWidget *> &only);

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void childEvent(QChildEvent *e) override;

private:
    TSheet *FSheet;
    bool FBare = false; // RenderOnly runs: the background is not painted
};

class TSheet : public QScrollArea, public TFileObject
{
    Q_OBJECT
public:
    explicit TSheet(QWidget *parent);
    // Destroys the sheet's instruments first.
    ~TSheet() override;

    QWidget *EditPanel = nullptr;
    std::vector<TDWElement *> Elements; // stacking and saving order
    TSheetBckgnd Background;

    // The widget instruments are placed on.
    TSheetSurface *Surface() const { return FSurface; }
    // The scroll range follows the instruments' extent: the surface is as
    // large as the viewport and reaches every instrument on it (a hidden
    // sheet's surface from the moment it is shown). The extent
    // is kept as a count of the instruments' right and bottom edges, so one
    // instrument's change costs no pass over the sheet.
    // An instrument of this sheet was moved, resized or created: its edges
    // are counted anew (an instrument that is no longer on the surface is
    // forgotten).
    void ElementBoundsChanged(const TDWElement *e);
    // Counts every instrument anew (one pass over the sheet).
    void UpdateScrollRange();
    // The right and bottom edge of the instruments on the surface (0 without
    // any).
    [[nodiscard]] QSize ElementExtent() const;
    // Index in SheetList, -1 when not listed.
    int Index() const;

    // Destroys the instruments from the last to the first (parts go with
    // their instruments), then empties the list. In steps (a new
    // project, an open, a sheet deleted) it destroys them in steps with an
    // event pass between them (RunInSteps), so the window is painted and a
    // close is taken, and stops once the program is to end
    // (TerminationRequested): the instruments not destroyed stay on the
    // sheet in their order and go with the process. The hub is
    // disconnected meanwhile (instruments are freed only then), and what a
    // pass would start of its own (a sheet selection, a page switch, a
    // shortcut) waits until the step is over.
    void ClearElements(TClearing how = TClearing::AtOnce);
    // The instruments go in steps while the sheet stays as it is: on a
    // shown sheet they and their handles are hidden in steps first (its
    // updates held, Qt's search for the widget under the pointer held),
    // then all are freed in steps (ClearElements(TClearing::InSteps)). The
    // emptied sheet then hides at next to no cost, where the hide of a
    // sheet that holds them walks each of them (Qt's repaint bookkeeping,
    // and the focus chain when the focus is in it). A close or a signal
    // meanwhile stops the steps (TerminationRequested).
    void EmptyInSteps();

    // Key accessors of the DWSHEET section.
    std::string GetName() const;
    void SetName(const std::string &name);

    // ---- class-level operations -------------------------------------------
    // The first sheet, filling `host` above the 21-pixel tab strip.
    static TSheet *CreateFirstSheet(QWidget *host);
    // The new-sheet event of the tab strip: a hidden sheet appended to the list.
    static TSheet *NewSheet();
    // The selection event of the tab strip: shows the sheet at `index`, in
    // steps (ShowInSteps).
    static void SheetChange(int index);
    // The delete event of the tab strip: the sheet and its instruments go,
    // a shown sheet hidden in steps first (HideInSteps).
    static void SheetDelete(int index);
    // The move event of the tab strip.
    static void SheetMove(int from, int to);
    static int FindSheetOfElement(const TDWElement *e);
    static int CountAllElements();
    static void SheetsToRunMode();
    static void SheetsToEditMode();
    static void LangUpdateElements();
    // Declares the DWSHEET section.
    static TFLSet *InitFileSet();
    // Adds a tab through the strip (or directly without one).
    static void AddSheetTab();
    // Selects a tab through the strip (or directly without one), at once:
    // the program's own selections never wait for a step or a dialog.
    static void SelectSheetTab(int index);
    // Gives the strip the current sheet's colour.
    static void UpdateTabColor();
    // While a load reads, its sheets stay hidden: Qt checks a shown widget
    // that moves or asks for a repaint against each of its siblings, which
    // a load would do for each instrument. Hides the current sheet; a sheet
    // selected during the load is not shown.
    static void HideWhileLoading();
    // The load's end: `resumeHost` resumes the sheet host's updates while the
    // sheet is still hidden (over a shown sheet Qt would repaint each
    // instrument on its own), then the current sheet is shown and painted
    // as one.
    static void ShowLoaded(const std::function<void()> &resumeHost);
    // The one way a shown sheet is hidden: its instruments and handles are
    // hidden in steps of a few dozen milliseconds with an event pass between
    // them (HideInStepsHandingBack, updates held), then `hidden` (the sheet,
    // or a widget it lies in: the sheet host) is hidden, and the instruments
    // are given back the state of widgets hidden only with it, so that the
    // next show is again stepped. An instrument shown or hidden on its own
    // keeps its state. A close or a signal meanwhile stops the steps
    // (TerminationRequested) and `hidden` stays shown. A sheet not on
    // screen is hidden at once.
    static void HideInSteps(TSheet *sheet, QWidget *hidden = nullptr);
    // A page switch shows or hides the sheet host (the widget the sheets lie
    // in) this way: before it hides, the current sheet is hidden in steps as
    // HideInSteps does; when it shows, the current sheet's instruments and
    // handles are kept back and shown in steps after it, as a sheet tab's
    // show does.
    static void SetHostVisible(QWidget *host, bool visible);
    // Runs `change`, a step that changes many instruments at once (the
    // compile-state frames, the values set back), with the updates of every
    // shown sheet held, then repaints what each shown sheet has in view
    // once and whole, as a full repaint of the window draws it: Qt checks
    // each widget that asks for a repaint against all its later siblings,
    // which for each instrument of a large sheet would take seconds. A
    // call made inside `change` only runs its own. A step that makes event
    // passes gives its `walk`: a pass then comes between the resume of the
    // updates and the repaint when the resume took a step's time (a step
    // that makes none, such as the instruments' refresh, gives none: a
    // pass drops the user's clicks). GUI thread.
    static void ChangeMany(const std::function<void()> &change, TWalkPasses *walk = nullptr);
    // ChangeMany for a change of each instrument of every sheet on its own
    // (`each`, given every instrument, parts too, in the sheets' order): run
    // in steps with an event pass between them (RunInSteps), and a pass
    // after each walk of every instrument (the hold, the list taken, the
    // resume) when it took a step's time. An instrument gone in a pass is
    // passed over; the steps stop when the program is ending.
    static void ChangeEachInSteps(const std::function<void(TDWElement *)> &each);
    // Runs `step`, which shows or changes many widgets of the sheets (a
    // sheet chosen, the edit panels shown, the handles' pictures taken),
    // with the updates of every shown sheet held; once the repaint requests
    // Qt posted for what the step showed have found them held, each sheet
    // shown then resumes and repaints its view once (on the next pass of
    // the event loop). GUI thread.
    static void ShowMany(const std::function<void()> &step);
    // A sheet that is hidden (or about to be shown) holds the updates of its
    // surface, so that Qt's show, which asks for a repaint of each widget
    // it shows and checks each against all widgets stacked above it, asks
    // for none; once the show is delivered they resume and the view is
    // repainted once.
    // This covers a show of the sheet's own and one of a page, window or
    // other widget it lies in.
    void setVisible(bool visible) override;

signals:
    // The sheet itself was shown or hidden (a sheet tab chosen), not only
    // the page or window it lies in. One connection per instrument that
    // follows it: a filter of each on the sheet would cost a pass over all
    // filters for each one installed and for every event of the sheet.
    void ShownChanged();

protected:
    // A resize (the working area narrows or widens beside a column) keeps
    // the scroll position: a wider view would have Qt clamp it, moving the
    // sheet sideways under the mouse, so the surface stays wide enough for
    // the place scrolled to. Qt's news of a new translator stops here: the
    // instruments take their texts through LangUpdate.
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    // A widget left the surface (removed or destroyed): its edges no longer
    // count. Only the pointer's value is used.
    void ForgetElement(const QObject *o);
    // Counts the instrument's right and bottom edge, in place of what was
    // counted for it before; false when they are as counted.
    bool CountEdges(const TDWElement *e);
    // Sizes the surface to the viewport and the counted extent (and, during
    // a resize, to the scroll position kept); a hidden sheet is sized when it
    // is shown.
    void ApplyExtent();
    // Repaints what the sheet has in view, whole: a covering widget without
    // a paint of its own is shown and hidden again, and Qt draws everything
    // that lay under it anew, in stacking order.
    void RepaintInView();
    // Holds the surface's updates until the sheet is shown; kept against a
    // parent that resumes its own updates meanwhile.
    void HoldUntilShown();
    // After the show: the held updates resume and the view is repainted
    // once. Queued; of several queued resumes only the last one acts.
    void ResumeShown();
    void QueueResume();
    // The instruments and handles that a show of the sheet shows with it:
    // those on the surface and on the edit panel not hidden on their own,
    // and those kept back for the host's show (FKeptForHost), in their
    // order.
    [[nodiscard]] std::vector<QPointer<QWidget>> ShownWithSheet() const;
    // A show of the host or window that did not go through ShowInSteps
    // (the window shown again): what was kept back for it follows in steps.
    void ShowKeptForHost();
    // Shows `sheet` as the load's end and a sheet tab do: the sheet first,
    // then its instruments and handles in steps of a few dozen milliseconds
    // with a pass of the event loop (input left out) between them
    // (ShowKeptBackInSteps: Qt looks for the widget under the pointer once,
    // not at each), its updates held until the last step; a request to end
    // the program stops it. An instrument or handle shown or hidden on its
    // own in a pass stays so. A pass that hides the sheet again (its window
    // hidden) hands the rest back, shown with the sheet's next show. A sheet
    // chosen in a pass is shown after the step (the tab strip keeps it).
    // `shown` is the widget whose show shows the sheet: the sheet itself or
    // the host. When it cannot come on screen now (the host is hidden: a
    // sheet chosen by the `sheet` function on another page), the
    // instruments stay kept back (FKeptForHost) and are shown in steps when
    // the host shows.
    static void ShowInSteps(TSheet *sheet, QWidget *shown = nullptr);
    // The steps of ShowInSteps, on a shown sheet: `later` (kept back) shown
    // in steps, the updates held until the last, then one repaint.
    static void ShowKeptInSteps(TSheet *sheet, const std::vector<QPointer<QWidget>> &later);
    // ShowLoaded, before the host resumes: every instrument and handle
    // the load made gets, in steps (RunInSteps), the move and resize events
    // Qt held back while they were hidden, and its updates back. Qt would
    // deliver the events of every widget of the window in one piece before
    // the next render of any of them (the handles' pictures at the load's
    // end), and resume the updates of everything in the host in one walk.
    static void ResumeLoadedInSteps();

    TSheetSurface *FSurface;
    QWidget *FRepaintCover = nullptr; // made on first use; shown only in RepaintInView
    mutable int FIndexHint = 0;       // where Index() found the sheet last
    bool FExtentPending = false;      // ApplyExtent waits for the sheet's show
    bool FHeldUntilShown = false;     // HoldUntilShown holds the surface's updates
    int FResumesQueued = 0;           // ResumeShown calls queued and not yet run
    bool FShowingInSteps = false;     // ShowInSteps runs: the updates stay held
    bool FClearing = false;           // ClearElements runs: the extent waits
    QPoint FKeptScroll;               // the scroll position a resize keeps
    // Kept back while the host is hidden, shown in steps when it shows;
    // handed back when the sheet is hidden before.
    std::vector<QPointer<QWidget>> FKeptForHost;
    std::string FCaption; // name while no tab strip is registered
    // The counted edges: how many instruments end at each right and each
    // bottom coordinate, and where each counted instrument ends.
    std::map<int, int> FRights;
    std::map<int, int> FBottoms;
    std::unordered_map<const QObject *, std::pair<int, int>> FCounted;
    friend class TSheetSurface;
};

// All sheets in tab order, the current sheet and the DWSHEET section.
extern std::vector<TSheet *> SheetList;
extern TSheet *CurrentSheet;
extern TFLSet *SheetFileSet;
// Set at start and by a new project: the next loaded DWSHEET section fills
// the existing first sheet instead of adding one.
extern bool SheetReuseFirst;
// The widget that holds the sheets (the main window's sheet host).
extern QPointer<QWidget> SheetHost;
