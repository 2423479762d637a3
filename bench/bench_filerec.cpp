// Rows per second the file recorder writes: one refresh takes the queued
// rows (101 at most), forms their lines (csv, row number, relative time, 10
// columns of numbers) and writes them to a real file in a temporary folder.
#include <benchmark/benchmark.h>

#include "core/uBuffers.h"
#include "instruments/control/filerec/uRecordWriter.h"

#include <QTemporaryDir>

#include <cstdint>
#include <string>

namespace
{

constexpr int Columns = 10;
constexpr int RowsPerRefresh = 101;

void BM_FileRecWriteCsv10(benchmark::State &state)
{
    QTemporaryDir dir;
    TRecordFile file;
    if (!dir.isValid() || !file.Open(dir.filePath(QStringLiteral("rec.csv")).toStdString(), true)) {
        state.SkipWithError("no file");
        return;
    }
    TKombiArrayExtendBuffer rows(10, Columns + 1);
    rows.Limit = 100;
    const TRecordFormat format{true, true, rtmRelative, true, Columns};
    std::int64_t counter = 0;
    double t = 0;
    std::string text;
    for (auto _ : state) {
        state.PauseTiming();
        for (int r = 0; r < RowsPerRefresh; ++r) {
            auto row = rows.BeginRow();
            t += 3.7;
            row.SetDouble(0, t);
            for (int c = 1; c <= Columns; ++c)
                row.SetDouble(c, 1000.0 / (c + r) + c * 0.125);
        }
        state.ResumeTiming();
        text.clear();
        if (rows.SwapBuffers())
            while (rows.NextRow())
                AppendRecordLine(text, rows, ++counter, format);
        if (!file.Write(text)) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * RowsPerRefresh);
    if (!file.Close())
        state.SkipWithError("close failed");
}
BENCHMARK(BM_FileRecWriteCsv10)->Unit(benchmark::kMicrosecond);

} // namespace
