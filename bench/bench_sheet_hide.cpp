// The longest stretch without an event pass in the actions that hide a
// large sheet or free its instruments, on the started main window with a
// sheet of 40,000 LEDs (piled out of the view) shown: "Neu", "Blatt
// Löschen" of the shown sheet (its tab's menu), the run page to the edit
// page and back, and the run page to the console page and back. The
// stretch is the largest gap between two ticks of a 10-ms timer on the GUI
// thread (counter "longest_ms"); the time is the whole action's.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "bench_main_window.h"

#include "elements/uTabBar.h"
#include "shell/uProjectCommands.h"
#include "shell/uSheetTabs.h"

#include <algorithm>
#include <fstream>
#include <string>

namespace
{

constexpr long Leds = 40000;

// Sheet "S1" of one LED and sheet "S2" of the many.
std::string WriteTwoSheets()
{
    const std::string name =
        QDir(BenchDir().path()).filePath(QStringLiteral("two_sheets.dash")).toStdString();
    std::string text = "DWGENERAL\nversion 1\nDWSHEET\nname \"S1\"\n";
    AppendLed(text, 0, TLayout::Stacked);
    text += "DWSHEET\nname \"S2\"\n";
    for (long i = 0; i < Leds; ++i)
        text += "DWLED\nsource \"#" + std::to_string(1 + i % 900) +
                "\"\nposition x=3000 y=3000\nsize x=30 y=30\n";
    std::ofstream(name, std::ios::binary) << text;
    return name;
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

// The two sheets loaded, the large one shown on `page`; false, the
// benchmark skipped, when it did not load whole.
bool Started(benchmark::State &state, int page)
{
    StartMainWindow();
    static TNoToolTips noToolTips;
    qApp->installEventFilter(&noToolTips);
    FileHandling->NewProject();
    if (!FileHandling->LoadProjectFile(WriteTwoSheets()) ||
        TSheet::CountAllElements() != Leds + 1) {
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
    state.counters["instruments"] = static_cast<double>(Leds);
}

// Each round: the large sheet shown on the page given by the range, then
// `action` (which lets the events run out), its longest stretch reported.
template <class TAction> void MeasureOnShownSheet(benchmark::State &state, const TAction &action)
{
    for (auto _ : state) {
        state.PauseTiming();
        if (!Started(state, static_cast<int>(state.range(0))))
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
        SheetTabs->MenuItemDelete->trigger();
        Settle();
        if (SheetList.size() != 1)
            state.SkipWithError("the sheet was not deleted");
    });
}

// From `from` to `to` and back; the longest stretch of either way.
void PageSwitch(benchmark::State &state, int from, int to)
{
    for (auto _ : state) {
        state.PauseTiming();
        if (!Started(state, from))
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

} // namespace

// The argument: the page the large sheet is shown on.
BENCHMARK(BM_NewOfShownLargeSheet)
    ->Arg(tabRun)
    ->Arg(tabEdit)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_DeleteShownLargeSheet)
    ->Arg(tabRun)
    ->Arg(tabEdit)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_RunToEditAndBack)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RunToConsoleAndBack)->Unit(benchmark::kMillisecond)->Iterations(1);
