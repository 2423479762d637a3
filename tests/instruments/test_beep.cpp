// The signal tone with a recording tone layer: what the modes sound, the
// shared stack of sounding tones, and the limits of its settings.

#include "instrument_test_support.h"

#include "files/uFileSet.h"
#include "instruments/display/uDWBeep.h"
#include "instruments/display/uToneLayer.h"

#include <QLabel>
#include <QTimer>

namespace
{

// The tone layer records the divisor of each Sound call instead of playing it; 0 means silence.
// The divisor halves as the frequency doubles: 500 Hz gives 2386, 1000 Hz gives 1193.
class RecordingTones : public TToneLayer
{
public:
    std::vector<unsigned> Got;
    void Sound(unsigned divisor) override { Got.push_back(divisor); }
};

// Every test sounds through the recorder. After the base teardown the layer is removed, and the
// shared tone stack must be empty.
class Beep : public InstrumentFixture
{
protected:
    RecordingTones Tones;
    void SetUp() override
    {
        InstrumentFixture::SetUp();
        SetToneLayer(&Tones);
    }
    void TearDown() override
    {
        InstrumentFixture::TearDown();
        SetToneLayer(nullptr);
        EXPECT_EQ(TSoundManager::Count(), 0);
    }
    TDWBeep *NewBeep(int frequency, int mode = TDWBeep::bmContinuous)
    {
        auto *b = Make<TDWBeep>("TDWBeep");
        EXPECT_NE(b, nullptr);
        b->SetFrequency(frequency);
        b->SetMode(mode);
        return b;
    }
    // Tone changes reach the instrument as posted events, so each value is flushed at once for the
    // checks that follow.
    static void Value(TDWBeep *b, double v)
    {
        b->ReceiveValue(v);
        QCoreApplication::sendPostedEvents(b);
    }
    // Connects over UDP with no peer, only to count as connected.
    void Connect() { CompileAndConnectUdp(nullptr); }
};

} // namespace

TEST_F(Beep, ContinuousToneStartsAndStops)
{
    TDWBeep *b = NewBeep(500);
    Value(b, 1); // disconnected: only stored
    EXPECT_TRUE(Tones.Got.empty());
    Connect();
    // A second value of 1 while sounding sends nothing more.
    Value(b, 1);
    Value(b, 1);
    EXPECT_EQ(b->FrameShape->BrushColor(), TDWBeep::SoundingColor);
    // A value as small as 0.0000005 stops the tone, so only one start and one 0 are recorded.
    Value(b, 0.0000005);
    EXPECT_EQ(Tones.Got, (std::vector<unsigned>{2386, 0}));
    EXPECT_EQ(b->FrameShape->BrushColor(), TDWBeep::PanelColor);

    // The value reset stops a sounding tone while connected.
    Value(b, 1);
    b->ResetToInit();
    QCoreApplication::sendPostedEvents(b);
    EXPECT_EQ(Tones.Got.back(), 0u);
    EXPECT_EQ(b->ToneState(), TDWBeep::tsIdle);
}

// Only the newest tone on the stack sounds. When it stops, the one below sounds again, and when
// the stack empties, 0 follows.
TEST_F(Beep, StackedTonesSoundTheNewest)
{
    Connect();
    TDWBeep *a = NewBeep(500);
    TDWBeep *b = NewBeep(1000);
    Value(a, 1);
    Value(b, 1);
    Value(b, 0);
    Value(a, 0);
    EXPECT_EQ(Tones.Got, (std::vector<unsigned>{2386, 1193, 2386, 0}));

    // Stopping the lower one leaves the newest sounding.
    Tones.Got.clear();
    Value(a, 1);
    Value(b, 1);
    // Stopping a tone below the top changes nothing audible and only removes it from the stack.
    Value(a, 0);
    EXPECT_EQ(Tones.Got, (std::vector<unsigned>{2386, 1193}));
    EXPECT_EQ(TSoundManager::Count(), 1);
    // An instrument that goes away while it sounds leaves the stack.
    delete b;
    EXPECT_EQ(TSoundManager::Count(), 0);
    EXPECT_EQ(Tones.Got.back(), 0u);
}

