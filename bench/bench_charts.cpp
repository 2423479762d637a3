// Time chart refresh and paint: 1, 5 and 10 curves holding 1,000, 10,000 and
// 95,000 points each. Every iteration queues one refresh's new samples (two
// rows, as a 0.2 s dutycycle gives per 400 ms refresh), runs the refresh
// that appends them and, for RefreshPaint, paints the whole instrument into
// an offscreen raster image of 800 x 500 pixels (the new segments drawn onto
// the plot picture). Target: 10 curves near their limit of 100,000 points
// refresh and paint in under 50 ms. ChartAppend runs the refresh and the
// drawing of the new segments for 10 curves with 2 to 2,000 new rows per
// refresh beside 1,000 or 90,000 points held (below the 100,000 at which
// the oldest are dropped): its time follows the new rows, not the points
// held. ChartFullRedraw draws the whole plot picture again (a window jump,
// zoom or resize).

#include <benchmark/benchmark.h>

#include "bench_app.h"

#include "elements/uDrawHelpers.h"
#include "instruments/chart/uDWTimeChart.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

namespace
{

struct Fixture {
    QWidget Host;
    TDWTimeChart *Chart;
    double NextX = 20;

    Fixture(int curves, int points)
    {
        Host.resize(800, 500);
        Chart = new TDWTimeChart(&Host);
        Chart->resize(800, 500);
        Chart->SetCurveQty(curves);
        Fill(curves, points);
    }

    void Fill(int curves, int points)
    {
        for (int c = 0; c < curves; ++c) {
            TCurvePoints &p = Chart->View->Points[c];
            p.Clear();
            for (int i = 0; i < points; ++i) {
                const double x = 20.0 * i / points;
                p.Append(x, 5 + 4 * std::sin(x * (c + 1)));
            }
        }
        Chart->View->CurvesChanged();
        Chart->View->DrawCurves();
        NextX = 20;
    }

    void QueueSamples(int curves, int rows = 2)
    {
        double row[TDWChartBase::MaxCurves + 1];
        for (int r = 0; r < rows; ++r) {
            row[0] = NextX;
            NextX += 0.0001;
            for (int c = 1; c <= curves; ++c)
                row[c] = 5;
            Chart->SampleBuffer.Put(std::span<const double>(row, curves + 1));
        }
    }
};

void Run(benchmark::State &state, bool paint)
{
    BenchApp();
    const int curves = static_cast<int>(state.range(0));
    const int points = static_cast<int>(state.range(1));
    Fixture f(curves, points);
    QImage image(800, 500, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (f.Chart->View->Points[0].size() + 2 > TCurvePoints::MaxPoints) {
            state.PauseTiming();
            f.Fill(curves, points);
            state.ResumeTiming();
        }
        f.QueueSamples(curves);
        f.Chart->Refresh();
        if (paint) {
            QPainter p(&image);
            f.Chart->render(&p);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["points"] = points;
}

void BM_ChartRefresh(benchmark::State &state)
{
    Run(state, false);
}

void BM_ChartRefreshPaint(benchmark::State &state)
{
    Run(state, true);
}

void BM_ChartAppend(benchmark::State &state)
{
    BenchApp();
    constexpr int curves = 10;
    const int points = static_cast<int>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    Fixture f(curves, points);
    for (auto _ : state) {
        f.QueueSamples(curves, rows);
        f.Chart->Refresh();
        f.Chart->View->DrawCurves();
        // Hold the curve near its size so every iteration sees about the same.
        if (f.Chart->View->Points[0].size() > std::size_t(points) + 8000) {
            state.PauseTiming();
            f.Fill(curves, points);
            state.ResumeTiming();
        }
    }
    state.counters["points"] = points;
    state.counters["rows"] = rows;
}

// The whole plot picture drawn again, as after a window jump, zoom or resize.
void BM_ChartFullRedraw(benchmark::State &state)
{
    BenchApp();
    const int curves = static_cast<int>(state.range(0));
    const int points = static_cast<int>(state.range(1));
    Fixture f(curves, points);
    for (auto _ : state) {
        f.Chart->View->AxesChanged();
        f.Chart->View->DrawCurves();
        benchmark::DoNotOptimize(f.Chart->View->CurvePicture().constBits());
    }
    state.counters["points"] = points;
}

void Sizes(benchmark::internal::Benchmark *b)
{
    for (int curves : {1, 5, 10})
        for (int points : {1000, 10000, 95000})
            b->Args({curves, points});
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ChartRefresh)->Apply(Sizes);
BENCHMARK(BM_ChartRefreshPaint)->Apply(Sizes);
BENCHMARK(BM_ChartFullRedraw)->Apply(Sizes);
BENCHMARK(BM_ChartAppend)
    ->ArgsProduct({{1000, 90000}, {2, 20, 200, 2000}})
    ->Unit(benchmark::kMicrosecond);
