#include "elements/uSheet.h"

#include "core/uHubHooks.h"
#include "elements/uDWControls.h"
#include "elements/uDrawHelpers.h"
#include "elements/uManyShown.h"
#include "files/uFileLoad.h"
#include "files/uFileSet.h"

#include <QApplication>
#include <QChildEvent>
#include <QElapsedTimer>
#include <QHideEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>

#include <algorithm>
#include <memory>
#include <unordered_set>

std::vector<TSheet *> SheetList;
TSheet *CurrentSheet = nullptr;
TFLSet *SheetFileSet = nullptr;
bool SheetReuseFirst = false;
QPointer<QWidget> SheetHost;
TSheetTabsLink *SheetTabsLink = nullptr;
TSheetHooks SheetHooks;

namespace
{

constexpr int TabStripHeight = 21;

// Set by HideWhileLoading until the load's end shows its sheet.
bool SheetsHeldHidden = false;

// Holds or resumes the updates of `w` and the widgets in it (windows
// aside) as Qt's own switch does, but without asking each widget for a
// repaint when they resume: a widget whose updates were switched off on
// their own keeps them off, with everything in it.
void HoldUpdates(QWidget *w, bool hold)
{
    if (hold ? w->testAttribute(Qt::WA_UpdatesDisabled)
             : (w->testAttribute(Qt::WA_ForceUpdatesDisabled) ||
                !w->testAttribute(Qt::WA_UpdatesDisabled)))
        return;
    w->setAttribute(Qt::WA_UpdatesDisabled, hold);
    for (QObject *o : w->children())
        if (o->isWidgetType() && !static_cast<QWidget *>(o)->isWindow())
            HoldUpdates(static_cast<QWidget *>(o), hold);
}

// ChangeMany runs (calls inside it only run their step).
bool ChangingMany = false;

// Keeps the sheets on their host, above the tab strip. One follower per
// host for all its sheets: Qt walks a widget's filter list on each of its
// events and on each filter installed.
class THostFollower : public QObject
{
public:
    explicit THostFollower(QWidget *host) : QObject(host) { host->installEventFilter(this); }

    static void FitToHost(TSheet *sheet, const QWidget *host)
    {
        sheet->setGeometry(0, 0, host->width(), std::max(0, host->height() - TabStripHeight));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Resize) {
            const auto *host = static_cast<QWidget *>(watched);
            for (TSheet *sheet : SheetList)
                if (sheet->parentWidget() == host)
                    FitToHost(sheet, host);
        }
        return false;
    }
};

QPointer<THostFollower> Follower;

TSheet *MakeSheet(bool visible)
{
    QWidget *host = SheetHost.data();
    auto *sheet = new TSheet(host);
    if (host) {
        THostFollower::FitToHost(sheet, host);
        if (!Follower || Follower->parent() != host)
            Follower = new THostFollower(host);
    }
    sheet->setVisible(visible);
    return sheet;
}

TSheet *SheetOf(TFileObject *obj)
{
    return ObjAs<TSheet>(obj);
}

} // namespace

// ---------------------------------------------------------------------------
// TUpdatesLifted

TUpdatesLifted::TUpdatesLifted(QWidget *root, bool alone)
{
    if (root)
        Lift(root, alone);
}

void TUpdatesLifted::Lift(QWidget *w, bool alone)
{
    if (w->testAttribute(Qt::WA_UpdatesDisabled)) {
        w->setAttribute(Qt::WA_UpdatesDisabled, false);
        FLifted.emplace_back(w);
    }
    if (alone)
        return;
    for (QObject *o : w->children())
        if (o->isWidgetType() && !static_cast<QWidget *>(o)->isWindow())
            Lift(static_cast<QWidget *>(o), false);
}

TUpdatesLifted::TUpdatesLifted(QWidget *root, const QRect &area)
{
    if (root)
        LiftIn(root, area);
}

