// Repaint time of the gauge instruments: one analog display (mode inOut,
// needle and knob) and one bar graph (glow of lit and dark
// steps, half lit), each at its default size and at 800 x 400. One
// iteration is one repaint of the instrument's painter as the screen gets
// it: the picture drawn into the off-screen bitmap and copied out (the
// painter's paint event rendered into an image), with the needle or the bar
// moved before each repaint. "whole" renders the instrument with its frame
// and labels. The counts cases repaint a 1200-pixel analog display with
// spacings below and above its scale's pixels. Run it off screen:
// QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include "bench_app.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <memory>

#include "elements/uDrawHelpers.h"
#include "instruments/display/gauge/uDWAnalogDisp.h"
#include "instruments/display/gauge/uDWBargraph.h"

namespace
{

QWidget *Host()
{
    (void)BenchApp();
    static QWidget *host = [] {
        auto *h = new QWidget;
        h->resize(1000, 600);
        h->show();
        return h;
    }();
    return host;
}

// Repaints `w` into an image of its size, `step` moving the value first.
template <class Step> void Repaint(benchmark::State &state, QWidget *w, Step step)
{
    QImage target(w->size(), QImage::Format_RGB32);
    int i = 0;
    for (auto _ : state) {
        step(i++);
        w->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["w"] = w->width();
    state.counters["h"] = w->height();
}

QSize SizeOf(const benchmark::State &state, QSize defaultSize)
{
    return state.range(0) == 0 ? defaultSize : QSize(800, 400);
}

void BM_AnalogDisp(benchmark::State &state)
{
    auto a = std::make_unique<TDWAnalogDisp>(Host());
    a->SetMode(TDWGauge::gmInOut);
    a->resize(SizeOf(state, QSize(200, 40)));
    a->PanelResize(a.get());
    a->Painter->SetPosition(0.35);
    QWidget *target = state.range(1) ? static_cast<QWidget *>(a.get()) : a->Painter;
    Repaint(state, target, [&](int i) { a->Painter->SetNeedlePosition((i % 100) / 100.0); });
}

void BM_Bargraph(benchmark::State &state)
{
    auto b = std::make_unique<TDWBargraph>(Host());
    b->SetEffectB(true);
    b->resize(SizeOf(state, QSize(50, 100)));
    b->PanelResize(b.get());
    QWidget *target = state.range(1) ? static_cast<QWidget *>(b.get()) : b->Painter;
    Repaint(state, target, [&](int i) { b->Painter->SetPosition(0.4 + (i % 3) / 10.0); });
}

// One analog display 1200 wide (a scale of 891 pixels between its end
// ticks) with the given spacing and subspacing and its scale labels shown:
// counts beyond the scale's pixels cost the pixels, never the count.
void BM_AnalogDispCounts(benchmark::State &state)
{
    auto a = std::make_unique<TDWAnalogDisp>(Host());
    a->SetScaleLabeling(true);
    a->resize(1200, a->height());
    a->PanelResize(a.get());
    a->SetSpacing(int(state.range(0)));
    a->SetSubspacing(int(state.range(1)));
    a->PanelResize(a.get());
    Repaint(state, a.get(), [&](int i) { a->Painter->SetNeedlePosition((i % 100) / 100.0); });
    state.counters["labels"] = double(a->MarkLabels.size());
}

} // namespace

// Arguments: size (0 default, 1 800 x 400), target (0 painter, 1 whole).
void Cases(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"800x400", "whole"});
    for (int whole : {0, 1})
        for (int large : {0, 1})
            b->Args({large, whole});
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_AnalogDisp)->Apply(Cases);
BENCHMARK(BM_Bargraph)->Apply(Cases);
BENCHMARK(BM_AnalogDispCounts)
    ->ArgNames({"spacing", "subspacing"})
    ->Args({4, 5})
    ->Args({1000, 5})
    ->Args({1500, 5})
    ->Args({2147483647, 2147483647})
    ->Unit(benchmark::kMicrosecond);
