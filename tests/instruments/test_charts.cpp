// The chart instruments: the axis-mark source and mark texts, the command
// words, the time chart sampling over a UDP interface on loopback (window,
// zoom, control words, date mode, its tick thread), and the XY chart's
// points, markers and receive-loss warning.

#include "instrument_test_support.h"

#include "core/uLossFlags.h"
#include "core/uNumText.h"
#include "elements/uDrawHelpers.h"
#include "elements/uDynaFunctionManager.h"
#include "files/uFileSet.h"
#include "instruments/chart/uDWTimeChart.h"
#include "instruments/chart/uDWXYChart.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <QWheelEvent>

#include <filesystem>
#include <random>
#include <set>

namespace
{

// ---- mark source -------------------------------------------------------------------

struct MarkCase {
    const char *what;
    double extentMin, extentMax;
    int intervals;
    TIntervalMode mode;
    double min, max;
    std::vector<double> marks;
    double zoom;
};

const MarkCase MarkCases[] = {
    {"unzoomed", 0, 10, 5, TIntervalMode::imDecimal, 0, 10, {0, 2, 4, 6, 8, 10}, 1},
    {"zoomed in ten times",
     0,
     10,
     5,
     TIntervalMode::imDecimal,
     3,
     4,
     {3, 3.2, 3.4, 3.6, 3.8, 4},
     10},
    {"zoomed out",
     0,
     10,
     5,
     TIntervalMode::imDecimal,
     0,
     1000,
     {0, 200, 400, 600, 800, 1000},
     0.01},
    {"exact at zero",
     -0.3,
     0.3,
     6,
     TIntervalMode::imDecimal,
     -0.3,
     0.3,
     {-0.3, -0.2, -0.1, 0, 0.1, 0.2, 0.3},
     1},
    {"first mark below the range skipped",
     0,
     20,
     5,
     TIntervalMode::imDecimal,
     2,
     4,
     {2, 2.4, 2.8, 3.2, 3.6, 4},
     10},
    {"halving", 0, 10, 5, TIntervalMode::imIntervalHalving, 0, 5, {0, 1, 2, 3, 4, 5}, 2},
    {"empty extent", 5, 5, 5, TIntervalMode::imDecimal, 0, 10, {}, 1},
    {"empty range", 0, 10, 5, TIntervalMode::imDecimal, 4, 4, {}, 1},
};

TEST(ChartMarks, ValuesInRange)
{
    for (const MarkCase &c : MarkCases) {
        SCOPED_TRACE(c.what);
        TFixedIntervalChartSource s;
        s.DefaultExtentMin = c.extentMin;
        s.DefaultExtentMax = c.extentMax;
        s.IntervalCount = c.intervals;
        s.IntervalMode = c.mode;
        std::vector<double> got;
        for (const TChartMark &m : s.ValuesInRange(c.min, c.max))
            got.push_back(m.Value);
        ASSERT_EQ(got.size(), c.marks.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_DOUBLE_EQ(got[i], c.marks[i]) << i;
        if (!got.empty()) {
            EXPECT_NEAR(s.LastZoom(), c.zoom, 1E-9);
        }
    }
}

TEST(ChartMarks, ZeroIsExactAndTextsArePlain)
{
    SetSettingsDecimalSeparator('.');
    TFixedIntervalChartSource s;
    s.DefaultExtentMin = -0.3;
    s.DefaultExtentMax = 0.3;
    s.IntervalCount = 6;
    const std::vector<TChartMark> marks = s.ValuesInRange(-0.3, 0.3);
    ASSERT_EQ(marks.size(), 7u);
    EXPECT_EQ(marks[3].Value, 0.0);
    EXPECT_FALSE(std::signbit(marks[3].Value));
    EXPECT_EQ(marks[3].Text, "0");
    EXPECT_EQ(marks[0].Text, "-0.3");
    // Far too many marks collapse to one.
    s.DefaultExtentMin = 0;
    s.DefaultExtentMax = 10;
    s.IntervalCount = 5000;
    EXPECT_EQ(s.ValuesInRange(0, 10).size(), 1u);
}

TEST(ChartMarks, CommandWordsAndSpacing)
{
    using B = TDWChartBase;
    const std::pair<const char *, B::TChartCommand> words[] = {{"clear", B::ccClear},
                                                               {"Reset", B::ccReset},
                                                               {"XMin", B::ccXMin},
                                                               {"XMAX", B::ccXMax},
                                                               {"xmaximum", B::ccXMax},
                                                               {"ymin", B::ccYMin},
                                                               {"YMax", B::ccYMax},
                                                               {"XSpacing", B::ccXSpacing},
                                                               {"yspacing", B::ccYSpacing},
                                                               {"stop", B::ccNone},
                                                               {"", B::ccNone},
                                                               {"xm", B::ccNone},
                                                               {" clear", B::ccNone},
                                                               {"\xC3\x84reset", B::ccNone}};
    for (const auto &[text, cmd] : words)
        EXPECT_EQ(B::MatchCommand(text), cmd) << text;
    EXPECT_EQ(B::SpacingOf(0.9), 1);
    EXPECT_EQ(B::SpacingOf(7.9), 7);
    EXPECT_EQ(B::SpacingOf(-4), 1);
    EXPECT_EQ(B::SpacingOf(1E12), 1000);
}

TEST(ChartMarks, RangeSettersKeepTheWidth)
{
    double lo = -5, hi = 5;
    EXPECT_TRUE(TDWChartBase::MoveRangeMin(lo, hi, 5));
    EXPECT_EQ(lo, 5);
    EXPECT_EQ(hi, 15);
    lo = 0, hi = 20;
    EXPECT_TRUE(TDWChartBase::MoveRangeMax(lo, hi, -3));
    EXPECT_EQ(lo, -23);
    EXPECT_EQ(hi, -3);
    // Not finite, or a width that vanishes: nothing changes.
    for (double v : {std::nan(""), HUGE_VAL, 1E300}) {
        lo = 0, hi = 10;
        EXPECT_FALSE(TDWChartBase::MoveRangeMin(lo, hi, v)) << v;
        EXPECT_FALSE(TDWChartBase::MoveRangeMax(lo, hi, -v)) << v;
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 10);
    }
}

TEST(ChartMarks, DateTimeTexts)
{
    const double t =
        static_cast<double>(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4, 250)).toMSecsSinceEpoch()) /
        1000.0;
    const std::pair<const char *, const char *> formats[] = {{"s\".\"zzz", "4.250"},
                                                             {"nn\".\"ss", "05.04"},
                                                             {"hh\":\"nn", "09:05"},
                                                             {"dd\".\" hh\":\"00", "07. 09:00"},
                                                             {"dd\".\"mm\".\"", "07.03."},
                                                             {"mm\".\"yyyy", "03.2026"},
                                                             {"yyyy", "2026"}};
    for (const auto &[format, text] : formats)
        EXPECT_EQ(TDWChartView::FormatDateTime(QString::fromUtf8(format), t).toStdString(), text)
            << format;
}

