/*
 * Channel 0 texts reach Put on the receiving threads and wait in ConsQueue, but only while the
 * view or recording is on. On the GUI thread, Flush drains the queue and Emit cuts each text into
 * pieces and line ends. Each piece goes raw to the recording file through RecWrite, and in visible
 * form into FPending through AppendShown, which uses FOpenLength to break overlong view lines.
 * Flush then inserts FPending at the view's end in one step. Recording opens on connect, or when
 * switched on while connected, and closes on disconnect; every open or write failure ends it
 * through RecFailed.
 */
#include "interfaces/monitor/uCons.h"

#include "core/uHubHooks.h"
#include "core/uLossFlags.h"
#include "core/uTerminal.h"
#include "elements/uColorShapes.h"
#include "elements/uDialogSeam.h"
#include "elements/uDrawHelpers.h"
#include "elements/uLangText.h"
#include "elements/uPlainText.h"
#include "files/uPaths.h"
#include "files/uRecordPath.h"
#include "interfaces/monitor/uTerm.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>

TCons *Cons = nullptr;

namespace
{

constexpr TColor SheetColor = 0xE9DCD1;
constexpr TColor FrameColor = 0x6C6C6C;

// The view's font when the stored one leaves name or size open: a fixed
// pitch font of 17 pixels.
QFont BaseFont()
{
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setPixelSize(17);
    return f;
}

// Position of the next line break from p; npos when none. While the rest
// of the text holds the two characters "\n", the first of them breaks (width
// 2), even behind a raw carriage return or line feed, which then stays in
// the line; only a rest without them breaks at the first CR or LF (width 1).
std::size_t NextBreak(std::string_view s, std::size_t p, std::size_t &width)
{
    const std::size_t literal = s.find("\\n", p);
    if (literal != std::string_view::npos) {
        width = 2;
        return literal;
    }
    width = 1;
    return s.find_first_of("\r\n", p);
}

// A raw carriage return or line feed kept inside a line, and every other
// character the view would break a line at, shows as a visible symbol
// (OneLineText); the recording keeps them as received.
QString ShownText(std::string_view piece)
{
    return OneLineText(QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size())));
}

} // namespace

// ------------------------------------------------------------ TConsoleSheet

TConsoleSheet::TConsoleSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ConsoleSheet"));
    SetBackgroundColor(this, SheetColor);
    auto *frame = new TColorShape(this);
    frame->SetBrushColor(FrameColor);
    frame->SetPenColor(FrameColor);
    Frame = frame;
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // 201 blocks: the 200 completed lines plus the open one; the view discards the oldest block
    // beyond that.
    Memo1->setMaximumBlockCount(TCons::MaxLines + 1);
    // The view starts with this caption as its open line; TCons's constructor measures it, so
    // received text continues on that line.
    Memo1->setPlainText(RegisterLangText("tconsolesheet.memo1.lines", "Konsole"));
}

void TConsoleSheet::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The frame sits 16 pixels in from each edge and never shrinks below 20 by 20; the text view
    // sits 8 pixels inside it. A 400 by 300 sheet gives the frame (16, 16, 368, 268) and the view
    // (24, 24, 352, 252).
    const QRect r(16, 16, std::max(width() - 32, 20), std::max(height() - 32, 20));
    Frame->setGeometry(r);
    Memo1->setGeometry(r.adjusted(8, 8, -8, -8));
}

// -------------------------------------------------------------------- TCons

TCons::TCons(TConsoleSheet *sheet) : Sheet(sheet)
{
    ConsQueue.Limit = 64;
    ConsQueue.OnOverflow = [] { LossFlags.SignalRecvLoss(); };
    InitialDir = WithTrailingSlash(QDir::currentPath().toStdString());
    RegisterLangText("ucons.srecfileerror",
                     "Die Aufzeichnungsdatei kann nicht geschrieben werden:");
    RegisterLangText("ucons.sfile", "Datei");
    ApplyView();
    // Counts the caption already in the view, so the first received text is broken at
    // MaxLineLength with the caption included.
    MeasureOpenLine();
}

TCons::~TCons()
{
    (void)File.Close();
    // Only the installed console detaches the hooks, so they never call a destroyed object; any
    // other instance leaves them alone.
    if (Cons == this)
        Uninstall();
}

bool TCons::Put(std::string_view text)
{
    // Relaxed loads suffice: a switch flipped at the same moment only decides whether this one
    // text is queued or dropped, and false tells the caller it was dropped.
    if (!Active.load(std::memory_order_relaxed) && !RecActive.load(std::memory_order_relaxed))
        return false;
    ConsQueue.Put(text);
    return true;
}

