/*
 * Keeps all property-editor state in one namespace-scope record, S: a panel docked on the left or
 * right edge of a host widget, the top-level pages with their sub-pages, and the object bound to
 * the page shown. A builder starts a page with BeginPage, which creates it on the first run, or
 * walks its existing entries through NextEntry on a rebuild. New entries are stacked by
 * PlaceNewEntry under S.RunningTop on S.BuildTarget. ShowListing checks the object's class through
 * the page's bind check, docks the panel, hides every other page, and loads the entries from the
 * object. A sub-page is shown over its page with a back bar below it, and BackClick steps back
 * from it. The file also builds the sheet-background page and installs the hooks the sheet calls.
 */
#include "elements/uPropertyEditor.h"

#include "elements/uDWControls.h"
#include "elements/uDialogSeam.h"
#include "elements/uDrawHelpers.h"
#include "elements/uFramePanel.h"
#include "elements/uLangText.h"
#include "elements/uPropertyEntries.h"
#include "elements/uRibbonButton.h"
#include "elements/uSheet.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace
{

// Side, in pixels, of the square arrow picture DrawArrow paints.
constexpr int ArrowPictureSize = 24;
constexpr int SubPageBottomGap = 39; // sub-pages leave the back bar's room

// The widget inside a page's scroll box: holds the entries and keeps an
// entry that fills its page as large as itself.
class TEEPageContent : public QWidget
{
public:
    // The page is not owned here. The content fills its own background with PageColor, so any area
    // below the last entry shows the page colour.
    explicit TEEPageContent(TEEListing *page) : FPage(page)
    {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, ColorToQColor(PageColor));
        setPalette(pal);
    }

protected:
    // The scroll box is widget-resizable, so the content follows the viewport. Every entry that
    // fills its page is given the whole content rect again on each resize, and ArrangeEntries
    // skips those entries when it stacks the rest.
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        for (TEEEintrag *entry : FPage->Entries)
            if (entry->FillsPage())
                entry->setGeometry(rect());
    }

private:
    TEEListing *FPage;
};

// Keeps the panel docked when the host resizes and the page boxes and the
// back bar fitted when the panel resizes.
class TPanelWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
};

// The record behind S, the only instance.
struct TEditorState {
    // QPointers read as null once the widget is deleted, so every use checks them first.
    QPointer<QWidget> Panel;
    QPointer<QWidget> Host;
    QPointer<TPanelWatcher> Watcher;
    // Set by PlacePanel and read by DockPanel. AttachPanel resets it to the right side.
    bool DockRight = true;

    std::vector<std::unique_ptr<TEEListing>> Pages; // top-level pages, build order
    // The page shown and bound; only ShowListing changes it.
    TEEListing *Shown = nullptr;
    // The page the build or rebuild walk is in (NextEntry, BeginSub).
    TEEListing *Walk = nullptr;
    // The page PlaceNewEntry appends to. Create and CreateSub set it, and BeginRebuild leaves it
    // as it is.
    TEEListing *BuildTarget = nullptr;
    // The y at which the next new entry is placed. Each placed entry adds its height, and Create
    // and CreateSub reset it to 0.
    int RunningTop = 0;
    // Set by BeginRebuild and cleared by EEInit. While it is set, PlaceNewEntry puts each new
    // entry aside as a stray.
    bool Rebuild = false;
    // Index of the next entry NextEntry hands out from Walk. It also counts past the end.
    int Cursor = 0;
    // Walk and Cursor as they were at BeginSub, restored by EndSub. There is one slot, so a second
    // BeginSub before EndSub overwrites them.
    TEEListing *SavedPage = nullptr;
    int SavedCursor = 0;
    // The sub-page on top, or null while the top page itself is seen.
    TEESubListing *ShownSub = nullptr;

    // Made on first need by EnsureBackBar.
    QPointer<TFramePanel> BackBar;
    QPointer<TRibbonButton> BackButton;

    TFileObject *Bound = nullptr; // of Shown's class, checked at binding
    // Set only when the bound object is a QObject. BoundTracked tells BoundObject that a null
    // guard means the object was destroyed, not that it was never tracked.
    QPointer<QObject> BoundGuard;
    bool BoundTracked = false;

    // Entries that belong to no page. EEInit deletes them.
    std::vector<QPointer<TEEEintrag>> Strays;
    std::vector<std::unique_ptr<TEESubListing>> OrphanSubs; // sub-pages without owner
};

TEditorState S;

// A top-level page's box fills the panel. A sub-page's box stops SubPageBottomGap above the
// panel's bottom: a panel 600 high gives a box 561 high, and std::max keeps the height at 0 for a
// panel shorter than the gap.
void FitBox(QScrollArea *box, bool subPage)
{
    QWidget *panel = S.Panel;
    if (!box || !panel)
        return;
    if (subPage)
        box->setGeometry(0, 0, panel->width(), std::max(0, panel->height() - SubPageBottomGap));
    else
        box->setGeometry(panel->rect());
}