// ---- the instruments ---------------------------------------------------------------

// The ids of the process's threads.
std::set<std::string> ThreadIds()
{
    std::set<std::string> ids;
    for (const auto &e : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(e.path().filename().string());
    return ids;
}

std::vector<std::string> Texts(const std::vector<TChartMark> &marks)
{
    std::vector<std::string> r;
    for (const TChartMark &m : marks)
        r.push_back(m.Text);
    return r;
}

class Charts : public InstrumentFixture
{
protected:
    void Connect()
    {
        LocalPort = FreeLoopbackPort(SOCK_DGRAM);
        ASSERT_GT(LocalPort, 0);
        CompileAndConnectUdp(&Peer, LocalPort);
    }
    void Send(const std::string &frames) { ASSERT_TRUE(Peer.SendTo(LocalPort, frames)); }
    TDWTimeChart *TimeChart()
    {
        auto *c = Make<TDWTimeChart>("TDWTimeChart");
        c->SetSource("#5");
        c->SetControlSource("#7");
        c->SetDutycycle(0.05);
        c->SetScaleTMax(1);
        return c;
    }
    TDWXYChart *XYChart(const std::string &x, const std::string &y)
    {
        auto *c = Make<TDWXYChart>("TDWXYChart");
        c->SetSource(x);
        EEIndex = 1;
        c->SetCurveSource(y);
        c->SetControlSource("#7");
        return c;
    }
    static std::vector<QPointF> Points(TDWChartBase *c, int curve)
    {
        const TCurvePoints &p = c->View->Points[curve];
        return {p.begin(), p.end()};
    }

    UdpPeer Peer;
    int LocalPort = 0;
};

TEST_F(Charts, TimeChartSamplesAtTheDutycycle)
{
    TDWTimeChart *c = TimeChart();
    c->SetCurveQty(2);
    EEIndex = 2;
    c->SetCurveSource("#6*2");
    Connect();
    Send("#5F3;#6F4;");
    ASSERT_TRUE(WaitUntil(
        [&] { return c->View->Points[1].size() >= 10 && c->View->Points[0].back().y() == 3; }));
    const std::vector<QPointF> p = Points(c, 0);
    // Seconds of run time, one sample per dutycycle: the k-th sample is due
    // k dutycycles after the start and is never taken before that. Each may
    // come late (a late one is followed by the next when that is due, or at
    // once when that is overdue too), so the gap between two is no measure.
    const double dutycycle = c->GetDutycycle();
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (i > 0) {
            EXPECT_GT(p[i].x(), p[i - 1].x()) << i;
        }
        EXPECT_GE(p[i].x(), double(i + 1) * dutycycle - 1e-9) << i;
    }
    EXPECT_EQ(c->View->Points[1].back().y(), 8);
    // Both curves are painted in their colours.
    const QImage img = c->View->grab().toImage();
    for (const int curve : {0, 1}) {
        bool seen = false;
        const QRgb want = ColorToQColor(c->CurveColors[curve]).rgb();
        for (int y = 0; y < img.height() && !seen; ++y)
            for (int x = 0; x < img.width() && !seen; ++x)
                seen = img.pixel(x, y) == want;
        EXPECT_TRUE(seen) << curve;
    }
    // Only the curves in use are drawn.
    EXPECT_TRUE(c->View->Points[2].empty());
    EXPECT_TRUE(c->View->CurveStyle(1).Active);
    EXPECT_FALSE(c->View->CurveStyle(2).Active);
}

