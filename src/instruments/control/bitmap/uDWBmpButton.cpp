/*
 * Implements the bitmap button: its three picture controls share the inner area, and exactly one
 * of them is visible at a time, chosen from the pressed and hover state. Pointer events come from
 * the base class's overlay filter. Press and release update Pressed and pass to TDWButton's send
 * functions with the current mode. A click also passes the free text and number. At class level it
 * builds the file keys and the property page, and the mode accessors show or hide the shared
 * free-value rows.
 */
#include "instruments/control/bitmap/uDWBmpButton.h"

#include "core/uNumText.h"
#include "elements/uLangText.h"
#include "elements/uPropertyEntries.h"
#include "instruments/control/uDWButton.h"

TFLSet *TDWBmpButton::ClassFileSet = nullptr;
TDWBmpElement::TPageRows TDWBmpButton::Rows;
TFreeValueEditor TDWBmpButton::FreeValues;

TDWBmpButton::TDWBmpButton(QWidget *owner)
    : TDWBmpElement(owner, {"DWBmpButtonUp", "DWBmpButtonDown", "DWBmpButtonOver"}, Qt::AlignCenter)
{
    TypeNumber = 19;
    TypeName = "DWBmpButton";
    FileSet = ClassFileSet;
    ShowDenom = true;
    Denom = RegisterLangText("udwbmpbutton.sbmpbutname", "Taster").toStdString();
    FinishCreate();
}

void TDWBmpButton::UpdateImages()
{
    // Pressed outranks hovering, and a state that MayShow rejects falls back to the released
    // picture. Example: with a file only for picture 0 and none for the pressed picture,
    // MayShow(Down) is false, so pressing keeps the user's released picture instead of the
    // built-in pressed one.
    int shown = Up;
    if (Pressed && MayShow(Down))
        shown = Down;
    else if (Hovering && MayShow(Over))
        shown = Over;
    // Every control except the chosen index is hidden, so two pictures never overlap.
    for (int i = 0; i < PictureCount(); ++i)
        Pic(i).Image->setVisible(i == shown);
}

void TDWBmpButton::OverlayPress(const QMouseEvent &)
{
    // The overlay calls this for any mouse button and for the second press of a double click.
    // Pressed is set before the pictures update, so the pressed picture is up before the press
    // goes out.
    Pressed = true;
    UpdateImages();
    TDWButton::SendPress(*this, Mode);
}

void TDWBmpButton::OverlayRelease(const QMouseEvent &)
{
    Pressed = false;
    UpdateImages();
    TDWButton::SendRelease(*this, Mode);
}

void TDWBmpButton::OverlayClick()
{
    // The overlay filter calls this before OverlayRelease, so the click is sent between the press
    // and the release.
    TDWButton::SendClick(*this, Mode, FreeText, FreeNumber);
}

int TDWBmpButton::GetMode() const
{
    // Reading the mode also shows or hides the free-text and free-number rows for it.
    UpdateModeEditor(Mode);
    return Mode;
}

void TDWBmpButton::SetMode(int m)
{
    // Brings m into bmStandard..bmFreeNumber before it is stored.
    ClampInt(m, TDWButton::bmStandard, TDWButton::bmFreeNumber);
    Mode = m;
    UpdateModeEditor(Mode);
}

void TDWBmpButton::UpdateModeEditor(int mode)
{
    // FreeValues is static and shared by every bitmap button. The text rows are shown only in
    // free-text mode, the number rows only in free-number mode.
    FreeValues.Show(mode == TDWButton::bmFreeText, mode == TDWButton::bmFreeNumber);
}

// ---- class level ------------------------------------------------------------------------

TEEListing *TDWBmpButton::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWBmpButton::InitFileSet()
{
    using C = TDWBmpButton;
    ClassFileSet = CreateBmpSection<C>("DWBMPBUTTON");
    // The names are listed in the same order as the mode choices on the page.
    TFLEEnum::Create("mode", {"standard", "doubleNotify", "freeText", "freeNumber"},
                     GetterOf<C>(&C::GetMode), SetterOf<C>(&C::SetMode));
    FreeValues.CreateKeys<C>();
    // Key order is picture order: Up 0, Down 1, Over 2.
    KeysPictureFiles({"fileImageUp", "fileImageDown", "fileImageOver"});
    KeysBmpTail<C>();
    // Starts the shared rows in the standard-mode state, with both free-value rows hidden.
    UpdateModeEditor(TDWButton::bmStandard);
    return ClassFileSet;
}

void TDWBmpButton::InitEditorListing()
{
    using C = TDWBmpButton;
    if (!BeginClassPage(ClassName))
        return;
    AddHeadRows(DWText("udwbmpbutton.sbmpbuttitel", "Bitmap-Taster"), Rows);
    TEEEAuswahlbox::Add(DWText("udwcontrols.sdwmodus", "Modus"),
                        {DWText("udwbmpbutton.sbmpbutstandard", "Standard (F1)"),
                         DWText("udwbmpbutton.sbmpbutonoff", "Ein-Aus-Signal (F1+F0)"),
                         DWText("udwbmpbutton.sbmpbutfreitext", "Freitext Zeichen (S)"),
                         DWText("udwbmpbutton.sbmpbutfreizahl", "Freitext Zahl (F)")},
                        GetterOf<C>(&C::GetMode), SetterOf<C>(&C::SetMode));
    FreeValues.AddRows<C>(DWText("udwbmpbutton.sbmpbutausgabetext", "Ausgabetext (S):"),
                          DWText("udwbmpbutton.sbmpbutausgabewert", "Ausgabewert (F):"));
    TEEELinie::Add();
    // The captions are in picture order, so row i edits picture i; Rows keeps them for the
    // file-status marks.
    AddPictureRows({DWText("udwbmpbutton.sbmpbutunpressed", "Taster ungedrückt"),
                    DWText("udwbmpbutton.sbmpbutpressed", "Taster gedrückt"),
                    DWText("udwbmpbutton.sbmpbutmarked", "Taster markiert")},
                   Rows);
    AddTailRows(200, DWText("udwbmpbutton.sbmpbutdescr",
                            "Die Bitmap-Instrumente können durch die zugewiesenen Bilddateien "
                            "eine beliebige Gestalt annehmen. Die Größe bestimmt sich aus der "
                            "Bitmap.\r\nSendet beim Drücken des Tasters den Wert 1 als "
                            "Zahlenwert (\"F\"). Im Modus \"Ein-Aus-Signal\" wird beim "
                            "Durchdrücken des Tasters der Wert 1 und beim Loslassen der Wert 0 "
                            "gesendet.\r\nBsp: Mit Ausgang \"#5\" erzeugt ein Drücken den "
                            "Befehl \"#5F1;\""));
    EndClassPage(ClassName);
}

void TDWBmpButton::Register()
{
    RegisterInstrumentClass<TDWBmpButton>();
}
