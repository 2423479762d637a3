#pragma once
// The LED: its input value picks a colour. 0 (and below) shows the off
// colour, up to 1 the first light colour, above 1 up to 2 the second, and so
// on up to ColorQty colours; everything above ColorQty - 1 shows the last.
// The fill of the instrument's frame shape is the LED.

#include "files/uFileSet.h"
#include "instruments/display/uDWLedBase.h"

#include <QPointer>

#include <array>

class TEEListing;

class TDWled : public TDWLedBase
{
    Q_OBJECT
public:
    explicit TDWled(QWidget *owner);

    static constexpr int MaxColors = 10;
    static constexpr TColor DefaultLedOff = 0x001122;
    static constexpr std::array<TColor, MaxColors> DefaultLedColors = {
        0x07F113, 0x0000FF, 0x00FFFF, 0x0080FF, 0xFF5413,
        0x8000FF, 0xFFFF00, 0x008080, 0x008000, 0xF5F5F5};

    TColor LedOff = DefaultLedOff;
    // Light colours 1 .. 10 at index 0 .. 9.
    std::array<TColor, MaxColors> LedColors = DefaultLedColors;
    int ColorQty = 1;

    void Refresh() override;
    void NameChanged() override;
    TEEListing *GetEditorListing() override;

    // The colour a value shows with the current colours.
    TColor ColorFor(double x) const;

    // Key accessors. The colour accessors of the indexed family read EEIndex
    // (1 .. 10).
    // Also shows exactly the first ColorQty colour rows of the page and
    // enables exactly the first ColorQty colour keys (class-wide).
    int GetColorQty() const;
    void SetColorQty(int n);
    TColor GetLedOff() const { return LedOff; }
    void SetLedOff(TColor c);
    TColor GetLedColor() const;
    void SetLedColor(TColor c);

    // Class level.
    static constexpr const char *ClassName = "TDWled";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;
    // The keys ledColor1 .. ledColor10.
    static TFLFamily ColorKeys;
    // The page rows of the light colours 1 .. 10 (none before the page exists).
    static std::array<QPointer<QWidget>, MaxColors> ColorRows;

private:
    // Rows and keys follow ColorQty.
    static void ShowColorRows(int n);
};