// The bar starts one pixel above the sub-page box's bottom edge, covering its last row: for a
// panel 600 high the box is 561 high and the bar starts at y 560.
void FitBackBar()
{
    QWidget *panel = S.Panel;
    if (!S.BackBar || !panel)
        return;
    const int boxHeight = std::max(0, panel->height() - SubPageBottomGap);
    S.BackBar->setGeometry(0, boxHeight - 1, panel->width(), BackBarHeight);
}

// Visits each top-level page and then its sub-pages. Sub-pages without an owner, kept in
// OrphanSubs, are not visited.
template <class F> void ForEachPage(F f)
{
    for (const auto &page : S.Pages) {
        f(page.get());
        for (TEESubListing *sub : page->SubPages)
            f(sub);
    }
}

void FitAll()
{
    ForEachPage([](TEEListing *p) { FitBox(p->ScrollBox(), p->IsSubPage()); });
    FitBackBar();
}

// Docked right, the panel's left edge is the host's width minus PropertyPanelWidth; docked left,
// it is 0. The panel keeps its y. Without a resize rule the height reaches one pixel past the
// host's bottom: a host 800 high and a panel at y 40 give 761.
void DockPanel()
{
    QWidget *panel = S.Panel;
    QWidget *host = S.Host;
    if (!panel || !host)
        return;
    const int left = S.DockRight ? host->width() - PropertyPanelWidth : 0;
    panel->setGeometry(left, panel->y(), PropertyPanelWidth, panel->height());
    if (TPropertyEditor::PanelResizeRule)
        TPropertyEditor::PanelResizeRule();
    else
        panel->resize(PropertyPanelWidth, std::max(0, host->height() - panel->y() + 1));
}

// A resize of the host docks the panel again, and a resize of the panel fits the boxes and the
// back bar. The event is always passed on, never consumed.
bool TPanelWatcher::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Resize) {
        if (watched == S.Host)
            DockPanel();
        else if (watched == S.Panel)
            FitAll();
    }
    return QObject::eventFilter(watched, e);
}

// Made once and hidden. While S.Panel is still null the bar has no parent, and AttachPanel later
// moves it into the panel.
void EnsureBackBar()
{
    if (S.BackBar)
        return;
    auto *bar = new TFramePanel(S.Panel);
    bar->SetColor(BackBarColor);
    bar->hide();
    auto *button = new TRibbonButton(bar);
    button->setGeometry(5, 5, 100, 30);
    button->SetAlpha(clWhite);
    button->SetPicture(PropertyEditorPicture("ArrowLeft"));
    button->PicTop = 3;
    button->SetCaption(LangText("upropertyeditor.seeback"));
    // A click steps back from the sub-page on top.
    QObject::connect(button, &TRibbonButton::clicked, [] { TEESubListing::BackClick(); });
    S.BackBar = bar;
    S.BackButton = button;
    FitBackBar();
}

void LoadEntries(TEEListing *page, TFileObject *obj)
{
    // A getter may stack the page again (rows shown or hidden), never add
    // entries, so the list is stable while it is walked.
    for (TEEEintrag *e : page->Entries)
        e->LoadValue(obj);
}

// Registers the default German texts once, guarded by a function-local flag. Every entry point
// calls it, so the keys exist before the first LangText.
void RegisterEditorTexts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static const char *const texts[][2] = {
        {"upropertyeditor.seeback", "Zurück"},
        {"upropertyeditor.seeinput", "Eingang"},
        {"upropertyeditor.seeoutput", "Ausgang"},
        {"upropertyeditor.seeshow", "Zeigen"},
        {"upropertyeditor.seefileopentitle", "Datei Öffnen"},
        {"upropertyeditor.seepicfiletitle", "Bilddatei auswählen"},
        {"upropertyeditor.seebildformate", "Bildformate"},
        {"upropertyeditor.seefilename", "Dateiname"},
        {"upropertyeditor.seekeinewerte", "Keine Werte geladen"},
        {"usheetbckgnd.sbgtitle", "Blatthintergrund"},
        {"usheetbckgnd.sbgcolor", "Farbe"},
        {"usheetbckgnd.sbgpicmode", "Bildmodus"},
        {"usheetbckgnd.sbgstretch", "Strecken"},
        {"usheetbckgnd.sbgfixwidth", "Feste Breite"},
        {"usheetbckgnd.sbgfixheight", "Feste Höhe"},
        {"usheetbckgnd.sbgorig", "Originalgröße"},
        {"usheetbckgnd.sbgsize", "Abmaße"},
        {"usheetbckgnd.sbgwidth", "Breite"},
        {"usheetbckgnd.sbgheight", "Höhe"},
        {"usheetbckgnd.sbgpicfile", "Bilddatei"},
        {"usheetbckgnd.sbgdescr",
         "Hintergrundfarben und Hintergrundbild.\rDie Einstellungen beziehen sich nur auf das "
         "aktuelle Blatt. Weitere Blätter werden getrennt eingestellt."},
    };
    for (const auto &t : texts)
        RegisterLangText(t[0], t[1]);
}

