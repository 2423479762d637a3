// Drawing helpers and resource texts.
#include "elements/uDrawHelpers.h"
#include "elements/uLangText.h"

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

namespace
{

TColor Px(const QImage &img, int x, int y)
{
    return QColorToColor(img.pixelColor(x, y));
}

QImage Line(std::initializer_list<TColor> px, bool vertical = false)
{
    const int n = int(px.size());
    QImage img(vertical ? 1 : n, vertical ? n : 1, QImage::Format_RGB32);
    int i = 0;
    for (TColor c : px) {
        if (vertical)
            img.setPixelColor(0, i++, ColorToQColor(c));
        else
            img.setPixelColor(i++, 0, ColorToQColor(c));
    }
    return img;
}

} // namespace

TEST(WidDrawHelpers, MixColors)
{
    struct Case {
        TColor a, b;
        double x;
        TColor expect;
    } cases[] = {
        {0x0000FF, 0xFF0000, 0.25, 0xBF003F}, // R = 63, B = 191
        {0x0000FF, 0xFF0000, 1.7, 0x0000FF},  // clamped to 1: a
        {0x0000FF, 0xFF0000, 1.0, 0x0000FF},
        {0x0000FF, 0xFF0000, 0.0, 0xFF0000},
        {0x0000FF, 0xFF0000, -3.0, 0xFF0000}, // clamped to 0: b
        {0x123456, 0x123456, 0.37, 0x123456},
        {0xFFFFFF, 0x000000, 0.5, 0x7F7F7F},   // 127.5 truncates
        {0x01FFFFFF, 0x000000, 1.0, 0xFFFFFF}, // top byte never survives
    };
    for (const auto &c : cases)
        EXPECT_EQ(MixColors(c.a, c.b, c.x), c.expect)
            << std::hex << c.a << " " << c.b << " " << c.x;
}

TEST(WidDrawHelpers, DarkenColor)
{
    EXPECT_EQ(DarkenColor(0x808080, 0.5), 0x404040u);
    EXPECT_EQ(DarkenColor(0x808080, 1.0), 0x808080u);
    EXPECT_EQ(DarkenColor(0x808080, -0.1), 0x808080u);
    EXPECT_EQ(DarkenColor(0xFF7F01, 0.0), 0x000000u);
    EXPECT_EQ(DarkenColor(0xC9C9C9, 0.7), 0x8C8C8Cu); // Trunc(201 * 0.7) = 140
    // Outside [0, 1) even the default colour comes back as it is.
    EXPECT_EQ(DarkenColor(clDefault, 1.0), clDefault);
    // Inside, the default and system colours are not looked up: their low
    // bytes are darkened as they stand and the flag byte is dropped.
    EXPECT_EQ(DarkenColor(clDefault, 0.5), 0x000000u);
    EXPECT_EQ(DarkenColor(0x8000000F, 0.5), 0x000007u);
    EXPECT_EQ(DarkenColor(0x01FFFFFF, 0.5), 0x7F7F7Fu);
}

TEST(WidDrawHelpers, ColorMapping)
{
    EXPECT_EQ(ColorToQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(0x00FFFF), QColor(255, 255, 0));
    EXPECT_EQ(ColorToQColor(0xFAB387), QColor(0x87, 0xB3, 0xFA));
    EXPECT_EQ(ColorToQColor(clDefault, QColor(1, 2, 3)), QColor(1, 2, 3));
    EXPECT_EQ(ColorToQColor(clDefault), QGuiApplication::palette().color(QPalette::Window));
    EXPECT_EQ(QColorToColor(QColor(0x87, 0xB3, 0xFA)), 0xFAB387u);
    EXPECT_EQ(ColorToRGB(0x00C0C0C0), 0xC0C0C0u);
}

