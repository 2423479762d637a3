// The one way a sheet becomes visible or hidden: its instruments and handles
// are shown or hidden in steps with an event pass between them, whether a
// sheet tab, the `sheet` function, a load's end, a new project, a sheet's
// delete or a page switch (the sheet host shown or hidden) asks for it.
//
// GUI thread only: the kept-back lists and flags of each sheet are touched
// by nothing else.

#include "core/uHubHooks.h"
#include "elements/uManyShown.h"
#include "elements/uSheet.h"

#include <QApplication>

#include <functional>
#include <unordered_set>

namespace
{

// Whether the keyboard focus lies in `w` (or on it).
bool FocusIn(const QWidget *w)
{
    const QWidget *focus = QApplication::focusWidget();
    return w && focus && (focus == w || w->isAncestorOf(focus));
}

// Before `hidden` hides with the focus in it, the focus goes to the widget
// it lies in (the sheet host for a sheet, with the keys of the sheets; the
// page's parent for the host): Qt would otherwise hand it on along the
// focus chain, a walk through every instrument in it.
void MoveFocusOutOf(QWidget *hidden)
{
    if (QWidget *to = hidden ? hidden->parentWidget() : nullptr; to && FocusIn(hidden))
        to->setFocus(Qt::OtherFocusReason);
}

} // namespace

std::vector<QPointer<QWidget>> TSheet::ShownWithSheet() const
{
    std::unordered_set<const QWidget *> kept;
    for (const QPointer<QWidget> &w : FKeptForHost)
        if (w)
            kept.insert(w.data());
    std::vector<QPointer<QWidget>> shown;
    QWidget *panel = EditPanel;
    const auto collect = [&shown, &kept, panel](const QWidget *parent) {
        for (QObject *o : parent->children()) {
            if (!o->isWidgetType() || o == panel)
                continue;
            auto *w = static_cast<QWidget *>(o);
            if (!w->isWindow() && (!w->isHidden() || kept.count(w)))
                shown.emplace_back(w);
        }
    };
    collect(FSurface);
    if (panel && panel->parentWidget() == FSurface && !panel->isHidden())
        collect(panel);
    return shown;
}

void TSheet::ShowInSteps(TSheet *sheet, QWidget *shown)
{
    if (!shown)
        shown = sheet;
    // A sheet of no host is a window of its own (only tests make one).
    if (!sheet->parentWidget()) {
        shown->show();
        return;
    }
    // What Qt's show would show with the sheet: the instruments on the
    // surface and the handles on the edit panel, those not hidden on their
    // own. They are kept back (marked hidden without a hide: no widget is
    // told of it), so the sheet and the panel are shown alone, and then
    // shown in steps. What one of them shows or hides of its own in a pass
    // between the steps (a picture hidden by its value, a handle fitted to
    // the view) stays as it made it.
    TWalkPasses walk;
    std::vector<QPointer<QWidget>> later = sheet->ShownWithSheet();
    sheet->FKeptForHost.clear();
    const auto onScreen = [shown] {
        const QWidget *parent = shown->parentWidget();
        return shown->isWindow() || !parent || parent->isVisible();
    };
    if (onScreen()) {
        // A pass after the walk that took the list (the show follows it);
        // a sheet chosen or shown otherwise in it is not shown here.
        const QPointer<TSheet> guard(sheet);
        const QPointer<QWidget> shownGuard(shown);
        const bool current = sheet == CurrentSheet;
        if (!walk.Pass([&] {
                return guard && shownGuard && shown->isHidden() &&
                       (guard == CurrentSheet) == current;
            }))
            return;
    }
    KeepBack(later);
    if (!onScreen()) {
        // Not on screen now (the host hidden: another page is up): the
        // instruments stay kept back, and follow in steps once it shows.
        sheet->FKeptForHost = std::move(later);
        shown->show();
        return;
    }
    // The surface's updates stay held until the last step is shown; then
    // its view is repainted once.
    sheet->FShowingInSteps = true;
    sheet->HoldUntilShown();
    shown->show();
    ShowKeptInSteps(sheet, later);
}

