// What the run page costs when one step changes every instrument of a large
// sheet at once: the started main window shows a sheet of n LEDs side by
// side (20 x 20 on a 25-pixel grid; those beyond the window lie out of
// view) with their compile-state frames, and the connect command hides the
// frames and paints the page; or every LED gets a new value and the refresh
// pass shows them. Measured from the command (or the pass) to the end of
// the paint it asked for. Disconnecting and showing the frames again, and
// handing the values to the LEDs, lie outside the measured time. Showing
// such a sheet again: the page switched to the console and back, the sheet
// tabs switched to the other sheet and back (two sheets of n LEDs each) and
// the full window entered and left, measured to the end of the paint, on
// the run page and on the edit page (its panel with a handle over each
// LED); the run and edit pages switched into each other; and a load's end:
// from the loaded sheet's first show to the end of the paint on the edit
// page, where every load ends, or on the run page chosen right after it
// (the parsing before and the full bar's fixed pause left out). And the
// start-up's last step after a command line's load: every instrument of the
// shown sheet brought to the front in list order, then the edit overlay.

#include <QApplication>

#include <benchmark/benchmark.h>

#include "bench_main_window.h"

#include "core/uTerminal.h"
#include "elements/uDWControls.h"
#include "elements/uSheet.h"
#include "elements/uTabBar.h"
#include "files/uFileLoad.h"
#include "shell/uFormLoadSave.h"
#include "shell/uProjectCommands.h"
#include "shell/uWindowModes.h"

#include <chrono>
#include <functional>
#include <string>

namespace
{

// The run page (or `page`) showing a sheet of n LEDs side by side; false
// when the project did not load whole.
bool ShowLedsSideBySide(long n, long sheets = 1, int page = tabRun)
{
    StartMainWindow();
    FileHandling->NewProject();
    if (!FileHandling->LoadProjectFile(WriteProject(sheets, n, TLayout::SideBySide)) ||
        TSheet::CountAllElements() != n * sheets)
        return false;
    FileHandling->ShowLoadedProject();
    MainTabBar->SetTabIndex(page);
    QApplication::processEvents();
    return true;
}

// The page a benchmark's second argument names.
int PageArg(const benchmark::State &state)
{
    return state.range(1) == tabEdit ? tabEdit : tabRun;
}

void SetPageLabel(benchmark::State &state)
{
    state.SetLabel(PageArg(state) == tabEdit ? "edit page" : "run page");
}

void BM_ConnectLedsSideBySide(benchmark::State &state)
{
    const long n = state.range(0);
    if (!ShowLedsSideBySide(n)) {
        state.SkipWithError("the project did not load whole");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Terminal.Disconnect();
        TDWElement::ShowCompileStateAll();
        QApplication::processEvents();
        const bool shown = TDWElement::CompileStateShown;
        state.ResumeTiming();
        Terminal.Connect();
        QApplication::processEvents();
        if (!shown || !Terminal.Connected.load())
            state.SkipWithError("the frames were not shown, or the connect failed");
    }
    Terminal.Disconnect();
    FileHandling->NewProject();
    state.counters["instruments"] = static_cast<double>(n);
}

void BM_ValuesToLedsSideBySide(benchmark::State &state)
{
    const long n = state.range(0);
    if (!ShowLedsSideBySide(n)) {
        state.SkipWithError("the project did not load whole");
        return;
    }
    Terminal.Connect();
    QApplication::processEvents();
    double value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        value = value == 0 ? 1 : 0;
        for (TDWElement *e : CurrentSheet->Elements)
            e->ReceiveValue(value);
        state.ResumeTiming();
        TDWElement::RefreshPending();
        QApplication::processEvents();
    }
    Terminal.Disconnect();
    FileHandling->NewProject();
    state.counters["instruments"] = static_cast<double>(n);
}

// A sheet of n LEDs shown on the benchmark's page, then each iteration:
// `away` and `back`, each with the events it made Qt post.
void AwayAndBack(benchmark::State &state, const std::function<void()> &away,
                 const std::function<void()> &back, const std::function<bool()> &shownAgain)
{
    const long n = state.range(0);
    SetPageLabel(state);
    if (!ShowLedsSideBySide(n, 1, PageArg(state))) {
        state.SkipWithError("the project did not load whole");
        return;
    }
    for (auto _ : state) {
        away();
        QApplication::processEvents();
        back();
        QApplication::processEvents();
        if (!shownAgain())
            state.SkipWithError("the sheet is not shown again as it was");
    }
    FileHandling->NewProject();
    state.counters["instruments"] = static_cast<double>(n);
}

