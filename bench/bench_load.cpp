// Loading a project as the program does it: the started main window (sheet
// tabs, edit mode, progress window) reads a project file of n LEDs on one
// sheet (lying on one another beyond 22,201, all side by side, or all in
// one pile at one place), or of n sheets with one LED each, and shows it on
// its first sheet.
// The old project is cleared outside the measured time; BM_ClearLeds
// measures that clearing on its own (a new project after a large one, and
// the main window's end at exit). The progress window's fixed pause of
// 200 ms at the end of a load is part of every load's time.

#include <QApplication>

#include <benchmark/benchmark.h>

#include "bench_main_window.h"

#include "elements/uSheet.h"
#include "files/uFileLoad.h"
#include "files/uPaths.h"
#include "shell/uProjectCommands.h"

namespace
{

// One load per iteration, as the open command does it after the dialog.
void RunLoads(benchmark::State &state, long sheets, long ledsPerSheet,
              TLayout layout = TLayout::Stacked)
{
    StartMainWindow();
    const std::string file = WriteProject(sheets, ledsPerSheet, layout);
    for (auto _ : state) {
        state.PauseTiming();
        FileHandling->NewProject();
        state.ResumeTiming();
        const bool ok = FileHandling->LoadProjectFile(file);
        FileHandling->ShowLoadedProject();
        // What the load left for the event loop (the first paint, pictures
        // and raises asked for) runs before the user sees the sheet.
        QApplication::processEvents();
        if (!ok || static_cast<long>(SheetList.size()) != sheets ||
            TSheet::CountAllElements() != sheets * ledsPerSheet)
            state.SkipWithError("the project did not load whole");
    }
    // After the timed loop: the next benchmark starts from an empty project.
    FileHandling->NewProject();
    state.counters["instruments"] = static_cast<double>(sheets * ledsPerSheet);
}

void BM_LoadLedsOneSheet(benchmark::State &state)
{
    RunLoads(state, 1, state.range(0));
}

void BM_LoadLedsSideBySide(benchmark::State &state)
{
    RunLoads(state, 1, state.range(0), TLayout::SideBySide);
}

void BM_LoadLedsPile(benchmark::State &state)
{
    RunLoads(state, 1, state.range(0), TLayout::Pile);
}

void BM_LoadSheets(benchmark::State &state)
{
    RunLoads(state, state.range(0), 1);
}

// Clearing a loaded project of n LEDs (the new-project command).
void BM_ClearLeds(benchmark::State &state)
{
    StartMainWindow();
    const std::string file = WriteProject(1, state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        FileHandling->NewProject();
        if (!FileHandling->LoadProjectFile(file))
            state.SkipWithError("the project did not load");
        state.ResumeTiming();
        FileHandling->NewProject();
    }
}

} // namespace

BENCHMARK(BM_LoadLedsOneSheet)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_LoadLedsSideBySide)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_LoadLedsPile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadSheets)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ClearLeds)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
