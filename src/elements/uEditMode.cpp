#include "elements/uEditMode.h"

#include "core/uHubHooks.h"
#include "core/uLists.h"
#include "core/uTerminal.h"
#include "elements/uClipboard.h"
#include "elements/uDWControls.h"
#include "elements/uDrawHelpers.h"
#include "elements/uManyShown.h"
#include "elements/uPropertyEditor.h"
#include "elements/uSheet.h"
#include "files/uFileLoad.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

TEditUiHooks EditUiHooks;

namespace
{

struct TSelected {
    TEditComp *Handle;
    TSelectionFrame *Frame;
};

// Program-wide edit state.
struct TEditState {
    bool Active = false;
    std::vector<TSelected> Selection;
    std::vector<TEditComp *> Handles; // mirror of Selection for callers
    QPointer<TEditComp> PopupTarget;
    bool LeftDown = false;
    bool RightDown = false;
    bool Dragging = false;
    QPoint PressPoint;     // in sheet coordinates
    QPoint PressHandlePos; // the handle's Left/Top at the press
};
TEditState State;

void SyncHandleList()
{
    State.Handles.clear();
    for (const TSelected &s : State.Selection)
        State.Handles.push_back(s.Handle);
}

void FocusCurrentSheet()
{
    if (CurrentSheet && CurrentSheet->isVisible())
        CurrentSheet->setFocus();
}

void HidePropertyEditor()
{
    if (SheetHooks.HidePropertyEditor)
        SheetHooks.HidePropertyEditor();
}

void HideChannelTable()
{
    if (EditUiHooks.HideChannelTable)
        EditUiHooks.HideChannelTable();
}

// The instruments take their handles' places; a handle whose place the
// instrument refused (beyond the coordinate limit) goes back to it.
void ApplyHandlePositions()
{
    // The targets are read first: moving an instrument puts its handle back
    // on the instrument's bounds.
    struct TTarget {
        QPointer<TEditComp> Handle;
        QPoint Pos;
    };
    std::vector<TTarget> targets;
    for (const TSelected &s : State.Selection)
        targets.push_back({s.Handle, s.Handle->pos()});
    for (const TTarget &t : targets) {
        if (!t.Handle || !t.Handle->Element)
            continue;
        TDWElement *e = t.Handle->Element.data();
        if (e->GetLeft() != t.Pos.x())
            e->SetLeft(t.Pos.x());
        if (e->GetTop() != t.Pos.y())
            e->SetTop(t.Pos.y());
        if (t.Handle)
            t.Handle->UpdateBounds();
    }
    TEditPanel::UpdateSelectionFrames();
    // A page still shown (arrow keys) shows the places the instruments took.
    TPropertyEditor::RefreshValues();
}

TEditPanel *PanelOf(TSheet *sheet)
{
    return sheet ? qobject_cast<TEditPanel *>(sheet->EditPanel) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// TSelectionFrame

TSelectionFrame::TSelectionFrame(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSelectionFrame::PlaceAround(const QWidget *handle)
{
    const QRect r(handle->x() - SelectionRing, handle->y() - SelectionRing,
                  handle->width() + 2 * SelectionRing, handle->height() + 2 * SelectionRing);
    setGeometry(r);
    const int w = r.width();
    const int h = r.height();
    // Only the ring is part of the frame; the handle stays visible inside.
    QRegion ring(0, 0, w, h);
    ring -= QRegion(SelectionRing, SelectionRing, std::max(0, w - 2 * SelectionRing),
                    std::max(0, h - 2 * SelectionRing));
    setMask(ring);
}

void TSelectionFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(clSelectionFrame));
}

void TSelectionFrame::mousePressEvent(QMouseEvent *e)
{
    e->accept();
}

void TSelectionFrame::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
}

// ---------------------------------------------------------------------------
// TEditPanel

