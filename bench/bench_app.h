#pragma once
// The one application of a benchmark of widgets: on the offscreen platform,
// with the text bitmaps the instruments draw with. Made on first use and
// kept to the end of the process. The benchmark's own thread only.

#include "elements/uDrawHelpers.h"

#include <QApplication>

inline QApplication &BenchApp()
{
    static int argc = 1;
    static char name[] = "dashwerk_bench";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto *a = new QApplication(argc, argv);
        InitTextBitmap();
        return a;
    }();
    return *app;
}
