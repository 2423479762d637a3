// The analog display: its text lines and value texts, the scale labels and
// the rule that hides crowding ones, the scale keeping its size while lines
// come and go, the turn to vertical, the compile-state marks of its modes,
// its file section (counts of 0, below 0 and far beyond the scale's pixels come
// back from a project file as written), spacing 0 on screen, and the slider
// sending over a TCP client on loopback, with 0 and negative slide steps.

#include "instrument_test_support.h"
#include "test_hostile_text.h"
#include "test_project_round_trip.h"

#include "elements/uDrawHelpers.h"
#include "elements/uDynaFunctionManager.h"
#include "files/uFileLoad.h"
#include "files/uFileSet.h"
#include "instruments/display/gauge/uDWAnalogDisp.h"

#include <QLabel>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

namespace
{

class AnalogDisp : public InstrumentFixture
{
protected:
    TDWAnalogDisp *A = nullptr;
    std::unique_ptr<TcpPeer> Peer;

    void SetUp() override
    {
        InstrumentFixture::SetUp();
        A = Make<TDWAnalogDisp>("TDWAnalogDisp");
        ASSERT_NE(A, nullptr);
    }
    void TearDown() override
    {
        InstrumentFixture::TearDown();
        Peer.reset();
    }
    static bool Shown(const QWidget *w) { return !w->isHidden(); }
    // The texts of the shown mark labels, left to right or bottom to top.
    std::vector<std::string> ShownMarks() const
    {
        std::vector<std::string> t;
        for (QLabel *l : A->MarkLabels)
            if (Shown(l))
                t.push_back(l->text().toStdString());
        return t;
    }
    // A click on the scale at the fraction p of its length.
    void ReleaseAt(double p, int y = 10)
    {
        TAnalogDisp *s = A->Painter;
        const int x = s->ScaleStart() + int(std::lround(p * (s->ScaleEnd() - s->ScaleStart())));
        Mouse(s, QEvent::MouseButtonPress, {x, y});
        Mouse(s, QEvent::MouseButtonRelease, {x, y});
    }
};

} // namespace

TEST_F(AnalogDisp, NewInstrument)
{
    EXPECT_EQ(A->TypeNumber, 1);
    EXPECT_EQ(A->TypeName, "DWAnalogDisp");
    EXPECT_EQ(A->InputKind, ikExpression);
    EXPECT_EQ(A->size(), QSize(200, 40));
    EXPECT_EQ(A->GetBckGndColor(), 0xF0F0F0u);
    EXPECT_TRUE(A->WantsRefresh);
    ASSERT_NE(A->OutputPart, nullptr);
    EXPECT_EQ(A->OutputPart->TypeName, "DWAnalogOut");
    EXPECT_EQ(A->OutputPart->InputKind, ikOutputChannel);
    EXPECT_TRUE(A->OutputPart->Embedded);
    EXPECT_FALSE(Shown(A->OutputPart));
    // No text lines, no labels; the scale fills the frame, the needle at its
    // start.
    for (QLabel *l : {A->NameLine, A->OutLine, A->InValueLabel, A->OutValueLabel})
        EXPECT_FALSE(Shown(l));
    EXPECT_TRUE(ShownMarks().empty());
    EXPECT_EQ(A->MarkLabels.size(), 5u);
    EXPECT_EQ(A->Painter->geometry(), QRect(6, 6, 188, 28));
    EXPECT_EQ(A->Painter->NeedlePosition, 0);
    EXPECT_EQ(A->Painter->Mode, TGaugePainter::gmIn);
}

