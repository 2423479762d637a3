// The LED bar: the number a value shows, the bar's pixels, the value text,
// the name line growing the instrument, and one pending event for a flood
// of values.

#include "instrument_test_support.h"

#include "files/uFileSet.h"
#include "instruments/display/uDWMultiLED.h"

#include <QLabel>

#include <limits>

namespace
{

class LedBar : public InstrumentFixture
{
protected:
    TDWMultiLED *M = nullptr;
    void SetUp() override
    {
        InstrumentFixture::SetUp();
        M = Make<TDWMultiLED>("TDWMultiLED");
        ASSERT_NE(M, nullptr);
    }
    // Receives the value and lets the posted event run.
    void Show(double v)
    {
        M->ReceiveValue(v);
        QCoreApplication::sendPostedEvents(M);
    }
    // The lit LEDs from the right (bit 0 first), read from the pixels.
    std::string Lit()
    {
        const QImage img = M->LedBar->Render();
        std::string s;
        const int bits = M->GetBits();
        const int seg = (img.width() - 2 * (bits - 1)) / bits;
        int rest = (img.width() - 2 * (bits - 1)) % bits;
        int x = img.width() - 1;
        for (int i = 0; i < bits; ++i) {
            const int w = seg + (rest-- > 0 ? 1 : 0);
            s += PixelAt(img, x - w / 2, 2) == M->GetLedColor() ? '1' : '0';
            x -= w + 2;
        }
        return s;
    }
};

} // namespace

TEST_F(LedBar, ValuesLightTheirBits)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double v;
        const char *lit;   // bit 0 first
        const char *text;  // shown with the value
        const char *named; // shown after a change of the name line
    } cases[] = {
        {5, "10100000", "5", "5"},
        {4.5, "00100000", "4", "4"}, // halves round to even
        {5.5, "01100000", "6", "6"},
        {-2.5, "00000000", "0", "-2"},
        {300, "00110100", "300", "300"},
        {-7, "00000000", "0", "-7"},
        {std::numeric_limits<double>::quiet_NaN(), "00000000", "0", "0"},
        {inf, "00000000", "0", "0"},
        {-inf, "00000000", "0", "0"},
        // Saturates; the bar then keeps the low 32 bits.
        {1e30, "11111111", "4294967295", "9223372036854775807"},
        {-1e30, "00000000", "0", "-9223372036854775808"},
        {4294967296.0 + 3, "11000000", "3", "4294967299"},
        {5e9, "00000000", "705032704", "5000000000"},
    };
    M->SetShowValue(true);
    for (const auto &c : cases) {
        Show(c.v);
        EXPECT_EQ(Lit(), c.lit) << c.v;
        EXPECT_EQ(M->ValueLabel->text().toStdString(), c.text) << c.v;
        // The name line's path shows the rounded value with its sign, not
        // the bits; the next value shows the bits again.
        M->NameChanged();
        EXPECT_EQ(M->ValueLabel->text().toStdString(), c.named) << c.v;
        EXPECT_EQ(Lit(), c.lit) << c.v;
    }
    Show(1);
    EXPECT_EQ(M->ValueLabel->text().toStdString(), "1");
}

TEST_F(LedBar, PixelsAt188Wide)
{
    // Default instrument: the bar is 188 x 28; 8 bits give 21 pixels each,
    // the six rightmost LEDs 22, with two separator columns between.
    Show(1);
    const QImage img = M->LedBar->Render();
    ASSERT_EQ(img.size(), QSize(188, 28));
    const TColor on = 0x11BCEE, off = 0x064B5F, sep = 0xC0C0C0;
    const struct {
        int x;
        TColor colour;
    } columns[] = {
        {187, on},  {166, on}, {165, sep}, {164, sep}, {163, off}, {142, off},
        {141, sep}, {23, off}, {22, sep},  {21, sep},  {20, off},  {0, off},
    };
    for (const auto &c : columns)
        EXPECT_EQ(PixelAt(img, c.x, 10), c.colour) << c.x;
    // The 4 x 4 mark at the bottom right ends bit 0.
    EXPECT_EQ(PixelAt(img, 184, 24), sep);
    EXPECT_EQ(PixelAt(img, 187, 27), sep);
    EXPECT_EQ(PixelAt(img, 183, 27), on);
    EXPECT_EQ(PixelAt(img, 184, 23), on);

    M->SetFrameColor(0x123456);
    EXPECT_EQ(PixelAt(M->LedBar->Render(), 165, 10), 0x123456u);
}

