/*
 * Shows the input value as text in a right-aligned value label, with an optional name label on the
 * left holding the instrument's name and input text. Refresh formats GetValue() with ValueText
 * once NumberReceived is set, and the setters here call it after each change. NameChanged rebuilds
 * the name text and then calls PanelResize, which sizes the name label to its text and gives the
 * rest of the width to the value label. SetFont also ends in PanelResize. The setters in this file
 * finish with SyncEditComp.
 */
#include "instruments/display/uDWNumericDisp.h"

#include "core/uNumText.h"
#include "elements/uDrawHelpers.h"
#include "elements/uPlainText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "files/uFileSet.h"
#include "files/uPaths.h"
#include "instruments/uInstrumentHelpers.h"

#include <QLabel>

#include <algorithm>

TFLSet *TDWNumericDisp::ClassFileSet = nullptr;

TDWNumericDisp::TDWNumericDisp(QWidget *owner) : TDWElement(owner)
{
    TypeNumber = 2;
    TypeName = "DWNumericDisp";
    InputKind = ikExpression;
    FileSet = ClassFileSet;
    resize(200, 40);
    Decimal = 2;
    FFont = TDWFont{"default", 12, clDefault, 0};

    ValueLabel = NewPlainLabel(this);
    ValueLabel->setObjectName(QStringLiteral("ValueLabel"));
    ValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ValueLabel->setText(QStringLiteral("0"));
    NameLabel = NewPlainLabel(this);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    NameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Both labels start on the same inner rectangle, 184 x 24 at (8, 8) for the 200 x 40 size;
    // PanelResize later splits the width between them.
    for (QLabel *l : {ValueLabel, NameLabel}) {
        l->setGeometry(8, 8, width() - 16, height() - 16);
        ApplyDWFont(l, FFont);
        l->show();
    }

    InstallResizeHandler();
    CreateEditComp();
    SetValue(0);
    // Marking a number as received before any value arrives makes this first Refresh already show
    // the formatted value 0.
    NumberReceived = true;
    WantsRefresh = true;
    Refresh();
}

std::string TDWNumericDisp::ValueText(double x) const
{
    std::string t = DecimalsText(x, Decimal, FixedDecimal);
    // The unit is appended directly, with no separator; SetUnit keeps it to at most 10 characters.
    if (ShowUnit)
        t += Unit;
    return t;
}

void TDWNumericDisp::Refresh()
{
    TDWElement::Refresh();
    if (NumberReceived.load())
        ValueLabel->setText(QStr(ValueText(GetValue())));
}

void TDWNumericDisp::ResetToInit()
{
    SetValue(0);
    Refresh();
}

void TDWNumericDisp::NameChanged()
{
    std::string t;
    // Each part ends in "=": ShowName with Denom "Temp" and ShowSource with Source "#5" give
    // "Temp=#5="; an empty name or input adds nothing, so both off give an empty label.
    if (ShowName && !Denom.empty())
        t = Denom + "=";
    if (ShowSource && !Source.empty())
        t += Source + "=";
    NameLabel->setText(QStr(t));
    // The width of the name text decides where the value label starts, so the layout is redone
    // after every name change.
    PanelResize(this);
}

void TDWNumericDisp::PanelResize(QWidget *)
{
    const int fw = FrameWidth;
    // Example: width 200, frame 2 and a name text 40 pixels wide place the name label at x 5 with
    // width 40, and the value label at x 39 with width 156; a name wider than the inner width
    // leaves the value label 0 wide.
    const int w = GetTextWidth(NameLabel->text(), NameLabel->font());
    NameLabel->setGeometry(fw + 3, fw, w, height() - 2 * fw);
    ValueLabel->setGeometry(w + fw - 3, fw, std::max(0, width() - 2 * fw - w), height() - 2 * fw);
}

void TDWNumericDisp::SetUnit(const std::string &s)
{
    Unit = FirstChars(s, MaxUnitChars);
    Refresh();
    SyncEditComp();
}

