/*
 * Records received values into a text file. Column 1 is the recorder itself, and columns 2..10 are
 * hidden embedded elements, each with its own source. Each value or text that column 1 receives
 * goes through RecordRow, which queues a time and a snapshot of every column in RowBuffer while
 * FRecording is set. Refresh then swaps the buffer, formats each row with AppendRecordLine and
 * writes the batch. StreamStart fixes the format, empties the queue and opens the file before
 * setting FRecording. StreamStop clears FRecording, drains the queue, keeps the elapsed time for a
 * resumed run and closes the file.
 */
#include "instruments/control/filerec/uDWFileRec.h"

#include "core/uLossFlags.h"
#include "core/uTickCounter.h"
#include "elements/uDrawHelpers.h"
#include "elements/uLangText.h"
#include "elements/uPlainText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "files/uFileObject.h"
#include "files/uFileSet.h"
#include "files/uRecordPath.h"
#include "instruments/control/uControlBase.h"
#include "instruments/uInstrumentHelpers.h"

#include <QDateTime>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

TFLSet *TDWFileRec::ClassFileSet = nullptr;

namespace
{
// Both labels are 20 pixels high; FileLabel sits at y 20, directly below the name row.
constexpr int LabelHeight = 20;
const TCaptionRule RecorderCaption{"", "=", "=", true};

// SourceKeys holds the file keys for columns 2..10, and only the first ChannelQty - 1 of them are
// enabled. ColumnRows holds the matching editor rows; as QPointers, rows that were deleted read as
// null and are skipped.
TFLFamily SourceKeys;
std::array<QPointer<QWidget>, TDWFileRec::MaxColumns - 1> ColumnRows;

QString ErrorText(const std::string &path, const std::string &error)
{
    return RegisterLangText("udwfilerec.sfileerror",
                            "Aufzeichnungsdatei kann nicht geschrieben werden: %1 (%2)")
        .arg(QStr(path), QStr(error));
}
} // namespace

TDWFileRec::TDWFileRec(QWidget *owner) : TDWElement(owner)
{
    TypeNumber = 10;
    TypeName = "DWFileRec";
    InputKind = ikExpressionText;
    FileSet = ClassFileSet;
    // The default 160 x 40 size leaves room for the two 20-pixel label rows.
    resize(160, 40);
    SetPanelLook(this, 4, PanelColor);
    WantsRefresh = true;
    Streams = true;
    HiddenInRun = false;

    // These are nine parts for columns 2..10. RegisterChannels stays false until SetChannelQty
    // raises the count above the default of 1.
    for (int i = 0; i < MaxColumns - 1; ++i) {
        auto *part = new TDWElement(this);
        part->TypeName = "DWFileRecCH" + std::to_string(i + 2);
        part->InputKind = ikExpressionText;
        part->Embedded = true;
        part->WantsRefresh = false;
        part->RegisterChannels = false;
        part->hide();
        ColumnParts[static_cast<std::size_t>(i)] = part;
    }

    Icon = NewPlainLabel(this);
    Icon->setObjectName(QStringLiteral("Icon"));
    Icon->setGeometry(0, 0, 24, 20);
    Icon->setPixmap(QPixmap::fromImage(FileRecPicture()));
    NameLabel = NewPlainLabel(this);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    NameLabel->move(28, 0);
    FileLabel = NewPlainLabel(this);
    FileLabel->setObjectName(QStringLiteral("FileLabel"));
    FileLabel->move(3, 20);
    for (QLabel *l : {NameLabel, FileLabel})
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // When the row queue overflows its Limit, the loss is reported through the shared LossFlags.
    RowBuffer.Limit = RowBufferLimit;
    RowBuffer.OnOverflow = [] { LossFlags.SignalRecvLoss(); };

    // The labels must exist before this point, because PanelResize, NameChanged and
    // UpdateFileLabel all use them.
    InstallResizeHandler();
    PanelResize(this);
    CreateEditComp();
    Denom = RegisterLangText("udwfilerec.srecdenom", "Rekorder").toStdString();
    NameChanged();
    UpdateFileLabel();
    SyncEditComp();
}

