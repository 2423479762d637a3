/*
 * Producers on the receiving and transmit threads put bytes, packet and port markers, received
 * frames with their processed flag, and sent texts into three queues, and set Dirty. Update,
 * reached through the hub's MonitorUpdate hook, swaps the queues and draws what they held. In
 * CharQueue the byte 0xFF starts a pair: a second 0xFF stands for a received 255, 0 for a packet
 * end and 1 for a closed port. Received and sent rows are kept in two deques capped at
 * MaxListRows, and the lists are refilled from them. Activate tells TDWPort which interface to
 * monitor, and Clear uses Clearing to keep producers out while views and queues are emptied.
 */
#include "interfaces/monitor/uTerm.h"

#include "core/uHubHooks.h"
#include "core/uLossFlags.h"
#include "core/uTerminal.h"
#include "elements/uColorShapes.h"
#include "elements/uDrawHelpers.h"
#include "elements/uLangText.h"
#include "elements/uPlainText.h"
#include "interfaces/monitor/uTermBox.h"
#include "interfaces/uDWPort.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTableWidget>

TTerm *Term = nullptr;

namespace
{

constexpr TColor SheetColor = 0xE9DCD1;
// Starts a two-byte pair in CharQueue; a received 255 goes in doubled, so it is never read as a
// marker.
constexpr char Escape = '\xFF';

// Column widths of the lists.
constexpr int TextColumnWidth = 276;
constexpr int MarkColumnWidth = 24;
// Extra width for each list's always-shown vertical scroll bar.
constexpr int ListScrollRoom = 20;
// Height of the label strip above each list; the lists start this far below the strip's top.
constexpr int HeaderHeight = 22;

// The shape above a list, holding its labels.
TColorShape *HeaderShape(QWidget *parent, int width)
{
    auto *h = new TColorShape(parent);
    h->SetBrushColor(0xF4F4F4);
    h->SetPenColor(0xADADAD);
    h->resize(width, HeaderHeight);
    return h;
}

// Builds a read-only list without headers or selection, with rows 18 pixels high and a fixed width
// taken from its columns.
QTableWidget *MakeList(QWidget *parent, int columns)
{
    auto *t = new QTableWidget(0, columns, parent);
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setColumnWidth(0, TextColumnWidth);
    if (columns > 1)
        t->setColumnWidth(1, MarkColumnWidth);
    t->verticalHeader()->setDefaultSectionSize(18);
    // One frame per row: never wrapped (a wrapped frame would not fit its
    // 18-pixel row), cut at the right end, the whole frame in the tool tip.
    t->setWordWrap(false);
    t->setTextElideMode(Qt::ElideRight);
    // With two columns the width is 24 + 276 + 24 = 324; with one it is 24 + 276 = 300.
    int w = ListScrollRoom + 4;
    for (int c = 0; c < columns; ++c)
        w += t->columnWidth(c);
    t->setFixedWidth(w);
    return t;
}

QLabel *HeaderLabel(QWidget *header, const char *key, const char *german)
{
    auto *l = NewPlainLabel(header, RegisterLangText(key, german));
    l->setProperty("langKey", QByteArray(key)); // re-applied after a language change
    // Both labels of a strip get the same box, inset 6 pixels at the sides and 2 at the top; only
    // their alignment keeps them apart.
    l->setGeometry(6, 2, header->width() - 12, HeaderHeight - 4);
    return l;
}

} // namespace

TColor IndicatorColor(bool on, bool connected)
{
    // Off shows as off whether or not the hub is connected.
    if (!on)
        return IndicatorOff;
    return connected ? 0x00FF00 : 0x00FFFF;
}

// ----------------------------------------------------------- TTerminalSheet

TTerminalSheet::TTerminalSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TerminalSheet"));
    SetBackgroundColor(this, SheetColor);

    // The first resizeEvent replaces this geometry.
    TermBox = new TTermBox(this);
    TermBox->setGeometry(16, 16, 265, 278);
    CommandRecvList = MakeList(this, 2);
    CommandSendList = MakeList(this, 1);

    RecvHeader = HeaderShape(this, CommandRecvList->width());
    HeaderLabel(RecvHeader, "tterminalsheet.labelrecv.caption", "Empfangene Befehle");
    // Right-aligned on the same strip, so it stands above the mark column.
    QLabel *done = HeaderLabel(RecvHeader, "tterminalsheet.labeldone.caption", "verarbeitet");
    done->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SendHeader = HeaderShape(this, CommandSendList->width());
    HeaderLabel(SendHeader, "tterminalsheet.labelsent.caption", "Gesendete Befehle");
}