TEST(WidDrawHelpers, ResampleLines)
{
    // 2 x 1 (black, white) -> 1 x 1: 127.5 rounds half to even, to 128.
    QImage one(1, 1, QImage::Format_RGB32);
    ResampleBitmap(Line({0x000000, 0xFFFFFF}), one);
    EXPECT_EQ(Px(one, 0, 0), 0x808080u);

    QImage four(4, 1, QImage::Format_RGB32);
    ResampleBitmap(Line({0x000000, 0xFFFFFF}), four);
    EXPECT_EQ(Px(four, 0, 0), 0x000000u);
    EXPECT_EQ(Px(four, 1, 0), 0x000000u);
    EXPECT_EQ(Px(four, 2, 0), 0xFFFFFFu);
    EXPECT_EQ(Px(four, 3, 0), 0xFFFFFFu);

    // The same vertically.
    QImage col(1, 1, QImage::Format_RGB32);
    ResampleBitmap(Line({0x0000FF, 0x000000}, true), col);
    EXPECT_EQ(Px(col, 0, 0), 0x000080u);

    // Three pixels into two: each target covers one and a half sources.
    QImage two(2, 1, QImage::Format_RGB32);
    ResampleBitmap(Line({0x000000, 0x0000FF, 0x0000C0}), two);
    EXPECT_EQ(Px(two, 0, 0), 0x000055u); // (0 + 255 / 2) / 1.5 = 85
    EXPECT_EQ(Px(two, 1, 0), 0x0000D5u); // (255 / 2 + 192) / 1.5 = 213
}

TEST(WidDrawHelpers, ResampleKeepsUniformImagesUniform)
{
    // Rounding of the running boundaries must neither leave the last target
    // pixel black nor write past a line, for any pair of sizes.
    const QColor c(200, 100, 50);
    const int sizes[] = {1, 2, 3, 7, 10, 13, 29, 64};
    for (int sw : sizes)
        for (int dw : sizes) {
            QImage src(sw, 3, QImage::Format_RGB32);
            src.fill(c);
            QImage dst(dw, 5, QImage::Format_ARGB32);
            ResampleBitmap(src, dst);
            ASSERT_EQ(dst.format(), QImage::Format_ARGB32);
            for (int y = 0; y < dst.height(); ++y)
                for (int x = 0; x < dst.width(); ++x)
                    ASSERT_EQ(dst.pixelColor(x, y), c) << sw << "->" << dw << " at " << x;
        }
}

TEST(WidDrawHelpers, ResampleEmptyLeavesDestination)
{
    QImage dst(3, 3, QImage::Format_RGB32);
    dst.fill(Qt::red);
    ResampleBitmap(QImage(), dst);
    EXPECT_EQ(dst.pixelColor(1, 1), QColor(Qt::red));
    QImage none;
    ResampleBitmap(Line({0x000000}), none);
    EXPECT_TRUE(none.isNull());
}

TEST(WidDrawHelpers, StreamConversions)
{
    QByteArray s;
    StringToStream(s, std::string("ab\0cd", 5));
    EXPECT_EQ(s.size(), 5);
    EXPECT_EQ(s, QByteArray("ab\0cd", 5));
    StringToStream(s, "x");
    EXPECT_EQ(s, QByteArray("x"));

    EXPECT_EQ(StreamToString(QByteArray()), "");
    EXPECT_EQ(StreamToString(QByteArray("#1F2;")), "#1F2;");
    const QByteArray big(300, 'q');
    EXPECT_EQ(StreamToString(big), std::string(256, 'q'));
    EXPECT_EQ(StreamToString(QByteArray(256, 'z')), std::string(256, 'z'));
}