void TUpdatesLifted::LiftIn(QWidget *w, const QRect &area)
{
    Lift(w, true);
    for (QObject *o : w->children()) {
        if (!o->isWidgetType())
            continue;
        auto *child = static_cast<QWidget *>(o);
        if (child->isWindow() || child->isHidden())
            continue;
        const QRect inChild = area.intersected(child->geometry());
        if (!inChild.isEmpty())
            LiftIn(child, inChild.translated(-child->pos()));
    }
}

TUpdatesLifted::~TUpdatesLifted()
{
    for (const QPointer<QWidget> &w : FLifted)
        if (w)
            w->setAttribute(Qt::WA_UpdatesDisabled, true);
}

// ---------------------------------------------------------------------------
// TSheetSurface

TSheetSurface::TSheetSurface(TSheet *sheet) : QWidget(nullptr), FSheet(sheet)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSheetSurface::paintEvent(QPaintEvent *)
{
    if (FBare)
        return;
    QPainter p(this);
    const TSheetBckgnd &bg = FSheet->Background;
    p.fillRect(rect(), ColorToQColor(bg.BckColor));
    if (!bg.Bitmap.isNull()) {
        // The part of the picture that fits, at the same place in source
        // and destination.
        const QRect r = rect().intersected(bg.Bitmap.rect());
        p.drawImage(r.topLeft(), bg.Bitmap, r);
    }
}

QPixmap TSheetSurface::RenderOnly(const QRect &area, const std::vector<QWidget *> &only)
{
    QPixmap picture(area.size());
    if (picture.isNull())
        return picture;
    picture.fill(Qt::transparent);
    // The other children are left out of this one render by the flag Qt's
    // painting of children reads, set and taken back without a hide: no
    // widget is told of it, nothing is laid out or repainted.
    std::unordered_set<const QWidget *> keep(only.begin(), only.end());
    std::vector<QWidget *> leftOut;
    for (QObject *o : children()) {
        if (!o->isWidgetType())
            continue;
        auto *w = static_cast<QWidget *>(o);
        if (!w->isHidden() && !keep.count(w)) {
            w->setAttribute(Qt::WA_WState_Hidden, true);
            leftOut.push_back(w);
        }
    }
    {
        // A sheet whose updates are held (being shown) is drawn all the same.
        std::vector<std::unique_ptr<TUpdatesLifted>> lifted;
        lifted.push_back(std::make_unique<TUpdatesLifted>(this, true));
        for (QWidget *w : only)
            lifted.push_back(std::make_unique<TUpdatesLifted>(w));
        FBare = true;
        render(&picture, QPoint(0, 0), QRegion(area), QWidget::DrawChildren);
        FBare = false;
    }
    for (QWidget *w : leftOut)
        w->setAttribute(Qt::WA_WState_Hidden, false);
    return picture;
}

void TSheetSurface::childEvent(QChildEvent *e)
{
    QWidget::childEvent(e);
    if (e->added() && e->child()->isWidgetType())
        e->child()->installEventFilter(this);
    else if (e->removed() && FSheet)
        FSheet->ForgetElement(e->child());
}

bool TSheetSurface::eventFilter(QObject *watched, QEvent *e)
{
    if ((e->type() == QEvent::Move || e->type() == QEvent::Resize) && FSheet &&
        watched->parent() == this)
        if (const auto *element = qobject_cast<const TDWElement *>(watched))
            FSheet->ElementBoundsChanged(element);
    return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------
// TSheet

TSheet::TSheet(QWidget *parent) : QScrollArea(parent), Background(this)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    FSurface = new TSheetSurface(this);
    setWidget(FSurface);
    FSurface->resize(viewport()->size());
    if (SheetHooks.CreateEditPanel)
        EditPanel = SheetHooks.CreateEditPanel(this);
}

TSheet::~TSheet()
{
    ClearElements();
    FSurface->DetachSheet();
    // The edit panel watches the sheet for keys; a focused sheet still sends
    // its focus-out while the base class ends, when it is no sheet any more.
    if (EditPanel)
        removeEventFilter(EditPanel);
    SheetList.erase(std::remove(SheetList.begin(), SheetList.end(), this), SheetList.end());
    if (CurrentSheet == this)
        CurrentSheet = SheetList.empty() ? nullptr : SheetList.front();
}

