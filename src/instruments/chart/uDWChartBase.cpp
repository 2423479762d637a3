/*
 * Chart widget base that owns a TDWChartView, a name label and an embedded control input, and maps
 * its properties onto them. Per-item properties are addressed through EEIndex. For curves it
 * counts from 1 and the curve arrays use EEIndex - 1. For axes, 0 is the X axis and 1..MaxYAxes
 * are the Y axes. Setters change the view or an axis and finish with SyncEditComp. Text on the
 * control input is matched against command words, and the command then runs later through a queued
 * call to DoCommand.
 */
#include "instruments/chart/uDWChartBase.h"

#include "core/uTerminal.h"
#include "elements/uDrawHelpers.h"
#include "elements/uPlainText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "files/uPaths.h"
#include "instruments/uInstrumentHelpers.h"

#include <QLabel>
#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int MaxUnitChars = 10;
constexpr int MaxDecimals = 20;
constexpr int MaxStrength = 50;
constexpr int MaxSpacing = 1000;

// The order matters, because MatchCommand casts a word's index to TChartCommand.
constexpr std::array<std::string_view, 8> CommandWords = {"clear", "reset", "xmin",     "xmax",
                                                          "ymin",  "ymax",  "xspacing", "yspacing"};

bool ValidAxis(int i)
{
    return i >= 1 && i <= TDWChartBase::MaxYAxes;
}

bool ValidCurve(int i)
{
    return i >= 1 && i <= TDWChartBase::MaxCurves;
}
} // namespace

// This is a prefix match that ignores the case of ASCII letters in the text, so "XMin 5" gives
// ccXMin. The first word in list order that matches wins, and text shorter than every word gives
// ccNone.
TDWChartBase::TChartCommand TDWChartBase::MatchCommand(std::string_view text)
{
    for (std::size_t w = 0; w < CommandWords.size(); ++w) {
        const std::string_view word = CommandWords[w];
        if (text.size() < word.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < word.size() && same; ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            same = c == word[i];
        }
        if (same)
            return static_cast<TChartCommand>(w);
    }
    return ccNone;
}

// The value is clamped to 1..MaxSpacing and then its fraction is dropped: 3.9 gives 3, 0.2 gives 1
// and 1E6 gives 1000.
int TDWChartBase::SpacingOf(double v)
{
    return static_cast<int>(std::trunc(std::clamp(v, 1.0, double(MaxSpacing))));
}

// Sets the low end to v. Once v reaches hi, the range keeps its width and moves up: 0..10 with v =
// 15 gives 15..25, while v = 5 gives 5..10. A non-finite value, an empty range or an overflowing
// width is refused and leaves lo and hi unchanged.
bool TDWChartBase::MoveRangeMin(double &lo, double &hi, double v)
{
    const double range = hi - lo;
    const double newHi = v >= hi ? v + range : hi;
    if (!std::isfinite(v) || !std::isfinite(newHi) || !(newHi > v) || !std::isfinite(newHi - v))
        return false;
    lo = v;
    hi = newHi;
    return true;
}

// Mirror of MoveRangeMin: 0..10 with v = -5 gives -15..-5, while v = 4 gives 0..4.
bool TDWChartBase::MoveRangeMax(double &lo, double &hi, double v)
{
    const double range = hi - lo;
    const double newLo = v <= lo ? v - range : lo;
    if (!std::isfinite(v) || !std::isfinite(newLo) || !(v > newLo) || !std::isfinite(v - newLo))
        return false;
    lo = newLo;
    hi = v;
    return true;
}

// ---------------------------------------------------------------------------

TDWChartBase::TDWChartBase(QWidget *owner) : TDWElement(owner)
{
    resize(300, 200);
    FrameShape->SetBrushColor(0xF0F0F0);
    WantsRefresh = true;

    View = new TDWChartView(this);
    View->setObjectName(QStringLiteral("ChartView"));
    View->SetColors(0xF0F0F0, FCurveBackColor);
    View->show();
    // Each curve starts with its colour, strength and line setting.
    for (int i = 0; i < MaxCurves; ++i)
        ApplyCurveLook(i);

    NameLabel = NewPlainLabel(this);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    NameLabel->hide();

    ControlInput = new TAttachedDWElement(this);
    ControlInput->Embedded = true;
    ControlInput->InputKind = ikExpressionText;
    ControlInput->WantsRefresh = false;
    ControlInput->hide();
    // Any text this input receives is handled as a chart command.
    ControlInput->OnOwnerText = [this](TAttachedDWElement *, const std::string &s) {
        ExecCommand(s);
    };
    Parts.push_back(ControlInput);
}

