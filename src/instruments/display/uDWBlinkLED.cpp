/*
 * Drives the blink LED's flash cycle across two threads. ReceiveValue, on the receiving thread,
 * turns a value above the threshold into one of two things: a claim of the idle state followed by
 * a posted event, or a pending mark. HandleAsyncEvent then lights the frame on the GUI thread and
 * starts the repeating timer. Each timer tick moves the state on: lit goes to pause, and pause
 * goes back to lit when a value is pending, otherwise to idle with the timer stopped. The rest
 * wires the colour and onTime keys to the file set and the editor page.
 */
#include "instruments/display/uDWBlinkLED.h"

#include "core/uNumText.h"
#include "core/uTerminal.h"
#include "elements/uDrawHelpers.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "files/uFileObject.h"
#include "files/uPaths.h"
#include "instruments/uInstrumentHelpers.h"

#include <QLabel>
#include <QTimer>

#include <cmath>

TFLSet *TDWBlinkLED::ClassFileSet = nullptr;

namespace
{
// A value must exceed this to flash, so 0, negative values and NaN never start one.
constexpr double Threshold = 0.000001;

// onTime in milliseconds, rounded half to even.
int IntervalMs(double seconds)
{
    // Example: onTime 0.1234 s gives 123 ms. SetOnTime keeps onTime at 0.1 s or more, so the
    // interval is at least 100 ms.
    return static_cast<int>(std::nearbyint(seconds * 1000.0));
}
} // namespace

TDWBlinkLED::TDWBlinkLED(QWidget *owner) : TDWLedBase(owner, DefaultLedOffColor)
{
    TypeNumber = 15;
    TypeName = "DWBlinkLed";
    FileSet = ClassFileSet;
    LedColor = DefaultLedColor;
    LedOffColor = DefaultLedOffColor;
    OnTime = 0.5;

    // The timer repeats with period onTime and every timeout ends one phase, so the lit and the
    // dark phase each last one interval.
    BlinkTimer = new QTimer(this);
    BlinkTimer->setTimerType(Qt::PreciseTimer);
    BlinkTimer->setInterval(IntervalMs(OnTime));
    connect(BlinkTimer, &QTimer::timeout, this, [this] { TimerTick(); });

    CreateEditComp();
    WantsRefresh = false;
    Streams = true;
}

void TDWBlinkLED::ReceiveValue(double v)
{
    TDWElement::ReceiveValue(v);
    // The base call runs for every value first, so GetValue sees it. Only a connected terminal
    // lets a value go on to flash.
    if (!Terminal.Connected.load() || !(GetValue() > Threshold))
        return;
    // The value that finds the LED idle claims the flash; any other one is
    // remembered once for the flash after the pause.
    int idle = bsIdle;
    if (FBlinkState.compare_exchange_strong(idle, bsLit))
        PostAsyncEvent(0);
    else
        FPending.store(true);
}

void TDWBlinkLED::Light()
{
    // Colour and state are set before the timer starts. start restarts a full interval, so the
    // flash lasts onTime from now.
    FrameShape->SetBrushColor(LedColor);
    FBlinkState.store(bsLit);
    BlinkTimer->start();
}

void TDWBlinkLED::HandleAsyncEvent(int)
{
    // The flash this event was posted for; a stream stop in between ended it.
    if (FBlinkState.load() == bsLit && !BlinkTimer->isActive())
        Light();
}

void TDWBlinkLED::TimerTick()
{
    // Example with onTime 0.5 s: a value at 0 ms lights the LED and the tick at 500 ms darkens it.
    // A value at 600 ms is marked pending, so the tick at 1000 ms lights it again without stopping
    // the timer. The tick at 1500 ms darkens it and the one at 2000 ms stops the timer.
    if (FBlinkState.load() == bsLit) {
        FrameShape->SetBrushColor(LedOffColor);
        FBlinkState.store(bsPause);
        return;
    }
    if (FPending.exchange(false)) {
        FrameShape->SetBrushColor(LedColor);
        FBlinkState.store(bsLit);
        return;
    }
    BlinkTimer->stop();
    FBlinkState.store(bsIdle);
    // A value that came in between the check above and going idle.
    int idle = bsIdle;
    if (FPending.exchange(false) && FBlinkState.compare_exchange_strong(idle, bsLit))
        Light();
}

void TDWBlinkLED::StreamStart()
{
    // Clears state left over from before the stream, so the first value can claim the idle state.
    FBlinkState.store(bsIdle);
    FPending.store(false);
}

void TDWBlinkLED::StreamStop()
{
    // Stopping the timer first means no tick repaints after the LED goes dark. An event posted
    // before the stop then finds the state idle and does nothing, and the cleared pending mark
    // starts no flash in the next stream.
    BlinkTimer->stop();
    FrameShape->SetBrushColor(LedOffColor);
    FBlinkState.store(bsIdle);
    FPending.store(false);
}

