/*
 * Turns the XY chart's input into points in two steps. On the receiving thread, each new X value
 * becomes one row in PointBuffer, and so does each clear or reset word passed through BeforePost;
 * a row holds x, the Y inputs' current values and a flag column, and RowQueued follows it. On the
 * GUI thread, Refresh swaps the buffer and replays the rows in queue order, gathering points per
 * curve and emptying the view's curves at each marker, then appends what is left. The row width,
 * CurveQty + 2, is set only under the receive lock that PutRow runs under.
 */
#include "instruments/chart/uDWXYChart.h"

#include "core/uLossFlags.h"
#include "core/uTerminal.h"
#include "elements/uDynaFunctionManager.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "instruments/uInstrumentHelpers.h"

#include <QLabel>

#include <cmath>

TFLSet *TDWXYChart::ClassFileSet = nullptr;
TDWChartBase::TClassKeys TDWXYChart::ClassKeys;

namespace
{
using C = TDWXYChart;

// Flag values for the last column of a row; comparing them with == is exact because they are small
// whole numbers stored unchanged.
constexpr double RowPoint = 0, RowClear = 1, RowReset = 2;

// Checks every pair of channel entries, so the cost is the product of the two counts; an element
// with no channels shares none.
bool SharesChannel(const TDWElement *a, const TDWElement *b)
{
    for (int i = 0; i < a->InputChannels.Count; ++i)
        for (int k = 0; k < b->InputChannels.Count; ++k)
            if (a->InputChannels[i] == b->InputChannels[k])
                return true;
    return false;
}
} // namespace

TDWXYChart::TDWXYChart(QWidget *owner) : TDWChartBase(owner)
{
    TypeNumber = 4;
    TypeName = "DWXYChart";
    InputKind = ikExpression;
    FileSet = ClassFileSet;
    // One Y part per curve, named with suffixes 1 through MaxCurves; CurveInputs is indexed from
    // 0.
    for (int i = 0; i < MaxCurves; ++i)
        CurveInputs[i] = AddCurvePart("DWXYChrtCH" + std::to_string(i + 1));
    ControlInput->TypeName = "DWXYChControlCH";
    // A full queue reports the dropped rows as a receive loss through the global loss flags.
    PointBuffer.OnOverflow = [] { LossFlags.SignalRecvLoss(); };
    // Puts the default range into the axis' default extent and the view bounds before construction
    // finishes.
    SetXRange(ScaleXMin, ScaleXMax);
    FinishConstruction();
}

TDWXYChart::~TDWXYChart()
{
    UnregisterParts();
}

TDWElement *TDWXYChart::CurveInput(int i) const
{
    // Curves are numbered from 1, so 0 and numbers above MaxCurves give null.
    return i >= 1 && i <= MaxCurves ? CurveInputs[i - 1] : nullptr;
}

void TDWXYChart::ApplyCurveQty()
{
    // The base applies the new curve count first; the queue's width then changes only while
    // holding the receive lock, so no PutRow is building a row meanwhile.
    TDWChartBase::ApplyCurveQty();
    std::lock_guard lock(Terminal.ReceiveLock);
    // With 3 curves a row is x, three Y values and the flag, which gives a width of 5.
    PointBuffer.SetWidth(CurveQty + 2);
}

// ---- receiving thread -------------------------------------------------------------------

void TDWXYChart::PutRow(double flag)
{
    // Sized for the widest possible row, so any width fits; it starts zeroed, so a marker row
    // carries 0 in every Y column.
    std::array<double, MaxCurves + 2> row{};
    const int w = PointBuffer.Width();
    row[0] = GetValue();
    if (flag == RowPoint)
        for (int i = 1; i <= w - 2; ++i) {
            TDWElement *y = CurveInputs[i - 1];
            // A Y input that reads a channel of the X input takes the new
            // value first, so that X and Y see the same frame.
            if (y->CompiledOk && SharesChannel(this, y))
                TDynaFunctionManager::Calculate(y);
            row[i] = y->GetValue();
        }
    // The flag always sits in the last column used by the current width, not at the array's end.
    row[w - 1] = flag;
    PointBuffer.Put(std::span<const double>(row.data(), static_cast<std::size_t>(w)));
    RowQueued();
}

