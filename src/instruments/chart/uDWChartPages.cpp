// The file keys and property rows that the time chart and the XY chart
// share (class level, GUI thread, at start-up and after a language change).

#include "instruments/chart/uDWChartBase.h"

#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "instruments/uInstrumentHelpers.h"

#include <string>

namespace
{
using C = TDWChartBase;

QString T(const char *key, const char *german)
{
    return DWText(key, german);
}
} // namespace

template <class Kind, class... A>
void TDWChartBase::IndexedKey(TFLFamily &family, std::string_view word, int i,
                              std::string_view suffix, const A &...accessors)
{
    std::string key(word);
    key += std::to_string(i);
    key += suffix;
    Kind *e = Kind::Create(key, accessors...);
    e->Index = i;
    e->Indexed = true;
    family.Members.push_back(e);
}

void TDWChartBase::EnableKeysUpTo(TFLFamily &family, int n)
{
    for (TFLEintrag *e : family.Members)
        e->Enabled = e->Index <= n;
}

void TDWChartBase::KeysCurves(TClassKeys &keys, std::string_view sourceWord)
{
    keys.CurveKeys.Members.clear();
    TFLEInteger::Create("curveQty", GetterOf<C>(&C::GetCurveQty), SetterOf<C>(&C::SetCurveQty));
    for (int i = 1; i <= MaxCurves; ++i)
        IndexedKey<TFLEString>(keys.CurveKeys, sourceWord, i, "", GetterOf<C>(&C::GetCurveSource),
                               SetterOf<C>(&C::SetCurveSource));
    for (int i = 1; i <= MaxCurves; ++i)
        IndexedKey<TFLEColor>(keys.CurveKeys, "curve", i, "Color", GetterOf<C>(&C::GetCurveColor),
                              SetterOf<C>(&C::SetCurveColor));
    for (int i = 1; i <= MaxCurves; ++i)
        IndexedKey<TFLEInteger>(keys.CurveKeys, "curve", i, "Strength",
                                GetterOf<C>(&C::GetCurveStrength),
                                SetterOf<C>(&C::SetCurveStrength));
}

void TDWChartBase::KeysPlace()
{
    TFLEString::Create("unit", GetterOf<C>(&C::GetUnit), SetterOf<C>(&C::SetUnit));
    KeyPosition<C>();
    KeySize<C>();
    TFLEBool::Create("showName", GetterOf<C>(&C::GetShowName), SetterOf<C>(&C::SetShowName));
    TFLEBool::Create("showUnit", GetterOf<C>(&C::GetShowUnit), SetterOf<C>(&C::SetShowUnit));
}

void TDWChartBase::KeysLook()
{
    TFLEString::Create("controlSource", GetterOf<C>(&C::GetControlSource),
                       SetterOf<C>(&C::SetControlSource));
    TFLEFont::Create("font", GetterOf<C>(&C::GetFont), SetterOf<C>(&C::SetFont));
    KeyBckGndColor<C>();
    TFLEColor::Create("curveBackColor", GetterOf<C>(&C::GetCurveBackColor),
                      SetterOf<C>(&C::SetCurveBackColor));
    KeyFrameColor<C>();
    KeyFrameWidth<C>();
    TFLEString::Create("xAxisTitle", GetterOf<C>(&C::GetXAxisTitle),
                       SetterOf<C>(&C::SetXAxisTitle));
    TFLEBool::Create("showXAchsLabel", GetterOf<C>(&C::GetShowXAchsLabel),
                     SetterOf<C>(&C::SetShowXAchsLabel));
}

void TDWChartBase::KeysXDecimals()
{
    TFLEInteger::Create("spacingX", GetterOf<C>(&C::GetSpacingX), SetterOf<C>(&C::SetSpacingX));
    // Index 0: the X axis.
    TFLEInteger::Create("axisXDecimal", GetterOf<C>(&C::GetDecimals), SetterOf<C>(&C::SetDecimals));
    TFLEBool::Create("axisXFixDecimal", GetterOf<C>(&C::GetFixedDecimals),
                     SetterOf<C>(&C::SetFixedDecimals));
}

