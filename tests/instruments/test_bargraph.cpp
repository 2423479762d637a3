// The bar graph: a new bar, the name line and the scale labels with the
// instrument growing and shrinking around the bar, the turn to horizontal,
// receiving by mode, its file section, and the bar sending the released step
// over a TCP client on loopback.

#include "instrument_test_support.h"

#include "elements/uDrawHelpers.h"
#include "elements/uDynaFunctionManager.h"
#include "files/uFileSet.h"
#include "instruments/display/gauge/uDWBargraph.h"

#include <QLabel>

#include <cmath>
#include <limits>

namespace
{

// Each test starts from one fresh bar made through the fixture's Make and held in B, with every
// property at its default; Peer exists only in tests that connect over TCP.
class Bargraph : public InstrumentFixture
{
protected:
    TDWBargraph *B = nullptr;
    std::unique_ptr<TcpPeer> Peer;

    void SetUp() override
    {
        InstrumentFixture::SetUp();
        B = Make<TDWBargraph>("TDWBargraph");
        // An assertion in SetUp ends the test at once, so no test body runs with a null B.
        ASSERT_NE(B, nullptr);
    }
    // The TCP peer is released only after the base fixture's teardown has run.
    void TearDown() override
    {
        InstrumentFixture::TearDown();
        Peer.reset();
    }
    // isHidden reads the widget's own hidden flag; isVisible would also need every parent shown,
    // which these instruments need not be.
    static bool Shown(const QWidget *w) { return !w->isHidden(); }
    // A press and release on the vertical bar at the fraction p.
    void ReleaseAt(double p)
    {
        TBargraph *s = B->Painter;
        // The vertical bar puts fraction 0 at ScaleEnd, the bottom, and 1 at ScaleStart, the top.
        // With ScaleStart 5 and ScaleEnd 85, p = 0.5 gives y = 85 - 40 = 45; lround keeps the
        // pixel as close to p as it can be.
        const int y = s->ScaleEnd() - int(std::lround(p * (s->ScaleEnd() - s->ScaleStart())));
        // x = 10 lies inside the 38-pixel-wide bar.
        Mouse(s, QEvent::MouseButtonPress, {10, y});
        Mouse(s, QEvent::MouseButtonRelease, {10, y});
    }
};

} // namespace

TEST_F(Bargraph, NewBar)
{
    // The type number, type names and input kinds are what the file section and the output part
    // are looked up by.
    EXPECT_EQ(B->TypeNumber, 13);
    EXPECT_EQ(B->TypeName, "DWBarGraph");
    EXPECT_EQ(B->InputKind, ikExpression);
    EXPECT_EQ(B->size(), QSize(50, 100));
    EXPECT_EQ(B->GetBckGndColor(), 0xA6A6A6u);
    EXPECT_EQ(B->OutputPart->TypeName, "DWBarGraphOut");
    EXPECT_EQ(B->OutputPart->InputKind, ikOutputChannel);
    EXPECT_TRUE(B->OutputPart->Embedded);
    EXPECT_EQ(B->Mode(), TDWGauge::gmInOut);
    // showName, showSource and showMarks start false, so all three labels start hidden.
    for (QLabel *l : {B->NameLabel, B->MinLabel, B->MaxLabel})
        EXPECT_FALSE(Shown(l));
    // A vertical bar of 10 light-grey steps on dark grey.
    EXPECT_EQ(B->Painter->geometry(), QRect(6, 6, 38, 88));
    // Render draws into Bitmap, which the pixel checks read directly. Pixel (0,0) has the scale
    // background colour.
    B->Painter->Render();
    const QImage &img = B->Painter->Bitmap;
    EXPECT_EQ(PixelAt(img, 0, 0), 0x707070u);
    int steps = 0;
    // Column 19 is the middle of the 38-pixel bar. Only rows where the step colour starts below
    // another colour are counted, so each step counts once, however many rows tall it is.
    for (int y = 1; y < img.height(); ++y)
        if (PixelAt(img, 19, y) == 0xE9E9E9 && PixelAt(img, 19, y - 1) != 0xE9E9E9)
            ++steps;
    EXPECT_EQ(steps, 10);
}