TDWFileRec::~TDWFileRec()
{
    // Recording is stopped before the parts are deleted, because RecordRow reads the parts while
    // FRecording is set.
    FRecording.store(false);
    for (TDWElement *&part : ColumnParts) {
        delete part;
        part = nullptr;
    }
    RecordFile.Close();
}

QImage TDWFileRec::FileRecPicture()
{
    // A sheet of paper with written lines and a red record dot, on silver.
    QImage img(24, 20, QImage::Format_RGB32);
    img.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(Qt::white);
    p.drawRect(6, 1, 12, 17);
    p.setPen(QColor(0x30, 0x30, 0xA0));
    // The loop draws four written lines, at y 5, 8, 11 and 14.
    for (int y = 5; y <= 14; y += 3)
        p.drawLine(8, y, 15, y);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD0, 0x00, 0x00));
    p.drawEllipse(QPoint(5, 15), 3, 3);
    return img;
}

// ---- rows -------------------------------------------------------------------------------

void TDWFileRec::ReceiveValue(double v)
{
    // The base class stores the value first, so RecordRow reads the new value for column 1.
    TDWElement::ReceiveValue(v);
    RecordRow();
    RowQueued();
}

void TDWFileRec::ReceiveString(const std::string &s)
{
    TDWElement::ReceiveString(s);
    RecordRow();
    RowQueued();
}

void TDWFileRec::RecordRow()
{
    // The acquire load pairs with the release store in StreamStart. As a result, FFormat, the
    // buffer width and StartTicks set before that store are visible here.
    if (!FRecording.load(std::memory_order_acquire))
        return;
    // Without a timestamp, t stays 0. Relative time counts ticks since StartTicks, which a resumed
    // run sets back by the paused time; the other time modes take milliseconds since the epoch.
    double t = 0;
    if (FFormat.Timestamp) {
        if (FFormat.TimeMode == rtmRelative)
            t = static_cast<double>(TickCounter.GetTickCount64() - StartTicks.load());
        else
            t = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
    }
    auto row = RowBuffer.BeginRow();
    // Slot 0 holds the time and slots 1..Columns hold the columns, matching the width of
    // ChannelQty + 1 set at start.
    row.SetDouble(0, t);
    for (int c = 1; c <= FFormat.Columns; ++c) {
        // Column 1 is this recorder and column c is ColumnParts[c - 2]; for example, column 3
        // reads index 1.
        const TDWElement *e = c == 1 ? this : ColumnParts[static_cast<std::size_t>(c - 2)];
        // An empty source writes an empty string. A column whose last input was a number writes
        // that number; otherwise it writes its text.
        if (e->SourceEmpty)
            row.SetString(c, {});
        else if (e->NumberReceived.load())
            row.SetDouble(c, e->GetValue());
        else
            row.SetString(c, e->GetStringValue());
    }
}

// ---- file -------------------------------------------------------------------------------

void TDWFileRec::Refresh()
{
    TDWElement::Refresh();
    // If SwapBuffers returns false, no rows are read and nothing is flushed.
    if (!RowBuffer.SwapBuffers())
        return;
    // Every row is taken out, also when the file is not open.
    std::string text;
    while (RowBuffer.NextRow()) {
        // Rows are counted only while the file is open, so RowCounter numbers only the rows that
        // are written.
        if (!FileOpen())
            continue;
        ++RowCounter;
        AppendRecordLine(text, RowBuffer, RowCounter, FFormat);
    }
    if (!text.empty())
        WriteToFile(text);
    // Unbuffered: the batch is in the file when the refresh ends.
    FlushIfUnbuffered();
}

