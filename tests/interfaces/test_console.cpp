// The console: channel 0 texts over a UDP interface on 127.0.0.1 shown in the
// view and recorded to real files in a temporary folder.

#include "test_files.h"
#include "test_sockets_hub.h"

#include "elements/uDialogSeam.h"
#include "files/uPaths.h"
#include "interfaces/monitor/uCons.h"

#include <QDir>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <regex>

namespace
{

// Answers no dialog; keeps the messages shown.
class TMessageRecorder : public TDialogSeam
{
public:
    bool ExecuteColor(QWidget *, TColorDialogData &) override { return false; }
    bool ExecuteFont(QWidget *, TFontDialogData &) override { return false; }
    bool ExecuteFile(QWidget *, TFileDialogData &) override { return false; }
    void ShowMessage(QWidget *, const QString &text) override { Messages.push_back(text); }
    std::vector<QString> Messages;
};

const std::string Header = R"(--- \d\d\.\d\d\.\d{4} \d\d:\d\d\.\d\d ---\n)";

class ConsoleTest : public HubTest
{
protected:
    QTemporaryDir Dir;
    std::string SavedProjectDir;
    TMessageRecorder Messages;
    std::unique_ptr<TConsoleSheet> Sheet;
    std::unique_ptr<TCons> Console;
    TColor RecIndicator = 0;
    TUdpSocket Peer;
    TUDPPort *Port = nullptr;

    void SetUp() override
    {
        HubTest::SetUp();
        ASSERT_TRUE(Dir.isValid());
        SavedProjectDir = ProjectDir;
        ProjectDir = Dir.path().toStdString() + "/";
        SetDialogSeam(&Messages);
        NewConsole();
        Port = LoopbackUdpPort(Peer);
    }

    void TearDown() override
    {
        Terminal.Disconnect();
        Console.reset();
        Sheet.reset();
        SetDialogSeam(nullptr);
        ProjectDir = SavedProjectDir;
        HubTest::TearDown();
    }

    // A console as a new program run makes it: recording to "c.txt".
    void NewConsole()
    {
        Console.reset();
        Sheet = std::make_unique<TConsoleSheet>(nullptr);
        Console = std::make_unique<TCons>(Sheet.get());
        Console->PaintRecIndicator = [this](TColor c) { RecIndicator = c; };
        Console->Install();
        Console->Clear();
        Console->RecFileName = "c.txt";
        Console->SetActive(true);
        Console->SetRecActive(true);
    }

    void Connect()
    {
        ASSERT_NO_FATAL_FAILURE(ConnectHub(Port));
        ASSERT_TRUE(AimPeerAt(Peer, Port));
    }

    std::string Recorded(const char *name = "c.txt") { return ReadFile(Dir.filePath(name)); }
    bool RecordedMatches(const std::string &pattern)
    {
        return std::regex_match(Recorded(), std::regex(pattern));
    }
};

} // namespace