void TCons::Flush()
{
    // Draining first means the file flush below also covers the texts written just now.
    if (ConsQueue.SwapBuffers()) {
        std::string text;
        while (ConsQueue.Get(text))
            Emit(text);
    }
    if (Recording && !File.Flush())
        RecFailed();
    // One insert per Flush instead of one per piece keeps the view's layout work to a single pass.
    if (!FPending.isEmpty() && Sheet) {
        QPlainTextEdit *m = Sheet->Memo1;
        QTextCursor c(m->document());
        c.movePosition(QTextCursor::End);
        c.insertText(FPending);
        m->verticalScrollBar()->setValue(m->verticalScrollBar()->maximum());
    }
    FPending.clear();
}

void TCons::Emit(std::string_view text)
{
    if (text.empty())
        return;
    // The first character names the kind and is never shown or recorded; a text of any other kind
    // is ignored whole. "F12,3" writes "12,3" with no line end.
    const char kind = text[0];
    if (kind != 'F' && kind != 'S' && kind != 'f' && kind != 's')
        return;
    std::size_t p = 1;
    while (p < text.size()) {
        std::size_t width = 0;
        // For "SEins\n", with \n as two characters, the break is found at 5 with width 2. "Eins"
        // is written, a line end follows and p becomes 7, the text's length, so no empty piece is
        // left over.
        const std::size_t br = NextBreak(text, p, width);
        if (br == std::string_view::npos) {
            WriteText(text.substr(p));
            return;
        }
        WriteText(text.substr(p, br - p));
        NewLine();
        p = br + width;
    }
}

void TCons::WriteText(std::string_view piece)
{
    if (piece.empty())
        return;
    if (RecActive.load())
        RecWrite(piece);
    if (Active.load())
        AppendShown(ShownText(piece));
}

void TCons::AppendShown(const QString &s)
{
    qsizetype at = 0;
    // The room left on the open line is MaxLineLength minus FOpenLength. With 4090 characters open
    // and a 10-character piece, 6 go on this line followed by a line end, and the other 4 start
    // the next line, leaving FOpenLength at 4.
    while (s.size() - at > MaxLineLength - FOpenLength) {
        // Kept at 0 or more when the open line measured from the view is already longer; then only
        // a line end is added, and the next pass has the full width.
        qsizetype take = std::max<qsizetype>(MaxLineLength - FOpenLength, 0);
        // Never between the two halves of a character outside the BMP.
        if (take > 0 && s[at + take - 1].isHighSurrogate())
            --take;
        FPending += QStringView(s).mid(at, take);
        FPending += QLatin1Char('\n');
        FOpenLength = 0;
        at += take;
    }
    FPending += QStringView(s).mid(at);
    FOpenLength += s.size() - at;
}

void TCons::MeasureOpenLine()
{
    // A block's length counts its block separator, hence the minus one: an open line of 7
    // characters gives 7.
    FOpenLength = Sheet ? Sheet->Memo1->document()->lastBlock().length() - 1 : 0;
}

void TCons::NewLine()
{
    // The file always gets a single LF, whichever form the break had in the text.
    if (RecActive.load())
        RecWrite("\n");
    if (Active.load()) {
        FPending += QLatin1Char('\n'); // the view drops its oldest lines beyond 201
        FOpenLength = 0;
    }
}

void TCons::RecWrite(std::string_view s)
{
    if (!Recording)
        return;
    if (!File.Write(s))
        RecFailed();
}

void TCons::RecFailed()
{
    (void)File.Close(); // cut back to whole lines already
    // RecActive stays on, so UpdateIndicators shows the failed state. Until the next RecStart
    // neither RecWrite nor Flush touches the file, so one failure brings one message.
    Recording = false;
    UpdateIndicators();
    // Shown after the current work (a connect, a timer tick) has finished.
    const QString text = LangText("ucons.srecfileerror") + QLatin1Char('\n') + FRecPath;
    // The guarded pointer is null if the parent is gone by the time the queued message runs.
    QPointer<QWidget> parent = DialogParent;
    QMetaObject::invokeMethod(
        qApp, [parent, text] { Dialogs().ShowMessage(parent, text); }, Qt::QueuedConnection);
}

void TCons::Clear()
{
    if (Sheet)
        Sheet->Memo1->setPlainText(QStringLiteral(" "));
    FPending.clear();
    MeasureOpenLine();
    ConsQueue.Clear();
}

void TCons::SetActive(bool b)
{
    Active.store(b);
    UpdateIndicators();
}

void TCons::SetRecActive(bool b)
{
    RecActive.store(b);
    if (b && Terminal.Connected.load())
        RecStart();
    else if (!b && Recording)
        RecStop();
    UpdateIndicators();
}

void TCons::OnConnect()
{
    if (RecActive.load())
        RecStart();
    UpdateIndicators();
}