TEditPanel::TEditPanel(TSheet *sheet)
    : QWidget(sheet->Surface()), Sheet(sheet), Background(&sheet->Background)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(sheet->Surface()->rect());
    // Follows the sheet's surface; sees the sheet's keys first.
    sheet->Surface()->installEventFilter(this);
    sheet->installEventFilter(this);
    sheet->viewport()->installEventFilter(this);
    connect(sheet->horizontalScrollBar(), &QAbstractSlider::valueChanged, this,
            &TEditPanel::FitHandlesToView);
    connect(sheet->verticalScrollBar(), &QAbstractSlider::valueChanged, this,
            &TEditPanel::FitHandlesToView);
    setVisible(State.Active);
    if (State.Active)
        raise();
}

TEditPanel::~TEditPanel()
{
    // Handles that outlived their instruments' removal go first, while the
    // panel is still whole.
    const std::vector<TEditComp *> handles = Handles;
    for (TEditComp *h : handles)
        delete h;
}

void TEditPanel::Init()
{
    State = TEditState{};
    EditModeHooks.CreateEditComp = [](TDWElement *e) -> QWidget * {
        TSheet *sheet = e->Sheet() ? e->Sheet() : CurrentSheet;
        if (!PanelOf(sheet))
            return nullptr;
        return new TEditComp(e);
    };
    EditModeHooks.UpdateBounds = [](QWidget *handle) {
        if (auto *h = qobject_cast<TEditComp *>(handle))
            h->UpdateBounds();
    };
    EditModeHooks.UpdateSelectionFrames = [] { UpdateSelectionFrames(); };
    EditModeHooks.EditModeActive = [] { return State.Active; };
    SheetHooks.CreateEditPanel = [](TSheet *sheet) -> QWidget * { return new TEditPanel(sheet); };
    SheetHooks.UpdateEditComps = [](TSheet *sheet) { UpdateEditComps(sheet); };
    SheetHooks.SetEditMode = [](bool on) { SetEditMode(on); };
    SheetHooks.ClearSelection = [] { ClearSelection(); };
    SheetHooks.ClearingElements = [](TSheet *sheet) {
        // The handles go in the order of their instruments, from the first.
        if (TEditPanel *panel = PanelOf(sheet))
            std::reverse(panel->Handles.begin(), panel->Handles.end());
    };
}

void TEditPanel::Done()
{
    ClearSelection();
    State = TEditState{};
    EditModeHooks.CreateEditComp = nullptr;
    EditModeHooks.UpdateBounds = nullptr;
    EditModeHooks.UpdateSelectionFrames = nullptr;
    EditModeHooks.EditModeActive = nullptr;
    SheetHooks.CreateEditPanel = nullptr;
    SheetHooks.UpdateEditComps = nullptr;
    SheetHooks.SetEditMode = nullptr;
    SheetHooks.ClearSelection = nullptr;
    EditUiHooks = {};
}

bool TEditPanel::EditModeActive()
{
    return State.Active;
}

void TEditPanel::SetEditMode(bool on)
{
    if (on == State.Active)
        return;
    State.Active = on;
    const std::vector<QPointer<TSheet>> sheets(SheetList.begin(), SheetList.end());
    for (const QPointer<TSheet> &sheet : sheets) {
        TEditPanel *panel = sheet ? PanelOf(sheet) : nullptr;
        if (!panel)
            continue;
        if (sheet->isVisible())
            panel->ShowOrHideInSteps(on);
        else
            panel->setVisible(on);
        // Raising costs a pass over the siblings of every widget above the
        // panel, the other sheets among them: a panel of a sheet in the
        // background is raised once its sheet is shown (UpdateEditComps).
        if (on && panel->isVisible())
            panel->raise();
        if (TerminationRequested.load())
            return;
    }
    if (!on) {
        ClearSelection();
        State.LeftDown = State.RightDown = State.Dragging = false;
    }
}

void TEditPanel::ShowOrHideInSteps(bool visible)
{
    // The handles shown with the panel: a show or hide of the panel alone
    // would show or hide each of them in one piece, one per instrument.
    std::vector<QPointer<QWidget>> handles;
    for (QObject *o : children())
        if (o->isWidgetType() && !static_cast<QWidget *>(o)->isWindow() &&
            !static_cast<QWidget *>(o)->isHidden())
            handles.emplace_back(static_cast<QWidget *>(o));
    const QPointer<TEditPanel> self(this);
    const auto goesOn = [&self, visible] {
        return self && self->isVisible() == visible && State.Active == visible;
    };
    if (visible) {
        KeepBack(handles);
        show();
        (void)ShowKeptBackInSteps(handles, goesOn);
    } else {
        (void)HideInStepsHandingBack(
            handles,
            [&self] {
                if (self)
                    self->hide();
            },
            [&self] { return self && !State.Active; });
    }
}