void TDWFileRec::StreamStart()
{
    // Recording is cleared first, so that no receiving thread adds rows while the format, width
    // and queue are being reset.
    FRecording.store(false);
    // The settings are copied here, so key changes made during a run reach the rows only at the
    // next start.
    FFormat = TRecordFormat{Ordinal, Timestamp, TimeMode, Csvfile, ChannelQty};
    RowBuffer.SetWidth(ChannelQty + 1);
    RowBuffer.Clear();

    FilePath = ResolveRecordPath(File);
    ClearFileError();
    // A resumed run appends to the file, and relative time continues from the stop. For example, a
    // run stopped after 5000 ticks and restarted at tick T gets StartTicks T - 5000.
    if (ResumeRecording) {
        OpenFile(false);
        StartTicks.store(TickCounter.GetTickCount64() - PausedTicks);
    } else {
        // On the first start, or after ResetToInit, the file is rewritten and the row count and
        // paused time restart. Later starts then append.
        OpenFile(true);
        ResumeRecording = true;
        RowCounter = 0;
        PausedTicks = 0;
        StartTicks.store(TickCounter.GetTickCount64());
        // The "sep=;" line goes only into a rewritten file, so appended runs do not repeat it.
        if (Csvfile && FileOpen())
            WriteToFile("sep=;\n");
    }
    // A header line with the current date and time is written on every start, appended runs
    // included.
    if (FileOpen())
        WriteToFile(RecordHeaderLine(QDateTime::currentDateTime()) + "\n");
    FlushIfUnbuffered();

    // Rows are taken only when the instrument is not Disabled and its inputs in use compiled. The
    // release store publishes everything set above.
    FRecording.store(!Disabled && ColumnsCompiled(), std::memory_order_release);
}

void TDWFileRec::StreamStop()
{
    // Recording is cleared before Refresh, so the drain takes only rows queued until now. The file
    // closes only after their text has been written.
    FRecording.store(false);
    Refresh();
    // PausedTicks keeps the elapsed ticks, so a resumed start continues the relative time from
    // here.
    PausedTicks = TickCounter.GetTickCount64() - StartTicks.load();
    CloseFile();
}

bool TDWFileRec::OpenFile(bool rewrite)
{
    // On failure the error is shown, and FileOpen stays false, so later writes are skipped.
    if (RecordFile.Open(FilePath, rewrite))
        return true;
    ShowFileError(RecordFile.LastError);
    return false;
}

void TDWFileRec::CloseFile()
{
    // A file is closed only if it is open, and a failed close is shown like any other file error.
    if (FileOpen() && !RecordFile.Close())
        ShowFileError(RecordFile.LastError);
}

void TDWFileRec::WriteToFile(const std::string &text)
{
    if (!RecordFile.Write(text))
        WriteFailed();
}

void TDWFileRec::FlushIfUnbuffered()
{
    // Buffered writing is not flushed here.
    if (!WriteBuffered && FileOpen() && !RecordFile.Flush())
        WriteFailed();
}

void TDWFileRec::WriteFailed()
{
    // The failed write left whole rows only and closed the file; the rest
    // of this connection's rows are taken out of the queue and dropped.
    ShowFileError(RecordFile.LastError);
}