// An arrow pointing right on white.
QImage DrawArrow()
{
    // A shaft from x 3 to 11.5 between y 9.5 and 14.5, and a head from x 11.5 to its tip at (20.5,
    // 12), on a 24 by 24 white image.
    QImage img(ArrowPictureSize, ArrowPictureSize, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ColorToQColor(0xC86E1E)); // a calm blue
    QPainterPath arrow;
    arrow.moveTo(3, 9.5);
    arrow.lineTo(11.5, 9.5);
    arrow.lineTo(11.5, 4);
    arrow.lineTo(20.5, 12);
    arrow.lineTo(11.5, 20);
    arrow.lineTo(11.5, 14.5);
    arrow.lineTo(3, 14.5);
    arrow.closeSubpath();
    p.drawPath(arrow);
    p.end();
    return img;
}

} // namespace

// Makes sure the editor's texts are registered before looking up `key`.
QString EditorText(std::string_view key)
{
    RegisterEditorTexts();
    return LangText(key);
}

// Each picture is drawn once, on first request, into a function-local static. The left arrow is
// the right arrow mirrored horizontally. Any other name gives a null image.
QImage PropertyEditorPicture(std::string_view name)
{
    if (name == "ArrowLeft") {
        static const QImage left = DrawArrow().mirrored(true, false);
        return left;
    }
    if (name == "ArrowRight") {
        static const QImage right = DrawArrow();
        return right;
    }
    return {};
}

// ---------------------------------------------------------------------------
// TPropertyPanel

TPropertyPanel::TPropertyPanel(QWidget *host, int top) : QWidget(host)
{
    // Placed docked right, below `top`, with the same height rule as DockPanel; it stays hidden
    // until ShowListing shows it. Without a host, the fallback width puts its left edge at 0.
    setObjectName(QStringLiteral("PanelProperties"));
    const int w = host ? host->width() : PropertyPanelWidth;
    const int h = host ? host->height() : 0;
    setGeometry(w - PropertyPanelWidth, top, PropertyPanelWidth, std::max(0, h - top + 1));
    hide();
    TPropertyEditor::AttachPanel(this, host);
}

// ---------------------------------------------------------------------------
// TPropertyEditor

std::function<void()> TPropertyEditor::PanelResizeRule;

// Deleting the old watcher removes its filters from the old panel and host; the QPointer is null
// if the watcher is already gone. A null panel only detaches.
void TPropertyEditor::AttachPanel(QWidget *panel, QWidget *host)
{
    RegisterEditorTexts();
    delete S.Watcher;
    S.Panel = panel;
    S.Host = host;
    S.DockRight = true;
    if (!panel)
        return;
    auto *watcher = new TPanelWatcher(panel);
    S.Watcher = watcher;
    panel->installEventFilter(watcher);
    if (host)
        host->installEventFilter(watcher);
    // Pages built before the panel existed move into it.
    ForEachPage([panel](TEEListing *p) {
        if (QScrollArea *box = p->ScrollBox()) {
            const bool visible = !box->isHidden();
            box->setParent(panel);
            box->setVisible(visible);
        }
    });
    if (S.BackBar) {
        S.BackBar->setParent(panel);
        S.BackBar->hide();
    }
    DockPanel();
    FitAll();
}

QWidget *TPropertyEditor::Panel()
{
    return S.Panel;
}

QWidget *TPropertyEditor::Host()
{
    return S.Host;
}

bool TPropertyEditor::DockedRight()
{
    return S.DockRight;
}

// Clearing Pages frees each page, and each page's destructor frees its box and its own sub-pages.
// Stray QPointers to entries already freed read as null, and deleting null does nothing.
void TPropertyEditor::EEInit()
{
    RegisterEditorTexts();
    S.Shown = nullptr;
    S.Walk = nullptr;
    S.BuildTarget = nullptr;
    S.SavedPage = nullptr;
    S.ShownSub = nullptr;
    S.RunningTop = 0;
    S.Rebuild = false;
    S.Cursor = 0;
    S.SavedCursor = 0;
    S.Bound = nullptr;
    S.BoundGuard = nullptr;
    S.BoundTracked = false;
    S.Pages.clear();
    S.OrphanSubs.clear();
    for (const QPointer<TEEEintrag> &e : S.Strays)
        delete e.data();
    S.Strays.clear();
    // The pages live in these slots only; none may point at a freed page.
    TSheetBckgnd::EditorListing = nullptr;
    for (const char *name : ElementClassOrder)
        if (TDWElementClass *cls = FindElementClass(name))
            cls->EditorListing = nullptr;
}

