/*
 * Registers all twenty-four instrument classes of the library (charts, controls, bitmap controls,
 * displays and gauges) with the class registry. It does so by calling each class's static Register
 * once, in the sequence below, from one start-up function. Section factories and class pages look
 * a class up by name in that registry, so they can only reach classes registered here.
 */
#include "instruments/uInstrumentClasses.h"

#include "instruments/chart/uDWTimeChart.h"
#include "instruments/chart/uDWXYChart.h"
#include "instruments/control/bitmap/uDWBmpButton.h"
#include "instruments/control/bitmap/uDWBmpSlider.h"
#include "instruments/control/bitmap/uDWBmpSwitch.h"
#include "instruments/control/filerec/uDWFileRec.h"
#include "instruments/control/uDWButton.h"
#include "instruments/control/uDWClock.h"
#include "instruments/control/uDWNumericOut.h"
#include "instruments/control/uDWStringSend.h"
#include "instruments/control/uDWSwitch.h"
#include "instruments/display/gauge/uDWAnalogDisp.h"
#include "instruments/display/gauge/uDWBargraph.h"
#include "instruments/display/uDWBeep.h"
#include "instruments/display/uDWBlinkLED.h"
#include "instruments/display/uDWConsole.h"
#include "instruments/display/uDWInOut.h"
#include "instruments/display/uDWLUT.h"
#include "instruments/display/uDWMultiLED.h"
#include "instruments/display/uDWNumericDisp.h"
#include "instruments/display/uDWPicture.h"
#include "instruments/display/uDWRemoteLabel.h"
#include "instruments/display/uDWTrayIcon.h"
#include "instruments/display/uDWled.h"

// A class left out of this list cannot be found by FindElementClass, so ElementFactory makes
// nothing for it and BeginClassPage returns false.
void RegisterInstrumentClasses()
{
    // The registry keeps its own order; a class already in its slot stays.
    TDWNumericDisp::Register();
    TDWRemoteLabel::Register();
    TDWStringSend::Register();
    TDWButton::Register();
    TDWled::Register();
    TDWFileRec::Register();
    TDWSwitch::Register();
    TDWInOut::Register();
    TDWTimeChart::Register();
    TDWXYChart::Register();
    TDWNumericOut::Register();
    TDWClock::Register();
    TDWLUT::Register();
    TDWConsole::Register();
    TDWPicture::Register();
    TDWMultiLED::Register();
    TDWBlinkLED::Register();
    TDWBeep::Register();
    TDWTrayIcon::Register();
    TDWAnalogDisp::Register();
    TDWBargraph::Register();
    TDWBmpButton::Register();
    TDWBmpSwitch::Register();
    TDWBmpSlider::Register();
}