void TDWBlinkLED::NameChanged()
{
    NameLabel->setText(QStr(FirstChars(NameCaption(), 255)));
}

void TDWBlinkLED::SetLedColor(TColor c)
{
    LedColor = c;
    // The off colour follows each new on colour; a later SetLedOffColor overrides it.
    LedOffColor = DarkenColor(c, 0.1);
    FrameShape->SetBrushColor(LedOffColor);
    SyncEditComp();
}

void TDWBlinkLED::SetLedOffColor(TColor c)
{
    LedOffColor = c;
    // During a flash the new off colour waits for the next dark phase instead of darkening the lit
    // LED.
    if (FBlinkState.load() != bsLit)
        FrameShape->SetBrushColor(LedOffColor);
    // The current value runs through ReceiveValue again, so a value above the threshold while
    // connected starts a flash or marks one pending.
    ReceiveValue(GetValue());
    SyncEditComp();
}

void TDWBlinkLED::SetOnTime(double t)
{
    // onTime stays within 0.1 to 10000 seconds: 0.05 becomes 0.1 (100 ms) and 20000 becomes 10000
    // (10000000 ms, within int range).
    if (!(t >= 0.1)) // NaN too
        t = 0.1;
    if (t > 10000)
        t = 10000;
    // The interval changes only for a real difference, while the editor is synced either way.
    if (std::fabs(t - OnTime) > 0.000001) {
        OnTime = t;
        BlinkTimer->setInterval(IntervalMs(OnTime));
    }
    SyncEditComp();
}

TEEListing *TDWBlinkLED::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWBlinkLED::InitFileSet()
{
    using C = TDWBlinkLED;
    ClassFileSet = CreateClassSection<C>("DWBLINKLED");
    KeysShowDenomSource<C>();
    KeyPosition<C>();
    KeySize<C>();
    // The on colour comes first: its setter derives the off colour, which a
    // stored off colour then overwrites.
    TFLEColor::Create("ledColor", GetterOf<C>(&C::GetLedColor), SetterOf<C>(&C::SetLedColor));
    TFLEColor::Create("ledOffColor", GetterOf<C>(&C::GetLedOffColor),
                      SetterOf<C>(&C::SetLedOffColor));
    // onTime is stored in seconds, and a loaded value passes through the same clamping in
    // SetOnTime as one typed in the editor.
    TFLEReal::Create("onTime", GetterOf<C>(&C::GetOnTime), SetterOf<C>(&C::SetOnTime));
    KeysFontAndFrame<C>(false);
    return ClassFileSet;
}

void TDWBlinkLED::InitEditorListing()
{
    using C = TDWBlinkLED;
    if (!BeginClassPage(ClassName))
        return;
    AddTitleRow(DWText("udwblinkled.sblinktitel", "Blink-LED"));
    TEEELinie::Add();
    AddNameAndInputRows<C>();
    AddPlaceRows();
    TEEEFarbe::Add(DWText("udwled.sledoff", "Nachtfarbe") + QStringLiteral("  (=0)"),
                   GetterOf<C>(&C::GetLedOffColor), SetterOf<C>(&C::SetLedOffColor));
    TEEEFarbe::Add(DWText("udwled.sledcolor", "LeuchtFarbe") + QStringLiteral(" (=1)"),
                   GetterOf<C>(&C::GetLedColor), SetterOf<C>(&C::SetLedColor));
    TEEELinie::Add();
    TEEERealFeld::Add(DWText("udwblinkled.sblinkontime", "Einschaltdauer/Sek."),
                      GetterOf<C>(&C::GetOnTime), SetterOf<C>(&C::SetOnTime));
    TEEELinie::Add();
    AddFontAndFrameRows<C>(false);
    TEEELinie::Add();
    TEEEBeschreibung::Add(
        180, DWText("udwblinkled.sblinkdescr",
                    "Blink-LED. Löst immer dann ein Blinkvorgang mit eingestellter Leuchtdauer "
                    "aus, wenn ein Wert größer 0 eingeht. Die Pausenzeit ist mindestens so lange "
                    "wie die Leuchtdauer. Der erste während einem aktiven Blinkvorgang "
                    "eingehende Wert wird gespeichert und löst sofort nach der Pausenzeit ein "
                    "neues Blinken aus. So wird ein gleichmäßiges Blinken erreicht, wenn viele "
                    "Befehle schnell hintereinander eingehen."));
    TEEELinie::Add();
    EndClassPage(ClassName);
    RelayoutPropertyPage();
}

void TDWBlinkLED::Register()
{
    RegisterInstrumentClass<TDWBlinkLED>();
}
