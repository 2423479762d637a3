// The clocked output: the frames a TCP server on loopback gets at connect and
// then once per interval, the interval rules, its own marker rule, a value
// that is not finite, a receive lock held elsewhere, and its labels.

#include "instrument_test_support.h"

#include "core/uNumText.h"
#include "files/uFileSet.h"
#include "instruments/control/uDWClock.h"
#include "interfaces/uDWPort.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{

// Fixture that makes one clock per test, sending on channel #7 and computing from channel #3. The
// terminal's values are cleared first, so #3 reads 0 and the first frame at connect is "#7F0;".
class Clock : public InstrumentFixture
{
protected:
    TDWClock *C = nullptr;
    void SetUp() override
    {
        InstrumentFixture::SetUp();
        Terminal.ClearValues();
        C = Make<TDWClock>("TDWClock");
        ASSERT_NE(C, nullptr);
        C->SetSource("#7");
        C->SetInSource("#3");
    }
    // Counts occurrences by restarting the search one past each hit. With ";" it counts frames,
    // since each frame ends in one: "#7F0;#7F2.5;" gives 2.
    static int Count(const std::string &text, const std::string &frame)
    {
        int n = 0;
        for (std::size_t p = text.find(frame); p != std::string::npos; p = text.find(frame, p + 1))
            ++n;
        return n;
    }
};

} // namespace

TEST_F(Clock, SendsAtConnectAndThenOncePerInterval)
{
    QElapsedTimer t;
    t.start();
    ConnectNewPeer();
    // The first frame goes out at connect.
    ExpectPeerGot("#7F0;");
    // A received value causes no extra send.
    Frame("#3F2.5;");
    Settle(100);
    Peer->Poll();
    EXPECT_EQ(Peer->Got(), "#7F0;");
    // Runs until 5 s after the timer started before connect. The expected 5 to 6 frames are the
    // connect frame plus the ticks, with slack for timing.
    while (t.elapsed() < 5000)
        Settle(50);
    Peer->Poll();
    const int frames = Count(Peer->Got(), ";");
    EXPECT_GE(frames, 5) << Peer->Got();
    EXPECT_LE(frames, 6) << Peer->Got();
    // Every frame but the one at connect carries the received 2.5, so the received value is used
    // only at the next tick.
    EXPECT_EQ(Count(Peer->Got(), "#7F2.5;"), frames - 1) << Peer->Got();
    Terminal.Disconnect();
    // Disconnecting stops the send timer.
    EXPECT_FALSE(C->SendTimer->isActive());
}

TEST_F(Clock, CommaSeparatorAndTheValueShown)
{
    SetSettingsDecimalSeparator(',');
    SetSystemDecimalSeparator(',');
    C->SetShowValue(true);
    C->SetDecimals(1);
    Frame("#3F2.56;");
    ConnectNewPeer();
    // The frame keeps every digit of 2.56 with the comma. The label shows "2,5" at one decimal, so
    // it cuts digits rather than rounding.
    ExpectPeerGot("#7F2,56;");
    EXPECT_EQ(C->ValueLabel->text(), QStringLiteral("2,5"));
    EXPECT_EQ(C->InLabel->text(), QStringLiteral("#3="));
    EXPECT_EQ(C->LastSendResult, SendResultAccepted);
}

TEST_F(Clock, IntervalRules)
{
    // The stored interval is kept between 0.1 s and 2592000 s (30 days). For example, 0.05 becomes
    // 0.1 and 3000000 becomes 2592000.
    const std::pair<double, double> stored[] = {
        {0.05, 0.1}, {0.0015, 0.1}, {3000000, 2592000}, {2.5, 2.5}};
    for (const auto &[in, out] : stored) {
        C->SetInterval(in);
        EXPECT_DOUBLE_EQ(C->Interval, out) << in;
    }
    // The period is in whole milliseconds: 1.0005 s gives 1000 and 1.0015 s gives 1002.
    const std::pair<double, std::int64_t> periods[] = {
        {1.0, 1000}, {0.1, 100}, {1.0005, 1000}, {1.0015, 1002}, {2592000, 2592000000}};
    for (const auto &[in, ms] : periods) {
        C->SetInterval(in);
        EXPECT_EQ(C->PeriodMs(), ms) << in;
    }
    // An interval read from a saved section is limited the same way, and saving writes the limited
    // 2592000.
    LoadSectionsFromText("DWCLOCK\noutSource \"#7\"\ninterval 3000000\n", FileSetList());
    TDWClock *loaded = nullptr;
    // The fixture's own clock is also on the sheet, so it is skipped to find the one just loaded.
    for (TDWElement *e : CurrentSheet->Elements)
        if (auto *c = dynamic_cast<TDWClock *>(e); c && c != C)
            loaded = c;
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(SectionText(*TDWClock::ClassFileSet, loaded).find("\ninterval 2592000\n"),
              std::string::npos);
}

TEST_F(Clock, ThirtyDaysRunsOnItsDeadline)
{
    // 2592000000 ms is beyond the int range a QTimer interval takes. The timer therefore runs in
    // steps of at most an hour while the period stays 30 days.
    C->SetInterval(2592000);
    ConnectNewPeer();
    ExpectPeerGot("#7F0;");
    EXPECT_TRUE(C->Running());
    EXPECT_TRUE(C->SendTimer->isActive());
    EXPECT_GT(C->SendTimer->interval(), 0);
    EXPECT_LE(C->SendTimer->interval(), 3600000);
    // The period does not change while the clock runs.
    C->SetInterval(1);
    EXPECT_EQ(C->PeriodMs(), 2592000000);
}