TDWChartBase::~TDWChartBase()
{
    UnregisterParts();
}

// The curve count and axes are applied to the view before the first layout and before the edit
// component is created.
void TDWChartBase::FinishConstruction()
{
    ApplyCurveQty();
    ApplyAxes();
    InstallResizeHandler();
    PanelResize(this);
    CreateEditComp();
}

TDWElement *TDWChartBase::AddCurvePart(const std::string &typeName)
{
    auto *e = new TDWElement(this);
    e->Embedded = true;
    e->TypeName = typeName;
    e->InputKind = ikExpression;
    e->WantsRefresh = false;
    e->hide();
    // The part is inserted before the last entry, so the control input pushed in the constructor
    // stays last.
    Parts.insert(Parts.end() - 1, e);
    return e;
}

template <class F> void TDWChartBase::SetCount(int &count, int n, int max, F &&apply)
{
    // Counts stay within 1..max. apply runs only on a real change, but the edit component is
    // synced either way.
    n = std::clamp(n, 1, max);
    if (n != count) {
        count = n;
        apply();
    }
    SyncEditComp();
}

void TDWChartBase::UnregisterParts()
{
    // The chart and all its parts leave the hub under a single hold of the receive lock.
    std::lock_guard lock(Terminal.ReceiveLock);
    UnregisterFromHub();
    for (TDWElement *p : Parts)
        p->UnregisterFromHub();
}

// ---- layout ---------------------------------------------------------------------------

void TDWChartBase::UpdateNameLabel()
{
    // The caption is Denom, followed by " in " and the unit when one is set, e.g. "Speed in km/h".
    // The label shows whenever either flag is on, and the layout is redone because the label's
    // height moves the view.
    std::string caption;
    if (ShowName)
        caption = Denom;
    if (ShowUnit && !Unit.empty())
        caption += " in " + Unit;
    if (ShowName || ShowUnit) {
        NameLabel->setText(QStr(caption));
        LabelHeight = GetTextHeight(NameLabel->font());
        NameLabel->setFixedHeight(LabelHeight);
        NameLabel->show();
    } else {
        LabelHeight = 0;
        NameLabel->hide();
    }
    PanelResize(this);
}

void TDWChartBase::PanelResize(QWidget *)
{
    const int w = FrameWidth, W = width(), H = height();
    // When there is a label, the view sits 5 pixels below it; every size is kept at 0 or more.
    NameLabel->setGeometry(w + 6, w + 3, std::max(0, W - 2 * w - 6), LabelHeight);
    if (LabelHeight > 0)
        View->setGeometry(w, w + LabelHeight + 5, std::max(0, W - 2 * w),
                          std::max(0, H - 2 * w - LabelHeight - 6));
    else
        View->setGeometry(w, w, std::max(0, W - 2 * w), std::max(0, H - 2 * w));
}

void TDWChartBase::SetBckGndColor(TColor c)
{
    View->SetColors(c, FCurveBackColor);
    TDWElement::SetBckGndColor(c);
}

void TDWChartBase::ShowCompileStateOf(const std::vector<const TDWElement *> &inputs,
                                      bool firstRequired)
{
    // Embedded charts keep their frame colour.
    if (Embedded)
        return;
    bool allEmpty = true, ok = true;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const TDWElement *e = inputs[i];
        allEmpty = allEmpty && e->SourceEmpty;
        const bool emptyAllowed = !(i == 0 && firstRequired);
        // An input counts as fine if it compiled and has source, or if it is empty and allowed to
        // be. Only the first input can be required.
        ok = ok && ((e->CompiledOk && !e->SourceEmpty) || (e->SourceEmpty && emptyAllowed));
    }
    // A disabled chart, or one with all inputs empty, shows "none". Everything fine shows "ok",
    // and anything else shows "error".
    TColor c = clCompileError;
    if (Disabled || allEmpty)
        c = clCompileNone;
    else if (ok)
        c = clCompiledOk;
    FrameShape->SetPenColor(c);
}

// ---- curves --------------------------------------------------------------------------------

void TDWChartBase::ApplyCurveLook(int curve)
{
    View->SetCurveLook(curve, CurveColors[curve], CurveStrengths[curve], LineVisible);
}

void TDWChartBase::ClearCurves()
{
    // Clearing raises each curve's removal count, so a picture drawn from these points has to
    // start over.
    for (TCurvePoints &p : View->Points)
        p.Clear();
    View->CurvesChanged();
}

