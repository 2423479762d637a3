#pragma once
// The property editor: the 400-pixel column beside the sheets in which the
// user edits the selected instrument or the current sheet's background.
//
// A page (TEEListing) belongs to a class, not to an object. Every class with
// a page builds it once at start-up from typed entries (uPropertyEntries.h),
// each bound to a getter and a setter of the class; showing a page binds one
// object, which every entry then reads and writes. After a language change
// the builders run again in rebuild mode: each Add takes the next existing
// entry of the page and only re-applies its texts.
//
// Binding: the getters and setters of a page take the bound object as an
// object of the page's class. So a page names the class it edits when it is
// created (Create<C>, BeginPage<C>), and ShowListing binds an object only to
// a page of its class; a page that names none binds nothing. Only
// ShowListing binds: a rebuild walk never changes which page is shown or
// what it is bound to, and an entry reaches the bound object only while its
// own page (or the page its sub-page belongs to) is the one shown.
//
// A page may open sub-pages for indexed properties (the curves of a chart,
// say). A sub-page remembers the index of the row that opened it and
// publishes it in EEIndex before every getter or setter call of its entries,
// so an edit always lands on the item the sub-page shows, whatever other
// code did to EEIndex in between.
//
// Placing the editor in the main window (GUI thread, once, before EEInit):
//     PanelProperties = new TPropertyPanel(mainWindow);   // top 120
// or, for a panel the main window made itself and does not anchor:
//     TPropertyEditor::AttachPanel(panel, mainWindow);
// The panel docks right (or left, see PlacePanel) and keeps its height (and
// its place beside the sheet's scroll bar) by PanelResizeRule whenever the
// main window resizes.
//
// The builder pattern every class with a page follows (rows first, then the
// sub-pages, each bracketed; the same calls in the same order every time).
// `slot` is where the class keeps its page: an instrument class's slot in the
// class registry (TDWElementClass::EditorListing), the background's
// TSheetBckgnd::EditorListing. EEInit frees every page and clears these
// slots, so a class keeps no other pointer to a page or a sub-page; a
// sub-page is found again through its page's SubPages:
//     TEEListing *page = TEEListing::BeginPage<C>(slot); // creates, or starts a rebuild
//     TEEETitelActive::Add(...); TEEELinie::Add(); ...   // one Add per row
//     TEEESubLister *row = TEEESubLister::Add(caption);
//     row->HasIndex = true; row->Index = 1;    // the item the row opens
//     ...the remaining rows...
//     TEESubListing *sub = page->SubPages.empty() ? nullptr : page->SubPages[0];
//     row->SubPage = TEESubListing::BeginSubPage(sub, page, page);
//     ...Add calls of the sub-page...
//     TEESubListing::EndSub();
//     TEEListing::EndPage(page);               // hidden and stacked
//
// Everything here runs on the GUI thread.

#include "core/uTypes.h"
#include "files/uFileObject.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

class QScrollArea;
class TEEEintrag;
class TEEListing;
class TEESubListing;
class TFramePanel;
class TRibbonButton;

inline constexpr int PropertyPanelWidth = 400;
inline constexpr int PropertyPanelTop = 120;
inline constexpr int EEListCapacity = 100;
inline constexpr TColor PageColor = 0xF0F0F0;
inline constexpr TColor BackBarColor = 0xE4E4E4;
inline constexpr int BackBarHeight = 40;

// The built-in pictures of the editor: "ArrowLeft" (back button) and
// "ArrowRight" (arrow buttons of the entries), 24 x 24 RGB. Null image for
// any other name.
QImage PropertyEditorPicture(std::string_view name);

// A resource text of the editor and its entries ("upropertyeditor.*") or of
// the background page ("usheetbckgnd.*"), their German texts registered.
QString EditorText(std::string_view key);

// The editor's column in the main window: 400 wide at `top`, docked to the
// right edge of `host` and as high as the resize rule says. Registers itself
// as the editor's panel. Hidden until a page is shown.
class TPropertyPanel : public QWidget
{
public:
    explicit TPropertyPanel(QWidget *host, int top = PropertyPanelTop);
};

// Class-level state and operations of the editor (no instances of its own;
// base of the pages).
class TPropertyEditor
{
public:
    virtual ~TPropertyEditor() = default;

