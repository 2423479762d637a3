#pragma once
// The dialog "Globale Einstellungen" in which the user edits three of the
// global settings: the decimal separator, loading the last project at
// start-up and the page the program starts on. It is shown inside the main
// window by the dialog manager.

#include <QPointer>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class TEmbeddedModalFormItem;

class TFormGlobalSettings : public QWidget
{
    Q_OBJECT
public:
    explicit TFormGlobalSettings(QWidget *parent = nullptr);
    ~TFormGlobalSettings() override;

    QLabel *LabelDecSep = nullptr;
    QComboBox *ComboBoxDecSep = nullptr;
    QLabel *LabelOnStart = nullptr;
    QCheckBox *CheckBoxLoadLastProject = nullptr;
    QLabel *LabelModeOnStart = nullptr;
    QComboBox *ComboBoxModeOnStart = nullptr;

    // Its dialog item: OK and "Abbrechen", title "Globale Einstellungen".
    std::unique_ptr<TEmbeddedModalFormItem> Item;

    // The controls from the settings, and back.
    void LoadControls();
    void StoreControls();
    // Refills both lists from the resource texts (the selection is set again
    // by the next LoadControls) and renews the item's captions.
    void LangUpdate();

    // The Extras menu command: nothing while the hub is connected; otherwise
    // the dialog is shown modally and its values are stored only after OK.
    void Execute();

    // Creates FormGlobalSettings with its dialog item on the main window's
    // dialog manager.
    static void Init();
};

extern QPointer<TFormGlobalSettings> FormGlobalSettings;