void TDWChartBase::ApplyCurveQty()
{
    // Curves at index CurveQty and above are made inactive.
    for (int i = 0; i < MaxCurves; ++i)
        View->SetCurveActive(i, i < CurveQty);
}

void TDWChartBase::SyncCurveEntries() const
{
    TClassKeys &k = Keys();
    EnableKeysUpTo(k.CurveKeys, CurveQty);
    ShowFirstRows(k.CurveRows, CurveQty);
}

// Reading the count also brings the editor's curve keys and rows in line with it.
int TDWChartBase::GetCurveQty() const
{
    SyncCurveEntries();
    return CurveQty;
}

void TDWChartBase::SetCurveQty(int n)
{
    SetCount(CurveQty, n, MaxCurves, [this] {
        ApplyCurveQty();
        SyncCurveEntries();
    });
}

std::string TDWChartBase::GetCurveSource() const
{
    // Outside 1..MaxCurves there is no curve, and the source reads as empty.
    const TDWElement *e = ValidCurve(EEIndex) ? CurveInput(EEIndex) : nullptr;
    return e ? e->Source : std::string();
}

void TDWChartBase::SetCurveSource(const std::string &s)
{
    if (TDWElement *e = ValidCurve(EEIndex) ? CurveInput(EEIndex) : nullptr)
        e->SetSource(s);
    SyncEditComp();
}

TColor TDWChartBase::GetCurveColor() const
{
    // The curve arrays count from 0, so the 1-based EEIndex is reduced by one.
    return ValidCurve(EEIndex) ? CurveColors[EEIndex - 1] : 0;
}

void TDWChartBase::SetCurveColor(TColor c)
{
    if (!ValidCurve(EEIndex))
        return;
    CurveColors[EEIndex - 1] = c;
    ApplyCurveLook(EEIndex - 1);
    SyncEditComp();
}

int TDWChartBase::GetCurveStrength() const
{
    return ValidCurve(EEIndex) ? CurveStrengths[EEIndex - 1] : 1;
}

void TDWChartBase::SetCurveStrength(int w)
{
    if (!ValidCurve(EEIndex))
        return;
    CurveStrengths[EEIndex - 1] = std::clamp(w, 1, MaxStrength);
    ApplyCurveLook(EEIndex - 1);
    SyncEditComp();
}

int TDWChartBase::GetCurveAxis() const
{
    if (!ValidCurve(EEIndex))
        return 1;
    // An axis beyond AxisQty is reported as axis 1, which is where ApplyAxes moves such curves.
    const int n = View->CurveAxis(EEIndex - 1);
    return n > AxisQty ? 1 : n;
}

void TDWChartBase::SetCurveAxis(int n)
{
    if (!ValidCurve(EEIndex))
        return;
    // An out-of-range axis number falls back to axis 1.
    View->SetCurveAxis(EEIndex - 1, n < 1 || n > AxisQty ? 1 : n);
    SyncEditComp();
}

void TDWChartBase::SetLineVisible(bool b)
{
    LineVisible = b;
    for (int i = 0; i < MaxCurves; ++i)
        ApplyCurveLook(i);
    SyncEditComp();
}

// ---- look ----------------------------------------------------------------------------------

void TDWChartBase::SetShowName(bool b)
{
    ShowName = b;
    UpdateNameLabel();
    SyncEditComp();
}

void TDWChartBase::SetShowUnit(bool b)
{
    ShowUnit = b;
    UpdateNameLabel();
    SyncEditComp();
}

void TDWChartBase::SetUnit(const std::string &s)
{
    Unit = FirstChars(s, MaxUnitChars);
    UpdateNameLabel();
    SyncEditComp();
}

void TDWChartBase::SetFont(const TDWFont &f)
{
    CopyFont(FFont, f);
    ApplyDWFont(NameLabel, FFont);
    // Only the X axis and the first Y axis take the chart font.
    CopyFont(View->Axes[0].MarkFont, f);
    CopyFont(View->Axes[1].MarkFont, f);
    View->AxesChanged();
    UpdateNameLabel();
    SyncEditComp();
}

void TDWChartBase::SetCurveBackColor(TColor c)
{
    FCurveBackColor = c;
    View->SetColors(GetBckGndColor(), c);
    SyncEditComp();
}

std::string TDWChartBase::GetControlSource() const
{
    return ControlInput->Source;
}

void TDWChartBase::SetControlSource(const std::string &s)
{
    ControlInput->SetSource(s);
    SyncEditComp();
}