TEST_F(Charts, TimeWindowJumpsByWholeWidthsAndWaitsWhileZoomed)
{
    TDWTimeChart *c = TimeChart();
    Connect();
    ASSERT_TRUE(WaitUntil([&] { return c->WindowMin >= 1; }));
    EXPECT_DOUBLE_EQ(c->WindowMax - c->WindowMin, 1);
    EXPECT_DOUBLE_EQ(c->WindowMin, std::round(c->WindowMin));
    EXPECT_DOUBLE_EQ(c->View->XMin(), c->WindowMin);

    // Zoom by dragging with the left button: the window stays, the shift waits.
    QWidget *vp = c->View;
    const QRectF plot = c->View->PlotRect();
    QTest::mousePress(vp, Qt::LeftButton, {}, plot.center().toPoint() - QPoint(30, 20));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, plot.center().toPoint() + QPoint(30, 20));
    ASSERT_TRUE(c->View->Zoomed());
    double lo = 0, hi = 0;
    c->View->VisibleRange(0, lo, hi);
    EXPECT_LT(hi - lo, 1);
    const double frozen = c->WindowMin;
    ASSERT_TRUE(WaitUntil([&] { return c->DeferredShift >= 2; }));
    EXPECT_EQ(c->WindowMin, frozen);
    // A plain click restores; the next refresh catches up at once.
    QTest::mouseClick(vp, Qt::LeftButton, {}, plot.center().toPoint());
    EXPECT_FALSE(c->View->Zoomed());
    ASSERT_TRUE(WaitUntil([&] { return c->WindowMin >= frozen + 2; }));
    EXPECT_GE(c->WindowMax + 0.5, c->SampleTime());
    EXPECT_EQ(c->DeferredShift, 0);
}