void TCons::OnDisconnect()
{
    if (RecActive.load())
        RecStop();
    UpdateIndicators();
}

void TCons::UpdateIndicators()
{
    const bool connected = Terminal.Connected.load();
    if (PaintDisplayIndicator)
        PaintDisplayIndicator(IndicatorColor(Active.load(), connected));
    if (PaintRecIndicator) {
        // A file that failed shows as not recording.
        const bool failed = connected && RecActive.load() && !Recording;
        PaintRecIndicator(failed ? IndicatorOff : IndicatorColor(RecActive.load(), connected));
    }
}

std::string TCons::RecPath() const
{
    return ResolveRecordPath(RecFileName);
}

void TCons::RecStart()
{
    if (Recording)
        return;
    const std::string path = RecPath();
    FRecPath = QString::fromStdString(path);
    // FileStarted picks Open's second argument: true on the first start in this run or after
    // another file was chosen, false on later starts.
    const bool append = FileStarted;
    if (!File.Open(path, !append)) {
        RecFailed();
        return;
    }
    Recording = true;
    // A leading line end puts the header on a line of its own, even if the previous recording
    // stopped in mid-line.
    std::string header(append ? 1 : 0, '\n'); // an appended file: a line end first
    header += RecordHeaderLine();
    header += '\n';
    RecWrite(header);
    if (Recording && !File.Flush())
        RecFailed();
    // Set only after the header reached the file, so a failed first start truncates again next
    // time.
    if (Recording)
        FileStarted = true;
}

void TCons::RecStop()
{
    if (!Recording)
        return;
    Flush();
    (void)File.Close(); // a failure to close is ignored
    Recording = false;
}

void TCons::ChooseRecFile()
{
    if (Recording)
        return;
    TFileDialogData d;
    d.Title = LangText("ucons.sfile");
    d.Save = true;
    d.InitialDir = InitialDir;
    d.FileName = RecPath();
    if (!Dialogs().ExecuteFile(DialogParent, d))
        return;
    RecFileName = MakeRelativePath(d.FileName);
    FileStarted = false;
}

void TCons::ChooseFontColor()
{
    TColorDialogData d;
    d.Color = FFont.Color;
    if (!Dialogs().ExecuteColor(DialogParent, d))
        return;
    TDWFont f = FFont;
    f.Color = d.Color;
    SetFont(f);
}

void TCons::ChooseBackColor()
{
    TColorDialogData d;
    d.Color = FBackColor;
    if (Dialogs().ExecuteColor(DialogParent, d))
        SetBackColor(d.Color);
}

void TCons::ChooseFont()
{
    TFontDialogData d;
    d.Font = FFont;
    if (Dialogs().ExecuteFont(DialogParent, d))
        SetFont(d.Font);
}

TDWFont TCons::Font() const
{
    return FFont;
}

void TCons::SetFont(const TDWFont &f)
{
    FFont = f;
    ApplyView();
    if (ShowFontColor)
        ShowFontColor(f.Color);
}

TColor TCons::BackColor() const
{
    return FBackColor;
}

void TCons::SetBackColor(TColor c)
{
    FBackColor = c;
    ApplyView();
    if (ShowBackColor)
        ShowBackColor(c);
}

void TCons::ApplyView()
{
    if (!Sheet)
        return;
    QPlainTextEdit *m = Sheet->Memo1;
    m->setFont(DWFontToQFont(FFont, BaseFont()));
    QPalette pal = m->palette();
    pal.setColor(QPalette::Base, ColorToQColor(FBackColor));
    pal.setColor(QPalette::Text, ColorToQColor(FFont.Color));
    m->setPalette(pal);
}

QString TCons::Text() const
{
    return Sheet ? Sheet->Memo1->toPlainText() : QString();
}

int TCons::LineCount() const
{
    return Sheet ? Sheet->Memo1->document()->blockCount() : 0;
}

void TCons::Install()
{
    Cons = this;
    // The lambdas hold this pointer; the destructor calls Uninstall before the object goes away.
    HubHooks.ConsolePut = [this](std::string_view t) { return Put(t); };
    HubHooks.ConsoleIsOn = [this] { return Active.load() || RecActive.load(); };
    HubHooks.ConsoleFlush = [this] { Flush(); };
    HubHooks.ConsoleOnConnect = [this] { OnConnect(); };
    HubHooks.ConsoleOnDisconnect = [this] { OnDisconnect(); };
}

void TCons::Uninstall()
{
    HubHooks.ConsolePut = nullptr;
    HubHooks.ConsoleIsOn = nullptr;
    HubHooks.ConsoleFlush = nullptr;
    HubHooks.ConsoleOnConnect = nullptr;
    HubHooks.ConsoleOnDisconnect = nullptr;
    Cons = nullptr;
}