void TDWChartBase::KeysAxes(TClassKeys &keys)
{
    TFLEColor::Create("xAxisColor", GetterOf<C>(&C::GetXAxisColor), SetterOf<C>(&C::SetXAxisColor));
    TFLEFont::Create("xAxisLabelFont", GetterOf<C>(&C::GetXAxisLabelFont),
                     SetterOf<C>(&C::SetXAxisLabelFont));
    TFLEFont::Create("xAxisTitleFont", GetterOf<C>(&C::GetXAxisTitleFont),
                     SetterOf<C>(&C::SetXAxisTitleFont));
    TFLEInteger::Create("axisQty", GetterOf<C>(&C::GetAxisQty), SetterOf<C>(&C::SetAxisQty));
    TFLFamily &f = keys.AxisKeys;
    f.Members.clear();
    for (int i = 1; i <= MaxYAxes; ++i) {
        IndexedKey<TFLEString>(f, "axis", i, "Titel", GetterOf<C>(&C::GetAxisTitel),
                               SetterOf<C>(&C::SetAxisTitel));
        IndexedKey<TFLEBool>(f, "axis", i, "ShowLabel", GetterOf<C>(&C::GetAxisShowLabel),
                             SetterOf<C>(&C::SetAxisShowLabel));
        IndexedKey<TFLEBool>(f, "axis", i, "Left", GetterOf<C>(&C::GetAxisLeft),
                             SetterOf<C>(&C::SetAxisLeft));
        IndexedKey<TFLEReal>(f, "axis", i, "YMin", GetterOf<C>(&C::GetAxisYMin),
                             SetterOf<C>(&C::SetAxisYMin));
        IndexedKey<TFLEReal>(f, "axis", i, "YMax", GetterOf<C>(&C::GetAxisYMax),
                             SetterOf<C>(&C::SetAxisYMax));
        IndexedKey<TFLEInteger>(f, "axis", i, "YSpacing", GetterOf<C>(&C::GetAxisYSpacing),
                                SetterOf<C>(&C::SetAxisYSpacing));
        IndexedKey<TFLEInteger>(f, "axis", i, "Decimal", GetterOf<C>(&C::GetDecimals),
                                SetterOf<C>(&C::SetDecimals));
        IndexedKey<TFLEBool>(f, "axis", i, "FixDecimal", GetterOf<C>(&C::GetFixedDecimals),
                             SetterOf<C>(&C::SetFixedDecimals));
        IndexedKey<TFLEColor>(f, "axis", i, "color", GetterOf<C>(&C::GetAxisColor),
                              SetterOf<C>(&C::SetAxisColor));
        IndexedKey<TFLEFont>(f, "axis", i, "ScaleFont", GetterOf<C>(&C::GetAxisScaleFont),
                             SetterOf<C>(&C::SetAxisScaleFont));
        IndexedKey<TFLEFont>(f, "axis", i, "TitelFont", GetterOf<C>(&C::GetAxisTitelFont),
                             SetterOf<C>(&C::SetAxisTitelFont));
    }
    for (int i = 1; i <= MaxCurves; ++i)
        IndexedKey<TFLEInteger>(keys.CurveKeys, "curve", i, "axis", GetterOf<C>(&C::GetCurveAxis),
                                SetterOf<C>(&C::SetCurveAxis));
    // A new section writes the keys of one curve and one axis.
    EnableKeysUpTo(keys.CurveKeys, 1);
    EnableKeysUpTo(f, 1);
}

// ---- page rows ------------------------------------------------------------------------