    // ---- placement ------------------------------------------------------
    // Makes `panel` (a child of `host`, the main window's client widget) the
    // editor's column. The editor docks it on every resize of the host.
    static void AttachPanel(QWidget *panel, QWidget *host);
    static QWidget *Panel();
    static QWidget *Host();
    // The main window's rule for the panel's height; by default the panel
    // reaches from its top to one pixel past the host's bottom.
    static std::function<void()> PanelResizeRule;
    // True while the panel is docked to the right edge.
    static bool DockedRight();

    // ---- class state ----------------------------------------------------
    // Empties the page table (and frees the pages built so far), clears the
    // page slots of the background and of every registered class; leaves
    // rebuild mode. Called before any page is built, and again by every
    // later start-up in the same process.
    static void EEInit();
    // Top-level pages, 1-based, in build order.
    static int EEListCount();
    static TEEListing *EEListItem(int i);

    // The page shown (the last one ShowListing showed); rebuilds leave it.
    static TEEListing *CurrentPage();
    static TEEListing *BuildTarget();
    static int RunningTop();
    static bool RebuildMode();
    static TEESubListing *ShownSub();
    // The object the shown page edits; none once that object was deleted.
    static TFileObject *BoundObject();
    // The bound object for the entries of `page`: the bound object when
    // `page` is the page shown or one of its sub-pages, otherwise none.
    static TFileObject *BoundObjectFor(const TEEListing *page);
    // Drops the binding when `obj` is the bound object (for objects that
    // are not QObjects; QObjects are dropped by themselves).
    static void Unbind(TFileObject *obj);

    // ---- operations -----------------------------------------------------
    // Shows `page` bound to `obj`: ends a pending edit (for the object bound
    // so far), docks the panel, binds `obj`, hides every other page, sub-page
    // and the back bar, loads every entry and shows the page. An object that
    // is not of the page's class is not bound: the editor hides instead.
    static void ShowListing(TEEListing *page, TFileObject *obj);
    // Ends a pending edit (the entry stores it), then hides the panel.
    static void HideEditor();
    // Stores the text of an entry field that has the focus, without hiding.
    static void EndEdit();
    // Reloads every entry of the current page from the bound object.
    static void RefreshValues();
    // The same, and every sub-page open over the current page after it, so
    // each open sub-page reads as if opened anew (its index title with the
    // number, its rows with their values). The end of a language switch.
    static void RefreshShownPages();
    // Stacks the visible entries of the page shown and of the page built
    // last, with their sub-pages.
    static void Relayout();
    // Re-applies the back button's caption.
    static void LangUpdate();
    // Docks the panel right, or left when `obj` is an instrument that a
    // right-docked panel would cover where the user sees it now (its place
    // in the visible part of its scrolled sheet).
    static void PlacePanel(TFileObject *obj);

    // The shared back bar and its button (created with the first sub-page).
    static TFramePanel *BackBar();
    static TRibbonButton *BackButton();

    // ---- used by the entries --------------------------------------------
    // Places a new entry of `height` pixels into the build target at the
    // running top and appends it to the target's entry list.
    static void PlaceNewEntry(TEEEintrag *e, int height);
    // In rebuild mode the next entry of the current page when it is of kind
    // K (K must be complete); otherwise none (the caller then creates one).
    template <class K> static K *TakeNext();
    // Keeps an entry that a rebuild had to create outside any page.
    static void KeepStray(TEEEintrag *e);
    // The dynamic type of an entry.
    static const std::type_info &EntryKind(const TEEEintrag *e);

protected:
    TPropertyEditor() = default;
};

// Whether an object is of the class a page edits.
using TBindCheck = bool (*)(const TFileObject *obj);

// A page.
class TEEListing : public TPropertyEditor
{
public:
    // The check of a page that edits objects of class C (or of a class
    // derived from it).
    template <class C> static bool IsOfClass(const TFileObject *obj)
    {
        static_assert(std::is_base_of_v<TFileObject, C>);
        return dynamic_cast<const C *>(obj) != nullptr;
    }

    // A new top-level page that edits the objects `binds` accepts (none when
    // it is null): appended to the page table, the walk's page and build
    // target, running top 0.
    static TEEListing *Create(TBindCheck binds);
    template <class C> static TEEListing *Create() { return Create(&IsOfClass<C>); }
    ~TEEListing() override;
    TEEListing(const TEEListing &) = delete;
    TEEListing &operator=(const TEEListing &) = delete;

