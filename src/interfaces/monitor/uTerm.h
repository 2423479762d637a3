#pragma once
// The traffic monitor: for the one interface the user chose, every byte it
// receives (as cells of the character box), every complete frame it received
// with a mark whether an instrument took it, and every text sent through it.
// TTerminalSheet is its page (the terminal page of the main window); the
// switch, the interface choice and the indicator frame sit on the main
// window's ribbon, which links them here (ActiveBox, PortChoice,
// PaintIndicator).
//
// Threads:
// - Producers (AddChar, MarkPacketEnd, MarkPortClosed, AddReceived, AddSent)
//   run on the receiving threads and the transmit thread, only for the
//   interface whose Monitor flag is set. They only append to the three
//   queues, each double-buffered with its own lock, and set Dirty; an escape
//   byte or marker and its partner go into CharQueue in one lock hold, so
//   no other producer and no overflow can split a pair.
// - Everything else runs on the GUI thread: Update (every 100 ms from the
//   hub's timer while Active) swaps each queue and draws what it held; Clear
//   sets Clearing (producers then drop what they would queue) and empties
//   the views and, under their locks, the queues.
// - Active, Dirty and Clearing are atomics.

#include "core/uBuffers.h"
#include "core/uTypes.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QCheckBox;
class QComboBox;
class QTableWidget;
class TTermBox;

// The terminal page: the character box at the left, the received and the
// sent frames in two lists at the right.
class TTerminalSheet : public QWidget
{
public:
    explicit TTerminalSheet(QWidget *parent);

    TTermBox *TermBox = nullptr;
    QTableWidget *CommandRecvList = nullptr;
    QTableWidget *CommandSendList = nullptr;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QWidget *RecvHeader = nullptr;
    QWidget *SendHeader = nullptr;
};

class TTerm
{
public:
    // Rows kept in each list: the newest 51.
    static constexpr int MaxListRows = 51;

    explicit TTerm(TTerminalSheet *sheet);
    ~TTerm();
    TTerm(const TTerm &) = delete;
    TTerm &operator=(const TTerm &) = delete;

    std::atomic<bool> Active{false};
    int PortIndex = 0; // list position (from 0) of the chosen interface
    std::atomic<bool> Dirty{false};
    std::atomic<bool> Clearing{false};
    TCharBuffer CharQueue{1000};
    TStringBoolBuffer RecvQueue{100};
    TStringExtendBuffer SentQueue{40};
    int RecvCount = 0;
    int SentCount = 0;

    // Controls of the main window; unset ones are skipped.
    QPointer<QCheckBox> ActiveBox;  // "Terminal aktiv"
    QPointer<QComboBox> PortChoice; // "Terminalschnittstelle:"
    std::function<void(TColor)> PaintIndicator;

    // ---- producers (any thread) ----
    void AddChar(std::uint8_t b);
    void MarkPacketEnd();
    void MarkPortClosed();
    void AddReceived(std::string_view quotedFrame, bool processed);
    void AddSent(std::string_view quotedText);

    // ---- GUI thread ----
    void Update();
    void Clear();
    void UpdateIndicator();
    // Active := the switch; monitors interface PortIndex + 1 when active,
    // none otherwise.
    void Activate();
    // Refills the interface choice ("1: COM5 | 115200", ...) and activates.
    void FillPortList();
    // The choice changed: monitor the chosen interface and clear the views.
    void ActivateAndClear();

    TTermBox *Box() const;
    // The texts of the lists, oldest first (column 0, and for the received
    // list "x" or "" of column 1).
    std::vector<std::string> ReceivedRows() const;
    std::vector<std::string> ReceivedMarks() const;
    std::vector<std::string> SentRows() const;

    // Connects the interfaces' monitor hand-over and the hub's timer to
    // this object; Uninstall undoes it.
    // Only while the hub is disconnected: the receiving threads call the
    // hooks.
    void Install();
    static void Uninstall();

private:
    struct TRow {
        std::string Text;
        bool Mark = false;
    };
    void DrawChars();
    void DrawChar(std::uint8_t b);
    void DrawMarker(std::uint8_t b);
    void DrawReceived();
    void DrawSent();
    static void AddRow(std::deque<TRow> &rows, int &count, std::string_view text, bool mark);
    static void ShowRows(QTableWidget *list, const std::deque<TRow> &rows, bool marks);

    QPointer<TTerminalSheet> Sheet;
    std::deque<TRow> FRecvRows;
    std::deque<TRow> FSentRows;
};

// Outline of the indicator frame around a switch of the monitor or the
// console: lime when on and connected, yellow when on, grey when off.
inline constexpr TColor IndicatorOff = 0xB4B4B4;
TColor IndicatorColor(bool on, bool connected);

// The one traffic monitor (exists after the start-up).
extern TTerm *Term;
