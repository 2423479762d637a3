/*
 * An LED whose frame shape is filled with a colour picked by the input value. It shows the off
 * colour for 0 and below, then one of up to ten light colours. Refresh passes the value through
 * ColorFor. The colour setters feed the current value back through ReceiveValue so the new colour
 * is applied. ColorQty sets how many light colours are in use. Its getter and setter also show the
 * matching number of colour rows and enable that many keys, both static and shared by all
 * instances.
 */
#include "instruments/display/uDWled.h"

#include "core/uNumText.h"
#include "elements/uDrawHelpers.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "files/uFileObject.h"
#include "instruments/uInstrumentHelpers.h"

#include <QLabel>

#include <algorithm>

TFLSet *TDWled::ClassFileSet = nullptr;
TFLFamily TDWled::ColorKeys;
std::array<QPointer<QWidget>, TDWled::MaxColors> TDWled::ColorRows;

namespace
{
// Values this close above a step still count to the step below.
constexpr double StepTolerance = 0.000001;
} // namespace

TDWled::TDWled(QWidget *owner) : TDWLedBase(owner, DefaultLedOff)
{
    TypeNumber = 9;
    TypeName = "DWLed";
    FileSet = ClassFileSet;
    LedOff = DefaultLedOff;
    LedColors = DefaultLedColors;
    ColorQty = 1;
    CreateEditComp();
    WantsRefresh = true;
}

TColor TDWled::ColorFor(double x) const
{
    // With ColorQty 3: 0 or -1 gives LedOff, and 0.4 or 1 gives LedColors[0]. 1.5 gives
    // LedColors[1], and 2.5 or 9 gives LedColors[2], the last colour in use. Colours beyond
    // ColorQty are kept but never chosen.
    const int n = std::clamp(ColorQty, 1, MaxColors);
    if (x - StepTolerance < 0)
        return LedOff;
    for (int k = 1; k <= n - 1; ++k)
        if (x - StepTolerance < k)
            return LedColors[k - 1];
    return LedColors[n - 1];
}

void TDWled::Refresh()
{
    TDWElement::Refresh();
    FrameShape->SetBrushColor(ColorFor(GetValue()));
}

void TDWled::NameChanged()
{
    NameLabel->setText(QStr(NameCaption()));
}

int TDWled::GetColorQty() const
{
    // Reading the count also sets the rows and keys to it, so they match whichever instance was
    // read last.
    ShowColorRows(ColorQty);
    return ColorQty;
}

void TDWled::SetColorQty(int n)
{
    ClampInt(n, 1, MaxColors);
    // A count that limits to the current one leaves rows and keys untouched.
    if (n == ColorQty)
        return;
    ColorQty = n;
    ShowColorRows(n);
}

void TDWled::ShowColorRows(int n)
{
    ShowFirstRows(ColorKeys, ColorRows, n);
}

void TDWled::SetLedOff(TColor c)
{
    LedOff = c;
    ReceiveValue(GetValue());
    SyncEditComp();
}

TColor TDWled::GetLedColor() const
{
    // Indices count from 1 to match the keys ledColor1..ledColor10. Outside that range the getter
    // returns 0 and the setter does nothing.
    if (EEIndex < 1 || EEIndex > MaxColors)
        return 0;
    return LedColors[EEIndex - 1];
}

void TDWled::SetLedColor(TColor c)
{
    if (EEIndex < 1 || EEIndex > MaxColors)
        return;
    LedColors[EEIndex - 1] = c;
    // Feeding the current value back applies the changed colour at once.
    ReceiveValue(GetValue());
    SyncEditComp();
}

TEEListing *TDWled::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWled::InitFileSet()
{
    using C = TDWled;
    ClassFileSet = CreateClassSection<C>("DWLED");
    KeysShowDenomSource<C>();
    KeyPosition<C>();
    KeySize<C>();
    TFLEInteger::Create("colorQty", GetterOf<C>(&C::GetColorQty), SetterOf<C>(&C::SetColorQty));
    TFLEColor::Create("ledOff", GetterOf<C>(&C::GetLedOff), SetterOf<C>(&C::SetLedOff));
    // One colour key per light colour 1..10, all read and written through EEIndex; only the first
    // starts enabled.
    ColorKeys = CreateFamily<TFLEColor>("ledColor", 1, MaxColors, GetterOf<C>(&C::GetLedColor),
                                        SetterOf<C>(&C::SetLedColor));
    ColorKeys.EnableFirst(1);
    KeysFontAndFrame<C>(false);
    return ClassFileSet;
}

void TDWled::InitEditorListing()
{
    using C = TDWled;
    if (!BeginClassPage(ClassName))
        return;
    AddTitleRow(DWText("udwled.sledtitel", "LED-Anzeige"));
    TEEELinie::Add();
    AddNameAndInputRows<C>();
    AddPlaceRows();
    TEEEIntFeld::Add(DWText("udwled.sledcolorqty", "Anzahl Farben"), GetterOf<C>(&C::GetColorQty),
                     SetterOf<C>(&C::SetColorQty));
    TEEEFarbe::Add(DWText("udwled.sledoff", "Nachtfarbe") + QStringLiteral(" (=0)"),
                   GetterOf<C>(&C::GetLedOff), SetterOf<C>(&C::SetLedOff));
    const QString light = DWText("udwled.sledcolor", "LeuchtFarbe");
    // All ten rows are built here, with rows 2..10 hidden. The pointers kept in ColorRows let
    // ShowColorRows show the first ColorQty rows later.
    for (int i = 1; i <= MaxColors; ++i) {
        TEEEFarbe *row = TEEEFarbe::Add(light + QStringLiteral(" (=%1)").arg(i),
                                        GetterOf<C>(&C::GetLedColor), SetterOf<C>(&C::SetLedColor));
        row->HasIndex = true;
        row->Index = i;
        if (i > 1)
            row->hide();
        ColorRows[i - 1] = row;
    }
    TEEELinie::Add();
    AddFontAndFrameRows<C>(false);
    TEEELinie::Add();
    TEEEBeschreibung::Add(
        160, DWText("udwled.sleddescr",
                    "Einzelne LED. Die Anzahl der Leuchtfarben kann bis maximal 10 Farben "
                    "eingestellt werden. Jeder Farbe ist ein Index zugeordnet (0;1;2;3...) über "
                    "welchen sie über den Eingang angewählt werden kann. Ein Eingangswert von 0 "
                    "zeigt die Nachtfarbe, ein Wert von 1 die Leuchtfarbe 1 usw.. Zwischenwerte "
                    "werden aufgerundet."));
    TEEELinie::Add();
    EndClassPage(ClassName);
    RelayoutPropertyPage();
}

void TDWled::Register()
{
    RegisterInstrumentClass<TDWled>();
}
