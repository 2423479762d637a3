// The file sections of the instruments: the keys in their order with their
// defaults, a section read and written again unchanged, and Duplicate, which
// copies every key to a new instrument at the top left corner.

#include "instrument_test_support.h"

#include "files/uFileSet.h"
#include "instruments/control/uDWButton.h"
#include "instruments/display/uDWInOut.h"

namespace
{

// Pairs a class name with two expected section texts. Each text starts with the section name,
// lists the keys in the order they are written, and must match exactly.
struct SectionCase {
    // The name used with FindElementClass, not the section name, which differs in spelling and
    // case.
    const char *className;
    // Compared with the text of an instrument made by ElemCreate.
    const char *defaults; // a new instrument's section
    // Loaded from this text and compared with what is written back; it is also the basis of the
    // text expected from Duplicate.
    const char *custom;   // every key away from its default
};

// The texts show the written formats: decimals with a comma ("2,5"), colours as $ followed by
// eight hex digits, strings in quotes, booleans as true or false, and choices as words. Numbered
// keys follow their count, for example curveQty 2 writes source1 and source2. Some keys appear
// only in a given mode, such as freeNumber with mode freeNumber and freeText with mode freeText.
// Every custom text places the instrument at x=15 y=25, which AtOrigin relies on.
const SectionCase Cases[] = {
    {"TDWNumericDisp",
     "DWNUMERICDISP\ndisabled false\ndenom \"\"\nsource \"\"\nunit \"\"\nposition x=0 y=0\n"
     "size x=200 y=40\nshowName false\nshowSource false\nshowUnit false\ndecimal 2\n"
     "fixedDecimal false\nfont name=\"default\" size=12 color=$20000000\n"
     "bckGndColor $00FFFFFF\nframeColor $00C0C0C0\nframewidth 6\n",
     "DWNUMERICDISP\ndisabled true\ndenom \"Temp\"\nsource \"#5+1\"\nunit \"\xC2\xB0"
     "C\"\nposition x=15 y=25\nsize x=220 y=50\nshowName true\nshowSource true\n"
     "showUnit true\ndecimal 4\nfixedDecimal true\n"
     "font name=\"Arial\" size=14 color=$000000FF style=bold,italic\n"
     "bckGndColor $00102030\nframeColor $00405060\nframewidth 3\n"},
    {"TDWRemoteLabel",
     "DWREMOTELABEL\ndisabled false\ndenom \"\"\nsource \"\"\nposition x=0 y=0\n"
     "size x=200 y=40\ninitVal \"leer\"\nfont name=\"default\" size=12 color=$20000000\n"
     "bckGndColor $00FFFFFF\nframeColor $00C0C0C0\nframewidth 6\n",
     "DWREMOTELABEL\ndisabled true\ndenom \"Status\"\nsource \"#7\"\nposition x=15 y=25\n"
     "size x=300 y=60\ninitVal \"bereit\"\nfont name=\"Mono\" size=9 color=$00008000\n"
     "bckGndColor $00000000\nframeColor $00FF0000\nframewidth 0\n"},
    {"TDWled",
     "DWLED\ndisabled false\ndenom \"\"\nsource \"\"\nshowDenom false\nshowSource false\n"
     "position x=0 y=0\nsize x=50 y=50\ncolorQty 1\nledOff $00001122\n"
     "ledColor1 $0007F113\nfont name=\"default\" size=0 color=$00808080\n"
     "frameColor $00C0C0C0\nframewidth 6\n",
     "DWLED\ndisabled true\ndenom \"Pumpe\"\nsource \"#3>1\"\nshowDenom true\n"
     "showSource true\nposition x=15 y=25\nsize x=40 y=30\ncolorQty 3\nledOff $00000000\n"
     "ledColor1 $00000001\nledColor2 $00000002\nledColor3 $00000003\n"
     "font name=\"default\" size=8 color=$00FFFFFF style=underline\n"
     "frameColor $00000000\nframewidth 2\n"},
    {"TDWInOut",
     "DWINOUT\ndisabled false\ndenom \"E/A-Kanal\"\ninSource \"\"\noutSource \"\"\n"
     "showDenom true\nposition x=0 y=0\nsize x=160 y=60\nhideInRun false\nshowAnim false\n",
     "DWINOUT\ndisabled true\ndenom \"Relais\"\ninSource \"#5*2\"\noutSource \"#6\"\n"
     "showDenom false\nposition x=15 y=25\nsize x=170 y=45\nhideInRun true\nshowAnim true\n"},
    {"TDWButton",
     "DWBUTTON\ndisabled false\ndenom \"Taster\"\nsource \"\"\nshowDenom true\n"
     "showSource false\nposition x=0 y=0\nsize x=100 y=50\nmode standard\n"
     "font name=\"default\" size=0 color=$20000000\nframeColor $00C0C0C0\nframewidth 6\n"
     "showAnim true\n",
     "DWBUTTON\ndisabled true\ndenom \"Start\"\nsource \"#9\"\nshowDenom false\n"
     "showSource true\nposition x=15 y=25\nsize x=80 y=30\nmode freeNumber\n"
     "freeNumber -2,5\nfont name=\"Arial\" size=10 color=$00000000 style=strikeout\n"
     "frameColor $00123456\nframewidth 1\nshowAnim false\n"},
    {"TDWTimeChart",
     "DWTIMECHART\ndisabled false\ndenom \"\"\ncurveQty 1\nsource1 \"\"\n"
     "curve1Color $001C46F0\ncurve1Strength 1\nunit \"\"\nposition x=0 y=0\nsize x=300 y=200\n"
     "showName false\nshowUnit false\ndutycycle 0,2\nuseTimeDate false\ncontrolSource \"\"\n"
     "font name=\"default\" size=0 color=$00000000\nbckGndColor $00F0F0F0\n"
     "curveBackColor $00FFFFFF\nframeColor $00C0C0C0\nframewidth 6\nxAxisTitle \"\"\n"
     "showXAchsLabel false\nscaleTMin 0\nscaleTMax 20\nspacingX 5\naxisXDecimal 20\n"
     "axisXFixDecimal false\nxAxisColor $00000000\nxAxisLabelFont name=\"default\" size=0 "
     "color=$00000000\n"
     "xAxisTitleFont name=\"default\" size=0 color=$00000000\naxisQty 1\n"
     "axis1Titel \"\"\naxis1ShowLabel false\naxis1Left true\naxis1YMin 0\naxis1YMax 10\n"
     "axis1YSpacing 5\naxis1Decimal 20\naxis1FixDecimal false\naxis1color $00000000\n"
     "axis1ScaleFont name=\"default\" size=0 color=$00000000\n"
     "axis1TitelFont name=\"default\" size=0 color=$00000000\ncurve1axis 1\n",
     "DWTIMECHART\ndisabled true\ndenom \"Ofen\"\ncurveQty 2\nsource1 \"#5\"\n"
     "source2 \"#6*2\"\ncurve1Color $00000011\ncurve2Color $00000022\ncurve1Strength 3\n"
     "curve2Strength 50\nunit \"bar\"\nposition x=15 y=25\nsize x=400 y=250\n"
     "showName true\nshowUnit true\ndutycycle 0,5\nuseTimeDate true\ncontrolSource \"#7\"\n"
     "font name=\"Arial\" size=10 color=$00FF00FF\nbckGndColor $00E0E0E0\n"
     "curveBackColor $00101010\nframeColor $00202020\nframewidth 2\nxAxisTitle \"Zeit\"\n"
     "showXAchsLabel true\nscaleTMin 10\nscaleTMax 70\nspacingX 6\naxisXDecimal 3\n"
     "axisXFixDecimal true\nxAxisColor $00FF0000\nxAxisLabelFont name=\"Mono\" size=8 "
     "color=$00000080\n"
     "xAxisTitleFont name=\"Arial\" size=11 color=$00008000 style=bold\naxisQty 2\n"
     "axis1Titel \"Temp\"\naxis1ShowLabel true\naxis1Left true\naxis1YMin 2\naxis1YMax 8\n"
     "axis1YSpacing 3\naxis1Decimal 1\naxis1FixDecimal true\naxis1color $00123456\n"
     "axis1ScaleFont name=\"Mono\" size=7 color=$00000001\n"
     "axis1TitelFont name=\"Arial\" size=9 color=$00000002 style=italic\n"
     "axis2Titel \"Druck\"\naxis2ShowLabel false\naxis2Left false\naxis2YMin -5\n"
     "axis2YMax 5\naxis2YSpacing 10\naxis2Decimal 0\naxis2FixDecimal false\n"
     "axis2color $00654321\naxis2ScaleFont name=\"default\" size=6 color=$00000003\n"
     "axis2TitelFont name=\"default\" size=0 color=$00000004\ncurve1axis 2\ncurve2axis 1\n"},
    {"TDWXYChart",
     "DWXYCHART\ndisabled false\ndenom \"\"\nsourceX \"\"\ncurveQty 1\nsourceY1 \"\"\n"
     "curve1Color $001C46F0\ncurve1Strength 1\nunit \"\"\nposition x=0 y=0\nsize x=300 y=200\n"
     "showName false\nshowUnit false\ncontrolSource \"\"\n"
     "font name=\"default\" size=0 color=$00000000\nbckGndColor $00F0F0F0\n"
     "curveBackColor $00FFFFFF\nframeColor $00C0C0C0\nframewidth 6\nxAxisTitle \"\"\n"
     "showXAchsLabel false\nscaleXMin 0\nscaleXMax 20\nspacingX 5\naxisXDecimal 20\n"
     "axisXFixDecimal false\nlineVisible true\nxAxisColor $00000000\nxAxisLabelFont "
     "name=\"default\" size=0 color=$00000000\n"
     "xAxisTitleFont name=\"default\" size=0 color=$00000000\naxisQty 1\n"
     "axis1Titel \"\"\naxis1ShowLabel false\naxis1Left true\naxis1YMin 0\naxis1YMax 10\n"
     "axis1YSpacing 5\naxis1Decimal 20\naxis1FixDecimal false\naxis1color $00000000\n"
     "axis1ScaleFont name=\"default\" size=0 color=$00000000\n"
     "axis1TitelFont name=\"default\" size=0 color=$00000000\ncurve1axis 1\n",
     "DWXYCHART\ndisabled true\ndenom \"Kennlinie\"\nsourceX \"#6\"\ncurveQty 2\n"
     "sourceY1 \"#5\"\nsourceY2 \"#8\"\ncurve1Color $00000011\ncurve2Color $00000022\n"
     "curve1Strength 3\ncurve2Strength 4\nunit \"mm\"\nposition x=15 y=25\n"
     "size x=400 y=250\nshowName true\nshowUnit true\ncontrolSource \"#7\"\n"
     "font name=\"Arial\" size=10 color=$00FF00FF\nbckGndColor $00E0E0E0\n"
     "curveBackColor $00101010\nframeColor $00202020\nframewidth 2\nxAxisTitle \"Weg\"\n"
     "showXAchsLabel true\nscaleXMin -1,5\nscaleXMax 1,5\nspacingX 6\naxisXDecimal 3\n"
     "axisXFixDecimal true\nlineVisible false\nxAxisColor $00FF0000\nxAxisLabelFont name=\"Mono\" "
     "size=8 color=$00000080\n"
     "xAxisTitleFont name=\"Arial\" size=11 color=$00008000 style=bold\naxisQty 2\n"
     "axis1Titel \"Temp\"\naxis1ShowLabel true\naxis1Left true\naxis1YMin 2\naxis1YMax 8\n"
     "axis1YSpacing 3\naxis1Decimal 1\naxis1FixDecimal true\naxis1color $00123456\n"
     "axis1ScaleFont name=\"Mono\" size=7 color=$00000001\n"
     "axis1TitelFont name=\"Arial\" size=9 color=$00000002 style=italic\n"
     "axis2Titel \"Druck\"\naxis2ShowLabel false\naxis2Left false\naxis2YMin -5\n"
     "axis2YMax 5\naxis2YSpacing 10\naxis2Decimal 0\naxis2FixDecimal false\n"
     "axis2color $00654321\naxis2ScaleFont name=\"default\" size=6 color=$00000003\n"
     "axis2TitelFont name=\"default\" size=0 color=$00000004\ncurve1axis 2\ncurve2axis 1\n"},
    {"TDWStringSend",
     "DWSTRINGSEND\ndisabled false\ndenom \"\"\nsource \"\"\nshowName false\nshowSource false\n"
     "position x=0 y=0\nsize x=200 y=40\nfont name=\"default\" size=0 color=$20000000\n"
     "bckGndColor $00FFFFFF\neditBackColor $20000000\nframeColor $00C0C0C0\nframewidth 6\n"
     "edittext \"\"\nshowAnim true\n",
     "DWSTRINGSEND\ndisabled true\ndenom \"Text\"\nsource \"#5\"\nshowName true\n"
     "showSource true\nposition x=15 y=25\nsize x=220 y=60\n"
     "font name=\"Mono\" size=11 color=$00000080 style=italic\nbckGndColor $00101010\n"
     "editBackColor $00EEFFEE\nframeColor $00202020\nframewidth 3\nedittext \"a b;c\"\n"
     "showAnim false\n"},
    {"TDWFileRec",
     "DWFILEREC\ndisabled false\ndenom \"Rekorder\"\nchannelQty 1\nsource \"\"\n"
     "showDenom true\nshowSource true\nposition x=0 y=0\nsize x=160 y=40\n"
     "file \"record.dat\"\nordinal true\ntimestamp false\ntimeMode relative\n"
     "writeBuffered true\ncsvfile false\nhideInRun false\n",
     "DWFILEREC\ndisabled true\ndenom \"Log\"\nchannelQty 3\nsource \"#5\"\nsource2 \"#6\"\n"
     "source3 \"#7*2\"\nshowDenom false\nshowSource false\nposition x=15 y=25\n"
     "size x=200 y=50\nfile \"/tmp/x.y/rec.csv\"\nordinal false\ntimestamp true\n"
     "timeMode time\nwriteBuffered false\ncsvfile true\nhideInRun true\n"},
    {"TDWSwitch",
     "DWSWITCH\ndisabled false\ndenom \"\"\nsource \"\"\nshowDenom false\nshowSource false\n"
     "orientation horz\nmode xor\nposition x=0 y=0\nsize x=120 y=50\nswitchQty 2\n"
     "caption0 \"Aus\"\ncaption1 \"Ein\"\nfont name=\"default\" size=0 color=$20000000\n"
     "bckGndColor $00EEEEEE\nframeColor $00C0C0C0\nframewidth 6\nshowAnim true\n",
     "DWSWITCH\ndisabled true\ndenom \"Pumpen\"\nsource \"#9\"\nshowDenom true\n"
     "showSource true\norientation vert\nmode dipSwitch\nposition x=15 y=25\n"
     "size x=60 y=150\nswitchQty 3\ncaption0 \"P1\"\ncaption1 \"\"\ncaption2 \"P3\"\n"
     "font name=\"Arial\" size=8 color=$00000000 style=bold\nbckGndColor $00FFFFFF\n"
     "frameColor $00000000\nframewidth 2\nshowAnim false\n"},
    {"TDWNumericOut",
     "DWNUMERICOUT\ndisabled false\ndenom \"\"\nsource \"\"\nunit \"\"\nposition x=0 y=0\n"
     "size x=200 y=40\nshowName false\nshowSource false\nshowUnit false\nintOnly false\n"
     "font name=\"default\" size=9 color=$20000000\nbckGndColor $00F0F0F0\n"
     "frameColor $00C0C0C0\nframewidth 6\nedittext \"0\"\nshowAnim true\n",
     "DWNUMERICOUT\ndisabled true\ndenom \"Soll\"\nsource \"#5\"\nunit \"mm\"\n"
     "position x=15 y=25\nsize x=220 y=44\nshowName true\nshowSource true\nshowUnit true\n"
     "intOnly true\nfont name=\"Arial\" size=12 color=$000000FF\nbckGndColor $00FFFFFF\n"
     "frameColor $00000000\nframewidth 4\nedittext \"12,5\"\nshowAnim false\n"},
    {"TDWClock",
     "DWCLOCK\ndisabled false\ndenom \"Taktausgabe\"\ninSource \"\"\noutSource \"\"\n"
     "showDenom true\nshowInSource true\nshowOutSource true\nposition x=0 y=0\n"
     "size x=160 y=60\ninterval 1\nhideInRun false\nshowAnim true\n",
     "DWCLOCK\ndisabled true\ndenom \"Zeit\"\ninSource \"time()\"\noutSource \"#7\"\n"
     "showDenom false\nshowInSource false\nshowOutSource false\nposition x=15 y=25\n"
     "size x=170 y=45\ninterval 2,5\nhideInRun true\nshowAnim false\n"},
    {"TDWLUT",
     "DWLUT\ndisabled false\ndenom \"LUT\"\nshowDenom true\nposition x=0 y=0\n"
     "size x=160 y=40\nfilename \"\"\ninterpolate false\nhideInRun false\n",
     "DWLUT\ndisabled true\ndenom \"kennlinie\"\nshowDenom false\nposition x=15 y=25\n"
     "size x=200 y=50\nfilename \"tabellen/k.txt\"\ninterpolate true\nhideInRun true\n"},
    {"TDWConsole",
     "DWCONSOLE\ndisabled false\ndenom \"\"\nsource \"\"\nshowName false\n"
     "showSource false\nposition x=0 y=0\nsize x=400 y=250\nmaxLineQty 200\n"
     "ordinal false\ntimestamp false\ntimeMode relative\nseparator \" \"\n"
     "font name=\"Lucida Console\" size=10 color=$00ECFFFF\nfTagColor $00808080\n"
     "bckGndColor $00474747\nframeColor $00C0C0C0\nframewidth 6\n",
     "DWCONSOLE\ndisabled true\ndenom \"Log\"\nsource \"#5\"\nshowName true\n"
     "showSource true\nposition x=15 y=25\nsize x=300 y=100\nmaxLineQty 3\n"
     "ordinal true\ntimestamp true\ntimeMode time\nseparator \" | \"\n"
     "font name=\"Mono\" size=8 color=$00000000\nfTagColor $000000FF\n"
     "bckGndColor $00FFFFFF\nframeColor $00112233\nframewidth 2\n"},
    {"TDWPicture",
     "DWPICTURE\ndisabled false\ndenom \"\"\nsource \"\"\nshowDenom false\nshowSource false\n"
     "viewMode fixWidth\nposition x=0 y=0\nsize x=200 y=200\npicQty 1\npicFile1 \"\"\ninit 1\n"
     "font name=\"default\" size=0 color=$0000FF00\nframeColor $00C0C0C0\nframewidth 6\n",
     "DWPICTURE\ndisabled true\ndenom \"Ventil\"\nsource \"#2\"\nshowDenom true\n"
     "showSource true\nviewMode stretch\nposition x=15 y=25\nsize x=120 y=90\npicQty 2\n"
     "picFile1 \"auf.png\"\npicFile2 \"bilder/zu.png\"\ninit 2,5\n"
     "font name=\"Arial\" size=9 color=$00000000\nframeColor $00010203\nframewidth 2\n"},
    {"TDWMultiLED",
     "DWMultiLED\ndisabled false\ndenom \"\"\nsource \"\"\nshowDenom false\n"
     "showSource false\nshowValue false\nposition x=0 y=0\nsize x=200 y=40\nbits 8\n"
     "ledColor $0011BCEE\nledOffColor $00064B5F\nfont name=\"default\" size=0 "
     "color=$20000000\nbackGndColor $00C0C0C0\nframeColor $00C0C0C0\nframewidth 6\n",
     "DWMultiLED\ndisabled true\ndenom \"Bits\"\nsource \"#4\"\nshowDenom true\n"
     "showSource true\nshowValue true\nposition x=15 y=25\nsize x=220 y=60\nbits 16\n"
     "ledColor $000000FF\nledOffColor $00000011\nfont name=\"Mono\" size=7 "
     "color=$00FF0000\nbackGndColor $00202020\nframeColor $00303030\nframewidth 3\n"},
    {"TDWBlinkLED",
     "DWBLINKLED\ndisabled false\ndenom \"\"\nsource \"\"\nshowDenom false\n"
     "showSource false\nposition x=0 y=0\nsize x=50 y=50\nledColor $0000FF00\n"
     "ledOffColor $00001900\nonTime 0,5\nfont name=\"default\" size=0 color=$00808080\n"
     "frameColor $00C0C0C0\nframewidth 6\n",
     "DWBLINKLED\ndisabled true\ndenom \"Takt\"\nsource \"#8\"\nshowDenom true\n"
     "showSource true\nposition x=15 y=25\nsize x=60 y=40\nledColor $000000FF\n"
     "ledOffColor $00000080\nonTime 1,25\nfont name=\"default\" size=6 color=$00FFFFFF\n"
     "frameColor $00000000\nframewidth 1\n"},
    {"TDWBeep",
     "DWBEEP\ndisabled false\ndenom \"Tongeber\"\nsource \"\"\nshowDenom true\n"
     "position x=0 y=0\nsize x=160 y=40\nmode continuous\nonTime 0,5\nfrequency 500\n"
     "hideInRun false\nshowAnim true\n",
     "DWBEEP\ndisabled true\ndenom \"Alarm\"\nsource \"#3>2\"\nshowDenom false\n"
     "position x=15 y=25\nsize x=170 y=45\nmode impuls\nonTime 1,5\nfrequency 1000\n"
     "hideInRun true\nshowAnim false\n"},
    {"TDWTrayIcon",
     "DWTrayIcon\ndisabled false\ndenom \"Taskleistensymbol\"\nsource \"\"\noutSource \"\"\n"
     "showDenom true\nshowSource true\ntrayMode false\nposition x=0 y=0\nsize x=160 y=40\n"
     "offlineIconFile \"\"\niconQty 1\niconFile0 \"\"\n",
     "DWTrayIcon\ndisabled true\ndenom \"Status\"\nsource \"#1\"\noutSource \"#9\"\n"
     "showDenom false\nshowSource false\ntrayMode false\nposition x=15 y=25\n"
     "size x=140 y=30\nofflineIconFile \"aus.png\"\niconQty 3\niconFile0 \"a.png\"\n"
     "iconFile1 \"b.png\"\niconFile2 \"c.png\"\n"},
    {"TDWBmpButton",
     "DWBMPBUTTON\ndisabled false\ndenom \"Taster\"\nsource \"\"\nshowDenom true\n"
     "showSource false\nposition x=0 y=0\nmode standard\nfileImageUp \"\"\n"
     "fileImageDown \"\"\nfileImageOver \"\"\nfont name=\"default\" size=0 color=$20000000\n"
     "frameColor $00C0C0C0\nframewidth 6\nshowAnim true\n",
     "DWBMPBUTTON\ndisabled true\ndenom \"Hupe\"\nsource \"#8\"\nshowDenom false\n"
     "showSource true\nposition x=15 y=25\nmode freeText\nfreeText \"an;aus\"\n"
     "fileImageUp \"bilder/auf.png\"\nfileImageDown \"ab.png\"\nfileImageOver \"hell.bmp\"\n"
     "font name=\"Arial\" size=9 color=$000000FF style=bold\nframeColor $00112233\n"
     "framewidth 2\nshowAnim false\n"},
    {"TDWBmpSwitch",
     "DWBmpSwitch\ndisabled false\ndenom \"Schalter\"\nsource \"\"\nshowDenom false\n"
     "showSource false\nposition x=0 y=0\nmode standard\nfileImage1 \"\"\nfileImage2 \"\"\n"
     "fileImage3 \"\"\nfileImage4 \"\"\nfont name=\"default\" size=0 color=$20000000\n"
     "frameColor $00C0C0C0\nframewidth 6\nshowAnim true\n",
     "DWBmpSwitch\ndisabled true\ndenom \"Pumpe\"\nsource \"#9\"\nshowDenom true\n"
     "showSource true\nposition x=15 y=25\nmode freeNumber\nfreeNumber 2,5\n"
     "fileImage1 \"aus.png\"\nfileImage2 \"ein.png\"\nfileImage3 \"aus2.png\"\n"
     "fileImage4 \"ein2.png\"\nfont name=\"Mono\" size=8 color=$00FFFFFF style=italic\n"
     "frameColor $00000000\nframewidth 0\nshowAnim false\n"},
    {"TDWBmpSlider",
     "DWBmpSlider\ndisabled false\ndenom \"Schieberegler\"\nsource \"\"\nshowDenom false\n"
     "showSource false\nposition x=0 y=0\norientation vert\nfileImage1 \"\"\n"
     "fileImage2 \"\"\nfileImage3 \"\"\nfileImage4 \"\"\nendOffset1 0\nendOffset2 0\n"
     "axialOffset 0\nslideSteps 20\nminScale 0\nmaxScale 100\ndecimal 20\n"
     "fixedDecimal false\nfont name=\"default\" size=0 color=$20000000\n"
     "frameColor $00C0C0C0\nframewidth 6\nshowAnim true\n",
     "DWBmpSlider\ndisabled true\ndenom \"Pegel\"\nsource \"#7\"\nshowDenom true\n"
     "showSource true\nposition x=15 y=25\norientation horz\nfileImage1 \"b/bar.png\"\n"
     "fileImage2 \"knob.png\"\nfileImage3 \"bar2.png\"\nfileImage4 \"knob2.png\"\n"
     "endOffset1 -3\nendOffset2 4\naxialOffset 2\nslideSteps 10\nminScale -1,5\n"
     "maxScale 2,5\ndecimal 3\nfixedDecimal true\n"
     "font name=\"Arial\" size=11 color=$00008000 style=underline\nframeColor $00405060\n"
     "framewidth 3\nshowAnim false\n"},
};

// Fixture for loading sections from text and writing instruments back to text.
class Sections : public InstrumentFixture
{
protected:
    // Returns the first element added by this load that is not Embedded, so the result is the
    // instrument itself even when loading adds further elements. It returns nullptr if no such
    // element was added.
    TDWElement *Load(const std::string &text)
    {
        // Counting first means that elements left from earlier cases in the loop are not looked
        // at.
        const std::size_t before = CurrentSheet->Elements.size();
        LoadSectionsFromText(text, FileSetList());
        for (std::size_t i = before; i < CurrentSheet->Elements.size(); ++i)
            if (!CurrentSheet->Elements[i]->Embedded)
                return CurrentSheet->Elements[i];
        return nullptr;
    }
    // Uses the element's own FileSet, so it works for every class in Cases without naming its
    // type.
    static std::string Text(TDWElement *e) { return SectionText(*e->FileSet, e); }
};

// Builds the text expected from Duplicate by replacing the first "position x=15 y=25" (18
// characters) with the origin. The string is taken by value, so the caller's text is unchanged,
// and a text without that position comes back as it was.
std::string AtOrigin(std::string text)
{
    const std::size_t p = text.find("position x=15 y=25");
    if (p != std::string::npos)
        text.replace(p, 18, "position x=0 y=0");
    return text;
}

} // namespace

