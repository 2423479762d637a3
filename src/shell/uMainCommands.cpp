// The commands of the main window's controls: most forward to the unit that
// owns the work. GUI thread.

#include "shell/uMainCommands.h"

#include "shell/uMainForm.h"

#include "core/uHubHooks.h"
#include "core/uLossFlags.h"
#include "core/uTerminal.h"
#include "elements/uDWControls.h"
#include "elements/uEditMode.h"
#include "elements/uIconButton.h"
#include "elements/uLangText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uRibbonButton.h"
#include "elements/uSendAnimation.h"
#include "elements/uSheet.h"
#include "elements/uTabBar.h"
#include "expression/uMemFunctions.h"
#include "shell/uChannelTable.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uStartup.h"
#include "shell/uWindowModes.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>

// Opens the menu 2 pixels below the button with their left edges aligned. When rightAligned is
// set, the menu moves left by the width difference: a 100-pixel button with a 160-pixel menu moves
// it 60 pixels left. A null button or menu does nothing.
void TMainForm::ShowGroupPopup(QWidget *button, QMenu *menu, bool rightAligned)
{
    if (!button || !menu)
        return;
    QPoint at = button->mapToGlobal(QPoint(0, button->height() + 2));
    if (rightAligned)
        at.rx() += button->width() - menu->sizeHint().width();
    // QMenu::popup returns at once; the menu's actions run later from the event loop.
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
    // The channel table is hidden and a pending property edit is ended before the background
    // listing opens. The listing opens only when there is a current sheet and a listing to show.
    HideChannelTable();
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
    // While the terminal reports Busy the click is ignored.
    if (Terminal.Busy())
        return;
    Terminal.Disconnect();
}

void TMainForm::ButtonFWConnectClick()
{
    if (Terminal.Busy())
        return;
    // Switches to the run tab before connecting.
    if (MainTabBar && MainTabBar->TabIndex != tabRun)
        MainTabBar->SetTabIndex(tabRun);
    Terminal.Connect();
}

void TMainForm::ButtonFWDisconnectClick()
{
    // Shares the Busy guard of the ordinary disconnect button.
    ButtonDisconnectClick();
}

void TMainForm::ButtonFSCloseClick()
{
    // Goes through the main window's own close handling.
    close();
}

void TMainForm::CheckBoxCompileStateChange()
{
    // The option is stored statically, then applied to every element at once.
    TDWElement::CompileStateOption = CheckBoxCompileState->isChecked();
    if (TDWElement::CompileStateOption)
        TDWElement::ShowCompileStateAll();
    else
        TDWElement::HideCompileStateAll();
}

void TMainForm::MenuItem_AboutClick()
{
    // The About dialog is not shown while connected or before its item exists.
    if (Terminal.Connected.load() || !AboutDialogItem)
        return;
    AboutDialogItem->ShowModal();
}

// ---- commands with work of their own -------------------------------------------

