/*
 * Draws up to ten curves over time. A timer tick calls Sample off the GUI thread; Sample evaluates
 * the chart's own input and the hidden curve inputs and puts one row (time, then one value per
 * curve) into SampleBuffer. Refresh, on the GUI thread, swaps that buffer, appends its rows to the
 * view's curves and moves the time window forward by whole widths. The tick and the GUI share the
 * sample time under FTimeLock, where FResetTime lets the GUI ask for a restart that the next tick
 * carries out. FSampleStep, FSampleDate and FSampleQty are set on the GUI thread, mainly by
 * StreamStart, and are read by the tick.
 */
#include "instruments/chart/uDWTimeChart.h"

#include "core/uLossFlags.h"
#include "core/uTerminal.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "instruments/uInstrumentHelpers.h"

#include <QDateTime>

#include <cmath>
#include <span>

// Set by InitFileSet; each constructor copies it into FileSet, so a chart built before InitFileSet
// has run gets a null FileSet.
TFLSet *TDWTimeChart::ClassFileSet = nullptr;
// One set of keys and page rows shared by every time chart; KeysCurves, KeysAxes and BuildPage
// fill it.
TDWChartBase::TClassKeys TDWTimeChart::ClassKeys;

namespace
{
using C = TDWTimeChart;

// Sample period bounds in seconds; SetDutycycle clamps to them, so StreamStart sets the timer
// interval to somewhere between 10 and 60000 ms.
constexpr double MinDutycycle = 0.01;
constexpr double MaxDutycycle = 60;

// Milliseconds since the epoch, turned into seconds with a fraction, e.g. 1500 ms gives 1.5.
double NowEpochSeconds()
{
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// Date-time texts of the X marks per step, finest first.
struct TDateFormatText {
    const char *Key;
    const char *German;
};
// Eight entries in step order; LoadDateFormats copies entry k into View->DateFormats[k], so this
// order must match the view's slots.
constexpr TDateFormatText DateFormatTexts[] = {
    {"udwtimechart.sfmtmillisecond", "s\".\"zzz"}, {"udwtimechart.sfmtsecond", "nn\".\"ss"},
    {"udwtimechart.sfmtminute", "hh\":\"nn"},      {"udwtimechart.sfmthour", "dd\".\" hh\":\"00"},
    {"udwtimechart.sfmtday", "dd\".\"mm\".\""},    {"udwtimechart.sfmtweek", "dd\".\"mm\".\""},
    {"udwtimechart.sfmtmonth", "mm\".\"yyyy"},     {"udwtimechart.sfmtyear", "yyyy"}};
} // namespace

TDWTimeChart::TDWTimeChart(QWidget *owner) : TDWChartBase(owner)
{
    TypeNumber = 3;
    TypeName = "DWTimeChart";
    InputKind = ikExpression;
    FileSet = ClassFileSet;
    Streams = true;
    RegisterChannels = false;
    NeedsRefresh.store(true);
    // Builds nine hidden inputs, for curves 2..10, each named after its curve number (i 0 gives
    // "DWTimeChrtCH2"). Curve 1 is the chart's own input, see CurveInput.
    for (int i = 0; i < MaxCurves - 1; ++i) {
        CurveInputs[i] = AddCurvePart("DWTimeChrtCH" + std::to_string(i + 2));
        CurveInputs[i]->RegisterChannels = false;
    }
    ControlInput->TypeName = "DWTimeChCntrlCH";

    // A full buffer is reported as a receive loss through LossFlags.
    SampleBuffer.OnOverflow = [] { LossFlags.SignalRecvLoss(); };
    // Eleven slots, the time plus ten values, so that Sample can write the widest row without
    // resizing.
    FSampleRow.assign(MaxCurves + 1, 0.0);
    SampleTimer = std::make_unique<TCompareTimer>();
    // Placeholder interval; StreamStart replaces it with the one derived from Dutycycle.
    SampleTimer->Interval = 200;
    SampleTimer->SetOnTick([this](std::int64_t ms) { Sample(ms); });

    LoadDateFormats();
    // The window is set before FinishConstruction, because FinishConstruction calls this class's
    // overrides, such as ApplyCurveQty.
    SetTimeWindow(ScaleTMin, ScaleTMax);
    FinishConstruction();
}

TDWTimeChart::~TDWTimeChart()
{
    // No tick may reach a chart that is going, and no frame its parts.
    SampleTimer.reset();
    UnregisterParts();
}

// Curve 1 is the chart itself and curves 2..10 map to CurveInputs[0..8]. Any other number gives
// null.
TDWElement *TDWTimeChart::CurveInput(int i) const
{
    if (i == 1)
        return const_cast<TDWTimeChart *>(this);
    return i >= 2 && i <= MaxCurves ? CurveInputs[i - 2] : nullptr;
}

// Disables the timer around `change` and turns it back on only when it was running before, so a
// stopped chart stays stopped.
template <class F> void TDWTimeChart::Paused(F &&change)
{
    const bool running = SampleTimer->Enabled();
    if (running)
        SampleTimer->SetEnabled(false);
    change();
    if (running)
        SampleTimer->SetEnabled(true);
}

void TDWTimeChart::ApplyCurveQty()
{
    // The buffer width (time plus CurveQty values) and the count the tick reads are changed
    // together while the timer is disabled, so they agree for the next tick.
    TDWChartBase::ApplyCurveQty();
    Paused([this] {
        SampleBuffer.SetWidth(CurveQty + 1);
        FSampleQty.store(CurveQty);
    });
}

// ---- sampling (tick thread) -------------------------------------------------------------

void TDWTimeChart::Sample(std::int64_t elapsedMs)
{
    {
        // The reset is applied here, on the tick, so the time restarts from zero and then gains
        // one step. With Dutycycle 0.5, the first tick after a reset gives 0.5.
        std::lock_guard lock(FTimeLock);
        if (FResetTime) {
            FSampleTime = 0;
            FResetTime = false;
        }
        FSampleTime += FSampleStep.load();
    }
    // Read once, so that every column of this tick's row uses the same count.
    const int qty = FSampleQty.load();
    Terminal.EvaluateLocked(this);
    // Column 0 holds epoch seconds in date mode. Otherwise it holds the timer's elapsed
    // milliseconds in seconds, e.g. 2300 ms gives 2.3.
    FSampleRow[0] = FSampleDate.load() ? NowEpochSeconds() : static_cast<double>(elapsedMs) * 0.001;
    FSampleRow[1] = GetValue();
    // Curves 2..qty come from the hidden inputs, each evaluated just before it is read.
    for (int i = 2; i <= qty; ++i) {
        Terminal.EvaluateLocked(CurveInputs[i - 2]);
        FSampleRow[i] = CurveInputs[i - 2]->GetValue();
    }
    // Only qty+1 values are put, which matches the buffer width set in ApplyCurveQty.
    SampleBuffer.Put(std::span<const double>(FSampleRow.data(), static_cast<std::size_t>(qty) + 1));
}

double TDWTimeChart::SampleTime() const
{
    std::lock_guard lock(FTimeLock);
    // While a reset is pending this reports 0, so Refresh does not shift the window by the old
    // time.
    return FResetTime ? 0 : FSampleTime;
}

// ---- GUI thread -------------------------------------------------------------------------

void TDWTimeChart::Refresh()
{
    // The refresh flag stays set: the chart refreshes on every tick. Each
    // curve drops its oldest points itself when it is full.
    const int n = std::min(CurveQty, SampleBuffer.Width() - 1);
    // False means no new rows, and the view is not told that its curves changed.
    if (SampleBuffer.SwapBuffers()) {
        const double *row = nullptr;
        while (SampleBuffer.Get(row))
            for (int i = 1; i <= n; ++i)
                View->Points[i - 1].Append(row[0], row[i]);
        View->CurvesChanged();
    }

    // The window jumps by whole widths, as many as it fell behind; while the
    // view is zoomed or panned the shift is kept for the restoring click.
    const double t = SampleTime();
    // Rounds the distance past the window end up to whole widths. Example: window 0..10 (width 10)
    // and t 23 give ahead 13 and ceil(1.3) = 2, so the shift is 20 and the window becomes 20..30.
    // With zero width nothing moves.
    auto behind = [this, t](double shift) {
        const double ahead = t - (WindowMax + shift);
        return ahead > 0 && WindowWidth > 0 ? std::ceil(ahead / WindowWidth) * WindowWidth : 0.0;
    };
    // While zoomed, each refresh adds only the extra distance beyond what has already been
    // deferred, so the deferred shift is not counted twice.
    if (View->Zoomed()) {
        DeferredShift += behind(DeferredShift);
        return;
    }
    // On the first refresh after zooming ends, the deferred shift and any new lag are applied in
    // one move.
    double shift = DeferredShift;
    DeferredShift = 0;
    shift += behind(shift);
    if (shift > 0)
        SetTimeWindow(WindowMin + shift, WindowMax + shift);
}

void TDWTimeChart::SetTimeWindow(double min, double max)
{
    WindowMin = min;
    WindowMax = max;
    // In date mode the window is given as offsets from StartDateTime, in epoch seconds. Only in
    // the plain mode are the default extents of the X marks updated as well.
    if (UseTimeDate) {
        View->SetXBounds(StartDateTime + min, StartDateTime + max);
        return;
    }
    View->Axes[0].Marks.DefaultExtentMin = min;
    View->Axes[0].Marks.DefaultExtentMax = max;
    View->SetXBounds(min, max);
}

void TDWTimeChart::RestartTime()
{
    // The pending reset makes the next tick start its time at zero; the window returns to the
    // configured scale at once.
    StartDateTime = NowEpochSeconds();
    {
        std::lock_guard lock(FTimeLock);
        FResetTime = true;
    }
    SetTimeWindow(ScaleTMin, ScaleTMax);
}

void TDWTimeChart::ResetCurves()
{
    // The first Refresh moves rows still in the buffer into the curves, so that ClearCurves
    // removes them as well; the second Refresh then runs on the restarted time.
    SampleTimer->Reset();
    RestartTime();
    Refresh();
    ClearCurves();
    Refresh();
}

void TDWTimeChart::StreamStart()
{
    // Interval in milliseconds, rounded: Dutycycle 0.25 gives 250.
    SampleTimer->Interval = static_cast<std::int32_t>(std::lround(Dutycycle * 1000));
    FSampleStep.store(Dutycycle);
    FSampleDate.store(UseTimeDate);
    FSampleQty.store(CurveQty);
    SampleTimer->SetEnabled(true);
    // In date mode the start time is taken when streaming begins, so the X values and
    // StartDateTime line up.
    if (UseTimeDate)
        RestartTime();
}

void TDWTimeChart::StreamStop()
{
    SampleTimer->SetEnabled(false);
}

void TDWTimeChart::ResetToInit()
{
    // Same ordering as ResetCurves: the buffered rows are drawn and then cleared before the time
    // restarts. ApplyAxes then brings back the axis ranges.
    TDWElement::ResetToInit();
    SampleTimer->Reset();
    Refresh();
    ClearCurves();
    RestartTime();
    ApplyAxes();
}

void TDWTimeChart::ShowCompileState()
{
    // Only the inputs in use: the chart itself plus the hidden inputs 2..CurveQty. With false, no
    // input is required to have compiled.
    std::vector<const TDWElement *> inputs{this};
    for (int i = 2; i <= CurveQty; ++i)
        inputs.push_back(CurveInputs[i - 2]);
    ShowCompileStateOf(inputs, false);
}

bool TDWTimeChart::LoadDateFormats()
{
    bool changed = false;
    // True when any format text differs from the one the view already has; every slot is
    // overwritten either way.
    for (std::size_t k = 0; k < std::size(DateFormatTexts); ++k) {
        QString format = DWText(DateFormatTexts[k].Key, DateFormatTexts[k].German);
        changed = changed || format != View->DateFormats[k];
        View->DateFormats[k] = std::move(format);
    }
    return changed;
}

void TDWTimeChart::LangUpdate()
{
    // A language whose formats read the same changes nothing on the chart.
    if (!LoadDateFormats())
        return;
    View->AxesChanged();
    // The marks may read differently now: the edit page shows them at once.
    SyncEditComp();
}

void TDWTimeChart::DoCommand(TChartCommand cmd, double value)
{
    // "clear" keeps the running time; "reset" also restarts it. The remaining words go to the
    // shared range and spacing handling.
    if (cmd == ccClear)
        ClearCurves();
    else if (cmd == ccReset)
        ResetCurves();
    else
        TDWChartBase::DoCommand(cmd, value);
}

// ---- settings -------------------------------------------------------------------------

void TDWTimeChart::SetDutycycle(double v)
{
    // NaN leaves the period as it was; any other value is clamped, e.g. 0.001 becomes 0.01 and 100
    // becomes 60. The timer uses it only from the next StreamStart.
    if (!std::isnan(v))
        Dutycycle = std::clamp(v, MinDutycycle, MaxDutycycle);
    SyncEditComp();
}

void TDWTimeChart::SetUseTimeDate(bool b)
{
    // The mode is rebuilt only when it actually changes. The edit page is synced in both cases.
    if (b != UseTimeDate) {
        UseTimeDate = b;
        ApplyTimeMode();
    }
    SyncEditComp();
}

void TDWTimeChart::ApplyTimeMode()
{
    // Points recorded in one time mode do not fit the other mode's X axis, so the curves are
    // cleared before the view switches mode and the time restarts.
    ClearCurves();
    SampleTimer->Reset();
    FSampleDate.store(UseTimeDate);
    View->SetDateMode(UseTimeDate);
    RestartTime();
}

void TDWTimeChart::MoveXRange(TRangeMove move, double v)
{
    // When `move` refuses the value, nothing changes. Otherwise the window width follows the new
    // scale, and the window is reset (in date mode the time restarts as well).
    if (move(ScaleTMin, ScaleTMax, v)) {
        WindowWidth = ScaleTMax - ScaleTMin;
        if (UseTimeDate)
            RestartTime();
        else
            SetTimeWindow(ScaleTMin, ScaleTMax);
    }
    SyncEditComp();
}

// ---- class level ------------------------------------------------------------------------

TEEListing *TDWTimeChart::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWTimeChart::InitFileSet()
{
    // Keys are created in the order of the calls below, and KeysCurves must come before KeysAxes,
    // which adds to the curve family.
    ClassFileSet = CreateClassSectionHead<C>("DWTIMECHART");
    KeysCurves(ClassKeys, "source");
    KeysPlace();
    TFLEReal::Create("dutycycle", GetterOf<C>(&C::GetDutycycle), SetterOf<C>(&C::SetDutycycle));
    TFLEBool::Create("useTimeDate", GetterOf<C>(&C::GetUseTimeDate),
                     SetterOf<C>(&C::SetUseTimeDate));
    KeysLook();
    TFLEReal::Create("scaleTMin", GetterOf<C>(&C::GetScaleTMin), SetterOf<C>(&C::SetScaleTMin));
    TFLEReal::Create("scaleTMax", GetterOf<C>(&C::GetScaleTMax), SetterOf<C>(&C::SetScaleTMax));
    KeysXDecimals();
    KeysAxes(ClassKeys);
    return ClassFileSet;
}

void TDWTimeChart::InitEditorListing()
{
    // Only the texts, the date-time switch and the X range accessors belong to this chart;
    // BuildPage lays out everything else.
    TPageSpec s;
    s.Title = DWText("udwtimechart.stitle", "Zeitdiagramm");
    s.CurveRow = DWText("udwtimechart.sinputcurve", "Eingang Kurve") + " ";
    s.XAxisRow = DWText("udwtimechart.stimeaxissettings", "Einstellungen Zeitachse");
    s.XRange = DWText("udwtimechart.stimescale", "Zeitskala X");
    s.YRow = DWText("udwtimechart.syaxissettings", "Einstellungen Y-Achse ") + " ";
    s.YRange = DWText("udwtimechart.svaluescale", "Werteskala Y");
    s.SpacingX = DWText("udwtimechart.sspacingtime", "Zeit X");
    s.SpacingY = DWText("udwtimechart.sspacingvalue", "Wert Y");
    s.Switch = DWText("udwtimechart.stimedate", "Uhrzeit und Datum");
    s.GetSwitch = GetterOf<C>(&C::GetUseTimeDate);
    s.SetSwitch = SetterOf<C>(&C::SetUseTimeDate);
    s.GetXMin = GetterOf<C>(&C::GetScaleTMin);
    s.SetXMin = SetterOf<C>(&C::SetScaleTMin);
    s.GetXMax = GetterOf<C>(&C::GetScaleTMax);
    s.SetXMax = SetterOf<C>(&C::SetScaleTMax);
    s.DescrHeight = 200;
    s.Descr =
        DWText("udwtimechart.smchdescr",
               "Zeichnet Zahlenwerte (\"F\") auf, die sich aus der in Eingang definierten "
               "Berechnungsvorschrift bestimmen. Die Aufzeichnung erfolgt in Intervallen definiert "
               "in \"Abtastperiode\" (in Sekunden) aus dem internen Speicher, es ist keine "
               "Aktualisierung über den Eingang in gleichem Maße erforderlich. Es sind bis zu 10 "
               "Kurven mit mit bis zu 6 Y-Achsen möglich.\r\n"
               "Bsp: Eingang \"#5\" führt mit Befehl \"#5F12,3;\" zur Aufzeichnung von \"12,3\"");
    s.ControlText = DWText(
        "udwtimechart.smchsteuerkanaldescr",
        "Über den Steuerkanal kann das Diagramm von der Gegenstelle aus zurückgesetzt werden.\n"
        "Der Befehl 'clear' löscht alle Kurven, behält jedoch die Zeit seit Aufzeichnungsbeginn. "
        "Der Befehl 'Reset' löscht die Kurven und setzt die Zeit auf null zurück.\n"
        "Bsp.: Befehl #7SReset; mit Eingang #7\n"
        "\n"
        "Die Diagrammgrenzen können mit den Befehlen 'XMin','XMax', 'YMin' und 'YMax' eingestellt "
        "werden, die Skalenteilung mit 'XSpacing' und 'YSpacing'. Die gewünschten Werte müssen "
        "als Zahl (F) an den gleichen Eingang geschickt werden bevor der Befehl selbst abgesetzt "
        "wird. \n"
        "Die Sequenz #7F200; #7SXMax; mit Eingang #7 setzt die Zeitachse auf den Max-Wert 200.");
    // The sample period row, with its line, goes just after the unit and position rows.
    s.RowsAfterCurves = [] {
        TEEERealFeld::Add(DWText("udwtimechart.sdutycycle", "Abtastperiode/Sek"),
                          GetterOf<C>(&C::GetDutycycle), SetterOf<C>(&C::SetDutycycle));
        TEEELinie::Add();
    };
    BuildPage(ClassName, ClassKeys, s);
}

void TDWTimeChart::Register()
{
    RegisterInstrumentClass<TDWTimeChart>();
}