TEST_F(Clock, MarkersAndValuesThatAreNotSent)
{
    // Not finite: nothing is sent, red.
    C->SetInSource("sqrt(#3)");
    Frame("#3F-1;");
    ConnectNewPeer();
    EXPECT_EQ(C->LastSendResult, SendResultNotCompiled);
    C->TimerSend();
    ASSERT_FALSE(BarColours(C).empty());
    EXPECT_EQ(BarColours(C).back(), BarRed);
    ExpectPeerGot("");
    Terminal.Disconnect();

    // A channel that no interface accepts is queued and shows red.
    C->SetInSource("#3");
    C->SetSource("#60");
    Peer.reset();
    TDWPort::FreeAll();
    ConnectNewPeer(true);
    EXPECT_EQ(C->LastSendResult, SendResultNotCompiled);
    Terminal.Disconnect();

    // Hidden in run mode: sent, but no marker.
    TDWPort::FreeAll();
    C->SetSource("#7");
    C->SetHiddenInRun(true);
    ASSERT_TRUE(WaitUntil([&] { return BarColours(C).empty(); }));
    ConnectNewPeer();
    ExpectPeerGot("#7F-1;");
    C->TimerSend();
    EXPECT_TRUE(BarColours(C).empty());
}

TEST_F(Clock, NothingRunsWithoutACompiledFormulaAndOutput)
{
    // Three cases are checked: an empty formula, one that does not compile ("#3+"), and an empty
    // output. Each one leaves the clock stopped and its timer idle.
    for (const auto &[formula, output] : {std::pair{"", "#7"}, {"#3+", "#7"}, {"#3", ""}}) {
        C->SetInSource(formula);
        C->SetSource(output);
        ConnectNewPeer();
        EXPECT_FALSE(C->Running()) << formula << output;
        EXPECT_FALSE(C->SendTimer->isActive());
        ExpectPeerGot("");
        Terminal.Disconnect();
        TDWPort::FreeAll();
    }
}

TEST_F(Clock, TickDoesNotWaitLongForAReceiveLockHeldElsewhere)
{
    C->SetInterval(600);
    ConnectNewPeer();
    ExpectPeerGot("#7F0;");
    std::mutex m;
    std::condition_variable cv;
    bool locked = false, done = false;
    // The holder takes the receive lock and signals only once it holds it. Waiting for `locked`
    // below makes sure the tick meets a held lock.
    std::thread holder([&] {
        std::lock_guard<std::mutex> receive(Terminal.ReceiveLock);
        std::unique_lock<std::mutex> lk(m);
        locked = true;
        cv.notify_all();
        // Held until the tick has come back, or for 20 s at most.
        cv.wait_for(lk, std::chrono::seconds(20), [&] { return done; });
    });
    {
        std::unique_lock<std::mutex> lk(m);
        cv.wait(lk, [&] { return locked; });
    }
    // This tick has to return while the lock is still held. Setting `done` afterwards releases the
    // holder, which otherwise gives up after 20 s.
    C->TimerSend();
    {
        std::lock_guard<std::mutex> lk(m);
        done = true;
    }
    cv.notify_all();
    holder.join();
    // That tick sent nothing; the next one sends again.
    ExpectPeerGot("#7F0;");
    C->TimerSend();
    ExpectPeerGot("#7F0;#7F0;");
}

TEST_F(Clock, LabelsAndHeight)
{
    // At 160x60 there are three 20-pixel rows. Hiding the input and output rows leaves 40, and the
    // value then takes the freed row.
    EXPECT_EQ(C->size(), QSize(160, 60));
    EXPECT_EQ(C->NameLabel->text(), QStringLiteral("Taktausgabe"));
    EXPECT_EQ(C->OutLabel->text(), QStringLiteral("=> #7"));
    EXPECT_EQ(C->InLabel->text(), QStringLiteral("#3"));
    C->SetShowInSource(false);
    C->SetShowOutSource(false);
    EXPECT_EQ(C->height(), 40);
    EXPECT_EQ(C->InLabel->text(), QString());
    C->SetShowValue(true);
    EXPECT_EQ(C->height(), 40);
    EXPECT_EQ(C->ValueLabel->text(), QStringLiteral("0"));
    C->SetShowOutSource(true);
    EXPECT_EQ(C->height(), 60);
    // With the value shown the output row moves down to 40; without the value it sits at 20.
    EXPECT_EQ(C->OutLabel->y(), 40);
    C->SetShowValue(false);
    EXPECT_EQ(C->height(), 40);
    EXPECT_EQ(C->OutLabel->y(), 20);

    // The value display is not saved.
    C->SetShowValue(true);
    C->SetDecimals(3);
    // The copy has ShowValue false and Decimals 20 rather than 3, while the input formula is
    // carried over.
    auto *copy = dynamic_cast<TDWClock *>(C->Duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->ShowValue);
    EXPECT_EQ(copy->Decimals, 20);
    EXPECT_EQ(copy->GetInSource(), "#3");
}