TEST_F(Charts, WheelZoomAndPanTools)
{
    TDWTimeChart *c = TimeChart();
    QWidget *vp = c->View;
    const QPointF at = c->View->PlotRect().center();
    auto wheel = [&](Qt::KeyboardModifiers mods) {
        QWheelEvent e(at, vp->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &e);
    };
    auto mouse = [&](QEvent::Type type, const QPointF &pos, Qt::KeyboardModifiers mods) {
        QMouseEvent e(type, pos, vp->mapToGlobal(pos), Qt::RightButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::RightButton, mods);
        QApplication::sendEvent(vp, &e);
    };
    double lo = 0, hi = 0;
    wheel(Qt::NoModifier);
    EXPECT_FALSE(c->View->Zoomed());
    wheel(Qt::ControlModifier);
    ASSERT_TRUE(c->View->Zoomed());
    c->View->VisibleRange(0, lo, hi);
    EXPECT_NEAR(hi - lo, 0.75, 1E-9);
    c->View->VisibleRange(1, lo, hi);
    EXPECT_NEAR(hi - lo, 7.5, 1E-9);
    c->View->RestoreView();

    // Ctrl and the right button pan along X only; the right button alone both ways.
    for (const bool ctrl : {true, false}) {
        c->View->RestoreView();
        mouse(QEvent::MouseButtonPress, at, ctrl ? Qt::ControlModifier : Qt::NoModifier);
        mouse(QEvent::MouseMove, at + QPointF(40, 30), ctrl ? Qt::ControlModifier : Qt::NoModifier);
        mouse(QEvent::MouseButtonRelease, at + QPointF(40, 30),
              ctrl ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_TRUE(c->View->Zoomed());
        c->View->VisibleRange(0, lo, hi);
        EXPECT_LT(lo, 0);
        EXPECT_NEAR(hi - lo, 1, 1E-9);
        c->View->VisibleRange(1, lo, hi);
        if (ctrl)
            EXPECT_EQ(lo, 0);
        else
            EXPECT_GT(lo, 0);
    }
}

TEST_F(Charts, TimeChartControlWords)
{
    TDWTimeChart *c = TimeChart();
    Connect();
    Send("#5F1;#7F200;#7SXMax;");
    ASSERT_TRUE(WaitUntil([&] { return c->ScaleTMax == 200; }));
    EXPECT_EQ(c->WindowMax, 200);
    EXPECT_NE(SectionText(*c->FileSet, c).find("\nscaleTMax 200\n"), std::string::npos);

    // A value the range cannot take changes nothing; the words run in order.
    Send("#7F1E300;#7SYMin;#7F0,9;#7SYSpacing;#7F50;#7SXMin;");
    ASSERT_TRUE(WaitUntil([&] { return c->ScaleTMin == 50; }));
    EXPECT_EQ(c->GetScaleYMin(), 0);
    EXPECT_EQ(c->GetScaleYMax(), 10);
    EXPECT_EQ(c->GetSpacingY(), 1);
    EXPECT_EQ(c->ScaleTMax, 200);

    Send("#7SstopNow;#7F60;#7SxMaximum;");
    ASSERT_TRUE(WaitUntil([&] { return c->ScaleTMax == 60; }));
    EXPECT_EQ(c->ScaleTMin, 50);

    ASSERT_TRUE(WaitUntil([&] { return c->View->Points[0].size() >= 3; }));
    Send("#7Sclear;");
    ASSERT_TRUE(WaitUntil([&] { return c->View->Points[0].size() <= 1; }));
    EXPECT_GT(c->SampleTime(), 0.1);

    Send("#7SReset;");
    ASSERT_TRUE(WaitUntil([&] { return c->SampleTime() < 0.1; }));
    EXPECT_EQ(c->WindowMin, 50);
    EXPECT_EQ(c->WindowMax, 60);
}

TEST_F(Charts, DateModeMarksUseTheStepFormats)
{
    TDWTimeChart *c = TimeChart();
    c->SetScaleTMax(20);
    c->SetUseTimeDate(true);
    Connect();
    ASSERT_TRUE(WaitUntil([&] { return c->View->Points[0].size() >= 2; }));
    const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    EXPECT_NEAR(c->View->Points[0].back().x(), now, 10);
    EXPECT_NEAR(c->View->XMin(), c->StartDateTime, 1E-6);
    // 20 s in 5 intervals: marks every 5 s as minutes.seconds.
    const std::vector<std::string> texts = Texts(c->View->AxisMarks(0));
    ASSERT_GE(texts.size(), 4u);
    const QRegularExpression mmss(QStringLiteral("^\\d\\d\\.\\d\\d$"));
    for (const std::string &t : texts)
        EXPECT_TRUE(mmss.match(QString::fromStdString(t)).hasMatch()) << t;
    c->SetScaleTMax(0.5);
    for (const std::string &t : Texts(c->View->AxisMarks(0)))
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d\\d\\d$"))
                        .match(QString::fromStdString(t))
                        .hasMatch())
            << t;
}

