#pragma once
// The tiles of the interface page: one panel per interface in the tile
// column, showing the kind, an information line, the channel range when the
// filter is on, a status mark and an icon. Selecting a tile opens its
// settings page (only highlights it while the hub is connected); the Delete
// key on a tile posts the deletion of the highlighted tile to the page. A
// tile takes its mouse presses, so they never reach the column behind it.
//
// GUI thread only. A tile is created by its interface's constructor (through
// PortViewHooks.AttachTile) and destroyed before the interface; the tile
// list and the selection are plain statics of this class.

#include <QPixmap>
#include <QWidget>

#include <string>
#include <vector>

#include "core/uTypes.h"

class QLabel;
class TDWPort;

// Interface kinds, as the tiles and the settings pages number them.
enum TPortKind : int { pkCom = 1, pkUDP = 2, pkURL = 3, pkTCPServer = 4, pkTCPConn = 5 };

// The kind of an interface object (0 for an unknown class).
int PortKindOf(const TDWPort *port);

// The built-in 44 x 12 icon of an interface kind ("44x12_COM", "44x12_UDP",
// "44x12_URL", "44x12_TCP").
QPixmap PortIcon(const char *name);

// Fills the widget's background with the colour.
void FillBackground(QWidget *w, TColor c);

// A plain filled rectangle (the status mark, the frame line).
class TFillShape : public QWidget
{
public:
    explicit TFillShape(QWidget *parent, TColor color);
    TColor Color() const { return FColor; }
    void SetColor(TColor c);

private:
    TColor FColor;
};

class TPortBox : public QWidget
{
public:
    static constexpr int TileHeight = 55;
    static constexpr TColor TileColor = 0xDEDEDE;
    static constexpr TColor SelectedColor = 0xE1DEC4;
    static constexpr TColor StatusOk = 0x008000;
    static constexpr TColor StatusFailed = 0x0000FF;

    // A tile of the kind in the tile column (parent), below the last one;
    // the column keeps its tiles as wide as itself.
    TPortBox(QWidget *parent, int kind, int width);
    ~TPortBox() override;

    int Kind;
    QLabel *KindLabel = nullptr;
    QLabel *InfoLabel = nullptr;
    QLabel *RangeLabel = nullptr;
    TDWPort *PortRef = nullptr;
    TFillShape *StatusMark = nullptr;
    QLabel *Icon = nullptr;

    // Information line and range text from the interface.
    void UpdateInfo();
    // Kind caption in the current language.
    void LangUpdate();
    // Highlights the tile; while the hub is disconnected also opens its
    // settings page.
    void Select();
    TColor Color() const { return FColor; }

    static std::vector<TPortBox *> PortBoxList;
    static TPortBox *SelectedPortBox;
    static TPortBox *EditedPortBox;

    static void Deselect();
    // Deletes the highlighted tile's interface, unless no tile is
    // highlighted, the hub is connected or busy, or a connection test runs.
    static void DeleteSelected();
    // Top of the tile: 1 for the first, else the previous top + its height
    // + 1; also sets the frame line's height.
    static int GetTopFor(TPortBox *tile);
    static void ArrangeAll();
    static void UpdateInfoAll();
    static void LangUpdateAll();
    // Called when the page creates its tile column: the frame line behind
    // the tiles.
    static void SetFrame(QWidget *frame) { FFrame = frame; }

    // The kind caption's resource text.
    static QString KindCaption(int kind);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // Room between the range text and the status mark.
    static constexpr int RangeRightGap = 12;
    // The range label, the information line and the status mark follow the
    // tile's width (the column narrows while its scroll bar shows).
    void PlaceParts();
    void SetColor(TColor c);
    TColor FColor = TileColor;
    static QWidget *FFrame;
};

// Enables or greys every direct child widget of the container.
void SetChildrenEnabled(QWidget *container, bool enabled);
