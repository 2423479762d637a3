#include "instruments/display/gauge/uAnalogDisp.h"

#include "elements/uDrawHelpers.h"
#include "instruments/display/gauge/uGaugeRaster.h"

#include <algorithm>
#include <cstdint>
#include <vector>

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

    const int start = ScaleStart(), end = ScaleEnd(), len = std::max(end - start, 0);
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

    // Main tick i lies at len * i div spacing, its sub tick j a further
    // (len * j div spacing) div subspacing = len * j div (spacing *
    // subspacing) on. The ticks are pen lines of one colour, so the picture
    // does not depend on their order and a tick drawn twice adds nothing:
    // each offset is marked once (one mark per pixel of the scale at most)
    // and drawn once. Where the steps are below a pixel the offsets form a
    // run without gaps. Without a division only the end tick is drawn.
    std::vector<char> mainAt, subAt;
    if (spacing > 0) {
        mainAt.assign(std::size_t(len) + 1, 0);
        if (spacing <= len) {
            for (int i = 0; i < spacing; ++i)
                mainAt[std::size_t(DivisionOffset(i, len, spacing))] = 1;
        } else {
            std::fill_n(mainAt.begin(), DivisionOffset(spacing - 1, len, spacing) + 1, 1);
        }
    }
    if (spacing > 0 && sub > 1) {
        const std::int64_t parts = std::int64_t(spacing) * sub;
        auto subOffset = [&](std::int64_t j) { return int(std::int64_t(len) * j / parts); };
        // The distinct offsets of the sub ticks from their main tick.
        std::vector<int> steps;
        if (parts <= len) {
            for (int j = 1; j < sub; ++j)
                steps.push_back(subOffset(j));
        } else {
            for (int d = subOffset(1), last = subOffset(sub - 1); d <= last; ++d)
                steps.push_back(d);
        }
        subAt.assign(std::size_t(len) + 1, 0);
        for (int a = 0; a <= len; ++a)
            if (mainAt[std::size_t(a)])
                for (const int d : steps)
                    if (a + d <= len)
                        subAt[std::size_t(a + d)] = 1;
    }
    for (std::size_t a = 0; a < mainAt.size(); ++a)
        if (mainAt[a])
            line(start + int(a), 4, start + int(a), across - 4, scale, mainWidth);
    for (std::size_t a = 0; a < subAt.size(); ++a)
        if (subAt[a])
            line(start + int(a), 6, start + int(a), across - 6, scale, subWidth);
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