// The stack holds 20 tones, numbered from 1. A 21st tone takes the place of the top one, so At(20)
// is beeps[20] and At(19) is beeps[18].
TEST_F(Beep, TheTwentyFirstToneReplacesTheTwentieth)
{
    Connect();
    std::vector<TDWBeep *> beeps;
    for (int i = 0; i < 21; ++i) {
        beeps.push_back(NewBeep(200 + 100 * i));
        Value(beeps.back(), 1);
    }
    EXPECT_EQ(TSoundManager::Count(), 20);
    EXPECT_EQ(TSoundManager::At(20), beeps[20]);
    EXPECT_EQ(TSoundManager::At(19), beeps[18]);
    Value(beeps[20], 0);
    // The 19th sounds again: the 20th was replaced.
    EXPECT_EQ(Tones.Got.back(), ToneDivisor(200 + 100 * 18));
    // beeps[19] was replaced, so its stop finds nothing to remove.
    Value(beeps[19], 0); // no longer on the stack: nothing changes
    EXPECT_EQ(Tones.Got.back(), ToneDivisor(200 + 100 * 18));
    EXPECT_EQ(TSoundManager::Count(), 19);
    // Disconnecting empties the stack and sends silence.
    Terminal.Disconnect();
    EXPECT_EQ(TSoundManager::Count(), 0);
    EXPECT_EQ(Tones.Got.back(), 0u);
}

// Values that arrive before the first start is flushed give one pulse. A value during that pulse
// sets PendingPulse, which gives exactly one more: {2386, 0, 2386, 0}.
TEST_F(Beep, ImpulsValuesWithinOnePulseGiveTwoPulses)
{
    Connect();
    TDWBeep *b = NewBeep(500, TDWBeep::bmImpuls);
    b->SetOnTime(0.1);
    // Two values handled before the first start reaches the GUI thread, and
    // one more during the pulse.
    b->ReceiveValue(1);
    b->ReceiveValue(1);
    QCoreApplication::sendPostedEvents(b);
    Value(b, 1);
    EXPECT_TRUE(b->PendingPulse());
    ASSERT_TRUE(WaitUntil([&] { return b->ToneState() == TDWBeep::tsIdle; }));
    EXPECT_EQ(Tones.Got, (std::vector<unsigned>{2386, 0, 2386, 0}));
}

// A pulsed tone alternates 1193 and 0 while the value stays above zero. A zero stops the timer and
// ends on 0.
TEST_F(Beep, PulsedToneAlternatesUntilZero)
{
    Connect();
    TDWBeep *b = NewBeep(1000, TDWBeep::bmPulsed);
    b->SetOnTime(0.1);
    Value(b, 1);
    ASSERT_TRUE(WaitUntil([&] { return Tones.Got.size() >= 5; }));
    Value(b, 0);
    EXPECT_FALSE(b->ToneTimer->isActive());
    for (std::size_t i = 0; i + 1 < Tones.Got.size(); ++i)
        EXPECT_EQ(Tones.Got[i], i % 2 == 0 ? 1193u : 0u) << i;
    EXPECT_EQ(Tones.Got.back(), 0u);
}

// The frequency is clamped to 120..15000, and an on time of 0.05 s becomes a 100 ms timer. The
// section writes that on time as "0,1" with a decimal comma.
TEST_F(Beep, SettingsAndSection)
{
    TDWBeep *b = NewBeep(20000);
    EXPECT_EQ(b->Frequency, 15000);
    b->SetFrequency(10);
    EXPECT_EQ(b->Frequency, 120);
    b->SetOnTime(0.05);
    EXPECT_EQ(b->ToneTimer->interval(), 100);
    b->SetShowDenom(false);
    EXPECT_EQ(b->height(), 20);
    EXPECT_EQ(b->Panel.NameLabel->text().toStdString(), "=");
    b->SetShowDenom(true);
    EXPECT_EQ(b->height(), 40);
    EXPECT_EQ(SectionText(*TDWBeep::ClassFileSet, b),
              "DWBEEP\ndisabled false\ndenom \"Tongeber\"\nsource \"\"\nshowDenom true\n"
              "position x=0 y=0\nsize x=160 y=40\nmode continuous\nonTime 0,1\n"
              "frequency 120\nhideInRun false\nshowAnim true\n");
}
