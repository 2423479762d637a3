/*
 * Builds the global settings page as a hidden child of the main window, which is shown through the
 * embedded modal manager. Init must run after ModalFormManager exists, or Execute does nothing.
 * Execute copies the settings into the controls, shows the dialog, and writes the controls back
 * only when OK was chosen. LangUpdate refills both lists and sets the dialog captions.
 */
#include "shell/uSettingsDialog.h"

#include "core/uTerminal.h"
#include "elements/uLangText.h"
#include "elements/uPlainText.h"
#include "files/uGlobalSettings.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uMainForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

// A QPointer, so a deleted form reads as null here instead of dangling.
QPointer<TFormGlobalSettings> FormGlobalSettings;

namespace
{

QLabel *AddLabel(QWidget *parent, const char *name, const char *text, int left, int top)
{
    auto *l = NewPlainLabel(parent, QString::fromUtf8(text));
    l->setObjectName(QString::fromLatin1(name));
    l->move(left, top);
    l->adjustSize();
    return l;
}

QComboBox *AddList(QWidget *parent, const char *name, int left, int top)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    // The width is fixed at 160 pixels; the height is the combo box's own size hint.
    c->setGeometry(left, top, 160, c->sizeHint().height());
    return c;
}

} // namespace

TFormGlobalSettings::TFormGlobalSettings(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormGlobalSettings"));
    setWindowTitle(QStringLiteral("Globale Einstellungen"));
    resize(442, 145);
    // The labels stay German in every language; the lists follow it.
    LabelDecSep = AddLabel(this, "Label1", "Dezimaltrenner", 24, 22);
    ComboBoxDecSep = AddList(this, "ComboBoxDecSep", 256, 16);
    LabelOnStart = AddLabel(this, "Label2", "Beim Programmstart", 24, 62);
    CheckBoxLoadLastProject = new QCheckBox(QStringLiteral("Letztes Projekt laden"), this);
    CheckBoxLoadLastProject->setObjectName(QStringLiteral("CheckBoxLoadLastProject"));
    CheckBoxLoadLastProject->move(256, 62);
    CheckBoxLoadLastProject->adjustSize();
    LabelModeOnStart = AddLabel(this, "Label3", "Modus nach Programmstart", 24, 102);
    ComboBoxModeOnStart = AddList(this, "ComboBoxModeOnStart", 256, 96);
    LangUpdate();
}

TFormGlobalSettings::~TFormGlobalSettings() = default;

void TFormGlobalSettings::LangUpdate()
{
    // Clearing and refilling loses the selection, so LoadControls sets it again before each
    // showing. The item order is the settings' numbering: decimal separator 0 system, 1 point, 2
    // comma; start mode 0 edit, 1 run.
    ComboBoxDecSep->clear();
    ComboBoxDecSep->addItem(RegisterLangText("uglobalsettingsform.sgssystem", "System"));
    ComboBoxDecSep->addItem(RegisterLangText("uglobalsettingsform.sgspunkt", "Punkt"));
    ComboBoxDecSep->addItem(RegisterLangText("uglobalsettingsform.sgskomma", "Komma"));
    ComboBoxModeOnStart->clear();
    ComboBoxModeOnStart->addItem(RegisterLangText("uglobalsettingsform.ssgbearb", "Bearbeiten"));
    ComboBoxModeOnStart->addItem(RegisterLangText("uglobalsettingsform.ssgausf", "Ausführen"));
    // Item is null until Init creates it, so the constructor's call only fills the lists.
    if (Item) {
        Item->OkCaption = RegisterLangText("ulangstrings.sok", "OK");
        Item->CloseCaption = RegisterLangText("ulangstrings.sabbrechen", "Abbrechen");
        Item->Title = RegisterLangText("ulangstrings.sglobaleeinst", "Globale Einstellungen");
    }
}

void TFormGlobalSettings::LoadControls()
{
    // Without GlobalSettings the controls keep what they show, and StoreControls writes nothing.
    if (!GlobalSettings)
        return;
    ComboBoxDecSep->setCurrentIndex(GlobalSettings->DecSepMode);
    ComboBoxModeOnStart->setCurrentIndex(GlobalSettings->StartInRunMode ? 1 : 0);
    CheckBoxLoadLastProject->setChecked(GlobalSettings->AutoLoadProject);
}

void TFormGlobalSettings::StoreControls()
{
    if (!GlobalSettings)
        return;
    GlobalSettings->SetDecimalSeparator(ComboBoxDecSep->currentIndex());
    // Only index 1 (run) sets StartInRunMode; index 0 clears it, and so does -1 when nothing is
    // selected.
    GlobalSettings->StartInRunMode = ComboBoxModeOnStart->currentIndex() == 1;
    GlobalSettings->AutoLoadProject = CheckBoxLoadLastProject->isChecked();
}

void TFormGlobalSettings::Execute()
{
    // No dialog while the terminal is connected, and none before Init has made the item.
    if (Terminal.Connected.load() || !Item)
        return;
    LoadControls();
    // The form may be deleted while the modal loop runs; the guard keeps StoreControls from
    // touching freed controls.
    QPointer<TFormGlobalSettings> self(this);
    const bool ok = Item->ShowModal();
    if (ok && self)
        StoreControls();
}

void TFormGlobalSettings::Init()
{
    // A repeated Init frees the previous form before creating its replacement.
    if (FormGlobalSettings)
        delete FormGlobalSettings.data();
    auto *form = new TFormGlobalSettings(MainForm);
    form->hide();
    FormGlobalSettings = form;
    if (!ModalFormManager)
        return;
    // Without a ModalFormManager the form exists but has no Item, and Execute returns at once.
    form->Item = std::make_unique<TEmbeddedModalFormItem>(ModalFormManager, form);
    form->Item->ShowOkButton = true;
    form->Item->ShowCloseButton = true;
    form->Item->ShowTitleBar = true;
    // Called again now that Item exists, so the OK, cancel and title captions get their texts.
    form->LangUpdate();
}
