// XY chart with 10 curves held at their limit of 100,000 points each, X
// jumping between pixel columns on every point (the case that froze the GUI
// while each refresh handed every point to the chart component):
// - XYRefresh: one 400 ms refresh with 400 new X values (400 points on each
//   of the 10 curves): the refresh, the new segments drawn onto the plot
//   picture and, with paint = 1, the paint of the whole 800 x 500 instrument
//   into an offscreen image. Target: under 2 ms. The curves stay between
//   90,000 and 100,000 points (refilled while the timer is paused) so no
//   refresh drops points; a drop costs a full redraw, measured below.
// - XYFullRedraw: the whole plot picture drawn again, as after a zoom, pan,
//   resize or a drop of the oldest points. Target: under 250 ms.
// - XYMemory: bytes per point held, measured by the allocator while 10
//   curves fill to their limit (counter bytes_per_point). Target: under 40.
// Patterns: sweep (X runs up in steps of 4 pixels and jumps back, Y a
// slow wave), mux (X cycles through 8 positions across the plot, each with
// its own slowly moving Y) and random (X and Y anywhere: every segment
// crosses much of the plot, the worst case).

#include <benchmark/benchmark.h>

#include "bench_app.h"

#include "elements/uDrawHelpers.h"
#include "instruments/chart/uDWXYChart.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <malloc.h>

#include <cmath>
#include <memory>
#include <random>

namespace
{

constexpr int Curves = 10;
enum TPattern { pSweep, pMux, pRandom };

struct Source {
    TPattern Pattern;
    long long N = 0;
    std::mt19937 Rng{7};
    std::uniform_real_distribution<double> U{0.0, 1.0};

    // The next X and the Y of each curve.
    double Next(double *y)
    {
        const long long i = N++;
        double x = 0;
        switch (Pattern) {
        case pSweep:
            x = (i % 200) * 0.1; // 200 steps over 0..20
            break;
        case pMux:
            x = 1.25 + (i % 8) * 2.5;
            break;
        case pRandom:
            x = U(Rng) * 20;
            break;
        }
        for (int c = 0; c < Curves; ++c)
            y[c] =
                Pattern == pRandom ? U(Rng) * 10 : 5 + 4 * std::sin(i * 0.0007 + c + (i % 8) * 0.3);
        return x;
    }
};

struct Fixture {
    QWidget Host;
    TDWXYChart *Chart;
    Source Src;

    explicit Fixture(TPattern p) : Src{p}
    {
        Host.resize(800, 500);
        Chart = new TDWXYChart(&Host);
        Chart->resize(800, 500);
        Chart->SetCurveQty(Curves);
    }

    void Fill(std::size_t points)
    {
        double y[Curves];
        for (TCurvePoints &c : Chart->View->Points)
            c.Clear();
        for (std::size_t k = 0; k < points; ++k) {
            const double x = Src.Next(y);
            for (int c = 0; c < Curves; ++c)
                Chart->View->Points[c].Append(x, y[c]);
        }
        Chart->View->CurvesChanged();
        Chart->View->DrawCurves();
    }

    void Queue(int rows)
    {
        double row[Curves + 2];
        for (int r = 0; r < rows; ++r) {
            row[0] = Src.Next(row + 1);
            row[Curves + 1] = 0; // a point, not a marker
            Chart->PointBuffer.Put(std::span<const double>(row, Curves + 2));
        }
    }
};

void BM_XYRefresh(benchmark::State &state)
{
    BenchApp();
    const auto pattern = static_cast<TPattern>(state.range(0));
    const bool paint = state.range(1) != 0;
    constexpr int rows = 400;
    constexpr std::size_t low = 90000;
    Fixture f(pattern);
    f.Fill(low);
    QImage image(800, 500, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (f.Chart->View->Points[0].size() + rows > TCurvePoints::MaxPoints) {
            state.PauseTiming();
            f.Fill(low);
            state.ResumeTiming();
        }
        f.Queue(rows);
        f.Chart->Refresh();
        f.Chart->View->DrawCurves();
        if (paint) {
            QPainter p(&image);
            f.Chart->render(&p);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["points_held"] = static_cast<double>(f.Chart->View->Points[0].size() * Curves);
}

void BM_XYFullRedraw(benchmark::State &state)
{
    BenchApp();
    Fixture f(static_cast<TPattern>(state.range(0)));
    f.Fill(TCurvePoints::MaxPoints);
    for (auto _ : state) {
        f.Chart->View->AxesChanged(); // as a zoom, pan or resize does
        f.Chart->View->DrawCurves();
        benchmark::DoNotOptimize(f.Chart->View->CurvePicture().constBits());
    }
    state.counters["points_held"] = static_cast<double>(f.Chart->View->Points[0].size() * Curves);
}

std::size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void BM_XYMemory(benchmark::State &state)
{
    BenchApp();
    double perPoint = 0;
    for (auto _ : state) {
        Fixture f(pSweep);
        f.Fill(0);
        const std::size_t before = HeapInUse();
        // 150,000 X values: every curve reaches its limit and drops.
        for (int refresh = 0; refresh < 375; ++refresh) {
            f.Queue(400);
            f.Chart->Refresh();
        }
        f.Chart->View->DrawCurves();
        const std::size_t after = HeapInUse();
        std::size_t held = 0;
        for (const TCurvePoints &c : f.Chart->View->Points)
            held += c.size();
        perPoint = static_cast<double>(after - before) / static_cast<double>(held);
    }
    state.counters["bytes_per_point"] = perPoint;
}

} // namespace

BENCHMARK(BM_XYRefresh)
    ->ArgsProduct({{pSweep, pMux, pRandom}, {0, 1}})
    ->ArgNames({"pattern", "paint"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XYFullRedraw)
    ->ArgsProduct({{pSweep, pMux, pRandom}})
    ->ArgNames({"pattern"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XYMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
