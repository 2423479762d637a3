#pragma once
// The signal tone: sounds its frequency while its input value is above 0,
// continuously, as an interval tone, or as one pulse of onTime per value.
// The receiving thread decides and posts a start or stop request; tones,
// the timer and the frame colour change on the GUI thread. All signal tones
// share one sound manager: a stack of up to 20 sounding instruments, of
// which the newest is heard; when it stops, the one below sounds again.
//
// Threads: ReceiveValue runs on the receiving thread and reads the atomic
// tone state, sets the atomic pending flag or posts an event; everything
// else, the sound manager included, runs on the GUI thread.

#include "elements/uDWControls.h"
#include "files/uFileSet.h"
#include "instruments/uInstrumentHelpers.h"

#include <QImage>
#include <QPointer>

#include <array>
#include <atomic>
#include <string>

class QLabel;
class QTimer;
class TEEListing;
class TDWBeep;

// The sounding signal tones, newest on top (GUI thread).
class TSoundManager
{
public:
    static constexpr int MaxSounds = 20;

    // Starts b's tone and puts b on top; a 21st tone takes position 20.
    static void StartSound(TDWBeep *b);
    // Takes b off the stack; when it was on top, the tone below sounds
    // again (silence when none is left).
    static void StopSound(TDWBeep *b);
    // Takes b off wherever it stands, as often as it stands there (an
    // instrument that goes away).
    static void Forget(TDWBeep *b);
    static int Count() { return FCount; }
    // Position 1 .. Count (none outside).
    static TDWBeep *At(int position);

private:
    static void Remove(int position);
    static int IndexOf(const TDWBeep *b);
    static std::array<TDWBeep *, MaxSounds> FStack;
    static int FCount;
};

class TDWBeep : public TDWElement
{
    Q_OBJECT
public:
    explicit TDWBeep(QWidget *owner);
    ~TDWBeep() override;

    enum TMode : int { bmContinuous = 0, bmPulsed = 1, bmImpuls = 2 };
    enum TToneState : int { tsIdle = 0, tsSounding = 1, tsPause = 2 };
    static constexpr TColor PanelColor = TIconPanel::Silver;
    static constexpr TColor SoundingColor = 0xFFFFFF;

    // Picture, name line and input line.
    TIconPanel Panel;
    QTimer *ToneTimer = nullptr;
    double OnTime = 0.5;
    int Frequency = 500;
    bool ShowDenom = true;
    bool ShowAnim = true;

    int Mode() const { return FMode.load(); }
    int ToneState() const { return FToneState.load(); }
    bool PendingPulse() const { return FPendingPulse.load(); }

    void ReceiveValue(double v) override;
    void HandleAsyncEvent(int param) override;
    void StreamStart() override;
    void StreamStop() override;
    void NameChanged() override;
    void SourceChanged() override { NameChanged(); }
    void PanelResize(QWidget *sender) override;
    TEEListing *GetEditorListing() override;
    void TimerTick();

    // The built-in picture "dwbeep" (24 x 20).
    static QImage BeepPicture();

    // Key accessors.
    bool GetShowDenom() const { return ShowDenom; }
    void SetShowDenom(bool b);
    int GetMode() const;
    void SetMode(int m);
    double GetOnTime() const { return OnTime; }
    void SetOnTime(double t);
    int GetFrequency() const { return Frequency; }
    void SetFrequency(int f);
    bool GetShowAnim() const { return ShowAnim; }
    void SetShowAnim(bool b) { ShowAnim = b; }

    // Class level.
    static constexpr const char *ClassName = "TDWBeep";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;
    static QPointer<QWidget> OnTimeRow;
    static QPointer<QWidget> SizeRow;

private:
    static void UpdateModeEntries(int mode);
    void ShowSounding(bool on);
    void StartTone();
    std::atomic<int> FMode{bmContinuous};
    std::atomic<int> FToneState{tsIdle};
    std::atomic<bool> FPendingPulse{false};
};