// ---- axes ----------------------------------------------------------------------------------

template <class F> void TDWChartBase::ChangeAxis(int k, F &&change, bool yOnly)
{
    // Index 0 is the X axis, and yOnly refuses it. Indices out of range change nothing and skip
    // the sync.
    if (k < (yOnly ? 1 : 0) || k > MaxYAxes)
        return;
    change(View->Axes[k]);
    View->AxesChanged();
    SyncEditComp();
}

void TDWChartBase::ApplyAxes()
{
    // Curves on axes beyond AxisQty are moved to axis 1 before the view recomputes its axes.
    for (int i = 0; i < MaxCurves; ++i)
        if (View->CurveAxis(i) > AxisQty)
            View->SetCurveAxis(i, 1);
    View->AxesChanged();
}

void TDWChartBase::SyncAxisEntries() const
{
    // Y axes 2..MaxYAxes are shown up to AxisQty; the X axis and axis 1 are left as they are.
    for (int i = 2; i <= MaxYAxes; ++i)
        View->Axes[i].Visible = i <= AxisQty;
    TClassKeys &k = Keys();
    EnableKeysUpTo(k.AxisKeys, AxisQty);
    ShowFirstRows(k.AxisRows, AxisQty); // no row at 0: axis 1 is always shown
}

int TDWChartBase::GetAxisQty() const
{
    SyncAxisEntries();
    return AxisQty;
}

void TDWChartBase::SetAxisQty(int n)
{
    // Visibility is set first so that the AxesChanged call inside ApplyAxes sees the new axis
    // count.
    SetCount(AxisQty, n, MaxYAxes, [this] {
        SyncAxisEntries();
        ApplyAxes();
    });
}

void TDWChartBase::SetXAxisTitle(const std::string &s)
{
    ChangeAxis(0, [&](TDWChartView::TAxis &a) { a.Title = s; });
}

void TDWChartBase::SetShowXAchsLabel(bool b)
{
    ChangeAxis(0, [&](TDWChartView::TAxis &a) { a.ShowTitle = b; });
}

void TDWChartBase::SetSpacingX(int n)
{
    ChangeAxis(0, [&](TDWChartView::TAxis &a) { a.Marks.IntervalCount = std::max(n, 1); });
}

void TDWChartBase::SetSpacingY(int n)
{
    ChangeAxis(1, [&](TDWChartView::TAxis &a) { a.Marks.IntervalCount = std::max(n, 1); });
}

void TDWChartBase::SetXAxisColor(TColor c)
{
    ChangeAxis(0, [&](TDWChartView::TAxis &a) { a.Color = c; });
}

void TDWChartBase::SetXAxisLabelFont(const TDWFont &f)
{
    ChangeAxis(0, [&](TDWChartView::TAxis &a) { a.MarkFont = f; });
}

void TDWChartBase::SetXAxisTitleFont(const TDWFont &f)
{
    ChangeAxis(0, [&](TDWChartView::TAxis &a) { a.TitleFont = f; });
}

int TDWChartBase::GetDecimals() const
{
    // Here EEIndex 0 means the X axis; outside 0..MaxYAxes, MaxDecimals is reported.
    return EEIndex >= 0 && EEIndex <= MaxYAxes ? View->Axes[EEIndex].Decimals : MaxDecimals;
}

void TDWChartBase::SetDecimals(int n)
{
    ChangeAxis(EEIndex,
               [&](TDWChartView::TAxis &a) { a.Decimals = std::clamp(n, 0, MaxDecimals); });
}

bool TDWChartBase::GetFixedDecimals() const
{
    return EEIndex >= 0 && EEIndex <= MaxYAxes && View->Axes[EEIndex].FixDecimals;
}

void TDWChartBase::SetFixedDecimals(bool b)
{
    ChangeAxis(EEIndex, [&](TDWChartView::TAxis &a) { a.FixDecimals = b; });
}

std::string TDWChartBase::GetAxisTitel() const
{
    return ValidAxis(EEIndex) ? View->Axes[EEIndex].Title : std::string();
}

void TDWChartBase::SetAxisTitel(const std::string &s)
{
    ChangeAxis(
        EEIndex, [&](TDWChartView::TAxis &a) { a.Title = s; }, true);
}

bool TDWChartBase::GetAxisShowLabel() const
{
    return ValidAxis(EEIndex) && View->Axes[EEIndex].ShowTitle;
}

void TDWChartBase::SetAxisShowLabel(bool b)
{
    ChangeAxis(
        EEIndex, [&](TDWChartView::TAxis &a) { a.ShowTitle = b; }, true);
}