int TSheet::Index() const
{
    // The place found last is tried first: a load names each sheet it
    // appends, and the list changes only when sheets are moved or deleted.
    const auto hint = static_cast<std::size_t>(FIndexHint);
    if (hint < SheetList.size() && SheetList[hint] == this)
        return FIndexHint;
    const auto it = std::find(SheetList.begin(), SheetList.end(), this);
    if (it == SheetList.end())
        return -1;
    FIndexHint = static_cast<int>(it - SheetList.begin());
    return FIndexHint;
}

namespace
{

void CountEdge(std::map<int, int> &edges, int at)
{
    ++edges[at];
}

void UncountEdge(std::map<int, int> &edges, int at)
{
    const auto it = edges.find(at);
    if (it != edges.end() && --it->second <= 0)
        edges.erase(it);
}

} // namespace

bool TSheet::CountEdges(const TDWElement *e)
{
    const std::pair<int, int> edges{e->x() + e->width(), e->y() + e->height()};
    const auto [it, added] = FCounted.try_emplace(e, edges);
    if (!added) {
        if (it->second == edges)
            return false;
        UncountEdge(FRights, it->second.first);
        UncountEdge(FBottoms, it->second.second);
        it->second = edges;
    }
    CountEdge(FRights, edges.first);
    CountEdge(FBottoms, edges.second);
    return true;
}

void TSheet::ElementBoundsChanged(const TDWElement *e)
{
    if (!e)
        return;
    if (e->parentWidget() != FSurface || e->Sheet() != this)
        ForgetElement(e);
    else if (CountEdges(e))
        ApplyExtent();
}

void TSheet::ForgetElement(const QObject *o)
{
    const auto it = FCounted.find(o);
    if (it == FCounted.end())
        return;
    UncountEdge(FRights, it->second.first);
    UncountEdge(FBottoms, it->second.second);
    FCounted.erase(it);
    if (!FClearing)
        ApplyExtent();
}

QSize TSheet::ElementExtent() const
{
    return {FRights.empty() ? 0 : FRights.rbegin()->first,
            FBottoms.empty() ? 0 : FBottoms.rbegin()->first};
}

void TSheet::ApplyExtent()
{
    // A sheet in the background (or one a load holds hidden) is sized when
    // shown: a new scroll range makes Qt lay out the scroll bars on a queued
    // call, and raising them passes over every other sheet.
    if (isHidden()) {
        FExtentPending = true;
        return;
    }
    FExtentPending = false;
    const QSize extent = ElementExtent();
    const QSize view = viewport()->size();
    const QSize size(std::max({view.width(), extent.width(), FKeptScroll.x() + view.width()}),
                     std::max({view.height(), extent.height(), FKeptScroll.y() + view.height()}));
    if (FSurface->size() != size)
        FSurface->resize(size);
}

bool TSheet::event(QEvent *e)
{
    // Qt's news of a new translator goes down to every widget, and each asks
    // for a repaint: the square of the instruments. The instruments take
    // the texts of a language through LangUpdate; none reads Qt's.
    if (e->type() == QEvent::LanguageChange)
        return true;
    if (e->type() != QEvent::Resize || isHidden())
        return QScrollArea::event(e);
    // Qt lays out the view and clamps the scroll bars before resizeEvent.
    FKeptScroll = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const bool done = QScrollArea::event(e);
    horizontalScrollBar()->setValue(FKeptScroll.x());
    verticalScrollBar()->setValue(FKeptScroll.y());
    FKeptScroll = QPoint();
    return done;
}

void TSheet::UpdateScrollRange()
{
    FRights.clear();
    FBottoms.clear();
    FCounted.clear();
    for (const TDWElement *e : Elements)
        if (e->parentWidget() == FSurface)
            CountEdges(e);
    ApplyExtent();
}