TEST_F(LedBar, NameLineGrowsAndShrinksTheInstrument)
{
    const int h = M->height();
    M->SetSource("#3");
    M->SetShowValue(true);
    const int grown = M->height();
    EXPECT_GT(grown, h);
    EXPECT_GT(M->LedBar->y(), M->FrameWidth);
    M->SetShowSource(true);
    EXPECT_EQ(M->height(), grown);
    EXPECT_EQ(M->NameLabel->text().toStdString(), "=#3=");
    M->SetShowValue(false);
    M->SetShowSource(false);
    EXPECT_EQ(M->height(), h);
    EXPECT_EQ(M->LedBar->y(), M->FrameWidth);
}

TEST_F(LedBar, ColoursAndBits)
{
    M->SetLedColor(0xFFFFFF);
    EXPECT_EQ(M->GetLedOffColor(), 0x666666u);
    M->SetBits(1);
    EXPECT_EQ(M->GetBits(), 2);
    M->SetBits(40);
    EXPECT_EQ(M->GetBits(), 32);

    // A loaded off colour survives the on colour's derivation.
    LoadSectionsFromText("DWMultiLED\nledColor $00FFFFFF\nledOffColor $00010203\n", FileSetList());
    auto *loaded = dynamic_cast<TDWMultiLED *>(CurrentSheet->Elements.back());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetLedOffColor(), 0x010203u);
    EXPECT_NE(SectionText(*TDWMultiLED::ClassFileSet, loaded).find("backGndColor $00C0C0C0\n"),
              std::string::npos);
}

TEST_F(LedBar, ADefaultOrSystemOnColourDarkensItsOwnBytes)
{
    // The off colour takes the low bytes of the on colour as they stand,
    // times 0.4, without looking the colour up: the default colour gives
    // black, the button-face system colour ($8000000F) Trunc(15 * 0.4) = 6.
    const struct {
        const char *OnColor;
        TColor Off;
        const char *Saved;
    } cases[] = {
        {"$20000000", 0x000000, "ledOffColor $00000000\n"},
        {"$8000000F", 0x000006, "ledOffColor $00000006\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.OnColor);
        LoadSectionsFromText(std::string("DWMultiLED\nledColor ") + c.OnColor + "\n",
                             FileSetList());
        auto *bar = dynamic_cast<TDWMultiLED *>(CurrentSheet->Elements.back());
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetLedOffColor(), c.Off);
        // Value 0: every LED dark; bit 0 is the rightmost.
        EXPECT_EQ(PixelAt(bar->LedBar->grab().toImage(), bar->LedBar->width() - 10, 5), c.Off);
        EXPECT_NE(SectionText(*TDWMultiLED::ClassFileSet, bar).find(c.Saved), std::string::npos);
    }
}

TEST_F(LedBar, AFloodLeavesOnePendingEvent)
{
    std::thread sender([this] {
        for (int i = 1; i <= 100000; ++i)
            M->ReceiveValue(i);
    });
    sender.join();
    int handled = 0;
    struct Counter : QObject {
        int *N;
        TDWMultiLED *Target;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (o == Target && e->type() == QEvent::Type(EvAsyncEventType))
                ++*N;
            return false;
        }
    } counter;
    counter.N = &handled;
    counter.Target = M;
    M->installEventFilter(&counter);
    QCoreApplication::sendPostedEvents(M);
    M->removeEventFilter(&counter);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(M->LedBar->BarValue, 100000);
}
