// The bitmap slider, button and switch: the frames they send to a TCP peer
// on loopback for pointer events on their overlay, the pictures they show,
// their size from the first picture, and picture files that cannot be read.

#include "instrument_test_support.h"
#include "test_files.h"

#include "core/uNumText.h"
#include "elements/uDynaFunctionManager.h"
#include "files/uFileSet.h"
#include "files/uPaths.h"
#include "instruments/control/bitmap/uBmpPictures.h"
#include "instruments/control/bitmap/uDWBmpButton.h"
#include "instruments/control/bitmap/uDWBmpSlider.h"
#include "instruments/control/bitmap/uDWBmpSwitch.h"
#include "instruments/control/uDWButton.h"

#include <QLabel>
#include <QTemporaryDir>

#include <limits>

namespace
{

// Where the overlay lies in a default instrument (frame width 6).
constexpr QPoint Inner(6, 6);

class BmpInstruments : public InstrumentFixture
{
protected:
    std::unique_ptr<TcpPeer> Peer;
    QTemporaryDir Dir;
    std::string SavedProjectDir;

    void SetUp() override
    {
        InstrumentFixture::SetUp();
        SavedProjectDir = ProjectDir;
        ProjectDir = WithTrailingSlash(Dir.path().toStdString());
    }
    void TearDown() override
    {
        InstrumentFixture::TearDown();
        Peer.reset();
        ProjectDir = SavedProjectDir;
    }
    template <class C> C *New(const char *className)
    {
        C *c = Make<C>(className);
        if (c)
            c->SetSource("#5");
        return c;
    }
    void Connect()
    {
        Peer = std::make_unique<TcpPeer>();
        CompileAndConnectTcp(*Peer);
    }
    void Expect(const std::string &frames) { ExpectTcpReceived(*Peer, frames); }

    // Pointer events on the overlay at a point of the instrument.
    static void Press(TDWBmpElement *e, QPoint at, Qt::MouseButton b = Qt::LeftButton)
    {
        Mouse(e->Overlay, QEvent::MouseButtonPress, at - Inner, b);
    }
    static void MoveTo(TDWBmpElement *e, QPoint at)
    {
        Mouse(e->Overlay, QEvent::MouseMove, at - Inner);
    }
    static void Release(TDWBmpElement *e, QPoint at, Qt::MouseButton b = Qt::LeftButton)
    {
        Mouse(e->Overlay, QEvent::MouseButtonRelease, at - Inner, b);
    }
    static void Click(TDWBmpElement *e, QPoint at = QPoint(20, 20))
    {
        Press(e, at);
        Release(e, at);
    }
    static void Hover(TDWBmpElement *e, bool over)
    {
        QEvent ev(over ? QEvent::Enter : QEvent::Leave);
        QCoreApplication::sendEvent(e->Overlay, &ev);
    }

    // A one-colour PNG in the project folder; its name relative to it.
    std::string Png(const char *name, int w, int h, Qt::GlobalColor colour)
    {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(colour);
        EXPECT_TRUE(img.save(Dir.filePath(QString::fromLatin1(name)), "PNG"));
        return name;
    }
    static TColor InnerPixel(TDWBmpElement *e, QPoint at)
    {
        return PixelAt(e->grab().toImage(), Inner.x() + at.x(), Inner.y() + at.y());
    }
    static TColor BuiltinPixel(const char *name, QPoint at)
    {
        return PixelAt(BmpBuiltinPicture(name), at.x(), at.y());
    }
};

} // namespace

// ---- slider ------------------------------------------------------------------------------

