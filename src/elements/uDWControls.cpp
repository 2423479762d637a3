#include "elements/uDWControls.h"
#include "files/uPaths.h"

#include "core/uHubHooks.h"
#include "core/uTerminal.h"
#include "elements/uDrawHelpers.h"
#include "elements/uDynaFunctionManager.h"
#include "elements/uManyShown.h"
#include "elements/uSheet.h"
#include "files/uFileSet.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

TEditModeHooks EditModeHooks;

bool TDWElement::CompileStateOption = true;
bool TDWElement::CompileStateShown = false;

namespace
{

constexpr int MaxDenomChars = 32;
constexpr int MaxSourceChars = 255;
constexpr int MaxCoordinate = 9000;
// Checks of one instrument against another (some 15 ns each) that add up to
// about what one repaint of a large sheet's view costs.
constexpr std::size_t ManyRepaintChecks = 1000000;

inline void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}

std::vector<TDWElement *> &RefreshListStore()
{
    static std::vector<TDWElement *> list;
    return list;
}

void RemoveFromList(TPtrList &list, void *p)
{
    if (list.Count == 0)
        return;
    const auto end = std::remove(list.Items.begin(), list.Items.end(), p);
    if (end == list.Items.end())
        return;
    list.Items.erase(end, list.Items.end());
    list.Count = static_cast<int>(list.Items.size());
}

class TAsyncEvent : public QEvent
{
public:
    explicit TAsyncEvent(int param) : QEvent(QEvent::Type(EvAsyncEventType)), Param(param) {}
    const int Param;
};

std::array<TDWElementClass, ElementClassOrder.size()> &ClassSlots()
{
    static std::array<TDWElementClass, ElementClassOrder.size()> table;
    return table;
}

int SlotOf(const std::string &name)
{
    for (std::size_t i = 0; i < ElementClassOrder.size(); ++i)
        if (name == ElementClassOrder[i])
            return static_cast<int>(i);
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------
// TFrameShape

TFrameShape::TFrameShape(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TFrameShape::SetBrushColor(TColor c)
{
    if (c == FBrushColor)
        return;
    FBrushColor = c;
    update();
}

void TFrameShape::SetPenColor(TColor c)
{
    if (c == FPenColor)
        return;
    FPenColor = c;
    update();
}

void TFrameShape::SetPenWidth(int w)
{
    if (w == FPenWidth)
        return;
    FPenWidth = w;
    update();
}

void TFrameShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, ColorToQColor(FBrushColor));
    // The pen lies inside the rectangle; a width of 0 still draws one pixel.
    const int w =
        std::clamp(FPenWidth < 1 ? 1 : FPenWidth, 1, std::max(1, std::min(r.width(), r.height())));
    const QColor pen = ColorToQColor(FPenColor);
    p.fillRect(QRect(0, 0, r.width(), w), pen);
    p.fillRect(QRect(0, r.height() - w, r.width(), w), pen);
    p.fillRect(QRect(0, 0, w, r.height()), pen);
    p.fillRect(QRect(r.width() - w, 0, w, r.height()), pen);
}

// ---------------------------------------------------------------------------
// TDWElement

TDWElement::TDWElement(QWidget *owner)
    : QWidget(qobject_cast<TSheet *>(owner) ? qobject_cast<TSheet *>(owner)->Surface() : owner)
{
    FSheet = CurrentSheet;
    if (FSheet)
        FSheet->Elements.push_back(this);

    TypeNumber = 0;
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorToQColor(clGreen));
    setPalette(pal);
    setGeometry(0, 0, 0, 0);

    FrameWidth = 6;
    FrameColor = clSilver;
    FrameShape = new TFrameShape(this);
    FrameShape->setGeometry(rect());
    FrameShape->SetBrushColor(clWhite);
    FrameShape->SetPenColor(FrameColor);
    FrameShape->SetPenWidth(FrameWidth);

    SetValue(0);
    InitValue = 0;
    Embedded = false;
    RegisterChannels = true;
    Disabled = false;
    // Not shown here: a child a class creates after its parent is shown
    // stays hidden unless shown itself. ElemCreate shows the instrument once
    // its class has built every part.
}