TEST_F(AnalogDisp, LineAndValueTexts)
{
    A->SetDenom("Druck");
    A->SetSource("#5");
    A->SetOutDenom("Soll");
    A->SetOutSource("#6");
    A->SetUnit("bar");
    const struct {
        int mode;
        bool name, source, unit, numeric;
        const char *line;    // NameLine, empty when hidden
        const char *outLine; // OutLine, empty when hidden
    } cases[] = {
        {0, true, false, false, true, "Druck=", ""},
        {0, true, false, true, false, "Druck in bar", ""},
        {0, true, false, true, true, "Druck=", ""},
        {0, true, true, false, false, "Druck=#5", ""},
        {0, false, true, false, true, "=#5=", ""},
        {1, true, true, false, false, "", "Soll->#6"},
        {1, false, false, true, false, "", " in bar"},
        {2, true, true, false, true, "Druck=#5=", "Soll->#6="},
        // In mode inOut the unit alone does not bring the output line.
        {2, false, false, true, false, " in bar", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line + std::string("|") + c.outLine);
        A->SetMode(c.mode);
        A->SetShowName(c.name);
        A->SetShowOutName(c.name);
        A->SetShowSource(c.source);
        A->SetShowOutSource(c.source);
        A->SetShowUnit(c.unit);
        A->SetShowNumeric(c.numeric);
        EXPECT_EQ(Shown(A->NameLine) ? A->NameLine->text().toStdString() : "", c.line);
        EXPECT_EQ(Shown(A->OutLine) ? A->OutLine->text().toStdString() : "", c.outLine);
        EXPECT_EQ(Shown(A->InValueLabel), c.numeric && c.mode != 1);
        EXPECT_EQ(Shown(A->OutValueLabel), c.numeric && c.mode != 0);
    }

    // The value text: "0" before a number arrived, the unit right after the
    // number, decimals cut and never rounded.
    A->SetMode(0);
    A->SetShowUnit(true);
    A->SetShowNumeric(true);
    EXPECT_EQ(A->InValueLabel->text(), QStringLiteral("0bar"));
    A->SetDecimal(2);
    A->ReceiveValue(12.3456);
    A->Refresh();
    EXPECT_EQ(A->InValueLabel->text(), QStringLiteral("12.34bar"));
    A->SetFixedDecimal(true);
    A->SetDecimal(40); // clamped to 20
    EXPECT_EQ(A->Decimal, 20);
    A->SetDecimal(3);
    A->ReceiveValue(7);
    A->Refresh();
    EXPECT_EQ(A->InValueLabel->text(), QStringLiteral("7.000bar"));
    // The value text stands right of the line, which is cut to the frame.
    EXPECT_EQ(A->InValueLabel->x(), A->NameLine->x() + A->NameLine->width());
    A->SetDenom(std::string(32, 'W'));
    EXPECT_LE(A->NameLine->width(), 200 - 2 * 6 - 5);
}