TEST_F(BmpInstruments, SliderSendsOnReleaseOnlyAndSnapsBackOutside)
{
    auto *s = New<TDWBmpSlider>("TDWBmpSlider");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->TrackStart, 41);
    EXPECT_EQ(s->TrackEnd, 189);
    Connect();

    // Middle, upper stop, beyond the lower stop.
    Press(s, {36, 121});
    Release(s, {36, 121});
    EXPECT_DOUBLE_EQ(s->HandleFraction, 0.5);
    EXPECT_EQ(s->Pic(TDWBmpSlider::Handle).Image->geometry(), QRect(21, 189 - 74 - 35, 30, 71));
    Press(s, {36, 47});
    Release(s, {36, 47});
    Press(s, {36, 200});
    Release(s, {36, 200});
    Expect("#5F50;#5F100;#5F0;");

    // A drag shows the handle and sends only at the release.
    Press(s, {36, 200});
    MoveTo(s, {36, 121});
    EXPECT_DOUBLE_EQ(s->HandleFraction, 0.5);
    Expect("#5F50;#5F100;#5F0;");
    Release(s, {36, 121});
    Expect("#5F50;#5F100;#5F0;#5F50;");

    // Leaving the band across the bar puts the handle back to the value
    // sent last, and the release sends that again.
    Press(s, {36, 47});
    EXPECT_DOUBLE_EQ(s->HandleFraction, 1);
    MoveTo(s, {-1, 47});
    EXPECT_DOUBLE_EQ(s->HandleFraction, 0.5);
    Release(s, {-1, 47});
    Expect("#5F50;#5F100;#5F0;#5F50;#5F50;");

    // Other buttons neither drag nor send.
    Press(s, {36, 47}, Qt::RightButton);
    Release(s, {36, 47}, Qt::RightButton);
    Expect("#5F50;#5F100;#5F0;#5F50;#5F50;");
    EXPECT_DOUBLE_EQ(s->GetValue(), 50);
}

TEST_F(BmpInstruments, SliderScaleStepsAndDecimals)
{
    auto *s = New<TDWBmpSlider>("TDWBmpSlider");
    ASSERT_NE(s, nullptr);
    Connect();
    struct Case {
        double min, max;
        int steps, decimals;
        bool fixed;
        char separator;
        QPoint at;
        const char *frame;
    };
    const Case cases[] = {
        {-10, 10, 20, 1, false, '.', {36, 158}, "#5F-5;"},
        {0, 100, 20, 2, true, ',', {36, 121}, "#5F50,00;"},
        {0, 100, 3, 1, false, ',', {36, 91}, "#5F66,6;"},
        // Steps snap down to the step at or below the pointer: c = 0.99.
        {0, 100, 20, 20, false, '.', {36, 48}, "#5F95;"},
        {0, 1, 20, 0, true, '.', {36, 121}, "#5F0;"},
    };
    std::string frames;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frame);
        s->SetMinScale(c.min);
        s->SetMaxScale(c.max);
        s->SetSlideSteps(c.steps);
        s->SetDecimal(c.decimals);
        s->SetFixedDecimal(c.fixed);
        SetSettingsDecimalSeparator(c.separator);
        Press(s, c.at);
        Release(s, c.at);
        frames += c.frame;
        Expect(frames);
    }
}

TEST_F(BmpInstruments, SliderStopsAndLayout)
{
    auto *s = New<TDWBmpSlider>("TDWBmpSlider");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->size(), QSize(72, 231));
    EXPECT_EQ(s->Overlay->geometry(), QRect(6, 6, 60, 219));
    EXPECT_EQ(s->Pic(TDWBmpSlider::Handle).Image->geometry(), QRect(21, 189 - 35, 30, 71));

    // Both end offsets move their stop toward the greater value.
    s->SetEndOffset1(10);
    s->SetEndOffset2(10);
    EXPECT_EQ(s->TrackEnd, 179);
    EXPECT_EQ(s->TrackStart, 31);
    s->SetOrientation(0);
    EXPECT_EQ(s->TrackStart, 6 + 15 + 10);
    EXPECT_EQ(s->TrackEnd, 6 + 15 + 60 - 30 + 10);
    s->SetAxialOffset(4);
    EXPECT_EQ(s->Pic(TDWBmpSlider::Handle).Image->y(), 4 + 6 + 109 - 35);

    // Stops that meet still leave one pixel of travel; offsets are bounded.
    s->SetOrientation(1);
    s->SetEndOffset2(0);
    s->SetEndOffset1(148);
    EXPECT_EQ(s->TrackEnd, s->TrackStart + 1);
    s->SetEndOffset1(std::numeric_limits<int>::max());
    EXPECT_EQ(s->EndOffset1, 9000);

    // The size follows the bar picture, whatever sets it otherwise.
    s->SetFileImage(TDWBmpSlider::Bar, Png("bar.png", 100, 30, Qt::red));
    EXPECT_EQ(s->size(), QSize(112, 42));
    s->SetWidth(300);
    s->SetHeight(20);
    EXPECT_EQ(s->size(), QSize(112, 42));
    s->SetFrameWidth(2);
    EXPECT_EQ(s->size(), QSize(104, 34));
}