TEST_F(Charts, MarkTextsFollowDecimalsSeparatorAndZoom)
{
    TDWTimeChart *c = TimeChart();
    c->SetScaleTMax(10);
    c->SetSpacingX(4);
    EEIndex = 0;
    c->SetDecimals(2);
    c->SetFixedDecimals(true);
    EXPECT_EQ(Texts(c->View->AxisMarks(0)),
              (std::vector<std::string>{"0.00", "2.50", "5.00", "7.50", "10.00"}));
    SetSystemDecimalSeparator(',');
    SetSettingsDecimalSeparator(',');
    c->View->ZoomAt(c->View->PlotRect().center(), 0.1);
    const std::vector<std::string> zoomed = Texts(c->View->AxisMarks(0));
    ASSERT_FALSE(zoomed.empty());
    for (const std::string &t : zoomed)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d,\\d\\d\\d$"))
                        .match(QString::fromStdString(t))
                        .hasMatch())
            << t;
    // Hidden Y axes have no texts.
    c->View->Axes[3].Visible = false;
    for (const std::string &t : Texts(c->View->AxisMarks(3)))
        EXPECT_EQ(t, "");
}

TEST_F(Charts, CurveAndAxisCountsDecideKeysAndAxes)
{
    TDWTimeChart *c = TimeChart();
    c->SetAxisQty(2);
    EEIndex = 3;
    c->SetCurveAxis(2);
    EXPECT_EQ(c->GetCurveAxis(), 2);
    c->SetAxisQty(3);
    EXPECT_EQ(c->GetCurveAxis(), 2);
    EXPECT_TRUE(c->View->Axes[3].Visible);
    EXPECT_FALSE(c->View->Axes[4].Visible);
    c->SetCurveAxis(4);
    EXPECT_EQ(c->GetCurveAxis(), 1);
    c->SetAxisQty(1);
    EEIndex = 3;
    EXPECT_EQ(c->GetCurveAxis(), 1);

    // Two charts in one project: each writes exactly its own curve keys.
    c->SetCurveQty(3);
    TDWTimeChart *other = TimeChart();
    const std::string mine = SectionText(*c->FileSet, c);
    const std::string theirs = SectionText(*other->FileSet, other);
    EXPECT_NE(mine.find("curve3Strength"), std::string::npos);
    EXPECT_EQ(mine.find("curve4Strength"), std::string::npos);
    EXPECT_NE(mine.find("curve3axis"), std::string::npos);
    EXPECT_EQ(theirs.find("curve2Strength"), std::string::npos);
    EXPECT_EQ(theirs.find("source2"), std::string::npos);

    c->SetDutycycle(0.001);
    EXPECT_EQ(c->Dutycycle, 0.01);
    c->SetDutycycle(100);
    EXPECT_EQ(c->Dutycycle, 60);
}

TEST_F(Charts, DeletingAConnectedChartEndsItsTickThread)
{
    const std::set<std::string> before = ThreadIds();
    TDWTimeChart *c = TimeChart();
    std::set<std::string> tick;
    for (const std::string &id : ThreadIds())
        if (!before.count(id))
            tick.insert(id);
    EXPECT_EQ(tick.size(), 1u);
    Connect();
    ASSERT_TRUE(WaitUntil([&] { return c->View->Points[0].size() >= 2; }));
    delete c;
    // The join returns once the thread's work is done; the kernel removes
    // the thread's entry a moment later.
    std::set<std::string> after;
    WaitUntil(
        [&] {
            after = ThreadIds();
            for (const std::string &id : tick)
                if (after.count(id))
                    return false;
            return true;
        },
        2000);
    for (const std::string &id : tick)
        EXPECT_EQ(after.count(id), 0u) << id;
    Send("#7SReset;#5F2;");
    Settle(100);
}

TEST_F(Charts, XYPointsOverLoopback)
{
    TDWXYChart *c = XYChart("#6", "#5");
    c->SetCurveQty(2);
    EEIndex = 2;
    c->SetCurveSource("#8");
    EEIndex = 3;
    c->SetCurveSource("#9");
    Connect();
    Send("#5F3;#8F-1;#6F1;#5F4;#6F2;");
    ASSERT_TRUE(WaitUntil([&] { return c->View->Points[0].size() >= 2; }));
    EXPECT_EQ(Points(c, 0), (std::vector<QPointF>{{1, 3}, {2, 4}}));
    EXPECT_EQ(Points(c, 1), (std::vector<QPointF>{{1, -1}, {2, -1}}));
    EXPECT_TRUE(Points(c, 2).empty());

    // A Y value alone adds nothing; points right after "reset" survive it.
    Send("#5F9;#6F3;#7Sreset;#6F5;");
    ASSERT_TRUE(WaitUntil([&] { return Points(c, 0) == std::vector<QPointF>{{5, 9}}; }));
    Send("#7Sclear;#6F6;");
    ASSERT_TRUE(WaitUntil([&] { return Points(c, 0) == std::vector<QPointF>{{6, 9}}; }));

    c->SetLineVisible(false);
    for (int i = 0; i < TDWChartView::MaxCurves; ++i)
        EXPECT_FALSE(c->View->CurveStyle(i).Line) << i;
    EXPECT_EQ(c->GetLineVisible(), false);
}