TEST_F(Bargraph, NameLineGrowsAndShrinksTheInstrument)
{
    B->SetDenom("Pegel");
    B->SetSource("#3");
    // Showing the name grows the instrument by exactly one text line of the label's font. It
    // pushes the bar down by that line plus a 5-pixel gap.
    const int line = GetTextHeight(B->NameLabel->font());
    B->SetShowName(true);
    EXPECT_EQ(B->height(), 100 + line);
    EXPECT_TRUE(Shown(B->NameLabel));
    EXPECT_EQ(B->NameLabel->text(), QStringLiteral("Pegel"));
    EXPECT_EQ(B->Painter->y(), 6 + line + 5);
    // The second flag changes the text only.
    B->SetShowSource(true);
    EXPECT_EQ(B->height(), 100 + line);
    // The label joins the name, a space, "=" and the source.
    EXPECT_EQ(B->NameLabel->text(), QStringLiteral("Pegel =#3"));
    B->SetShowName(false);
    // With only the source flag left, the leading space and "=" remain, and the label keeps its
    // room.
    EXPECT_EQ(B->NameLabel->text(), QStringLiteral(" =#3"));
    // The second call changes no flag, so it must not shrink the instrument again. The one shrink
    // comes when the last flag goes off at the next call.
    B->SetShowName(false); // no change, no shrinking
    B->SetShowSource(false);
    EXPECT_EQ(B->height(), 100);
    EXPECT_FALSE(Shown(B->NameLabel));
    // With both flags off, the bar is back at its first place and size.
    EXPECT_EQ(B->Painter->geometry(), QRect(6, 6, 38, 88));
}

TEST_F(Bargraph, ScaleLabels)
{
    B->SetShowMarks(true);
    // In vertical layout the labels widen the instrument by MarksWidth, while the bar keeps its 38
    // pixels.
    EXPECT_EQ(B->width(), 50 + B->MarksWidth);
    EXPECT_EQ(B->Painter->width(), 38);
    EXPECT_TRUE(Shown(B->MinLabel));
    EXPECT_TRUE(Shown(B->MaxLabel));
    EXPECT_EQ(B->MinLabel->text(), QStringLiteral("0"));
    EXPECT_EQ(B->MaxLabel->text(), QStringLiteral("100"));
    // "0" near the bottom, "100" near the top, right of the bar.
    EXPECT_GT(B->MinLabel->y(), B->height() / 2);
    EXPECT_LT(B->MaxLabel->y(), B->height() / 2);
    // 38 + 6 + 2 is the bar width, then the frame, then a 2-pixel gap.
    EXPECT_EQ(B->MinLabel->x(), 38 + 6 + 2);
    B->SetUnit("%");
    B->SetShowUnit(true);
    EXPECT_EQ(B->MinLabel->text(), QStringLiteral("0%"));
    EXPECT_EQ(B->MaxLabel->text(), QStringLiteral("100%"));
    B->SetMaxScale(2.5);
    // The label prints the scale without trailing zeros, followed by the unit.
    EXPECT_EQ(B->MaxLabel->text(), QStringLiteral("2.5%"));

    // Too short a bar keeps only the minimum label.
    B->SetHeight(30);
    EXPECT_TRUE(Shown(B->MinLabel));
    EXPECT_FALSE(Shown(B->MaxLabel));

    // Horizontal: below the bar; the maximum only where both fit side by side.
    B->SetHeight(100);
    B->SetOrientation(0);
    B->SetWidth(200);
    // Turned horizontal, the labels sit right under the bar.
    EXPECT_EQ(B->MinLabel->y(), B->Painter->y() + B->Painter->height());
    EXPECT_TRUE(Shown(B->MaxLabel));
    // The maximum label ends at the width minus the 6-pixel frame and the 5-pixel clearance.
    EXPECT_EQ(B->MaxLabel->x() + B->MaxLabel->width(), 200 - 6 - 5);
    B->SetWidth(30);
    EXPECT_FALSE(Shown(B->MaxLabel));

    // Off: the instrument gives the room back.
    B->SetWidth(200);
    // The height is taken at width 200 in horizontal layout. Here the labels cost MarkHeight in
    // height, not MarksWidth in width.
    const int h = B->height();
    B->SetShowMarks(false);
    EXPECT_EQ(B->height(), h - B->MarkHeight);
    EXPECT_FALSE(Shown(B->MinLabel));
    EXPECT_FALSE(Shown(B->MaxLabel));
}

