#pragma once
// The console: texts and numbers received on channel 0, shown on the console
// page and, while the hub is connected and recording is on, written to a
// recording file. TConsoleSheet is its page; the switches, colour fields and
// indicator frames sit on the main window's ribbon, which links them here.
//
// A text may hold line breaks as the two characters "\n" or as real carriage
// returns or line feeds. While the rest of a text holds a "\n", that breaks
// next and a raw CR or LF before it stays in the line: the file gets it as
// received, the view shows its symbol (U+240D, U+240A). The view keeps the
// last 200 completed lines and the open line; a line longer than
// MaxLineLength characters is broken there for the view only (a device that
// never sends a break must not make the view's one line grow without end).
// The recording file keeps the text exactly as received. It gets a header
// line at each start of recording; the first start in a program run (or
// after another file was chosen) truncates it, later starts append. A file
// that cannot be opened or written (disk full, a file-size limit) shows as
// not recording, keeps whole lines only, and one message tells the user.
//
// Threads: Put runs on the receiving threads inside the hub's receive lock
// and only appends to ConsQueue (own lock); Active and RecActive are atomics
// it reads. Everything else, the file included, is GUI-thread only.

#include "core/uBuffers.h"
#include "core/uTypes.h"
#include "files/uRecordFile.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

class QPlainTextEdit;

// The console page: the text view inside a dark frame.
class TConsoleSheet : public QWidget
{
public:
    explicit TConsoleSheet(QWidget *parent);
    QPlainTextEdit *Memo1 = nullptr;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QWidget *Frame = nullptr;
};

class TCons
{
public:
    // Completed lines kept in the view (plus the open one).
    static constexpr int MaxLines = 200;
    // Longest line the view shows; longer ones continue on the next line.
    static constexpr int MaxLineLength = 4096;

    explicit TCons(TConsoleSheet *sheet);
    ~TCons();
    TCons(const TCons &) = delete;
    TCons &operator=(const TCons &) = delete;

    std::atomic<bool> Active{false};
    std::atomic<bool> RecActive{false};
    std::string RecFileName = "ConsoleLog.txt";
    TStringExtendBuffer ConsQueue{32};
    bool Recording = false;   // the file is open
    bool FileStarted = false; // truncated once; further starts append
    std::string InitialDir;   // where the file dialog starts

    // Main window: outlines of the two indicator frames and the two colour
    // fields; unset ones are skipped.
    std::function<void(TColor)> PaintDisplayIndicator;
    std::function<void(TColor)> PaintRecIndicator;
    std::function<void(TColor)> ShowFontColor;
    std::function<void(TColor)> ShowBackColor;
    QPointer<QWidget> DialogParent;

    // Receiving thread: queues the value part of a channel 0 frame ("F12,3",
    // "SEins\n") while display or recording is on; answers whether it did.
    bool Put(std::string_view text);

    // ---- GUI thread ----
    void Flush();
    void Clear();
    void SetActive(bool b);
    void SetRecActive(bool b);
    void OnConnect();
    void OnDisconnect();
    void UpdateIndicators();
    void ChooseRecFile();
    void ChooseFontColor();
    void ChooseBackColor();
    void ChooseFont();
    void RecStart();
    void RecStop();

    // Font and colours of the view (the project's console options).
    TDWFont Font() const;
    void SetFont(const TDWFont &f);
    TColor BackColor() const;
    void SetBackColor(TColor c);

    // The view's lines.
    QString Text() const;
    int LineCount() const;
    // The file recording writes to (resolved from RecFileName).
    std::string RecPath() const;

    // Connects the hub's console hooks to this object; Uninstall undoes it.
    // Only while the hub is disconnected: the receiving threads call the
    // hooks.
    void Install();
    static void Uninstall();

private:
    void Emit(std::string_view text);
    void WriteText(std::string_view piece);
    void NewLine();
    void RecWrite(std::string_view s);
    void RecFailed();
    void ApplyView();
    // Adds shown text to FPending, breaking the open line at MaxLineLength.
    void AppendShown(const QString &s);
    // Length of the view's open line, from the view itself.
    void MeasureOpenLine();

    QPointer<TConsoleSheet> Sheet;
    TRecordFile File;
    QString FRecPath; // the file File writes to
    // View text gathered during one Flush and applied in one go.
    QString FPending;
    // Characters on the view's open line, FPending included.
    qsizetype FOpenLength = 0;
    TDWFont FFont{"Lucida Console", 0, 0xECFFFF, 0};
    TColor FBackColor = 0x474747;
};

// The one console (exists after the start-up).
extern TCons *Cons;