void TSheet::ShowKeptInSteps(TSheet *sheet, const std::vector<QPointer<QWidget>> &later)
{
    const QPointer<TSheet> guard(sheet);
    sheet->FShowingInSteps = true;
    sheet->HoldUntilShown();
    // A pass between the steps may hide the sheet (the window hidden, the
    // sheet deleted): the rest is handed back and shown with the sheet's
    // next show.
    (void)ShowKeptBackInSteps(later, [&guard] { return guard && guard->isVisible(); });
    if (!guard || TerminationRequested.load())
        return; // the program is ending: what is left unshown does not matter
    guard->FShowingInSteps = false;
    if (guard->FHeldUntilShown && guard->isVisible())
        guard->QueueResume();
}

void TSheet::ShowKeptForHost()
{
    if (FKeptForHost.empty() || FShowingInSteps || !isVisible() || TerminationRequested.load())
        return;
    const std::vector<QPointer<QWidget>> later = std::move(FKeptForHost);
    FKeptForHost.clear();
    ShowKeptInSteps(this, later);
}

void TSheet::HideInSteps(TSheet *sheet, QWidget *hidden)
{
    if (!sheet)
        return;
    if (!hidden)
        hidden = sheet;
    if (!sheet->isVisible()) {
        hidden->hide(); // a sheet hidden hands back what it kept
        return;
    }
    // The instruments hidden with the surface's updates held: no hide asks
    // for a repaint, and the view is repainted when the sheet shows again.
    // Each walk of the whole sheet (its list, its updates held) is a piece
    // with a pass after it.
    TWalkPasses walk;
    std::vector<QPointer<QWidget>> shown = sheet->ShownWithSheet();
    sheet->FKeptForHost.clear();
    const QPointer<TSheet> guard(sheet);
    const QPointer<QWidget> hiddenGuard(hidden);
    const std::function<bool()> goesOn = [&guard] { return guard && guard->isVisible(); };
    const std::function<void()> hideParent = [&hiddenGuard] {
        if (!hiddenGuard)
            return;
        MoveFocusOutOf(hiddenGuard);
        hiddenGuard->hide();
    };
    if (walk.Pass(goesOn)) {
        guard->HoldUntilShown();
        if (walk.Pass(goesOn)) {
            (void)HideInStepsHandingBack(shown, hideParent, goesOn);
            return;
        }
    }
    // Hidden meanwhile (its window) or the program ending: the rest at once.
    if (!TerminationRequested.load())
        hideParent();
}

void TSheet::SetHostVisible(QWidget *host, bool visible)
{
    if (!host)
        return;
    TSheet *sheet = CurrentSheet && !CurrentSheet->isHidden() && host->isAncestorOf(CurrentSheet)
                        ? CurrentSheet
                        : nullptr;
    if (!visible) {
        if (sheet && !host->isHidden())
            HideInSteps(sheet, host);
        else
            host->hide();
        return;
    }
    if (!host->isHidden())
        return;
    // The focus the host's hide moved out of it comes back to the sheet, as
    // after a click on it, when nothing else took it meanwhile.
    QWidget *const focusWasMovedTo = host->parentWidget();
    const bool focusBack = focusWasMovedTo && QApplication::focusWidget() == focusWasMovedTo;
    if (sheet)
        ShowInSteps(sheet, host);
    else
        host->show();
    if (focusBack && !TerminationRequested.load() && CurrentSheet && CurrentSheet->isVisible() &&
        QApplication::focusWidget() == focusWasMovedTo)
        CurrentSheet->setFocus(Qt::OtherFocusReason);
}

void TSheet::EmptyInSteps()
{
    if (isVisible()) {
        // Hidden in steps while the sheet stays shown, its updates held.
        TWalkPasses walk;
        std::vector<QPointer<QWidget>> shown = ShownWithSheet();
        FKeptForHost.clear();
        const QPointer<TSheet> guard(this);
        const std::function<bool()> goesOn = [&guard] { return guard && guard->isVisible(); };
        // A pass after each walk of the whole sheet.
        if (walk.Pass(goesOn)) {
            HoldUntilShown();
            if (walk.Pass(goesOn))
                (void)SetVisibleInSteps(shown, false, goesOn);
        }
        if (!guard || TerminationRequested.load())
            return;
    }
    ClearElements(TClearing::InSteps);
    if (!TerminationRequested.load() && FHeldUntilShown && isVisible() && !FShowingInSteps)
        QueueResume();
}
