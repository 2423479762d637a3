/*
 * Lists received values as text lines in a read-only plain-text view. ReceiveValue and
 * ReceiveString run on the command-processing thread and only add a three-cell row to RowQueue:
 * relative milliseconds, the value or text, and wall-clock milliseconds. Refresh on the GUI thread
 * swaps the queue's buffers and writes each row as one line. An optional running number and time
 * stamp go in front in the tag colour, and the oldest lines beyond MaxLineQty are dropped.
 * StreamStart and StreamStop keep relative stamps running across pauses, and ResetToInit discards
 * queued rows and the view.
 */
#include "instruments/display/uDWConsole.h"

#include "core/uLossFlags.h"
#include "core/uNumText.h"
#include "core/uTickCounter.h"
#include "elements/uDrawHelpers.h"
#include "elements/uPlainText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "files/uFileSet.h"
#include "instruments/control/uControlBase.h"
#include "instruments/uInstrumentHelpers.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

TFLSet *TDWConsole::ClassFileSet = nullptr;

namespace
{

constexpr TColor ConsoleFontColor = 0xECFFFF;
constexpr TColor ConsoleFrameFill = 0xF0F0F0;
constexpr int RowQueueLimit = 100;

std::int64_t Now()
{
    return TickCounter.GetTickCount64();
}

} // namespace

TDWConsole::TDWConsole(QWidget *owner) : TDWElement(owner)
{
    TypeNumber = 23;
    TypeName = "DWConsole";
    InputKind = ikExpressionText;
    FileSet = ClassFileSet;
    resize(400, 250);
    SetBckGndColor(ConsoleFrameFill);
    FFont = TDWFont{"Lucida Console", 10, ConsoleFontColor, 0};

    ConsoleMemo = new QPlainTextEdit(this);
    ConsoleMemo->setObjectName(QStringLiteral("ConsoleMemo"));
    ConsoleMemo->setReadOnly(true);
    ConsoleMemo->setFrameShape(QFrame::NoFrame);
    ConsoleMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ConsoleMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Lines are only written by code, so the document keeps no undo history for them.
    ConsoleMemo->setUndoRedoEnabled(false);
    ApplyMemoLook();
    NameLabel = NewPlainLabel(this);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    NameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Hidden until a name or source is to be shown; while hidden, Layout gives the view the full
    // height.
    NameLabel->hide();

    // The queue's Limit is RowQueueLimit rows, and its overflow handler below only signals a
    // receive loss in LossFlags.
    RowQueue.Limit = RowQueueLimit;
    RowQueue.OnOverflow = [] { LossFlags.SignalRecvLoss(); };

    CreateEditComp();
    SetStringValue(std::string());
    // Rows queued before the first stream start get relative times counted from construction.
    FStartTick.store(Now());
    Streams = true;
    WantsRefresh = true;
    Layout();
    Refresh();
}

// ---- receiving (command-processing thread) ----------------------------------------------

void TDWConsole::ReceiveValue(double v)
{
    TDWElement::ReceiveValue(v);
    QueueRow();
    RowQueued();
}

void TDWConsole::ReceiveString(const std::string &s)
{
    TDWElement::ReceiveString(s);
    QueueRow();
    RowQueued();
}

void TDWConsole::QueueRow()
{
    if (!CompiledOk)
        return;
    // Both clocks are kept: which one a line shows is the GUI's choice when
    // it writes the line, so changing the time mode never races a receive.
    const double relative = static_cast<double>(Now() - FStartTick.load());
    const double wall = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
    auto row = RowQueue.BeginRow();
    row.SetDouble(0, relative);
    row.SetDouble(2, wall);
    // Column 1 holds a number or a text as received; Refresh tells the two apart with IsDouble.
    if (NumberReceived.load())
        row.SetDouble(1, GetValue());
    else
        row.SetString(1, GetStringValue());
}

// ---- writing (GUI thread) -------------------------------------------------------------