TEST_F(AnalogDisp, MarkLabelsHideWhatWouldCrowd)
{
    A->SetScaleLabeling(true);
    EXPECT_GT(A->MarkLabelHeight, 0);
    A->SetWidth(800);
    EXPECT_EQ(ShownMarks(), (std::vector<std::string>{"0", "25", "50", "75", "100"}));

    // Over every width the first label is "0", the last shown one "100" (the
    // end value wins over its neighbour), shown labels never touch, and the
    // patterns of a wide scale, of every other division, of a crowded end
    // and of a scale too short for a second label all appear.
    using Marks = std::vector<std::string>;
    const Marks all{"0", "25", "50", "75", "100"}, half{"0", "50", "100"}, ends{"0", "100"},
        start{"0"};
    std::set<Marks> seen;
    for (int w = 800; w >= 20; --w) {
        A->SetWidth(w);
        const Marks m = ShownMarks();
        ASSERT_FALSE(m.empty()) << w;
        EXPECT_EQ(m.front(), "0") << w;
        EXPECT_TRUE(m.size() == 1 || m.back() == "100") << w << ::testing::PrintToString(m);
        int lastRight = std::numeric_limits<int>::min();
        for (QLabel *l : A->MarkLabels)
            if (Shown(l)) {
                EXPECT_LT(lastRight, l->x()) << w << " " << l->text().toStdString();
                lastRight = l->x() + l->width();
            }
        seen.insert(m);
    }
    for (const Marks &m : {all, half, ends, start})
        EXPECT_TRUE(seen.count(m)) << ::testing::PrintToString(m);

    // Labels sit below a horizontal scale and right of a vertical one.
    A->SetWidth(400);
    EXPECT_EQ(A->MarkLabels[0]->y(), A->Painter->y() + A->Painter->height());
    A->SetOrientation(1);
    A->SetHeight(400);
    EXPECT_EQ(ShownMarks(), all);
    EXPECT_EQ(A->MarkLabels[0]->x(), A->Painter->width() + 6 + 2);
    EXPECT_GT(A->MarkLabels[0]->y(), A->MarkLabels[4]->y());

    // A new spacing gives spacing + 1 labels. Spacing 0 has no division:
    // only the minScale label; a negative spacing is kept as set and laid
    // out as 0.
    A->SetSpacing(10);
    EXPECT_EQ(A->MarkLabels.size(), 11u);
    for (int none : {0, -3}) {
        A->SetSpacing(none);
        EXPECT_EQ(A->GetSpacing(), none);
        EXPECT_EQ(A->MarkLabels.size(), 1u);
        EXPECT_EQ(ShownMarks(), (Marks{"0"}));
    }
    // Off: no label shows.
    A->SetScaleLabeling(false);
    EXPECT_TRUE(ShownMarks().empty());
}

TEST_F(AnalogDisp, ScaleKeepsItsSizeWhileLinesComeAndGo)
{
    const QSize scale = A->Painter->size();
    A->SetShowName(true);
    EXPECT_EQ(A->Painter->size(), scale);
    const int line = GetTextHeight(A->NameLine->font());
    EXPECT_EQ(A->height(), 40 + line + 5);
    A->SetMode(2);
    A->SetShowNumeric(true);
    EXPECT_EQ(A->Painter->size(), scale);
    EXPECT_EQ(A->height(), 40 + 2 * line + 5);
    A->SetScaleLabeling(true);
    EXPECT_EQ(A->Painter->size(), scale);
    A->SetScaleLabeling(false);
    A->SetShowNumeric(false);
    A->SetShowName(false);
    EXPECT_EQ(A->size(), QSize(200, 40));
    EXPECT_EQ(A->Painter->size(), scale);

    // While a project loads the instrument keeps its size.
    ProjectLoading = true;
    A->SetShowName(true);
    ProjectLoading = false;
    EXPECT_EQ(A->size(), QSize(200, 40));
    EXPECT_LT(A->Painter->height(), scale.height());
}

TEST_F(AnalogDisp, TurningToVerticalKeepsTheScaleTurned)
{
    A->SetOrientation(1);
    EXPECT_TRUE(A->Painter->Vertical);
    EXPECT_EQ(A->size(), QSize(40, 200));
    EXPECT_EQ(A->Painter->size(), QSize(28, 188));
    EXPECT_EQ(A->Painter->ScaleStart(), 188 / 8);
    // The same orientation again changes nothing; back turns it back.
    A->SetOrientation(1);
    EXPECT_EQ(A->size(), QSize(40, 200));
    A->SetShowName(true);
    A->SetScaleLabeling(true);
    const QSize turned = A->Painter->size();
    A->SetOrientation(0);
    EXPECT_EQ(A->Painter->size(), turned.transposed());
}