void TEditPanel::UpdateEditComps(TSheet *sheet)
{
    TEditPanel *panel = PanelOf(sheet);
    // Outside edit mode the panels are hidden: their handles are brought up
    // to date, pictures and all, when edit mode starts (SheetsToEditMode).
    // On the run page an instrument hidden in run mode has no ground to cut
    // its picture from and would be rendered on its own, a walk of the
    // whole window each.
    if (!panel || !State.Active)
        return;
    // Every handle in view gets new bounds and a new picture: a repaint
    // request of each would cost the square of the sheet's instruments, so
    // the shown sheet's view is repainted once instead.
    TSheet::ShowMany([sheet, panel] {
        // A panel is raised only while its sheet is shown (SetEditMode).
        if (State.Active && panel->isVisible())
            panel->raise();
        // The handles in the sheet's view take their pictures now; the
        // others follow their bounds and take theirs at their first paint
        // (when the user scrolls to them), so the cost follows what is seen.
        const QRect inView = panel->ViewRect();
        std::vector<TEditComp *> now;
        const std::vector<TEditComp *> handles = panel->Handles;
        for (TEditComp *h : handles) {
            const TDWElement *e = h->Element.data();
            if (e && e->geometry().intersects(inView))
                now.push_back(h);
            else
                h->FollowBounds(false);
        }
        panel->FitHandlesToView();
        panel->TakePictures(now);
    });
}

const std::vector<TEditComp *> &TEditPanel::SelectedHandles()
{
    return State.Handles;
}

void TEditPanel::SelectElement(TDWElement *e)
{
    if (!e)
        return;
    if (auto *h = qobject_cast<TEditComp *>(e->EditComp.data()))
        AddToSelection(h);
}

void TEditPanel::AddToSelection(TEditComp *handle)
{
    if (!handle || static_cast<int>(State.Selection.size()) >= MaxSelection)
        return;
    for (const TSelected &s : State.Selection)
        if (s.Handle == handle)
            return;
    // A selected handle is shown wherever it lies (it may be moved into view).
    if (handle->isHidden())
        handle->show();
    auto *frame = new TSelectionFrame(handle->parentWidget());
    frame->PlaceAround(handle);
    frame->show();
    frame->raise();
    State.Selection.push_back({handle, frame});
    SyncHandleList();
}

void TEditPanel::ClearSelection()
{
    const std::vector<TSelected> sel = std::move(State.Selection);
    State.Selection.clear();
    State.Handles.clear();
    for (const TSelected &s : sel)
        delete s.Frame;
}

TSelectionFrame *TEditPanel::SelectionFrame(const TEditComp *handle)
{
    for (const TSelected &s : State.Selection)
        if (s.Handle == handle)
            return s.Frame;
    return nullptr;
}

void TEditPanel::UpdateSelectionFrames()
{
    for (const TSelected &s : State.Selection) {
        s.Frame->PlaceAround(s.Handle);
        s.Frame->show();
        s.Frame->raise();
    }
}

void TEditPanel::DeleteSelected()
{
    if (State.Selection.empty())
        return;
    // Instruments are freed only while the hub is disconnected.
    if (Terminal.Connected.load())
        return;
    HidePropertyEditor();
    std::vector<QPointer<TDWElement>> doomed;
    for (const TSelected &s : State.Selection)
        doomed.emplace_back(s.Handle->Element);
    ClearSelection();
    for (const QPointer<TDWElement> &e : doomed)
        if (e)
            delete e.data(); // its handle goes with it
}

void TEditPanel::CopySelected()
{
    if (State.Selection.empty() || !CopyPaste)
        return;
    TDWElement *e = State.Selection.front().Handle->Element.data();
    if (e && TSheet::FindSheetOfElement(e) >= 0)
        CopyPaste->Copy(e);
}

