#pragma once
// Small value types shared by every layer.

#include <cstdint>
#include <string>

// A colour in the $00BBGGRR layout (red in the low byte). File and property
// texts keep this 32-bit value; it becomes a QColor only for drawing.
using TColor = std::uint32_t;

inline constexpr TColor clDefault = 0x20000000; // "default colour"
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clGray = 0x808080;

// Font style bits of TDWFont::Style.
enum TFontStyleBit : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A font as the program keeps it: name "default" and size 0 mean the default
// font. Mapped to QFont only for drawing, so files round-trip exactly.
struct TDWFont {
    std::string Name = "default";
    int Size = 0;
    TColor Color = clBlack;
    int Style = 0; // TFontStyleBit combination

    bool operator==(const TDWFont &) const = default;
};