// For each class, the test checks four things in turn: the default section, an exact round trip of
// the custom section, a duplicate of the loaded instrument, and that the original is left
// unchanged afterwards.
TEST_F(Sections, DefaultsRoundTripAndDuplicate)
{
    for (const SectionCase &c : Cases) {
        SCOPED_TRACE(c.className);
        // A null here means the class name in Cases is not registered, and the rest of the case is
        // skipped.
        TDWElementClass *cls = FindElementClass(c.className);
        ASSERT_NE(cls, nullptr);
        TDWElement *fresh = ElemCreate(*cls);
        ASSERT_NE(fresh, nullptr);
        ASSERT_NE(fresh->FileSet, nullptr);
        // The instance uses the same FileSet object as its class, compared by pointer.
        EXPECT_EQ(fresh->FileSet, cls->FileSet);
        // Exact equality, so adding a key, changing a default or changing the key order makes this
        // fail.
        EXPECT_EQ(Text(fresh), c.defaults);

        TDWElement *loaded = Load(c.custom);
        ASSERT_NE(loaded, nullptr);
        // Loading and writing again must give the identical text, so every key is read back into
        // the field that writes it.
        EXPECT_EQ(Text(loaded), c.custom);
        // The position read from the text is applied to the widget itself, not only stored.
        EXPECT_EQ(loaded->pos(), QPoint(15, 25));

        TDWElement *copy = loaded->Duplicate();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, loaded);
        // typeid on the dereferenced pointers compares the most derived types, so a copy built as
        // a base class would fail here.
        EXPECT_EQ(typeid(*copy), typeid(*loaded));
        EXPECT_EQ(copy->Sheet(), CurrentSheet);
        // The copy carries every key of the original except the position, which is reset to 0,0.
        EXPECT_EQ(Text(copy), AtOrigin(c.custom));
        // The class keeps a reference to its newest duplicate.
        EXPECT_EQ(cls->LastDuplicate.data(), copy);
        // The original is unchanged.
        EXPECT_EQ(Text(loaded), c.custom);
    }
}

