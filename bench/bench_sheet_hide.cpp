// The longest stretch without an event pass in the actions that show,
// hide or free the instruments of a large sheet, on the started main window
// with the large sheet shown: "Neu", "Blatt Löschen" of the shown sheet
// (its tab's menu), the run page to the edit page and back, the run page to
// the console page and back, a sheet tab back to the large sheet, "Werte
// löschen", the compile state ticked off and on, and the project loaded
// again over itself. The
// stretch is the largest gap between two ticks of a 10-ms timer on the GUI
// thread (counter "longest_ms"); the time is the whole action's.
//
// The shapes (the last argument), each piled out of the view:
//   0: 40,000 LEDs on one sheet;
//   1: 20,000 LEDs and 4,000 in/out instruments hidden in run mode, the
//      compile state not shown;
//   2: three sheets of 20,000 LEDs each, the first of them shown.

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "bench_main_window.h"

#include "elements/uTabBar.h"
#include "shell/uMainCommands.h"
#include "shell/uProjectCommands.h"
#include "shell/uSheetTabs.h"

#include <algorithm>
#include <fstream>
#include <string>

namespace
{

enum TShape : int { FortyThousand = 0, HiddenInRun = 1, ThreeSheets = 2 };

std::string LedAt(long i)
{
    return "DWLED\nsource \"#" + std::to_string(1 + i % 900) +
           "\"\nposition x=3000 y=3000\nsize x=30 y=30\n";
}

// Sheet "S1" of one LED, then the shape's large sheet "S2" (and for three
// sheets "S3" and "S4").
std::string WriteShape(int shape)
{
    const std::string name =
        QDir(BenchDir().path()).filePath(QStringLiteral("shape_%1.dash").arg(shape)).toStdString();
    std::string text = "DWGENERAL\nversion 1\n";
    if (shape == HiddenInRun)
        text += "showCompileState false\n";
    text += "DWSHEET\nname \"S1\"\n";
    AppendLed(text, 0, TLayout::Stacked);
    const long sheets = shape == ThreeSheets ? 3 : 1;
    const long leds = shape == FortyThousand ? 40000 : 20000;
    for (long s = 0; s < sheets; ++s) {
        text += "DWSHEET\nname \"S" + std::to_string(s + 2) + "\"\n";
        for (long i = 0; i < leds; ++i) {
            text += LedAt(i);
            if (shape == HiddenInRun && i % 5 == 4)
                text += "DWINOUT\ninSource \"#" + std::to_string(901 + i % 90) +
                        "\"\nposition x=3000 y=3000\nsize x=30 y=30\nhideInRun true\n";
        }
    }
    std::ofstream(name, std::ios::binary) << text;
    return name;
}

// The instruments the shape holds at least (an in/out instrument brings
// parts of its own).
long ShapeCount(int shape)
{
    return 1 + (shape == FortyThousand ? 40000 : shape == HiddenInRun ? 24000 : 60000);
}

// The largest gap between two ticks of a 10-ms timer from its start to
// Longest().
class TStretch
{
public:
    TStretch()
    {
        FTimer.setInterval(10);
        FTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
        FSince.start();
        FTimer.start();
    }
    qint64 Longest()
    {
        Tick();
        FTimer.stop();
        return FMost;
    }

private:
    void Tick() { FMost = std::max(FMost, FSince.restart()); }
    QTimer FTimer;
    QElapsedTimer FSince;
    qint64 FMost = 0;
};

// Lets the events of a step run until the shown sheet repainted its view
// (at most a few seconds).
void Settle()
{
    QElapsedTimer waited;
    waited.start();
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        while (CurrentSheet && CurrentSheet->isVisible() &&
               !CurrentSheet->Surface()->updatesEnabled() && waited.elapsed() < 5000)
            QApplication::processEvents();
    }
}

// Drops the tooltips: the offscreen pointer rests over the window, and a
// tooltip coming up in a pass would be measured as the action's.
class TNoToolTips : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *e) override { return e->type() == QEvent::ToolTip; }
};

// The shape loaded, its large sheet shown on `page`; false, the benchmark
// skipped, when it did not load whole.
bool Started(benchmark::State &state, int page, int shape)
{
    StartMainWindow();
    static TNoToolTips noToolTips;
    qApp->installEventFilter(&noToolTips);
    FileHandling->NewProject();
    if (!FileHandling->LoadProjectFile(WriteShape(shape)) ||
        TSheet::CountAllElements() < ShapeCount(shape)) {
        state.SkipWithError("the project did not load whole");
        return false;
    }
    FileHandling->ShowLoadedProject();
    MainTabBar->SetTabIndex(page);
    Settle();
    SheetTabs->SelectTabNow(1);
    Settle();
    if (CurrentSheet != SheetList.at(1) || !CurrentSheet->isVisible()) {
        state.SkipWithError("the large sheet is not shown");
        return false;
    }
    // The keyboard focus on the sheet, as after a click on it.
    CurrentSheet->setFocus(Qt::MouseFocusReason);
    Settle();
    return true;
}

