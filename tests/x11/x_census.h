#pragma once
// The census project of the X tests: one instrument of every one of the 24
// classes on one sheet, and for each class the parts it shows by default.
// Shared by the census of the real main window and the census of the ways
// a project comes in. Plain data and a picture made on demand; any thread.

#include <QImage>
#include <QRegularExpression>
#include <QString>

#include <vector>

// One instrument of every class, laid out to fit a 1280 x 800 screen. Names,
// units and a few show flags are set where the census looks for their text.
inline const char *const CensusInstruments = R"(DWTIMECHART
source "#3"
position x=0 y=0
DWXYCHART
source "#3"
position x=310 y=0
DWPICTURE
denom "Bild"
showDenom true
position x=620 y=0
picFile1 "bild.png"
DWCONSOLE
source "#1"
position x=830 y=0
DWANALOGDISP
denom "Druck"
source "#3"
showName true
showNumeric true
position x=0 y=210
DWNUMERICDISP
denom "Temperatur"
source "#3"
unit "K"
position x=210 y=210
showName true
showUnit true
DWREMOTELABEL
source "#2"
position x=420 y=210
DWSTRINGSEND
source "#6"
position x=630 y=210
DWNUMERICOUT
denom "Soll"
source "#7"
unit "mm"
position x=0 y=260
showName true
showUnit true
DWMultiLED
source "#3"
position x=210 y=260
DWFILEREC
source "#3"
position x=420 y=260
DWLUT
denom "Kennlinie"
filename "kennlinie.txt"
position x=590 y=260
DWTrayIcon
source "#3"
position x=760 y=260
DWBEEP
source "#5"
position x=930 y=260
DWINOUT
inSource "#3"
outSource "#14"
position x=0 y=310
DWCLOCK
inSource "2*3"
outSource "#9"
position x=170 y=310
DWBUTTON
source "#10"
position x=340 y=310
DWSWITCH
source "#11"
position x=450 y=310
DWLED
source "#3"
position x=580 y=310
DWBLINKLED
source "#3"
position x=640 y=310
DWBMPBUTTON
source "#12"
position x=700 y=310
DWBmpSwitch
source "#13"
position x=810 y=310
DWBarGraph
inSource "#3"
position x=875 y=310
DWBmpSlider
source "#8"
position x=935 y=310
)";

// The census instruments with every place moved by (dx, dy).
inline QString ShiftedCensus(int dx, int dy)
{
    const QString census = QString::fromLatin1(CensusInstruments);
    static const QRegularExpression place(QStringLiteral("position x=(\\d+) y=(\\d+)"));
    QString shifted;
    qsizetype from = 0;
    for (auto it = place.globalMatch(census); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        shifted += census.mid(from, m.capturedStart() - from);
        shifted += QStringLiteral("position x=%1 y=%2")
                       .arg(m.captured(1).toInt() + dx)
                       .arg(m.captured(2).toInt() + dy);
        from = m.capturedEnd();
    }
    return shifted + census.mid(from);
}

// Below them a table hidden in run mode and a disabled numeric display.
inline const char *const CensusExtras = R"(DWLUT
denom "Versteckt"
filename "kennlinie.txt"
position x=590 y=560
hideInRun true
DWNUMERICDISP
disabled true
denom "Abgeschaltet"
source "#3"
position x=210 y=560
showName true
)";

// ---- what each class must show ---------------------------------------------------------------

// A part of an instrument: a child found by its object name (or, for a
// part without one, by its Qt class) that must be visible; with `ink`, the
// instrument's picture must hold drawn pixels (text, a picture, a scale)
// inside the part's bounds.
struct TPart {
    const char *Name;
    bool Ink;
};

struct TCensusRow {
    const char *Class;
    std::vector<TPart> Parts;
};

inline const std::vector<TCensusRow> Census = {
    {"TDWAnalogDisp", {{"Painter", true}, {"NameLine", true}, {"InValueLabel", true}}},
    {"TDWNumericDisp", {{"ValueLabel", true}, {"NameLabel", true}}},
    {"TDWTimeChart", {{"ChartView", true}}},
    {"TDWXYChart", {{"ChartView", true}}},
    {"TDWRemoteLabel", {{"TextLabel", true}}},
    {"TDWStringSend", {{"EditFrame", false}, {"EditBox", false}, {"SendButton", true}}},
    {"TDWButton", {{"PushButton", true}}},
    {"TDWled", {{"NameLabel", false}}},
    {"TDWBlinkLED", {{"NameLabel", false}}},
    {"TDWFileRec", {{"Icon", true}, {"NameLabel", true}, {"FileLabel", true}}},
    {"TDWPicture", {{"PicturePanel", true}, {"NameLabel", true}}},
    {"TDWSwitch", {{"Switch0", true}, {"Switch1", true}}},
    {"TDWInOut",
     {{"Icon", true}, {"NameLabel", true}, {"InputLabel", true}, {"OutputLabel", true}}},
    {"TDWBargraph", {{"Painter", true}}},
    {"TDWNumericOut",
     {{"NameLabel", true}, {"EditBox", true}, {"UnitLabel", true}, {"SendButton", true}}},
    {"TDWClock", {{"ClockIcon", true}, {"NameLabel", true}, {"InLabel", true}, {"OutLabel", true}}},
    {"TDWBeep", {{"Icon", true}, {"NameLabel", true}, {"InputLabel", true}}},
    {"TDWMultiLED", {{"LedBar", true}}},
    {"TDWLUT", {{"IconImage", true}, {"NameLabel", true}, {"FileLabel", true}}},
    {"TDWBmpButton", {{"Overlay", true}}},
    {"TDWBmpSwitch", {{"Overlay", true}}},
    {"TDWBmpSlider", {{"Overlay", true}}},
    {"TDWTrayIcon", {{"Icon", true}, {"NameLabel", true}, {"InputLabel", true}}},
    {"TDWConsole", {{"ConsoleMemo", true}}},
};

// The file "bild.png" of the census picture: four coloured quarters.
inline QImage CensusPicture()
{
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            picture.setPixel(x, y, qRgb(230, 200, 40));
            picture.setPixel(x + 60, y + 40, qRgb(200, 30, 30));
        }
    return picture;
}