TEST_F(ConsoleTest, TextsAndNumbersAreShownAndRecordedAcrossReconnects)
{
    Connect();
    EXPECT_EQ(RecIndicator, 0x00FF00u); // lime: recording while connected
    ASSERT_TRUE(Peer.SendText("#0SEins\\n;"));
    ASSERT_TRUE(WaitUntil([&] { return Console->Text().contains("Eins"); }));
    ASSERT_TRUE(Peer.SendText("#0SZwei;"));
    ASSERT_TRUE(Peer.SendText("#0F12,3;"));
    ASSERT_TRUE(Peer.SendText("#0S\\n;"));
    ASSERT_TRUE(WaitUntil([&] { return RecordedMatches(Header + "Eins\nZwei12,3\n"); }))
        << Recorded();
    EXPECT_EQ(Console->Text(), " Eins\nZwei12,3\n");

    // A reconnect appends an empty line and a new header.
    Terminal.Disconnect();
    EXPECT_EQ(RecIndicator, 0x00FFFFu); // yellow: on, not connected
    Connect();
    ASSERT_TRUE(Peer.SendText("#0SDrei;"));
    ASSERT_TRUE(WaitUntil([&] {
        return RecordedMatches(Header + "Eins\nZwei12,3\n\n" + Header + "Drei");
    })) << Recorded();

    // The next program run starts the file anew.
    Terminal.Disconnect();
    NewConsole();
    Connect();
    ASSERT_TRUE(Peer.SendText("#0SVier;"));
    ASSERT_TRUE(WaitUntil([&] { return RecordedMatches(Header + "Vier"); })) << Recorded();
    EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(ConsoleTest, EmptyNameRecordsToRecordDatInTheProjectFolder)
{
    Console->RecFileName = "";
    Connect();
    ASSERT_TRUE(Peer.SendText("#0SA;"));
    ASSERT_TRUE(WaitUntil(
        [&] { return std::regex_match(Recorded("record.dat"), std::regex(Header + "A")); }));
}

TEST_F(ConsoleTest, AFileThatCannotBeWrittenShowsAsNotRecording)
{
    // A folder that is a file cannot hold the recording; /dev/full opens but
    // takes nothing.
    WriteFile(Dir.filePath("plain"), "x");
    const std::vector<std::string> names = {Dir.filePath("plain").toStdString() + "/c.txt",
                                            "/dev/full"};
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        Messages.Messages.clear();
        Console->RecFileName = name;
        Connect();
        EXPECT_TRUE(Terminal.Connected.load());
        EXPECT_FALSE(Console->Recording);
        EXPECT_EQ(RecIndicator, 0xB4B4B4u); // never lime
        ASSERT_TRUE(WaitUntil([&] { return Messages.Messages.size() == 1; }));
        EXPECT_TRUE(Messages.Messages[0].contains(QString::fromStdString(name)));

        // The display goes on.
        ASSERT_TRUE(Peer.SendText("#0SNoch;"));
        ASSERT_TRUE(WaitUntil([&] { return Console->Text().contains("Noch"); }));
        Settle(150);
        EXPECT_EQ(Messages.Messages.size(), 1u);
        Terminal.Disconnect();
    }
    EXPECT_EQ(ReadFile(Dir.filePath("plain")), "x");
}

TEST_F(ConsoleTest, LineBreaksAndTheLineLimit)
{
    Console->SetRecActive(false);
    const struct {
        std::vector<std::string> Texts;
        const char *Shown;
    } cases[] = {
        {{"SEins\\n", "SZwei"}, " Eins\nZwei"},
        {{"F12,3"}, " 12,3"},
        {{"SA\r\nB"}, " A\n\nB"}, // CR and LF: an empty line between
        // A "\n" further on breaks first; the raw CR stays in the line and
        // shows as its symbol.
        {{"SA\rB\\nC"}, " A\u240DB\nC"},
        {{"SA\r\nB\\nC"}, " A\u240D\u240AB\nC"},
        {{"sklein", "fx"}, " kleinx"}, // lower-case kinds too
        {{"XNein", "SJa"}, " Ja"},     // other kinds are dropped
        {{"S\\n\\n"}, " \n\n"},        // ends open and empty
    };
    for (const auto &c : cases) {
        Console->Clear();
        for (const auto &t : c.Texts)
            EXPECT_TRUE(Console->Put(t));
        Console->Flush();
        EXPECT_EQ(Console->Text().toStdString(), c.Shown) << c.Texts[0];
    }

    // 250 breaks leave the last 200 completed lines and the open one.
    Console->Clear();
    std::string many = "S";
    for (int i = 1; i <= 250; ++i)
        many += std::to_string(i) + "\\n";
    EXPECT_TRUE(Console->Put(many));
    Console->Flush();
    EXPECT_EQ(Console->LineCount(), 201);
    EXPECT_TRUE(Console->Text().startsWith("51\n52\n"));

    // Display and recording off: nothing is taken.
    Console->SetActive(false);
    EXPECT_FALSE(Console->Put("SWeg"));
}