void TDWChartBase::BuildPage(const char *className, TClassKeys &keys, const TPageSpec &s)
{
    if (!BeginClassPage(className))
        return;
    TEEListing *page = ClassPage(className);
    const QString min = T("udwtimechart.smin", "Min"), max = T("udwtimechart.smax", "Max");
    const QString show = T("udwtimechart.sshow", "zeigen");
    AddTitleRow(s.Title);
    TEEELinie::Add();
    AddNameRow(GetterOf<C>(&C::GetShowName), SetterOf<C>(&C::SetShowName));
    TEEELinie::Add();
    if (s.RowsBeforeCurves)
        s.RowsBeforeCurves();
    TEEEIntFeld::Add(T("udwtimechart.scurveqty", "Anzahl Kurven"), GetterOf<C>(&C::GetCurveQty),
                     SetterOf<C>(&C::SetCurveQty));
    for (int i = 1; i <= MaxCurves; ++i) {
        TEEEEingColSub *row =
            TEEEEingColSub::Add(s.CurveRow + QString::number(i), GetterOf<C>(&C::GetCurveSource),
                                SetterOf<C>(&C::SetCurveSource), GetterOf<C>(&C::GetCurveColor),
                                SetterOf<C>(&C::SetCurveColor));
        row->HasIndex = true;
        row->Index = i;
        if (i > 1)
            row->hide();
        keys.CurveRows[i - 1] = row;
    }
    TEEELinie::Add();
    TEEEZeichenUAuswahl::Add(T("udwtimechart.sunit", "Einheit"), show, GetterOf<C>(&C::GetUnit),
                             SetterOf<C>(&C::SetUnit), GetterOf<C>(&C::GetShowUnit),
                             SetterOf<C>(&C::SetShowUnit));
    // The charts write the position captions in lower case.
    AddPlaceRows(T("udwtimechart.sposx", "x ="), T("udwtimechart.sposy", "y ="));
    if (s.RowsAfterCurves)
        s.RowsAfterCurves();
    TEEERealPaar::Add(s.XRange, min, max, s.GetXMin, s.SetXMin, s.GetXMax, s.SetXMax);
    TEEERealPaar::Add(s.YRange, min, max, GetterOf<C>(&C::GetScaleYMin),
                      SetterOf<C>(&C::SetScaleYMin), GetterOf<C>(&C::GetScaleYMax),
                      SetterOf<C>(&C::SetScaleYMax));
    TEEELinie::Add();
    TEEEIntPaar::Add(T("udwtimechart.sspacing", "Skalenteilung"), s.SpacingX, s.SpacingY,
                     GetterOf<C>(&C::GetSpacingX), SetterOf<C>(&C::SetSpacingX),
                     GetterOf<C>(&C::GetSpacingY), SetterOf<C>(&C::SetSpacingY));
    TEEELinie::Add();
    TEEEAuswahlFeld::Add(s.Switch, show, s.GetSwitch, s.SetSwitch);
    TEEELinie::Add();
    TEEESubLister *axisRow =
        TEEESubLister::Add(T("udwtimechart.saxissettings", "Achseneinstellungen"));
    TEEELinie::Add();
    TEEESubLister *controlRow = TEEESubLister::Add(T("udwtimechart.scontrol", "Steuerkanal"));
    TEEELinie::Add();
    AddFontRow(GetterOf<C>(&C::GetFont), SetterOf<C>(&C::SetFont));
    TEEEFarbe::Add(T("udwtimechart.scurvebackcolor", "Kurvenhintergrund"),
                   GetterOf<C>(&C::GetCurveBackColor), SetterOf<C>(&C::SetCurveBackColor));
    AddBckGndColorRow();
    AddFrameColorRow();
    AddFrameWidthRow();
    TEEELinie::Add();
    TEEEBeschreibung::Add(s.DescrHeight, s.Descr);
    TEEELinie::Add();
    AddSubPages(page, keys, s, axisRow, controlRow);
    EndClassPage(className);
    RelayoutPropertyPage();
}