void Report(benchmark::State &state, qint64 longest)
{
    state.counters["longest_ms"] = static_cast<double>(longest);
}

// Each round: the large sheet of the shape shown on the page (the range's
// first and second), then `action` (which lets the events run out), its
// longest stretch reported.
template <class TAction> void MeasureOnShownSheet(benchmark::State &state, const TAction &action)
{
    for (auto _ : state) {
        state.PauseTiming();
        if (!Started(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1))))
            return;
        state.ResumeTiming();
        TStretch stretch;
        action();
        Report(state, stretch.Longest());
    }
}

void BM_NewOfShownLargeSheet(benchmark::State &state)
{
    MeasureOnShownSheet(state, [] {
        FileHandling->NewProject();
        Settle();
    });
}

void BM_DeleteShownLargeSheet(benchmark::State &state)
{
    MeasureOnShownSheet(state, [&state] {
        SheetTabs->MenuTab = SheetTabs->Tabs.at(1);
        const std::size_t before = SheetList.size();
        SheetTabs->MenuItemDelete->trigger();
        Settle();
        if (SheetList.size() != before - 1)
            state.SkipWithError("the sheet was not deleted");
    });
}

// From `from` to `to` and back on the shape of the range; the longest
// stretch of either way.
void PageSwitch(benchmark::State &state, int from, int to)
{
    for (auto _ : state) {
        state.PauseTiming();
        if (!Started(state, from, static_cast<int>(state.range(0))))
            return;
        state.ResumeTiming();
        TStretch there;
        MainTabBar->SetTabIndex(to);
        Settle();
        const qint64 longestThere = there.Longest();
        TStretch back;
        MainTabBar->SetTabIndex(from);
        Settle();
        const qint64 longestBack = back.Longest();
        Report(state, std::max(longestThere, longestBack));
        state.counters["there_ms"] = static_cast<double>(longestThere);
        state.counters["back_ms"] = static_cast<double>(longestBack);
        if (!CurrentSheet->isVisible())
            state.SkipWithError("the sheet is not shown again");
    }
}

void BM_RunToEditAndBack(benchmark::State &state)
{
    PageSwitch(state, tabRun, tabEdit);
}

void BM_RunToConsoleAndBack(benchmark::State &state)
{
    PageSwitch(state, tabRun, tabConsole);
}

// On the run page: the first sheet's tab, then the large sheet's tab back;
// the longest stretch of the way back.
void BM_TabBackToLargeSheet(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        if (!Started(state, tabRun, static_cast<int>(state.range(0))))
            return;
        SheetTabs->SelectClickedTab(0);
        Settle();
        state.ResumeTiming();
        TStretch stretch;
        SheetTabs->SelectClickedTab(1);
        Settle();
        Report(state, stretch.Longest());
        if (CurrentSheet != SheetList.at(1) || !CurrentSheet->isVisible())
            state.SkipWithError("the large sheet is not shown again");
    }
}

// On the run page: "Werte löschen" (every instrument back to its start
// value).
void BM_ResetValuesOnLargeSheet(benchmark::State &state)
{
    MeasureOnShownSheet(state, [] {
        MainCommands::ResetValues();
        Settle();
    });
}

// On the run page: the compile state ticked off and on again.
void BM_CompileStateOffAndOn(benchmark::State &state)
{
    MeasureOnShownSheet(state, [] {
        MainForm->CheckBoxCompileState->click();
        Settle();
        MainForm->CheckBoxCompileState->click();
        Settle();
    });
}

// On the run page: the same project loaded again over the shown one (the
// old freed, the new shown at the load's end).
void BM_LoadOverLargeSheet(benchmark::State &state)
{
    MeasureOnShownSheet(state, [&state] {
        if (!FileHandling->LoadProjectFile(WriteShape(static_cast<int>(state.range(1)))))
            state.SkipWithError("the project did not load");
        FileHandling->ShowLoadedProject();
        Settle();
    });
}

} // namespace

// The page the large sheet is shown on (for "Neu" and "Blatt Löschen"), and
// the shape.
BENCHMARK(BM_NewOfShownLargeSheet)
    ->ArgsProduct({{tabRun, tabEdit}, {FortyThousand, HiddenInRun, ThreeSheets}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_DeleteShownLargeSheet)
    ->ArgsProduct({{tabRun, tabEdit}, {FortyThousand, HiddenInRun, ThreeSheets}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_RunToEditAndBack)
    ->DenseRange(FortyThousand, ThreeSheets)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_RunToConsoleAndBack)
    ->DenseRange(FortyThousand, ThreeSheets)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_TabBackToLargeSheet)
    ->DenseRange(FortyThousand, ThreeSheets)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ResetValuesOnLargeSheet)
    ->ArgsProduct({{tabRun}, {FortyThousand, HiddenInRun, ThreeSheets}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_CompileStateOffAndOn)
    ->ArgsProduct({{tabRun}, {FortyThousand, HiddenInRun, ThreeSheets}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_LoadOverLargeSheet)
    ->ArgsProduct({{tabRun}, {FortyThousand, HiddenInRun, ThreeSheets}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