TEST_F(Bargraph, TurningKeepsTheBarSize)
{
    // Turning swaps width and height of both the instrument and the bar. Setting the orientation
    // it already has swaps nothing.
    const QSize bar = B->Painter->size();
    B->SetOrientation(0);
    EXPECT_FALSE(B->Painter->Vertical);
    EXPECT_EQ(B->size(), QSize(100, 50));
    EXPECT_EQ(B->Painter->size(), bar.transposed());
    B->SetOrientation(0);
    EXPECT_EQ(B->size(), QSize(100, 50));
    B->SetOrientation(1);
    EXPECT_EQ(B->size(), QSize(50, 100));
    EXPECT_EQ(B->Painter->size(), bar);
}

TEST_F(Bargraph, ReceivingByMode)
{
    // A received value moves the bar only at Refresh. Position is (value - min) / (max - min) = 30
    // / 100 = 0.3.
    B->ReceiveValue(30);
    B->Refresh();
    EXPECT_DOUBLE_EQ(B->Painter->Position, 0.3);
    // Mode out ignores received numbers.
    B->SetMode(TDWGauge::gmOut);
    B->ReceiveValue(80);
    // Out mode neither stores the 80 nor moves the bar.
    EXPECT_EQ(B->GetValue(), 30);
    B->Refresh();
    EXPECT_DOUBLE_EQ(B->Painter->Position, 0.3);
    // Mode in: the bar follows; NaN and an empty range stand at the start.
    B->SetMode(TDWGauge::gmIn);
    B->ReceiveValue(std::numeric_limits<double>::quiet_NaN());
    B->Refresh();
    EXPECT_EQ(B->Painter->Position, 0);
    // Min and max are both 100, so the range is empty. The bar stands at 0 instead of dividing by
    // zero.
    B->SetMinScale(100);
    B->ReceiveValue(100);
    B->Refresh();
    EXPECT_EQ(B->Painter->Position, 0);
    B->SetMinScale(0);
    B->ReceiveValue(70);
    B->Refresh();
    // ResetToInit clears both the value and the bar without a Refresh.
    B->ResetToInit();
    EXPECT_EQ(B->GetValue(), 0);
    EXPECT_EQ(B->Painter->Position, 0);
}

TEST_F(Bargraph, BarSendsTheReleasedStep)
{
    // Frames read channel, "F", the value, then ";". ExpectTcpReceived compares the whole stream
    // received so far.
    B->SetOutSource("#7");
    Peer = std::make_unique<TcpPeer>();
    CompileAndConnectTcp(*Peer);
    ASSERT_TRUE(B->OutputPart->CompiledOk);

    ReleaseAt(0.5);
    ExpectTcpReceived(*Peer, "#7F50;");
    // A release at 0.38 is sent as the step value 40, not as 38; each of the 10 steps spans 10
    // over 0..100.
    ReleaseAt(0.38);
    ExpectTcpReceived(*Peer, "#7F50;#7F40;");
    EXPECT_EQ(B->LastSendResult, SendResultAccepted);
    // Mode inOut keeps the bar at the sent step, also over a refresh.
    EXPECT_EQ(B->GetValue(), 40);
    EXPECT_DOUBLE_EQ(B->Painter->Position, 0.4);
    B->Refresh();
    EXPECT_DOUBLE_EQ(B->Painter->Position, 0.4);

    // Mode in sends nothing and the bar does not move.
    B->SetMode(TDWGauge::gmIn);
    ReleaseAt(0.9);
    EXPECT_DOUBLE_EQ(B->Painter->Position, 0.4);
    ExpectTcpReceived(*Peer, "#7F50;#7F40;");
}

TEST_F(Bargraph, ReleaseWithoutConnectionKeepsTheBar)
{
    B->SetOutSource("#7");
    // The functions are compiled, but no connection is made.
    TDynaFunctionManager::CompileAndInit();
    ReleaseAt(0.7);
    EXPECT_EQ(B->LastSendResult, SendResultNotSent);
    // A send that fails still leaves the bar at the released step.
    EXPECT_EQ(B->GetValue(), 70);
    EXPECT_DOUBLE_EQ(B->Painter->Position, 0.7);
}

