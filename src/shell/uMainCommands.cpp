// The commands of the main window's controls: each forwards to the unit
// that owns the work. GUI thread.

#include "shell/uMainForm.h"

#include "core/uTerminal.h"
#include "elements/uDWControls.h"
#include "elements/uEditMode.h"
#include "elements/uPropertyEditor.h"
#include "elements/uSheet.h"
#include "elements/uTabBar.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uStartup.h"

#include <QCheckBox>
#include <QMenu>

void TMainForm::ShowGroupPopup(QWidget *button, QMenu *menu, bool rightAligned)
{
    if (!button || !menu)
        return;
    QPoint at = button->mapToGlobal(QPoint(0, button->height() + 2));
    if (rightAligned)
        at.rx() += button->width() - menu->sizeHint().width();
    menu->popup(at);
}

// ---- commands ----------------------------------------------------------------------

void TMainForm::ButtonDeleteClick()
{
    TEditPanel::DeleteSelected();
}

// The sheet-background page, bound to the current sheet.
void TMainForm::ButtonHintergrundClick()
{
    PanelChannelArea->hide();
    if (PageHooks.EndPropertyEdit)
        PageHooks.EndPropertyEdit();
    if (CurrentSheet && TSheetBckgnd::EditorListing)
        TPropertyEditor::ShowListing(TSheetBckgnd::EditorListing, CurrentSheet);
}

void TMainForm::ButtonConnectClick()
{
    Terminal.Connect();
}

void TMainForm::ButtonDisconnectClick()
{
    if (Terminal.Busy())
        return;
    Terminal.Disconnect();
}

void TMainForm::ButtonFWConnectClick()
{
    if (Terminal.Busy())
        return;
    if (MainTabBar && MainTabBar->TabIndex != tabRun)
        MainTabBar->SetTabIndex(tabRun);
    Terminal.Connect();
}

void TMainForm::ButtonFWDisconnectClick()
{
    ButtonDisconnectClick();
}

void TMainForm::ButtonFSCloseClick()
{
    close();
}

void TMainForm::CheckBoxCompileStateChange()
{
    TDWElement::CompileStateOption = CheckBoxCompileState->isChecked();
    if (TDWElement::CompileStateOption)
        TDWElement::ShowCompileStateAll();
    else
        TDWElement::HideCompileStateAll();
}

void TMainForm::MenuItem_AboutClick()
{
    if (Terminal.Connected.load() || !AboutDialogItem)
        return;
    AboutDialogItem->ShowModal();
}
