#pragma once
// The clocked output sends the value of its own formula on its output
// channel at a fixed interval while the hub is connected: once at connect,
// then every interval (0.1 s to 30 days). The formula is evaluated at each
// send, never when channels receive values.
//
// Threads: GUI only. The formula part is evaluated under the hub's receive
// lock, which the tick only tries to take for a short while (a tick that
// cannot get it sends nothing), so the GUI thread never waits long for a
// receiving thread. The period is kept as a 64-bit deadline on the tick
// source, so intervals beyond a Qt timer's range work.

#include "instruments/control/uControlBase.h"

#include <QImage>
#include <QPointer>

#include <cstdint>
#include <string>

class QLabel;
class QTimer;
class TFLSet;
class TEEListing;

class TDWClock : public TDWControl
{
    Q_OBJECT
public:
    explicit TDWClock(QWidget *owner);
    // Frees the formula part first.
    ~TDWClock() override;

    static constexpr TColor PanelColor = 0xC0C0C0;
    static constexpr double MinInterval = 0.1;     // seconds
    static constexpr double MaxInterval = 2592000; // 30 days
    // How long a tick tries to take the receive lock.
    static constexpr int LockWaitMs = 50;

    // Hidden part holding the formula; its channels are not registered.
    TDWElement *FormulaPart = nullptr;

    QLabel *NameLabel = nullptr;
    QLabel *InLabel = nullptr;
    QLabel *ValueLabel = nullptr;
    QLabel *OutLabel = nullptr;
    QLabel *ClockIcon = nullptr;
    QTimer *SendTimer = nullptr;

    bool ShowDenom = true;
    bool ShowInSource = true;
    bool ShowOutSource = true;
    bool ShowValue = false;
    double Interval = 1.0;
    int Decimals = 20;
    bool FixedDecimals = false;

    // The running period in milliseconds (set from Interval while stopped).
    std::int64_t PeriodMs() const { return FPeriodMs; }
    bool Running() const { return FRunning; }

    // One send: evaluate the formula, send its value, show the marker.
    void TimerSend();

    void StreamStart() override;
    void StreamStop() override;
    void ResetToInit() override {}
    void PanelResize(QWidget *) override { UpdateLabels(); }
    void NameChanged() override;
    void SourceChanged() override { NameChanged(); }
    void ShowCompileState() override;
    TEEListing *GetEditorListing() override;

    void UpdateLabels();
    void UpdateHeight();
    void ShowValueText();

    // Key accessors.
    std::string GetInSource() const;
    void SetInSource(const std::string &s);
    double GetInterval() const { return Interval; }
    void SetInterval(double x);
    bool GetShowDenom() const { return ShowDenom; }
    void SetShowDenom(bool b);
    bool GetShowInSource() const { return ShowInSource; }
    void SetShowInSource(bool b);
    bool GetShowOutSource() const { return ShowOutSource; }
    void SetShowOutSource(bool b);
    bool GetShowValue() const;
    void SetShowValue(bool b);
    int GetDecimals() const { return Decimals; }
    void SetDecimals(int n);
    bool GetFixedDecimals() const { return FixedDecimals; }
    void SetFixedDecimals(bool b);

    // The built-in picture "Taktausgabe" (24 x 20).
    static QImage ClockPicture();

    // Class level.
    static constexpr const char *ClassName = "TDWClock";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;

private:
    void Tick();
    void Arm();
    // The value rows follow ShowValue (class-wide).
    static void SyncValueRows(bool shown);

    bool FRunning = false;
    std::int64_t FPeriodMs = 1000;
    std::int64_t FNextDue = 0;
};
