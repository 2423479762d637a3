// The file recorder: the file it writes while values arrive over UDP on
// loopback, byte for byte apart from the times (csv and blank mode,
// numbering and relative time over a reconnect, rewriting after the value
// reset), the full row queue, buffered and unbuffered writing, a file that
// cannot be written, and the rule that decides at compile time whether rows
// are recorded.

#include "instrument_test_support.h"

#include "core/uLossFlags.h"
#include "core/uNumText.h"
#include "files/uFileSet.h"
#include "files/uPaths.h"
#include "files/uRecordPath.h"
#include "instruments/control/filerec/uDWFileRec.h"
#include "test_files.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>

#include <regex>
#include <sstream>

namespace
{

class FileRec : public InstrumentFixture
{
protected:
    TDWFileRec *R = nullptr;
    QTemporaryDir Dir;
    UdpPeer Sender;
    int LocalPort = 0;
    std::string SavedProjectDir;

    void SetUp() override
    {
        InstrumentFixture::SetUp();
        ASSERT_TRUE(Dir.isValid());
        SavedProjectDir = ProjectDir;
        ProjectDir = Dir.path().toStdString() + "/";
        LossFlags.Reset();
        R = Make<TDWFileRec>("TDWFileRec");
        ASSERT_NE(R, nullptr);
        R->SetFile("rec.dat");
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox *>(w))
                delete w;
        InstrumentFixture::TearDown();
        ProjectDir = SavedProjectDir;
    }
    std::string FileText() const { return ReadFile(Dir.filePath(QStringLiteral("rec.dat"))); }

    void ConnectUdp()
    {
        LocalPort = FreeLoopbackPort(SOCK_DGRAM);
        ASSERT_GT(LocalPort, 0);
        CompileAndConnectUdp(&Sender, LocalPort);
    }
    // Sends the frames to the hub's UDP interface, one datagram each.
    void Send(std::initializer_list<const char *> frames)
    {
        for (const char *f : frames)
            ASSERT_TRUE(Sender.SendTo(LocalPort, f));
    }
};

// Lines of a recording with the times replaced by "T" and the header dates
// by "HEADER", after checking their form; relative times must not fall.
std::string Normalised(const std::string &text, char sep, bool relative)
{
    static const std::regex header(R"(--- \d\d\.\d\d\.\d{4} \d\d:\d\d\.\d\d ---)");
    const std::regex time = relative ? std::regex(R"(\d+[.,]\d\d)")
                                     : std::regex(R"(\d\d\.\d\d\.\d{4}/\d\d:\d\d\.\d\d)");
    std::istringstream in(text);
    std::string line, out;
    double last = -1;
    while (std::getline(in, line)) {
        if (std::regex_match(line, header)) {
            out += "HEADER\n";
            continue;
        }
        const std::size_t a = line.find(sep);
        const std::size_t b = a == std::string::npos ? a : line.find(sep, a + 1);
        if (b != std::string::npos && line != "sep=;") {
            std::string t = line.substr(a + 1, b - a - 1);
            EXPECT_TRUE(std::regex_match(t, time)) << line;
            if (relative) {
                std::replace(t.begin(), t.end(), ',', '.');
                const double v = std::stod(t);
                EXPECT_GE(v, last) << line;
                last = v;
            }
            line.replace(a + 1, b - a - 1, "T");
        }
        out += line + "\n";
    }
    return out;
}

} // namespace

TEST_F(FileRec, CsvWithNumbersAndRelativeTimeOverAReconnect)
{
    R->SetSource("#5");
    R->SetChannelQty(2);
    EEIndex = 2;
    R->SetColumnSource("#6");
    R->Timestamp = true;
    R->Csvfile = true;
    ConnectUdp();
    Send({"#6Sabc;", "#5F1.5;"});
    ASSERT_TRUE(WaitUntil([&] { return R->GetValue() == 1.5; }));
    Settle(400);
    Send({"#5F2;"});
    ASSERT_TRUE(WaitUntil([&] { return R->GetValue() == 2; }));
    Terminal.Disconnect();
    const std::string first = FileText();
    Settle(300);
    ConnectUdp();
    Send({"#5F7;"});
    ASSERT_TRUE(WaitUntil([&] { return R->GetValue() == 7; }));
    Terminal.Disconnect();

    const std::string text = FileText();
    EXPECT_EQ(text.substr(0, first.size()), first);
    EXPECT_EQ(Normalised(text, ';', true), "sep=;\nHEADER\n1;T;1.5;abc\n2;T;2;abc\n"
                                           "HEADER\n3;T;7;abc\n");
    // Relative time goes on over the reconnect: the pauses make it grow.
    std::smatch m;
    const std::string last = text.substr(text.rfind("\n3;") + 1);
    ASSERT_TRUE(std::regex_search(last, m, std::regex(R"(^3;(\d+)\.(\d\d);)")));
    EXPECT_GE(std::stoi(m[1]) * 100 + std::stoi(m[2]), 40);
}

