#pragma once
// The XY chart: every new value of its X input adds one point to each curve
// in use, with the values its Y inputs hold at that moment (the Y inputs
// only store what they receive). Points are queued on the receiving thread
// and appended by the 400 ms refresh; each curve keeps at most 100,000
// points, dropping the oldest 5,000 when full, until "clear", "reset" or the
// value reset empties it.
//
// Threads: ReceiveValue and the queueing part of the control words run on
// the receiving thread under the hub's receive lock; they write PointBuffer
// (own lock). The queue's row width changes only under the receive lock.
// "clear" and "reset" put a marker row into the queue, so points that
// arrive after the word survive it. Everything else runs on the GUI thread.

#include "core/uBuffers.h"
#include "instruments/chart/uDWChartBase.h"

class TDWXYChart : public TDWChartBase
{
    Q_OBJECT
public:
    explicit TDWXYChart(QWidget *owner);
    ~TDWXYChart() override;

    double ScaleXMin = 0, ScaleXMax = 20;
    // Rows: x, the curve values, and a last column telling a point (0) from
    // a "clear" (1) or "reset" (2) marker.
    TRealArrayBuffer PointBuffer{1000, 3};
    // Y inputs of curves 1..10 at 0..9.
    std::array<TDWElement *, MaxCurves> CurveInputs{};

    TDWElement *CurveInput(int i) const override;
    TClassKeys &Keys() const override { return ClassKeys; }

    void ReceiveValue(double x) override;
    void Refresh() override;
    void ResetToInit() override;
    void ShowCompileState() override;
    TEEListing *GetEditorListing() override;

    void SetXRange(double a, double b);
    double GetScaleXMin() const { return ScaleXMin; }
    void SetScaleXMin(double v) { MoveXRange(MoveRangeMin, v); }
    double GetScaleXMax() const { return ScaleXMax; }
    void SetScaleXMax(double v) { MoveXRange(MoveRangeMax, v); }

    static constexpr const char *ClassName = "TDWXYChart";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;
    static TClassKeys ClassKeys;

protected:
    void BeforePost(TChartCommand cmd) override;
    void DoCommand(TChartCommand cmd, double value) override;
    void MoveXRange(TRangeMove move, double v) override;
    void ApplyCurveQty() override;
    bool YMarksFollowRange() const override { return false; }

private:
    void PutRow(double flag);
};
