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
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench_app.h"

#include "elements/uSheet.h"
#include "files/uFileLoad.h"
#include "files/uGlobalSettings.h"
#include "files/uPaths.h"
#include "interfaces/uDWPort.h"
#include "shell/uMainForm.h"
#include "shell/uProjectCommands.h"
#include "shell/uStartup.h"

#include <fstream>
#include <string>

namespace
{

QTemporaryDir &BenchDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The main window after the program's start-up, once per process; no
// settings file, no interface.
void StartMainWindow()
{
    static const bool started = [] {
        BenchApp();
        QApplication::setQuitOnLastWindowClosed(false);
        TSettingLoad::FileNameOverride =
            QDir(BenchDir().path()).filePath(QStringLiteral("none.settings")).toStdString();
        new TMainForm;
        GlobalInit();
        for (TDWPort *p : TDWPort::PortList)
            p->SetDisabled(true);
        MainForm->show();
        TGlobal::SecondInit();
        return true;
    }();
    (void)started;
}

// How the LEDs lie on a sheet.
enum class TLayout {
    // 50 x 50 on a 60-pixel grid of 149 x 149 places; beyond 22,201 LEDs
    // they lie on one another.
    Stacked,
    // 20 x 20 on a 25-pixel grid of 359 x 359 places: none covers another.
    SideBySide,
    // 50 x 50, all at one place: each covers every one before it.
    Pile,
};

void AppendLed(std::string &text, long i, TLayout layout)
{
    // Spread over the sheet, every place below the coordinate limit.
    const long places = layout == TLayout::SideBySide ? 359 : 149;
    const long step = layout == TLayout::SideBySide ? 25 : layout == TLayout::Pile ? 0 : 60;
    const std::string size = layout == TLayout::SideBySide ? "20" : "50";
    const long x = (i % places) * step;
    const long y = (i / places % places) * step;
    text += "DWLED\ndenom \"L" + std::to_string(i) + "\"\nsource \"#" +
            std::to_string(1 + i % 900) + "\"\nposition x=" + std::to_string(x) +
            " y=" + std::to_string(y) + "\nsize x=" + size + " y=" + size + "\n";
}

// A project file of `sheets` sheets with `ledsPerSheet` LEDs each.
std::string WriteProject(long sheets, long ledsPerSheet, TLayout layout = TLayout::Stacked)
{
    const std::string name = QDir(BenchDir().path())
                                 .filePath(QStringLiteral("p_%1_%2_%3.dash")
                                               .arg(sheets)
                                               .arg(ledsPerSheet)
                                               .arg(static_cast<int>(layout)))
                                 .toStdString();
    std::string text = "DWGENERAL\nversion 1\n";
    long n = 0;
    for (long s = 0; s < sheets; ++s) {
        text += "DWSHEET\nname \"S" + std::to_string(s + 1) + "\"\n";
        for (long i = 0; i < ledsPerSheet; ++i)
            AppendLed(text, n++, layout);
    }
    std::ofstream(name, std::ios::binary) << text;
    return name;
}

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