void TTerminalSheet::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const int w = width();
    const int h = height();
    // The lists are anchored at the right edge, 16 pixels from it and 10 apart, and the box takes
    // the rest. For width 1000 the send list starts at 684, the received list at 350, and the box
    // is 1000 - 324 - 300 - 52 = 324 wide: 52 covers the two 16-pixel margins and the two 10-pixel
    // gaps.
    const int sendLeft = w - 16 - CommandSendList->width();
    const int recvLeft = sendLeft - 10 - CommandRecvList->width();
    const int listTop = 16 + HeaderHeight;
    SendHeader->move(sendLeft, 16);
    RecvHeader->move(recvLeft, 16);
    // Each list runs from below its strip to 16 pixels above the bottom, and is at least 40 pixels
    // tall.
    CommandSendList->setGeometry(sendLeft, listTop, CommandSendList->width(),
                                 std::max(h - listTop - 16, 40));
    CommandRecvList->setGeometry(recvLeft, listTop, CommandRecvList->width(),
                                 std::max(h - listTop - 16, 40));
    TermBox->setGeometry(16, 16,
                         std::max(w - CommandRecvList->width() - CommandSendList->width() - 52,
                                  TTermBox::CellWidth + 20),
                         std::max(h - 32, TTermBox::RowHeight));
}

// -------------------------------------------------------------------- TTerm

TTerm::TTerm(TTerminalSheet *sheet) : Sheet(sheet)
{
    // Overflows of the two receive queues count as receive losses, overflows of the sent queue as
    // send losses.
    CharQueue.OnOverflow = [] { LossFlags.SignalRecvLoss(); };
    RecvQueue.OnOverflow = [] { LossFlags.SignalRecvLoss(); };
    SentQueue.Limit = 300;
    SentQueue.OnOverflow = [] { LossFlags.SignalSendLoss(); };
}

TTerm::~TTerm()
{
    // Only the installed monitor detaches the hooks, so they never call a destroyed object.
    if (Term == this)
        Uninstall();
}

TTermBox *TTerm::Box() const
{
    // Null once the sheet has been destroyed, which every drawing step checks.
    return Sheet ? Sheet->TermBox : nullptr;
}

// ---------------------------------------------------------------- producers

void TTerm::AddChar(std::uint8_t b)
{
    // While Clear runs, bytes are dropped instead of queued.
    if (Clearing.load(std::memory_order_relaxed))
        return;
    if (b == 0xFF)
        CharQueue.PutPair(Escape, Escape);
    else
        CharQueue.Put(static_cast<char>(b));
    // Dirty is set after queueing, so a draw that sees it also finds the data.
    Dirty.store(true, std::memory_order_relaxed);
}

void TTerm::MarkPacketEnd()
{
    if (Clearing.load(std::memory_order_relaxed))
        return;
    // DrawMarker reads this pair as a packet end.
    CharQueue.PutPair(Escape, '\0');
    Dirty.store(true, std::memory_order_relaxed);
}

void TTerm::MarkPortClosed()
{
    if (Clearing.load(std::memory_order_relaxed))
        return;
    // DrawMarker reads this pair as a closed port.
    CharQueue.PutPair(Escape, '\x01');
    Dirty.store(true, std::memory_order_relaxed);
}

// The processed flag travels with the frame and becomes the row's "x" mark.
void TTerm::AddReceived(std::string_view quotedFrame, bool processed)
{
    // Dirty was set by the frame's characters.
    RecvQueue.Put(quotedFrame, processed);
}

void TTerm::AddSent(std::string_view quotedText)
{
    SentQueue.Put(quotedText);
    Dirty.store(true, std::memory_order_relaxed);
}

// ----------------------------------------------------------------- drawing

