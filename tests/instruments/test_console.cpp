// The console instrument: lines for texts and numbers received over UDP on
// loopback (a text one line, whatever it holds), the line limit, number and
// time-stamp prefixes in the tag colour, the time formats, relative time
// across a stop, the row queue's loss warning, and reset.

#include "instrument_test_support.h"

#include "core/uLossFlags.h"
#include "core/uNumText.h"
#include "instruments/display/uDWConsole.h"

#include "elements/uDrawHelpers.h"

#include <QDateTime>
#include <QLabel>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <chrono>

namespace
{

class Console : public InstrumentFixture
{
protected:
    TDWConsole *Add(const std::string &source)
    {
        auto *c = Make<TDWConsole>("TDWConsole");
        if (c)
            c->SetSource(source);
        return c;
    }
    void Connect()
    {
        LocalPort = FreeLoopbackPort(SOCK_DGRAM);
        ASSERT_GT(LocalPort, 0);
        CompileAndConnectUdp(&Peer, LocalPort);
    }
    static QStringList Lines(TDWConsole *c)
    {
        const QString text = c->ConsoleMemo->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    // Sends the frames and waits until the console shows `last` as its last
    // line (the hub's refresh writes the lines).
    bool SendAndWait(TDWConsole *c, const std::vector<std::string> &frames, const QString &last)
    {
        for (const std::string &f : frames)
            if (!Peer.SendTo(LocalPort, f))
                return false;
        return WaitUntil([&] {
            const QStringList l = Lines(c);
            return !l.isEmpty() && l.back() == last;
        });
    }
    // The foreground colour of the character at pos of the last line.
    static TColor ColorAt(TDWConsole *c, int pos)
    {
        QTextBlock b = c->ConsoleMemo->document()->lastBlock();
        QTextCursor cur(b);
        cur.setPosition(b.position() + pos + 1); // the format left of the cursor
        return QColorToColor(cur.charFormat().foreground().color());
    }

    UdpPeer Peer;
    int LocalPort = 0;
};

TEST_F(Console, LineLimitAndOrdinal)
{
    TDWConsole *c = Add("#5");
    c->SetOrdinal(true);
    c->SetMaxLineQty(3);
    Connect();
    ASSERT_TRUE(SendAndWait(c, {"#5Sa;", "#5Sb;", "#5Sc;", "#5Sd;", "#5Se;"}, "5 e"));
    EXPECT_EQ(Lines(c), (QStringList{"3 c", "4 d", "5 e"}));
    // Without a prefix a line keeps the font colour throughout.
    c->SetOrdinal(false);
    ASSERT_TRUE(SendAndWait(c, {"#5Splain;"}, "plain"));
    EXPECT_EQ(ColorAt(c, 0), 0xECFFFFu);
    EXPECT_EQ(Lines(c).size(), 3);

    // Reset empties the view and numbering starts at 1 again.
    c->SetOrdinal(true);
    c->ResetToInit();
    EXPECT_TRUE(Lines(c).isEmpty());
    ASSERT_TRUE(SendAndWait(c, {"#5Sx;"}, "1 x"));
}

TEST_F(Console, AReceivedTextStaysOneLine)
{
    // Characters the view would break a line at show as symbols: each text
    // is one line on the screen, and the line limit counts texts.
    TDWConsole *c = Add("#5");
    c->SetMaxLineQty(3);
    Connect();
    const struct {
        const char *Frame, *Shown;
    } cases[] = {
        {"#5Sa\rb;", "a\u240Db"},
        {"#5Sa\nb;", "a\u240Ab"},
        {"#5Sa\u2028b;", "a\u21B5b"},
        {"#5Sa\u2029b;", "a\u00B6b"},
        {"#5Sa\uFDD0b\uFDD1;", "a\uFFFDb\uFFFD"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Shown);
        ASSERT_TRUE(SendAndWait(c, {k.Frame}, QString::fromUtf8(k.Shown))) << Lines(c).size();
        QTextDocument *doc = c->ConsoleMemo->document();
        auto *layout = qobject_cast<QPlainTextDocumentLayout *>(doc->documentLayout());
        ASSERT_NE(layout, nullptr);
        int shown = 0;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            layout->ensureBlockLayout(b);
            shown += std::max(b.layout()->lineCount(), 1);
        }
        EXPECT_EQ(shown, doc->blockCount());
        EXPECT_LE(doc->blockCount(), 3);
    }
    // The last three texts, one line each.
    EXPECT_EQ(Lines(c), (QStringList{QString::fromUtf8("a\u21B5b"), QString::fromUtf8("a\u00B6b"),
                                     QString::fromUtf8("a\uFFFDb\uFFFD")}));
}

TEST_F(Console, NumbersUseTheProgramSeparator)
{
    TDWConsole *c = Add("#5");
    Connect();
    ASSERT_TRUE(SendAndWait(c, {"#5F2,5;"}, "2.5"));
    SetSettingsDecimalSeparator(',');
    ASSERT_TRUE(SendAndWait(c, {"#5F12.5;"}, "12,5"));
    ASSERT_TRUE(SendAndWait(c, {"#5F-0.125;"}, "-0,125"));
    // An expression input lists its results.
    TDWConsole *sum = Add("#6*2");
    Terminal.Disconnect();
    Connect();
    ASSERT_TRUE(SendAndWait(sum, {"#6F1,5;"}, "3"));
}

TEST_F(Console, PrefixInTheTagColour)
{
    TDWConsole *c = Add("#5");
    c->SetOrdinal(true);
    c->SetTimestamp(true);
    const auto before = std::chrono::steady_clock::now();
    Connect();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(Peer.SendTo(LocalPort, "#5Sabc;"));
    ASSERT_TRUE(WaitUntil([&] { return !Lines(c).isEmpty(); })) << "channel 5 holds \"" << [] {
        std::lock_guard<std::mutex> g(Terminal.ReceiveLock);
        return Terminal.Channels[5].Text;
    }() << "\", connected " << Terminal.Connected.load();
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    const QString line = Lines(c).front();
    // "1 1.50 abc": the seconds since the start of the run, at least the
    // 1.5 s waited and at most what has passed (a slow machine takes longer).
    const QRegularExpressionMatch m = QRegularExpression(R"(^1 (\d+\.\d\d) abc$)").match(line);
    ASSERT_TRUE(m.hasMatch()) << line.toStdString();
    const double shown = m.captured(1).toDouble();
    EXPECT_GE(shown, 1.5);
    EXPECT_LE(shown, elapsed + 0.01);
    const int prefix = static_cast<int>(line.size()) - 3;
    for (int i = 0; i < prefix; ++i)
        EXPECT_EQ(ColorAt(c, i), 0x808080u) << i;
    for (int i = prefix; i < prefix + 3; ++i)
        EXPECT_EQ(ColorAt(c, i), 0xECFFFFu) << i;
}

TEST_F(Console, TimeFormats)
{
    TDWConsole *c = Add("#5");
    struct Case {
        int mode;
        char sep;
        double t;
        const char *pattern;
    };
    const double noon = QDateTime(QDate(2026, 3, 4), QTime(12, 5, 9)).toMSecsSinceEpoch();
    const Case cases[] = {
        {TDWConsole::tmRelative, '.', 0, "^0\\.00$"},
        {TDWConsole::tmRelative, '.', 1504, "^1\\.50$"},
        {TDWConsole::tmRelative, '.', 1505, "^1\\.51$"},
        {TDWConsole::tmRelative, ',', 61999, "^62,00$"},
        {TDWConsole::tmRelative, '.', 36e6 * 1000, "^36000000\\.00$"},
        {TDWConsole::tmDateTime, '.', noon, "^04\\.03\\.2026/12:05\\.09$"},
        {TDWConsole::tmTime, '.', noon, "^12:05\\.09$"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.pattern);
        SetSettingsDecimalSeparator(k.sep);
        c->SetTimeMode(k.mode);
        const QString s = QString::fromStdString(c->FormatTimestamp(k.t));
        EXPECT_TRUE(QRegularExpression(k.pattern).match(s).hasMatch()) << s.toStdString();
    }
}

TEST_F(Console, RelativeTimeGoesOnAfterAStop)
{
    TDWConsole *c = Add("#5");
    c->SetTimestamp(true);
    c->CompiledOk = true;
    c->StreamStart();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    c->StreamStop();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    c->StreamStart();
    c->ReceiveString("x");
    c->Refresh();
    const QString line = Lines(c).back();
    // About 0.10 s, not the 0.70 s that passed since the first start.
    EXPECT_TRUE(QRegularExpression(R"(^0\.[1-4]\d x$)").match(line).hasMatch())
        << line.toStdString();
}

TEST_F(Console, NothingQueuedWithoutCompileAndLossOnOverflow)
{
    TDWConsole *c = Add("#5");
    LossFlags.Reset();
    c->ReceiveString("ignored"); // not compiled
    c->Refresh();
    EXPECT_TRUE(Lines(c).isEmpty());

    c->CompiledOk = true;
    c->SetOrdinal(true);
    for (int i = 1; i <= 100; ++i)
        c->ReceiveValue(i);
    EXPECT_FALSE(LossFlags.RecvLoss.load());
    for (int i = 101; i <= 150; ++i)
        c->ReceiveValue(i);
    EXPECT_TRUE(LossFlags.RecvLoss.load());
    c->Refresh();
    const QStringList l = Lines(c);
    ASSERT_EQ(l.size(), 101);
    EXPECT_EQ(l.front(), "1 1");
    EXPECT_EQ(l[99], "100 100");
    LossFlags.Reset();
}

TEST_F(Console, NameLineMovesTheView)
{
    TDWConsole *c = Add("#5+1");
    c->SetDenom("Log");
    const int fw = c->FrameWidth;
    EXPECT_TRUE(c->NameLabel->isHidden());
    EXPECT_EQ(c->ConsoleMemo->geometry(), QRect(fw, fw, 400 - 2 * fw, 250 - 2 * fw));
    c->SetShowName(true);
    c->SetShowSource(true);
    EXPECT_FALSE(c->NameLabel->isHidden());
    EXPECT_EQ(c->NameLabel->text(), "Log=#5+1");
    const int lh = c->NameLabel->height() + 5;
    EXPECT_EQ(c->ConsoleMemo->geometry(), QRect(fw, fw + lh, 400 - 2 * fw, 250 - lh - 2 * fw));
    c->SetShowName(false);
    EXPECT_EQ(c->NameLabel->text(), "=#5+1");
    c->SetMaxLineQty(0);
    EXPECT_EQ(c->GetMaxLineQty(), 1);
}

} // namespace