void BM_PageAwayAndBackLedsSideBySide(benchmark::State &state)
{
    const int page = PageArg(state);
    AwayAndBack(
        state, [] { MainTabBar->SetTabIndex(tabConsole); },
        [page] { MainTabBar->SetTabIndex(page); }, [] { return CurrentSheet->isVisible(); });
}

void BM_SheetTabAwayAndBackLedsSideBySide(benchmark::State &state)
{
    const long n = state.range(0);
    SetPageLabel(state);
    if (!ShowLedsSideBySide(n, 2, PageArg(state))) {
        state.SkipWithError("the project did not load whole");
        return;
    }
    TSheet::SelectSheetTab(0);
    QApplication::processEvents();
    TSheet *first = CurrentSheet;
    for (auto _ : state) {
        TSheet::SelectSheetTab(1);
        QApplication::processEvents();
        TSheet::SelectSheetTab(0);
        QApplication::processEvents();
        if (CurrentSheet != first || !first->isVisible())
            state.SkipWithError("the first sheet is not shown again");
    }
    FileHandling->NewProject();
    state.counters["instruments"] = static_cast<double>(n);
}

void BM_FullWindowAndBackLedsSideBySide(benchmark::State &state)
{
    AwayAndBack(state, EnterFullWindow, LeaveFullWindow,
                [] { return WindowMode.Mode == wmNormal && CurrentSheet->isVisible(); });
}

void BM_RunAndEditLedsSideBySide(benchmark::State &state)
{
    const long n = state.range(0);
    if (!ShowLedsSideBySide(n)) {
        state.SkipWithError("the project did not load whole");
        return;
    }
    for (auto _ : state) {
        MainTabBar->SetTabIndex(tabEdit);
        QApplication::processEvents();
        MainTabBar->SetTabIndex(tabRun);
        QApplication::processEvents();
        if (!CurrentSheet->isVisible())
            state.SkipWithError("the sheet is not shown again");
    }
    FileHandling->NewProject();
    state.counters["instruments"] = static_cast<double>(n);
}

void BM_LoadEndLedsSideBySide(benchmark::State &state)
{
    using TClock = std::chrono::steady_clock;
    const long n = state.range(0);
    const int page = PageArg(state);
    SetPageLabel(state);
    StartMainWindow();
    const std::string file = WriteProject(1, n, TLayout::SideBySide);
    // The load's end: the sheet shown, then the events of the progress
    // window's last pass, without its pause.
    const int pause = TFormLoadSave::PauseMs;
    TFormLoadSave::PauseMs = 0;
    const auto endLoad = TFileLoad::Hooks.EndLoad;
    TClock::time_point shown;
    TFileLoad::Hooks.EndLoad = [&] {
        shown = TClock::now();
        if (endLoad)
            endLoad();
        QApplication::processEvents();
    };
    for (auto _ : state) {
        const bool loaded = FileHandling->LoadProjectFile(file);
        FileHandling->ShowLoadedProject();
        if (page == tabRun)
            MainTabBar->SetTabIndex(tabRun);
        QApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(TClock::now() - shown).count());
        if (!loaded || TSheet::CountAllElements() != n || !CurrentSheet->isVisible())
            state.SkipWithError("the project was not loaded and shown whole");
        MainTabBar->SetTabIndex(tabEdit);
        FileHandling->NewProject();
        QApplication::processEvents();
    }
    TFileLoad::Hooks.EndLoad = endLoad;
    TFormLoadSave::PauseMs = pause;
    state.counters["instruments"] = static_cast<double>(n);
}

void BM_InstrumentsToFrontLedsSideBySide(benchmark::State &state)
{
    const long n = state.range(0);
    if (!ShowLedsSideBySide(n)) {
        state.SkipWithError("the project was not loaded whole");
        return;
    }
    for (auto _ : state) {
        InstrumentsToFront();
        QApplication::processEvents();
    }
    FileHandling->NewProject();
    state.counters["instruments"] = static_cast<double>(n);
}

} // namespace

BENCHMARK(BM_ConnectLedsSideBySide)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ValuesToLedsSideBySide)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
// The second argument: the page (0 run, 1 edit).
BENCHMARK(BM_PageAwayAndBackLedsSideBySide)
    ->ArgsProduct({{10000, 40000}, {tabRun, tabEdit}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_SheetTabAwayAndBackLedsSideBySide)
    ->ArgsProduct({{10000, 40000}, {tabRun, tabEdit}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_FullWindowAndBackLedsSideBySide)
    ->ArgsProduct({{10000, 40000}, {tabRun, tabEdit}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_RunAndEditLedsSideBySide)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_LoadEndLedsSideBySide)
    ->ArgsProduct({{10000, 40000}, {tabRun, tabEdit}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_InstrumentsToFrontLedsSideBySide)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