TEST(WidDrawHelpers, Fonts)
{
    QFont base("DejaVu Sans");
    base.setPointSize(11);
    const QFont def = DWFontToQFont(TDWFont{}, base);
    EXPECT_EQ(def.family(), base.family());
    EXPECT_EQ(def.pointSize(), 11);
    EXPECT_FALSE(def.bold());

    TDWFont f{"DejaVu Serif", 14, 0x0000FF, fsBold | fsItalic | fsUnderline};
    const QFont q = DWFontToQFont(f, base);
    EXPECT_EQ(q.family(), QString("DejaVu Serif"));
    EXPECT_EQ(q.pointSize(), 14);
    EXPECT_TRUE(q.bold());
    EXPECT_TRUE(q.italic());
    EXPECT_TRUE(q.underline());
    EXPECT_FALSE(q.strikeOut());
    EXPECT_EQ(QFontToDWFont(q, 0x0000FF), f);

    TDWFont copy;
    CopyFont(copy, f);
    EXPECT_EQ(copy, f);
    QFont qc;
    CopyFont(qc, q);
    EXPECT_EQ(qc.family(), q.family());
    EXPECT_EQ(qc.pointSize(), 14);
    EXPECT_TRUE(qc.italic());
}

TEST(WidDrawHelpers, TextMeasures)
{
    InitTextBitmap();
    QFont f("DejaVu Sans");
    f.setPixelSize(20);
    const int h = GetTextHeight(f);
    EXPECT_GE(h, 20);
    EXPECT_LT(h, 40);
    EXPECT_EQ(GetTextWidth(QString(), f), 0);
    const int w1 = GetTextWidth(QStringLiteral("W"), f);
    EXPECT_GT(w1, 0);
    EXPECT_EQ(GetTextWidth(QStringLiteral("WW"), f), 2 * w1);
    TDWFont df{"DejaVu Sans", -20, 0, 0};
    EXPECT_EQ(GetTextWidth(std::string_view("WW"), df), 2 * w1);
    EXPECT_EQ(GetTextHeight(df), h);
}

TEST(WidDrawHelpers, CanvasLineLeavesEndPoint)
{
    QImage img(6, 3, QImage::Format_RGB32);
    img.fill(Qt::white);
    CanvasLine(img, 1, 1, 4, 1, 0x0000FF);
    EXPECT_EQ(Px(img, 0, 1), 0xFFFFFFu);
    EXPECT_EQ(Px(img, 1, 1), 0x0000FFu);
    EXPECT_EQ(Px(img, 3, 1), 0x0000FFu);
    EXPECT_EQ(Px(img, 4, 1), 0xFFFFFFu);
    // Lines may run outside the image.
    CanvasLine(img, -5, 2, 20, 2, 0x00FF00);
    EXPECT_EQ(Px(img, 0, 2), 0x00FF00u);
    EXPECT_EQ(Px(img, 5, 2), 0x00FF00u);
}

TEST(WidLangText, DefaultsAndSwitching)
{
    EXPECT_EQ(LangText("ulangstrings.stabrun"), QString::fromUtf8("Ausführen"));
    EXPECT_EQ(LangText("uabout.saboutdashwerk"), QString::fromUtf8("Über Dashwerk"));
    EXPECT_EQ(LangText("ulangstrings.sschliessen"), QString::fromUtf8("Schließen"));
    EXPECT_EQ(LangText("no.such.text"), QString("no.such.text"));

    EXPECT_TRUE(SetLangText("ulangstrings.stabrun", "Run"));
    EXPECT_EQ(LangText("ulangstrings.stabrun"), QString("Run"));
    EXPECT_FALSE(SetLangText("no.such.text", "x"));
    EXPECT_EQ(LangText("no.such.text"), QString("no.such.text"));

    // A unit declares its own text; a second declaration keeps the first.
    EXPECT_EQ(RegisterLangText("utestunit.shello", "Hallo"), QString("Hallo"));
    EXPECT_EQ(RegisterLangText("utestunit.shello", "Anders"), QString("Hallo"));
    EXPECT_TRUE(SetLangText("utestunit.shello", "Hello"));

    ResetLangTexts();
    EXPECT_EQ(LangText("ulangstrings.stabrun"), QString::fromUtf8("Ausführen"));
    EXPECT_EQ(LangText("utestunit.shello"), QString("Hallo"));
    EXPECT_EQ(LangTextDefault("utestunit.shello"), QString("Hallo"));
    const auto keys = LangTextKeys();
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_NE(std::find(keys.begin(), keys.end(), "ulangstrings.stabinterf"), keys.end());
}