void TTerm::Update()
{
    if (!Dirty.load() || Clearing.load())
        return;
    // Cleared before drawing, so data arriving during the draw sets it again and is drawn on the
    // next call instead of being missed.
    Dirty.store(false);
    DrawChars();
    DrawReceived();
    DrawSent();
}

void TTerm::DrawChars()
{
    if (!CharQueue.SwapBuffers())
        return;
    char c;
    while (CharQueue.Get(c)) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b != 0xFF) {
            DrawChar(b);
            continue;
        }
        // Pairs are queued whole, so the partner is in the same half.
        char partner;
        if (!CharQueue.Get(partner))
            break;
        DrawMarker(static_cast<std::uint8_t>(partner));
    }
}

void TTerm::DrawChar(std::uint8_t b)
{
    TTermBox *box = Box();
    if (!box)
        return;
    // Control bytes show as Unicode control pictures at U+2400 plus the byte: 13 becomes U+240D,
    // and DEL becomes U+2421.
    if (b < 32)
        box->AddControlChar(b, static_cast<char16_t>(0x2400 + b));
    else if (b == 127)
        box->AddControlChar(b, u'\u2421');
    else
        box->AddChar(b);
}

void TTerm::DrawMarker(std::uint8_t b)
{
    TTermBox *box = Box();
    if (!box)
        return;
    // Partner 0 marks a packet end and 1 a closed port; any other partner is drawn as a plain
    // character, without the control-picture mapping.
    if (b == 0)
        box->AddMarker0();
    else if (b == 1)
        box->AddMarker1();
    else
        box->AddChar(b); // the escaped 255
}

void TTerm::AddRow(std::deque<TRow> &rows, int &count, std::string_view text, bool mark)
{
    // An empty text neither adds a row nor advances the count.
    if (text.empty())
        return;
    ++count;
    // The count keeps running while old rows drop out: after 60 frames the list holds rows 10 to
    // 60.
    if (static_cast<int>(rows.size()) >= MaxListRows)
        rows.pop_front();
    // Rows read like "7 | text".
    rows.push_back({std::to_string(count) + " | " + std::string(text), mark});
}

void TTerm::ShowRows(QTableWidget *list, const std::deque<TRow> &rows, bool marks)
{
    if (!list)
        return;
    // Updates stay off while the rows are refilled, so the list repaints once.
    list->setUpdatesEnabled(false);
    const int n = static_cast<int>(rows.size());
    list->setRowCount(n);
    for (int r = 0; r < n; ++r) {
        const TRow &row = rows[static_cast<std::size_t>(r)];
        const int columns = marks ? 2 : 1;
        for (int c = 0; c < columns; ++c) {
            const QString text =
                c == 0 ? QString::fromStdString(row.Text) : QString(row.Mark ? "x" : "");
            QTableWidgetItem *item = list->item(r, c);
            if (!item) {
                item = new QTableWidgetItem(text);
                list->setItem(r, c, item);
            } else if (item->text() != text) {
                item->setText(text);
            } else {
                continue;
            }
            if (c == 0)
                item->setToolTip(PlainToolTip(text)); // the frame as received
        }
    }
    list->setUpdatesEnabled(true);
    list->scrollToBottom();
}

void TTerm::DrawReceived()
{
    if (Clearing.load() || !RecvQueue.SwapBuffers())
        return;
    std::string text;
    bool processed = false;
    while (RecvQueue.Get(text, processed))
        AddRow(FRecvRows, RecvCount, text, processed);
    ShowRows(Sheet ? Sheet->CommandRecvList : nullptr, FRecvRows, true);
}

void TTerm::DrawSent()
{
    if (Clearing.load() || !SentQueue.SwapBuffers())
        return;
    std::string text;
    while (SentQueue.Get(text))
        AddRow(FSentRows, SentCount, text, false);
    ShowRows(Sheet ? Sheet->CommandSendList : nullptr, FSentRows, false);
}

