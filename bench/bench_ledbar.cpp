// A flood of values into an LED bar: a worker thread delivers 100,000
// values within one second (1,000 every 10 ms), as a receiving thread
// would; the GUI thread runs its event loop meanwhile. The counter
// gui_busy_pct is the share of that second the GUI thread spent handling
// events (the posted updates and the repaints of a shown bar on the
// offscreen platform); events counts the updates it handled.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

#include "bench_app.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "elements/uDWControls.h"
#include "elements/uSheet.h"
#include "instruments/display/uDWMultiLED.h"

namespace
{

class EventCounter : public QObject
{
public:
    long Events = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Type(EvAsyncEventType))
            ++Events;
        return false;
    }
};

void BM_LedBarFlood(benchmark::State &state)
{
    BenchApp();
    QWidget host;
    host.resize(400, 200);
    TSheet::CreateFirstSheet(&host);
    host.show();
    auto *bar = new TDWMultiLED(CurrentSheet);
    bar->show();
    EventCounter counter;
    bar->installEventFilter(&counter);
    QApplication::processEvents();

    double busyShare = 0;
    long events = 0;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        counter.Events = 0;
        std::thread sender([&] {
            for (int burst = 0; burst < 100; ++burst) {
                for (int i = 0; i < 1000; ++i)
                    bar->ReceiveValue(burst * 1000 + i);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            done = true;
        });
        QElapsedTimer total;
        total.start();
        qint64 busyNs = 0;
        while (!done.load()) {
            QElapsedTimer t;
            t.start();
            QApplication::processEvents();
            busyNs += t.nsecsElapsed();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        sender.join();
        QApplication::processEvents();
        busyShare = 100.0 * double(busyNs) / double(total.nsecsElapsed());
        events = counter.Events;
    }
    state.counters["gui_busy_pct"] = busyShare;
    state.counters["events"] = double(events);
    bar->removeEventFilter(&counter);
    while (!SheetList.empty())
        delete SheetList.back();
    CurrentSheet = nullptr;
}
BENCHMARK(BM_LedBarFlood)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