TEST_F(BmpInstruments, MarkedPicturesFollowTheFiles)
{
    auto *s = New<TDWBmpSlider>("TDWBmpSlider");
    ASSERT_NE(s, nullptr);
    QWidget *barMarked = s->Pic(TDWBmpSlider::BarMarked).Image;
    QWidget *handleMarked = s->Pic(TDWBmpSlider::HandleMarked).Image;
    EXPECT_TRUE(barMarked->isHidden());
    Hover(s, true);
    EXPECT_FALSE(barMarked->isHidden());
    EXPECT_FALSE(handleMarked->isHidden());
    Hover(s, false);
    EXPECT_TRUE(barMarked->isHidden());
    EXPECT_TRUE(handleMarked->isHidden());

    // An own bar and handle without marked files show no marked picture;
    // a file for one of them shows that one.
    s->SetFileImage(TDWBmpSlider::Bar, Png("bar.png", 60, 219, Qt::gray));
    s->SetFileImage(TDWBmpSlider::Handle, Png("knob.png", 30, 71, Qt::blue));
    Hover(s, true);
    EXPECT_TRUE(barMarked->isHidden());
    EXPECT_TRUE(handleMarked->isHidden());
    s->SetFileImage(TDWBmpSlider::HandleMarked, Png("knob2.png", 30, 71, Qt::cyan));
    EXPECT_TRUE(barMarked->isHidden());
    EXPECT_FALSE(handleMarked->isHidden());

    // The switch: position 0 with its own picture and no marked file.
    auto *w = New<TDWBmpSwitch>("TDWBmpSwitch");
    ASSERT_NE(w, nullptr);
    Hover(w, true);
    EXPECT_FALSE(w->Pic(TDWBmpSwitch::Pos0Marked).Image->isHidden());
    w->SetFileImage(TDWBmpSwitch::Pos0, Png("off.png", 40, 100, Qt::gray));
    EXPECT_EQ(w->size(), QSize(52, 112));
    EXPECT_TRUE(w->Pic(TDWBmpSwitch::Pos0Marked).Image->isHidden());
}

TEST_F(BmpInstruments, ZeroRangeAndNoStepsSendTheLowerEnd)
{
    LoadSectionsFromText("DWBmpSlider\nsource \"#5\"\nslideSteps 0\nminScale 7\nmaxScale 7\n",
                         FileSetList());
    auto *s = LastOnSheet<TDWBmpSlider>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->SlideSteps, 0);
    Connect();
    Press(s, {36, 47});
    Release(s, {36, 47});
    Press(s, {36, 47});
    Release(s, {-10, 47}); // outside: back to the value sent last
    EXPECT_DOUBLE_EQ(s->HandleFraction, 0);
    Expect("#5F7;#5F7;");
}

// ---- button ------------------------------------------------------------------------------

TEST_F(BmpInstruments, ButtonModesSendLikeTheButton)
{
    auto *b = New<TDWBmpButton>("TDWBmpButton");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->size(), QSize(98, 40));
    EXPECT_EQ(b->Overlay->text(), QStringLiteral("Taster"));
    Connect();
    Click(b);
    Expect("#5F1;");
    // Only the left button clicks.
    Click(b);
    Press(b, {20, 20}, Qt::RightButton);
    Release(b, {20, 20}, Qt::RightButton);
    Expect("#5F1;#5F1;");

    b->SetMode(TDWButton::bmDoubleNotify);
    Press(b, {20, 20});
    Expect("#5F1;#5F1;#5F1;");
    Release(b, {20, 20});
    Expect("#5F1;#5F1;#5F1;#5F0;");

    b->SetMode(TDWButton::bmFreeText);
    b->SetFreeText("abc");
    Click(b);
    // A release away from the button is no click.
    Press(b, {20, 20});
    Release(b, {200, 20});
    b->SetMode(TDWButton::bmFreeNumber);
    b->SetFreeNumber(2.5);
    Click(b);
    Expect("#5F1;#5F1;#5F1;#5F0;#5Sabc;#5F2.5;");
}