// Never more than EEListCapacity, even when more pages exist.
int TPropertyEditor::EEListCount()
{
    return std::min(static_cast<int>(S.Pages.size()), EEListCapacity);
}

// One-based: index 1 gives Pages[0]. Anything outside 1 to EEListCount gives null.
TEEListing *TPropertyEditor::EEListItem(int i)
{
    if (i < 1 || i > EEListCount())
        return nullptr;
    return S.Pages[static_cast<std::size_t>(i - 1)].get();
}

TEEListing *TPropertyEditor::CurrentPage()
{
    return S.Shown;
}

TEEListing *TPropertyEditor::BuildTarget()
{
    return S.BuildTarget;
}

int TPropertyEditor::RunningTop()
{
    return S.RunningTop;
}

bool TPropertyEditor::RebuildMode()
{
    return S.Rebuild;
}

TEESubListing *TPropertyEditor::ShownSub()
{
    return S.ShownSub;
}

// A tracked QObject that was destroyed leaves a null guard, and the binding is dropped here on the
// next read. An object that is not a QObject is never tracked and stays bound until Unbind.
TFileObject *TPropertyEditor::BoundObject()
{
    if (S.BoundTracked && !S.BoundGuard) {
        S.Bound = nullptr;
        S.BoundTracked = false;
    }
    return S.Bound;
}

// Only the shown page and its own sub-pages get the bound object; every other page gets null.
TFileObject *TPropertyEditor::BoundObjectFor(const TEEListing *page)
{
    if (!page || !S.Shown)
        return nullptr;
    return page->TopPage() == S.Shown ? BoundObject() : nullptr;
}

// Only the object currently bound is unbound; any other pointer, or null, changes nothing.
void TPropertyEditor::Unbind(TFileObject *obj)
{
    if (obj && S.Bound == obj) {
        S.Bound = nullptr;
        S.BoundGuard = nullptr;
        S.BoundTracked = false;
    }
}

TFramePanel *TPropertyEditor::BackBar()
{
    return S.BackBar;
}

TRibbonButton *TPropertyEditor::BackButton()
{
    return S.BackButton;
}

// Entries are stacked in build order. Heights 30 and then 20 give tops 0 and 30 and a RunningTop
// of 50, and the content's minimum height follows, so the box scrolls once the entries outgrow it.
void TPropertyEditor::PlaceNewEntry(TEEEintrag *e, int height)
{
    TEEListing *target = S.BuildTarget;
    if (S.Rebuild || !target || !target->Content()) {
        // A builder that does not repeat its first run: the entry stays
        // outside every page so that nothing is shown twice.
        e->resize(EntryWidth, height);
        e->hide();
        KeepStray(e);
        return;
    }
    e->setParent(target->Content());
    e->OwnerPage = target;
    target->Entries.push_back(e);
    e->setGeometry(0, S.RunningTop, EntryWidth, height);
    S.RunningTop += height;
    target->Content()->setMinimumHeight(S.RunningTop);
    e->show();
}

void TPropertyEditor::KeepStray(TEEEintrag *e)
{
    S.Strays.emplace_back(e);
}

// typeid of the dereferenced pointer gives the entry's dynamic type.
const std::type_info &TPropertyEditor::EntryKind(const TEEEintrag *e)
{
    return typeid(*e);
}

// Acts only when the focused widget of the panel's window lies inside the panel. Afterwards the
// shown page's box takes the focus, if it is visible.
void TPropertyEditor::EndEdit()
{
    QWidget *panel = S.Panel;
    if (!panel)
        return;
    QWidget *window = panel->window();
    QWidget *focused = window ? window->focusWidget() : nullptr;
    if (!focused || !panel->isAncestorOf(focused))
        return;
    if (QApplication::focusWidget() == focused) {
        // The field reports the end of its edit when it loses the focus.
        focused->clearFocus();
    } else {
        // The window is not active, so no focus event would reach the field.
        if (auto *edit = dynamic_cast<TEEEdit *>(focused))
            edit->FinishEdit();
        focused->clearFocus();
    }
    if (S.Shown && S.Shown->ScrollBox() && S.Shown->ScrollBox()->isVisible())
        S.Shown->ScrollBox()->setFocus();
}

