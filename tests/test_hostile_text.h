#pragma once
// Texts from outside that look like markup, and what a test needs to show
// that a widget shows them as they stand: the hostile texts (pictures of
// /dev/zero, of a FIFO, of a local picture file, formatting, links, style
// sheets, an unclosed "<"), the text Qt would show for a label or tool tip
// text (worked out without loading anything), the ink of a grab, and a watch
// on the GUI thread. Qt loads what a rich text names on the GUI thread, so a
// faulty widget stalls the thread (a FIFO) or fills the memory (/dev/zero):
// the watch ends the test process with a message when the GUI thread stops
// ticking or the memory grows past a bound, so such a fault fails within
// seconds instead of hanging the run. GUI thread only, except the watch's
// own thread (atomics only).

#include "test_memory.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// The resident set of this process in KiB.
inline long ResidentKb()
{
    return ResidentKbOf(QStringLiteral("self"));
}

// A heartbeat timer on the GUI thread and a thread that watches it. The
// thread ends the process (exit code 3, a message on the error output) when
// the GUI thread has not ticked for StallLimitMs or the resident set grew by
// more than MemoryLimitKb since the start: a widget that loads a FIFO or
// /dev/zero would otherwise hang the test run or exhaust the machine.
class TGuiWatch
{
public:
    static constexpr int TickMs = 10;
    static constexpr int StallLimitMs = 30000;
    static constexpr long MemoryLimitKb = 1024L * 1024L;

    TGuiWatch() : FStartKb(ResidentKb())
    {
        FLastTick.store(NowMs());
        FTimer.setInterval(TickMs);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
        FTimer.start();
        FWatcher = std::thread([this] { Watch(); });
    }
    ~TGuiWatch()
    {
        FStop.store(true);
        FWatcher.join();
    }
    TGuiWatch(const TGuiWatch &) = delete;
    TGuiWatch &operator=(const TGuiWatch &) = delete;

    // Starts a new measure of the longest gap and of the memory growth.
    void Reset()
    {
        FLastTick.store(NowMs());
        FLongestGap.store(0);
        FBaseKb = ResidentKb();
    }
    // The longest time between two heartbeat ticks since Reset, the time
    // since the last tick included.
    long long LongestGapMs() const
    {
        return std::max(FLongestGap.load(), NowMs() - FLastTick.load());
    }
    // The growth of the resident set since Reset, in KiB.
    long GrowthKb() const { return ResidentKb() - FBaseKb; }
    int Ticks() const { return FTicks; }

private:
    static long long NowMs()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void Tick()
    {
        const long long now = NowMs();
        const long long gap = now - FLastTick.exchange(now);
        if (gap > FLongestGap.load())
            FLongestGap.store(gap);
        ++FTicks;
    }
    void Watch() const
    {
        while (!FStop.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const long long stall = NowMs() - FLastTick.load();
            const long grown = ResidentKb() - FStartKb;
            if (stall > StallLimitMs || grown > MemoryLimitKb) {
                std::fprintf(stderr,
                             "\nThe GUI thread stalled for %lld ms / the memory grew by %ld KiB: "
                             "a widget loads what a text names.\n",
                             stall, grown);
                std::fflush(stderr);
                ::_exit(3);
            }
        }
    }

    long FStartKb;
    long FBaseKb = FStartKb;
    std::atomic<long long> FLastTick{0};
    std::atomic<long long> FLongestGap{0};
    std::atomic<bool> FStop{false};
    int FTicks = 0;
    QTimer FTimer;
    std::thread FWatcher;
};

// Generous bounds for a loaded machine running sanitizers.
inline constexpr long long HeartbeatGapLimitMs = 5000;
inline constexpr long MemoryGrowthLimitKb = 200L * 1024L;

// A temporary folder with a FIFO nobody writes to and a small red picture.
class THostileFiles
{
public:
    THostileFiles()
    {
        Fifo = Dir.filePath(QStringLiteral("fifo"));
        Png = Dir.filePath(QStringLiteral("bild.png"));
        FifoMade = ::mkfifo(QFile::encodeName(Fifo).constData(), 0600) == 0;
        QImage red(64, 64, QImage::Format_RGB32);
        red.fill(Qt::red);
        PngMade = red.save(Png, "PNG");
    }
    bool Valid() const { return Dir.isValid() && FifoMade && PngMade; }

    QTemporaryDir Dir;
    QString Fifo;
    QString Png;

private:
    bool FifoMade = false;
    bool PngMade = false;
};

struct THostileText {
    const char *Name;
    std::string Text;
};

// Test output names a case by its text.
inline void PrintTo(const THostileText &c, std::ostream *os)
{
    *os << c.Text;
}

// Texts that Qt would take as rich text; none holds ";" (a frame ends there)
// or a double quote (a project text is quoted). The pictures of the FIFO
// and of the local file are named by the marks FifoMark and PngMark, which
// WithFiles replaces by the paths of a test's own files.
inline constexpr const char *FifoMark = "@FIFO@";
inline constexpr const char *PngMark = "@PNG@";

inline std::vector<THostileText> HostileTexts()
{
    return {
        {"ImageOfDevZero", "<img src=/dev/zero>"},
        {"ImageOfFifo", std::string("<img src=") + FifoMark + ">"},
        {"ImageOfLocalPicture", std::string("<img src=") + PngMark + " width=64 height=64>"},
        {"Bold", "<b>x</b>"},
        {"Link", "<a href='x'>y</a>"},
        {"StyleSheet", "<style>p{color:red}</style>rot"},
        {"UnclosedTag", "<b>a < b <img src=/dev/zero"},
    };
}

// Whether the text names one of the files (FifoMark, PngMark).
inline bool NamesAFile(const std::string &text)
{
    return text.find(FifoMark) != std::string::npos || text.find(PngMark) != std::string::npos;
}

// The text with the marks replaced by the paths of `files`.
inline std::string WithFiles(const std::string &text, const THostileFiles &files)
{
    std::string s = text;
    for (const auto &[mark, path] : {std::pair{FifoMark, files.Fifo.toStdString()},
                                     std::pair{PngMark, files.Png.toStdString()}})
        for (auto at = s.find(mark); at != std::string::npos; at = s.find(mark))
            s.replace(at, std::string(mark).size(), path);
    return s;
}

// What Qt shows for a label or tool tip text given with the automatic
// format: the text itself when Qt takes it as plain, otherwise the text of
// the rich text, worked out by a document that loads nothing.
inline QString ShownAs(const QString &text)
{
    class TNoLoad : public QTextDocument
    {
    protected:
        QVariant loadResource(int, const QUrl &) override { return {}; }
    };
    if (!Qt::mightBeRichText(text))
        return text;
    TNoLoad doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

// The pixels of a grab that differ from its most common colour: text drawn
// on a plain background leaves some.
inline int InkPixels(const QImage &grab)
{
    const QImage img = grab.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++counts[img.pixel(x, y)];
    int most = 0;
    for (const auto &[colour, n] : counts)
        most = std::max(most, n);
    return img.width() * img.height() - most;
}
