#pragma once
// The analog display: a number on a linear scale with a needle (mode in), a
// slider whose position is sent as a number when the mouse button is
// released over it (mode out), or both (mode inOut: the needle shows the
// received value, the knob the value sent last). Up to two text lines above
// the scale show the name, the input or output expression, the unit and the
// current number; optional labels show the scale values. When text lines
// come or go the instrument grows or shrinks so that the scale keeps its
// size (not while a project loads).
//
// Threads: ReceiveValue (the base operation) runs on the thread that
// evaluates inputs; everything else, sending included, on the GUI thread.

#include "instruments/display/gauge/uAnalogDisp.h"
#include "instruments/display/gauge/uDWGauge.h"

#include <QPointer>
#include <QSize>

#include <string>
#include <vector>

class QLabel;
class TFLSet;
class TEEListing;

class TDWAnalogDisp : public TDWGauge
{
    Q_OBJECT
public:
    explicit TDWAnalogDisp(QWidget *owner);

    static constexpr int MaxDecimal = 20;
    static constexpr TColor BackgroundFill = 0xF0F0F0;

    TAnalogDisp *Painter = nullptr;
    QLabel *NameLine = nullptr;
    QLabel *OutLine = nullptr;
    QLabel *InValueLabel = nullptr;
    QLabel *OutValueLabel = nullptr;
    // The scale value labels: one per division and one for minScale, or one
    // per pixel of the scale where the divisions outnumber its pixels.
    std::vector<QLabel *> MarkLabels;

    bool ShowName = false;
    bool ShowOutName = false;
    bool ShowSource = false;
    bool ShowOutSource = false;
    bool ShowUnit = false;
    bool ShowNumeric = false;
    bool ScaleLabeling = false;
    int Decimal = 2;
    bool FixedDecimal = false;

    int LinesHeight = 0;
    int MarkLabelHeight = 0;
    int MarkLabelWidth = 0;
    QSize KeptScaleSize;

    void Refresh() override;
    void ResetToInit() override;
    void NameChanged() override;
    void SourceChanged() override { NameChanged(); }
    void PanelResize(QWidget *sender) override;
    TEEListing *GetEditorListing() override;

    // The painter's release: the position's value becomes the output part's
    // value and is sent. Returns the send result.
    using TDWControl::Send;
    int Send(double position);

    // A number as this instrument shows it (decimals cut, never rounded);
    // with `unit` followed by the unit when that is shown.
    std::string NumberText(double x, bool unit) const;
    void UpdateLabels();
    void RebuildMarkLabels();

    // Key accessors.
    std::string GetOutDenom() const { return OutputPart->Denom; }
    void SetOutDenom(const std::string &s);
    bool GetShowName() const { return ShowName; }
    void SetShowName(bool b);
    bool GetShowOutName() const { return ShowOutName; }
    void SetShowOutName(bool b);
    bool GetShowSource() const { return ShowSource; }
    void SetShowSource(bool b);
    bool GetShowOutSource() const { return ShowOutSource; }
    void SetShowOutSource(bool b);
    bool GetShowUnit() const { return ShowUnit; }
    void SetShowUnit(bool b);
    int GetMode() const;
    void SetMode(int m);
    int GetOrientation() const { return Painter->Vertical ? 1 : 0; }
    void SetOrientation(int o);
    bool GetShowNumeric() const { return ShowNumeric; }
    void SetShowNumeric(bool b);
    bool GetScaleLabeling() const { return ScaleLabeling; }
    void SetScaleLabeling(bool b);
    int GetDecimal() const { return Decimal; }
    void SetDecimal(int d);
    bool GetFixedDecimal() const { return FixedDecimal; }
    void SetFixedDecimal(bool b);
    int GetSpacing() const { return Painter->Spacing; }
    void SetSpacing(int n);
    int GetSubspacing() const { return Painter->Subspacing; }
    void SetSubspacing(int n);
    double GetThickness() const { return Painter->Thickness; }
    void SetThickness(double t);
    double GetSubThickness() const { return Painter->SubThickness; }
    void SetSubThickness(double t);
    int GetSlideSpacing() const { return Painter->SlideSteps; }
    void SetSlideSpacing(int n);
    TDWFont GetFont() const { return FFont; }
    void SetFont(const TDWFont &f);
    TColor GetScaleBckGndColor() const { return Painter->ScaleBckGndColor; }
    void SetScaleBckGndColor(TColor c);
    TColor GetNeedleColor() const { return Painter->NeedleColor; }
    void SetNeedleColor(TColor c);
    TColor GetScaleColor() const { return Painter->ScaleColor; }
    void SetScaleColor(TColor c);

    // Class level.
    static constexpr const char *ClassName = "TDWAnalogDisp";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;
    // Rows that follow the mode (empty while there is no page).
    static QPointer<QWidget> NameRow, OutNameRow, InputRow, OutputRow, SlideStepsRow;

protected:
    void ScaleRangeChanged() override;
    void UnitChanged() override;

private:
    TDWFont FFont;
    int FLineHeight = 0; // text height of the line font

    std::string LineText(const std::string &name, bool showName, const char *sourceLead,
                         const std::string &source, bool showSource, bool showNameOrSource) const;
    void UpdateValueTexts();
    void ShowOutValue(double position);
    // Lays the mark labels out along a horizontal or a vertical scale.
    void LayoutMarks(int painterTop, int scaleStart, int scaleEnd);
    // The mark labels as the scale's length in pixels (FMarkSpan, from the
    // last layout) can show them: label k stands for division
    // MarkDivision(k), which is k unless the divisions outnumber the pixels.
    int MarkCount() const;
    int MarkDivision(int k) const;
    void FitMarkLabels();
    int FMarkSpan = 0;
    // Changes which text lines exist, keeping the scale's size.
    template <class F> void ChangeLines(F change);
    void RestoreScaleSize();
    void AfterBoundsChange();
    static void UpdateModeEditor(int mode);
};