void TEditPanel::PasteElement()
{
    if (CopyPaste)
        CopyPaste->PasteDuplicate();
}

TEditComp *TEditPanel::PopupTarget()
{
    return State.PopupTarget.data();
}

void TEditPanel::BringSelectedToFront()
{
    TEditComp *h = State.PopupTarget.data();
    if (!h || !h->Element)
        return;
    TDWElement *e = h->Element.data();
    e->raise();
    h->raise();
    if (TSheet *sheet = e->Sheet()) {
        auto &list = sheet->Elements;
        const auto it = std::find(list.begin(), list.end(), e);
        if (it != list.end()) {
            list.erase(it);
            list.push_back(e);
        }
    }
    if (TEditPanel *panel = h->Panel())
        panel->raise();
    UpdateSelectionFrames();
}

void TEditPanel::SendSelectedToBack()
{
    TEditComp *h = State.PopupTarget.data();
    if (!h || !h->Element)
        return;
    TDWElement *e = h->Element.data();
    e->lower();
    h->lower();
    if (TSheet *sheet = e->Sheet()) {
        auto &list = sheet->Elements;
        const auto it = std::find(list.begin(), list.end(), e);
        if (it != list.end()) {
            list.erase(it);
            list.insert(list.begin(), e);
        }
    }
    if (TEditPanel *panel = h->Panel())
        panel->raise();
    UpdateSelectionFrames();
}

bool TEditPanel::KeyDown(QKeyEvent *e)
{
    if (!State.Active)
        return false;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && e->key() == Qt::Key_V) {
        // Nothing else acts on Ctrl+V, so it is consumed here even without
        // a selection (the sheet host would see it a second time otherwise).
        PasteElement();
        return true;
    }
    // Saving and opening belong to the main window: a selection never keeps
    // them from it.
    if (ctrl && (e->key() == Qt::Key_S || e->key() == Qt::Key_O))
        return false;
    if (State.Selection.empty())
        return false;

    switch (e->key()) {
    case Qt::Key_C:
        if (ctrl)
            CopySelected();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        for (const TSelected &s : State.Selection) {
            TEditComp *h = s.Handle;
            int x = h->x();
            int y = h->y();
            // To the previous or next multiple of the step, the quotient
            // truncated toward zero: arrow left or up at 0 stays at 0.
            switch (e->key()) {
            case Qt::Key_Left:
                x = (x - 1) / SnapStep * SnapStep;
                break;
            case Qt::Key_Right:
                x = x / SnapStep * SnapStep + SnapStep;
                break;
            case Qt::Key_Up:
                y = (y - 1) / SnapStep * SnapStep;
                break;
            default:
                y = y / SnapStep * SnapStep + SnapStep;
                break;
            }
            h->move(x, y);
        }
        UpdateSelectionFrames();
        ApplyHandlePositions();
        break;
    }
    case Qt::Key_Delete:
        DeleteSelected();
        break;
    default:
        break;
    }
    return true;
}

void TEditPanel::HandleMouseMove(const QPoint &sheetPoint, Qt::KeyboardModifiers mods)
{
    if (State.Selection.empty())
        return;
    if (!State.LeftDown && !State.RightDown)
        return;
    const int dx = sheetPoint.x() - State.PressPoint.x();
    const int dy = sheetPoint.y() - State.PressPoint.y();
    if (!State.Dragging && (std::abs(dx) > DragThreshold || std::abs(dy) > DragThreshold)) {
        State.Dragging = true;
        HidePropertyEditor();
        HideChannelTable();
    }
    if (!State.LeftDown || !State.Dragging)
        return;
    const bool snap = mods & Qt::ControlModifier;
    for (const TSelected &s : State.Selection) {
        TDWElement *e = s.Handle->Element.data();
        if (!e)
            continue;
        int x = e->GetLeft() + dx;
        int y = e->GetTop() + dy;
        if (snap) {
            // Truncated toward zero, as the snapping always did.
            x = x / SnapStep * SnapStep;
            y = y / SnapStep * SnapStep;
        }
        s.Frame->hide();
        s.Handle->move(x, y);
    }
}

