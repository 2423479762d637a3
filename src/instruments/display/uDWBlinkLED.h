#pragma once
// The blink LED: every received value above 0 makes it flash once, lit for
// onTime and then dark for the same time. A value that arrives during a
// flash (or its pause) is remembered once and starts the next flash right
// after the pause, so a fast stream of values blinks evenly; further values
// never lengthen a flash. The LED is the fill of the instrument's frame.
//
// Threads: ReceiveValue runs on the receiving thread and only claims the
// idle state (atomic compare-and-swap, then a posted event) or sets the
// atomic pending flag; colours, the timer and every other state change run
// on the GUI thread.

#include "files/uFileSet.h"
#include "instruments/display/uDWLedBase.h"

#include <atomic>

class QTimer;
class TEEListing;

class TDWBlinkLED : public TDWLedBase
{
    Q_OBJECT
public:
    explicit TDWBlinkLED(QWidget *owner);

    static constexpr TColor DefaultLedColor = 0x00FF00;
    static constexpr TColor DefaultLedOffColor = 0x001900;
    enum TBlinkState : int { bsIdle = 0, bsLit = 1, bsPause = 2 };

    QTimer *BlinkTimer = nullptr;
    TColor LedColor = DefaultLedColor;
    TColor LedOffColor = DefaultLedOffColor;
    double OnTime = 0.5;

    int BlinkState() const { return FBlinkState.load(); }
    bool Pending() const { return FPending.load(); }

    void ReceiveValue(double v) override;
    void HandleAsyncEvent(int param) override;
    void StreamStart() override;
    void StreamStop() override;
    void NameChanged() override;
    TEEListing *GetEditorListing() override;
    void TimerTick();

    // Key accessors.
    TColor GetLedColor() const { return LedColor; }
    void SetLedColor(TColor c);
    TColor GetLedOffColor() const { return LedOffColor; }
    void SetLedOffColor(TColor c);
    double GetOnTime() const { return OnTime; }
    void SetOnTime(double t);

    // Class level.
    static constexpr const char *ClassName = "TDWBlinkLED";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;

private:
    void Light();
    std::atomic<int> FBlinkState{bsIdle};
    std::atomic<bool> FPending{false};
};
