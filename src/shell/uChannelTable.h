#pragma once
// The channel table: which channels the project's instruments read and which
// they send on. "Kanalliste" on the edit page shows it in the column of the
// property editor (PanelChannelArea, scroll box ScrollBox1): a title row,
// one row "#n" per input channel in ascending order, a second title and one
// row per output channel. A click on a row selects every instrument that
// reads (input row) or sends on (output row) the channel; a hidden part of
// an instrument stands for the instrument that owns it. The table is rebuilt
// each time it is shown; while it shows, the working area ends where its
// column begins, so the sheet's scroll bars and tab strip lie beside it.
//
// Threads: GUI thread only. It is shown on the edit page, where the hub is
// disconnected, so its compile does not meet the receive lock.

#include "core/uTypes.h"
#include "elements/uColorShapes.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QScrollArea;
class TChannelTable;

inline constexpr TColor ChRowColor = 0xE0E0E0;
inline constexpr TColor ChHoverColor = 0xFEEFE7;
inline constexpr TColor ChSelectedColor = 0xFBC7AA;

enum TChKind : int { chInput = 1, chOutput = 2 };

// One row: 400 x 25, the label "#n" at (10, 2).
class TChannelSet : public TColorPanel
{
    Q_OBJECT
public:
    TChannelSet(QWidget *parent, TChannelTable *table, int channel, TChKind kind);

    const int Channel;
    const TChKind Kind;
    QLabel *Label = nullptr;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    TChannelTable *FTable;
};

// The rows of one kind.
class TChSetList
{
public:
    TChSetList(TChannelTable *table, TChKind kind) : Kind(kind), FTable(table) {}
    ~TChSetList() { Clear(); }

    std::vector<QPointer<TChannelSet>> Rows;
    const TChKind Kind;

    // Appends a row for the channel unless the list has one already.
    void AddChannel(QWidget *parent, int channel);
    void Clear();
    // Ascending channel numbers.
    void Sort();
    // The first row at top, each next one 1 pixel below the previous one.
    void Arrange(int top);
    // Bottom (top + height) of the last row; `empty` when there is none.
    int Bottom(int empty) const;

private:
    TChannelTable *FTable;
};

class TChannelTable
{
public:
    // Builds the scroll area inside `box` (ScrollBox1 of `area`) and the two
    // titles.
    TChannelTable(QWidget *area, QWidget *box);
    ~TChannelTable();

    QPointer<QWidget> Area;
    QPointer<QScrollArea> Scroll;
    QPointer<QWidget> Content; // holds the titles and rows
    QPointer<TColorPanel> InputTitle, OutputTitle;
    TChSetList Inputs{this, chInput};
    TChSetList Outputs{this, chOutput};

    // Compiles every instrument input, rebuilds both lists and shows the
    // area. No row is selected afterwards.
    void Show();
    // Hides the area; no row is selected any more.
    void Hide();
    // The two title captions from the resource texts.
    void LangUpdate();

    TChannelSet *Selected() const { return FSelected; }
    // A row was clicked: it becomes the selected row and the instruments
    // of its channel become the edit-mode selection.
    void Select(TChannelSet *row);
    void Hover(TChannelSet *row, bool inside);

private:
    QPointer<TChannelSet> FSelected;
    QLabel *FInputCaption = nullptr;
    QLabel *FOutputCaption = nullptr;
};

extern std::unique_ptr<TChannelTable> ChannelTable;

// Hides the channel table (or, before it exists, its area).
void HideChannelTable();
