// The character box: where cells go, how they look, the row and cell limits,
// the scroll bar and clearing. Offscreen, on the box's own picture.

#include "interfaces/monitor/uTermBox.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QScrollBar>

#include <memory>

namespace
{

// A box whose paint area is exactly `areaWidth` pixels wide.
std::unique_ptr<TTermBox> MakeBox(int areaWidth, int height = 300)
{
    auto box = std::make_unique<TTermBox>(nullptr);
    box->resize(areaWidth + box->ScrollBar()->sizeHint().width(), height);
    return box;
}

// Pixels darker than mid grey in the rectangle (glyph strokes).
int DarkPixels(const QImage &img, const QRect &r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < 100)
                ++n;
    return n;
}

// Glyph band and header band of the cell at column col of painted row row
// (both from 0).
QRect GlyphBand(int col, int row)
{
    return QRect(col * 14, row * 30 + 10, 14, 18);
}
QRect HeaderBand(int col, int row)
{
    return QRect(col * 14, row * 30, 14, 9);
}

} // namespace

TEST(TermBox, RowsHoldTheCellsThatFitTheAreaWidth)
{
    auto box = MakeBox(140);
    for (int i = 0; i < 11; ++i)
        box->AddChar(static_cast<std::uint8_t>('A' + i));
    EXPECT_EQ(box->CellsPerRow(), 10);
    EXPECT_EQ(box->Rows(), 2);
    EXPECT_EQ(box->RowOf(9), 1);
    EXPECT_EQ(box->RowOf(10), 2);
    EXPECT_EQ(box->ColumnOf(10), 0);
    EXPECT_EQ(box->RowEnd(), 14);

    box->Render();
    const QImage &img = box->Bitmap();
    ASSERT_EQ(img.width(), 140);
    for (int col = 0; col < 10; ++col) // all ten cells of row 1 are painted
        EXPECT_GT(DarkPixels(img, GlyphBand(col, 0)), 0) << col;
    EXPECT_GT(DarkPixels(img, GlyphBand(0, 1)), 0);  // the 11th at the left of row 2
    EXPECT_EQ(DarkPixels(img, GlyphBand(1, 1)), 0);  // nothing after it
    EXPECT_GT(DarkPixels(img, HeaderBand(0, 1)), 0); // its code above it

    // A narrower box re-flows every cell.
    box->resize(70 + box->ScrollBar()->sizeHint().width(), 300);
    EXPECT_EQ(box->CellsPerRow(), 5);
    EXPECT_EQ(box->Count(), 11);
    EXPECT_EQ(box->Rows(), 3);
    EXPECT_EQ(box->RowEnd(), 14);
}

TEST(TermBox, ControlCharactersShowTheirPicturesAndCodes)
{
    // The pictures come from an installed font, not from empty boxes.
    QFont symbols(QStringLiteral("Noto Sans Symbols2"));
    EXPECT_TRUE(QFontMetrics(symbols).inFontUcs4(0x2400));
    EXPECT_TRUE(QFontMetrics(symbols).inFontUcs4(0x2421));

    auto box = MakeBox(140);
    box->AddControlChar(0, u'\u2400');
    box->AddControlChar(127, u'\u2421');
    box->AddMarker0();
    box->AddMarker1();
    box->AddChar('A');
    box->Render();
    const QImage &img = box->Bitmap();

    EXPECT_EQ(box->Cell(0).CellKind, TTermChar::ckControl);
    EXPECT_EQ(box->Cell(0).Wide, u'\u2400');
    // Control cells: grey glyph band with a picture, and a code above.
    EXPECT_EQ(img.pixelColor(0, 12), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_GT(DarkPixels(img, GlyphBand(0, 0)), 0);
    EXPECT_GT(DarkPixels(img, HeaderBand(0, 0)), 0);
    EXPECT_GT(DarkPixels(img, HeaderBand(1, 0)), 0);
    // "00" and "7F" differ.
    EXPECT_NE(img.copy(HeaderBand(0, 0)), img.copy(HeaderBand(1, 0)));
    // Packet end: plain grey glyph band, no code; port closed: darker grey,
    // header included.
    EXPECT_EQ(DarkPixels(img, GlyphBand(2, 0)) + DarkPixels(img, HeaderBand(2, 0)), 0);
    EXPECT_EQ(img.pixelColor(2 * 14 + 5, 15), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(img.pixelColor(3 * 14 + 5, 15), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(img.pixelColor(3 * 14 + 5, 3), QColor(0xC0, 0xC0, 0xC0));
    // Bands of a row: light grey header, white glyph band, grey bottom line.
    EXPECT_EQ(img.pixelColor(100, 3), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(img.pixelColor(100, 15), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(100, 29), QColor(0x80, 0x80, 0x80));
}

TEST(TermBox, OldRowsLeaveAtTheRowAndCellLimits)
{
    auto box = MakeBox(140);
    for (int i = 0; i < 200 * 10 + 1; ++i) // the 201st row is started
        box->AddChar(static_cast<std::uint8_t>(32 + (i / 10) % 90));
    EXPECT_EQ(box->Rows(), 200);
    EXPECT_EQ(box->Count(), 199 * 10 + 1);
    EXPECT_EQ(box->Cell(0).Value, 33); // the first row is gone

    // A wide box reaches the cell limit first.
    auto wide = MakeBox(176 * 14);
    for (int i = 0; i < 40000; ++i)
        wide->AddChar('x');
    EXPECT_LE(wide->Count(), TTermBox::MaxCells + wide->CellsPerRow());
    EXPECT_LT(wide->Rows(), 200);
}

TEST(TermBox, ScrollBarChoosesTheFirstRowAndStaysWhereTheUserLeftIt)
{
    auto box = MakeBox(140, 90); // three rows visible
    box->AddChar('a');
    box->Render();
    EXPECT_FALSE(box->ScrollBar()->isEnabled());

    for (int i = 1; i < 10 * 10; ++i)
        box->AddChar(static_cast<std::uint8_t>('a' + i / 10));
    box->Render();
    ASSERT_TRUE(box->ScrollBar()->isEnabled());
    EXPECT_EQ(box->ScrollBar()->maximum(), 10 - 3 + 1);
    EXPECT_EQ(box->ScrollBar()->value(), 1); // new rows do not move the view

    const QImage top = box->Bitmap().copy(GlyphBand(0, 0));
    box->ScrollBar()->setValue(box->ScrollBar()->maximum());
    box->Render();
    EXPECT_NE(box->Bitmap().copy(GlyphBand(0, 0)), top); // row 8 ('h') is on top now
    for (int i = 0; i < 20; ++i)
        box->AddChar('z');
    box->Render();
    EXPECT_EQ(box->ScrollBar()->value(), 8);
    EXPECT_EQ(box->ScrollBar()->maximum(), 10);
}

TEST(TermBox, ClearLeavesAWhiteBoxWithADisabledScrollBar)
{
    auto box = MakeBox(140, 90);
    for (int i = 0; i < 100; ++i)
        box->AddChar('#');
    box->Render();
    ASSERT_TRUE(box->ScrollBar()->isEnabled());
    box->Clear();
    box->Render();
    EXPECT_EQ(box->Count(), 0);
    EXPECT_EQ(box->Rows(), 1);
    EXPECT_FALSE(box->ScrollBar()->isEnabled());
    QImage white(box->Bitmap().size(), box->Bitmap().format());
    white.fill(Qt::white);
    EXPECT_EQ(box->Bitmap(), white);
}