void TDWNumericDisp::SetShowUnit(bool b)
{
    ShowUnit = b;
    Refresh();
    SyncEditComp();
}

void TDWNumericDisp::SetDecimal(int d)
{
    // d is brought into 0 .. 20 before it is stored; the decimal key loads through this setter
    // too, so files get the same range.
    ClampInt(d, 0, MaxDecimal);
    Decimal = d;
    // The current value passes through ReceiveValue again before Refresh formats it with the new
    // count.
    ReceiveValue(GetValue());
    Refresh();
    SyncEditComp();
}

void TDWNumericDisp::SetFixedDecimal(bool b)
{
    FixedDecimal = b;
    Refresh();
    SyncEditComp();
}

void TDWNumericDisp::SetFont(const TDWFont &f)
{
    // A new font changes the width of the name text, so the layout follows once both labels have
    // it.
    CopyFont(FFont, f);
    ApplyDWFont(ValueLabel, FFont);
    ApplyDWFont(NameLabel, FFont);
    PanelResize(this);
    SyncEditComp();
}

TEEListing *TDWNumericDisp::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWNumericDisp::InitFileSet()
{
    using C = TDWNumericDisp;
    ClassFileSet = CreateClassSection<C>("DWNUMERICDISP");
    KeysUnitPlaceAndShows<C>();
    TFLEInteger::Create("decimal", GetterOf<C>(&C::GetDecimal), SetterOf<C>(&C::SetDecimal));
    TFLEBool::Create("fixedDecimal", GetterOf<C>(&C::GetFixedDecimal),
                     SetterOf<C>(&C::SetFixedDecimal));
    KeysFontAndFrame<C>(true);
    return ClassFileSet;
}

void TDWNumericDisp::InitEditorListing()
{
    using C = TDWNumericDisp;
    // When BeginClassPage returns false, the page is left as it is and no rows are added.
    if (!BeginClassPage(ClassName))
        return;
    AddTitleRow(DWText("udwnumericdisp.snumititel", "Numerische Digitalanzeige"));
    TEEELinie::Add();
    AddNameRow(GetterOf<C>(&C::GetShowName), SetterOf<C>(&C::SetShowName));
    TEEEEingangUAuswahl::Add(GetterOf<C>(&TDWElement::GetSource),
                             SetterOf<C>(&TDWElement::SetSource), GetterOf<C>(&C::GetShowSource),
                             SetterOf<C>(&C::SetShowSource));
    TEEEZeichenUAuswahl::Add(DWText("udwnumericdisp.snumiunit", "Einheit"),
                             DWText("udwcontrols.sdwshow", "zeigen"), GetterOf<C>(&C::GetUnit),
                             SetterOf<C>(&C::SetUnit), GetterOf<C>(&C::GetShowUnit),
                             SetterOf<C>(&C::SetShowUnit));
    AddPlaceRows();
    TEEEIntFeld::Add(DWText("udwnumericdisp.snumidecimal", "Nachkommastellen"),
                     GetterOf<C>(&C::GetDecimal), SetterOf<C>(&C::SetDecimal));
    TEEEAuswahlFeld::Add(DWText("udwnumericdisp.snumifixed", "Feste Kommastellen"), QString(),
                         GetterOf<C>(&C::GetFixedDecimal), SetterOf<C>(&C::SetFixedDecimal));
    TEEELinie::Add();
    AddFontAndFrameRows<C>(true);
    TEEELinie::Add();
    TEEEBeschreibung::Add(
        140, DWText("udwnumericdisp.snumidescr",
                    "Zeigt Zahlenwert numerisch an, der sich aus der in Eingang definierten "
                    "Berechnungsvorschrift bestimmt. Eingangswerte müssen als Zahlenwert "
                    "(\"F\") formatiert sein \rBsp: Eingang \"#5+1\" führt mit Befehl "
                    "\"#5F12,3;\" zur Anzeige \"13,3\""));
    TEEELinie::Add();
    EndClassPage(ClassName);
}

void TDWNumericDisp::Register()
{
    RegisterInstrumentClass<TDWNumericDisp>();
}