void TDWConsole::Refresh()
{
    TDWElement::Refresh();
    if (!RowQueue.SwapBuffers())
        return;
    // One edit block: the view lays out and repaints once for all lines.
    QTextCursor batch(ConsoleMemo->document());
    batch.beginEditBlock();
    while (RowQueue.NextRow()) {
        // Counted before use, so the first line after construction or a reset is numbered 1.
        ++LineCounter;
        std::string prefix;
        // Example with number and stamp on, relative mode, separator " " and a decimal comma: the
        // third line, queued 2346 ms after the start, reads "3 2,35 text". Everything before
        // "text" is in the tag colour.
        if (Ordinal) {
            prefix += std::to_string(LineCounter);
            prefix += Separator;
        }
        if (Timestamp) {
            // Column 0 holds the relative time and column 2 the wall-clock time.
            prefix += FormatTimestamp(RowQueue.GetDouble(TimeMode == tmRelative ? 0 : 2));
            prefix += Separator;
        }
        const std::string body =
            RowQueue.IsDouble(1) ? FloatToStrLocal(RowQueue.GetDouble(1)) : RowQueue.GetString(1);
        // A received text is one line, whatever characters it holds.
        const QString qPrefix = QStr(prefix);
        // The prefix length is taken from the QString, which counts UTF-16 units as the view does.
        // The std::string length counts bytes and would miscount a non-ASCII separator.
        AddLine(qPrefix + OneLineText(QStr(body)), static_cast<int>(qPrefix.size()));
    }
    batch.endEditBlock();
    // After each batch the view jumps to the newest line at the bottom.
    QScrollBar *bar = ConsoleMemo->verticalScrollBar();
    bar->setValue(bar->maximum());
}

std::string TDWConsole::FormatTimestamp(double t) const
{
    if (TimeMode == tmRelative) {
        // Seconds with two decimals, rounded, the program's separator.
        const std::int64_t centis = RoundHalfUp(t / 10.0);
        const bool negative = centis < 0;
        const std::int64_t a = negative ? -centis : centis;
        const std::int64_t frac = a % 100;
        std::string s = negative ? "-" : "";
        s += std::to_string(a / 100);
        s += SettingsDecimalSeparator();
        if (frac < 10)
            s += '0';
        s += std::to_string(frac);
        return s;
    }
    // Wall-clock rows hold milliseconds since the epoch. This format joins minutes and seconds
    // with a dot, and tmDateTime puts the date before the time with a slash between them. Any
    // other mode value gives an empty stamp.
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t));
    const QString time = dt.toString(QStringLiteral("hh:mm.ss"));
    if (TimeMode == tmDateTime)
        return (dt.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('/') + time).toStdString();
    if (TimeMode == tmTime)
        return time.toStdString();
    return std::string();
}

void TDWConsole::AddLine(const QString &line, int prefixLength)
{
    QTextDocument *doc = ConsoleMemo->document();
    QTextCursor c(doc);
    // An empty document still has one block, so it counts as 0 lines.
    int lines = doc->isEmpty() ? 0 : doc->blockCount();
    // Oldest lines go first, each removed together with its line break, until the new line fits:
    // with MaxLineQty 200 and 200 lines, one is removed and the new line makes 200 again.
    while (lines >= MaxLineQty && lines > 1) {
        c.movePosition(QTextCursor::Start);
        c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        --lines;
    }
    // With MaxLineQty at 1 the loop stops at one line, and that line is removed here.
    if (lines >= MaxLineQty) { // the one line left goes as well
        doc->clear();
        lines = 0;
    }
    c.movePosition(QTextCursor::End);
    // A new block is added only after existing text, so the first line does not sit below an empty
    // one.
    if (lines > 0)
        c.insertBlock();
    QTextCharFormat text;
    text.setForeground(ColorToQColor(FFont.Color, ColorToQColor(ConsoleFontColor)));
    // Prefix and body are inserted as two runs so that only the prefix gets the tag colour.
    if (prefixLength > 0) {
        QTextCharFormat tag;
        tag.setForeground(ColorToQColor(TagColor));
        c.insertText(line.left(prefixLength), tag);
        c.insertText(line.mid(prefixLength), text);
    } else {
        c.insertText(line, text);
    }
}

// ---- streaming and reset ------------------------------------------------------------

void TDWConsole::StreamStart()
{
    RowQueue.Clear(); // no receiving thread runs yet
    // Only the first stream start resets the counter and the time; ResetToInit does not clear
    // Started, so later starts resume. Example: stopped 5000 ms after the start and restarted at
    // tick 90000, the start tick becomes 85000, so stamps go on from 5,00.
    if (!Started) {
        Started = true;
        LineCounter = 0;
        PausedTime = 0;
        FStartTick.store(Now());
    } else {
        // Relative time stamps go on from where the last stop left them.
        FStartTick.store(Now() - PausedTime);
    }
}

void TDWConsole::StreamStop()
{
    // Rows still queued are written before the stop, then PausedTime records how far relative time
    // had run.
    Refresh();
    PausedTime = Now() - FStartTick.load();
}