TEST_F(AnalogDisp, NeedleFollowsTheRefreshedValue)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double min, max, value, needle;
    } cases[] = {{0, 100, 50, 0.5},  {0, 100, 150, 1}, {0, 100, -5, 0},
                 {-10, 10, 5, 0.75}, {0, 100, nan, 0}, {0, 100, inf, 0},
                 {0, 100, -inf, 0},  {5, 5, 5, 0},     {5, 5, 7, 0}};
    for (const auto &c : cases) {
        A->SetMinScale(c.min);
        A->SetMaxScale(c.max);
        A->Painter->SetNeedlePosition(0.3);
        A->ReceiveValue(c.value);
        A->Refresh();
        EXPECT_DOUBLE_EQ(A->Painter->NeedlePosition, c.needle) << c.value;
    }
    // Reset moves the needle back to the start (value 0).
    A->SetMinScale(0);
    A->SetMaxScale(100);
    A->ReceiveValue(50);
    A->Refresh();
    A->ResetToInit();
    EXPECT_EQ(A->GetValue(), 0);
    EXPECT_EQ(A->Painter->NeedlePosition, 0);
}

TEST_F(AnalogDisp, CompileStateByMode)
{
    const struct {
        int mode;
        const char *in, *out;
        TColor colour;
    } cases[] = {
        {0, "#5", "", clCompiledOk},      {0, "", "#6", clCompileNone},
        {0, "#5+", "#6", clCompileError}, {1, "#5", "", clCompileNone},
        {1, "", "#6", clCompiledOk},      {1, "", "#6+1", clCompileError},
        {2, "", "", clCompileNone},       {2, "#5", "", clCompiledOk},
        {2, "", "#6", clCompiledOk},      {2, "#5", "#6", clCompiledOk},
        {2, "#5+", "#6", clCompileError}, {2, "#5", "x", clCompileError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.in + " " + c.out);
        A->SetMode(c.mode);
        A->SetSource(c.in);
        A->SetOutSource(c.out);
        A->SetDisabled(false);
        TDynaFunctionManager::CompileAndInit();
        A->ShowCompileState();
        EXPECT_EQ(A->FrameShape->PenColor(), c.colour);
        A->SetDisabled(true);
        A->ShowCompileState();
        EXPECT_EQ(A->FrameShape->PenColor(), clCompileNone);
    }
}

TEST_F(AnalogDisp, SliderSendsTheReleasedStep)
{
    A->SetMode(1);
    A->SetOutSource("#6");
    A->SetShowNumeric(true);
    Peer = std::make_unique<TcpPeer>();
    CompileAndConnectTcp(*Peer);
    ASSERT_TRUE(A->OutputPart->CompiledOk);

    // 20 steps: the middle sends 50, a little right of it rounds to 55.
    ReleaseAt(0.5);
    ExpectTcpReceived(*Peer, "#6F50;");
    EXPECT_EQ(A->LastSendResult, SendResultAccepted);
    EXPECT_EQ(A->OutputPart->GetValue(), 50);
    EXPECT_EQ(A->OutValueLabel->text(), QStringLiteral("50"));
    ReleaseAt(0.53);
    ExpectTcpReceived(*Peer, "#6F50;#6F55;");
    EXPECT_DOUBLE_EQ(A->Painter->Position, 0.55);

    // A drag out of the band and a release there sends nothing; the knob
    // returns to the value sent last.
    TAnalogDisp *s = A->Painter;
    Mouse(s, QEvent::MouseButtonPress, {s->ScaleStart() + 10, 10});
    EXPECT_LT(s->Position, 0.1);
    Mouse(s, QEvent::MouseMove, {s->ScaleStart() + 10, -8});
    EXPECT_DOUBLE_EQ(s->Position, 0.55);
    Mouse(s, QEvent::MouseButtonRelease, {s->ScaleStart() + 10, s->height() + 3});
    EXPECT_DOUBLE_EQ(s->Position, 0.55);
    ExpectTcpReceived(*Peer, "#6F50;#6F55;");

    // An empty range sends its one value.
    A->SetMinScale(5);
    A->SetMaxScale(5);
    ReleaseAt(0.8);
    ExpectTcpReceived(*Peer, "#6F50;#6F55;#6F5;");

    // Mode in: the scale ignores the mouse.
    A->SetMode(0);
    ReleaseAt(0.2);
    ExpectTcpReceived(*Peer, "#6F50;#6F55;#6F5;");
}

