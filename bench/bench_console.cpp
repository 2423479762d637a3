// The console instrument under a flood of lines.
//
// BM_ConsoleRefresh: one refresh that writes a full row queue (100 lines)
// into a view that already holds its 200 lines, so every new line also
// removes the oldest; busy% is that time as a share of the 400 ms refresh
// period.
//
// BM_ConsoleFlood: a producer thread hands 10,000 lines per second to the
// instrument for 10 s (as a receiving thread does) while the GUI thread runs
// the 400 ms refresh in its event loop. gui_busy% is the GUI thread's CPU
// time over the wall time; rss_growth_kB the growth of the resident memory.

#include "core/uLossFlags.h"
#include "instruments/display/uDWConsole.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <time.h>

namespace
{

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

long ResidentKb()
{
    std::ifstream f("/proc/self/status");
    std::string key;
    while (f >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            f >> kb;
            return kb;
        }
        f.ignore(1 << 16, '\n');
    }
    return 0;
}

void BM_ConsoleRefresh(benchmark::State &state)
{
    QWidget host;
    auto *c = new TDWConsole(&host);
    c->CompiledOk = true;
    c->SetOrdinal(true);
    c->SetTimestamp(true);
    const std::string text = "Messwert Kanal 5: 12.345 V, Status bereit";
    for (int i = 0; i < 3; ++i) { // fill the view to its 200 lines
        for (int k = 0; k < 100; ++k)
            c->ReceiveString(text);
        c->Refresh();
    }
    double spent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int k = 0; k < 100; ++k)
            c->ReceiveString(text);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        c->Refresh();
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["lines/refresh"] = 100;
    state.counters["busy%"] = 100.0 * spent / static_cast<double>(state.iterations()) / 0.4;
}
BENCHMARK(BM_ConsoleRefresh)->Unit(benchmark::kMicrosecond);

void BM_ConsoleFlood(benchmark::State &state)
{
    const int linesPerSecond = static_cast<int>(state.range(0));
    const int seconds = 10;
    for (auto _ : state) {
        QWidget host;
        auto *c = new TDWConsole(&host);
        c->CompiledOk = true;
        c->SetOrdinal(true);
        c->SetTimestamp(true);
        LossFlags.Reset();
        const long rssBefore = ResidentKb();

        std::atomic<bool> done{false};
        std::thread producer([&] {
            const auto start = std::chrono::steady_clock::now();
            long sent = 0;
            const std::string text = "Messwert Kanal 5: 12.345 V, Status bereit";
            for (;;) {
                const auto now = std::chrono::steady_clock::now();
                const double elapsed = std::chrono::duration<double>(now - start).count();
                if (elapsed >= seconds)
                    break;
                const long due = static_cast<long>(elapsed * linesPerSecond);
                for (; sent < due; ++sent)
                    c->ReceiveString(text);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            done.store(true);
        });

        QTimer refresh;
        QObject::connect(&refresh, &QTimer::timeout, [c] { c->Refresh(); });
        refresh.start(400);
        const double cpu0 = ThreadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        while (!done.load()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        producer.join();
        c->Refresh();
        const double cpu = ThreadCpuSeconds() - cpu0;
        const double wallSeconds = static_cast<double>(wall.elapsed()) / 1000.0;
        state.SetIterationTime(wallSeconds);
        state.counters["gui_busy%"] = 100.0 * cpu / wallSeconds;
        state.counters["rss_growth_kB"] = static_cast<double>(ResidentKb() - rssBefore);
        state.counters["recv_loss"] = LossFlags.RecvLoss.load() ? 1 : 0;
    }
}
BENCHMARK(BM_ConsoleFlood)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