void TSheet::HoldUntilShown()
{
    if (FHeldUntilShown)
        return;
    HoldUpdates(FSurface, true);
    FSurface->setAttribute(Qt::WA_ForceUpdatesDisabled);
    FHeldUntilShown = true;
}

void TSheet::setVisible(bool visible)
{
    // Only a show that takes place now: a sheet whose parent is hidden is
    // held when that parent hides (or was never shown, and is then painted
    // whole with its window).
    if (visible && isHidden() && parentWidget() && parentWidget()->isVisible())
        HoldUntilShown();
    const bool wasHidden = isHidden();
    QScrollArea::setVisible(visible);
    // What was kept back for the host's show goes back to being shown with
    // the sheet's next show.
    if (!visible && !FKeptForHost.empty()) {
        HandBack(FKeptForHost);
        FKeptForHost.clear();
    }
    if (isHidden() != wasHidden)
        emit ShownChanged();
}

void TSheet::showEvent(QShowEvent *e)
{
    QScrollArea::showEvent(e);
    if (FExtentPending)
        ApplyExtent();
    // Qt's show has posted a repaint request to each widget it showed; they
    // come first and find the updates held. So on both pages: the edit
    // panel's handles take their pictures while the updates are held and
    // are drawn by the one repaint.
    if (FHeldUntilShown)
        QueueResume();
    if (!FKeptForHost.empty() && !FShowingInSteps)
        QMetaObject::invokeMethod(this, &TSheet::ShowKeptForHost, Qt::QueuedConnection);
}

void TSheet::QueueResume()
{
    ++FResumesQueued;
    QMetaObject::invokeMethod(this, &TSheet::ResumeShown, Qt::QueuedConnection);
}

void TSheet::ResumeShown()
{
    // Only the resume queued last: it lies behind the repaint requests of
    // everything the step showed.
    if (FResumesQueued > 0 && --FResumesQueued > 0)
        return;
    // A change of many instruments holds the sheets until its end, which
    // queues the resume anew (ChangeMany): its walk in one of the change's
    // passes would add to the piece before that pass.
    if (!FHeldUntilShown || !isVisible() || FShowingInSteps || ChangingMany)
        return;
    FHeldUntilShown = false;
    FSurface->setAttribute(Qt::WA_ForceUpdatesDisabled, false);
    // Under a view whose updates are held the surface resumes with it.
    if (viewport()->updatesEnabled()) {
        QElapsedTimer walk;
        walk.start();
        HoldUpdates(FSurface, false);
        if (walk.elapsed() < ShowStepMs) {
            RepaintInView();
            return;
        }
        // The walk above and the paint of the view each in a pass of its
        // own: nothing asked for a repaint in between.
        QMetaObject::invokeMethod(this, &TSheet::RepaintInView, Qt::QueuedConnection);
    }
}

void TSheet::hideEvent(QHideEvent *e)
{
    QScrollArea::hideEvent(e);
    HoldUntilShown();
}

void TSheet::resizeEvent(QResizeEvent *e)
{
    QScrollArea::resizeEvent(e);
    ApplyExtent();
}

