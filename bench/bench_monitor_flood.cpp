// How busy the GUI thread is while a flood arrives on a monitored interface:
// a UDP peer on 127.0.0.1 sends, every millisecond, one datagram with 100
// number frames (100,000 frames per second) and one with 10 console lines
// (10,000 lines per second) to a TUDPPort that the traffic monitor watches.
// The terminal and console pages are shown (offscreen), the console displays
// and records to a file in a temporary folder, one reader takes channel 1.
//
// Counters:
// - gui_busy_pct: CPU time of the GUI thread over wall time while the event
//   loop runs (the loop sleeps in poll when idle, so this is its busy share);
// - gui_delay_max_ms: the longest a 10 ms timer on the GUI thread came late;
// - frames_per_s, lines_per_s: what the sender managed to send;
// - handed_per_s: frames the hub handed to the reader of channel 1;
// - rss_growth_mb: growth of the resident memory over the run.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include "core/uHubHooks.h"
#include "core/uTerminal.h"
#include "files/uPaths.h"
#include "interfaces/monitor/uCons.h"
#include "interfaces/monitor/uTerm.h"
#include "interfaces/uDWPort.h"
#include "interfaces/uSockets.h"
#include "interfaces/uUDPPort.h"

namespace
{

std::atomic<long> Handed{0};

void CountNumber(TDWElement *)
{
    Handed.fetch_add(1, std::memory_order_relaxed);
}

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

long ResidentBytes()
{
    long pages = 0, resident = 0;
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(f);
    return resident * sysconf(_SC_PAGESIZE);
}

// range(0): seconds of flood.
void BM_MonitorAndConsoleFlood(benchmark::State &state)
{
    const int seconds = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    ProjectDir = dir.path().toStdString() + "/";

    HubHooks.Calculate = CountNumber;
    Terminal.ClearReaders();
    Terminal.AddReader(1, reinterpret_cast<TDWElement *>(&Handed));
    TDWPort::FreeAll();

    TTerminalSheet termSheet(nullptr);
    termSheet.resize(1200, 700);
    termSheet.show();
    TTerm term(&termSheet);
    term.Install();
    term.Active = true;
    TConsoleSheet consSheet(nullptr);
    consSheet.resize(800, 500);
    consSheet.show();
    TCons cons(&consSheet);
    cons.Install();
    cons.RecFileName = "flood.txt";
    cons.SetActive(true);
    cons.SetRecActive(true);

    TUdpSocket peer;
    peer.Bind("127.0.0.1", "0");
    TUDPPort *port = TUDPPort::PortCreate();
    port->Ip = std::string("127.0.0.1");
    port->Port = std::string("0");
    port->ClientIp = std::string("127.0.0.1");
    port->ClientPort = std::to_string(peer.LocalPort());
    TDWPort::SetMonitoredPort(1);
    Terminal.Connect();
    if (!Terminal.Connected.load() || !port->Connected.load()) {
        state.SkipWithError("the UDP interface did not open");
        return;
    }
    peer.SetPeer("127.0.0.1", std::to_string(port->Thread->Socket.LocalPort()));

    std::string frames;
    for (int i = 0; i < 100; ++i)
        frames += "#1F" + std::to_string(100 + i) + ";";
    std::string lines;
    for (int i = 0; i < 10; ++i)
        lines += "#0SZeile " + std::to_string(i) + "\\n;";

    for (auto _ : state) {
        const long rssBefore = ResidentBytes();
        const long handedBefore = Handed.load();
        std::atomic<bool> stop{false};
        std::atomic<long> sentFrames{0}, sentLines{0};
        std::thread sender([&] {
            auto next = std::chrono::steady_clock::now();
            while (!stop.load()) {
                if (peer.SendText(frames))
                    sentFrames += 100;
                if (peer.SendText(lines))
                    sentLines += 10;
                next += std::chrono::milliseconds(1);
                std::this_thread::sleep_until(next);
            }
        });

        double maxDelayMs = 0;
        QElapsedTimer sinceTick;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(10);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const double late = static_cast<double>(sinceTick.nsecsElapsed()) * 1e-6 - 10.0;
            maxDelayMs = std::max(maxDelayMs, late);
            sinceTick.restart();
        });

        const double cpu0 = ThreadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        sinceTick.start();
        probe.start();
        QTimer::singleShot(seconds * 1000, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        probe.stop();
        const double busy = ThreadCpuSeconds() - cpu0;
        const double elapsed = static_cast<double>(wall.nsecsElapsed()) * 1e-9;
        stop = true;
        sender.join();

        state.SetIterationTime(elapsed);
        state.counters["gui_busy_pct"] = 100.0 * busy / elapsed;
        state.counters["gui_delay_max_ms"] = maxDelayMs;
        state.counters["frames_per_s"] = static_cast<double>(sentFrames.load()) / elapsed;
        state.counters["handed_per_s"] =
            static_cast<double>(Handed.load() - handedBefore) / elapsed;
        state.counters["lines_per_s"] = static_cast<double>(sentLines.load()) / elapsed;
        state.counters["rss_growth_mb"] =
            static_cast<double>(ResidentBytes() - rssBefore) / (1024.0 * 1024.0);
    }
    Terminal.Disconnect();
    TDWPort::FreeAll();
    Terminal.ClearReaders();
}

BENCHMARK(BM_MonitorAndConsoleFlood)
    ->ArgName("seconds")
    ->Arg(5)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