bool TDWChartBase::GetAxisLeft() const
{
    return !ValidAxis(EEIndex) || View->Axes[EEIndex].Left;
}

void TDWChartBase::SetAxisLeft(bool b)
{
    ChangeAxis(
        EEIndex, [&](TDWChartView::TAxis &a) { a.Left = b; }, true);
}

double TDWChartBase::GetAxisYMin() const
{
    return ValidAxis(EEIndex) ? View->Axes[EEIndex].Min : 0;
}

void TDWChartBase::SetAxisYMin(double v)
{
    MoveYRange(EEIndex, MoveRangeMin, v);
}

double TDWChartBase::GetAxisYMax() const
{
    return ValidAxis(EEIndex) ? View->Axes[EEIndex].Max : 10;
}

void TDWChartBase::SetAxisYMax(double v)
{
    MoveYRange(EEIndex, MoveRangeMax, v);
}

void TDWChartBase::MoveYRange(int i, TRangeMove move, double v)
{
    if (!ValidAxis(i))
        return;
    TDWChartView::TAxis &a = View->Axes[i];
    // A refused move leaves the axis and the editor as they were.
    if (!move(a.Min, a.Max, v))
        return;
    // When the marks follow the range, their default extent is set to the new limits.
    if (YMarksFollowRange()) {
        a.Marks.DefaultExtentMin = a.Min;
        a.Marks.DefaultExtentMax = a.Max;
    }
    ApplyAxes();
    SyncEditComp();
}

int TDWChartBase::GetAxisYSpacing() const
{
    return ValidAxis(EEIndex) ? View->Axes[EEIndex].Marks.IntervalCount : 5;
}

void TDWChartBase::SetAxisYSpacing(int n)
{
    // Axes beyond the current count are not changed.
    if (EEIndex > AxisQty)
        return;
    ChangeAxis(
        EEIndex, [&](TDWChartView::TAxis &a) { a.Marks.IntervalCount = std::max(n, 1); }, true);
}

TColor TDWChartBase::GetAxisColor() const
{
    return ValidAxis(EEIndex) ? View->Axes[EEIndex].Color : clBlack;
}

void TDWChartBase::SetAxisColor(TColor c)
{
    ChangeAxis(
        EEIndex, [&](TDWChartView::TAxis &a) { a.Color = c; }, true);
}

TDWFont TDWChartBase::GetAxisScaleFont() const
{
    return ValidAxis(EEIndex) ? View->Axes[EEIndex].MarkFont : TDWFont{};
}

void TDWChartBase::SetAxisScaleFont(const TDWFont &f)
{
    ChangeAxis(
        EEIndex, [&](TDWChartView::TAxis &a) { a.MarkFont = f; }, true);
}

TDWFont TDWChartBase::GetAxisTitelFont() const
{
    return ValidAxis(EEIndex) ? View->Axes[EEIndex].TitleFont : TDWFont{};
}

void TDWChartBase::SetAxisTitelFont(const TDWFont &f)
{
    ChangeAxis(
        EEIndex, [&](TDWChartView::TAxis &a) { CopyFont(a.TitleFont, f); }, true);
}

// ---- control channel ---------------------------------------------------------------------

void TDWChartBase::ExecCommand(const std::string &text)
{
    const TChartCommand cmd = MatchCommand(text);
    if (cmd == ccNone)
        return;
    // The value is read when the text arrives, not when the command later runs.
    const double value = ControlInput->GetValue();
    BeforePost(cmd);
    // Posted to the chart itself: Qt drops the call when the chart is gone.
    QMetaObject::invokeMethod(
        this, [this, cmd, value] { DoCommand(cmd, value); }, Qt::QueuedConnection);
}

void TDWChartBase::DoCommand(TChartCommand cmd, double value)
{
    // A non-finite value drops every command before the switch is reached.
    if (!std::isfinite(value))
        return;
    switch (cmd) {
    case ccXMin:
        MoveXRange(MoveRangeMin, value);
        break;
    case ccXMax:
        MoveXRange(MoveRangeMax, value);
        break;
    case ccYMin:
        SetScaleYMin(value);
        break;
    case ccYMax:
        SetScaleYMax(value);
        break;
    case ccXSpacing:
        SetSpacingX(SpacingOf(value));
        break;
    case ccYSpacing:
        SetSpacingY(SpacingOf(value));
        break;
    // Clear and reset do nothing here.
    default:
        break;
    }
}