TEST_F(Charts, XYSharedChannelAndReceiveLoss)
{
    TDWXYChart *c = XYChart("#6", "#6");
    TDynaFunctionManager::CompileAndInit();
    ASSERT_TRUE(Frame("#6F4;"));
    c->Refresh();
    EXPECT_EQ(Points(c, 0), (std::vector<QPointF>{{4, 4}}));

    // 1000 X values between two refreshes: the queue holds 999, the last
    // one is lost and warned.
    LossFlags.Reset();
    for (int i = 0; i < 999; ++i)
        Frame("#6F" + std::to_string(i) + ";");
    EXPECT_FALSE(LossFlags.RecvLoss.load());
    Frame("#6F1000;");
    EXPECT_TRUE(LossFlags.RecvLoss.load());
    c->Refresh();
    EXPECT_EQ(c->View->Points[0].size(), 1000);
    EXPECT_EQ(c->View->Points[0].back(), QPointF(998, 998));

    // The value reset empties every curve.
    c->ResetToInit();
    EXPECT_TRUE(Points(c, 0).empty());
}

TEST_F(Charts, CompileStateColours)
{
    TDWXYChart *xy = XYChart("", "#5");
    TDWTimeChart *t = TimeChart();
    t->SetSource("");
    TDWTimeChart *bad = TimeChart();
    bad->SetSource("#5+");
    TDynaFunctionManager::CompileAndInit();
    xy->ShowCompileState();
    t->ShowCompileState();
    bad->ShowCompileState();
    EXPECT_EQ(xy->FrameShape->PenColor(), clCompileError);
    EXPECT_EQ(t->FrameShape->PenColor(), clCompileNone);
    EXPECT_EQ(bad->FrameShape->PenColor(), clCompileError);
    xy->SetSource("#6");
    TDynaFunctionManager::CompileAndInit();
    xy->ShowCompileState();
    EXPECT_EQ(xy->FrameShape->PenColor(), clCompiledOk);
}

} // namespace

namespace
{

// Over weeks of running a curve never holds more than its limit: the point
// beyond it drops the oldest 5,000, and what stays is kept in order at two
// doubles a point.
TEST_F(Charts, XYCurvesKeepTheNewestPointsUpToTheLimit)
{
    TDWXYChart *c = XYChart("#6", "#5");
    TDynaFunctionManager::CompileAndInit();
    ASSERT_TRUE(Frame("#5F1;"));
    const std::size_t limit = TCurvePoints::MaxPoints, trim = TCurvePoints::TrimPoints;
    const TCurvePoints &p = c->View->Points[0];
    long long x = 0;
    // X jumps to and fro across the plot, as a multiplexed sensor sends it.
    auto feed = [&](std::size_t n) {
        while (n > 0) {
            const std::size_t batch = std::min<std::size_t>(n, 900);
            for (std::size_t k = 0; k < batch; ++k, ++x)
                Frame("#6F" + std::to_string(x % 2 ? x : -x) + ";");
            c->Refresh();
            n -= batch;
        }
    };
    const struct {
        std::size_t add, size;
        long long first; // the x of the oldest point kept, its sign dropped
    } steps[] = {{limit, limit, 0},
                 {1, limit + 1 - trim, trim},
                 {trim - 1, limit, trim},
                 {2 * trim + 7, limit - trim + 7, 4 * trim}};
    for (const auto &s : steps) {
        feed(s.add);
        ASSERT_EQ(p.size(), s.size) << x;
        EXPECT_EQ(std::llabs(std::llround(p[0].x())), s.first);
        EXPECT_EQ(std::llabs(std::llround(p.back().x())), x - 1);
        EXPECT_LE(p.Bytes(), 2 * sizeof(double) * limit * 2);
    }
    // Every later point follows its predecessor.
    for (std::size_t i = 1; i < p.size(); ++i)
        ASSERT_EQ(std::llabs(std::llround(p[i].x())), std::llabs(std::llround(p[i - 1].x())) + 1)
            << i;
    // "clear" gives the memory back.
    c->ClearCurves();
    EXPECT_EQ(p.Bytes(), 0u);
}

TEST_F(Charts, TimeChartCurvesKeepTheNewestPointsUpToTheLimit)
{
    TDWTimeChart *c = TimeChart();
    c->SetCurveQty(2);
    const TCurvePoints &p = c->View->Points[1];
    double t = 0;
    auto sample = [&](std::size_t n) {
        for (std::size_t k = 0; k < n; ++k, t += 1) {
            c->SampleBuffer.Put({t, 1.0, t});
            if (k % 90 == 89 || k + 1 == n)
                c->Refresh();
        }
    };
    sample(TCurvePoints::MaxPoints);
    ASSERT_EQ(p.size(), TCurvePoints::MaxPoints);
    sample(1);
    ASSERT_EQ(p.size(), TCurvePoints::MaxPoints + 1 - TCurvePoints::TrimPoints);
    EXPECT_EQ(p[0], QPointF(5000, 5000));
    EXPECT_EQ(p.back(), QPointF(100000, 100000));
}

} // namespace