namespace
{

void ReportMissingPage()
{
    Dialogs().ShowMessage(S.Panel, QStringLiteral("EEList nicht initialisiert! Fehlender Aufruf "
                                                  "von EEInit in uInit?"));
}

} // namespace

// On failure the binding is cleared and the panel hidden. Without a page, the shown page is kept
// only if it binds `obj`; the object is then bound and the panel shown, but the missing-page
// message still comes up and no page is switched.
void TPropertyEditor::ShowListing(TEEListing *page, TFileObject *obj)
{
    // A field still being edited belongs to the object bound so far.
    EndEdit();
    // Without a page the one shown stays, as long as it is of the object's
    // class; a page of another class would take the object for its own.
    TEEListing *binding = page ? page : S.Shown;
    if (!binding || !binding->Binds(obj)) {
        S.Bound = nullptr;
        S.BoundGuard = nullptr;
        S.BoundTracked = false;
        S.Shown = nullptr;
        S.ShownSub = nullptr;
        if (S.Panel)
            S.Panel->hide();
        if (page)
            qWarning("property editor: a page was asked to edit an object of another class");
        else
            ReportMissingPage();
        return;
    }
    // The dock side is chosen for `obj` before the panel is shown, so the panel appears in its
    // final place.
    PlacePanel(obj);
    if (S.Panel)
        S.Panel->show();
    S.Bound = obj;
    // Only objects derived from QObject get a guard; see BoundObject.
    QObject *guard = dynamic_cast<QObject *>(obj);
    S.BoundGuard = guard;
    S.BoundTracked = guard != nullptr;
    if (!page) {
        ReportMissingPage();
        return;
    }
    // Every sub-page's box is hidden here too, so any sub-page that was open closes with the
    // switch.
    ForEachPage([page](TEEListing *p) {
        if (p != page && p->ScrollBox())
            p->ScrollBox()->hide();
    });
    if (S.BackBar)
        S.BackBar->hide();
    S.ShownSub = nullptr;
    S.Shown = page;
    // Rows may have been shown or hidden while another page was shown.
    TEEListing::ArrangeEntries(page);
    LoadEntries(page, BoundObject());
    if (page->ScrollBox())
        page->ScrollBox()->show();
}

// The edit is ended first, so a field's last value reaches the object before the panel goes.
void TPropertyEditor::HideEditor()
{
    if (!S.Panel || S.Panel->isHidden())
        return;
    EndEdit();
    S.Panel->hide();
}

// Reloads only the top page shown, and only while the panel is visible and an object is bound.
void TPropertyEditor::RefreshValues()
{
    if (!S.Panel || S.Panel->isHidden() || !S.Shown)
        return;
    TFileObject *obj = BoundObject();
    if (!obj)
        return;
    LoadEntries(S.Shown, obj);
}

// Runs after the top page is loaded, then loads each open sub-page in SubPages order.
void TPropertyEditor::RefreshShownPages()
{
    RefreshValues();
    TFileObject *obj = BoundObject();
    if (!obj || !S.Panel || S.Panel->isHidden() || !S.Shown)
        return;
    // Each open sub-page publishes the index it shows, bottom one first.
    for (TEESubListing *sub : S.Shown->SubPages)
        if (sub->ScrollBox() && !sub->ScrollBox()->isHidden())
            LoadEntries(sub, obj);
}

void TPropertyEditor::Relayout()
{
    // The page shown, and the page a builder has just built (stacking
    // binds and loads nothing).
    for (TEEListing *page : {S.Shown, S.Walk == S.Shown ? nullptr : S.Walk}) {
        if (!page)
            continue;
        TEEListing::ArrangeEntries(page);
        for (TEESubListing *sub : page->SubPages)
            TEEListing::ArrangeEntries(sub);
    }
}

void TPropertyEditor::LangUpdate()
{
    if (S.BackButton)
        S.BackButton->SetCaption(EditorText("upropertyeditor.seeback"));
}