void TDWChartBase::AddSubPages(TEEListing *page, TClassKeys &keys, const TPageSpec &s,
                               TEEESubLister *axisRow, TEEESubLister *controlRow)
{
    const std::vector<TEESubListing *> subs = page->SubPages;
    auto existing = [&subs](std::size_t k) { return k < subs.size() ? subs[k] : nullptr; };
    const QString min = T("udwtimechart.smin", "Min"), max = T("udwtimechart.smax", "Max");
    const QString axisTitle = T("udwtimechart.saxistitle", "Achsentitel");
    const QString show = T("udwtimechart.sshow", "zeigen");
    const QString spacing = T("udwtimechart.sspacing", "Skalenteilung");
    const QString decimals = T("udwtimechart.sdecimals", "Nachkommastellen");
    const QString fixed = T("udwtimechart.sfixdecimals", "Feste Kommastellen");
    const QString axisColor = T("udwtimechart.saxiscolor", "Achsfarbe");
    const QString scaleFont = T("udwtimechart.sscalefont", "Skalenbeschriftung");
    const QString titleFont = T("udwtimechart.stitlefont", "Titelschriftart");

    // Curve page.
    TEESubListing *curve = existing(0);
    TEESubListing::BeginSubPage(curve, page, page);
    TEEEIndexTitel::Add(T("udwtimechart.scurvesettings", "Einstellungen Kurve") + " ");
    TEEELinie::Add();
    TEEEEingang::Add(GetterOf<C>(&C::GetCurveSource), SetterOf<C>(&C::SetCurveSource));
    TEEEFarbe::Add(T("udwtimechart.scurvecolor", "Kurvenfabe"), GetterOf<C>(&C::GetCurveColor),
                   SetterOf<C>(&C::SetCurveColor));
    TEEEIntFeld::Add(T("udwtimechart.sstrength", "Linienstärke"), GetterOf<C>(&C::GetCurveStrength),
                     SetterOf<C>(&C::SetCurveStrength));
    TEEELinie::Add();
    TEEEIntFeld::Add(T("udwtimechart.scurveaxis", "Y-Achse"), GetterOf<C>(&C::GetCurveAxis),
                     SetterOf<C>(&C::SetCurveAxis));
    TEEELinie::Add();
    if (!s.CurveHelp.isEmpty())
        TEEEBeschreibung::Add(140, s.CurveHelp);
    TEESubListing::EndSub();
    for (auto &row : keys.CurveRows)
        if (row)
            static_cast<TEEEEingColSub *>(row.data())->SubPage = curve;

    // Axis settings page with its rows to the X and Y axis pages.
    TEESubListing *axes = existing(1);
    TEESubListing::BeginSubPage(axes, page, page);
    TEEETitel::Add(T("udwtimechart.saxissettings", "Achseneinstellungen"));
    TEEELinie::Add();
    TEEESubLister *xRow = TEEESubLister::Add(s.XAxisRow);
    xRow->HasIndex = true;
    xRow->Index = 0;
    TEEELinie::Add();
    TEEEIntFeld::Add(T("udwtimechart.saxisqty", "Anzahl Y-Achsen"), GetterOf<C>(&C::GetAxisQty),
                     SetterOf<C>(&C::SetAxisQty));
    std::array<TEEESubLister *, MaxYAxes> yRows{};
    for (int i = 1; i <= MaxYAxes; ++i) {
        yRows[i - 1] = TEEESubLister::Add(s.YRow + QString::number(i));
        yRows[i - 1]->HasIndex = true;
        yRows[i - 1]->Index = i;
        if (i > 1) {
            yRows[i - 1]->hide();
            keys.AxisRows[i - 1] = yRows[i - 1];
        }
    }
    TEEELinie::Add();
    TEESubListing::EndSub();

    TEESubListing *xPage = existing(2);
    TEESubListing::BeginSubPage(xPage, page, axes);
    TEEETitel::Add(s.XAxisRow);
    TEEELinie::Add();
    TEEEZeichenUAuswahl::Add(axisTitle, show, GetterOf<C>(&C::GetXAxisTitle),
                             SetterOf<C>(&C::SetXAxisTitle), GetterOf<C>(&C::GetShowXAchsLabel),
                             SetterOf<C>(&C::SetShowXAchsLabel));
    TEEELinie::Add();
    TEEERealPaar::Add(s.XRange, min, max, s.GetXMin, s.SetXMin, s.GetXMax, s.SetXMax);
    TEEEIntFeld::Add(spacing, GetterOf<C>(&C::GetSpacingX), SetterOf<C>(&C::SetSpacingX));
    TEEELinie::Add();
    TEEEIntFeld::Add(decimals, GetterOf<C>(&C::GetDecimals), SetterOf<C>(&C::SetDecimals));
    TEEEAuswahlFeld::Add(fixed, QString(), GetterOf<C>(&C::GetFixedDecimals),
                         SetterOf<C>(&C::SetFixedDecimals));
    TEEELinie::Add();
    TEEEFarbe::Add(axisColor, GetterOf<C>(&C::GetXAxisColor), SetterOf<C>(&C::SetXAxisColor));
    TEEEFont::Add(scaleFont, GetterOf<C>(&C::GetXAxisLabelFont),
                  SetterOf<C>(&C::SetXAxisLabelFont));
    TEEEFont::Add(titleFont, GetterOf<C>(&C::GetXAxisTitleFont),
                  SetterOf<C>(&C::SetXAxisTitleFont));
    TEEELinie::Add();
    TEESubListing::EndSub();

    TEESubListing *yPage = existing(3);
    TEESubListing::BeginSubPage(yPage, page, axes);
    TEEEIndexTitel::Add(s.YRow);
    TEEELinie::Add();
    TEEEZeichenUAuswahl::Add(axisTitle, show, GetterOf<C>(&C::GetAxisTitel),
                             SetterOf<C>(&C::SetAxisTitel), GetterOf<C>(&C::GetAxisShowLabel),
                             SetterOf<C>(&C::SetAxisShowLabel));
    TEEELinie::Add();
    TEEEAuswahlFeld::Add(T("udwtimechart.salignment", "Anordnung"),
                         T("udwtimechart.sleftside", "linksseitig"), GetterOf<C>(&C::GetAxisLeft),
                         SetterOf<C>(&C::SetAxisLeft));
    TEEERealPaar::Add(s.YRange, min, max, GetterOf<C>(&C::GetAxisYMin),
                      SetterOf<C>(&C::SetAxisYMin), GetterOf<C>(&C::GetAxisYMax),
                      SetterOf<C>(&C::SetAxisYMax));
    TEEEIntFeld::Add(spacing, GetterOf<C>(&C::GetAxisYSpacing), SetterOf<C>(&C::SetAxisYSpacing));
    TEEELinie::Add();
    TEEEIntFeld::Add(decimals, GetterOf<C>(&C::GetDecimals), SetterOf<C>(&C::SetDecimals));
    TEEEAuswahlFeld::Add(fixed, QString(), GetterOf<C>(&C::GetFixedDecimals),
                         SetterOf<C>(&C::SetFixedDecimals));
    TEEELinie::Add();
    TEEEFarbe::Add(axisColor, GetterOf<C>(&C::GetAxisColor), SetterOf<C>(&C::SetAxisColor));
    TEEEFont::Add(scaleFont, GetterOf<C>(&C::GetAxisScaleFont), SetterOf<C>(&C::SetAxisScaleFont));
    TEEEFont::Add(titleFont, GetterOf<C>(&C::GetAxisTitelFont), SetterOf<C>(&C::SetAxisTitelFont));
    TEEELinie::Add();
    TEESubListing::EndSub();
    xRow->SubPage = xPage;
    for (TEEESubLister *r : yRows)
        r->SubPage = yPage;

    TEESubListing *control = existing(4);
    TEESubListing::BeginSubPage(control, page, page);
    TEEETitel::Add(T("udwtimechart.scontrol", "Steuerkanal"));
    TEEELinie::Add();
    TEEEEingang::Add(GetterOf<C>(&C::GetControlSource), SetterOf<C>(&C::SetControlSource));
    TEEELinie::Add();
    TEEEBeschreibung::Add(300, s.ControlText);
    TEESubListing::EndSub();

    axisRow->SubPage = axes;
    controlRow->SubPage = control;
}