namespace
{

// A picture drawn in many small slices (as paints do when a redraw is
// large), or point by point as refreshes bring them, is the picture drawn in
// one go; a removal of points makes it start over.
TEST(ChartPicture, SlicesAndAppendsDrawTheSamePicture)
{
    TCurvePoints points;
    for (int i = 0; i < 3000; ++i) // X jumps across the plot and beyond it
        points.Append(std::fmod(i * 7.3, 23.0) - 1.5, 5 + 6 * std::sin(i * 0.37));
    points.Append(std::nan(""), 3); // a gap in the line
    for (int i = 0; i < 50; ++i)
        points.Append(i * 0.4, 1E300 * (i % 2 ? 1 : -1));
    const QSize size(180, 120);
    const TCurveMapping map = TCurveMapping::Of(0, 20, 0, 10, size);
    const std::vector<TCurveStyle> styles = {
        {0xFFFF0000, 1, true, true}, {0xFF0000FF, 3, true, true}, {0xFF00AA00, 1, false, true}};
    for (const TCurveStyle &style : styles) {
        SCOPED_TRACE(style.Width + (style.Line ? 0 : 100));
        TCurvePicture whole, sliced;
        whole.Start(size, 0xFFFFFFFF, {90}, {60}, 0xFF808080);
        sliced.Start(size, 0xFFFFFFFF, {90}, {60}, 0xFF808080);
        EXPECT_GT(whole.Draw(0, points, style, map, 1LL << 40), 0);
        int slices = 0;
        while (!sliced.Complete(0, points)) {
            sliced.Draw(0, points, style, map, 50);
            ASSERT_LT(++slices, 1000000);
        }
        EXPECT_GT(slices, 100);
        EXPECT_EQ(sliced.Image(), whole.Image());
        // Something of the curve is there (thin lines do not cover everything).
        int coloured = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                coloured += whole.Image().pixelColor(x, y).rgb() == style.Color;
        EXPECT_GT(coloured, 500);
        if (style.Width == 1) {
            EXPECT_LT(coloured, size.width() * size.height());
        }
    }
    // Points appended one refresh at a time give the same picture.
    TCurvePoints growing;
    TCurvePicture once, step;
    once.Start(size, 0xFFFFFFFF, {}, {}, 0);
    step.Start(size, 0xFFFFFFFF, {}, {}, 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        growing.Append(points[i].x(), points[i].y());
        if (i % 37 == 0)
            step.Draw(0, growing, styles[0], map, 1LL << 40);
    }
    step.Draw(0, growing, styles[0], map, 1LL << 40);
    once.Draw(0, points, styles[0], map, 1LL << 40);
    EXPECT_EQ(step.Image(), once.Image());
    // Dropped points: the picture no longer holds the curve.
    EXPECT_TRUE(step.Holds(0, growing));
    growing.Clear();
    EXPECT_FALSE(step.Holds(0, growing));
    step.Draw(0, growing, styles[0], map, 1LL << 40);
    EXPECT_FALSE(step.Valid());
}

} // namespace