void TDWConsole::ResetToInit()
{
    // The base's reset without queueing its initial value as a line.
    SetValue(InitValue);
    TDWElement::ReceiveValue(InitValue);
    SetStringValue(std::string());
    // Queued rows are drained without being written, so no line from before the reset appears.
    if (RowQueue.SwapBuffers())
        while (RowQueue.NextRow()) {
        }
    ConsoleMemo->clear();
    LineCounter = 0;
    FStartTick.store(Now());
    PausedTime = 0;
    // Only the base refresh runs here, because the console's own Refresh would write rows.
    TDWElement::Refresh();
}

// ---- look and layout ----------------------------------------------------------------

void TDWConsole::ApplyMemoLook()
{
    QFont f = DWFontToQFont(FFont);
    f.setStyleHint(QFont::TypeWriter); // a fixed-pitch face where the named one is missing
    ConsoleMemo->setFont(f);
    QPalette pal = ConsoleMemo->palette();
    const QColor fg = ColorToQColor(FFont.Color, ColorToQColor(ConsoleFontColor));
    pal.setColor(QPalette::Text, fg);
    // The view's background is the bckGndColor key; the element's fill behind the frame stays
    // ConsoleFrameFill.
    pal.setColor(QPalette::Base, ColorToQColor(FMemoColor));
    ConsoleMemo->setPalette(pal);
}

void TDWConsole::UpdateNameLine()
{
    static const TCaptionRule rule{"", "=", "="};
    NameLabel->setText(QStr(ComposeCaption(ShowName, Denom, ShowSource, Source, rule)));
    // The label shows when either the name or the source is on, and Layout then moves the view
    // below it.
    NameLabel->setVisible(ShowName || ShowSource);
    Layout();
}

void TDWConsole::Layout()
{
    const int fw = FrameWidth;
    const int labelHeight = QFontMetrics(NameLabel->font()).height();
    // Example: frame width 2, label height 15 and a 400 x 250 element put the view at (2, 22),
    // sized 396 x 226. std::max keeps sizes at 0 for an element smaller than its frame.
    const int lh = NameLabel->isHidden() ? 0 : labelHeight + 5;
    ConsoleMemo->setGeometry(fw, fw + lh, std::max(0, width() - 2 * fw),
                             std::max(0, height() - lh - 2 * fw));
    NameLabel->setGeometry(fw + 5, fw + 3, std::max(0, width() - 2 * fw - 10), labelHeight);
}

void TDWConsole::resizeEvent(QResizeEvent *e)
{
    TDWElement::resizeEvent(e);
    if (NameLabel) // not yet while the constructor sets the size
        Layout();
}

// ---- setters --------------------------------------------------------------------------

void TDWConsole::SetMaxLineQty(int n)
{
    // At least one line: 0 or a negative count becomes 1.
    MaxLineQty = std::max(1, n);
    SyncEditComp();
}

void TDWConsole::SetFont(const TDWFont &f)
{
    CopyFont(FFont, f);
    ApplyMemoLook();
    SyncEditComp();
}

void TDWConsole::SetMemoColor(TColor c)
{
    FMemoColor = c;
    ApplyMemoLook();
    SyncEditComp();
}

void TDWConsole::SetShowName(bool b)
{
    ShowName = b;
    UpdateNameLine();
    SyncEditComp();
}

void TDWConsole::SetShowSource(bool b)
{
    ShowSource = b;
    UpdateNameLine();
    SyncEditComp();
}

// ---- class level ----------------------------------------------------------------------

TEEListing *TDWConsole::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWConsole::InitFileSet()
{
    using C = TDWConsole;
    ClassFileSet = CreateClassSection<C>("DWCONSOLE");
    TFLEBool::Create("showName", GetterOf<C>(&C::GetShowName), SetterOf<C>(&C::SetShowName));
    TFLEBool::Create("showSource", GetterOf<C>(&C::GetShowSource), SetterOf<C>(&C::SetShowSource));
    KeyPosition<C>();
    KeySize<C>();
    TFLEInteger::Create("maxLineQty", GetterOf<C>(&C::GetMaxLineQty),
                        SetterOf<C>(&C::SetMaxLineQty));
    TFLEBool::Create("ordinal", GetterOf<C>(&C::GetOrdinal), SetterOf<C>(&C::SetOrdinal));
    TFLEBool::Create("timestamp", GetterOf<C>(&C::GetTimestamp), SetterOf<C>(&C::SetTimestamp));
    // The names are listed in the order of the TTimeMode values.
    TFLEEnum::Create("timeMode", {"relative", "dateTime", "time"}, GetterOf<C>(&C::GetTimeMode),
                     SetterOf<C>(&C::SetTimeMode));
    TFLEString::Create("separator", GetterOf<C>(&C::GetSeparator), SetterOf<C>(&C::SetSeparator));
    TFLEFont::Create("font", GetterOf<C>(&C::GetFont), SetterOf<C>(&C::SetFont));
    TFLEColor::Create("fTagColor", GetterOf<C>(&C::GetTagColor), SetterOf<C>(&C::SetTagColor));
    // This key sets the view's background through SetMemoColor, not the element background.
    TFLEColor::Create("bckGndColor", GetterOf<C>(&C::GetMemoColor), SetterOf<C>(&C::SetMemoColor));
    KeyFrameColor<C>();
    KeyFrameWidth<C>();
    return ClassFileSet;
}

