#pragma once
// The bar graph: a number as a bar of equal steps, lit from the bottom
// (vertical) or from the left (horizontal). As an output the user drags the
// bar to a step and the step's value is sent when the mouse button is
// released; the instrument keeps the sent value as its own. A name line
// above the bar and two scale labels (minimum and maximum) beside or below
// it are optional.
//
// Threads: ReceiveValue runs on the thread that evaluates inputs and touches
// only the mode (an atomic), the value lock and the flags; everything else
// runs on the GUI thread.

#include "instruments/display/gauge/uBargraph.h"
#include "instruments/display/gauge/uDWGauge.h"

#include <QPointer>

#include <string>

class QLabel;
class TFLSet;
class TEEListing;

class TDWBargraph : public TDWGauge
{
    Q_OBJECT
public:
    explicit TDWBargraph(QWidget *owner);

    static constexpr TColor BackgroundFill = 0xA6A6A6;

    TBargraph *Painter = nullptr;
    QLabel *NameLabel = nullptr;
    QLabel *MinLabel = nullptr;
    QLabel *MaxLabel = nullptr;

    bool ShowName = false;
    bool ShowSource = false;
    bool ShowUnit = false;
    bool ShowMarks = false;

    int NameHeight = 0;
    int MarkHeight = 0;
    int MarksWidth = 0;
    int MarksBottom = 0;
    int MarksRight = 0;

    // Mode out ignores received numbers.
    void ReceiveValue(double v) override;
    void Refresh() override;
    void ResetToInit() override;
    void NameChanged() override { UpdateNameLine(); }
    void SourceChanged() override { UpdateNameLine(); }
    void PanelResize(QWidget *sender) override;
    TEEListing *GetEditorListing() override;

    // The painter's release: the position's value becomes the instrument's
    // value and is sent. Returns the send result.
    using TDWControl::Send;
    int Send(double position);

    void UpdateNameLine();
    void UpdateMarks();

    // Key accessors.
    bool GetShowName() const { return ShowName; }
    void SetShowName(bool b);
    bool GetShowSource() const { return ShowSource; }
    void SetShowSource(bool b);
    bool GetShowUnit() const { return ShowUnit; }
    void SetShowUnit(bool b);
    int GetMode() const;
    void SetMode(int m);
    int GetOrientation() const { return Painter->Vertical ? 1 : 0; }
    void SetOrientation(int o);
    bool GetShowMarks() const { return ShowMarks; }
    void SetShowMarks(bool b);
    int GetStepQty() const { return Painter->StepQty; }
    void SetStepQty(int n);
    int GetStepClearance() const { return Painter->StepClearance; }
    void SetStepClearance(int n);
    int GetMarginX() const { return Painter->MarginX; }
    void SetMarginX(int n);
    int GetMarginY() const { return Painter->MarginY; }
    void SetMarginY(int n);
    bool GetEffectA() const { return Painter->EffectA; }
    void SetEffectA(bool b);
    bool GetEffectB() const { return Painter->EffectB; }
    void SetEffectB(bool b);
    TColor GetScaleBckGndColor() const { return Painter->ScaleBckGndColor; }
    void SetScaleBckGndColor(TColor c);
    TColor GetLightColor() const { return Painter->LightColor; }
    void SetLightColor(TColor c);
    TColor GetDarkColor() const { return Painter->DarkColor; }
    void SetDarkColor(TColor c);

    // Class level.
    static constexpr const char *ClassName = "TDWBargraph";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;
    // Rows that follow the mode (empty while there is no page).
    static QPointer<QWidget> InputRow, OutputRow;

protected:
    void ScaleRangeChanged() override;
    void UnitChanged() override { UpdateNameLine(); }

private:
    // The name line comes or goes: the instrument grows or shrinks by its
    // height (not while a project loads); then the layout follows.
    void NameFlagChanged(bool &flag, bool b, bool other);
    void AfterLayoutChange();
    // Stores a painter value and repaints.
    template <class T> void SetPainter(T &field, T value);
    static void UpdateModeEditor(int mode);
};