TEST_F(AnalogDisp, ReleaseWithoutConnectionOrCompiledOutput)
{
    A->SetMode(2);
    A->SetOutSource("#6");
    TDynaFunctionManager::CompileAndInit();
    ReleaseAt(0.25);
    EXPECT_EQ(A->LastSendResult, SendResultNotSent);
    EXPECT_EQ(A->OutputPart->GetValue(), 25);
    A->SetOutSource("#6+1");
    Peer = std::make_unique<TcpPeer>();
    CompileAndConnectTcp(*Peer);
    ReleaseAt(0.75);
    EXPECT_EQ(A->LastSendResult, SendResultNotCompiled);
    EXPECT_EQ(A->OutputPart->GetValue(), 75);
    ExpectTcpReceived(*Peer, "");
}

// ---- section ----------------------------------------------------------------------------

namespace
{

const char *const Defaults =
    "DWANALOGDISP\ndisabled false\ndenom \"\"\noutDenom \"\"\nsource \"\"\noutSource \"\"\n"
    "unit \"\"\nshowName false\nshowOutName false\nshowSource false\nshowOutSource false\n"
    "showUnit false\nmode in\norientation horz\nshowNumeric false\nscaleLabeling false\n"
    "position x=0 y=0\nsize x=200 y=40\ndecimal 2\nfixedDecimal false\nminScale 0\n"
    "maxScale 100\nspacing 4\nsubspacing 5\nthickness 3\nsubThickness 2\nslideSpacing 20\n"
    "font name=\"default\" size=0 color=$20000000\nbckGndColor $00F0F0F0\n"
    "scaleBckGndColor $00FFFFFF\nneedleColor $000000FF\nscaleColor $00000000\n"
    "frameColor $00C0C0C0\nframewidth 6\nshowAnim true\n";

const char *const Custom =
    "DWANALOGDISP\ndisabled true\ndenom \"Druck\"\noutDenom \"Soll\"\nsource \"#5*2\"\n"
    "outSource \"#6\"\nunit \"bar\"\nshowName true\nshowOutName true\nshowSource true\n"
    "showOutSource true\nshowUnit true\nmode inOut\norientation vert\nshowNumeric true\n"
    "scaleLabeling true\nposition x=15 y=25\nsize x=90 y=260\ndecimal 4\nfixedDecimal true\n"
    "minScale -2,5\nmaxScale 7,5\nspacing 5\nsubspacing 2\nthickness 1,5\nsubThickness 4\n"
    "slideSpacing 50\nfont name=\"Arial\" size=9 color=$00112233 style=bold\n"
    "bckGndColor $00010203\nscaleBckGndColor $00040506\nneedleColor $00070809\n"
    "scaleColor $000A0B0C\nframeColor $000D0E0F\nframewidth 3\nshowAnim false\n";

} // namespace

TEST_F(AnalogDisp, SectionRoundTripAndDuplicate)
{
    EXPECT_EQ(SectionText(*A->FileSet, A), Defaults);
    LoadSectionsFromText(Custom, FileSetList());
    auto *loaded = LastOnSheet<TDWAnalogDisp>();
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded, A);
    EXPECT_EQ(SectionText(*loaded->FileSet, loaded), Custom);
    EXPECT_EQ(loaded->OutputPart->Source, "#6");
    EXPECT_EQ(loaded->MarkLabels.size(), 6u);

    auto *copy = dynamic_cast<TDWAnalogDisp *>(loaded->Duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    EXPECT_EQ(copy->size(), QSize(90, 260));
    EXPECT_NE(copy->OutputPart, loaded->OutputPart);
    EXPECT_EQ(copy->OutputPart->Denom, "Soll");
}

