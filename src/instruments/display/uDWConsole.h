#pragma once
// The console instrument: lists the texts ("S") and numbers ("F") its input
// receives, one line each, newest at the bottom, in a dark scrolling view.
// A line can start with a running number and a time stamp in a second
// colour, each followed by the separator.
//
// Threads: ReceiveValue and ReceiveString run on the command-processing
// thread (receiving threads, the GUI thread for the receive simulation) and
// only queue a row: RowQueue's own lock guards the row being written and the
// swap. StartTick is atomic (read there, written on the GUI thread at stream
// start and reset). Everything else (the view, the counters, the settings)
// belongs to the GUI thread: Refresh, the stream operations, the setters.

#include "core/uBuffers.h"
#include "elements/uDWControls.h"

#include <atomic>
#include <cstdint>
#include <string>

class QLabel;
class QPlainTextEdit;
class TFLSet;
class TEEListing;

class TDWConsole : public TDWElement
{
    Q_OBJECT
public:
    explicit TDWConsole(QWidget *owner);

    enum TTimeMode : int { tmRelative = 0, tmDateTime = 1, tmTime = 2 };

    QPlainTextEdit *ConsoleMemo = nullptr;
    QLabel *NameLabel = nullptr;
    // Rows between two refreshes: milliseconds since StartTick, the text or
    // number, the wall-clock time in milliseconds since the epoch.
    TKombiArrayExtendBuffer RowQueue{10, 3};

    int MaxLineQty = 200;
    bool Ordinal = false;
    bool Timestamp = false;
    int TimeMode = tmRelative;
    std::string Separator = " ";
    TColor TagColor = 0x808080;
    bool ShowName = false;
    bool ShowSource = false;
    int LineCounter = 0;
    std::int64_t PausedTime = 0;
    bool Started = false;

    void ReceiveValue(double v) override;
    void ReceiveString(const std::string &s) override;
    void Refresh() override;
    void ResetToInit() override;
    void NameChanged() override { UpdateNameLine(); }
    void SourceChanged() override { UpdateNameLine(); }
    void StreamStart() override;
    void StreamStop() override;
    TEEListing *GetEditorListing() override;

    // The time-stamp text of a queued arrival time.
    [[nodiscard]] std::string FormatTimestamp(double t) const;
    // Appends a line; its first prefixLength characters get the tag colour.
    void AddLine(const QString &line, int prefixLength);

    // Key accessors.
    int GetMaxLineQty() const { return MaxLineQty; }
    void SetMaxLineQty(int n);
    bool GetOrdinal() const { return Ordinal; }
    void SetOrdinal(bool b) { Store(Ordinal, b); }
    bool GetTimestamp() const { return Timestamp; }
    void SetTimestamp(bool b) { Store(Timestamp, b); }
    int GetTimeMode() const { return TimeMode; }
    void SetTimeMode(int m) { Store(TimeMode, m); }
    std::string GetSeparator() const { return Separator; }
    void SetSeparator(const std::string &s) { Store(Separator, s); }
    TDWFont GetFont() const { return FFont; }
    void SetFont(const TDWFont &f);
    TColor GetTagColor() const { return TagColor; }
    void SetTagColor(TColor c) { Store(TagColor, c); }
    TColor GetMemoColor() const { return FMemoColor; }
    void SetMemoColor(TColor c);
    bool GetShowName() const { return ShowName; }
    void SetShowName(bool b);
    bool GetShowSource() const { return ShowSource; }
    void SetShowSource(bool b);

    // Class level.
    static constexpr const char *ClassName = "TDWConsole";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    // A setting that applies to the lines written next.
    template <class T> void Store(T &field, const T &value)
    {
        field = value;
        SyncEditComp();
    }
    void QueueRow();
    void UpdateNameLine();
    void Layout();
    void ApplyMemoLook();

    std::atomic<std::int64_t> FStartTick{0};
    TDWFont FFont;
    TColor FMemoColor = 0x474747;
};
