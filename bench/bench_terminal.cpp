// Received number frames per second through the channel hub, with 0, 1 and
// 10 readers whose input is "#1*2", and with 4 threads feeding at once. The
// readers run the expression engine the way input compilation sets it up:
// the compiled program, the interpreter, the result stored under the
// instrument's own spin lock. The counter allocs/frame counts heap
// allocations per processed frame (this program's allocation functions
// count them).

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/uLists.h"
#include "core/uTerminal.h"
#include "expression/uInterpreter.h"
#include "expression/uLexer.h"
#include "expression/uParser.h"

namespace
{
std::atomic<long> Allocations{0};
} // namespace

void *operator new(std::size_t n)
{
    Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{

// A reader instrument as far as the hub's evaluation is concerned.
struct TBenchReader {
    TTokenList Tokens;
    TProgram Program;
    TIntList InputChannels;
    std::atomic<int> ValueLock{0};
    double Value = 0;
};

void Calculate(TDWElement *element)
{
    auto *r = reinterpret_cast<TBenchReader *>(element);
    TInterpreter::CalcProgram = &r->Program;
    TInterpreter::CalcAns = r->Value;
    TInterpreter::Interprete();
    int expected = 0;
    while (!r->ValueLock.compare_exchange_weak(expected, 1, std::memory_order_acquire))
        expected = 0;
    r->Value = TInterpreter::CalcResult;
    r->ValueLock.store(0, std::memory_order_release);
}

std::vector<TBenchReader *> &Readers()
{
    static std::vector<TBenchReader *> readers;
    return readers;
}

void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    InitExpressionEngine();
    SetChannelValueSource(&Terminal.Channels[0].Value, sizeof(TKanal));
    HubHooks.Calculate = Calculate;
    for (int i = 0; i < 10; ++i) {
        auto *r = new TBenchReader;
        TLexer::LexSource = "#1*2";
        TLexer::LexTokens = &r->Tokens;
        TLexer::LexInputChannels = &r->InputChannels;
        TLexer::Tokenize();
        TParser::ParseTokens = &r->Tokens;
        TParser::ParseProgram = &r->Program;
        if (!TLexer::LexDone)
            std::abort();
        TParser::Parse();
        if (!TParser::ParseOk)
            std::abort();
        Readers().push_back(r);
    }
}

void UseReaders(int n)
{
    Terminal.ClearReaders();
    for (int i = 0; i < n; ++i)
        Terminal.AddReader(1,
                           reinterpret_cast<TDWElement *>(Readers()[static_cast<std::size_t>(i)]));
}

const std::vector<std::string> &Frames()
{
    static const std::vector<std::string> frames = {
        "#1F12,5;", "#1F-3;", "#1F0.001;", "#1F42;", "#1F1E3;", "#1F7,25;", "#1F99;", "#1F123456;"};
    return frames;
}

void BM_ProcessCommand(benchmark::State &state)
{
    if (state.thread_index() == 0) {
        Setup();
        UseReaders(static_cast<int>(state.range(0)));
    }
    const auto &frames = Frames();
    std::size_t i = static_cast<std::size_t>(state.thread_index());
    const long allocBefore = Allocations.load();
    for (auto _ : state) {
        bool ok = false;
        Terminal.ProcessCommand(frames[i++ & 7], nullptr, true, ok);
        benchmark::DoNotOptimize(ok);
    }
    const long allocs = Allocations.load() - allocBefore;
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (state.thread_index() == 0)
        state.counters["allocs/frame"] =
            static_cast<double>(allocs) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_ProcessCommand)->ArgName("readers")->Arg(0)->Arg(1)->Arg(10);
BENCHMARK(BM_ProcessCommand)->ArgName("readers")->Arg(1)->Threads(4)->UseRealTime();

} // namespace