TEST_F(ConsoleTest, ALiteralBreakFurtherOnComesBeforeRawBreaks)
{
    // Frames over UDP with display and recording on. While the rest of a
    // text holds the two characters "\n", the first of them is the next
    // break and raw carriage returns and line feeds before it stay in the
    // line: the file gets them as received, the view shows their symbols
    // (a raw line feed in the file therefore ends a file line, not a
    // console line). Only a rest without "\n" breaks at CR or LF.
    const std::string cr = "\u240D", lf = "\u240A";
    const struct {
        const char *Frame;
        std::string File, Shown;
    } cases[] = {
        {"#0S|a\rb\\nc|;", "|a\rb\nc|", "|a" + cr + "b\nc|"},
        {"#0S|a\nb\\nc|;", "|a\nb\nc|", "|a" + lf + "b\nc|"},
        // The link drops a line feed that follows a carriage return.
        {"#0S|a\r\nb\\nc|;", "|a\rb\nc|", "|a" + cr + "b\nc|"},
        {"#0S|a\\nb\rc\nd|;", "|a\nb\nc\nd|", "|a\nb\nc\nd|"}, // none left after the last
        {"#0S|a\rb\nc|;", "|a\nb\nc|", "|a\nb\nc|"},           // only raw breaks
        {"#0S|a\\nb\\nc|;", "|a\nb\nc|", "|a\nb\nc|"},         // only "\n"
        {"#0S|a\r\nb|;", "|a\nb|", "|a\nb|"},                  // so CR LF is one break
        {"#0S|a\\n;", "|a\n", "|a\n"},                         // ends open and empty
        {"#0S|a\r;", "|a\n", "|a\n"},
        // Empty pieces write nothing; a lone CR between two "\n" is a piece.
        {"#0S\\n\r\\n;", "\n\r\n", "\n" + cr + "\n"},
        {"#0S\\n\\n\r\n;", "\n\n\n", "\n\n\n"},
        {"#0F12,3;", "12,3", "12,3"},
    };
    Connect();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Frame);
        Console->Clear();
        const std::size_t from = Recorded().size();
        // A closing mark in the same datagram tells when the case is done
        // and starts the next one on a fresh line.
        const std::string end = "~\n";
        ASSERT_TRUE(Peer.SendText(c.Frame + std::string("#0S~\\n;")));
        ASSERT_TRUE(WaitUntil([&] {
            const std::string r = Recorded();
            return r.size() >= from + end.size() && r.compare(r.size() - 2, 2, end) == 0;
        }));
        EXPECT_EQ(Recorded().substr(from), c.File + end);
        EXPECT_EQ(Console->Text().toStdString(), " " + c.Shown + end);
    }
}

namespace
{

// The lines the page shows, as laid out for the screen: a block of the view
// broken by a forced line break counts as the lines it is drawn on.
int ShownLines(const TConsoleSheet &sheet)
{
    QTextDocument *doc = sheet.Memo1->document();
    auto *layout = qobject_cast<QPlainTextDocumentLayout *>(doc->documentLayout());
    int lines = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (layout)
            layout->ensureBlockLayout(b);
        lines += std::max(b.layout()->lineCount(), 1);
    }
    return lines;
}

} // namespace

TEST_F(ConsoleTest, CharactersTheViewWouldBreakAtStayInTheirLineAsSymbols)
{
    // A device sends Unicode line and paragraph separators (or the two
    // noncharacters the view takes for frame marks) inside a text: the
    // file gets them as received, the page shows a symbol and keeps the one
    // line, and the 200-line bound counts the lines as received.
    Sheet->resize(640, 400);
    Sheet->show();
    const struct {
        const char *Sent, *Shown;
    } cases[] = {
        {"\u2028", "\u21B5"}, // line separator: a return arrow
        {"\u2029", "\u00B6"}, // paragraph separator: a pilcrow
        {"\uFDD0", "\uFFFD"},
        {"\uFDD1", "\uFFFD"},
    };
    Connect();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Shown);
        Console->Clear();
        const std::size_t from = Recorded().size();
        const std::string line = std::string("|a") + c.Sent + "b" + c.Sent + "|";
        const std::string end = "~\n";
        ASSERT_TRUE(Peer.SendText("#0S" + line + ";#0S~\\n;"));
        ASSERT_TRUE(WaitUntil([&] {
            const std::string r = Recorded();
            return r.size() >= from + end.size() && r.compare(r.size() - 2, 2, end) == 0;
        }));
        EXPECT_EQ(Recorded().substr(from), line + end);
        EXPECT_EQ(Console->Text().toStdString(),
                  std::string(" |a") + c.Shown + "b" + c.Shown + "|" + end);
        // The line and the open empty one after it.
        EXPECT_EQ(Console->LineCount(), 2);
        EXPECT_EQ(ShownLines(*Sheet), 2);
    }

    Console->SetRecActive(false);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Shown);
        Console->Clear();
        std::string many = "S";
        for (int i = 1; i <= 250; ++i)
            many += std::to_string(i) + c.Sent + "x\\n";
        EXPECT_TRUE(Console->Put(many));
        Console->Flush();
        EXPECT_EQ(Console->LineCount(), 201);
        EXPECT_EQ(ShownLines(*Sheet), 201);
        EXPECT_TRUE(
            Console->Text().startsWith(QString::fromUtf8(std::string("51") + c.Shown + "x\n52")))
            << Console->Text().left(20).toStdString();
    }
}