TEST_F(AnalogDisp, LabelsStandAtEveryDivisionTheScaleCanShow)
{
    // 1500 divisions on a 1200-pixel display: more divisions than the
    // scale has pixels. Each label shows the value of the first division
    // on its pixel, centred on that pixel; "0" and "1500" stand at the ends;
    // there is at most one label per pixel, also for millions of divisions.
    A->SetScaleLabeling(true);
    A->SetMaxScale(1500);
    A->SetWidth(1200);
    const TAnalogDisp *s = A->Painter;
    const int origin = s->x() + s->ScaleStart(), span = s->ScaleEnd() - s->ScaleStart();
    for (const int spacing : {1500, 5000000}) {
        SCOPED_TRACE(spacing);
        A->SetSpacing(spacing);
        ASSERT_LT(span, spacing);
        EXPECT_LE(A->MarkLabels.size(), std::size_t(span) + 1);
        const std::vector<std::string> marks = ShownMarks();
        ASSERT_GT(marks.size(), 10u);
        EXPECT_EQ(marks.front(), "0");
        EXPECT_EQ(marks.back(), "1500");
    }
    A->SetSpacing(1500);
    for (QLabel *l : A->MarkLabels) {
        if (!Shown(l))
            continue;
        SCOPED_TRACE(l->text().toStdString());
        const std::int64_t division = std::stoll(l->text().toStdString());
        const std::int64_t at = l->x() + l->width() / 2 - origin;
        EXPECT_EQ(division * span / 1500, at);
        if (division > 0) {
            EXPECT_LT((division - 1) * span / 1500, at);
        }
    }
}

TEST_F(AnalogDisp, SectionWithCountsOutOfRangeLoads)
{
    LoadSectionsFromText("DWANALOGDISP\nspacing -3\nsubspacing 0\nslideSpacing -7\n"
                         "decimal 99\nthickness -4\nmode sideways\nscaleLabeling true\n",
                         FileSetList());
    auto *a = LastOnSheet<TDWAnalogDisp>();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a, A);
    // The counts stay as the file holds them; a negative spacing is laid
    // out as 0: the minScale label alone.
    EXPECT_EQ(a->GetSpacing(), -3);
    EXPECT_EQ(a->MarkLabels.size(), 1u);
    EXPECT_EQ(a->GetSubspacing(), 0);
    EXPECT_EQ(a->GetSlideSpacing(), -7);
    EXPECT_EQ(a->GetDecimal(), 20);
    EXPECT_EQ(a->GetMode(), 0);
    a->Painter->Render();

    // A count far beyond any scale is kept; the labels are bounded by the
    // scale's pixels (no hang, no million labels).
    LoadSectionsFromText("DWANALOGDISP\nspacing 2147483647\nsubspacing 2147483647\n",
                         FileSetList());
    a = LastOnSheet<TDWAnalogDisp>();
    EXPECT_EQ(a->GetSpacing(), 2147483647);
    EXPECT_EQ(a->GetSubspacing(), 2147483647);
    EXPECT_GT(a->MarkLabels.size(), 1u);
    EXPECT_LE(a->MarkLabels.size(), std::size_t(a->Painter->width()));
    a->Painter->Render();
}

