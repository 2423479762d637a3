/*
 * The analog display instrument shows a received number as a needle on a scale, or lets the user
 * drag a knob to send a number, or does both, depending on the mode. A TAnalogDisp painter draws
 * the scale; the QLabel members around it show the name and output lines, the numeric values and
 * the scale marks. Refresh maps the received value to the needle. The painter's callbacks send the
 * knob position through OutputPart and echo the outgoing value. Layout always runs UpdateLabels
 * first, which sets the texts, line heights, LinesHeight and MarkLabelHeight, and then
 * PanelResize, which places the lines, lays out the marks and sizes the painter. Key setters that
 * change the lines go through ChangeLines so the scale keeps its size.
 */
#include "instruments/display/gauge/uDWAnalogDisp.h"

#include "core/uNumText.h"
#include "elements/uDrawHelpers.h"
#include "elements/uPlainText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "files/uFileLoad.h"
#include "files/uFileSet.h"
#include "instruments/uInstrumentHelpers.h"

#include <QLabel>

#include <algorithm>
#include <cstdint>

// Null until InitFileSet runs. The constructor copies it into FileSet, so InitFileSet must run
// before any instance is built.
TFLSet *TDWAnalogDisp::ClassFileSet = nullptr;
// Rows of the class-wide property page, filled by InitEditorListing and shared by every instance.
// As QPointers they turn null once their widget is destroyed, which SlideStepsRow's null check
// relies on.
QPointer<QWidget> TDWAnalogDisp::NameRow;
QPointer<QWidget> TDWAnalogDisp::OutNameRow;
QPointer<QWidget> TDWAnalogDisp::InputRow;
QPointer<QWidget> TDWAnalogDisp::OutputRow;
QPointer<QWidget> TDWAnalogDisp::SlideStepsRow;

