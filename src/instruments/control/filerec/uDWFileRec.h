#pragma once
// The file recorder writes received values to a text file: one line for
// every value or text that its first column receives, with up to 10
// columns, an optional row number and an optional timestamp.
//
// Threads: rows are taken on the thread that delivers column 1 (a receiving
// thread under the hub's receive lock, or the GUI thread for simulated
// input) and queued in RowBuffer (its own lock); the other columns are read
// under their value spin locks. Everything else, the file included, is on
// the GUI thread: the 400 ms refresh writes the queued rows. Rows are taken
// only between StreamStart and StreamStop (FRecording, an atomic set after
// the queue was emptied and the start time set); the format the receiving
// thread reads is fixed at StreamStart.
//
// A file that cannot be opened or written (disk full, a file-size limit) is
// shown on the instrument and in a message box and keeps whole rows only;
// the queue is drained all the same. Unbuffered, each refresh's rows are in
// the file when the refresh ends; buffered, they are written in blocks of
// TRecordFile::BufferBytes and at the stop.

#include "core/uBuffers.h"
#include "elements/uDWControls.h"
#include "instruments/control/filerec/uRecordWriter.h"

#include <QImage>
#include <QPointer>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

class QLabel;
class QMessageBox;
class TFLSet;
class TEEListing;

class TDWFileRec : public TDWElement
{
    Q_OBJECT
public:
    explicit TDWFileRec(QWidget *owner);
    ~TDWFileRec() override;

    static constexpr int MaxColumns = 10;
    static constexpr TColor PanelColor = 0xC0C0C0;
    static constexpr int RowBufferSize = 10;
    static constexpr int RowBufferLimit = 100;

    // Columns 2..10 (index 0 is column 2); column 1 is the recorder itself.
    std::array<TDWElement *, MaxColumns - 1> ColumnParts{};

    QLabel *Icon = nullptr;
    QLabel *NameLabel = nullptr;
    QLabel *FileLabel = nullptr;

    int ChannelQty = 1;
    std::string File = "record.dat";
    std::string FilePath; // resolved at stream start
    bool ShowDenom = true;
    bool ShowSource = true;
    bool Ordinal = true;
    bool Timestamp = false;
    int TimeMode = rtmRelative;
    bool WriteBuffered = true;
    bool Csvfile = false;

    TKombiArrayExtendBuffer RowBuffer{RowBufferSize, 2};
    TRecordFile RecordFile;
    bool ResumeRecording = false;
    std::int64_t RowCounter = 0;
    std::atomic<std::int64_t> StartTicks{0};
    std::int64_t PausedTicks = 0;
    // The last failure to open or write the file (empty while all is well).
    std::string FileError;

    bool FileOpen() const { return RecordFile.IsOpen(); }

    // Receiving thread (or GUI thread for simulated input).
    void ReceiveValue(double v) override;
    void ReceiveString(const std::string &s) override;
    void RecordRow();

    // GUI thread.
    void Refresh() override;
    void StreamStart() override;
    void StreamStop() override;
    // The next connection rewrites the file (nothing else changes).
    void ResetToInit() override { ResumeRecording = false; }
    void NameChanged() override;
    void SourceChanged() override { NameChanged(); }
    void PanelResize(QWidget *sender) override;
    void ShowCompileState() override;
    TEEListing *GetEditorListing() override;

    // Key accessors.
    int GetChannelQty() const;
    void SetChannelQty(int n);
    std::string GetColumnSource() const;
    void SetColumnSource(const std::string &s);
    std::string GetFile() const { return File; }
    void SetFile(const std::string &s);
    bool GetShowDenom() const { return ShowDenom; }
    void SetShowDenom(bool b) { SetNameFlag(ShowDenom, b); }
    bool GetShowSource() const { return ShowSource; }
    void SetShowSource(bool b) { SetNameFlag(ShowSource, b); }

    // The built-in picture "filerec" (24 x 20).
    static QImage FileRecPicture();

    // Class level.
    static constexpr const char *ClassName = "TDWFileRec";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;

private:
    // Rows and keys of columns 2..n follow the count (class-wide).
    static void SyncChannelEntries(int n);
    // Whether the inputs in use compiled: column 1, and each further column
    // compiled or empty.
    bool ColumnsCompiled() const;
    bool AllInputsEmpty() const;
    bool OpenFile(bool rewrite);
    void CloseFile();
    // Writes text to the open file; a failure closes it and is shown.
    void WriteToFile(const std::string &text);
    // Without buffering, what was written is on disk now.
    void FlushIfUnbuffered();
    void WriteFailed();
    void ShowFileError(const std::string &error);
    void ClearFileError();
    void UpdateFileLabel();

    std::atomic<bool> FRecording{false};
    // Fixed at StreamStart, before FRecording is set; read by the receiving
    // thread and the refresh.
    TRecordFormat FFormat;
    QPointer<QMessageBox> FErrorBox;
};