namespace MainCommands
{

void ResetValues()
{
    Terminal.ClearValues();
    // Instruments reset on the GUI thread without the receive lock: each
    // value goes through the instrument's own value lock, and a reset may
    // stop a tick thread that itself evaluates under the receive lock.
    TSheet::ChangeEachInSteps([](TDWElement *e) { e->ResetToInit(); });
    // When termination was requested after the instrument reset, the memory functions and loss
    // flags are left as they are.
    if (TerminationRequested.load())
        return;
    {
        // Unlike the instrument resets, the memory functions are reset under ReceiveLock.
        std::lock_guard<std::mutex> lock(Terminal.ReceiveLock);
        TMemFunction::ResetAll();
    }
    LossFlags.Reset();
}

int SimulateReceive(const QString &text)
{
    // The text is cut to MaxFrameLength characters before conversion.
    const std::string frame = text.left(MaxFrameLength).toStdString();
    std::string_view command = frame;
    bool notify = true;
    // The command starts at the first '#'. "x/#5F1;" passes "#5F1;" without notification, because
    // a '/' stands just before the '#'. "ab#5F1;" passes it with notification. A '#' at position 0
    // always notifies. Text without '#' goes as it is, with notification.
    const std::size_t hash = command.find('#');
    if (hash != std::string_view::npos) {
        notify = !(hash >= 1 && command[hash - 1] == '/');
        command.remove_prefix(hash);
    }
    // A null source is passed, so the command is treated as coming from no interface.
    const bool ok = Terminal.ProcessCommand(command, nullptr, notify);
    // The blink timer is driven here only while not connected.
    if (!Terminal.Connected.load())
        Terminal.BlinkTimer();
    // The boolean becomes one of the result codes that Flash shows.
    return ok ? SendResultAccepted : SendResultNotCompiled;
}

int SimulateSend(const QString &text)
{
    int result = SendResultNotSent;
    // Nothing is sent while disconnected, and the result stays NotSent; a failing SendCommand
    // gives NotSent as well.
    if (Terminal.Connected.load() && Terminal.SendCommand(1, text.toStdString()))
        result = SendResultAccepted;
    return result;
}

void ShowHelp(const char *textKey)
{
    // Without a dialog manager no help is shown.
    if (ModalFormManager)
        ModalFormManager->ShowText(LangText("ulangstrings.shelp"), LangText(textKey));
}

void ShowChannelList()
{
    // The pending edit is ended and the editor hidden before the table shows, so the table does
    // not open over an unfinished edit.
    if (PageHooks.EndPropertyEdit)
        PageHooks.EndPropertyEdit();
    TPropertyEditor::HideEditor();
    if (ChannelTable)
        ChannelTable->Show();
}

namespace
{

void Flash(QWidget *strip, int result)
{
    // A null strip shows nothing; otherwise the animation spans the strip's full width and carries
    // the result code.
    if (strip)
        TAnim::Create(strip, strip->width(), 6, result);
}

void ReceiveSimulationClick()
{
    if (MainForm)
        Flash(MainForm->PanelRecvSimu, SimulateReceive(MainForm->EditSimulateRecv->text()));
}

void SendSimulationClick()
{
    if (MainForm)
        Flash(MainForm->PanelSendSimu, SimulateSend(MainForm->EditSimulateSend->text()));
}

// Registered at static initialisation with the German defaults; the help buttons wired below show
// them through these keys.
const bool TextsRegistered = [] {
    RegisterLangText("ulangstrings.shelp", "Hilfe");
    RegisterLangText(
        "ulangstrings.shelpcons",
        "Die Konsole zeigt, was auf Kanal 0 empfangen wird: Zahlen und Texte, z. B. "
        "\"#0SPumpe an\\n;\". Ein \\n im Text oder ein Zeilenumbruch beendet die Zeile.\n\n"
        "\"Konsole aktiv\" schaltet die Anzeige ein oder aus, \"Anzeige Löschen\" leert sie. "
        "Die beiden Farbfelder wählen Schrift- und Hintergrundfarbe, die Schaltfläche daneben "
        "die Schriftart.\n\n"
        "\"Dateiaufzeichnung\" schreibt die Ausgabe während einer Verbindung zusätzlich in "
        "eine Textdatei; die Datei wird mit der Schaltfläche daneben gewählt.");
    RegisterLangText(
        "ulangstrings.shelpterm",
        "Das Terminal zeigt den Datenverkehr der unter \"Terminalschnittstelle\" gewählten "
        "Schnittstelle: jedes empfangene Zeichen mit seinem Hex-Code, jeden empfangenen "
        "Befehl mit der Markierung, ob ein Instrument den Wert übernommen hat, und jeden "
        "gesendeten Befehl.\n\n"
        "\"Terminal aktiv\" schaltet die Aufzeichnung ein oder aus, \"Anzeige Löschen\" leert "
        "die Anzeige.\n\n"
        "Ein Befehl besteht aus #, der Kanalnummer, F mit einer Zahl oder S mit einem Text "
        "und einem Semikolon, z. B. \"#5F12,3;\" oder \"#17SPumpe an;\".");
    RegisterLangText(
        "ulangstrings.shelpinterf",
        "Jede Schnittstelle des Projekts steht als Kachel links; rechts stehen die "
        "Einstellungen der markierten Kachel, ihr Ein/Aus-Schalter und ihr Kanalfilter, der "
        "festlegt, welche Kanäle sie annimmt.\n\n"
        "\"Schnittstelle Hinzufügen\" legt eine serielle, UDP-, TCP-Server-, TCP-Client- oder "
        "URL-Schnittstelle an, \"Entfernen\" löscht die markierte. \"Verbindungstest\" öffnet "
        "jede Schnittstelle einmal und zeigt das Ergebnis an ihrer Kachel.\n\n"
        "Während einer Verbindung lassen sich Schnittstellen weder hinzufügen, entfernen noch "
        "einstellen.");
    return true;
}();

// The form is the connection's context, so the connection ends with the form; a null button is
// skipped.
template <class Button> void OnClick(Button *b, TMainForm *form, void (*command)())
{
    if (b)
        QObject::connect(b, &Button::clicked, form, [command] { command(); });
}

} // namespace

void UpdateCommandStates(TMainForm *form)
{
    if (!form)
        return;
    // Only the connection counts here, not Busy: the interface commands and the Settings and About
    // items are enabled exactly while disconnected.
    const bool idle = !Terminal.Connected.load();
    for (TRibbonButton *b :
         {form->BitBtnEntf, form->BitBtnCom, form->BitBtnUDP, form->BitBtnTCPServ,
          form->BitBtnTCPConn, form->BitBtnURL, form->ButtonTest})
        if (b)
            b->setEnabled(idle);
    for (const char *name : {"MenuItem_Settings", "MenuItem_About"})
        if (QAction *item = form->ExtrasItem(name))
            item->setEnabled(idle);
}

void Wire(TMainForm *form)
{
    if (!form)
        return;
    // Sets the enabled states once before any signal is connected.
    UpdateCommandStates(form);
    OnClick(form->ButtonValReset, form, &ResetValues);
    OnClick(form->ButtonValReset1, form, &ReceiveSimulationClick);
    OnClick(form->ButtonValReset2, form, &SendSimulationClick);
    // Enter in either field does the same as its button.
    QObject::connect(form->EditSimulateRecv, &QLineEdit::returnPressed, form,
                     &ReceiveSimulationClick);
    QObject::connect(form->EditSimulateSend, &QLineEdit::returnPressed, form, &SendSimulationClick);
    OnClick(form->ButtonKanalliste, form, &ShowChannelList);
    OnClick(form->ButtonFullWindow, form, &EnterFullWindow);
    OnClick(form->ButtonFullScreen, form, &EnterFullScreen);
    OnClick(form->ButtonStopFullWindow, form, &LeaveFullWindow);
    OnClick(form->ButtonStopFullScreen, form, &LeaveFullScreen);
    // The unary + turns each capture-free lambda into the plain function pointer that OnClick
    // takes.
    OnClick(
        form->ButtonHelpCons, form, +[] { ShowHelp("ulangstrings.shelpcons"); });
    OnClick(
        form->ButtonHelpTerm, form, +[] { ShowHelp("ulangstrings.shelpterm"); });
    OnClick(
        form->ButtonHelpInterf, form, +[] { ShowHelp("ulangstrings.shelpinterf"); });
}

namespace
{

// Registered at static initialisation as step 13 of the GlobalInit phase; Wire returns at once
// when MainForm is still null.
const bool StepRegistered =
    AddStartupStep(TStartupPhase::GlobalInit, {13, "main-window commands", [] { Wire(MainForm); }});

} // namespace

} // namespace MainCommands
