// The URL interface against a loopback HTTP/1.1 server that keeps its
// connections open:
// - frames per second posted, each as its own POST, one after the other on
//   the one kept-alive connection (the sender stays at most 50 frames ahead
//   of the server, so the queue of 100 never overflows);
// - how long a disconnect takes while a POST hangs on the server;
// - how long past its timeout a POST that hangs on the server runs before it
//   is cut and the next one is on the server, on the program's own clock
//   (the deadline its watchdog was armed with): 50 ms and the floor of 100 ms
//   that a timeout of 0 gives.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "../tests/test_http_server.h"
#include "core/uTickCounter.h"
#include "interfaces/uURLPort.h"

namespace
{

void WaitFor(const std::function<bool()> &cond)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!cond() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

void BM_UrlPostFrames(benchmark::State &state)
{
    TestHttpServer server([](const TestHttpServer::Request &) {
        return TestHttpServer::Response{200, "", 0};
    });
    auto *port = TURLPort::PortCreate();
    port->Url = server.Url();
    port->Connect();
    if (!port->Connected.load()) {
        state.SkipWithError("probe failed");
        delete port;
        return;
    }
    port->StartReceive();
    const int frames = static_cast<int>(state.range(0));
    std::size_t sent = server.RequestCount();
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            port->Send("#5F" + std::to_string(i) + ";");
            ++sent;
            if (i % 50 == 49)
                WaitFor([&] { return server.RequestCount() + 10 >= sent; });
        }
        WaitFor([&] { return server.RequestCount() >= sent; });
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["connections"] = server.Connections();
    delete port;
}
BENCHMARK(BM_UrlPostFrames)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UrlDisconnectDuringHangingPost(benchmark::State &state)
{
    std::atomic<int> posts{0};
    TestHttpServer server([&](const TestHttpServer::Request &r) {
        if (r.Method != "POST")
            return TestHttpServer::Response{200, "", 0};
        ++posts;
        return TestHttpServer::Response{200, "", 60000};
    });
    auto *port = TURLPort::PortCreate();
    port->Url = server.Url();
    for (auto _ : state) {
        port->Connect();
        port->StartReceive();
        const int before = posts.load();
        port->Send("#5F1;");
        WaitFor([&] { return posts.load() > before; });
        const auto t0 = std::chrono::steady_clock::now();
        port->Disconnect();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    delete port;
}
BENCHMARK(BM_UrlDisconnectDuringHangingPost)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_UrlPostCutAfterItsTimeout(benchmark::State &state)
{
    std::mutex m;
    TTimeoutThread *watchdog = nullptr;
    std::int64_t lastDeadline = 0, arrival = 0;
    int posts = 0;
    TestHttpServer server([&](const TestHttpServer::Request &r) {
        if (r.Method != "POST")
            return TestHttpServer::Response{200, "", 0};
        std::lock_guard<std::mutex> g(m);
        arrival = TickCounter.GetTickCount64();
        ++posts;
        return TestHttpServer::Response{200, "", 3000};
    });
    auto *port = TURLPort::PortCreate();
    port->Url = server.Url();
    port->SetTimeout(static_cast<int>(state.range(0)));
    port->Connect();
    if (!port->Connected.load()) {
        state.SkipWithError("probe failed");
        delete port;
        return;
    }
    {
        std::lock_guard<std::mutex> g(m);
        watchdog = port->Watchdog;
    }
    port->StartReceive();
    auto postsSeen = [&] {
        std::lock_guard<std::mutex> g(m);
        return posts;
    };
    // The first POST hangs; each iteration's POST arrives once the one
    // before it was cut.
    port->Send("#5F0;");
    WaitFor([&] { return postsSeen() == 1; });
    for (auto _ : state) {
        int before = 0;
        {
            std::lock_guard<std::mutex> g(m);
            before = posts;
            lastDeadline = watchdog->Deadline.load();
        }
        port->Send("#5F1;");
        WaitFor([&] { return postsSeen() > before; });
        std::lock_guard<std::mutex> g(m);
        state.SetIterationTime(static_cast<double>(arrival - lastDeadline) / 1000.0);
    }
    {
        std::lock_guard<std::mutex> g(m);
        watchdog = nullptr;
    }
    port->Disconnect();
    delete port;
}
BENCHMARK(BM_UrlPostCutAfterItsTimeout)
    ->Arg(50)
    ->Arg(0)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