TDWElement::~TDWElement()
{
    if (FSheet) {
        // Searched from the end: a sheet that clears turns its list round
        // and deletes from the first, so this finds the element at once.
        EraseLastOf(FSheet->Elements, this);
    }
    // Listed once at most (BuildRefreshList), in sheet order: searched from
    // the end as well.
    if (FRefreshListed)
        EraseLastOf(RefreshListStore(), this);
    // The hub must not hand a later frame (the receive simulation works
    // without compiling first) to a freed instrument.
    UnregisterFromHub();
    if (EditComp)
        delete EditComp.data();
}

void TDWElement::UnregisterFromHub()
{
    for (TKanal &ch : Terminal.Channels) {
        RemoveFromList(ch.Readers, this);
        RemoveFromList(ch.Writers, this);
    }
}

void TDWElement::LockValue() const
{
    int expected = 0;
    while (!FValueLock.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
        expected = 0;
        for (int i = 0; i < 5; ++i)
            SpinPause();
    }
}

void TDWElement::UnlockValue() const
{
    FValueLock.exchange(0, std::memory_order_release);
}

double TDWElement::GetValue() const
{
    LockValue();
    const double v = FValue;
    UnlockValue();
    return v;
}

void TDWElement::SetValue(double v)
{
    LockValue();
    FValue = v;
    UnlockValue();
}

std::string TDWElement::GetStringValue() const
{
    LockValue();
    std::string s = FText;
    UnlockValue();
    return s;
}

void TDWElement::SetStringValue(const std::string &s)
{
    // Copy outside the lock; only the swap happens under it.
    std::string copy = s;
    LockValue();
    FText.swap(copy);
    UnlockValue();
}

void TDWElement::ReceiveValue(double v)
{
    SetValue(v);
    NumberReceived.store(true);
    NeedsRefresh.store(true);
}

void TDWElement::ReceiveString(const std::string &s)
{
    SetStringValue(s);
    NumberReceived.store(false);
    NeedsRefresh.store(true);
}

void TDWElement::Refresh()
{
    NeedsRefresh.store(false);
}

void TDWElement::ResetToInit()
{
    SetValue(InitValue);
    ReceiveValue(InitValue);
    Refresh();
}

void TDWElement::ShowCompileState()
{
    if (Embedded)
        return;
    TColor c;
    if (Disabled)
        c = clCompileNone;
    else if (CompiledOk)
        c = clCompiledOk;
    else if (SourceEmpty)
        c = clCompileNone;
    else
        c = clCompileError;
    FrameShape->SetPenColor(c);
}

void TDWElement::HideCompileState()
{
    if (!Embedded)
        FrameShape->SetPenColor(FrameColor);
}

TColor TDWElement::GetBckGndColor() const
{
    return FrameShape->BrushColor();
}

void TDWElement::SetBckGndColor(TColor c)
{
    FrameShape->SetBrushColor(c);
    SyncEditComp();
}

TColor TDWElement::GetFrameColor() const
{
    return FrameColor;
}

void TDWElement::SetFrameColor(TColor c)
{
    FrameColor = c;
    FrameShape->SetPenColor(c);
    SyncEditComp();
}

void TDWElement::SetInitValue(double v)
{
    InitValue = v;
    SetValue(v);
}

void TDWElement::SyncEditComp()
{
    if (EditComp && EditModeHooks.UpdateBounds)
        EditModeHooks.UpdateBounds(EditComp.data());
}

void TDWElement::PostAsyncEvent(int param)
{
    // Posted to the element itself: Qt drops the pending events of a deleted
    // receiver, so the event never reaches a freed instrument.
    QCoreApplication::postEvent(this, new TAsyncEvent(param));
}

bool TDWElement::event(QEvent *e)
{
    if (e->type() == QEvent::Type(EvAsyncEventType)) {
        HandleAsyncEvent(static_cast<TAsyncEvent *>(e)->Param);
        return true;
    }
    return QWidget::event(e);
}

void TDWElement::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    FrameShape->setGeometry(rect());
    if (FResizeHandler)
        PanelResize(this);
}

void TDWElement::CreateEditComp()
{
    if (!EditComp && EditModeHooks.CreateEditComp)
        EditComp = EditModeHooks.CreateEditComp(this);
}