// ---- section ----------------------------------------------------------------------------

namespace
{

// These are the exact bytes a fresh bar writes, in the file set's key order, with colours as "$"
// and eight hex digits.
const char *const Defaults =
    "DWBarGraph\ndisabled false\ndenom \"\"\ninSource \"\"\noutSource \"\"\nunit \"\"\n"
    "showName false\nshowSource false\nshowUnit false\nmode inOut\norientation vert\n"
    "showMarks false\nposition x=0 y=0\nsize x=50 y=100\nminScale 0\nmaxScale 100\n"
    "stepQty 10\nstepClearance 2\nclearance x=5 y=5\neffectA true\neffectB false\n"
    "bckGndColor $00A6A6A6\nscaleBckGndColor $00707070\nlightColor $000080FF\n"
    "darkColor $00E9E9E9\nframeColor $00C0C0C0\nframewidth 6\nshowAnim true\n";

// Every key differs from its default, so writing back the loaded bar proves that each key is read
// and written.
const char *const Custom =
    "DWBarGraph\ndisabled true\ndenom \"Tank\"\ninSource \"#3/2\"\noutSource \"#7\"\n"
    "unit \"l\"\nshowName true\nshowSource true\nshowUnit true\nmode out\n"
    "orientation horz\nshowMarks true\nposition x=15 y=25\nsize x=240 y=70\n"
    "minScale -50\nmaxScale 50\nstepQty 20\nstepClearance 1\nclearance x=3 y=4\n"
    "effectA false\neffectB true\nbckGndColor $00010203\nscaleBckGndColor $00040506\n"
    "lightColor $00070809\ndarkColor $000A0B0C\nframeColor $000D0E0F\nframewidth 2\n"
    "showAnim false\n";

} // namespace

TEST_F(Bargraph, SectionRoundTripAndDuplicate)
{
    EXPECT_EQ(SectionText(*B->FileSet, B), Defaults);
    // Loading appends a new bar to the sheet; LastOnSheet returns it, and it is not B.
    LoadSectionsFromText(Custom, FileSetList());
    auto *loaded = LastOnSheet<TDWBargraph>();
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded, B);
    EXPECT_EQ(SectionText(*loaded->FileSet, loaded), Custom);
    EXPECT_EQ(loaded->Source, "#3/2");
    EXPECT_EQ(loaded->OutputPart->Source, "#7");

    // The duplicate starts at (0,0) rather than at the loaded position. It keeps the size, the
    // orientation and the output source.
    auto *copy = dynamic_cast<TDWBargraph *>(loaded->Duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    EXPECT_EQ(copy->size(), QSize(240, 70));
    EXPECT_FALSE(copy->Painter->Vertical);
    EXPECT_EQ(copy->OutputPart->Source, "#7");
}

TEST_F(Bargraph, SectionWithCountsOutOfRangeLoads)
{
    // Out-of-range values are clamped on load: stepQty 0 to 1, stepClearance -4 to 0, clearance x
    // -9 to 0, and y to MaxClearance. An unknown orientation word gives vertical.
    LoadSectionsFromText("DWBarGraph\nstepQty 0\nstepClearance -4\nclearance x=-9 y=99999\n"
                         "orientation diagonal\n",
                         FileSetList());
    auto *b = LastOnSheet<TDWBargraph>();
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b, B);
    EXPECT_EQ(b->GetStepQty(), 1);
    EXPECT_EQ(b->GetStepClearance(), 0);
    EXPECT_EQ(b->GetMarginX(), 0);
    EXPECT_EQ(b->GetMarginY(), TBargraph::MaxClearance);
    EXPECT_TRUE(b->Painter->Vertical);
    // Render must finish with the clamped values.
    b->Painter->Render();

    // A count far beyond any bar is bounded (no endless drawing loop).
    LoadSectionsFromText("DWBarGraph\nstepQty 2147483647\nstepClearance 2147483647\n",
                         FileSetList());
    b = LastOnSheet<TDWBargraph>();
    EXPECT_EQ(b->GetStepQty(), TBargraph::MaxStepQty);
    EXPECT_EQ(b->GetStepClearance(), TBargraph::MaxClearance);
    b->Painter->Render();
}
