#include "instruments/display/gauge/uAnalogDisp.h"

#include "elements/uDrawHelpers.h"
#include "instruments/display/gauge/uGaugeRaster.h"

#include <algorithm>

TAnalogDisp::TAnalogDisp(QWidget *parent) : TGaugePainter(parent)
{
    ScaleBckGndColor = 0xFFFFFF;
}

void TAnalogDisp::SetNeedlePosition(double p)
{
    p = ClampFraction(p);
    if (p == NeedlePosition)
        return;
    NeedlePosition = p;
    update();
}

void TAnalogDisp::DrawScale()
{
    // Coordinates along the scale (a) and across it (c); the vertical scale
    // is the horizontal one with the axes exchanged.
    const int across = Vertical ? width() : height();
    auto line = [&](int a0, int c0, int a1, int c1, TColor col, int w = 1) {
        if (Vertical)
            RasterLine(Bitmap, c0, a0, c1, a1, col, w);
        else
            RasterLine(Bitmap, a0, c0, a1, c1, col, w);
    };
    auto pixel = [&](int a, int c) {
        return Vertical ? RasterPixel(Bitmap, c, a) : RasterPixel(Bitmap, a, c);
    };
    auto setPixel = [&](int a, int c, TColor col) {
        if (Vertical)
            RasterSetPixel(Bitmap, c, a, col);
        else
            RasterSetPixel(Bitmap, a, c, col);
    };

    const int start = ScaleStart(), end = ScaleEnd(), len = end - start;
    // Without a division only the end tick is drawn; the loops divide only
    // by counts of 1 or more.
    const int spacing = SpacingInUse();
    const int sub = SubspacingInUse();
    const int mainWidth = RoundHalfEven(Thickness, 0, MaxPenWidth);
    const int subWidth = RoundHalfEven(SubThickness, 0, MaxPenWidth);
    const TColor scale = ColorToRGB(ScaleColor);
    // The needle and the knob: the vertical scale grows upwards.
    auto at = [&](double p) {
        const int offset = RoundHalfEven(len * p);
        return Vertical ? end - offset : start + offset;
    };

    for (int i = 0; i < spacing; ++i) {
        const int a = (len * i) / spacing + start;
        line(a, 4, a, across - 4, scale, mainWidth);
        for (int j = 1; j < sub; ++j) {
            const int as = ((len * j) / spacing) / sub + a;
            line(as, 6, as, across - 6, scale, subWidth);
        }
    }
    line(end, 4, end, across - 4, scale, mainWidth);

    if (Mode == gmIn || Mode == gmInOut) {
        const TColor needle = ColorToRGB(NeedleColor);
        const int an = at(NeedlePosition);
        const int hw = (mainWidth + 2) / 2;
        for (int k = hw; k >= 1; --k)
            line(an - k, 0, an - k, across, needle);
        for (int k = 1; k <= hw; ++k)
            line(an + k, 0, an + k, across, needle);
        line(an, 0, an, 4, needle);
        line(an, across, an, across - 4, needle);
        const TColor core = MixColors(needle, pixel(an, across / 2), 0.4);
        line(an, 4, an, across - 3, core);
    }

    if (Mode == gmOut || Mode == gmInOut) {
        const int ak = at(Position);
        const TColor columns[] = {0xC3C3C3, 0xB4B4B4, 0xA4A4A4, 0xA4A4A4, 0xA4A4A4,
                                  0xA4A4A4, 0xA4A4A4, 0x8C8C8C, 0x818181};
        for (int k = 0; k < 9; ++k)
            line(ak - 4 + k, 1, ak - 4 + k, across - 1, columns[k]);
        line(ak, 4, ak, across - 4, 0x606060);
        setPixel(ak, 3, 0x8C8C8C);
        setPixel(ak, across - 4, 0x8C8C8C);
    }
}