TEST_F(AnalogDisp, ProjectFileKeepsTheCountsAsWritten)
{
    // Zero and negative counts, and counts beyond what is drawn, come back
    // from a load and a save byte for byte.
    A->SetScaleLabeling(true);
    const std::string plain = CurrentProjectText();
    const std::string counts = "spacing 4\nsubspacing 5\n", steps = "slideSpacing 20\n";
    ASSERT_NE(plain.find(counts), std::string::npos) << plain;
    ASSERT_NE(plain.find(steps), std::string::npos) << plain;
    const struct {
        const char *Spacing, *Subspacing, *SlideSpacing;
        std::size_t Labels;
    } cases[] = {
        {"0", "0", "0", 1},
        {"-3", "-1", "-7", 1},
        {"-2147483648", "-2147483648", "-2147483648", 1},
        {"1", "1", "1", 2},
        {"5000", "500", "2147483647", 0}, // one per pixel of the scale at most
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Spacing);
        std::string text = plain;
        text.replace(text.find(counts), counts.size(),
                     std::string("spacing ") + c.Spacing + "\nsubspacing " + c.Subspacing + "\n");
        text.replace(text.find(steps), steps.size(),
                     std::string("slideSpacing ") + c.SlideSpacing + "\n");
        EXPECT_EQ(LoadAndSaveAgain(text), text);
        auto *a = LastOnSheet<TDWAnalogDisp>();
        ASSERT_NE(a, nullptr);
        if (c.Labels > 0)
            EXPECT_EQ(a->MarkLabels.size(), c.Labels);
        else
            EXPECT_LE(a->MarkLabels.size(), std::size_t(a->Painter->width()));
        a->Painter->Render();
    }
}

TEST_F(AnalogDisp, SpacingZeroShowsTheEndTickAndTheMinScaleLabel)
{
    A->SetMinScale(-20);
    A->SetMaxScale(80);
    A->SetScaleLabeling(true);
    A->SetWidth(400);
    A->SetSpacing(0);
    A->Painter->SetNeedlePosition(0.5);
    const QImage img = A->grab().toImage();
    const QRect scale = A->Painter->geometry();
    const int x0 = scale.x() + A->Painter->ScaleStart();
    const int x1 = scale.x() + A->Painter->ScaleEnd();
    const int tickRow = scale.y() + 4;

    // Across the scale only the end tick is drawn (the needle stands in the
    // middle, away from both ends).
    std::vector<int> ticks;
    for (int x = scale.x(); x < scale.x() + scale.width(); ++x)
        if (PixelAt(img, x, tickRow) == 0x000000)
            ticks.push_back(x);
    EXPECT_EQ(ticks, (std::vector<int>{x1 - 1, x1, x1 + 1}));

    // Below it the minScale label is painted at the start; nothing at the end.
    ASSERT_EQ(ShownMarks(), std::vector<std::string>{"-20"});
    const QRect label = A->MarkLabels[0]->geometry();
    EXPECT_LE(label.left(), x0);
    EXPECT_GE(label.right(), x0);
    EXPECT_GT(InkPixels(img.copy(label)), 0);
    EXPECT_EQ(InkPixels(img.copy(QRect(x1 - 20, label.top(), 40, label.height()))), 0);
}

TEST_F(AnalogDisp, SlideStepsZeroSendMinScaleAndNegativeOnesCutAsPositive)
{
    A->SetMode(1);
    A->SetOutSource("#6");
    A->SetShowNumeric(true);
    A->SetMinScale(-20);
    A->SetMaxScale(80);
    Peer = std::make_unique<TcpPeer>();
    CompileAndConnectTcp(*Peer);
    ASSERT_TRUE(A->OutputPart->CompiledOk);

    // No steps: wherever the knob is let go, it stays at the start and the
    // release sends minScale.
    A->SetSlideSpacing(0);
    TAnalogDisp *s = A->Painter;
    Mouse(s, QEvent::MouseButtonPress, {s->ScaleEnd() - 10, 10});
    EXPECT_EQ(s->Position, 0);
    EXPECT_EQ(A->OutValueLabel->text(), QStringLiteral("-20"));
    ReleaseAt(0.8);
    ExpectTcpReceived(*Peer, "#6F-20;");
    EXPECT_EQ(s->Position, 0);
    EXPECT_EQ(A->OutputPart->GetValue(), -20);

    // -4 steps cut the scale into quarters as 4 do: 0.3 goes to 0.25.
    A->SetSlideSpacing(-4);
    ReleaseAt(0.3);
    ExpectTcpReceived(*Peer, "#6F-20;#6F5;");
    EXPECT_DOUBLE_EQ(s->Position, 0.25);
}