// Only an instrument whose left edge lies past PropertyPanelWidth can force the left side. For
// example, with a host 1000 wide and no sheet found, an instrument at x 600 that is 200 wide docks
// right when 800 is at most 1000 minus PropertyPanelWidth. Without a host the room is 0, so such
// an instrument docks left.
void TPropertyEditor::PlacePanel(TFileObject *obj)
{
    // The panel docks right unless it would lie over the instrument there;
    // then it docks left, over the sheet before the instrument. What counts
    // is where the user sees the instrument: its place in the visible part
    // of its sheet, which a scrolled sheet has moved, in the host's
    // coordinates. On either side the panel lies over the sheet's view
    // (the view keeps its size); docked right, it ends at the view's right
    // edge, with the sheet's vertical scroll bar beside it when the sheet
    // shows one (the host's resize rule places it so).
    bool right = true;
    if (const auto *e = dynamic_cast<const TDWElement *>(obj)) {
        QWidget *host = S.Host;
        const bool inHost = host && host->isAncestorOf(e);
        const int left = inHost ? e->mapTo(host, QPoint(0, 0)).x() : e->GetLeft();
        if (left > PropertyPanelWidth) {
            int room = host ? host->width() - PropertyPanelWidth : 0;
            for (QWidget *p = e->parentWidget(); p; p = p->parentWidget())
                if (const auto *sheet = qobject_cast<const TSheet *>(p)) {
                    const QWidget *view = sheet->viewport();
                    if (inHost)
                        room = view->mapTo(host, QPoint(view->width(), 0)).x() - PropertyPanelWidth;
                    else if (sheet->verticalScrollBar()->isVisible())
                        room -= sheet->verticalScrollBar()->width();
                    break;
                }
            right = left + e->GetWidth() <= room;
        }
    }
    S.DockRight = right;
    DockPanel();
}

// ---------------------------------------------------------------------------
// TEEListing

TEEListing::TEEListing(bool subPage)
{
    // Made as a child of S.Panel, which is null before AttachPanel; AttachPanel then moves the box
    // in. The content follows the viewport's size, there is no horizontal scroll bar, and the box
    // stays hidden until a page or sub-page is shown.
    auto *box = new QScrollArea(S.Panel);
    box->setFrameShape(QFrame::NoFrame);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setFocusPolicy(Qt::NoFocus);
    box->setWidgetResizable(true);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, ColorToQColor(PageColor));
    box->setPalette(pal);
    box->viewport()->setAutoFillBackground(true);
    box->viewport()->setPalette(pal);
    auto *content = new TEEPageContent(this);
    box->setWidget(content);
    box->hide();
    FBox = box;
    FContent = content;
    FitBox(box, subPage);
}

TEEListing::~TEEListing()
{
    // Sub-pages first: their boxes are separate children of the panel.
    FOwnedSubs.clear();
    // Widgets can only be freed while the application exists; after it the
    // process is ending anyway.
    if (QCoreApplication::instance())
        delete FBox.data();
}

// The new page is appended to the page table and becomes both the walk and the build target, with
// the running top back at 0.
TEEListing *TEEListing::Create(TBindCheck binds)
{
    RegisterEditorTexts();
    S.Pages.emplace_back(new TEEListing(false));
    TEEListing *page = S.Pages.back().get();
    page->FBinds = binds;
    S.Walk = page;
    S.BuildTarget = page;
    S.RunningTop = 0;
    return page;
}

QScrollArea *TEEListing::ScrollBox() const
{
    return FBox;
}

QWidget *TEEListing::Content() const
{
    return FContent;
}

// A sub-page's owner is null for an orphan, so its TopPage is null.
TEEListing *TEEListing::TopPage()
{
    return IsSubPage() ? static_cast<TEESubListing *>(this)->OwnerPage : this;
}

const TEEListing *TEEListing::TopPage() const
{
    return IsSubPage() ? static_cast<const TEESubListing *>(this)->OwnerPage : this;
}

// The class check is always the top page's. A null object, an orphan sub-page or a page without a
// check binds nothing.
bool TEEListing::Binds(const TFileObject *obj) const
{
    const TEEListing *page = TopPage();
    return obj && page && page->FBinds && page->FBinds(obj);
}

// The builder's entry calls then pick up the page's entries by index through NextEntry, starting
// at 0.
void TEEListing::BeginRebuild(TEEListing *page)
{
    S.Rebuild = true;
    S.Cursor = 0;
    S.Walk = page;
}

// Past the end it returns null but still advances. For 3 entries, four calls give e0, e1, e2 and
// then null, leaving the cursor at 4.
TEEEintrag *TEEListing::NextEntry()
{
    TEEListing *page = S.Walk;
    if (!page || S.Cursor < 0 || S.Cursor >= static_cast<int>(page->Entries.size())) {
        ++S.Cursor;
        return nullptr;
    }
    return page->Entries[static_cast<std::size_t>(S.Cursor++)];
}

// Hidden entries and entries that fill the page are skipped. Heights 30, 20 (hidden) and 40 give
// tops 0 and 30 and a minimum content height of 70.
void TEEListing::ArrangeEntries(TEEListing *page)
{
    if (!page)
        return;
    int y = 0;
    for (TEEEintrag *e : page->Entries) {
        if (e->isHidden() || e->FillsPage())
            continue;
        e->move(0, y);
        y += e->height();
    }
    if (page->Content())
        page->Content()->setMinimumHeight(y);
}