void TSheet::ClearElements(TClearing how)
{
    TWalkPasses walk;
    // Guarded: in the passes between the steps nothing should free one of
    // them, but a pointer that went stale would be freed twice.
    std::vector<QPointer<TDWElement>> owners;
    for (TDWElement *e : Elements)
        if (!e->Embedded)
            owners.emplace_back(e);
    // Qt looks a deleted widget up from the front of its parent's children,
    // so the instruments go from the first to the last and each is found at
    // once. The lists of this program are searched from their end: the
    // sheet's list (where an instrument's parts follow it) and the edit
    // panel's are turned round, the refresh list lets go of them in one
    // pass, and the scroll range is set once, at the end. On a sheet of
    // 100,000 instruments each of these searches, made per instrument,
    // would cost seconds.
    std::reverse(Elements.begin(), Elements.end());
    TDWElement::LeaveRefreshList(Elements);
    if (SheetHooks.ClearingElements)
        SheetHooks.ClearingElements(this);
    FClearing = true;
    const auto free = [&owners](std::size_t i) { delete owners[i].data(); };
    std::size_t freed = owners.size();
    if (how == TClearing::InSteps) {
        const QPointer<TSheet> self(this);
        // A pass after the walks over all of them above (a large sheet).
        freed = walk.Pass() ? RunInSteps(owners.size(), free) : 0;
        if (!self)
            return; // a pass freed the sheet (nothing of the program does)
    } else {
        for (std::size_t i = 0; i < owners.size(); ++i)
            free(i);
    }
    FClearing = false;
    if (SheetHooks.ClearingElements)
        SheetHooks.ClearingElements(this); // what is left back in its order
    if (freed < owners.size()) {
        // Stopped for the program's end: the instruments not deleted stay
        // on the sheet, in their order.
        std::reverse(Elements.begin(), Elements.end());
        return;
    }
    // What is left are parts whose instrument is not on this sheet; they no
    // longer belong to it.
    for (TDWElement *e : Elements)
        e->FSheet = nullptr;
    Elements.clear();
    ApplyExtent();
}

std::string TSheet::GetName() const
{
    if (SheetTabsLink)
        return SheetTabsLink->GetTabCaption(Index());
    return FCaption;
}

void TSheet::SetName(const std::string &name)
{
    if (SheetTabsLink)
        SheetTabsLink->SetTabCaption(Index(), name);
    else
        FCaption = name;
}

TSheet *TSheet::CreateFirstSheet(QWidget *host)
{
    SheetHost = host;
    TSheet *sheet = MakeSheet(true);
    sheet->FCaption = "Blatt 1";
    SheetList.push_back(sheet);
    CurrentSheet = sheet;
    SheetReuseFirst = true;
    return sheet;
}

TSheet *TSheet::NewSheet()
{
    TSheet *sheet = MakeSheet(false);
    sheet->FCaption = "Blatt " + std::to_string(SheetList.size() + 1);
    SheetList.push_back(sheet);
    return sheet;
}

void TSheet::SheetChange(int index)
{
    if (index < 0 || index >= static_cast<int>(SheetList.size()))
        return;
    if (SheetHooks.HidePropertyEditor)
        SheetHooks.HidePropertyEditor();
    if (SheetHooks.ClearSelection)
        SheetHooks.ClearSelection();
    ShowMany([index] {
        // The keyboard focus in the sheet moves to the sheet host while it
        // hides (HideInSteps), and on to the sheet shown.
        const QWidget *focus = QApplication::focusWidget();
        const bool focusInSheet =
            CurrentSheet && focus && (focus == CurrentSheet || CurrentSheet->isAncestorOf(focus));
        if (CurrentSheet)
            HideInSteps(CurrentSheet);
        if (TerminationRequested.load() || index >= static_cast<int>(SheetList.size()))
            return;
        CurrentSheet = SheetList[index];
        // A load shows the sheet, and its handles in view, at its end. A
        // large sheet is shown in steps with event passes between them, so a
        // close or a signal that comes meanwhile ends the program at once.
        if (SheetsHeldHidden && ProjectLoading)
            return;
        ShowInSteps(CurrentSheet);
        if (TerminationRequested.load())
            return;
        if (focusInSheet && CurrentSheet->isVisible() &&
            QApplication::focusWidget() == CurrentSheet->parentWidget())
            CurrentSheet->setFocus(Qt::OtherFocusReason);
        if (SheetHooks.UpdateEditComps)
            SheetHooks.UpdateEditComps(CurrentSheet);
    });
    UpdateTabColor();
}