namespace
{

// Pixels of the colour in the rows of the view that show y0..y1 on Y axis 1.
int PixelsInBand(TDWChartView *v, TColor colour, double y0, double y1)
{
    v->DrawCurves(); // what the paints show once a large redraw is through
    const QImage img = v->grab().toImage();
    double lo = 0, hi = 0;
    v->VisibleRange(1, lo, hi);
    const QRectF plot = v->PlotRect();
    auto row = [&](double y) {
        return static_cast<int>(plot.top() + (hi - y) / (hi - lo) * (plot.height() - 1));
    };
    const QRgb want = ColorToQColor(colour).rgb();
    int n = 0;
    for (int y = row(y1); y <= row(y0); ++y)
        for (int x = static_cast<int>(plot.left()); x < plot.right(); ++x)
            n += img.pixel(x, y) == want;
    return n;
}

// The points a full curve drops leave the plot at once; the newer stay.
TEST_F(Charts, DroppedPointsLeaveThePlot)
{
    TDWXYChart *c = XYChart("#6", "#5");
    c->resize(400, 300);
    TDynaFunctionManager::CompileAndInit();
    const TColor colour = c->CurveColors[0];
    auto feed = [&](int n, int y) {
        ASSERT_TRUE(Frame("#5F" + std::to_string(y) + ";"));
        for (int k = 0; k < n; ++k) {
            Frame("#6F" + std::to_string(2 + (k * 7) % 17) + ";"); // X jumps about
            if (k % 900 == 899 || k + 1 == n)
                c->Refresh();
        }
    };
    feed(TCurvePoints::TrimPoints, 9);
    feed(TCurvePoints::MaxPoints - TCurvePoints::TrimPoints, 1);
    EXPECT_GT(PixelsInBand(c->View, colour, 8.5, 9.5), 100);
    EXPECT_GT(PixelsInBand(c->View, colour, 0.5, 1.5), 100);
    feed(1, 1);
    EXPECT_EQ(PixelsInBand(c->View, colour, 8.5, 9.5), 0);
    EXPECT_GT(PixelsInBand(c->View, colour, 0.5, 1.5), 100);
}

} // namespace

namespace
{

// Y marks: the time chart divides the axis range into its intervals; the XY
// chart keeps multiples of a step counted from 0, chosen so that the range
// holds about as many intervals.
TEST_F(Charts, YMarksOfBothCharts)
{
    SetSettingsDecimalSeparator('.');
    TDWTimeChart *t = TimeChart();
    TDWXYChart *xy = XYChart("#6", "#5");
    const struct {
        TDWChartBase *chart;
        double min, max;
        int intervals;
        std::vector<std::string> marks;
    } cases[] = {
        {t, -1, 11, 5, {"-1", "1.4", "3.8", "6.2", "8.6", "11"}},
        {xy, -1, 11, 5, {"0", "2", "4", "6", "8", "10"}},
        {xy, 0, 1000, 5, {"0", "200", "400", "600", "800", "1000"}},
        {xy, 0, 40, 3, {"0", "13.333333333333", "26.666666666667", "40"}},
    };
    for (const auto &c : cases) {
        c.chart->SetScaleYMax(1E6);
        c.chart->SetScaleYMin(c.min);
        c.chart->SetScaleYMax(c.max);
        c.chart->SetSpacingY(c.intervals);
        EXPECT_EQ(Texts(c.chart->View->AxisMarks(1)), c.marks) << c.min << ".." << c.max;
    }
}

} // namespace

namespace
{

// A drop of the oldest points starts the picture over; while a large one is
// drawn over several paints, the paints keep showing the last complete
// picture instead of a half-drawn one.
TEST_F(Charts, ADropKeepsTheLastPictureUntilTheNewOneIsComplete)
{
    TDWXYChart *c = XYChart("#6", "#5");
    c->resize(400, 300);
    TDWChartView *v = c->View;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 1);
    TCurvePoints &p = v->Points[0];
    // Every line crosses the whole plot; the oldest 5,000 in the upper part.
    for (std::size_t k = 0; k < TCurvePoints::MaxPoints; ++k)
        p.Append(k % 2 ? 20 : 0, k < TCurvePoints::TrimPoints ? 8 + 2 * u(rng) : 6 * u(rng));
    v->CurvesChanged();
    v->DrawCurves();
    const QRect plot = v->PlotRect().toRect();
    const QImage before = v->grab(plot).toImage();
    p.Append(10, 5);
    v->CurvesChanged();
    EXPECT_EQ(v->grab(plot).toImage(), before);
    v->DrawCurves();
    EXPECT_EQ(PixelsInBand(v, c->CurveColors[0], 8.2, 9.8), 0);
    EXPECT_GT(PixelsInBand(v, c->CurveColors[0], 0.2, 5.8), 1000);
}

} // namespace
