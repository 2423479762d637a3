#pragma once
// The LED bar: a received number, rounded to a whole number, shown in binary
// on 2 to 32 LEDs, bit 0 at the right. It draws at once on every value,
// through the deferred instrument event, not through the 400 ms refresh; a
// flood of values leaves one pending event per instrument, so it costs at
// most one drawing per event-loop pass. The value text shows the number the
// bar shows; a change of the name line (name, input, a show flag) shows the
// rounded value with its sign instead, until the next value arrives.
//
// Threads: ReceiveValue runs on the receiving thread (value under the spin
// lock, then one atomic flag and a posted event); the bar and the labels
// are touched on the GUI thread only.

#include "elements/uDWControls.h"
#include "files/uFileSet.h"

#include <QImage>

#include <atomic>
#include <cstdint>
#include <string>

class QLabel;
class TEEListing;

// The bar of LEDs.
class TLEDBar : public QWidget
{
public:
    explicit TLEDBar(QWidget *parent);

    TColor SeparatorColor = 0xC0C0C0;
    TColor OnColor = 0xFFFFFF;
    TColor OffColor = 0x808080;
    int Bits = 8;
    std::int64_t BarValue = 0;

    void SetValue(std::int64_t v);
    // The bar drawn at its size.
    QImage Render() const;

protected:
    void paintEvent(QPaintEvent *) override;
};

class TDWMultiLED : public TDWElement
{
    Q_OBJECT
public:
    explicit TDWMultiLED(QWidget *owner);

    static constexpr TColor DefaultOnColor = 0x11BCEE;
    static constexpr TColor DefaultOffColor = 0x064B5F;
    static constexpr TColor DefaultFill = 0xC0C0C0;

    TLEDBar *LedBar = nullptr;
    QLabel *NameLabel = nullptr;
    QLabel *ValueLabel = nullptr;
    bool ShowDenom = false;
    bool ShowSource = false;
    bool ShowValue = false;

    // Rounds halves to even as a signed 64-bit number; NaN and infinities
    // give 0, values beyond 64 bits saturate.
    static std::int64_t RoundedValue(double v);
    // The bits the bar shows: RoundedValue, negative values give 0; the low
    // 32 bits are kept.
    static std::int64_t BarNumber(double v);

    // Receiving thread: stores the value and posts one event unless one is
    // still pending.
    void ReceiveValue(double v) override;
    void HandleAsyncEvent(int param) override;
    void NameChanged() override;
    void SourceChanged() override { NameChanged(); }
    void PanelResize(QWidget *sender) override;
    void SetFrameColor(TColor c) override;
    TEEListing *GetEditorListing() override;

    // Key accessors.
    bool GetShowDenom() const { return ShowDenom; }
    void SetShowDenom(bool b);
    bool GetShowSource() const { return ShowSource; }
    void SetShowSource(bool b);
    bool GetShowValue() const { return ShowValue; }
    void SetShowValue(bool b);
    int GetBits() const { return LedBar->Bits; }
    void SetBits(int n);
    TColor GetLedColor() const { return LedBar->OnColor; }
    void SetLedColor(TColor c);
    TColor GetLedOffColor() const { return LedBar->OffColor; }
    void SetLedOffColor(TColor c);
    TDWFont GetFont() const { return FFont; }
    void SetFont(const TDWFont &f);

    // Class level.
    static constexpr const char *ClassName = "TDWMultiLED";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;

private:
    void SetShowFlag(bool &flag, bool b);
    // The value text shows n while showValue is on, else it is empty.
    void ShowValueText(std::int64_t n);
    int LineHeight() const;
    TDWFont FFont;
    std::atomic<bool> FEventPending{false};
};