namespace
{

// Upper bound of the instrument's width and height when RestoreScaleSize and SetOrientation resize
// it.
constexpr int MaxBound = 9000;

// Builds a hidden label with the instrument font. UpdateLabels and LayoutMarks decide later which
// labels are shown. A null name leaves the label unnamed, as the mark labels are.
QLabel *NewLabel(QWidget *parent, const char *name, Qt::Alignment align, const TDWFont &font)
{
    auto *l = NewPlainLabel(parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    // The caller gives only the horizontal alignment; every label is also centred vertically in
    // its row.
    l->setAlignment(align | Qt::AlignVCenter);
    ApplyDWFont(l, font);
    l->hide();
    return l;
}

} // namespace

TDWAnalogDisp::TDWAnalogDisp(QWidget *owner) : TDWGauge(owner, "DWAnalogOut")
{
    TypeNumber = 1;
    TypeName = "DWAnalogDisp";
    InputKind = ikExpression;
    FileSet = ClassFileSet;
    resize(200, 40);
    FrameShape->SetBrushColor(BackgroundFill);
    FFont = TDWFont{"default", 0, clDefault, 0};

    // The painter reports back through these callbacks: LastSentPosition maps the output part's
    // current value to a position, OnSend sends a position, and OnKnobMoved shows the knob's value
    // in OutValueLabel.
    Painter = new TAnalogDisp(this);
    Painter->setObjectName(QStringLiteral("Painter"));
    Painter->LastSentPosition = [this] { return ValueToPosition(OutputPart->GetValue()); };
    Painter->OnSend = [this](double p) { Send(p); };
    Painter->OnKnobMoved = [this] { ShowOutValue(Painter->Position); };
    Painter->show();

    NameLine = NewLabel(this, "NameLine", Qt::AlignLeft, FFont);
    OutLine = NewLabel(this, "OutLine", Qt::AlignLeft, FFont);
    InValueLabel = NewLabel(this, "InValueLabel", Qt::AlignRight, FFont);
    OutValueLabel = NewLabel(this, "OutValueLabel", Qt::AlignRight, FFont);
    InValueLabel->setText(QStringLiteral("0"));
    OutValueLabel->setText(QStringLiteral("0"));
    // The first mark label always exists, because RebuildMarkLabels and FitMarkLabels keep at
    // least one. Font and height reads go through MarkLabels.front().
    MarkLabels.push_back(NewLabel(this, nullptr, Qt::AlignLeft, FFont));

    // The labels must exist before RebuildMarkLabels and UpdateLabels run. UpdateLabels must come
    // before PanelResize, which reads LinesHeight and MarkLabelHeight.
    InstallResizeHandler();
    CreateEditComp();
    WantsRefresh = true;
    RebuildMarkLabels();
    UpdateLabels();
    PanelResize(this);
}

// ---- values -----------------------------------------------------------------------------

std::string TDWAnalogDisp::NumberText(double x, bool unit) const
{
    // The unit is appended only when the caller asks for it and ShowUnit is set. The scale marks
    // pass false, so they show bare numbers.
    std::string t = DecimalsText(x, Decimal, FixedDecimal);
    if (unit && ShowUnit)
        t += Unit;
    return t;
}

void TDWAnalogDisp::Refresh()
{
    TDWElement::Refresh();
    // Until a number has arrived, the needle and the input value label keep their state.
    if (!NumberReceived.load())
        return;
    const double v = GetValue();
    Painter->SetNeedlePosition(ValueToPosition(v));
    if (ShowNumeric)
        InValueLabel->setText(QStr(NumberText(v, true)));
}

void TDWAnalogDisp::ResetToInit()
{
    // The needle follows only when a number has been received, because Refresh returns early
    // otherwise.
    SetValue(0);
    Refresh();
}

int TDWAnalogDisp::Send(double position)
{
    // Returns whatever SendPositionValue returns for the output part, so the painter's OnSend gets
    // the same outcome.
    return SendPositionValue(position, *OutputPart);
}

void TDWAnalogDisp::ShowOutValue(double position)
{
    // Converts the knob position back to a value on the scale range, so the label shows what a
    // send would transmit.
    if (ShowNumeric)
        OutValueLabel->setText(QStr(NumberText(PositionToValue(position), true)));
}

// ---- labels and layout ------------------------------------------------------------------

std::string TDWAnalogDisp::LineText(const std::string &name, bool showName, const char *sourceLead,
                                    const std::string &source, bool showSource,
                                    bool showNameOrSource) const
{
    // Example: name "Temp", ShowUnit with unit "V", no numeric value, source "#5" with lead "="
    // gives "Temp in V=#5". With ShowNumeric the unit goes to the value label instead, and a
    // trailing "=" joins the line to that value.
    std::string t;
    if (showName)
        t = name;
    if (ShowUnit && !Unit.empty() && !ShowNumeric)
        t += " in " + Unit;
    if (showSource)
        t += sourceLead + source;
    if (ShowNumeric && showNameOrSource)
        t += "=";
    return t;
}

void TDWAnalogDisp::UpdateValueTexts()
{
    // Only the value labels of the active sides are updated: input unless the mode is Out, output
    // unless the mode is In.
    if (ShowNumeric && Mode() != gmOut)
        InValueLabel->setText(QStr(NumberText(GetValue(), true)));
    if (ShowNumeric && Mode() != gmIn)
        OutValueLabel->setText(QStr(NumberText(OutputPart->GetValue(), true)));
}

void TDWAnalogDisp::UpdateLabels()
{
    UpdateValueTexts();
    NameLine->setText(
        QStr(LineText(Denom, ShowName, "=", Source, ShowSource, ShowName || ShowSource)));
    OutLine->setText(QStr(LineText(OutputPart->Denom, ShowOutName, "->", OutputPart->Source,
                                   ShowOutSource, ShowOutName || ShowOutSource)));
    // Both lines use this one height, measured from NameLine's font. SetFont gives every label the
    // same font.
    FLineHeight = GetTextHeight(NameLine->font());

    // In Out mode ShowUnit alone makes the output line visible. In InOut mode it counts only for
    // the name line.
    const bool anyIn = ShowName || ShowUnit || ShowSource || ShowNumeric;
    bool nameShown = false, outShown = false;
    switch (Mode()) {
    case gmIn:
        nameShown = anyIn;
        break;
    case gmOut:
        outShown = ShowOutName || ShowUnit || ShowOutSource || ShowNumeric;
        break;
    default:
        nameShown = anyIn;
        outShown = ShowOutName || ShowOutSource || ShowNumeric;
        break;
    }
    NameLine->setVisible(nameShown);
    // A hidden line gets height 0, so LinesHeight and the stacking in PanelResize leave no gap for
    // it.
    NameLine->resize(NameLine->width(), nameShown ? FLineHeight : 0);
    OutLine->setVisible(outShown);
    OutLine->resize(OutLine->width(), outShown ? FLineHeight : 0);
    InValueLabel->setVisible(ShowNumeric && Mode() != gmOut);
    OutValueLabel->setVisible(ShowNumeric && Mode() != gmIn);
    InValueLabel->resize(InValueLabel->width(), FLineHeight);
    OutValueLabel->resize(OutValueLabel->width(), FLineHeight);

    LinesHeight = OutLine->height() + NameLine->height();
    // With labeling off the height is 0, and PanelResize then gives the painter the room below the
    // scale.
    MarkLabelHeight = ScaleLabeling ? GetTextHeight(MarkLabels.front()->font()) : 0;
}

void TDWAnalogDisp::RebuildMarkLabels()
{
    // Deletes every label but the first, so FitMarkLabels rebuilds the rest with the current font.
    while (MarkLabels.size() > 1) {
        delete MarkLabels.back();
        MarkLabels.pop_back();
    }
    ApplyDWFont(MarkLabels.front(), FFont);
    FitMarkLabels();
}

// Example: spacing 4 on 150 pixels gives 5 labels. Spacing 1000 on 150 pixels gives 151, one
// candidate per pixel plus the minScale label.
int TDWAnalogDisp::MarkCount() const
{
    // One label per division and one for minScale; a scale with more
    // divisions than pixels has one candidate per pixel (MarkDivision).
    return std::min(Painter->SpacingInUse(), FMarkSpan) + 1;
}

// Rounds k * spacing / span up. Example: spacing 1000, span 150, k = 1 gives (1000 + 149) / 150 =
// 7, and division 7 lies at 150 * 7 / 1000 = pixel 1. With k = 150 the result is division 1000,
// the end of the scale.
int TDWAnalogDisp::MarkDivision(int k) const
{
    const int spacing = Painter->SpacingInUse();
    if (spacing <= FMarkSpan || FMarkSpan <= 0)
        return k;
    // The first division that lies on the k-th pixel of the scale.
    return int((std::int64_t(k) * spacing + FMarkSpan - 1) / FMarkSpan);
}

// Trims or grows the list to exactly MarkCount labels. New labels get FFont.
void TDWAnalogDisp::FitMarkLabels()
{
    const std::size_t count = std::size_t(MarkCount());
    while (MarkLabels.size() > count) {
        delete MarkLabels.back();
        MarkLabels.pop_back();
    }
    while (MarkLabels.size() < count)
        MarkLabels.push_back(NewLabel(this, nullptr, Qt::AlignLeft, FFont));
}

void TDWAnalogDisp::LayoutMarks(int painterTop, int scaleStart, int scaleEnd)
{
    // Along a horizontal scale the labels are centred on their ticks and
    // need 10 pixels between their texts; along a vertical one (growing
    // upwards) they are centred on the ticks' rows and need their height.
    // A label that would crowd the one shown before it stays hidden; the end
    // value always wins over its neighbour. Where the divisions are more
    // than the scale's pixels, the first division on each pixel is the one
    // that may get a label: no two labels could ever stand on one pixel.
    const bool vertical = Painter->Vertical;
    const int fw = FrameWidth;
    // The minScale label sits at the start of the scale in panel coordinates. On a vertical scale
    // that is the bottom end, painterTop + scaleEnd, because the scale grows upwards.
    const int origin = vertical ? painterTop + scaleEnd : fw + scaleStart;
    const int span = std::max(vertical ? scaleEnd - scaleStart : (fw + scaleEnd) - origin, 0);
    // Stored before FitMarkLabels, so MarkCount and MarkDivision use this span.
    FMarkSpan = span;
    FitMarkLabels();
    const int n = int(MarkLabels.size());
    const int spacing = Painter->SpacingInUse();
    const QFont font = MarkLabels.front()->font();
    const int h = GetTextHeight(font);
    // Spacing 0 leaves the minScale label alone: no division to step by.
    const double step = spacing > 0 ? (MaxScale - MinScale) / spacing : 0;
    // When every division has a label, the values add up step by step. Otherwise divisions are
    // skipped, so each value is computed from its division index.
    const bool everyDivision = spacing <= span;

    auto place = [&](int i, int at, const QString &text) {
        QLabel *l = MarkLabels[std::size_t(i)];
        const int w = GetTextWidth(text, font);
        l->setText(text);
        if (vertical)
            l->setGeometry(l->x(), at - h / 2, w, h);
        else
            l->setGeometry(at - w / 2, l->y(), w, h);
        l->setVisible(ScaleLabeling);
        return w;
    };

    for (QLabel *l : MarkLabels)
        l->hide();
    double v = MinScale;
    int lastAt = origin;
    // The minScale label is always placed. Whether any label is shown follows ScaleLabeling.
    int lastW = place(0, origin, QStr(NumberText(v, false)));
    int lastShown = 0;
    int at = origin;
    QString text;
    for (int k = 1; k < n; ++k) {
        const int i = MarkDivision(k);
        v = everyDivision ? v + step : MinScale + double(i) * step;
        const int offset = TAnalogDisp::DivisionOffset(i, span, spacing);
        at = vertical ? origin - offset : origin + offset;
        text = QStr(NumberText(v, false));
        const int w = GetTextWidth(text, font);
        // Horizontal example: last width 20, new width 30. The centres must be more than (20 + 30
        // + 10) / 2 = 30 pixels apart. Vertical: the rows must be more than one text height apart.
        const bool fits = vertical ? h < lastAt - at : (lastW + w + 10) / 2 < at - lastAt;
        if (fits) {
            place(k, at, text);
            lastShown = k;
            lastAt = at;
            lastW = w;
        }
    }
    // When the end value did not fit, it takes the place of the last label shown, using the
    // position and text of the final loop pass. With only the minScale label shown, nothing is
    // swapped.
    if (lastShown != n - 1 && lastShown > 0) {
        MarkLabels[std::size_t(lastShown)]->hide();
        place(n - 1, at, text);
    }

    // Widest shown label, starting from the first label's width. PanelResize narrows a vertical
    // scale by this width.
    MarkLabelWidth = MarkLabels.front()->width();
    for (QLabel *l : MarkLabels)
        if (!l->isHidden())
            MarkLabelWidth = std::max(MarkLabelWidth, l->width());
}

void TDWAnalogDisp::PanelResize(QWidget *)
{
    // Returns early while there is no painter to lay out.
    if (!Painter)
        return;
    const int fw = FrameWidth, W = width(), H = height();
    const int maxLine = std::max(0, W - 2 * fw - 5);
    const int left = fw + 5;

    const int nameW = std::min(GetTextWidth(NameLine->text(), NameLine->font()), maxLine);
    NameLine->setGeometry(left, fw + 3, nameW, NameLine->height());
    // The value label takes the rest of the row right of the line's text, up to the frame less 5
    // pixels. It is right-aligned.
    InValueLabel->setGeometry(left + nameW, fw + 3, std::max(0, W - (left + nameW) - fw - 5),
                              InValueLabel->height());
    const int outTop = fw + 3 + NameLine->height();
    const int outW = std::min(GetTextWidth(OutLine->text(), OutLine->font()), maxLine);
    OutLine->setGeometry(left, outTop, outW, OutLine->height());
    OutValueLabel->setGeometry(left + outW, outTop, std::max(0, W - (left + outW) - fw - 5),
                               OutValueLabel->height());

    // The 5-pixel gap below the lines exists only when some line is visible.
    const int top = LinesHeight != 0 ? fw + LinesHeight + 5 : fw;
    if (!Painter->Vertical) {
        const int pw = std::max(0, W - 2 * fw);
        // The marks are laid out for the painter's coming width before the painter is placed. The
        // painter then leaves MarkLabelHeight below itself, and the labels move to just under it.
        LayoutMarks(top, TAnalogDisp::ScaleStartOf(pw), TAnalogDisp::ScaleEndOf(pw));
        const int ph = std::max(0, H - top - fw - (MarkLabelHeight >= 1 ? MarkLabelHeight : 0));
        Painter->setGeometry(fw, top, pw, ph);
        for (QLabel *l : MarkLabels)
            l->move(l->x(), top + ph);
    } else {
        const int ph = std::max(0, H - top - fw);
        // The marks are laid out first because MarkLabelWidth, plus a 5-pixel gap, is taken from
        // the painter's width. The labels then stand 2 pixels right of the painter.
        LayoutMarks(top, TAnalogDisp::ScaleStartOf(ph), TAnalogDisp::ScaleEndOf(ph));
        const int pw = std::max(0, W - 2 * fw - (ScaleLabeling ? MarkLabelWidth + 5 : 0));
        Painter->setGeometry(fw, top, pw, ph);
        for (QLabel *l : MarkLabels)
            l->move(pw + fw + 2, l->y());
    }
    Painter->update();
}

template <class F> void TDWAnalogDisp::ChangeLines(F change)
{
    // The painter size before the change, so RestoreScaleSize can resize the instrument until the
    // scale has it again while lines appear or vanish.
    KeptScaleSize = Painter->size();
    change();
    UpdateLabels();
    PanelResize(this);
    RestoreScaleSize();
    SyncEditComp();
}

void TDWAnalogDisp::RestoreScaleSize()
{
    // While ProjectLoading is set, this returns without resizing or calling AfterBoundsChange.
    if (ProjectLoading)
        return;
    // At most two rounds, because a resize can move the marks and change the room left for the
    // scale. Example: kept 190x20, panel 200x60, painter 190x5 gives a resize to 190 + 10 = 200 by
    // 20 + 55 = 75.
    for (int k = 0; k < 2 && Painter->size() != KeptScaleSize; ++k) {
        resize(std::clamp(KeptScaleSize.width() + (width() - Painter->width()), 0, MaxBound),
               std::clamp(KeptScaleSize.height() + (height() - Painter->height()), 0, MaxBound));
        PanelResize(this);
    }
    AfterBoundsChange();
}

void TDWAnalogDisp::AfterBoundsChange()
{
    SyncEditComp();
    // The hook may be unset, so it is called only when present.
    if (EditModeHooks.UpdateSelectionFrames)
        EditModeHooks.UpdateSelectionFrames();
    // The page shows the size the instrument has now.
    TPropertyEditor::RefreshValues();
}

void TDWAnalogDisp::NameChanged()
{
    UpdateLabels();
    PanelResize(this);
}

// ---- keys -------------------------------------------------------------------------------

void TDWAnalogDisp::ScaleRangeChanged()
{
    // Relays out the marks for the new minScale and maxScale.
    PanelResize(this);
    // The next refresh moves the needle to the value on the new range.
    ReceiveValue(GetValue());
    Painter->update();
}

void TDWAnalogDisp::UnitChanged()
{
    UpdateLabels();
    PanelResize(this);
}

void TDWAnalogDisp::SetOutDenom(const std::string &s)
{
    // Only the output line's text changes, so NameChanged's relayout is enough.
    OutputPart->SetDenom(s);
    NameChanged();
    SyncEditComp();
}

void TDWAnalogDisp::SetShowName(bool b)
{
    // Each line flag goes through ChangeLines, so the scale keeps its size when the line appears
    // or disappears.
    ChangeLines([&] { ShowName = b; });
}

void TDWAnalogDisp::SetShowOutName(bool b)
{
    ChangeLines([&] { ShowOutName = b; });
}

void TDWAnalogDisp::SetShowSource(bool b)
{
    ChangeLines([&] { ShowSource = b; });
}

void TDWAnalogDisp::SetShowOutSource(bool b)
{
    ChangeLines([&] { ShowOutSource = b; });
}

void TDWAnalogDisp::SetShowUnit(bool b)
{
    ChangeLines([&] { ShowUnit = b; });
}

void TDWAnalogDisp::SetShowNumeric(bool b)
{
    ChangeLines([&] { ShowNumeric = b; });
}

void TDWAnalogDisp::SetScaleLabeling(bool b)
{
    // The marks are rebuilt inside the change, so UpdateLabels measures MarkLabelHeight on the new
    // label set.
    ChangeLines([&] {
        ScaleLabeling = b;
        RebuildMarkLabels();
    });
}

int TDWAnalogDisp::GetMode() const
{
    // Reading the mode also shows or hides the rows that depend on it, so the page matches the
    // mode whenever it is read.
    UpdateModeEditor(Mode());
    return Mode();
}

void TDWAnalogDisp::SetMode(int m)
{
    // Clamps m in place to the range gmIn to gmInOut.
    ClampInt(m, gmIn, gmInOut);
    ChangeLines([&] {
        StoreMode(m);
        // The painter keeps its own copy of the mode. It picks needle and knob from this copy, so
        // the copy must follow StoreMode.
        Painter->Mode = m;
        Painter->update();
    });
    UpdateModeEditor(m);
}

void TDWAnalogDisp::UpdateModeEditor(int mode)
{
    // Input rows show in In and InOut, output rows in Out and InOut. Slide steps are editable only
    // when there is an output.
    const bool input = mode != gmOut;
    const bool output = mode != gmIn;
    ShowRow(InputRow, input);
    ShowRow(NameRow, input);
    ShowRow(OutputRow, output);
    ShowRow(OutNameRow, output);
    if (SlideStepsRow)
        SlideStepsRow->setEnabled(output);
    RelayoutPropertyPage();
}

void TDWAnalogDisp::SetOrientation(int o)
{
    // Only 1 means vertical. Any other value lays the scale out horizontally.
    const bool vertical = o == 1;
    // Nothing turns, so only the editor view is synced.
    if (vertical == Painter->Vertical) {
        SyncEditComp();
        return;
    }
    // The scale turns by a quarter: its height becomes its width.
    KeptScaleSize = QSize(Painter->height(), Painter->width());
    Painter->Vertical = vertical;
    Painter->update();
    if (!ProjectLoading) {
        const int fw = FrameWidth;
        // Example, vertical: MarkLabelWidth 30, kept size 20x190, frame 2, LinesHeight 20 gives 30
        // + 20 + 4 = 54 by 190 + 20 + 4 = 214. The label sizes are still those of the old
        // orientation; RestoreScaleSize corrects for them.
        if (vertical)
            resize(std::min(MarkLabelWidth + KeptScaleSize.width() + 2 * fw, MaxBound),
                   std::min(KeptScaleSize.height() + LinesHeight + 2 * fw, MaxBound));
        else
            resize(std::min(KeptScaleSize.width() + 2 * fw, MaxBound),
                   std::min(MarkLabelHeight + KeptScaleSize.height() + LinesHeight + 2 * fw,
                            MaxBound));
    }
    UpdateLabels();
    PanelResize(this);
    RestoreScaleSize();
    // Called again because RestoreScaleSize skips it while ProjectLoading is set.
    AfterBoundsChange();
}

void TDWAnalogDisp::SetDecimal(int d)
{
    // Clamps d to 0 to MaxDecimal. The texts change width, so the layout is redone.
    ClampInt(d, 0, MaxDecimal);
    Decimal = d;
    UpdateLabels();
    PanelResize(this);
    SyncEditComp();
}

void TDWAnalogDisp::SetFixedDecimal(bool b)
{
    FixedDecimal = b;
    UpdateLabels();
    PanelResize(this);
    SyncEditComp();
}

void TDWAnalogDisp::SetSpacing(int n)
{
    // Stored as given; the painter treats a negative count as 0. The number of mark labels depends
    // on it, so they are rebuilt.
    Painter->Spacing = n;
    RebuildMarkLabels();
    PanelResize(this);
    SyncEditComp();
}

void TDWAnalogDisp::SetSubspacing(int n)
{
    // Sub ticks carry no labels, so a repaint is enough.
    Painter->Subspacing = n;
    Painter->update();
    SyncEditComp();
}

void TDWAnalogDisp::SetThickness(double t)
{
    Painter->Thickness = t;
    Painter->update();
    SyncEditComp();
}

void TDWAnalogDisp::SetSubThickness(double t)
{
    Painter->SubThickness = t;
    Painter->update();
    SyncEditComp();
}

void TDWAnalogDisp::SetSlideSpacing(int n)
{
    // Only stored. DrawScale does not use the step count, so no repaint follows.
    Painter->SlideSteps = n;
}

void TDWAnalogDisp::SetFont(const TDWFont &f)
{
    // Every label gets the new font, including the mark labels rebuilt next, because UpdateLabels
    // measures line heights from it.
    CopyFont(FFont, f);
    for (QLabel *l : {NameLine, OutLine, InValueLabel, OutValueLabel})
        ApplyDWFont(l, FFont);
    RebuildMarkLabels();
    UpdateLabels();
    PanelResize(this);
    PanelResize(this);
    SyncEditComp();
}

void TDWAnalogDisp::SetScaleBckGndColor(TColor c)
{
    Painter->ScaleBckGndColor = c;
    Painter->update();
    SyncEditComp();
}

void TDWAnalogDisp::SetNeedleColor(TColor c)
{
    Painter->NeedleColor = c;
    Painter->update();
    SyncEditComp();
}

void TDWAnalogDisp::SetScaleColor(TColor c)
{
    Painter->ScaleColor = c;
    Painter->update();
    SyncEditComp();
}

TEEListing *TDWAnalogDisp::GetEditorListing()
{
    // One page for the whole class, built by InitEditorListing.
    return ClassPage(ClassName);
}

// ---- class ------------------------------------------------------------------------------

TFLSet *TDWAnalogDisp::InitFileSet()
{
    using C = TDWAnalogDisp;
    // Each key below binds a name to a getter and a setter of this class or of a base.
    ClassFileSet = TFLSet::Create("DWANALOGDISP", ElementFactory(ClassName));
    KeyDisabled<C>();
    KeyDenom<C>();
    TFLEString::Create("outDenom", GetterOf<C>(&C::GetOutDenom), SetterOf<C>(&C::SetOutDenom));
    KeySource<C>();
    TFLEString::Create("outSource", GetterOf<C>(&C::GetOutSource), SetterOf<C>(&C::SetOutSource));
    TFLEString::Create("unit", GetterOf<C>(&C::GetUnit), SetterOf<C>(&C::SetUnit));
    TFLEBool::Create("showName", GetterOf<C>(&C::GetShowName), SetterOf<C>(&C::SetShowName));
    TFLEBool::Create("showOutName", GetterOf<C>(&C::GetShowOutName),
                     SetterOf<C>(&C::SetShowOutName));
    TFLEBool::Create("showSource", GetterOf<C>(&C::GetShowSource), SetterOf<C>(&C::SetShowSource));
    TFLEBool::Create("showOutSource", GetterOf<C>(&C::GetShowOutSource),
                     SetterOf<C>(&C::SetShowOutSource));
    TFLEBool::Create("showUnit", GetterOf<C>(&C::GetShowUnit), SetterOf<C>(&C::SetShowUnit));
    // Goes through GetMode and SetMode, so the mode-dependent rows follow this key as well.
    TFLEEnum::Create("mode", ModeNames(), GetterOf<C>(&C::GetMode), SetterOf<C>(&C::SetMode));
    TFLEEnum::Create("orientation", OrientationNames(), GetterOf<C>(&C::GetOrientation),
                     SetterOf<C>(&C::SetOrientation));
    TFLEBool::Create("showNumeric", GetterOf<C>(&C::GetShowNumeric),
                     SetterOf<C>(&C::SetShowNumeric));
    TFLEBool::Create("scaleLabeling", GetterOf<C>(&C::GetScaleLabeling),
                     SetterOf<C>(&C::SetScaleLabeling));
    KeyPosition<C>();
    KeySize<C>();
    TFLEInteger::Create("decimal", GetterOf<C>(&C::GetDecimal), SetterOf<C>(&C::SetDecimal));
    TFLEBool::Create("fixedDecimal", GetterOf<C>(&C::GetFixedDecimal),
                     SetterOf<C>(&C::SetFixedDecimal));
    TFLEReal::Create("minScale", GetterOf<C>(&C::GetMinScale), SetterOf<C>(&C::SetMinScale));
    TFLEReal::Create("maxScale", GetterOf<C>(&C::GetMaxScale), SetterOf<C>(&C::SetMaxScale));
    TFLEInteger::Create("spacing", GetterOf<C>(&C::GetSpacing), SetterOf<C>(&C::SetSpacing));
    TFLEInteger::Create("subspacing", GetterOf<C>(&C::GetSubspacing),
                        SetterOf<C>(&C::SetSubspacing));
    TFLEReal::Create("thickness", GetterOf<C>(&C::GetThickness), SetterOf<C>(&C::SetThickness));
    TFLEReal::Create("subThickness", GetterOf<C>(&C::GetSubThickness),
                     SetterOf<C>(&C::SetSubThickness));
    TFLEInteger::Create("slideSpacing", GetterOf<C>(&C::GetSlideSpacing),
                        SetterOf<C>(&C::SetSlideSpacing));
    TFLEFont::Create("font", GetterOf<C>(&C::GetFont), SetterOf<C>(&C::SetFont));
    KeyBckGndColor<C>();
    TFLEColor::Create("scaleBckGndColor", GetterOf<C>(&C::GetScaleBckGndColor),
                      SetterOf<C>(&C::SetScaleBckGndColor));
    TFLEColor::Create("needleColor", GetterOf<C>(&C::GetNeedleColor),
                      SetterOf<C>(&C::SetNeedleColor));
    TFLEColor::Create("scaleColor", GetterOf<C>(&C::GetScaleColor), SetterOf<C>(&C::SetScaleColor));
    KeyFrameColor<C>();
    KeyFrameWidth<C>();
    // The animation flag uses the TDWAnimElement accessors.
    TFLEBool::Create("showAnim", GetterOf<C>(&TDWAnimElement::GetShowAnim),
                     SetterOf<C>(&TDWAnimElement::SetShowAnim));
    return ClassFileSet;
}

void TDWAnalogDisp::InitEditorListing()
{
    using C = TDWAnalogDisp;
    // Returns early when BeginClassPage returns false, leaving the static rows as they were.
    if (!BeginClassPage(ClassName))
        return;
    AddTitleRow(DWText("udwanalogdisp.sanatitel", "Analoganzeige/-schieber"));
    TEEELinie::Add();
    // The name, output name, input and output rows are kept in the static pointers for
    // UpdateModeEditor to show or hide.
    NameRow = AddNameRow(GetterOf<C>(&C::GetShowName), SetterOf<C>(&C::SetShowName));
    OutNameRow =
        TEEEZeichenUAuswahl::Add(DWText("udwanalogdisp.sanaoutname", "Name Ausgang"),
                                 DWText("udwcontrols.sdwshow", "zeigen"),
                                 GetterOf<C>(&C::GetOutDenom), SetterOf<C>(&C::SetOutDenom),
                                 GetterOf<C>(&C::GetShowOutName), SetterOf<C>(&C::SetShowOutName));
    InputRow = TEEEEingangUAuswahl::Add(
        GetterOf<C>(&TDWElement::GetSource), SetterOf<C>(&TDWElement::SetSource),
        GetterOf<C>(&C::GetShowSource), SetterOf<C>(&C::SetShowSource));
    OutputRow = TEEEAusgangUAuswahl::Add(
        GetterOf<C>(&C::GetOutSource), SetterOf<C>(&C::SetOutSource),
        GetterOf<C>(&C::GetShowOutSource), SetterOf<C>(&C::SetShowOutSource));
    AddUnitRow(GetterOf<C>(&C::GetShowUnit), SetterOf<C>(&C::SetShowUnit));
    TEEELinie::Add();
    AddGaugeModeRow(GetterOf<C>(&C::GetMode), SetterOf<C>(&C::SetMode));
    AddOrientationRow(GetterOf<C>(&C::GetOrientation), SetterOf<C>(&C::SetOrientation));
    TEEELinie::Add();
    TEEEAuswahlFeld::Add(DWText("udwanalogdisp.sananumeric", "Numerischen Wert"),
                         DWText("udwcontrols.sdwshow", "zeigen"), GetterOf<C>(&C::GetShowNumeric),
                         SetterOf<C>(&C::SetShowNumeric));
    AddScaleLabelsRow(GetterOf<C>(&C::GetScaleLabeling), SetterOf<C>(&C::SetScaleLabeling));
    TEEEIntFeld::Add(DWText("udwanalogdisp.sanadecimal", "Nachkommastellen"),
                     GetterOf<C>(&C::GetDecimal), SetterOf<C>(&C::SetDecimal));
    TEEEAuswahlFeld::Add(DWText("udwanalogdisp.sanafixed", "Feste Kommastellen"), QString(),
                         GetterOf<C>(&C::GetFixedDecimal), SetterOf<C>(&C::SetFixedDecimal));
    AddPlaceRows();
    AddScaleRangeRow();
    TEEELinie::Add();
    TEEEIntDoppel::Add(DWText("udwanalogdisp.sanaspacing", "Teilung"),
                       DWText("udwanalogdisp.sanasubspacing", "Feinteilung"),
                       GetterOf<C>(&C::GetSpacing), SetterOf<C>(&C::SetSpacing),
                       GetterOf<C>(&C::GetSubspacing), SetterOf<C>(&C::SetSubspacing));
    TEEERealDoppel::Add(DWText("udwanalogdisp.sanathick", "Skalenstärke"),
                        DWText("udwanalogdisp.sanafine", "Fein"), GetterOf<C>(&C::GetThickness),
                        SetterOf<C>(&C::SetThickness), GetterOf<C>(&C::GetSubThickness),
                        SetterOf<C>(&C::SetSubThickness));
    TEEELinie::Add();
    // Kept so UpdateModeEditor can enable the row only when the mode has an output.
    SlideStepsRow =
        TEEEIntFeld::Add(DWText("udwanalogdisp.sanaslidesteps", "Schritte Schieber"),
                         GetterOf<C>(&C::GetSlideSpacing), SetterOf<C>(&C::SetSlideSpacing));
    AddAnimationRow(GetterOf<C>(&TDWAnimElement::GetShowAnim),
                    SetterOf<C>(&TDWAnimElement::SetShowAnim));
    TEEELinie::Add();
    AddFontRow(GetterOf<C>(&C::GetFont), SetterOf<C>(&C::SetFont));
    TEEEFarbe::Add(DWText("udwanalogdisp.sananeedlecol", "Zeigerfarbe"),
                   GetterOf<C>(&C::GetNeedleColor), SetterOf<C>(&C::SetNeedleColor));
    TEEEFarbe::Add(DWText("udwanalogdisp.sanascalecol", "Skalenfarbe"),
                   GetterOf<C>(&C::GetScaleColor), SetterOf<C>(&C::SetScaleColor));
    AddBckGndColorRow();
    TEEEFarbe::Add(DWText("udwanalogdisp.sanascalebckgnd", "Skalenhintergrund"),
                   GetterOf<C>(&C::GetScaleBckGndColor), SetterOf<C>(&C::SetScaleBckGndColor));
    AddFrameColorRow();
    AddFrameWidthRow();
    TEEELinie::Add();
    TEEEBeschreibung::Add(
        200, DWText("udwanalogdisp.sanadescr",
                    "Zeigt Zahlenwert, der sich aus der in Eingang definierten "
                    "Berechnungsvorschrift bestimmt, auf einer Analogskala an (Modus Eingang). "
                    "Alternativ kann das Instrument als Schieberegler konfiguriert werden (Modus "
                    "Augang) oder beides gemischt (Modus Ein- und Ausgang). Eingangswerte müssen "
                    "als Zahlenwert (\"F\") formatiert sein. \rBsp: Eingang \"#5\" führt mit "
                    "Befehl \"#5F12;\" zur Darstellung des Wertes \"12\" auf der Skala."));
    TEEELinie::Add();
    EndClassPage(ClassName);
}

void TDWAnalogDisp::Register()
{
    // Registers the class through RegisterInstrumentClass.
    RegisterInstrumentClass<TDWAnalogDisp>();
}