TEST_F(BmpInstruments, ButtonShowsPressedAndMarkedPictures)
{
    auto *b = New<TDWBmpButton>("TDWBmpButton");
    ASSERT_NE(b, nullptr);
    const QPoint at(5, 5); // inside the pictures, away from the caption
    EXPECT_EQ(InnerPixel(b, at), BuiltinPixel("DWBmpButtonUp", at));
    Hover(b, true);
    Press(b, {20, 20});
    EXPECT_EQ(InnerPixel(b, at), BuiltinPixel("DWBmpButtonDown", at));
    Release(b, {20, 20});
    EXPECT_EQ(InnerPixel(b, at), BuiltinPixel("DWBmpButtonOver", at));
    Hover(b, false);
    EXPECT_EQ(InnerPixel(b, at), BuiltinPixel("DWBmpButtonUp", at));

    // An own released picture without a pressed file stays when pressed.
    b->SetFileImage(TDWBmpButton::Up, Png("up.png", 120, 50, Qt::green));
    EXPECT_EQ(b->size(), QSize(132, 62));
    Hover(b, true);
    Press(b, {20, 20});
    EXPECT_EQ(InnerPixel(b, at), TColor(0x00FF00));
    Release(b, {20, 20});
}

// ---- switch ------------------------------------------------------------------------------

TEST_F(BmpInstruments, SwitchSendsEachNewPosition)
{
    auto *w = New<TDWBmpSwitch>("TDWBmpSwitch");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->size(), QSize(55, 88));
    Connect();
    Click(w);
    EXPECT_EQ(w->SwitchPosition, 1);
    EXPECT_FALSE(w->Pic(TDWBmpSwitch::Pos1).Image->isHidden());
    EXPECT_TRUE(w->Pic(TDWBmpSwitch::Pos0).Image->isHidden());
    Click(w);
    EXPECT_EQ(w->SwitchPosition, 0);
    w->SetMode(TDWBmpSwitch::smFreeText);
    w->SetFreeText("Pumpe");
    Click(w);
    Click(w);
    Expect("#5F1;#5F0;#5SPumpe1;#5SPumpe0;");

    // Two fast clicks are two flips.
    w->SetMode(TDWBmpSwitch::smFreeNumber);
    w->SetFreeNumber(2.5);
    SetSettingsDecimalSeparator(',');
    const QPoint p = QPoint(20, 20) - Inner;
    Mouse(w->Overlay, QEvent::MouseButtonPress, p);
    Mouse(w->Overlay, QEvent::MouseButtonRelease, p);
    Mouse(w->Overlay, QEvent::MouseButtonDblClick, p);
    Mouse(w->Overlay, QEvent::MouseButtonRelease, p);
    Expect("#5F1;#5F0;#5SPumpe1;#5SPumpe0;#5F2,51;#5F2,50;");
}

TEST_F(BmpInstruments, SwitchFlipsWhileDisconnectedAndSendsNothing)
{
    auto *w = New<TDWBmpSwitch>("TDWBmpSwitch");
    ASSERT_NE(w, nullptr);
    TDynaFunctionManager::CompileAndInit();
    Click(w);
    EXPECT_EQ(w->SwitchPosition, 1);
    EXPECT_FALSE(w->Pic(TDWBmpSwitch::Pos1).Image->isHidden());
    EXPECT_EQ(w->LastSendResult, SendResultNotSent);
    EXPECT_EQ(Terminal.SendQueue.PendingCount(), 0);
}

// ---- pictures from files -----------------------------------------------------------------

TEST_F(BmpInstruments, PictureFilesResolveAgainstTheProjectAndFailuresKeepTheDefault)
{
    auto *b = New<TDWBmpButton>("TDWBmpButton");
    ASSERT_NE(b, nullptr);
    const std::string up = Png("up.png", 100, 30, Qt::red);
    b->SetFileImage(TDWBmpButton::Up, up);
    EXPECT_EQ(b->size(), QSize(112, 42));
    EXPECT_EQ(b->GetFileImage(TDWBmpButton::Up), "up.png");

    WriteFile(Dir.filePath(QStringLiteral("junk.png")), "no picture");
    for (const std::string bad : {"missing.png", "junk.png"}) {
        SCOPED_TRACE(bad);
        b->SetFileImage(TDWBmpButton::Up, bad);
        EXPECT_TRUE(b->Pic(TDWBmpButton::Up).Slot.LoadFailed());
        EXPECT_EQ(b->size(), QSize(98, 40));
        EXPECT_EQ(b->GetFileImage(TDWBmpButton::Up), bad);
    }
}