void TSheet::SheetDelete(int index)
{
    if (index < 0 || index >= static_cast<int>(SheetList.size()))
        return;
    const QPointer<TSheet> sheet(SheetList[index]);
    // In steps with event passes: a close ends the program meanwhile. The
    // instruments of a shown sheet are hidden in steps and freed while it
    // stays shown; the emptied sheet then hides at once.
    sheet->EmptyInSteps();
    if (TerminationRequested.load() || !sheet)
        return; // ending: the sheet and what is left on it go with the process
    HideInSteps(sheet);
    if (TerminationRequested.load() || !sheet)
        return;
    delete sheet.data(); // leaves SheetList and, when current, CurrentSheet
}

void TSheet::SheetMove(int from, int to)
{
    const int n = static_cast<int>(SheetList.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    TSheet *sheet = SheetList[from];
    SheetList.erase(SheetList.begin() + from);
    SheetList.insert(SheetList.begin() + to, sheet);
}

int TSheet::FindSheetOfElement(const TDWElement *e)
{
    for (std::size_t i = 0; i < SheetList.size(); ++i) {
        const auto &list = SheetList[i]->Elements;
        if (std::find(list.begin(), list.end(), e) != list.end())
            return static_cast<int>(i);
    }
    return -1;
}

int TSheet::CountAllElements()
{
    int n = 0;
    for (const TSheet *s : SheetList)
        n += static_cast<int>(s->Elements.size());
    return n;
}

void TSheet::SheetsToRunMode()
{
    if (SheetHooks.SetEditMode)
        SheetHooks.SetEditMode(false);
    UpdateTabColor();
}

void TSheet::SheetsToEditMode()
{
    // Held as one step (ShowMany): the edit panel shown over a shown sheet
    // asks for a repaint of each of its handles. Bringing each sheet's
    // handles up to date walks its instruments: a pass after each walk that
    // took a step's time.
    ShowMany([] {
        TWalkPasses walk;
        if (SheetHooks.SetEditMode)
            SheetHooks.SetEditMode(true);
        const std::vector<QPointer<TSheet>> sheets(SheetList.begin(), SheetList.end());
        for (const QPointer<TSheet> &s : sheets)
            if (s && SheetHooks.UpdateEditComps && walk.Pass())
                SheetHooks.UpdateEditComps(s);
    });
    if (CurrentSheet && CurrentSheet->isVisible())
        CurrentSheet->setFocus();
    UpdateTabColor();
}

void TSheet::LangUpdateElements()
{
    // Only the instruments that show texts of the language take theirs anew,
    // in steps with a pass between them; the shown sheets repaint once.
    std::vector<QPointer<TDWElement>> texted;
    for (const TSheet *s : SheetList)
        for (TDWElement *e : s->Elements)
            if (e->ShowsLangTexts())
                texted.emplace_back(e);
    if (texted.empty())
        return;
    ChangeMany([&texted] {
        (void)RunInSteps(texted.size(), [&texted](std::size_t i) {
            if (TDWElement *e = texted[i])
                e->LangUpdate();
        });
    });
}

void TSheet::UpdateTabColor()
{
    if (SheetTabsLink && CurrentSheet)
        SheetTabsLink->SetTabColor(CurrentSheet->Background.ShownColor);
}

void TSheet::HideWhileLoading()
{
    SheetsHeldHidden = true;
    HideInSteps(CurrentSheet);
}

void TSheet::ShowLoaded(const std::function<void()> &resumeHost)
{
    TSheet *sheet = CurrentSheet;
    // Shown unless held hidden; hidden before the host resumes.
    const bool show = sheet && (SheetsHeldHidden || !sheet->isHidden());
    SheetsHeldHidden = false;
    if (sheet && !sheet->isHidden()) {
        HideInSteps(sheet);
        if (TerminationRequested.load())
            return;
    }
    // Every sheet is hidden now.
    ResumeLoadedInSteps();
    if (TerminationRequested.load())
        return;
    if (resumeHost)
        resumeHost();
    if (show)
        ShowInSteps(sheet);
}

void TSheet::ResumeLoadedInSteps()
{
    // Each sheet's handles first, then its instruments (the edit panel among
    // them is passed over: everything in it would go in one step). A child
    // is found by its place in its holder at its step: a list of pointers
    // to every one would itself cost a step's time.
    // The instruments of a surface held until its sheet shows stay held:
    // the stepped show asks Qt to repaint each instrument it shows, and one
    // resumed here would be marked for a paint of its own, which Qt checks
    // against every sibling above it (the square of the sheet's instruments
    // over the show). They resume with the surface once it is shown.
    struct THolder {
        QPointer<QWidget> Widget;
        const QWidget *Panel; // passed over among its children
        std::size_t First;    // the index of its first child
        bool Held;            // a surface held until shown
    };
    std::vector<THolder> holders;
    std::size_t count = 0;
    for (TSheet *sheet : SheetList)
        for (QWidget *holder : {sheet->EditPanel, static_cast<QWidget *>(sheet->FSurface)})
            if (holder) {
                const bool held = holder == sheet->FSurface && sheet->FHeldUntilShown;
                holders.push_back({holder, sheet->EditPanel, count, held});
                count += static_cast<std::size_t>(holder->children().size());
            }
    std::size_t at = 0;
    static_cast<void>(RunInSteps(count, [&holders, &at](std::size_t i) {
        while (at + 1 < holders.size() && i >= holders[at + 1].First)
            ++at;
        const THolder &h = holders[at];
        if (!h.Widget)
            return;
        const QObjectList &children = h.Widget->children();
        const std::size_t k = i - h.First;
        if (k >= static_cast<std::size_t>(children.size()))
            return;
        QObject *o = children.at(static_cast<qsizetype>(k));
        if (!o->isWidgetType() || o == h.Panel)
            return;
        auto *w = static_cast<QWidget *>(o);
        SendPendingBounds(w);
        if (!h.Held)
            HoldUpdates(w, false);
    }));
    // Then each sheet's own parts (view, scroll bars, surface, panel): a
    // resized view has the panel fit its handles to it. Qt's resume of the
    // host stops at what the steps reached.
    std::vector<QPointer<TSheet>> sheets(SheetList.begin(), SheetList.end());
    static_cast<void>(RunInSteps(sheets.size(), [&sheets](std::size_t i) {
        if (TSheet *sheet = sheets[i]) {
            SendPendingBounds(sheet, {sheet->FSurface});
            // The panel alone: its handles had theirs in the steps above.
            if (sheet->EditPanel)
                SendPendingBounds(sheet->EditPanel, {sheet->EditPanel});
        }
    }));
}

void TSheet::ChangeMany(const std::function<void()> &change, TWalkPasses *walk)
{
    if (ChangingMany) {
        change();
        return;
    }
    std::vector<QPointer<TSheet>> held;
    for (TSheet *sheet : SheetList)
        if (sheet->isVisible() && sheet->FSurface->updatesEnabled()) {
            HoldUpdates(sheet->FSurface, true);
            held.emplace_back(sheet);
        }
    // Resumed and repainted however the step ends.
    struct TResume {
        std::vector<QPointer<TSheet>> &Held;
        TWalkPasses *Walk;
        ~TResume()
        {
            ChangingMany = false;
            for (const QPointer<TSheet> &sheet : Held)
                if (sheet)
                    HoldUpdates(sheet->FSurface, false);
            // The resume walks every instrument, and the repaint it asks
            // for walks them again: a step that makes passes makes one
            // between the two when the resume took a step's time.
            if (Walk && !TerminationRequested.load())
                (void)Walk->Pass();
            for (const QPointer<TSheet> &sheet : Held)
                if (sheet)
                    sheet->RepaintInView();
            // The resumes the change's passes left (ResumeShown), in a pass
            // of their own.
            for (TSheet *sheet : SheetList)
                if (sheet->FHeldUntilShown && sheet->isVisible())
                    sheet->QueueResume();
        }
    } resume{held, walk};
    ChangingMany = true;
    change();
}

void TSheet::ChangeEachInSteps(const std::function<void(TDWElement *)> &each)
{
    TWalkPasses walk;
    ChangeMany(
        [&each, &walk] {
            if (!walk.Pass())
                return;
            std::vector<QPointer<TDWElement>> all;
            for (const TSheet *sheet : SheetList)
                all.insert(all.end(), sheet->Elements.begin(), sheet->Elements.end());
            if (!walk.Pass())
                return;
            const std::size_t done = RunInSteps(all.size(), [&all, &each](std::size_t i) {
                if (TDWElement *e = all[i])
                    each(e);
            });
            if (done == all.size())
                (void)walk.Pass();
        },
        &walk);
}

void TSheet::ShowMany(const std::function<void()> &step)
{
    for (TSheet *sheet : SheetList)
        if (sheet->isVisible())
            sheet->HoldUntilShown();
    // Resumed however the step ends, behind the repaint requests it made
    // Qt post: each sheet then shown and held repaints its view once.
    struct TResume {
        ~TResume()
        {
            for (TSheet *sheet : SheetList)
                if (sheet->FHeldUntilShown && sheet->isVisible())
                    sheet->QueueResume();
        }
    } resume;
    step();
}

void TSheet::RepaintInView()
{
    if (!isVisible())
        return;
    if (!FRepaintCover) {
        FRepaintCover = new QWidget(viewport());
        FRepaintCover->setObjectName(QStringLiteral("RepaintCover"));
        FRepaintCover->setAttribute(Qt::WA_TransparentForMouseEvents);
        FRepaintCover->hide();
    }
    FRepaintCover->setGeometry(viewport()->rect());
    FRepaintCover->show();
    FRepaintCover->hide();
}

void TSheet::AddSheetTab()
{
    if (SheetTabsLink)
        SheetTabsLink->AddTab();
    else
        NewSheet();
}

void TSheet::SelectSheetTab(int index)
{
    if (SheetTabsLink)
        SheetTabsLink->SelectTabNow(index);
    else if (index >= 0 && index < static_cast<int>(SheetList.size()) &&
             SheetList[index] != CurrentSheet)
        SheetChange(index);
}

TFLSet *TSheet::InitFileSet()
{
    SheetFileSet = TFLSet::Create("DWSHEET", []() -> TFileObject * {
        if (SheetReuseFirst) {
            SheetReuseFirst = false;
            return CurrentSheet;
        }
        AddSheetTab();
        SelectSheetTab(static_cast<int>(SheetList.size()) - 1);
        if (!SheetList.empty())
            CurrentSheet = SheetList.back();
        return CurrentSheet;
    });
    TFLEString::Create(
        "name", [](TFileObject *o) { return SheetOf(o)->GetName(); },
        [](TFileObject *o, const std::string &v) { SheetOf(o)->SetName(v); });
    TFLEString::Create(
        "picFile", [](TFileObject *o) { return SheetOf(o)->Background.GetPicFile(); },
        [](TFileObject *o, const std::string &v) { SheetOf(o)->Background.SetPicFile(v); });
    TFLEEnum::Create(
        "picMode", {"stretch", "fixWidth", "fixHeight", "orig"},
        [](TFileObject *o) { return SheetOf(o)->Background.GetPicMode(); },
        [](TFileObject *o, const int &v) { SheetOf(o)->Background.SetPicMode(v); });
    TFLEInteger::Create(
        "picWidth", [](TFileObject *o) { return SheetOf(o)->Background.GetPicWidth(); },
        [](TFileObject *o, const int &v) { SheetOf(o)->Background.SetPicWidth(v); });
    TFLEInteger::Create(
        "picHeight", [](TFileObject *o) { return SheetOf(o)->Background.GetPicHeight(); },
        [](TFileObject *o, const int &v) { SheetOf(o)->Background.SetPicHeight(v); });
    TFLEColor::Create(
        "bckColor", [](TFileObject *o) { return SheetOf(o)->Background.GetBckColor(); },
        [](TFileObject *o, const TColor &v) { SheetOf(o)->Background.SetBckColor(v); });
    return SheetFileSet;
}
