/*
 * Implements the gauge base shared by the analog display and the bar graph: the linear map between
 * scale values and painter positions 0..1, the frame colour that shows the compile state for the
 * current mode, and the setters for range, unit and output source. Each setter stores its value,
 * calls the subclass hook (ScaleRangeChanged, UnitChanged or SourceChanged) so the instrument can
 * redraw its labels, then calls SyncEditComp so the property page follows. The free functions
 * build the page rows both gauges use.
 */
#include "instruments/display/gauge/uDWGauge.h"

#include "core/uNumText.h"
#include "elements/uPropertyEntries.h"
#include "files/uPaths.h"
#include "instruments/uInstrumentHelpers.h"

TDWGauge::TDWGauge(QWidget *owner, const char *outTypeName) : TDWControl(owner)
{
    OutputPart = CreateOutputPart(this, outTypeName);
}

TDWGauge::~TDWGauge()
{
    delete OutputPart;
    OutputPart = nullptr;
}

double TDWGauge::ValueToPosition(double v) const
{
    // Linear and unclamped: with MinScale 0 and MaxScale 100, v 25 gives 0.25 and v 150 gives 1.5.
    return (v - MinScale) / (MaxScale - MinScale);
}

double TDWGauge::PositionToValue(double p) const
{
    // Inverse of ValueToPosition: with MinScale -10 and MaxScale 10, p 0.75 gives 0.75 * 20 - 10 =
    // 5.
    return p * (MaxScale - MinScale) + MinScale;
}

void TDWGauge::ShowCompileState()
{
    // Embedded instruments keep their frame colour.
    if (Embedded)
        return;
    auto own = [](const TDWElement &e) {
        if (e.SourceEmpty)
            return clCompileNone;
        return e.CompiledOk ? clCompiledOk : clCompileError;
    };
    TColor c;
    // In inOut both elements count: no mark only when both sources are empty, an error when either
    // non-empty source failed to compile, otherwise ok; an empty own source with a compiled output
    // source gives clCompiledOk.
    if (Disabled)
        c = clCompileNone;
    else if (Mode() == gmIn)
        c = own(*this);
    else if (Mode() == gmOut)
        c = own(*OutputPart);
    else if (SourceEmpty && OutputPart->SourceEmpty)
        c = clCompileNone;
    else if ((!CompiledOk && !SourceEmpty) || (!OutputPart->CompiledOk && !OutputPart->SourceEmpty))
        c = clCompileError;
    else
        c = clCompiledOk;
    FrameShape->SetPenColor(c);
}

void TDWGauge::StoreMode(int m)
{
    // Clamped before the atomic store, so Mode() only ever returns 0, 1 or 2.
    ClampInt(m, gmIn, gmInOut);
    FMode.store(m);
}

int TDWGauge::SendPositionValue(double p, TDWElement &keeper)
{
    const double v = PositionToValue(p);
    // The value is kept in keeper before the send, whatever the send returns.
    keeper.SetValue(v);
    return SendNumber(v);
}

void TDWGauge::SetMinScale(double v)
{
    MinScale = v;
    ScaleRangeChanged();
    SyncEditComp();
}

void TDWGauge::SetMaxScale(double v)
{
    MaxScale = v;
    ScaleRangeChanged();
    SyncEditComp();
}

void TDWGauge::SetUnit(const std::string &s)
{
    Unit = FirstChars(s, MaxUnitChars);
    UnitChanged();
    SyncEditComp();
}

void TDWGauge::SetOutSource(const std::string &s)
{
    // Reported through SourceChanged, which the bar graph answers by rebuilding its name line.
    OutputPart->SetSource(s);
    SourceChanged();
    SyncEditComp();
}

const std::vector<std::string> &TDWGauge::ModeNames()
{
    // Index order matches TMode: gmIn 0, gmOut 1, gmInOut 2.
    static const std::vector<std::string> names{"in", "out", "inOut"};
    return names;
}

const std::vector<std::string> &TDWGauge::OrientationNames()
{
    // Index 0 horizontal, 1 vertical, the numbering the bar graph's GetOrientation returns.
    static const std::vector<std::string> names{"horz", "vert"};
    return names;
}

// ---- rows ------------------------------------------------------------------------------

TEEEAuswahlbox *AddGaugeModeRow(TGetter<int> get, TSetter<int> set)
{
    return TEEEAuswahlbox::Add(DWText("udwcontrols.sdwmodus", "Modus"),
                               {DWText("udwanalogdisp.sanamodein", "Eingang"),
                                DWText("udwanalogdisp.sanamodeout", "Ausgang"),
                                DWText("udwanalogdisp.sanamodeinout", "Ein- und Ausgang")},
                               std::move(get), std::move(set));
}

TEEEAuswahlbox *AddOrientationRow(TGetter<int> get, TSetter<int> set)
{
    return TEEEAuswahlbox::Add(DWText("udwanalogdisp.sanaorient", "Ausrichtung"),
                               {DWText("udwanalogdisp.sanahorz", "Horizontal"),
                                DWText("udwanalogdisp.sanavert", "Vertikal")},
                               std::move(get), std::move(set));
}

TEEEZeichenUAuswahl *AddUnitRow(TGetter<bool> getShow, TSetter<bool> setShow)
{
    // The unit text is bound to TDWGauge's own accessors; only the show flag comes from the
    // caller.
    return TEEEZeichenUAuswahl::Add(
        DWText("udwanalogdisp.sanaunit", "Einheit"), DWText("udwcontrols.sdwshow", "zeigen"),
        GetterOf<TDWGauge>(&TDWGauge::GetUnit), SetterOf<TDWGauge>(&TDWGauge::SetUnit),
        std::move(getShow), std::move(setShow));
}

TEEEAuswahlFeld *AddScaleLabelsRow(TGetter<bool> get, TSetter<bool> set)
{
    return TEEEAuswahlFeld::Add(DWText("udwanalogdisp.sanascalelabel", "Skalenbeschriftung"),
                                DWText("udwcontrols.sdwshow", "zeigen"), std::move(get),
                                std::move(set));
}

TEEERealPaar *AddScaleRangeRow()
{
    using C = TDWGauge;
    return TEEERealPaar::Add(
        DWText("udwanalogdisp.sanarange", "Skalenbereich"), DWText("udwanalogdisp.sanamin", "Min"),
        DWText("udwanalogdisp.sanamax", "Max"), GetterOf<C>(&C::GetMinScale),
        SetterOf<C>(&C::SetMinScale), GetterOf<C>(&C::GetMaxScale), SetterOf<C>(&C::SetMaxScale));
}

void ShowRow(QWidget *w, bool visible)
{
    // Row pointers are empty while no page exists, so a missing row is skipped.
    if (w)
        w->setVisible(visible);
}