static void AfterBoundsChange(TDWElement *e)
{
    e->SyncEditComp();
    if (EditModeHooks.UpdateSelectionFrames)
        EditModeHooks.UpdateSelectionFrames();
    if (e->Sheet())
        e->Sheet()->ElementBoundsChanged(e);
}

void TDWElement::SetDenom(const std::string &s)
{
    Denom = FirstChars(s, MaxDenomChars);
    NameChanged();
    SyncEditComp();
}

void TDWElement::SetSource(const std::string &s)
{
    Source = FirstChars(s, MaxSourceChars);
    SourceChanged();
    SyncEditComp();
}

void TDWElement::SetLeft(int v)
{
    if (v > MaxCoordinate)
        return;
    move(v, y());
    AfterBoundsChange(this);
}

void TDWElement::SetTop(int v)
{
    if (v > MaxCoordinate)
        return;
    move(x(), v);
    AfterBoundsChange(this);
}

void TDWElement::SetWidth(int v)
{
    if (v < 0)
        v = 0;
    if (v > MaxCoordinate || v == width())
        return;
    resize(v, height());
    AfterBoundsChange(this);
}

void TDWElement::SetHeight(int v)
{
    if (v < 0)
        v = 0;
    if (v > MaxCoordinate || v == height())
        return;
    resize(width(), v);
    AfterBoundsChange(this);
}

void TDWElement::SetFrameWidth(int w)
{
    FrameWidth = w;
    FrameShape->SetPenWidth(w);
    PanelResize(this);
    SyncEditComp();
}

TDWElement *TDWElement::Duplicate()
{
    TDWElementClass *cls = FindElementClassBySet(FileSet);
    if (!cls || !FileSet)
        return nullptr;
    TDWElement *copy = ElemCreate(*cls);
    if (!copy)
        return nullptr;
    FileSet->ValueCopy(copy, this);
    copy->move(0, 0);
    if (copy->Sheet())
        copy->Sheet()->ElementBoundsChanged(copy);
    copy->SyncEditComp();
    cls->LastDuplicate = copy;
    return copy;
}

// ---- class-wide operations -------------------------------------------------

void TDWElement::InitEditorListings()
{
    for (auto &cls : ClassSlots())
        if (cls.Construct && cls.InitEditorListing)
            cls.InitEditorListing();
}

void TDWElement::InitFileSets()
{
    for (auto &cls : ClassSlots())
        if (cls.Construct && cls.InitFileSet)
            cls.FileSet = cls.InitFileSet();
}

void TDWElement::CreateRefreshList()
{
    for (TDWElement *e : RefreshListStore())
        e->FRefreshListed = false;
    RefreshListStore().clear();
}

void TDWElement::LeaveRefreshList(const std::vector<TDWElement *> &going)
{
    bool any = false;
    for (TDWElement *e : going) {
        any = any || e->FRefreshListed;
        e->FRefreshListed = false;
    }
    if (!any)
        return;
    auto &list = RefreshListStore();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const TDWElement *e) { return !e->FRefreshListed; }),
               list.end());
}

const std::vector<TDWElement *> &TDWElement::RefreshList()
{
    return RefreshListStore();
}

void TDWElement::BuildRefreshList()
{
    CreateRefreshList();
    auto &list = RefreshListStore();
    for (TSheet *sheet : SheetList)
        for (TDWElement *e : sheet->Elements)
            if (e->WantsRefresh) {
                list.push_back(e);
                e->FRefreshListed = true;
            }
}

void TDWElement::RefreshPending()
{
    // Copy: a Refresh may not change the list, but be safe against it.
    std::vector<TDWElement *> due;
    for (TDWElement *e : RefreshListStore())
        if (e->NeedsRefresh.load())
            due.push_back(e);
    const auto refresh = [&due] {
        for (TDWElement *e : due)
            e->Refresh();
    };
    // Qt checks each instrument that asks to be repainted against every
    // later one on its sheet; where those checks add up to millions, the
    // sheet's view is repainted once and whole instead.
    const std::size_t shown = CurrentSheet ? CurrentSheet->Elements.size() : 0;
    if (due.size() * shown >= ManyRepaintChecks)
        TSheet::ChangeMany(refresh);
    else
        refresh();
}