// With the default mode standard, FreeText and FreeNumber are not written to the section, as the
// Cases texts show; the copy must still receive both values.
TEST_F(Sections, DuplicateCopiesKeysThatAreNotWritten)
{
    auto *b = Make<TDWButton>("TDWButton");
    b->SetFreeText("abc");
    b->SetFreeNumber(4.5);
    auto *copy = dynamic_cast<TDWButton *>(b->Duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->FreeText, "abc");
    EXPECT_DOUBLE_EQ(copy->FreeNumber, 4.5);

    auto *e = Make<TDWInOut>("TDWInOut");
    // The output source belongs to OutputPart; the copy must get its own OutputPart with the same
    // source, not share the original's.
    e->SetOutSource("#12");
    auto *eCopy = dynamic_cast<TDWInOut *>(e->Duplicate());
    ASSERT_NE(eCopy, nullptr);
    EXPECT_EQ(eCopy->OutputPart->Source, "#12");
    EXPECT_NE(eCopy->OutputPart, e->OutputPart);
}

// The copy goes to the current sheet, even when the original sits on another sheet, and is placed
// at 0,0 whatever the original's position.
TEST_F(Sections, DuplicateLandsOnTheCurrentSheet)
{
    TDWElement *first = Make<TDWElement>("TDWled");
    first->move(30, 40);
    // The new sheet becomes current only through SheetChange with its index; the ASSERT confirms
    // this before Duplicate runs.
    TSheet *other = TSheet::NewSheet();
    TSheet::SheetChange(other->Index());
    ASSERT_EQ(CurrentSheet, other);
    TDWElement *copy = first->Duplicate();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Sheet(), other);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    // Moving the copy to the origin leaves the original at 30,40.
    EXPECT_EQ(first->pos(), QPoint(30, 40));
}
