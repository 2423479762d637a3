#pragma once
// The character box of the traffic monitor: a byte stream shown as a grid of
// cells, one per byte, each with its character (or the picture of a control
// character) and, above it, the byte's two-digit hexadecimal code. Marker
// cells show where a received packet ended and where the port closed.
//
// A cell is 14 pixels wide and a row 30 high (a 10-pixel header band with
// the code, a 20-pixel glyph band, a grey line at the bottom). A row holds as
// many whole cells as fit in the width of the paint area (at least one); the
// same width places and wraps the cells. The box keeps at most 200 rows and
// 35000 cells; older rows leave from the top. A vertical scroll bar chooses
// the first row shown; new rows do not move the view.
//
// Painting draws only the visible rows into an off-screen image, from a
// cache of pre-drawn cells, and copies it in one go; appends only invalidate,
// so many appends between two paint events cost one paint.
//
// GUI thread only: the receiving threads never call the box; they queue bytes
// for the traffic monitor, which draws them here.

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <map>

class QScrollBar;
class TTermBox;

// One cell.
struct TTermChar {
    enum TKind : std::uint8_t { ckPlain = 0, ckControl = 1, ckMarker = 2 };
    std::uint8_t Value = 0; // the byte, or for a marker 0 = packet end, 1 = port closed
    char16_t Wide = 0;      // control picture (U+2400.., U+2421)
    TKind CellKind = ckPlain;
};

// The paint surface left of the scroll bar.
class TTermArea : public QWidget
{
public:
    explicit TTermArea(TTermBox *box);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    TTermBox *Box;
};

class TTermBox : public QWidget
{
public:
    static constexpr int CellWidth = 14;
    static constexpr int RowHeight = 30;
    static constexpr int MaxRows = 200;
    static constexpr int MaxCells = 35000;

    explicit TTermBox(QWidget *parent);
    ~TTermBox() override;

    void AddChar(std::uint8_t b);
    void AddControlChar(std::uint8_t b, char16_t picture);
    // Packet end / port closed.
    void AddMarker0();
    void AddMarker1();
    void Clear();

    // ---- state (for the monitor and the tests) ----
    int Count() const { return static_cast<int>(FCells.size()); }
    // Rows of the current layout; 1 when empty.
    int Rows() const;
    // Right edge of the last cell of the last row; 0 when empty.
    int RowEnd() const;
    // Width of the paint area: the box without the scroll bar.
    int AreaWidth() const;
    // Cells per row at the current width (at least 1). Every cell is as wide
    // as the next, so the layout follows from the count and this.
    int CellsPerRow() const;
    // Cell i (0-based, oldest first) and its place: row counted from 1,
    // column from 0.
    const TTermChar &Cell(int i) const { return FCells[static_cast<std::size_t>(i)]; }
    int RowOf(int i) const { return i / CellsPerRow() + 1; }
    int ColumnOf(int i) const { return i % CellsPerRow(); }
    // Rows that fit in the box's height.
    int VisibleRows() const { return height() / RowHeight; }
    QScrollBar *ScrollBar() const { return FScrollBar; }
    TTermArea *Area() const { return FArea; }
    // The off-screen picture as last painted.
    const QImage &Bitmap() const { return FBitmap; }
    // Brings the scroll bar in line with the rows and draws the visible rows
    // into the off-screen picture (what painting does before it copies).
    void Render();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    friend class TTermArea;
    void Append(const TTermChar &c);
    void RemoveFirstRow();
    void PlaceParts();
    void SyncScrollBar();
    void DrawCell(QPainter &p, const TTermChar &c, int x, int y);
    const QImage &CellPicture(const TTermChar &c);

    std::deque<TTermChar> FCells;
    TTermArea *FArea = nullptr;
    QScrollBar *FScrollBar = nullptr;
    QImage FBitmap;
    // Pre-drawn glyph and header bands of each kind of cell, keyed by kind,
    // value and picture.
    std::map<std::uint32_t, QImage> FPictures;
};