void TDWFileRec::ShowFileError(const std::string &error)
{
    // An empty error becomes "?" so that UpdateFileLabel, which tests for emptiness, still shows a
    // failure.
    FileError = error.empty() ? std::string("?") : error;
    UpdateFileLabel();
    const QString text = ErrorText(FilePath, FileError);
    // Only one box is shown at a time: while it is open, its text is replaced. WA_DeleteOnClose
    // nulls the QPointer after the box closes, so the next error opens a new box.
    if (FErrorBox) {
        FErrorBox->setText(text);
        return;
    }
    // Not modal: the program goes on recording everything else.
    // Plain: the text names the file.
    QMessageBox *box =
        NewPlainMessageBox(window(), QMessageBox::Warning, QStringLiteral("Dashwerk"), text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    FErrorBox = box;
}

void TDWFileRec::ClearFileError()
{
    // Without a stored error, the label needs no redraw.
    if (FileError.empty())
        return;
    FileError.clear();
    UpdateFileLabel();
}

// ---- look -------------------------------------------------------------------------------

void TDWFileRec::NameChanged()
{
    NameLabel->setText(QStr(ComposeCaption(ShowDenom, Denom, ShowSource, Source, RecorderCaption)));
}

void TDWFileRec::PanelResize(QWidget *)
{
    // The labels are 3 pixels narrower than the panel and never negative.
    const int w = std::max(0, width() - 3);
    NameLabel->resize(w, LabelHeight);
    FileLabel->resize(w, LabelHeight);
    UpdateFileLabel();
}

void TDWFileRec::UpdateFileLabel()
{
    // A failure shows in red in place of the name until the next start.
    const QString text = FileError.empty() ? QStr(File) : ErrorText(FilePath, FileError);
    FileLabel->setText(text);
    FileLabel->setStyleSheet(FileError.empty() ? QString() : QStringLiteral("color: #BD2222;"));
    // Text wider than the label is right-aligned, so the end of the path stays in view.
    const bool wide = GetTextWidth(text, FileLabel->font()) > FileLabel->width();
    FileLabel->setAlignment((wide ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

bool TDWFileRec::ColumnsCompiled() const
{
    // Column 1 must compile. Columns 2..ChannelQty fail only when they are neither compiled nor
    // empty, and columns beyond the count are ignored.
    if (!CompiledOk)
        return false;
    for (int c = 2; c <= ChannelQty; ++c) {
        const TDWElement *part = ColumnParts[static_cast<std::size_t>(c - 2)];
        if (!part->CompiledOk && !part->SourceEmpty)
            return false;
    }
    return true;
}

bool TDWFileRec::AllInputsEmpty() const
{
    if (!SourceEmpty)
        return false;
    for (int c = 2; c <= ChannelQty; ++c)
        if (!ColumnParts[static_cast<std::size_t>(c - 2)]->SourceEmpty)
            return false;
    return true;
}

void TDWFileRec::ShowCompileState()
{
    FrameShape->SetPenColor(CompileStateColour(Disabled, AllInputsEmpty(), ColumnsCompiled()));
}

// ---- keys -------------------------------------------------------------------------------

int TDWFileRec::GetChannelQty() const
{
    // The getter also brings the class-wide rows and keys into line with this instance's count.
    SyncChannelEntries(ChannelQty);
    return ChannelQty;
}

void TDWFileRec::SetChannelQty(int n)
{
    // The count is clamped to 1..10, so 0 becomes 1 and 12 becomes 10. An unchanged count returns
    // without re-syncing.
    n = std::clamp(n, 1, MaxColumns);
    if (n == ChannelQty)
        return;
    ChannelQty = n;
    // Only the parts for columns 2..n register channels; for example, n = 3 enables indexes 0 and
    // 1.
    for (int i = 0; i < MaxColumns - 1; ++i)
        ColumnParts[static_cast<std::size_t>(i)]->RegisterChannels = i + 2 <= n;
    SyncChannelEntries(n);
}

void TDWFileRec::SyncChannelEntries(int n)
{
    // Only the first n - 1 family keys are enabled, for columns 2..n; with n = 1 none are enabled.
    SourceKeys.EnableFirst(n - 1);
    for (int i = 0; i < MaxColumns - 1; ++i)
        if (ColumnRows[static_cast<std::size_t>(i)])
            ColumnRows[static_cast<std::size_t>(i)]->setVisible(i + 2 <= n);
    RelayoutPropertyPage();
}

std::string TDWFileRec::GetColumnSource() const
{
    // EEIndex selects the column: 1 is the recorder's own source, 2..10 a part's source, and any
    // other value gives an empty string. The rows built in InitEditorListing carry indexes 2..10.
    if (EEIndex == 1)
        return Source;
    if (EEIndex < 2 || EEIndex > MaxColumns)
        return {};
    return ColumnParts[static_cast<std::size_t>(EEIndex - 2)]->Source;
}

void TDWFileRec::SetColumnSource(const std::string &s)
{
    if (EEIndex == 1)
        SetSource(s);
    else if (EEIndex >= 2 && EEIndex <= MaxColumns)
        ColumnParts[static_cast<std::size_t>(EEIndex - 2)]->SetSource(s);
    SyncEditComp();
}

void TDWFileRec::SetFile(const std::string &s)
{
    File = s;
    UpdateFileLabel();
    SyncEditComp();
}

TEEListing *TDWFileRec::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWFileRec::InitFileSet()
{
    using C = TDWFileRec;
    // The count comes before the inputs, so that reading a section knows it
    // before the column inputs arrive.
    ClassFileSet = CreateClassSectionHead<C>("DWFILEREC");
    TFLEInteger::Create("channelQty", GetterOf<C>(&C::GetChannelQty),
                        SetterOf<C>(&C::SetChannelQty));
    KeySource<C>();
    SourceKeys = CreateFamily<TFLEString>("source", 2, MaxColumns, GetterOf<C>(&C::GetColumnSource),
                                          SetterOf<C>(&C::SetColumnSource));
    // The file set starts with no column keys enabled, matching a count of 1.
    SourceKeys.EnableFirst(0);
    TFLEBool::Create("showDenom", GetterOf<C>(&C::GetShowDenom), SetterOf<C>(&C::SetShowDenom));
    TFLEBool::Create("showSource", GetterOf<C>(&C::GetShowSource), SetterOf<C>(&C::SetShowSource));
    KeyPosition<C>();
    KeySize<C>();
    TFLEString::Create("file", GetterOf<C>(&C::GetFile), SetterOf<C>(&C::SetFile));
    TFLEBool::Create("ordinal", FieldGetter<C>(&C::Ordinal), FieldSetter<C>(&C::Ordinal));
    TFLEBool::Create("timestamp", FieldGetter<C>(&C::Timestamp), FieldSetter<C>(&C::Timestamp));
    TFLEEnum::Create("timeMode", {"relative", "dateTime", "time"}, FieldGetter<C>(&C::TimeMode),
                     FieldSetter<C>(&C::TimeMode));
    TFLEBool::Create("writeBuffered", FieldGetter<C>(&C::WriteBuffered),
                     FieldSetter<C>(&C::WriteBuffered));
    TFLEBool::Create("csvfile", FieldGetter<C>(&C::Csvfile), FieldSetter<C>(&C::Csvfile));
    KeyHideInRun<C>();
    return ClassFileSet;
}

void TDWFileRec::InitEditorListing()
{
    using C = TDWFileRec;
    if (!BeginClassPage(ClassName))
        return;
    AddTitleRow(DWText("udwfilerec.srectitel", "Dateirekorder"));
    TEEELinie::Add();
    AddNameRow(GetterOf<C>(&C::GetShowDenom), SetterOf<C>(&C::SetShowDenom));
    TEEELinie::Add();
    TEEEIntFeld::Add(DWText("udwfilerec.sreccount", "Anzahl Kanäle"),
                     GetterOf<C>(&C::GetChannelQty), SetterOf<C>(&C::SetChannelQty));
    TEEEEingangUAuswahl::Add(GetterOf<C>(&TDWElement::GetSource),
                             SetterOf<C>(&TDWElement::SetSource), GetterOf<C>(&C::GetShowSource),
                             SetterOf<C>(&C::SetShowSource));
    const QString column = DWText("udwfilerec.sreccolumn", "Eingang Spalte");
    // Nine hidden rows are built for columns 2..10, captioned for example "Eingang Spalte 3". They
    // are kept in ColumnRows so that SyncChannelEntries can show the first n - 1.
    for (int i = 2; i <= MaxColumns; ++i) {
        TEEEEingang *row =
            TEEEEingang::Add(GetterOf<C>(&C::GetColumnSource), SetterOf<C>(&C::SetColumnSource));
        row->HasIndex = true;
        row->Index = i;
        row->SetCaption(column + QStringLiteral(" %1").arg(i));
        row->hide();
        ColumnRows[static_cast<std::size_t>(i - 2)] = row;
    }
    AddPlaceRows();
    TEEEDateiauswahl::Add(DWText("udwfilerec.srecfile", "Dateiname"), GetterOf<C>(&C::GetFile),
                          SetterOf<C>(&C::SetFile));
    TEEELinie::Add();
    const QString record = DWText("udwfilerec.srecrecord", "Aufzeichnen");
    TEEEAuswahlFeld::Add(DWText("udwfilerec.srecordinal", "Nummerierung"), record,
                         FieldGetter<C>(&C::Ordinal), FieldSetter<C>(&C::Ordinal));
    TEEEAuswahlFeld::Add(DWText("udwfilerec.srectimestamp", "Zeitstempel"), record,
                         FieldGetter<C>(&C::Timestamp), FieldSetter<C>(&C::Timestamp));
    TEEEAuswahlbox::Add(DWText("udwfilerec.srectimeformat", "Zeitformat"),
                        {DWText("udwfilerec.srecrelative", "Sekunden, relativ"),
                         DWText("udwfilerec.srecdatetime", "Datum und Uhrzeit"),
                         DWText("udwfilerec.srectime", "Uhrzeit")},
                        FieldGetter<C>(&C::TimeMode), FieldSetter<C>(&C::TimeMode));
    TEEELinie::Add();
    TEEEAuswahlFeld::Add(DWText("udwfilerec.srecaccess", "Dateizugriff"),
                         DWText("udwfilerec.srecbuffered", "gepuffert"),
                         FieldGetter<C>(&C::WriteBuffered), FieldSetter<C>(&C::WriteBuffered));
    TEEELinie::Add();
    TEEEAuswahlFeld::Add(DWText("udwfilerec.srecformat", "Dateiformat"),
                         DWText("udwfilerec.sreccsv", "csv-kompatibel"),
                         FieldGetter<C>(&C::Csvfile), FieldSetter<C>(&C::Csvfile));
    TEEELinie::Add();
    TEEEAuswahlFeld::Add(DWText("udwfilerec.sreconrun", "Beim Ausführen"),
                         DWText("udwfilerec.srechide", "ausblenden"),
                         GetterOf<C>(&TDWElement::GetHiddenInRun),
                         SetterOf<C>(&TDWElement::SetHiddenInRun));
    TEEELinie::Add();
    TEEEBeschreibung::Add(
        320,
        DWText("udwfilerec.srecdescr",
               "Schreibt eingehende Werte in Datei. Es werden sowohl numerische Werte (F) als "
               "auch Zeichenketten (S) verarbeitet. Optional können die Werte durchnummeriert "
               "werden und/oder mit einem Zeitstempel (in Sekunden) versehen werden. Nach dem "
               "Öffnen des Projekts und nach \"Werte zurücksetzen\" wird die Datei überschrieben. "
               "Ansonsten werden bei mehrmaligem Verbinden die Werte jeweils angehängt.\r\n"
               "Gepufferter Dateizugriff ermöglicht höhere Datenraten, die Daten werden aber "
               "häufig erst beim Trennen der Verbindung vollständig geschrieben.\r\n"
               "Die Option \"csv-kompatibel\" ermöglicht eine Spaltentrennung beim Öffnen der "
               "Datei mit Tabellenkalkulationen."));
    TEEELinie::Add();
    EndClassPage(ClassName);
}

void TDWFileRec::Register()
{
    RegisterInstrumentClass<TDWFileRec>();
}