// Entries at index 0 and 1 keep their state; only those from index 2 on change.
void TEEListing::EnableEntries(TEEListing *page, bool enabled)
{
    if (!page)
        return;
    for (std::size_t i = 2; i < page->Entries.size(); ++i)
        page->Entries[i]->setEnabled(enabled);
}

// A null slot receives the new page, so a second call with the same slot rebuilds it.
TEEListing *TEEListing::BeginPage(TEEListing *&page, TBindCheck binds)
{
    if (page)
        BeginRebuild(page);
    else
        page = Create(binds);
    return page;
}

void TEEListing::EndPage(TEEListing *page)
{
    if (!page)
        return;
    // A page rebuilt while it is shown stays shown.
    if (page->ScrollBox() && page != S.Shown)
        page->ScrollBox()->hide();
    // Sub-pages are arranged too, since a rebuild may have shown or hidden rows in them.
    ArrangeEntries(page);
    for (TEESubListing *sub : page->SubPages)
        ArrangeEntries(sub);
}

// ---------------------------------------------------------------------------
// TEESubListing

TEESubListing::TEESubListing(TEEListing *ownerPage, TEEListing *backTarget)
    : TEEListing(true), OwnerPage(ownerPage), BackTarget(backTarget)
{
}

// The owner is reduced to its top page, so a sub-page opened from a sub-page joins the top page's
// flat list. The back target defaults to that owner. The walk is not changed here; BeginSubPage
// calls BeginSub for that.
TEESubListing *TEESubListing::CreateSub(TEEListing *ownerPage, TEEListing *backTarget)
{
    RegisterEditorTexts();
    if (ownerPage)
        ownerPage = ownerPage->TopPage();
    auto *sub = new TEESubListing(ownerPage, backTarget ? backTarget : ownerPage);
    if (ownerPage) {
        ownerPage->FOwnedSubs.emplace_back(sub);
        ownerPage->SubPages.push_back(sub);
    } else {
        // A sub-page without owner lives as long as the page table.
        S.OrphanSubs.emplace_back(sub);
    }
    EnsureBackBar();
    S.BuildTarget = sub;
    S.RunningTop = 0;
    return sub;
}

// Switches the walk to the sub-page and remembers where the parent walk stood.
void TEESubListing::BeginSub(TEESubListing *sub)
{
    S.SavedPage = S.Walk;
    S.SavedCursor = S.Cursor;
    S.Walk = sub;
    S.Cursor = 0;
}

void TEESubListing::EndSub()
{
    S.Walk = S.SavedPage;
    S.Cursor = S.SavedCursor;
}

TEESubListing *TEESubListing::BeginSubPage(TEESubListing *&sub, TEEListing *ownerPage,
                                           TEEListing *backTarget)
{
    if (sub)
        BeginRebuild(sub);
    else
        sub = CreateSub(ownerPage, backTarget);
    BeginSub(sub);
    return sub;
}

// PageIndex is set before loading, so the getters see the index being shown. The sub-page's box is
// raised above the page's box, the back bar above that, and the back button takes the focus.
void TEESubListing::ShowSub(TEESubListing *sub, int index)
{
    // The bound object is of the shown page's class; another page's
    // sub-page must not load it.
    if (!sub || !S.Shown || sub->OwnerPage != S.Shown)
        return;
    sub->PageIndex = index;
    LoadEntries(sub, BoundObject());
    if (QScrollArea *box = sub->ScrollBox()) {
        box->show();
        box->raise();
    }
    EnsureBackBar();
    S.BackBar->show();
    S.BackBar->raise();
    if (S.BackButton)
        S.BackButton->setFocus(Qt::OtherFocusReason);
    S.ShownSub = sub;
}

// Closes every sub-page of the shown page, leaving the top page visible.
void TEESubListing::HideAll()
{
    TEEListing *page = S.Shown;
    if (!page || page->SubPages.empty())
        return;
    for (TEESubListing *sub : page->SubPages)
        if (sub->ScrollBox())
            sub->ScrollBox()->hide();
    if (S.BackBar)
        S.BackBar->hide();
    S.ShownSub = nullptr;
}

// The previous sub-page's box was never hidden, so when the back target is a sub-page of the same
// owner it is seen again and the bar stays up. Otherwise the bar goes and the top page is seen.
// RefreshValues then reloads the top page only.
void TEESubListing::BackClick()
{
    TEESubListing *shown = S.ShownSub;
    if (!shown)
        return;
    if (shown->ScrollBox())
        shown->ScrollBox()->hide();
    TEEListing *target = shown->BackTarget;
    auto *targetSub =
        (target && target->IsSubPage()) ? static_cast<TEESubListing *>(target) : nullptr;
    if (targetSub && targetSub->OwnerPage == shown->OwnerPage) {
        S.ShownSub = targetSub;
    } else {
        if (S.BackBar)
            S.BackBar->hide();
        S.ShownSub = nullptr;
    }
    RefreshValues();
}