void TDWXYChart::ReceiveValue(double x)
{
    // The base stores x first, so GetValue in PutRow returns the value that has just arrived.
    TDWElement::ReceiveValue(x);
    PutRow(RowPoint);
}

void TDWXYChart::BeforePost(TChartCommand cmd)
{
    // Other words queue nothing; DoCommand handles them later on the GUI thread.
    if (cmd == ccClear)
        PutRow(RowClear);
    else if (cmd == ccReset)
        PutRow(RowReset);
}

// ---- GUI thread -------------------------------------------------------------------------

void TDWXYChart::Refresh()
{
    TDWElement::Refresh();
    // When nothing was queued, the curves stay untouched and CurvesChanged is not called.
    if (!PointBuffer.SwapBuffers())
        return;
    const int w = PointBuffer.Width();
    // Only columns that exist in the rows are read, even when CurveQty is larger than the width
    // allows.
    const int n = std::min(CurveQty, w - 2);
    // Points of this refresh; "clear" keeps those queued before it, "reset"
    // drops them.
    std::array<std::vector<QPointF>, MaxCurves> fresh;
    const double *row = nullptr;
    while (PointBuffer.Get(row)) {
        const double flag = row[w - 1];
        if (flag == RowPoint) {
            for (int i = 0; i < n; ++i)
                fresh[i].emplace_back(row[0], row[i + 1]);
            continue;
        }
        // A marker empties all MaxCurves curves of the view, the unused ones included.
        for (int i = 0; i < MaxCurves; ++i) {
            View->Points[i].Clear();
            // Rows P1, clear, P2 show P1 and P2, because P1 is still in fresh and is appended
            // after the loop; rows P1, reset, P2 show only P2.
            if (flag == RowReset)
                fresh[i].clear();
        }
    }
    // Each curve drops its oldest points itself when it is full.
    for (int i = 0; i < MaxCurves; ++i)
        for (const QPointF &p : fresh[i])
            View->Points[i].Append(p.x(), p.y());
    View->CurvesChanged();
}

void TDWXYChart::ResetToInit()
{
    SetValue(InitValue);
    // Drains the queue first, so rows queued before the reset do not show up again after
    // ClearCurves.
    Refresh();
    ClearCurves();
    View->SetXBounds(ScaleXMin, ScaleXMax);
    ApplyAxes();
}

void TDWXYChart::ShowCompileState()
{
    // Covers the X input (this element) and only the Y inputs of the curves in use.
    std::vector<const TDWElement *> inputs{this};
    for (int i = 1; i <= CurveQty; ++i)
        inputs.push_back(CurveInputs[i - 1]);
    ShowCompileStateOf(inputs, true);
}

void TDWXYChart::DoCommand(TChartCommand cmd, double value)
{
    // Reset here only restores the X bounds; emptying the curves is done by its marker row in
    // Refresh.
    if (cmd == ccReset)
        View->SetXBounds(ScaleXMin, ScaleXMax);
    else if (cmd != ccClear) // "clear" is done by its marker in the queue
        TDWChartBase::DoCommand(cmd, value);
}

// ---- settings -------------------------------------------------------------------------

void TDWXYChart::SetXRange(double a, double b)
{
    ScaleXMin = a;
    ScaleXMax = b;
    // The axis marks compute their spacing from this default extent, so it has to follow the
    // range.
    View->Axes[0].Marks.DefaultExtentMin = a;
    View->Axes[0].Marks.DefaultExtentMax = b;
    View->SetXBounds(a, b);
}

void TDWXYChart::MoveXRange(TRangeMove move, double v)
{
    // The editor is synced whether or not the move changed the range.
    if (move(ScaleXMin, ScaleXMax, v))
        SetXRange(ScaleXMin, ScaleXMax);
    SyncEditComp();
}

// ---- class level ------------------------------------------------------------------------

TEEListing *TDWXYChart::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWXYChart::InitFileSet()
{
    // The X input is stored under "sourceX" and the Y inputs under "sourceY".
    ClassFileSet = CreateClassSection<C>("DWXYCHART", "sourceX");
    KeysCurves(ClassKeys, "sourceY");
    KeysPlace();
    KeysLook();
    // Loading a file sets the range through MoveXRange, the same path the editor uses.
    TFLEReal::Create("scaleXMin", GetterOf<C>(&C::GetScaleXMin), SetterOf<C>(&C::SetScaleXMin));
    TFLEReal::Create("scaleXMax", GetterOf<C>(&C::GetScaleXMax), SetterOf<C>(&C::SetScaleXMax));
    KeysXDecimals();
    TFLEBool::Create("lineVisible", GetterOf<C>(&C::GetLineVisible),
                     SetterOf<C>(&C::SetLineVisible));
    KeysAxes(ClassKeys);
    return ClassFileSet;
}