void TDWElement::StreamStartAll()
{
    for (TSheet *sheet : SheetList) {
        const std::vector<TDWElement *> list = sheet->Elements;
        for (TDWElement *e : list)
            if (!e->Disabled && e->Streams)
                e->StreamStart();
    }
}

void TDWElement::StreamStopAll()
{
    for (TSheet *sheet : SheetList) {
        const std::vector<TDWElement *> list = sheet->Elements;
        for (TDWElement *e : list)
            if (!e->Disabled && e->Streams)
                e->StreamStop();
    }
}

bool TDWElement::CompileStateShows()
{
    return CompileStateOption && !Terminal.Connected.load() &&
           !(EditModeHooks.EditModeActive && EditModeHooks.EditModeActive());
}

namespace
{

// Every instrument's compile state changed (`each`) in steps with the
// updates of the shown sheets held, then `after` unless the program is
// ending; a pass after the hold's walk and after the resume's when they
// took a step's time.
void ChangeCompileStateAll(void (TDWElement::*each)(), const std::function<void()> &after)
{
    TWalkPasses walk;
    TSheet::ChangeMany(
        [each, &after, &walk] {
            if (!walk.Pass())
                return;
            TSheet::ChangeEachInSteps([each](TDWElement *e) { (e->*each)(); });
            if (!TerminationRequested.load())
                after();
        },
        &walk);
}

} // namespace

void TDWElement::ShowCompileStateAll()
{
    if (!CompileStateShows())
        return;
    CompileStateShown = true;
    ChangeCompileStateAll(&TDWElement::ShowCompileState,
                          [] { TDynaFunctionManager::SetHiddenElementsVisible(true); });
}

void TDWElement::HideCompileStateAll(THiddenInRun hidden)
{
    if (!CompileStateShown)
        return;
    CompileStateShown = false;
    ChangeCompileStateAll(&TDWElement::HideCompileState, [hidden] {
        if (hidden == THiddenInRun::Hide)
            TDynaFunctionManager::SetHiddenElementsVisible(false);
    });
}

// ---------------------------------------------------------------------------
// TAttachedDWElement, TDWAnimElement

void TAttachedDWElement::ReceiveValue(double v)
{
    TDWElement::ReceiveValue(v);
    if (OnOwnerValue)
        OnOwnerValue(this, v);
}

void TAttachedDWElement::ReceiveString(const std::string &s)
{
    TDWElement::ReceiveString(s);
    if (OnOwnerText)
        OnOwnerText(this, s);
}

TDWAnimElement::TDWAnimElement(QWidget *owner) : TDWElement(owner)
{
    ShowAnim = true;
}

// ---------------------------------------------------------------------------
// Registry

bool RegisterElementClass(TDWElementClass cls)
{
    const int slot = SlotOf(cls.Name);
    if (slot < 0 || !cls.Construct)
        return false;
    TDWElementClass &target = ClassSlots()[slot];
    if (target.Construct)
        return false;
    target = std::move(cls);
    return true;
}

TDWElementClass *FindElementClass(const std::string &name)
{
    const int slot = SlotOf(name);
    if (slot < 0 || !ClassSlots()[slot].Construct)
        return nullptr;
    return &ClassSlots()[slot];
}

TDWElementClass *FindElementClassBySet(const TFLSet *set)
{
    if (!set)
        return nullptr;
    for (auto &cls : ClassSlots())
        if (cls.Construct && cls.FileSet == set)
            return &cls;
    return nullptr;
}

TDWElement *ElemCreate(TDWElementClass &cls)
{
    if (!CurrentSheet || !cls.Construct)
        return nullptr;
    TDWElement *e = cls.Construct(CurrentSheet);
    if (!e)
        return nullptr;
    // The class has built its parts: showing the instrument now shows every
    // part it did not hide itself; an instrument its class hid stays hidden.
    if (!e->testAttribute(Qt::WA_WState_ExplicitShowHide))
        e->show();
    // The edit handle's picture was taken while the parts were still hidden.
    e->SyncEditComp();
    if (e->Sheet())
        e->Sheet()->ElementBoundsChanged(e);
    return e;
}
