#pragma once
// The bar of the load's progress window ("Lädt Datei") as the X tests see
// it in a picture of the main window: the green of its done part and the
// grey of the part still to go, counted along the row with the most green.
// Plain pictures; any thread.

#include <QImage>
#include <QtGlobal>

struct TBar {
    int Done = 0;
    int ToGo = 0;
    // The last step before the full bar: a few pixels of grey are left.
    bool AtLastStep() const { return Done > 400 && ToGo > 0 && ToGo <= 8; }
    bool Full() const { return Done > 400 && ToGo == 0; }
};

inline bool BarGreen(QRgb c)
{
    return qGreen(c) > qRed(c) + 40 && qGreen(c) > qBlue(c) + 40;
}

inline bool BarGrey(QRgb c)
{
    return qAbs(qRed(c) - qGreen(c)) < 8 && qAbs(qGreen(c) - qBlue(c)) < 8 && qRed(c) >= 0xB8 &&
           qRed(c) <= 0xF0;
}

inline TBar ReadBar(const QImage &img)
{
    TBar best;
    for (int y = 0; y < img.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        int done = 0;
        int last = -1;
        for (int x = 0; x < img.width(); ++x)
            if (BarGreen(row[x])) {
                ++done;
                last = x;
            }
        if (done <= best.Done)
            continue;
        int toGo = 0;
        while (last + 1 + toGo < img.width() && BarGrey(row[last + 1 + toGo]))
            ++toGo;
        best = {done, toGo};
    }
    return best;
}