void TDWXYChart::InitEditorListing()
{
    TPageSpec s;
    // Each text is looked up by its key, and the German string is used as the default.
    s.Title = DWText("udwxychart.stitle", "XY-Diagramm");
    s.CurveRow = DWText("udwxychart.sinput", "Eingang") + " Y";
    s.XAxisRow = DWText("udwxychart.sxaxissettings", "Einstellungen X-Achse");
    s.XRange = DWText("udwxychart.sxaxis", "X-Achse");
    s.YRow = DWText("udwtimechart.syaxissettings", "Einstellungen Y-Achse ");
    s.YRange = DWText("udwxychart.syaxis", "Y-Achse");
    s.SpacingX = QStringLiteral("X");
    s.SpacingY = QStringLiteral("Y");
    s.Switch = DWText("udwxychart.scurveline", "Kurvenlinie");
    s.GetSwitch = GetterOf<C>(&C::GetLineVisible);
    s.SetSwitch = SetterOf<C>(&C::SetLineVisible);
    s.GetXMin = GetterOf<C>(&C::GetScaleXMin);
    s.SetXMin = SetterOf<C>(&C::SetScaleXMin);
    s.GetXMax = GetterOf<C>(&C::GetScaleXMax);
    s.SetXMax = SetterOf<C>(&C::SetScaleXMax);
    s.DescrHeight = 180;
    s.Descr = DWText("udwxychart.sxychdescr",
                     "XY-Diagramm zur Anzeige von Punkten.\n"
                     "Die Koordinaten ergeben sich aus den Eingängen X und Y. Ein Punkt "
                     "wird immer dann eingetragen, wenn im Eingang X ein neuer Wert "
                     "eingeht. Alle Y-Kanäle sind passiv. D.h. es muss zuerst der Y-Wert "
                     "gesendet werden (die Y-Werte) und anschließend der X-Wert. Über den "
                     "Steuerkanal kann die Anzeige gelöscht werden.");
    s.ControlText = DWText(
        "udwxychart.sxychsteuerkanaldescr",
        "Über den Steuerkanal kann das Diagramm von der Gegenstelle aus zurückgesetzt werden.\n"
        "Die Befehle 'Clear' und 'Reset' löschen alle Werte im Diagramm. Beide Befehle verhalten "
        "sich gleich.\n"
        "Bsp.: Befehl #7SReset; mit Eingang #7\n"
        "\n"
        "Die Diagrammgrenzen können mit den Befehlen 'XMin','XMax', 'YMin' und 'YMax' eingestellt "
        "werden, die Skalenteilung mit 'XSpacing' und 'YSpacing'. Die gewünschten Werte müssen "
        "als Zahl (F) an den gleichen Eingang geschickt werden bevor der Befehl selbst abgesetzt "
        "wird. \n"
        "Die Sequenz #7F200; #7SXMax; mit Eingang #7 setzt die X-Achse auf den Max-Wert 200.");
    s.CurveHelp = DWText("udwxychart.sxychcurvesettingdescr",
                         "Im Feld Werteachse erfolgt die Zuordnung zu den Y-Achsen. Es können bis "
                         "zu 6 Y-Achsen im Untermenü Achseneinstellungen angelegt werden.");
    s.RowsBeforeCurves = [] {
        // Puts the X input row, with " X" added to its caption, and a separator line ahead of the
        // curve rows.
        TEEEEingang *x = TEEEEingang::Add(GetterOf<C>(&TDWElement::GetSource),
                                          SetterOf<C>(&TDWElement::SetSource));
        x->SetCaption(x->Label->text() + QStringLiteral(" X"));
        TEEELinie::Add();
    };
    BuildPage(ClassName, ClassKeys, s);
}

void TDWXYChart::Register()
{
    RegisterInstrumentClass<TDWXYChart>();
}
