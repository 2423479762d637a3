// The page switch of the main window (TSheetSelect): each page of the main
// tab bar shows its part of the window; the run and edit pages share the
// sheet host and differ in the sheets' mode. Every switch shows and hides
// the sheet host as the stepped show and hide of a sheet do, and the run
// and edit pages change every instrument with the sheets' updates held,
// with an event pass after each change that walked them for a step's time.
//
// GUI thread only: the pages, the sheets and the hooks it calls are touched
// by nothing else.

#include "shell/uMainForm.h"

#include "core/uHubHooks.h"
#include "core/uTerminal.h"
#include "elements/uDWControls.h"
#include "elements/uDynaFunctionManager.h"
#include "elements/uManyShown.h"
#include "elements/uSheet.h"
#include "elements/uTabBar.h"
#include "shell/uEventPass.h"
#include "shell/uRunSheet.h"

#include <QStackedWidget>

#include <functional>
#include <vector>

namespace
{

// A page switch set by code in an event pass waits for the step's end
// (TSheetSelect::TabBarChange). GUI thread only.
bool PageSwitchKept = false;

} // namespace

void TSheetSelect::TabBarChange(TTabBar *bar)
{
    if (!bar || !MainForm)
        return;
    // Set by code in an event pass of a step, or while a dialog or a menu
    // waits: the switch runs after the step (or once the window is gone), to
    // the page the bar marks then, unless a switch made outside a pass came
    // first and did it. A field the user edits keeps no switch: the user's
    // own click on a page's tab leaves the field.
    if (KeptForAfterStep(
            TKeptRequest::PageSwitch,
            [bar = QPointer<TTabBar>(bar)] {
                if (PageSwitchKept && bar && SheetSelect)
                    SheetSelect->TabBarChange(bar);
            },
            TKeepWhile::AStepOrAWindow)) {
        PageSwitchKept = true;
        return;
    }
    PageSwitchKept = false;
    const int index = bar->TabIndex;
    if (index >= 0 && index < MainForm->MenueBar->count())
        MainForm->MenueBar->setCurrentIndex(index);
    switch (index) {
    case tabRun:
        ShowRunPage();
        break;
    case tabEdit:
        ShowEditPage();
        break;
    case tabConsole:
        ShowConsolePage();
        break;
    case tabTerminal:
        ShowTerminalPage();
        break;
    case tabInterface:
        ShowInterfacePage();
        break;
    default:
        break;
    }
}

void TSheetSelect::ShowOnly(QWidget *page)
{
    if (!MainForm)
        return;
    QWidget *pages[] = {MainForm->RunSheetForm, MainForm->InterfaceSheet, MainForm->TerminalSheet,
                        MainForm->ConsoleSheet};
    // The sheet host is shown and hidden as a sheet is, in steps (TSheet::
    // SetHostVisible); a close meanwhile leaves the switch undone.
    QWidget *host = MainForm->RunSheetForm;
    for (QWidget *p : pages) {
        if (!p || p == page)
            continue;
        if (p == host)
            TSheet::SetHostVisible(host, false);
        else
            p->hide();
        if (TerminationRequested.load())
            return;
    }
    if (page == host)
        TSheet::SetHostVisible(host, true);
    else if (page)
        page->show();
}

void TSheetSelect::HideChannelTable()
{
    if (PageHooks.HideChannelTable)
        PageHooks.HideChannelTable();
    else if (MainForm && MainForm->PanelChannelArea)
        MainForm->PanelChannelArea->hide();
}

void TSheetSelect::EndPropertyEdit()
{
    if (PageHooks.EndPropertyEdit)
        PageHooks.EndPropertyEdit();
}

void TSheetSelect::CompileInputs()
{
    TDynaFunctionManager::CompileAndInit();
}

void TSheetSelect::HideTileStatus()
{
    if (HubHooks.Ports)
        HubHooks.Ports->HideStatusAll();
}

void TSheetSelect::ChangeSheetsInPieces(const std::vector<std::function<void()>> &pieces,
                                        TSheetsMode mode)
{
    // One change of the sheets with their updates held, then one repaint.
    // Each piece walks every instrument (the hold and the resume too): a
    // pass before each, before the resume and after it, when the walks
    // since the last one took a step's time.
    TWalkPasses walk;
    TSheet::ChangeMany(
        [&pieces, &walk] {
            for (const std::function<void()> &piece : pieces) {
                if (!walk.Pass())
                    return;
                piece();
            }
            (void)walk.Pass();
        },
        &walk);
    if (TerminationRequested.load())
        return;
    HideTileStatus();
    if (PageHooks.SheetTabsEditMode)
        PageHooks.SheetTabsEditMode(mode == TSheetsMode::Edit);
}

void TSheetSelect::ShowRunPage()
{
    EndPropertyEdit();
    HideChannelTable();
    // The sheet host is shown last: from another page the instruments then
    // change while out of sight, and the sheet is painted as it ends.
    ChangeSheetsInPieces({[] {
                              TSheet::SheetsToRunMode();
                              // The compile state shows the instruments hidden in run mode:
                              // they are hidden only when it will not be shown, not hidden and
                              // shown again.
                              if (!TDWElement::CompileStateShows())
                                  TDynaFunctionManager::SetHiddenElementsVisible(false);
                          },
                          [] { CompileInputs(); }, [] { TDWElement::ShowCompileStateAll(); },
                          [this] { ShowOnly(MainForm ? MainForm->RunSheetForm : nullptr); }},
                         TSheetsMode::Run);
}

void TSheetSelect::ShowEditPage()
{
    Terminal.Disconnect();
    // As the run page: the sheet host shown once the instruments have
    // changed, then the edit panels (their handles in steps). The
    // instruments hidden in run mode that the compile state showed stay
    // shown; only those hidden are shown.
    ChangeSheetsInPieces({[] {
                              TDWElement::HideCompileStateAll(TDWElement::THiddenInRun::StayShown);
                              TDynaFunctionManager::SetHiddenElementsVisible(true);
                          },
                          [this] { ShowOnly(MainForm ? MainForm->RunSheetForm : nullptr); },
                          [] { TSheet::SheetsToEditMode(); }},
                         TSheetsMode::Edit);
}

void TSheetSelect::ShowInterfacePage()
{
    EndPropertyEdit();
    HideChannelTable();
    ShowOnly(MainForm ? MainForm->InterfaceSheet.data() : nullptr);
    if (PageHooks.InterfacePageShown)
        PageHooks.InterfacePageShown();
}

void TSheetSelect::ShowTerminalPage()
{
    EndPropertyEdit();
    HideChannelTable();
    ShowOnly(MainForm ? MainForm->TerminalSheet.data() : nullptr);
    HubProcessEvents();
    CompileInputs();
    HideTileStatus();
    if (PageHooks.TerminalPageShown)
        PageHooks.TerminalPageShown();
}

void TSheetSelect::ShowConsolePage()
{
    EndPropertyEdit();
    HideChannelTable();
    ShowOnly(MainForm ? MainForm->ConsoleSheet.data() : nullptr);
    if (PageHooks.ConsolePageShown)
        PageHooks.ConsolePageShown();
    CompileInputs();
    HideTileStatus();
}
