/*
 * Builds the bitmap switch instrument, its class-level file keys and its editor page. A click on
 * the overlay reaches Flip, which toggles SwitchPosition, redraws through UpdateImages and sends
 * the new digit in the form that Mode selects. Both the mode getter and the mode setter refresh
 * the class-wide FreeValues editor, so its text and number rows match the mode being read or set.
 * InitFileSet registers the mode key first, then the free-value keys, the picture file keys and
 * the common tail keys.
 */
#include "instruments/control/bitmap/uDWBmpSwitch.h"

#include "core/uNumText.h"
#include "elements/uLangText.h"
#include "elements/uPropertyEntries.h"

#include <cmath>

TFLSet *TDWBmpSwitch::ClassFileSet = nullptr;
TDWBmpElement::TPageRows TDWBmpSwitch::Rows;
TFreeValueEditor TDWBmpSwitch::FreeValues;

TDWBmpSwitch::TDWBmpSwitch(QWidget *owner)
    : TDWBmpElement(owner,
                    {"DWBmpSwitchOff", "DWBmpSwitchOn", "DWBmpSwitchMarked", "DWBmpSwitchMarked"},
                    Qt::AlignCenter)
{
    TypeNumber = 20;
    TypeName = "DWBmpSwitch";
    FileSet = ClassFileSet;
    Denom = RegisterLangText("udwbmpswitch.sbmpswiname", "Schalter").toStdString();
    ShowDenom = false;
    FinishCreate();
}

void TDWBmpSwitch::UpdateImages()
{
    // Only the value 1 counts as the on position. A marked picture shows over its plain one only
    // while the pointer hovers and MayShow allows that picture.
    const bool on = SwitchPosition == 1;
    Pic(Pos0).Image->setVisible(!on);
    Pic(Pos1).Image->setVisible(on);
    Pic(Pos0Marked).Image->setVisible(!on && Hovering && MayShow(Pos0Marked));
    Pic(Pos1Marked).Image->setVisible(on && Hovering && MayShow(Pos1Marked));
}

void TDWBmpSwitch::Flip()
{
    // Flipping with 1 - SwitchPosition turns 0 into 1 and 1 into 0. The pictures change before
    // anything is sent.
    SwitchPosition = 1 - SwitchPosition;
    UpdateImages();
    // The digit follows the mode's payload, so a free text or free number acts as a prefix to the
    // position.
    const char d = SwitchPosition == 1 ? '1' : '0';
    switch (Mode) {
    case smFreeText:
        Send(TextPayload(FreeText) + d);
        break;
    case smFreeNumber:
        if (!std::isfinite(FreeNumber))
            SendNumber(FreeNumber); // never sent; shows why
        else
            Send(NumberPayload(FreeNumber) + d);
        break;
    // Standard mode, and any Mode outside the two free modes, sends "F" followed by the digit. For
    // example, flipping from 0 sends "F1".
    default:
        Send(std::string("F") + d);
        break;
    }
}

int TDWBmpSwitch::GetMode() const
{
    // Reading the mode also shows or hides the free-value rows to match this instance's mode.
    UpdateModeEditor(Mode);
    return Mode;
}

void TDWBmpSwitch::SetMode(int m)
{
    ClampInt(m, smStandard, smFreeNumber);
    Mode = m;
    UpdateModeEditor(Mode);
}

void TDWBmpSwitch::UpdateModeEditor(int mode)
{
    // The text row shows only in free-text mode and the number row only in free-number mode;
    // standard mode shows neither. FreeValues is static, so every switch shares these rows.
    FreeValues.Show(mode == smFreeText, mode == smFreeNumber);
}

// ---- class level ------------------------------------------------------------------------

TEEListing *TDWBmpSwitch::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWBmpSwitch::InitFileSet()
{
    using C = TDWBmpSwitch;
    ClassFileSet = CreateBmpSection<C>("DWBmpSwitch");
    TFLEEnum::Create("mode", {"standard", "freeText", "freeNumber"}, GetterOf<C>(&C::GetMode),
                     SetterOf<C>(&C::SetMode));
    FreeValues.CreateKeys<C>();
    KeysPictureFiles({"fileImage1", "fileImage2", "fileImage3", "fileImage4"});
    KeysBmpTail<C>();
    // The editor starts in standard mode, with both free-value rows hidden.
    UpdateModeEditor(smStandard);
    return ClassFileSet;
}

void TDWBmpSwitch::InitEditorListing()
{
    using C = TDWBmpSwitch;
    // If BeginClassPage returns false, nothing is added to the page.
    if (!BeginClassPage(ClassName))
        return;
    AddHeadRows(DWText("udwbmpswitch.sbmpswititel", "Bitmap-Schalter"), Rows);
    TEEEAuswahlbox::Add(DWText("udwcontrols.sdwmodus", "Modus"),
                        {DWText("udwbmpswitch.sbmpswistandard", "Standard (F)"),
                         DWText("udwbmpswitch.sbmpswifreitext", "Freitext Zeichen (S)"),
                         DWText("udwbmpswitch.sbmpswifreizahl", "Freitext Zahl (F)")},
                        GetterOf<C>(&C::GetMode), SetterOf<C>(&C::SetMode));
    FreeValues.AddRows<C>(DWText("udwbmpswitch.sbmpswiausgabetext", "Ausgabetext (S):"),
                          DWText("udwbmpswitch.sbmpswiausgabewert", "Ausgabewert (F):"));
    TEEELinie::Add();
    AddPictureRows({DWText("udwbmpswitch.sbmpswiswitchpos0", "Schaltstellung 0"),
                    DWText("udwbmpswitch.sbmpswiswitchpos1", "Schaltstellung 1"),
                    DWText("udwbmpswitch.sbmpswiswitchpos0marked", "Stellung 0 markiert"),
                    DWText("udwbmpswitch.sbmpswiswitchpos1marked", "Stellung 1 markiert")},
                   Rows);
    AddTailRows(180, DWText("udwbmpswitch.sbmpswidescr",
                            "Die Bitmap-Instrumente können durch die zugewiesenen Bilddateien "
                            "eine beliebige Gestalt annehmen. Die Größe bestimmt sich aus der "
                            "Bitmap.\r\nWechselt beim Drücken die Schalterstellung und sendet "
                            "entsprechend den Wert 0 oder 1 als Zahlenwert (\"F\"). Im Modus "
                            "Freitext und Freizahl kann dem Wert der Schaltstellung ein "
                            "beliebiger Text vorangestellt werden"));
    EndClassPage(ClassName);
}

void TDWBmpSwitch::Register()
{
    RegisterInstrumentClass<TDWBmpSwitch>();
}
