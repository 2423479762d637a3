// What switching between the pages costs on a large sheet with in/out
// elements among the LEDs: the started main window shows a sheet of 20,000
// LEDs with 4,000 in/out elements interleaved (every sixth instrument, all
// 20 x 20 on a 25-pixel grid, 350 a row; those beyond the window lie out of
// view), hidden in run mode or not, with the compile state shown or not.
// Measured: the run page to the edit page and back, each from the tab's
// change to the end of the paint it asked for; the compile state ticked off
// and on again on the run page; and the start-up's last step, every
// instrument of the sheet (the in/out elements' output parts among them)
// brought to the front in list order, then the edit overlay.

#include <QApplication>
#include <QCheckBox>

#include <benchmark/benchmark.h>

#include "bench_main_window.h"

#include "elements/uDWControls.h"
#include "elements/uSheet.h"
#include "elements/uTabBar.h"
#include "shell/uProjectCommands.h"

#include <fstream>
#include <string>

namespace
{

constexpr long Leds = 20000;
constexpr long InOuts = 4000;

// A project file of the LEDs with the in/out elements among them, hidden in
// run mode or not.
std::string WriteInOutProject(bool hiddenInRun)
{
    const std::string name = QDir(BenchDir().path())
                                 .filePath(QStringLiteral("inout_%1.dash").arg(hiddenInRun ? 1 : 0))
                                 .toStdString();
    std::string text = "DWGENERAL\nversion 1\nDWSHEET\nname \"S1\"\n";
    for (long i = 0; i < Leds + InOuts; ++i) {
        const std::string place = "position x=" + std::to_string(i % 350 * 25) +
                                  " y=" + std::to_string(i / 350 * 25) + "\nsize x=20 y=20\n";
        if (i % 6 == 5)
            text += "DWINOUT\ninSource \"#" + std::to_string(901 + i % 90) + "\"\n" + place +
                    (hiddenInRun ? "hideInRun true\n" : "");
        else
            text += "DWLED\nsource \"#" + std::to_string(1 + i % 900) + "\"\n" + place;
    }
    std::ofstream(name, std::ios::binary) << text;
    return name;
}

// Lets the events of a step run until the sheet repainted its view.
void Settle()
{
    QApplication::processEvents();
    while (CurrentSheet && !CurrentSheet->Surface()->updatesEnabled())
        QApplication::processEvents();
    QApplication::processEvents();
}

// The project shown on `page`, hidden in run mode as the first argument
// says, with the compile state on or off; false, the benchmark skipped, when
// it did not load whole.
bool Started(benchmark::State &state, bool compileState, int page)
{
    const bool hiddenInRun = state.range(0) != 0;
    state.SetLabel(std::string(hiddenInRun ? "hidden in run" : "shown in run") +
                   (compileState ? ", compile state on" : ", compile state off"));
    StartMainWindow();
    FileHandling->NewProject();
    if (!FileHandling->LoadProjectFile(WriteInOutProject(hiddenInRun)) ||
        TSheet::CountAllElements() != Leds + 2 * InOuts) { // each in/out with its output part
        state.SkipWithError("the project did not load whole");
        return false;
    }
    FileHandling->ShowLoadedProject();
    MainForm->CheckBoxCompileState->setChecked(compileState);
    MainTabBar->SetTabIndex(page);
    Settle();
    return true;
}

void Finish(benchmark::State &state)
{
    MainForm->CheckBoxCompileState->setChecked(true);
    MainTabBar->SetTabIndex(tabEdit);
    FileHandling->NewProject();
    QApplication::processEvents();
    state.counters["instruments"] = static_cast<double>(Leds + InOuts);
}

// From `from` to `to` each iteration, the way back outside the time.
void PageSwitch(benchmark::State &state, int from, int to)
{
    if (!Started(state, state.range(1) != 0, from))
        return;
    for (auto _ : state) {
        MainTabBar->SetTabIndex(to);
        Settle();
        state.PauseTiming();
        if (!CurrentSheet->isVisible())
            state.SkipWithError("the sheet is not shown");
        MainTabBar->SetTabIndex(from);
        Settle();
        state.ResumeTiming();
    }
    Finish(state);
}

void BM_RunToEditInOutAmongLeds(benchmark::State &state)
{
    PageSwitch(state, tabRun, tabEdit);
}

void BM_EditToRunInOutAmongLeds(benchmark::State &state)
{
    PageSwitch(state, tabEdit, tabRun);
}

void BM_CompileStateOffAndOnInOutAmongLeds(benchmark::State &state)
{
    if (!Started(state, true, tabRun))
        return;
    for (auto _ : state) {
        MainForm->CheckBoxCompileState->setChecked(false);
        Settle();
        MainForm->CheckBoxCompileState->setChecked(true);
        Settle();
        if (!TDWElement::CompileStateShown)
            state.SkipWithError("the compile state is not shown again");
    }
    Finish(state);
}

void BM_InstrumentsToFrontInOutAmongLeds(benchmark::State &state)
{
    if (!Started(state, false, tabEdit))
        return;
    for (auto _ : state) {
        InstrumentsToFront();
        QApplication::processEvents();
    }
    Finish(state);
}

} // namespace

// The arguments: hidden in run mode (1) or not, the compile state on (1) or
// off.
BENCHMARK(BM_RunToEditInOutAmongLeds)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_EditToRunInOutAmongLeds)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_CompileStateOffAndOnInOutAmongLeds)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_InstrumentsToFrontInOutAmongLeds)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