TEST_F(ConsoleTest, ALineWithoutBreakIsBrokenForTheViewAndRecordedAsReceived)
{
    Connect();
    // 300 texts of 200 characters and never a break: 60,000 characters.
    std::string sent;
    for (int i = 0; i < 300; ++i) {
        std::string piece(200, char('a' + i % 26));
        piece[0] = '<';
        sent += piece;
        ASSERT_TRUE(Peer.SendText("#0S" + piece + ";"));
        if (i % 50 == 49) {
            ASSERT_TRUE(WaitUntil([&] { return Console->Text().size() > 200 * i; }));
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return Recorded().size() >= sent.size(); })) << Recorded().size();

    // The view's lines stay short; together they hold everything.
    QString joined;
    for (const QString &line : Console->Text().split(QLatin1Char('\n'))) {
        EXPECT_LE(line.size(), TCons::MaxLineLength);
        joined += line;
    }
    EXPECT_EQ(joined.toStdString(), " " + sent);
    // The file has the text unbroken.
    const std::string file = Recorded();
    const std::size_t headerEnd = file.find('\n') + 1;
    EXPECT_TRUE(std::regex_match(file.substr(0, headerEnd), std::regex(Header)));
    EXPECT_TRUE(file.substr(headerEnd) == sent) << file.substr(0, 300);

    // A break starts a fresh line; the next long run is broken again.
    ASSERT_TRUE(Peer.SendText("#0S\\nkurz;"));
    ASSERT_TRUE(WaitUntil([&] { return Console->Text().endsWith(QStringLiteral("\nkurz")); }));
}

TEST_F(ConsoleTest, AFileSizeLimitStopsTheRecordingWithWholeLines)
{
    Connect();
    ASSERT_TRUE(Peer.SendText("#0SErste\\n;"));
    ASSERT_TRUE(WaitUntil([&] { return RecordedMatches(Header + "Erste\n"); })) << Recorded();
    const std::size_t start = Recorded().size();
    {
        // Room for about two and a half of the lines below.
        TFileSizeLimit limit(start + 50);
        ASSERT_TRUE(limit.Active);
        for (int i = 0; i < 10 && Console->Recording; ++i) {
            ASSERT_TRUE(Peer.SendText("#0SZeile " + std::to_string(i) + " 0123456789;"));
            ASSERT_TRUE(Peer.SendText("#0S\\n;"));
            WaitUntil([&] { return Console->Text().contains(QString::number(i) + " 0123"); });
            Settle(120);
        }
        WaitUntil([&] { return !Messages.Messages.empty(); });
    }
    // Stopped with a message; the file ends with the last whole line.
    EXPECT_FALSE(Console->Recording);
    EXPECT_EQ(RecIndicator, 0xB4B4B4u);
    ASSERT_EQ(Messages.Messages.size(), 1u);
    EXPECT_TRUE(Messages.Messages[0].contains(Dir.filePath("c.txt")));
    EXPECT_TRUE(RecordedMatches(Header + "Erste\nZeile 0 0123456789\nZeile 1 0123456789\n"))
        << Recorded();
    // The program goes on showing.
    ASSERT_TRUE(Peer.SendText("#0SWeiter;"));
    ASSERT_TRUE(WaitUntil([&] { return Console->Text().contains("Weiter"); }));
}