TEST_F(FileRec, BlankModeWithCommaAndDateTime)
{
    SetSystemDecimalSeparator(',');
    R->SetSource("#5");
    R->SetChannelQty(3);
    EEIndex = 2;
    R->SetColumnSource("#6");
    EEIndex = 3;
    R->SetColumnSource(""); // an empty column keeps its place
    R->Timestamp = true;
    R->TimeMode = rtmDateTime;
    ConnectUdp();
    Send({"#6Son;", "#5F7,25;", "#5Sa b;", "#5Sx\ry\nz;"});
    ASSERT_TRUE(WaitUntil([&] { return R->GetStringValue() == "x\ry\nz"; }));
    Terminal.Disconnect();
    // A text holding the separator is written unchanged; its line breaks
    // become blanks, so each row stays one line.
    EXPECT_EQ(Normalised(FileText(), ' ', false),
              "HEADER\n1 T 7,25 on \n2 T a b on \n3 T x y z on \n");
}

TEST_F(FileRec, ValueResetRewritesTheFile)
{
    R->SetSource("#5");
    R->Csvfile = true;
    CompileAndConnectUdp(nullptr);
    Frame("#5F1;");
    Frame("#5F2;");
    Terminal.Disconnect();
    R->ResetToInit();
    CompileAndConnectUdp(nullptr);
    Frame("#5F3;");
    Terminal.Disconnect();
    EXPECT_EQ(Normalised(FileText(), ';', true), "sep=;\nHEADER\n1;3\n");
    // The value stays.
    EXPECT_EQ(R->GetValue(), 3);
}

TEST_F(FileRec, FullQueueRaisesReceiveLoss)
{
    R->SetSource("#5");
    R->Ordinal = false;
    CompileAndConnectUdp(nullptr);
    // Simulated input runs on this thread: no refresh comes in between.
    for (int i = 1; i <= 150; ++i)
        Frame("#5F" + std::to_string(i) + ";");
    EXPECT_TRUE(LossFlags.RecvLoss.load());
    Terminal.Disconnect();
    // 101 rows fit between two refreshes.
    std::string expected = "HEADER\n";
    for (int i = 1; i <= 101; ++i)
        expected += std::to_string(i) + "\n";
    EXPECT_EQ(Normalised(FileText(), ';', true), expected);
}

TEST_F(FileRec, UnbufferedWritingPutsEachBatchOnDiskWhenItsRefreshEnds)
{
    R->SetSource("#5");
    R->WriteBuffered = false;
    CompileAndConnectUdp(nullptr);
    Frame("#5F1;");
    R->Refresh();
    // No further value and no disconnect needed.
    EXPECT_EQ(Normalised(FileText(), ';', true), "HEADER\n1 1\n");
    Frame("#5F2;");
    Frame("#5F3;");
    R->Refresh();
    EXPECT_EQ(Normalised(FileText(), ';', true), "HEADER\n1 1\n2 2\n3 3\n");
    Terminal.Disconnect();
    EXPECT_EQ(Normalised(FileText(), ';', true), "HEADER\n1 1\n2 2\n3 3\n");
}