// ---------------------------------------------------------------------------
// The sheet-background page

namespace
{

// The size-pair entry of the background page, kept so that UpdateBckgndSizeEntry can write into
// it.
TEEEIntPaar *BckgndSizeEntry = nullptr;
// Kept at namespace scope and refilled with the current language's texts on each build.
QStringList BckgndModeItems;

// The page binds sheets only (checked when it is shown).
TSheetBckgnd &BckgndOf(TFileObject *obj)
{
    // The page's bind check admits sheets only, so `obj` is a TSheet here.
    return ObjAs<TSheet>(obj)->Background;
}

// Writes the drawn or requested size into the size fields and enables the
// fields the mode uses, while the page edits this background.
void UpdateBckgndSizeEntry(TSheetBckgnd *bg)
{
    if (!BckgndSizeEntry || !bg || !bg->Sheet)
        return;
    // Only the background of the sheet bound right now is written into the fields.
    if (TPropertyEditor::BoundObject() != static_cast<TFileObject *>(bg->Sheet))
        return;
    BckgndSizeEntry->Field1->setEnabled(bg->WidthFieldEnabled());
    BckgndSizeEntry->Field2->setEnabled(bg->HeightFieldEnabled());
    BckgndSizeEntry->Field1->setText(QString::number(bg->ShownWidth()));
    BckgndSizeEntry->Field2->setText(QString::number(bg->ShownHeight()));
}

} // namespace

// Builds the page on its first call and rebuilds it afterwards. While the slot is null, the last
// size entry may have been freed with pages EEInit cleared, so the pointer is reset before the
// build.
void InitSheetBckgndEditorListing()
{
    RegisterEditorTexts();
    if (!TSheetBckgnd::EditorListing)
        BckgndSizeEntry = nullptr;
    TEEListing::BeginPage<TSheet>(TSheetBckgnd::EditorListing);
    TEEETitel::Add(LangText("usheetbckgnd.sbgtitle"));
    TEEELinie::Add();
    TEEEFarbe::Add(
        LangText("usheetbckgnd.sbgcolor"), [](TFileObject *o) { return BckgndOf(o).GetBckColor(); },
        [](TFileObject *o, const TColor &c) { BckgndOf(o).SetBckColor(c); });
    TEEELinie::Add();
    BckgndModeItems = {LangText("usheetbckgnd.sbgstretch"), LangText("usheetbckgnd.sbgfixwidth"),
                       LangText("usheetbckgnd.sbgfixheight"), LangText("usheetbckgnd.sbgorig")};
    // The mode getter also calls UpdateEditor, so the size fields follow the mode each time the
    // page loads.
    TEEEAuswahlbox::Add(
        LangText("usheetbckgnd.sbgpicmode"), BckgndModeItems,
        [](TFileObject *o) {
            TSheetBckgnd &bg = BckgndOf(o);
            const int mode = bg.GetPicMode();
            bg.UpdateEditor();
            return mode;
        },
        [](TFileObject *o, const int &mode) { BckgndOf(o).SetPicMode(mode); });
    BckgndSizeEntry = TEEEIntPaar::Add(
        LangText("usheetbckgnd.sbgsize"), LangText("usheetbckgnd.sbgwidth"),
        LangText("usheetbckgnd.sbgheight"), [](TFileObject *o) { return BckgndOf(o).ShownWidth(); },
        [](TFileObject *o, const int &w) { BckgndOf(o).SetPicWidth(w); },
        [](TFileObject *o) { return BckgndOf(o).ShownHeight(); },
        [](TFileObject *o, const int &h) { BckgndOf(o).SetPicHeight(h); });
    TEEEBildDatei::Add(
        LangText("usheetbckgnd.sbgpicfile"),
        [](TFileObject *o) { return BckgndOf(o).GetPicFile(); },
        [](TFileObject *o, const std::string &f) { BckgndOf(o).SetPicFile(f); });
    TEEELinie::Add();
    TEEEBeschreibung::Add(80, LangText("usheetbckgnd.sbgdescr"));
    TEEELinie::Add();
    TEEListing::EndPage(TSheetBckgnd::EditorListing);
}

// Lets the sheet build its background page, update the size fields and hide the editor, each
// through functions set here.
void InstallPropertyEditorHooks()
{
    RegisterEditorTexts();
    TSheetBckgnd::InitEditorListing = InitSheetBckgndEditorListing;
    SheetHooks.UpdateBckgndEditor = UpdateBckgndSizeEntry;
    SheetHooks.HidePropertyEditor = [] { TPropertyEditor::HideEditor(); };
}
