// The blink LED: flashes for values above 0 while connected, one more flash
// for the values that arrive during a flash, its on time and colours.

#include "instrument_test_support.h"

#include "files/uFileSet.h"
#include "instruments/display/uDWBlinkLED.h"

#include <QElapsedTimer>
#include <QTimer>

namespace
{

class BlinkLed : public InstrumentFixture
{
protected:
    TDWBlinkLED *B = nullptr;
    void SetUp() override
    {
        InstrumentFixture::SetUp();
        B = Make<TDWBlinkLED>("TDWBlinkLED");
        ASSERT_NE(B, nullptr);
        B->SetSource("#5");
    }
    // The flashes seen until the LED is idle again: start and end of each,
    // in ms from `clock`'s start.
    std::vector<std::pair<qint64, qint64>> Flashes(const QElapsedTimer &clock, int ms = 20000)
    {
        std::vector<std::pair<qint64, qint64>> seen;
        bool lit = false;
        (void)WaitUntil(
            [&]() -> bool {
                const bool now = B->ShownColor() == B->LedColor;
                if (now && !lit)
                    seen.emplace_back(clock.elapsed(), -1);
                if (!now && lit)
                    seen.back().second = clock.elapsed();
                lit = now;
                return !lit && B->BlinkState() == TDWBlinkLED::bsIdle && !seen.empty() &&
                       !B->BlinkTimer->isActive();
            },
            ms);
        return seen;
    }
};

} // namespace

TEST_F(BlinkLed, TenValuesOverLoopbackGiveExactlyTwoFlashes)
{
    UdpPeer peer;
    const int local = FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_GT(local, 0);
    CompileAndConnectUdp(&peer, local);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(peer.SendTo(local, "#5F1;"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto flashes = Flashes(clock);
    ASSERT_EQ(flashes.size(), 2u);
    // Lit for about 0.5 s, the second flash right after a pause of 0.5 s.
    // Lower bounds only: a loaded machine may be late, never early.
    EXPECT_GE(flashes[0].second - flashes[0].first, 450);
    EXPECT_GE(flashes[1].first - flashes[0].second, 450);
    EXPECT_GE(flashes[1].second - flashes[1].first, 450);
    EXPECT_FALSE(B->Pending());
}

TEST_F(BlinkLed, WhichValuesStartAFlash)
{
    // Disconnected: no value flashes.
    B->ReceiveValue(1);
    QCoreApplication::sendPostedEvents(B);
    EXPECT_EQ(B->BlinkState(), TDWBlinkLED::bsIdle);

    CompileAndConnectUdp(nullptr);
    for (double v : {0.0000005, 0.0, -3.0}) {
        B->ReceiveValue(v);
        QCoreApplication::sendPostedEvents(B);
        EXPECT_EQ(B->BlinkState(), TDWBlinkLED::bsIdle) << v;
        EXPECT_EQ(B->ShownColor(), B->LedOffColor) << v;
    }
    B->ReceiveValue(0.00001);
    QCoreApplication::sendPostedEvents(B);
    EXPECT_EQ(B->BlinkState(), TDWBlinkLED::bsLit);
    EXPECT_EQ(B->ShownColor(), B->LedColor);

    // A second value neither restarts the lit phase nor queues more than one
    // further flash.
    const int left = B->BlinkTimer->remainingTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    for (int i = 0; i < 5; ++i)
        B->ReceiveValue(1);
    QCoreApplication::sendPostedEvents(B);
    EXPECT_LT(B->BlinkTimer->remainingTime(), left);
    EXPECT_TRUE(B->Pending());

    // Disconnecting during the lit phase turns the LED off at once.
    Terminal.Disconnect();
    EXPECT_EQ(B->ShownColor(), B->LedOffColor);
    EXPECT_FALSE(B->BlinkTimer->isActive());
}

TEST_F(BlinkLed, OnTimeAndColours)
{
    const std::pair<double, int> times[] = {{0.05, 100}, {20000, 10000000}, {0.75, 750}};
    for (const auto &[t, ms] : times) {
        B->SetOnTime(t);
        EXPECT_EQ(B->BlinkTimer->interval(), ms) << t;
    }
    B->SetLedColor(0xFFFFFF);
    EXPECT_EQ(B->LedOffColor, 0x191919u);
    EXPECT_EQ(B->ShownColor(), 0x191919u);

    // Loaded without an off colour, the derived one is saved; a stored one
    // survives loading.
    LoadSectionsFromText("DWBLINKLED\nledColor $00FFFFFF\n", FileSetList());
    auto *a = dynamic_cast<TDWBlinkLED *>(CurrentSheet->Elements.back());
    ASSERT_NE(a, nullptr);
    EXPECT_NE(SectionText(*TDWBlinkLED::ClassFileSet, a).find("ledOffColor $00191919\n"),
              std::string::npos);
    LoadSectionsFromText("DWBLINKLED\nledColor $00FFFFFF\nledOffColor $00000080\n", FileSetList());
    auto *b = dynamic_cast<TDWBlinkLED *>(CurrentSheet->Elements.back());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->LedOffColor, 0x000080u);
}

TEST_F(BlinkLed, ADefaultOrSystemOnColourDarkensItsOwnBytes)
{
    // The off colour takes the low bytes of the on colour as they stand,
    // times 0.1, without looking the colour up: the default colour gives
    // black, the button-face system colour ($8000000F) Trunc(15 * 0.1) = 1.
    const struct {
        const char *OnColor;
        TColor Off;
        const char *Saved;
    } cases[] = {
        {"$20000000", 0x000000, "ledOffColor $00000000\n"},
        {"$8000000F", 0x000001, "ledOffColor $00000001\n"},
        {"$80000005", 0x000000, "ledOffColor $00000000\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.OnColor);
        LoadSectionsFromText(std::string("DWBLINKLED\nledColor ") + c.OnColor + "\n",
                             FileSetList());
        auto *led = dynamic_cast<TDWBlinkLED *>(CurrentSheet->Elements.back());
        ASSERT_NE(led, nullptr);
        EXPECT_EQ(led->LedOffColor, c.Off);
        // What the dark LED shows.
        EXPECT_EQ(PixelAt(led->grab().toImage(), led->width() / 2, 8), c.Off);
        EXPECT_NE(SectionText(*TDWBlinkLED::ClassFileSet, led).find(c.Saved), std::string::npos);
    }
}
