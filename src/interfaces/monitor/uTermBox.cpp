/*
 * Keeps the bytes shown by the traffic monitor as a deque of cells and draws them as rows of
 * fixed-width cells into an off-screen image, which the paint area copies to the screen on each
 * paint event. An append pushes one cell, drops whole rows from the front once a new row starts
 * and a limit is passed, and only schedules a repaint. Render sizes the image, brings the scroll
 * bar range in line with the row count, then draws the visible rows from the row the bar's value
 * selects. Each cell is copied from a cache that draws each distinct kind, value and picture only
 * once.
 */
#include "interfaces/monitor/uTermBox.h"

#include "elements/uDrawHelpers.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

namespace
{

constexpr TColor HeaderColor = 0xE0E0E0;
constexpr TColor LineColor = 0x808080;
constexpr TColor ControlFill = 0xF0F0F0;
constexpr TColor ClosedFill = 0xC0C0C0;

QColor C(TColor c)
{
    return ColorToQColor(c);
}

// Fonts installed with the program's packages: a monospaced font for the
// glyphs, a small sans font for the codes, and a font that holds the
// Control Pictures block.
QFont GlyphFont()
{
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPointSize(11);
    return f;
}

QFont CodeFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(6);
    return f;
}

QFont PictureFont()
{
    QFont f(QStringLiteral("Noto Sans Symbols2"));
    f.setPointSize(12);
    return f;
}

// Top of the code text: centred in the 9-pixel header band.
int CodeTop()
{
    // With a code font 7 pixels high this gives (9 - 7) / 2 = 1; the division rounds down, and a
    // font taller than 9 pixels gives a negative top.
    return (9 - QFontMetrics(CodeFont()).height()) / 2;
}

void Fill(QPainter &p, int l, int t, int r, int b, TColor c)
{
    p.fillRect(QRect(l, t, r - l, b - t), C(c)); // right and bottom exclusive
}

// The bands of one row across the given width: grey header, white glyph
// band, grey line at the bottom.
void DrawRowBands(QPainter &p, int width, int y)
{
    // The header fill reaches y + 10, but the white band starts at y + 9 and paints over that last
    // line, so the header shows 9 pixels; the line at y + 29 is the 30th line of the row.
    Fill(p, 0, y, width, y + 10, HeaderColor);
    Fill(p, 0, y + 9, width, y + 29, clWhite);
    p.setPen(C(LineColor));
    p.drawLine(0, y + 29, width - 1, y + 29);
}

// Text whose top-left corner is at (x, top).
void TextAt(QPainter &p, int x, int top, const QString &s, const QFont &font)
{
    p.setFont(font);
    p.setPen(Qt::black);
    // drawText places text on its baseline, so the ascent turns the wanted top into a baseline.
    p.drawText(x, top + QFontMetrics(font).ascent(), s);
}

int TextWidth(const QString &s, const QFont &font)
{
    return QFontMetrics(font).horizontalAdvance(s);
}

} // namespace

// ---------------------------------------------------------------- TTermArea

TTermArea::TTermArea(TTermBox *box) : QWidget(box), Box(box)
{
    // The copied image covers the whole area, so Qt need not clear the background before each
    // paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTermArea::paintEvent(QPaintEvent *)
{
    // Rendering right before the copy keeps the image and the scroll bar in line with the current
    // cells and size on every paint.
    Box->Render();
    QPainter p(this);
    p.drawImage(0, 0, Box->FBitmap);
}

// ----------------------------------------------------------------- TTermBox

TTermBox::TTermBox(QWidget *parent) : QWidget(parent)
{
    SetBackgroundColor(this, clWhite);
    FScrollBar = new QScrollBar(Qt::Vertical, this);
    // The bar's value counts rows from 1; Render subtracts 1 to get the first row's index.
    FScrollBar->setRange(1, 1);
    FScrollBar->setSingleStep(1);
    FScrollBar->setPageStep(5);
    FScrollBar->setEnabled(false);
    FArea = new TTermArea(this);
    // Scrolling only repaints; Render reads the new value itself.
    connect(FScrollBar, &QScrollBar::valueChanged, FArea, [this] { FArea->update(); });
    PlaceParts();
}

TTermBox::~TTermBox() = default;

int TTermBox::AreaWidth() const
{
    // Clamped at 0 for a box narrower than the scroll bar.
    return std::max(width() - FScrollBar->sizeHint().width(), 0);
}

int TTermBox::CellsPerRow() const
{
    // An area 300 pixels wide holds 300 / 14 = 21 cells; an area narrower than one cell still gets
    // 1.
    return std::max(AreaWidth() / CellWidth, 1);
}

int TTermBox::Rows() const
{
    const int per = CellsPerRow();
    // Ceiling division: 45 cells at 21 per row give (45 + 20) / 21 = 3 rows.
    return std::max((Count() + per - 1) / per, 1);
}

int TTermBox::RowEnd() const
{
    // 45 cells at 21 per row: (44 % 21) + 1 = 3 cells in the last row, so 42. The result equals
    // CellWidth just when the last row holds a single cell.
    return FCells.empty() ? 0 : ((Count() - 1) % CellsPerRow() + 1) * CellWidth;
}

void TTermBox::AddChar(std::uint8_t b)
{
    Append({b, 0, TTermChar::ckPlain});
}

void TTermBox::AddControlChar(std::uint8_t b, char16_t picture)
{
    Append({b, picture, TTermChar::ckControl});
}

void TTermBox::AddMarker0()
{
    Append({0, 0, TTermChar::ckMarker});
}

void TTermBox::AddMarker1()
{
    Append({1, 0, TTermChar::ckMarker});
}

void TTermBox::Append(const TTermChar &c)
{
    FCells.push_back(c);
    // The limits are checked only when a new row starts.
    if (Count() > 1 && RowEnd() == CellWidth) {
        // Each check removes at most one row, and only at a row start, so the deque can run over
        // MaxCells by part of a row until the next row begins.
        if (Rows() > MaxRows)
            RemoveFirstRow();
        if (Count() > MaxCells)
            RemoveFirstRow();
    }
    FArea->update();
}

void TTermBox::RemoveFirstRow()
{
    // The last two rows are always kept, even when they hold more than MaxCells.
    if (Rows() < 3)
        return;
    const auto n = static_cast<std::ptrdiff_t>(CellsPerRow());
    // Dropping exactly one row's worth of cells keeps every remaining cell in its column.
    FCells.erase(FCells.begin(), FCells.begin() + n);
}

void TTermBox::Clear()
{
    FCells.clear();
    // An empty range: a disabled bar then draws no thumb.
    FScrollBar->setRange(1, 1);
    FScrollBar->setEnabled(false);
    FArea->update();
}

void TTermBox::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    PlaceParts(); // the cells re-flow by themselves
}

