#pragma once
// The main window of a benchmark, started as the program starts it, and
// project files of many LEDs written into a temporary folder of the
// process. The benchmark's own thread only; made on first use and kept to
// the end of the process.

#include "bench_app.h"

#include "elements/uDWControls.h"
#include "elements/uManyShown.h"
#include "elements/uSheet.h"
#include "files/uGlobalSettings.h"
#include "interfaces/uDWPort.h"
#include "shell/uMainForm.h"
#include "shell/uProcessLimits.h"
#include "shell/uStartup.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

inline QTemporaryDir &BenchDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The main window after the program's start-up, once per process; no
// settings file, no interface.
inline void StartMainWindow()
{
    static const bool started = [] {
        KeepNoFastBins(); // as the program does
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

// The start-up's last step on the current sheet: every instrument brought
// to the front in list order, then the edit overlay.
inline void InstrumentsToFront()
{
    const std::vector<QWidget *> elements(CurrentSheet->Elements.begin(),
                                          CurrentSheet->Elements.end());
    RaiseInOrder(CurrentSheet->Surface(), elements, CurrentSheet->EditPanel);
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

inline void AppendLed(std::string &text, long i, TLayout layout)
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
inline std::string WriteProject(long sheets, long ledsPerSheet, TLayout layout = TLayout::Stacked)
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