void TDWConsole::InitEditorListing()
{
    using C = TDWConsole;
    if (!BeginClassPage(ClassName))
        return;
    AddTitleRow(DWText("udwconsole.skonstitel", "Konsoleninstrument"));
    TEEELinie::Add();
    AddNameRow(GetterOf<C>(&C::GetShowName), SetterOf<C>(&C::SetShowName));
    TEEEEingangUAuswahl::Add(GetterOf<C>(&TDWElement::GetSource),
                             SetterOf<C>(&TDWElement::SetSource), GetterOf<C>(&C::GetShowSource),
                             SetterOf<C>(&C::SetShowSource));
    AddPlaceRows();
    TEEEIntFeld::Add(DWText("udwconsole.skonslines", "Zeilenpuffer"),
                     GetterOf<C>(&C::GetMaxLineQty), SetterOf<C>(&C::SetMaxLineQty));
    TEEELinie::Add();
    TEEEAuswahlFeld::Add(DWText("udwconsole.skonsordinal", "Nummerierung"),
                         DWText("udwconsole.skonsshow", "zeigen"), GetterOf<C>(&C::GetOrdinal),
                         SetterOf<C>(&C::SetOrdinal));
    TEEEAuswahlFeld::Add(DWText("udwconsole.skonstimestamp", "Zeitstempel"),
                         DWText("udwconsole.skonsshow", "zeigen"), GetterOf<C>(&C::GetTimestamp),
                         SetterOf<C>(&C::SetTimestamp));
    // The choices follow TTimeMode order: relative seconds, date and time, time of day.
    TEEEAuswahlbox::Add(DWText("udwconsole.skonstimeformat", "Zeitformat"),
                        {DWText("udwconsole.skonsrelative", "Sekunden, relativ"),
                         DWText("udwconsole.skonsdatetime", "Datum und Uhrzeit"),
                         DWText("udwconsole.skonstime", "Uhrzeit")},
                        GetterOf<C>(&C::GetTimeMode), SetterOf<C>(&C::SetTimeMode));
    TEEEZeichenfeld::Add(DWText("udwconsole.skonsseparator", "Trennzeichen"),
                         GetterOf<C>(&C::GetSeparator), SetterOf<C>(&C::SetSeparator));
    TEEELinie::Add();
    AddFontRow(GetterOf<C>(&C::GetFont), SetterOf<C>(&C::SetFont));
    TEEEFarbe::Add(DWText("udwconsole.skonstagcolor", "Schriftfarbe 2"),
                   GetterOf<C>(&C::GetTagColor), SetterOf<C>(&C::SetTagColor));
    TEEEFarbe::Add(DWText("udwconsole.skonsbackcolor", "Hintergrundfarbe"),
                   GetterOf<C>(&C::GetMemoColor), SetterOf<C>(&C::SetMemoColor));
    AddFrameColorRow();
    AddFrameWidthRow();
    TEEELinie::Add();
    TEEEBeschreibung::Add(
        160, DWText("udwconsole.skonsdescr",
                    "Listet eingehende Zeichenfolgen (\"S\") und Zahlenwerte (\"F\") "
                    "untereinnander auf. \r\nDie Nummerierung und Zeitstempel (optional) werden "
                    "in der \"Schriftfarbe 2\" angezeigt. Das Trennzeichen wird zwischen "
                    "Nummerierung, Zeitstempel und Text plaziert (Standardwert: Leerzeichen)."));
    TEEELinie::Add();
    EndClassPage(ClassName);
}

void TDWConsole::Register()
{
    RegisterInstrumentClass<TDWConsole>();
}
