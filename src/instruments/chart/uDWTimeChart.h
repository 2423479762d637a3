#pragma once
// The time chart: up to 10 curves over time. Its own tick thread samples the
// chart's input and the curve inputs every dutycycle seconds while the hub is
// connected and queues one row per sample; the 400 ms refresh appends the
// queued rows to the curves (each keeps at most 100,000 points, dropping
// the oldest 5,000) and moves the time window on by whole widths. None of its inputs is a channel
// reader: they are evaluated only when sampled. The control input is a reader (see TDWChartBase).
//
// Threads: the tick thread runs Sample: it takes the receive lock once per
// input (Terminal.EvaluateLocked), puts the row into SampleBuffer (own lock)
// and advances the sample time under FTimeLock. The sampling settings
// (interval, date mode, curve count) are copied for it at stream start and
// while sampling is paused. Only the tick thread writes the sample time; the
// GUI thread asks for a reset, which the next sample carries out (until then
// the time reads 0). Everything else runs on the GUI thread. The tick thread
// is stopped and joined before the chart goes.

#include "core/uBuffers.h"
#include "core/uCompareTimer.h"
#include "instruments/chart/uDWChartBase.h"

#include <atomic>
#include <memory>
#include <mutex>

class TDWTimeChart : public TDWChartBase
{
    Q_OBJECT
public:
    explicit TDWTimeChart(QWidget *owner);
    ~TDWTimeChart() override;

    double Dutycycle = 0.2;
    bool UseTimeDate = false;
    double ScaleTMin = 0, ScaleTMax = 20;
    double WindowMin = 0, WindowMax = 20;
    double WindowWidth = 20;
    double DeferredShift = 0;
    double StartDateTime = 0; // epoch seconds of the window's origin in date mode
    TDoubleArrayBuffer SampleBuffer{100, 2};
    std::unique_ptr<TCompareTimer> SampleTimer;
    // Curve inputs 2..10 at 0..8.
    std::array<TDWElement *, MaxCurves - 1> CurveInputs{};

    TDWElement *CurveInput(int i) const override;
    TClassKeys &Keys() const override { return ClassKeys; }

    void Refresh() override;
    void StreamStart() override;
    void StreamStop() override;
    void ResetToInit() override;
    void ShowCompileState() override;
    void LangUpdate() override;
    [[nodiscard]] bool ShowsLangTexts() const override { return true; }
    TEEListing *GetEditorListing() override;

    // Tick thread.
    void Sample(std::int64_t elapsedMs);
    double SampleTime() const;
    void ResetCurves();
    void RestartTime();
    void SetTimeWindow(double min, double max);

    // Key accessors.
    double GetDutycycle() const { return Dutycycle; }
    void SetDutycycle(double v);
    bool GetUseTimeDate() const { return UseTimeDate; }
    void SetUseTimeDate(bool b);
    double GetScaleTMin() const { return ScaleTMin; }
    void SetScaleTMin(double v) { MoveXRange(MoveRangeMin, v); }
    double GetScaleTMax() const { return ScaleTMax; }
    void SetScaleTMax(double v) { MoveXRange(MoveRangeMax, v); }

    static constexpr const char *ClassName = "TDWTimeChart";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;
    static TClassKeys ClassKeys;

protected:
    void DoCommand(TChartCommand cmd, double value) override;
    void MoveXRange(TRangeMove move, double v) override;
    void ApplyCurveQty() override;

private:
    void ApplyTimeMode();
    // Reads the axis' date formats of the language in force; true when one
    // differs from what the view had.
    bool LoadDateFormats();
    // Sampling paused while the queue or the sampling settings change.
    template <class F> void Paused(F &&change);

    mutable std::mutex FTimeLock;
    double FSampleTime = 0;
    bool FResetTime = false;
    // Copies of the settings for the tick thread.
    std::atomic<int> FSampleQty{1};
    std::atomic<double> FSampleStep{0.2};
    std::atomic<bool> FSampleDate{false};
    std::vector<double> FSampleRow;
};