TEST_F(FileRec, AFileSizeLimitStopsTheRecordingWithWholeRows)
{
    R->SetSource("#5");
    R->Ordinal = false;
    for (const bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "buffered" : "unbuffered");
        R->WriteBuffered = buffered;
        R->ResetToInit();
        CompileAndConnectUdp(nullptr);
        // Buffered, even the header may not be written yet.
        const std::size_t start = RecordHeaderLine().size() + 1;
        {
            // Room for 5 rows and a half: 5 rows of "1234567.5\n".
            TFileSizeLimit limit(start + 55);
            ASSERT_TRUE(limit.Active);
            for (int i = 0; i < 8; ++i) {
                Frame("#5F1234567.5;");
                R->Refresh();
            }
            Terminal.Disconnect();
        }
        // Stopped and shown; the file holds whole rows.
        EXPECT_FALSE(R->FileOpen());
        EXPECT_NE(R->FileError, "");
        EXPECT_EQ(R->FileLabel->styleSheet(), QStringLiteral("color: #BD2222;"));
        bool shown = false;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                shown = shown || box->text().contains(QStringLiteral("rec.dat"));
        EXPECT_TRUE(shown);
        std::string rows;
        for (int i = 0; i < 5; ++i)
            rows += "1234567.5\n";
        EXPECT_EQ(Normalised(FileText(), ';', true), "HEADER\n" + rows);
        // The next start, without the limit, records again.
        CompileAndConnectUdp(nullptr);
        Frame("#5F2;");
        Terminal.Disconnect();
        EXPECT_EQ(Normalised(FileText(), ';', true), "HEADER\n" + rows + "HEADER\n2\n");
        EXPECT_TRUE(R->FileError.empty());
    }
}

TEST_F(FileRec, FileThatCannotBeWrittenIsShownAndTheQueueDrained)
{
    R->SetSource("#5");
    R->SetFile(Dir.filePath(QStringLiteral("missing/rec.dat")).toStdString());
    CompileAndConnectUdp(nullptr);
    EXPECT_TRUE(Terminal.Connected.load());
    EXPECT_FALSE(R->FileOpen());
    EXPECT_FALSE(R->FileError.empty());
    EXPECT_TRUE(R->FileLabel->text().contains(QStringLiteral("missing/rec.dat")))
        << R->FileLabel->text().toStdString();
    int boxes = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
            ++boxes;
            EXPECT_TRUE(box->text().contains(QStringLiteral("missing/rec.dat")));
        }
    EXPECT_EQ(boxes, 1);
    // Rows keep coming and are taken out at every refresh.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 60; ++i)
            Frame("#5F1;");
        R->Refresh();
        EXPECT_EQ(R->RowBuffer.PendingCount(), 0);
    }
    EXPECT_FALSE(LossFlags.RecvLoss.load());
    Terminal.Disconnect();
    // The next start with a good name shows the name again.
    R->SetFile("rec.dat");
    CompileAndConnectUdp(nullptr);
    EXPECT_TRUE(R->FileOpen());
    EXPECT_TRUE(R->FileError.empty());
    EXPECT_EQ(R->FileLabel->text(), QStringLiteral("rec.dat"));
}

TEST_F(FileRec, ColumnThatDidNotCompileStopsTheRecording)
{
    R->SetSource("#5");
    R->SetChannelQty(2);
    EEIndex = 2;
    R->SetColumnSource("#6+");
    CompileAndConnectUdp(nullptr);
    Frame("#5F1;");
    Terminal.Disconnect();
    EXPECT_EQ(Normalised(FileText(), ';', true), "HEADER\n");
    R->SetColumnSource("#6");
    CompileAndConnectUdp(nullptr);
    Frame("#5F2;");
    Terminal.Disconnect();
    EXPECT_EQ(Normalised(FileText(), ';', true), "HEADER\nHEADER\n1 2 \n");
}

TEST(RecordFile, Timestamps)
{
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(FormatRecordTimestamp(double(t.toMSecsSinceEpoch()), rtmDateTime),
              "04.03.2026/05:06.07");
    EXPECT_EQ(FormatRecordTimestamp(double(t.toMSecsSinceEpoch()), rtmTime), "05:06.07");
    const std::pair<double, const char *> relative[] = {
        {0, "0.00"}, {4, "0.00"}, {5, "0.01"}, {410, "0.41"}, {1234567, "1234.57"}};
    for (const auto &[ms, text] : relative)
        EXPECT_EQ(FormatRecordTimestamp(ms, rtmRelative), text) << ms;
    EXPECT_EQ(FormatRecordTimestamp(1, 7), "");
}