void TTermBox::PlaceParts()
{
    const int sw = FScrollBar->sizeHint().width();
    // The area and the bar share the full height; the bar sits at the right edge.
    FArea->setGeometry(0, 0, AreaWidth(), height());
    FScrollBar->setGeometry(width() - sw, 0, sw, height());
    FArea->update();
}

void TTermBox::SyncScrollBar()
{
    // Changing the range can clamp the value; blocked signals keep that from calling update while
    // Render runs inside a paint.
    const QSignalBlocker block(FScrollBar);
    const int visible = VisibleRows();
    const int rows = Rows();
    if (FCells.empty() || rows <= visible) {
        FScrollBar->setRange(1, 1);
        FScrollBar->setEnabled(false);
        return;
    }
    // 12 rows with 5 visible give a maximum of 8, which shows rows 8 to 12, the last row at the
    // bottom.
    const int maximum = std::max(rows - visible + 1, 1);
    FScrollBar->setRange(1, maximum); // a position above it moves to it
    FScrollBar->setEnabled(true);
}

const QImage &TTermBox::CellPicture(const TTermChar &c)
{
    // The kind sits above bit 24, the 16-bit picture in bits 8 to 23 and the byte in bits 0 to 7,
    // so no fields overlap; cells equal in all three share one image.
    const std::uint32_t key = (static_cast<std::uint32_t>(c.CellKind) << 24) |
                              (static_cast<std::uint32_t>(c.Wide) << 8) | c.Value;
    auto it = FPictures.find(key);
    if (it != FPictures.end())
        return it->second;

    // Each picture carries its own row bands, so copying it covers the row background under the
    // cell.
    QImage img(CellWidth, RowHeight, QImage::Format_RGB32);
    QPainter p(&img);
    DrawRowBands(p, CellWidth, 0);
    // Two upper-case hexadecimal digits, zero-padded: 10 gives "0A".
    const QString code = QStringLiteral("%1").arg(c.Value, 2, 16, QLatin1Char('0')).toUpper();
    switch (c.CellKind) {
    case TTermChar::ckPlain: {
        // The byte becomes the code point of the same number, so 0x41 draws as 'A'.
        const QString s(QChar(static_cast<char16_t>(c.Value)));
        TextAt(p, (15 - TextWidth(s, GlyphFont())) / 2, 11, s, GlyphFont());
        TextAt(p, (14 - TextWidth(code, CodeFont())) / 2, CodeTop(), code, CodeFont());
        break;
    }
    case TTermChar::ckControl: {
        Fill(p, 0, 9, 14, 29, ControlFill);
        const QString s(QChar(c.Wide));
        const QFontMetrics fm(PictureFont());
        // Centres the picture font's height in the 20-pixel band that starts at 8.
        TextAt(p, (15 - fm.horizontalAdvance(s)) / 2, (20 - fm.height()) / 2 + 8, s, PictureFont());
        TextAt(p, (14 - TextWidth(code, CodeFont())) / 2, CodeTop(), code, CodeFont());
        break;
    }
    case TTermChar::ckMarker:
        // Value 0 fills only the glyph band; value 1 fills the header band as well, covering the
        // code.
        if (c.Value == 0) {
            Fill(p, 0, 9, 14, 29, ControlFill);
        } else {
            Fill(p, 0, 9, 14, 29, ClosedFill);
            Fill(p, 0, 0, 14, 9, ClosedFill);
        }
        break;
    }
    // The painter must finish before the image is moved into the map.
    p.end();
    // References into a std::map stay valid while other keys are added, so the returned image
    // outlives later cache misses.
    return FPictures.emplace(key, std::move(img)).first->second;
}

void TTermBox::Render()
{
    const QSize size(AreaWidth(), height());
    if (FBitmap.size() != size)
        FBitmap = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    FBitmap.fill(Qt::white);
    // The sync comes before the bar's value is read: a shrunken range clamps the value, so the
    // start index stays inside the cells.
    SyncScrollBar();
    if (FCells.empty())
        return;
    QPainter p(&FBitmap);
    const int per = CellsPerRow();
    // Value 3 with 21 cells per row starts at cell 42, the first cell of row 3.
    std::size_t i =
        static_cast<std::size_t>(FScrollBar->value() - 1) * static_cast<std::size_t>(per);
    // A partly visible last row is still drawn; bands span the whole image width, so the strip
    // right of the last column gets bands as well.
    for (int y = 0; y < height() && i < FCells.size(); y += RowHeight) {
        DrawRowBands(p, FBitmap.width(), y);
        for (int col = 0; col < per && i < FCells.size(); ++col, ++i)
            p.drawImage(col * CellWidth, y, CellPicture(FCells[i]));
    }
}
