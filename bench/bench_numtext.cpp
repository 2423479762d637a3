// Throughput of the number-text conversions used on every received and sent
// frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/uNumText.h"

namespace
{

const std::vector<double> &Values()
{
    // Built once, on the first call, and shared by every iteration; the values mix fractions, very
    // large and very small magnitudes, and results that do not come out exact.
    static const std::vector<double> v = {12.5,    -2.5,   0.1 + 0.2, 1.0 / 3, 999999999999999.9,
                                          -2.5e20, 9.9e-6, 100,       3.14159, 1234.5678};
    return v;
}

const std::vector<std::string> &Texts()
{
    // The texts use both decimal separators, exponents in both cases, and one with two points, so
    // the parse runs on mixed input.
    static const std::vector<std::string> t = {
        "12,5", "12.5",    "-3,5",  "1e3",    "1,5E-3", "0.333333333333333",
        "100",  "-2.5E20", "1.2.3", "3,14159"};
    return t;
}

void BM_FloatToStrLocal(benchmark::State &state)
{
    const auto &values = Values();
    std::size_t i = 0;
    for (auto _ : state) {
        std::string s = FloatToStrLocal(values[i]);
        benchmark::DoNotOptimize(s);
        // Wraps after the last entry, so the iterations cycle through the values in turn.
        if (++i == values.size())
            i = 0;
    }
    // One conversion per iteration, so the report shows conversions per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloatToStrLocal);

void BM_StrToFloatChk(benchmark::State &state)
{
    const auto &texts = Texts();
    std::size_t i = 0;
    for (auto _ : state) {
        bool ok = false;
        double v = StrToFloatChk(texts[i], ok);
        benchmark::DoNotOptimize(v);
        // The flag is kept as well, so the check is not optimised away with it.
        benchmark::DoNotOptimize(ok);
        if (++i == texts.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrToFloatChk);

} // namespace