void TEditPanel::RaiseLater()
{
    if (FRaiseQueued)
        return;
    FRaiseQueued = true;
    // Bound to the panel: a panel deleted meanwhile drops the call.
    QMetaObject::invokeMethod(
        this,
        [this] {
            FRaiseQueued = false;
            if (State.Active && isVisible())
                raise();
        },
        Qt::QueuedConnection);
}

QRect TEditPanel::ViewRect() const
{
    return {Sheet->Surface()->mapFrom(Sheet->viewport(), QPoint(0, 0)), Sheet->viewport()->size()};
}

bool TEditPanel::InView(const TEditComp *handle, const QRect &view)
{
    const TDWElement *e = handle->Element.data();
    return (e && e->geometry().intersects(view)) || handle->geometry().intersects(view);
}

bool TEditPanel::ShowsHandle(const TEditComp *handle) const
{
    return InView(handle, ViewRect()) ||
           std::find(State.Handles.begin(), State.Handles.end(), handle) != State.Handles.end();
}

void TEditPanel::FitHandlesToView()
{
    // Outside edit mode the panels are hidden; the start of edit mode fits
    // the handles to the view then (UpdateEditComps).
    if (!State.Active)
        return;
    const QRect view = ViewRect();
    const std::unordered_set<const TEditComp *> selected(State.Handles.begin(),
                                                         State.Handles.end());
    std::vector<TEditComp *> show, hide;
    for (TEditComp *h : Handles) {
        const bool shown = InView(h, view) || selected.count(h);
        if (shown == h->isHidden())
            (shown ? show : hide).push_back(h);
    }
    // Qt looks for the widget under the mouse, through every instrument of
    // the sheet, for each widget shown on its own, but not for the widgets
    // a parent's show shows with it: a band of handles (a larger view, a
    // page scrolled) is shown with the panel, hidden for it. Not while a
    // button is held on a handle: hiding it would end the press.
    const bool withPanel =
        show.size() > ShownAlone && isVisible() && !State.LeftDown && !State.RightDown;
    if (withPanel)
        setVisible(false);
    for (TEditComp *h : hide)
        h->setVisible(false);
    for (TEditComp *h : show)
        h->setVisible(true);
    if (withPanel)
        setVisible(true);
}

void TEditPanel::RetakeLater(TEditComp *handle)
{
    FRetakes.emplace_back(handle);
    if (FRetakes.size() > 1)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            std::vector<TEditComp *> stale;
            for (const QPointer<TEditComp> &h : FRetakes) {
                if (!h)
                    continue;
                h->FRetakePosted = false;
                if (h->FPictureStale)
                    stale.push_back(h.data());
            }
            FRetakes.clear();
            TakePictures(stale);
        },
        Qt::QueuedConnection);
}

void TEditPanel::paintEvent(QPaintEvent *e)
{
    // Only the part to paint: the panel is as large as its sheet's surface,
    // which a sheet of many instruments makes many times the screen.
    // Drawn off-screen first, then copied in one go.
    const QRect area = e->rect().intersected(rect());
    if (area.isEmpty())
        return;
    QImage img(area.size(), QImage::Format_RGB32);
    if (img.isNull())
        return;
    {
        QPainter p(&img);
        p.translate(-area.topLeft());
        p.fillRect(area, ColorToQColor(Background->BckColor));
        if (!Background->Bitmap.isNull()) {
            const QRect r = area.intersected(Background->Bitmap.rect());
            p.drawImage(r.topLeft(), Background->Bitmap, r);
        }
        const QColor major = ColorToQColor(clGridMajor);
        const QColor minor = ColorToQColor(clGridMinor);
        // The grid lines inside the area, at their places on the whole panel.
        const int firstX = std::max(GridStep, (area.left() + GridStep - 1) / GridStep * GridStep);
        for (int x = firstX; x <= area.right() && x < width(); x += GridStep)
            p.fillRect(QRect(x, area.top(), 1, area.height()),
                       x % GridMajorStep == 0 ? major : minor);
        const int firstY = std::max(GridStep, (area.top() + GridStep - 1) / GridStep * GridStep);
        for (int y = firstY; y <= area.bottom() && y < height(); y += GridStep)
            p.fillRect(QRect(area.left(), y, area.width(), 1),
                       y % GridMajorStep == 0 ? major : minor);
    }
    QPainter p(this);
    p.drawImage(area.topLeft(), img);
}

