// The URL interface against a loopback HTTP/1.1 server that keeps its
// connections open:
// - frames per second posted, each as its own POST, one after the other on
//   the one kept-alive connection (the sender stays at most 50 frames ahead
//   of the server, so the queue of 100 never overflows);
// - how long a disconnect takes while a POST hangs on the server.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "../tests/test_http_server.h"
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

} // namespace