    std::vector<TEEEintrag *> Entries;     // in creation order
    std::vector<TEESubListing *> SubPages; // sub-pages of this page

    // The scrolling container of the page (a child of the panel) and the
    // widget inside it that holds the entries.
    QScrollArea *ScrollBox() const;
    QWidget *Content() const;
    virtual bool IsSubPage() const { return false; }
    // The page itself, or for a sub-page the page it belongs to.
    [[nodiscard]] TEEListing *TopPage();
    [[nodiscard]] const TEEListing *TopPage() const;
    // Whether the page can be bound to `obj` (a sub-page: its owner page).
    [[nodiscard]] bool Binds(const TFileObject *obj) const;

    // Rebuild mode on, cursor 0, the walk goes through `page`. The page
    // shown and its object stay.
    static void BeginRebuild(TEEListing *page);
    // The entry of the walked page at the rebuild cursor (none past the
    // end); the cursor advances.
    static TEEEintrag *NextEntry();
    // Stacks the page's visible entries from the top.
    static void ArrangeEntries(TEEListing *page);
    // Enables or disables every entry from the third on.
    static void EnableEntries(TEEListing *page, bool enabled);

    // Builder steps: a rebuild of `page` when it exists, else a new page
    // that edits what `binds` accepts, stored in `page`; and the end of a
    // page (hidden; it and its sub-pages stacked).
    static TEEListing *BeginPage(TEEListing *&page, TBindCheck binds);
    template <class C> static TEEListing *BeginPage(TEEListing *&page)
    {
        return BeginPage(page, &IsOfClass<C>);
    }
    static void EndPage(TEEListing *page);

protected:
    explicit TEEListing(bool subPage);

private:
    TBindCheck FBinds = nullptr;
    QPointer<QScrollArea> FBox;
    QPointer<QWidget> FContent;
    std::vector<std::unique_ptr<TEESubListing>> FOwnedSubs;
    friend class TEESubListing;
    friend class TPropertyEditor;
};

// A sub-page laid over its page; the back bar returns from it.
class TEESubListing : public TEEListing
{
public:
    // A new sub-page of `ownerPage` (a top-level page) that the back button
    // returns to `backTarget` from (the owner page or another of its
    // sub-pages). Becomes the build target; the current page stays.
    static TEESubListing *CreateSub(TEEListing *ownerPage, TEEListing *backTarget);

    TEEListing *OwnerPage = nullptr;
    TEEListing *BackTarget = nullptr;
    // The index of the row that opened the sub-page; published before every
    // getter or setter call of its entries.
    int PageIndex = 0;

    bool IsSubPage() const override { return true; }

    // Brackets the Add calls of a sub-page (build and rebuild mode).
    static void BeginSub(TEESubListing *sub);
    static void EndSub();
    // Builder step: a rebuild of `sub` when it exists, else a new sub-page
    // stored in `sub`; then BeginSub.
    static TEESubListing *BeginSubPage(TEESubListing *&sub, TEEListing *ownerPage,
                                       TEEListing *backTarget);

    // Opens `sub` showing item `index`: loads its entries, lays it and the
    // back bar over the page and focuses the back button. Only a sub-page
    // of the page shown opens.
    static void ShowSub(TEESubListing *sub, int index);
    // Hides the current page's sub-pages and the back bar.
    static void HideAll();
    // The back button: closes the shown sub-page.
    static void BackClick();

private:
    TEESubListing(TEEListing *ownerPage, TEEListing *backTarget);
};

// ---------------------------------------------------------------------------
// The page of the sheet background, bound to a sheet (TSheet) only. Builds it, or
// re-applies its texts after a language change.
void InitSheetBckgndEditorListing();
// Registers the editor's services with the sheets: the background page
// builder, the size fields of that page and the hiding of the editor.
void InstallPropertyEditorHooks();

// ---------------------------------------------------------------------------

template <class K> K *TPropertyEditor::TakeNext()
{
    if (!RebuildMode())
        return nullptr;
    TEEEintrag *e = TEEListing::NextEntry();
    // Exactly the kind asked for: a kind derived from it is another row.
    if (!e || EntryKind(e) != typeid(K))
        return nullptr;
    return static_cast<K *>(e);
}