void TEditPanel::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    if (!State.Active)
        return;
    ClearSelection();
    HidePropertyEditor();
    HideChannelTable();
    FocusCurrentSheet();
}

void TEditPanel::mouseMoveEvent(QMouseEvent *e)
{
    e->accept();
    HandleMouseMove(e->position().toPoint(), e->modifiers());
}

void TEditPanel::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    if (!State.Active)
        return;
    if (e->button() == Qt::RightButton && EditUiHooks.ShowSheetMenu)
        EditUiHooks.ShowSheetMenu(e->globalPosition().toPoint());
}

bool TEditPanel::eventFilter(QObject *watched, QEvent *e)
{
    // The type first: the sheet is asked for its parts only for a resize,
    // never for the events Qt sends it while it is taken apart.
    if (e->type() == QEvent::Resize && watched == Sheet->Surface()) {
        setGeometry(Sheet->Surface()->rect());
    } else if (e->type() == QEvent::Resize && watched == Sheet->viewport()) {
        FitHandlesToView();
    } else if (e->type() == QEvent::KeyPress && watched == Sheet) {
        // The sheet host sees every key of the sheet before the sheet does
        // (a scroll area would take the arrow keys for itself).
        auto *k = static_cast<QKeyEvent *>(e);
        const bool used = EditUiHooks.PreviewKey ? EditUiHooks.PreviewKey(k) : KeyDown(k);
        if (used) {
            k->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------
// TEditComp

TEditComp::TEditComp(TDWElement *element)
    : QWidget(PanelOf(element->Sheet() ? element->Sheet() : CurrentSheet)), Element(element),
      FPanel(PanelOf(element->Sheet() ? element->Sheet() : CurrentSheet))
{
    if (TEditPanel *panel = FPanel.data())
        panel->Handles.push_back(this);
    UpdateBounds();
    // A load shows the handles in view at its end (UpdateEditComps).
    setVisible(!ProjectLoading && (!FPanel || FPanel->ShowsHandle(this)));
    // Raised among the handles, but under the rings of the selection.
    for (const TSelected &s : State.Selection)
        if (s.Frame->parentWidget() == parentWidget())
            s.Frame->raise();
    if (TEditPanel *panel = FPanel.data()) {
        if (ProjectLoading)
            panel->RaiseLater();
        else if (State.Active)
            panel->raise();
    }
}

TEditComp::~TEditComp()
{
    if (TEditPanel *panel = FPanel.data()) {
        // Searched from the end: a sheet that clears turns the list round
        // first.
        EraseLastOf(panel->Handles, this);
    }
    // A deleted instrument leaves the selection at once.
    auto &sel = State.Selection;
    for (auto it = sel.begin(); it != sel.end();) {
        if (it->Handle == this) {
            delete it->Frame;
            it = sel.erase(it);
        } else {
            ++it;
        }
    }
    SyncHandleList();
}

void TEditComp::UpdateBounds()
{
    (void)TakePicture(true);
}

bool TEditComp::TakePicture(bool repaint)
{
    TDWElement *e = Element.data();
    if (!e)
        return false;
    // Rendering an instrument that was never shown (one on a sheet in the
    // background, or before the window is on screen) first delivers its
    // pending resize, and the instrument's resize handling asks for new
    // bounds again. A second render inside the first paints on the pixmap
    // the first one is painting on, which Qt does not survive: the inner
    // call only notes the change, and the picture is taken once more.
    if (FRendering) {
        FBoundsAgain = true;
        return false;
    }
    // While a project loads, every key read would paint the picture anew
    // (a chart's dozens of keys, dozens of chart renders). The handle only
    // follows the bounds and notes that its picture is stale: the shown
    // loaded project takes the pictures of the current sheet, and a handle
    // painted with a stale picture takes its own once the load is over.
    if (ProjectLoading) {
        FollowBounds(repaint);
        return false;
    }
    FPictureStale = false;
    FRendering = true;
    // The pending events are gone after the first pass, so a second one
    // renders without any nested call.
    for (int pass = 0; pass < 2 && (e = Element.data()); ++pass) {
        FBoundsAgain = false;
        setGeometry(e->geometry());
        Picture = QPixmap();
        if (e->width() > 0 && e->height() > 0) {
            Picture = QPixmap(e->size());
            Picture.fill(Qt::transparent);
            // Drawn also while its sheet holds its updates (being shown).
            const TUpdatesLifted lifted(e);
            e->render(&Picture, QPoint(0, 0), QRegion(),
                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
        if (!FBoundsAgain)
            break;
    }
    FRendering = false;
    ShowWhenInView();
    if (repaint)
        update();
    return true;
}

void TEditComp::ShowWhenInView()
{
    // Moved out of view it stays shown until the view changes.
    if (isHidden() && !ProjectLoading && FPanel && FPanel->ShowsHandle(this))
        show();
}

void TEditComp::FollowBounds(bool inView)
{
    if (TDWElement *e = Element.data())
        setGeometry(e->geometry());
    Picture = QPixmap();
    FPictureStale = true;
    // Out of view nothing is to be painted now: a move or resize repaints
    // the places it leaves, and a scroll paints the handle when it comes
    // into view. Asking Qt for it would put every handle of a large sheet
    // on its list of widgets to paint.
    if (inView) {
        ShowWhenInView();
        update();
    }
}

void TEditComp::paintEvent(QPaintEvent *)
{
    // Rendering the instrument here would paint inside this paint; the new
    // picture is taken right after it instead (once per stale picture),
    // together with the others painted in the same pass.
    if (FPictureStale && !ProjectLoading && !FRetakePosted) {
        if (TEditPanel *panel = FPanel.data()) {
            FRetakePosted = true;
            panel->RetakeLater(this);
        }
    }
    if (Picture.isNull())
        return;
    QPainter p(this);
    p.drawPixmap(0, 0, Picture);
}

QPoint TEditComp::SheetPoint(const QMouseEvent *e) const
{
    // The panel covers its sheet's surface from (0, 0).
    return mapToParent(e->position().toPoint());
}

void TEditComp::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    if (!State.Active)
        return;
    FocusCurrentSheet();
    if (!(e->modifiers() & Qt::ControlModifier))
        TEditPanel::ClearSelection();
    TEditPanel::AddToSelection(this);
    if (e->button() == Qt::LeftButton)
        State.LeftDown = true;
    else if (e->button() == Qt::RightButton)
        State.RightDown = true;
    State.PressPoint = SheetPoint(e);
    State.PressHandlePos = pos();
    State.Dragging = false;
}

void TEditComp::mouseMoveEvent(QMouseEvent *e)
{
    e->accept();
    TEditPanel::HandleMouseMove(SheetPoint(e), e->modifiers());
}

void TEditComp::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    if (!State.Active)
        return;
    QPointer<TEditComp> self(this);
    TEditPanel::UpdateSelectionFrames();
    const bool left = e->button() == Qt::LeftButton && State.LeftDown;
    const bool right = e->button() == Qt::RightButton && State.RightDown;
    if (left && State.Dragging) {
        ApplyHandlePositions();
    } else if (left) {
        HideChannelTable();
        if (State.Selection.size() == 1) {
            TDWElement *el = State.Selection.front().Handle->Element.data();
            if (el && EditUiHooks.ShowPropertyPage)
                EditUiHooks.ShowPropertyPage(el);
            else if (el)
                TPropertyEditor::ShowListing(el->GetEditorListing(), el);
        } else {
            HidePropertyEditor();
        }
    } else if (right && !State.Dragging) {
        HidePropertyEditor();
        HideChannelTable();
        State.PopupTarget = this;
        if (Element && EditUiHooks.ShowElementMenu)
            EditUiHooks.ShowElementMenu(Element.data(), e->globalPosition().toPoint());
    }
    State.LeftDown = false;
    State.RightDown = false;
    if (self)
        FocusCurrentSheet();
}