void TTerm::Clear()
{
    // Set first, so producers drop their input while the views and queues are emptied.
    Clearing.store(true);
    if (TTermBox *box = Box())
        box->Clear();
    FRecvRows.clear();
    FSentRows.clear();
    // The counters restart, so the next row is numbered 1.
    RecvCount = 0;
    SentCount = 0;
    if (Sheet) {
        Sheet->CommandRecvList->setRowCount(0);
        Sheet->CommandSendList->setRowCount(0);
    }
    // Each queue empties under its own lock, so a producer that passed the
    // Clearing test just before may still add an item; it shows next time.
    CharQueue.Clear();
    RecvQueue.Clear();
    SentQueue.Clear();
    // Dirty is cleared only after the queues are emptied, and Clearing is reset last; only then
    // may producers queue again.
    Dirty.store(false);
    Clearing.store(false);
}

std::vector<std::string> TTerm::ReceivedRows() const
{
    std::vector<std::string> v;
    // Read from the deques, so they match what the last draw put in the lists.
    for (const TRow &r : FRecvRows)
        v.push_back(r.Text);
    return v;
}

std::vector<std::string> TTerm::ReceivedMarks() const
{
    std::vector<std::string> v;
    for (const TRow &r : FRecvRows)
        v.push_back(r.Mark ? "x" : "");
    return v;
}

std::vector<std::string> TTerm::SentRows() const
{
    std::vector<std::string> v;
    for (const TRow &r : FSentRows)
        v.push_back(r.Text);
    return v;
}

// ------------------------------------------------------- switch and choice

void TTerm::UpdateIndicator()
{
    if (PaintIndicator)
        PaintIndicator(IndicatorColor(Active.load(), Terminal.Connected.load()));
}

void TTerm::Activate()
{
    // Without a switch, Active keeps its previous value.
    if (ActiveBox)
        Active.store(ActiveBox->isChecked());
    UpdateIndicator();
    // Any monitored interface is released first; then, when active, interface PortIndex + 1 is
    // monitored, so 0 stands for none.
    TDWPort::SetMonitoredPort(0);
    if (Active.load())
        TDWPort::SetMonitoredPort(PortIndex + 1);
}

void TTerm::FillPortList()
{
    if (PortChoice) {
        // Blocked signals keep the refill from firing the choice's change handler.
        const QSignalBlocker block(PortChoice);
        PortChoice->hide();
        PortChoice->clear();
        int n = 0;
        for (TDWPort *p : TDWPort::PortList)
            PortChoice->addItem(QString::number(++n) + QStringLiteral(": ") +
                                QString::fromStdString(p->GetCaption()));
        // An index past the new list falls back to the first entry; an empty list shows no
        // selection.
        if (PortIndex >= n)
            PortIndex = 0;
        PortChoice->setCurrentIndex(n > 0 ? PortIndex : -1);
        PortChoice->show();
    } else if (PortIndex >= static_cast<int>(TDWPort::PortList.size())) {
        PortIndex = 0;
    }
    Activate();
}

void TTerm::ActivateAndClear()
{
    // A choice with no selection (-1) counts as the first interface.
    PortIndex = PortChoice ? std::max(PortChoice->currentIndex(), 0) : 0;
    Activate();
    Clear();
}

// ------------------------------------------------------------------ hooks

void TTerm::Install()
{
    Term = this;
    PortMonitorHooks.AddChar = [this](unsigned char c) { AddChar(c); };
    PortMonitorHooks.MarkPacketEnd = [this] { MarkPacketEnd(); };
    PortMonitorHooks.MarkPortClosed = [this] { MarkPortClosed(); };
    PortMonitorHooks.AddReceived = [this](std::string_view f, bool ok) { AddReceived(f, ok); };
    PortMonitorHooks.AddSent = [this](std::string_view t) { AddSent(t); };
    HubHooks.MonitorIsActive = [this] { return Active.load(); };
    HubHooks.MonitorUpdate = [this] { Update(); };
    HubHooks.MonitorUpdateIndicator = [this] { UpdateIndicator(); };
}

void TTerm::Uninstall()
{
    // Unlike Install, this also releases the monitored interface before the hooks are emptied.
    TDWPort::SetMonitoredPort(0);
    PortMonitorHooks = {};
    HubHooks.MonitorIsActive = nullptr;
    HubHooks.MonitorUpdate = nullptr;
    HubHooks.MonitorUpdateIndicator = nullptr;
    Term = nullptr;
}
