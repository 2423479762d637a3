/*
 * Draws the chart itself and turns mouse input into changes of a view over the extent. The
 * setters, the mouse tools and a resize all end in ApplyView, which marks the layout stale and
 * restarts the curve picture; Plot() lays out again only when something first asks for the
 * rectangle. A paint fills the outside and draws the axes only when the update area reaches beyond
 * the plot, advances the picture by PaintBudget, and posts a zero-delay follow-up until every
 * active curve is drawn. Drags and the wheel work in widget pixels and go through ZoomedView,
 * which accepts only usable ranges. Mark texts come from each axis's source, set up to format
 * through FormatMark, or from DateMarks for X in date mode.
 */
#include "instruments/chart/uChartView.h"

#include "core/uNumText.h"
#include "elements/uDrawHelpers.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRubberBand>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int TickLength = 4;
constexpr int Gap = 3;
constexpr TColor GridColor = 0x808080;
constexpr double WheelZoom = 0.75;
constexpr int ClickSlack = 3; // a left drag shorter than this is a click
// Caps the marks DateMarks makes in one call, so a fine step over a wide range cannot loop for
// long.
constexpr int MaxMarks = 1000;

// A range counts only when both ends are finite, b lies above a, and the span does not overflow:
// -1E308..1E308 has finite ends but an infinite span and is rejected. Every extent, view and
// date-mark entry checks with this.
bool Usable(double a, double b)
{
    return std::isfinite(a) && std::isfinite(b) && b > a && std::isfinite(b - a);
}

// Calendar steps of the date mode: the step in its unit, and its length in
// seconds (months and years approximately, for choosing the step).
struct TDateCandidate {
    TDWChartView::TDateStep Unit;
    int Count;
    double Seconds;
};

// Ordered by Seconds, finest first; DateMarks takes the first entry of at least 0.9 of the wanted
// interval, so the order matters.
constexpr TDateCandidate DateCandidates[] = {
    {TDWChartView::dsMillisecond, 1, 0.001},  {TDWChartView::dsMillisecond, 2, 0.002},
    {TDWChartView::dsMillisecond, 5, 0.005},  {TDWChartView::dsMillisecond, 10, 0.01},
    {TDWChartView::dsMillisecond, 20, 0.02},  {TDWChartView::dsMillisecond, 50, 0.05},
    {TDWChartView::dsMillisecond, 100, 0.1},  {TDWChartView::dsMillisecond, 200, 0.2},
    {TDWChartView::dsMillisecond, 500, 0.5},  {TDWChartView::dsSecond, 1, 1},
    {TDWChartView::dsSecond, 2, 2},           {TDWChartView::dsSecond, 5, 5},
    {TDWChartView::dsSecond, 10, 10},         {TDWChartView::dsSecond, 15, 15},
    {TDWChartView::dsSecond, 30, 30},         {TDWChartView::dsMinute, 1, 60},
    {TDWChartView::dsMinute, 2, 120},         {TDWChartView::dsMinute, 5, 300},
    {TDWChartView::dsMinute, 10, 600},        {TDWChartView::dsMinute, 15, 900},
    {TDWChartView::dsMinute, 30, 1800},       {TDWChartView::dsHour, 1, 3600},
    {TDWChartView::dsHour, 2, 7200},          {TDWChartView::dsHour, 3, 10800},
    {TDWChartView::dsHour, 6, 21600},         {TDWChartView::dsHour, 12, 43200},
    {TDWChartView::dsDay, 1, 86400},          {TDWChartView::dsDay, 2, 172800},
    {TDWChartView::dsWeek, 1, 604800},        {TDWChartView::dsWeek, 2, 1209600},
    {TDWChartView::dsMonth, 1, 2629800},      {TDWChartView::dsMonth, 2, 5259600},
    {TDWChartView::dsMonth, 3, 7889400},      {TDWChartView::dsMonth, 6, 15778800},
    {TDWChartView::dsYear, 1, 31557600},      {TDWChartView::dsYear, 2, 63115200},
    {TDWChartView::dsYear, 5, 157788000},     {TDWChartView::dsYear, 10, 315576000},
    {TDWChartView::dsYear, 100, 3155760000.0}};

QDateTime LocalOf(double epochSeconds)
{
    // Rounds to whole milliseconds; fromMSecsSinceEpoch gives local time, so marks and texts
    // follow the local clock and its UTC offset.
    return QDateTime::fromMSecsSinceEpoch(std::llround(epochSeconds * 1000.0));
}

double EpochOf(const QDateTime &dt)
{
    return static_cast<double>(dt.toMSecsSinceEpoch()) / 1000.0;
}

QString Padded(int v, int width)
{
    // The width is a minimum: rightJustified pads with zeros but does not cut, so Padded(2024, 2)
    // stays 2024.
    return QString::number(v).rightJustified(width, QLatin1Char('0'));
}
} // namespace

TDWChartView::TDWChartView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int k = 0; k <= MaxYAxes; ++k) {
        TAxis &a = Axes[k];
        // Only the X axis (0) and Y axis 1 start visible and with a grid; axes 2..6 stay hidden
        // until set.
        a.Visible = k <= 1;
        a.Grid = k <= 1;
        a.Marks.DefaultExtentMin = 0;
        a.Marks.DefaultExtentMax = 10;
        a.Marks.IntervalCount = 5;
        // Each axis's source calls back into FormatMark, which finds the axis again by the
        // source's address, so every text follows its own axis's decimals.
        a.Marks.CustomFormatMethod = [this](std::string &text,
                                            const TFixedIntervalChartSource *source, double x,
                                            double zoom) { FormatMark(text, source, x, zoom); };
    }
    // Every curve starts on Y axis 1, and only curve 0 starts active.
    FCurveAxis.fill(1);
    FStyles[0].Active = true;
    FBand = new QRubberBand(QRubberBand::Rectangle, this);
    // Leaves the layout stale, so the first call to Plot() measures it.
    ApplyView();
}

// ---- extent and view --------------------------------------------------------------------

void TDWChartView::SetXBounds(double min, double max)
{
    // Unusable bounds are ignored. While zoomed, the view stays where it is and the new bounds
    // wait for RestoreView.
    if (!Usable(min, max))
        return;
    FXMin = min;
    FXMax = max;
    if (!FZoomed) {
        FVX0 = min;
        FVX1 = max;
    }
    ApplyView();
}

void TDWChartView::SetYRange(int i, double min, double max)
{
    // The view keeps its Y fractions, so a zoomed view shows the same part of the new range.
    if (i < 1 || i > MaxYAxes || !Usable(min, max))
        return;
    Axes[i].Min = min;
    Axes[i].Max = max;
    ApplyView();
}

void TDWChartView::RestoreView()
{
    FZoomed = false;
    FVX0 = FXMin;
    FVX1 = FXMax;
    // The Y view is a pair of fractions of every Y axis's range, so 0..1 shows each range whole.
    FFY0 = 0;
    FFY1 = 1;
    ApplyView();
}

void TDWChartView::ZoomToPixels(const QRectF &r)
{
    const QRectF &plot = Plot();
    // Clipping to the plot keeps a drag that leaves the plot inside it; a box under one pixel wide
    // or high changes nothing.
    const QRectF z = r.normalized().intersected(plot);
    if (z.width() < 1 || z.height() < 1 || plot.width() < 1 || plot.height() < 1)
        return;
    const double wx = FVX1 - FVX0, wy = FFY1 - FFY0;
    // Example: plot left 50, width 400, view 0..20, and a box from x 150 to 250 give 5..10.
    const double x0 = FVX0 + (z.left() - plot.left()) / plot.width() * wx;
    const double x1 = FVX0 + (z.right() - plot.left()) / plot.width() * wx;
    // Widget Y grows downwards, so the box bottom gives the lower fraction. Example: plot top 10,
    // height 200 (bottom 210), view 0..1, box from y 60 to 110: y0 = 100/200 = 0.5, y1 = 150/200 =
    // 0.75.
    const double y0 = FFY0 + (plot.bottom() - z.bottom()) / plot.height() * wy;
    const double y1 = FFY0 + (plot.bottom() - z.top()) / plot.height() * wy;
    ZoomedView(x0, x1, y0, y1);
}

void TDWChartView::PanByPixels(double dx, double dy, bool horizontalOnly)
{
    const QRectF &plot = Plot();
    if (plot.width() < 1 || plot.height() < 1)
        return;
    // The X view moves against the drag so the curves follow the mouse: 40 pixels right on a
    // 400-pixel plot showing 0..20 gives -2..18. On Y a drag down adds, because widget Y is
    // inverted.
    const double sx = dx / plot.width() * (FVX1 - FVX0);
    const double sy = horizontalOnly ? 0 : dy / plot.height() * (FFY1 - FFY0);
    ZoomedView(FVX0 - sx, FVX1 - sx, FFY0 + sy, FFY1 + sy);
}

void TDWChartView::ZoomedView(double x0, double x1, double y0, double y1)
{
    // Rejects the whole change when either range is empty, reversed or not finite, so the last
    // good view stays.
    if (!Usable(x0, x1) || !Usable(y0, y1))
        return;
    FVX0 = x0;
    FVX1 = x1;
    FFY0 = y0;
    FFY1 = y1;
    // Set on every accepted change, pans included, so SetXBounds then leaves the X view alone.
    FZoomed = true;
    ApplyView();
}

void TDWChartView::ZoomAt(const QPointF &pos, double factor)
{
    const QRectF &plot = Plot();
    // !(factor > 0) also rejects NaN.
    if (plot.width() < 1 || plot.height() < 1 || !(factor > 0))
        return;
    // The data point under the cursor stays put while each end moves towards it by the factor.
    // Example: view 0..20, cursor at 10, factor 0.75 gives 2.5..17.5.
    const double cx = FVX0 + (pos.x() - plot.left()) / plot.width() * (FVX1 - FVX0);
    const double cy = FFY0 + (plot.bottom() - pos.y()) / plot.height() * (FFY1 - FFY0);
    const double x0 = cx - (cx - FVX0) * factor, x1 = cx + (FVX1 - cx) * factor;
    const double y0 = cy - (cy - FFY0) * factor, y1 = cy + (FFY1 - cy) * factor;
    ZoomedView(x0, x1, y0, y1);
}

void TDWChartView::VisibleRange(int axis, double &min, double &max) const
{
    if (axis <= 0) {
        min = FVX0;
        max = FVX1;
        return;
    }
    // Axis numbers above MaxYAxes read axis 6. Example: Min 0, Max 10 and fractions 0.2..0.5 give
    // 2..5.
    const TAxis &a = Axes[std::min(axis, MaxYAxes)];
    const double range = a.Max - a.Min;
    min = a.Min + FFY0 * range;
    max = a.Min + FFY1 * range;
}

void TDWChartView::ApplyView()
{
    // The next Plot() lays out again, the picture starts over in full, and no held picture hides
    // the new one.
    FLayoutStale = true;
    FPicture.Invalidate();
    FShown = QImage();
    update();
}

void TDWChartView::AxesChanged()
{
    ApplyView();
}

void TDWChartView::CurvesChanged()
{
    // The paint finds out what is new, or that points were removed. A stale
    // layout has asked for a paint of the whole view already.
    if (!FLayoutStale)
        update(FPlot.toAlignedRect());
}

// ---- axes and curves ------------------------------------------------------------------

void TDWChartView::SetDateMode(bool on)
{
    FDateMode = on;
    ApplyView();
}

void TDWChartView::SetCurveAxis(int curve, int n)
{
    if (curve < 0 || curve >= MaxCurves)
        return;
    // Axis numbers outside 1..6 are pulled into it; an unchanged axis skips the costly restart.
    n = std::clamp(n, 1, MaxYAxes);
    if (FCurveAxis[curve] == n)
        return;
    FCurveAxis[curve] = n;
    ApplyView();
}

void TDWChartView::SetCurveLook(int curve, TColor color, int width, bool line)
{
    if (curve < 0 || curve >= MaxCurves)
        return;
    TCurveStyle &s = FStyles[curve];
    s.Color = ColorToQColor(color).rgb();
    // Widths below 1 become 1.
    s.Width = std::max(width, 1);
    s.Line = line;
    ApplyView();
}

void TDWChartView::SetCurveActive(int curve, bool active)
{
    if (curve < 0 || curve >= MaxCurves || FStyles[curve].Active == active)
        return;
    FStyles[curve].Active = active;
    ApplyView();
}

void TDWChartView::SetColors(TColor outside, TColor plot)
{
    FOutside = outside;
    FPlotColor = plot;
    ApplyView();
}

std::vector<TChartMark> TDWChartView::AxisMarks(int axis) const
{
    double mn = 0, mx = 0;
    VisibleRange(axis, mn, mx);
    // Date mode changes only the X axis; Y axes always take their marks from their sources.
    if (axis == 0 && FDateMode)
        return DateMarks(mn, mx, Axes[0].Marks.IntervalCount);
    return Axes[std::clamp(axis, 0, MaxYAxes)].Marks.ValuesInRange(mn, mx);
}

void TDWChartView::FormatMark(std::string &text, const TFixedIntervalChartSource *source, double x,
                              double zoom) const
{
    // Finds the calling axis by its source's address; for an unknown source k stays -1 and the
    // text is left as it came.
    int k = -1;
    for (int i = 0; i <= MaxYAxes; ++i)
        if (&Axes[i].Marks == source)
            k = i;
    // Hidden axes have no texts.
    if (k < 0 || !Axes[k].Visible)
        return;
    // Adds OrderOfMagnitude(zoom) decimals, when that is positive, on top of the axis's own.
    const int extra = std::max(0, OrderOfMagnitude(zoom));
    text = FormatDecimals(FloatToStrLocal(x), Axes[k].Decimals + extra, Axes[k].FixDecimals);
}

// ---- date mode ----------------------------------------------------------------------------

QString TDWChartView::FormatDateTime(const QString &format, double epochSeconds)
{
    const QDateTime dt = LocalOf(epochSeconds);
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    bool afterHour = false;
    const int n = static_cast<int>(format.size());
    for (int i = 0; i < n;) {
        const QChar c = format[i];
        // Text between matching quotes, single or double, is copied as it stands; a quote without
        // its partner takes the rest of the format.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = static_cast<int>(format.indexOf(c, i + 1));
            const int stop = end < 0 ? n : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // A run of one letter in either case counts as one field, so yyyy and YYYY read the same.
        int run = 1;
        while (i + run < n && format[i + run].toLower() == c.toLower())
            ++run;
        const QChar l = c.toLower();
        // Three or more y give the four-digit year, fewer the last two digits; z gives
        // milliseconds, three digits for zzz and unpadded otherwise.
        if (l == QLatin1Char('y'))
            out += run >= 3 ? Padded(d.year(), 4) : Padded(d.year() % 100, 2);
        else if (l == QLatin1Char('m') && afterHour)
            out += Padded(t.minute(), run >= 2 ? 2 : 1);
        else if (l == QLatin1Char('m'))
            out += Padded(d.month(), run >= 2 ? 2 : 1);
        else if (l == QLatin1Char('d'))
            out += Padded(d.day(), run >= 2 ? 2 : 1);
        else if (l == QLatin1Char('h'))
            out += Padded(t.hour(), run >= 2 ? 2 : 1);
        else if (l == QLatin1Char('n'))
            out += Padded(t.minute(), run >= 2 ? 2 : 1);
        else if (l == QLatin1Char('s'))
            out += Padded(t.second(), run >= 2 ? 2 : 1);
        else if (l == QLatin1Char('z'))
            out += Padded(t.msec(), run >= 3 ? 3 : 1);
        else
            out += format.mid(i, run);
        // m means minutes only right after an h run: any other letter clears afterHour, while
        // marks and spaces keep it. So hh:mm gives minutes, dd.mm months, and hh dd mm months
        // again.
        if (l.isLetter())
            afterHour = l == QLatin1Char('h');
        i += run;
    }
    return out;
}

std::vector<TChartMark> TDWChartView::DateMarks(double min, double max, int count) const
{
    std::vector<TChartMark> marks;
    if (!Usable(min, max) || count < 1)
        return marks;
    // Example: 3600 s in 5 intervals wants 720 s; 0.9 of that is 648, so the first step of at
    // least 648 s, 15 minutes, is taken.
    const double wanted = (max - min) / count;
    // A wanted step beyond every entry falls back to 100 years.
    const TDateCandidate *pick = &DateCandidates[std::size(DateCandidates) - 1];
    for (const TDateCandidate &c : DateCandidates)
        if (c.Seconds >= wanted * 0.9) {
            pick = &c;
            break;
        }
    // DateFormats holds one text per TDateStep, indexed by the unit.
    const QString &format = DateFormats[pick->Unit];
    auto add = [&](double x) {
        // The 1E-9 slack keeps marks that land on an end after rounding.
        if (x >= min - 1E-9 && x <= max + 1E-9)
            marks.push_back({x, FormatDateTime(format, x).toStdString()});
    };
    if (pick->Unit <= dsWeek) {
        // Fixed lengths: multiples of the step in local time.
        const QDateTime first = LocalOf(min);
        // Steps are counted in local time: the offset at the range start shifts the grid, so marks
        // fall on local hours and days. Example: step 3600, offset 3600, min 1000: ceil(4600/3600)
        // = 2, so the first mark is 7200 - 3600 = 3600.
        const double offset = first.offsetFromUtc();
        double step = pick->Seconds;
        double base = 0;
        if (pick->Unit == dsWeek) {
            // Weeks begin on Monday; 1970-01-05 was one.
            base = 4 * 86400.0;
        }
        // The -1E-9 keeps a min that already sits on a step from moving on to the next one.
        double x = std::ceil((min + offset - base) / step - 1E-9) * step + base - offset;
        for (int i = 0; i < MaxMarks && x <= max + 1E-9; ++i, x += step)
            add(std::round(x * 1000.0) / 1000.0);
        return marks;
    }
    // Months and years: calendar steps from the first of a month.
    const QDate start = LocalOf(min).date();
    // A year counts as 12 months, so both units walk the same month index.
    int months = pick->Unit == dsMonth ? pick->Count : 12 * pick->Count;
    int m0 = start.year() * 12 + (start.month() - 1);
    // Rounds the month index up to a multiple of the step, counted from year 0. Example: March
    // 2023 is 2023*12+2 = 24278; with a step of 3 it becomes 24279, April 2023, so quarters begin
    // in January, April, July and October.
    m0 = (m0 + months - 1) / months * months;
    for (int i = 0; i < MaxMarks; ++i, m0 += months) {
        // Local midnight on the first of that month; a first that lies before min is dropped by
        // add.
        const QDateTime dt(QDate(m0 / 12, m0 % 12 + 1, 1), QTime(0, 0));
        const double x = EpochOf(dt);
        if (x > max + 1E-9)
            break;
        add(x);
    }
    return marks;
}

// ---- layout and painting --------------------------------------------------------------------

int TDWChartView::AxisWidth(int axis) const
{
    const TAxis &a = Axes[axis];
    const QFont font = DWFontToQFont(a.MarkFont);
    int w = 0;
    for (const TChartMark &m : AxisMarks(axis))
        w = std::max(w, GetTextWidth(QString::fromStdString(m.Text), font));
    // Tick, gap, widest mark text, gap; a shown title adds its line height, since it stands
    // rotated beside the texts.
    int total = TickLength + Gap + w + Gap;
    if (a.ShowTitle && !a.Title.empty())
        total += GetTextHeight(DWFontToQFont(a.TitleFont)) + Gap;
    return total;
}

const QRectF &TDWChartView::Plot() const
{
    if (FLayoutStale)
        UpdateLayout();
    return FPlot;
}

void TDWChartView::UpdateLayout() const
{
    // Cleared first, so a call to Plot() made during the layout returns the old rectangle rather
    // than laying out again.
    FLayoutStale = false;
    int left = Gap, right = Gap;
    for (int i = 1; i <= MaxYAxes; ++i) {
        if (!Axes[i].Visible)
            continue;
        // Kept for paintEvent, which steps outward by these widths; axes on the same side stack.
        FAxisWidths[i] = AxisWidth(i);
        (Axes[i].Left ? left : right) += FAxisWidths[i];
    }
    const TAxis &x = Axes[0];
    // Room for half of the outer X mark texts, which stand centred on the ends.
    const QFont xFont = DWFontToQFont(x.MarkFont);
    int half = 0;
    for (const TChartMark &m : AxisMarks(0))
        half = std::max(half, GetTextWidth(QString::fromStdString(m.Text), xFont) / 2);
    // Takes the larger of the Y axes' room and half the widest X text, so an end text centred on
    // the plot edge fits.
    left = std::max(left, half + Gap);
    right = std::max(right, half + Gap);
    int bottom = TickLength + Gap + GetTextHeight(DWFontToQFont(x.MarkFont)) + Gap;
    if (x.ShowTitle && !x.Title.empty())
        bottom += GetTextHeight(DWFontToQFont(x.TitleFont)) + Gap;
    // Half a Y mark text height, so a text centred on the top mark is not cut off.
    const int top = GetTextHeight(DWFontToQFont(Axes[1].MarkFont)) / 2 + Gap;
    // The plot keeps at least one pixel each way, however small the widget.
    const QRectF plot(left, top, std::max(1, width() - left - right),
                      std::max(1, height() - top - bottom));
    FPlot = plot;
}

void TDWChartView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A new size changes the plot and so the size of the picture.
    ApplyView();
}

double TDWChartView::PlotX(double fraction) const
{
    // Width - 1 maps fraction 1 onto the last pixel: left 50 and width 400 put it at 449.
    return Plot().left() + fraction * (Plot().width() - 1);
}

double TDWChartView::PlotY(double fraction) const
{
    // Fraction 0 lands on the bottom pixel row and 1 on the top one.
    return Plot().top() + (1 - fraction) * (Plot().height() - 1);
}

void TDWChartView::StartPicture()
{
    const QRectF &plot = Plot();
    const QSize size = plot.size().toSize();
    std::vector<int> columns, rows;
    double mn = 0, mx = 0;
    // Only the X axis and Y axis 1 draw grids; lines are in picture pixels, so the plot's top-left
    // is taken off.
    if (Axes[0].Grid) {
        VisibleRange(0, mn, mx);
        for (const TChartMark &m : AxisMarks(0))
            columns.push_back(
                static_cast<int>(std::lround(PlotX((m.Value - mn) / (mx - mn)) - plot.left())));
    }
    if (Axes[1].Grid) {
        VisibleRange(1, mn, mx);
        for (const TChartMark &m : AxisMarks(1))
            rows.push_back(
                static_cast<int>(std::lround(PlotY((m.Value - mn) / (mx - mn)) - plot.top())));
    }
    FPicture.Start(size, ColorToQColor(FPlotColor).rgb(), columns, rows,
                   ColorToQColor(GridColor).rgb());
}

bool TDWChartView::UpdatePicture(long long budget)
{
    // The picture counts as valid only while it matches the plot size; Holds then asks for each
    // curve whether the picture still has every point it drew.
    const bool valid = FPicture.Valid() && FPicture.Image().size() == Plot().size().toSize();
    bool holds = valid;
    for (int i = 0; i < MaxCurves && holds; ++i)
        holds = FPicture.Holds(i, Points[i]);
    if (!holds) {
        // Points were dropped from a picture of this view: it stays on show
        // until the new one is complete.
        if (valid && FShown.isNull())
            FShown = FPicture.Image();
        StartPicture();
    }
    const QSize size = FPicture.Image().size();
    double x0 = 0, x1 = 0;
    VisibleRange(0, x0, x1);
    bool done = true;
    for (int i = 0; i < MaxCurves; ++i) {
        // Inactive curves are skipped and do not hold up done.
        if (!FStyles[i].Active)
            continue;
        // Draw returns what is left of the budget; once it runs out, later curves wait, but each
        // is still checked for completeness.
        if (budget > 0) {
            double y0 = 0, y1 = 0;
            VisibleRange(FCurveAxis[i], y0, y1);
            budget = FPicture.Draw(i, Points[i], FStyles[i],
                                   TCurveMapping::Of(x0, x1, y0, y1, size), budget);
        }
        done = done && FPicture.Complete(i, Points[i]);
    }
    return done;
}

void TDWChartView::DrawCurves()
{
    // Repeats budget slices until every active curve is complete, then drops the held picture.
    while (!UpdatePicture(PaintBudget)) {
    }
    FShown = QImage();
}

void TDWChartView::paintEvent(QPaintEvent *e)
{
    const QRectF &plot = Plot();
    QPainter p(this);
    // New points ask for the plot only: the picture covers it, and the axes
    // around it stay as they are.
    const bool plotOnly = plot.toAlignedRect().contains(e->rect());
    // A full paint clears everything first, because the widget is opaque.
    if (!plotOnly)
        p.fillRect(rect(), ColorToQColor(FOutside));
    const bool done = UpdatePicture(PaintBudget);
    // Once the new picture is complete, the held one is dropped and the new one shown.
    if (done)
        FShown = QImage();
    p.drawImage(plot.topLeft(), FShown.isNull() ? FPicture.Image() : FShown);
    if (!plotOnly) {
        // Y axes stack outward: left ones from just left of the plot moving left, right ones from
        // its right edge moving right, each by its measured width.
        double leftX = plot.left() - 1, rightX = plot.right();
        for (int i = 1; i <= MaxYAxes; ++i) {
            if (!Axes[i].Visible)
                continue;
            if (Axes[i].Left) {
                DrawYAxis(p, i, leftX, true);
                leftX -= FAxisWidths[i];
            } else {
                DrawYAxis(p, i, rightX, false);
                rightX += FAxisWidths[i];
            }
        }
        DrawXAxis(p);
    }
    // A picture too large for one paint goes on in the next one; the event
    // loop handles input in between.
    if (!done && !FMorePosted) {
        // Only one follow-up is queued at a time, however many paints come before it runs.
        FMorePosted = true;
        QTimer::singleShot(0, this, [this] {
            FMorePosted = false;
            // The follow-up asks for the plot only, so the axes are not drawn again.
            update(Plot().toAlignedRect());
        });
    }
}

void TDWChartView::DrawYAxis(QPainter &p, int axis, double lineX, bool left) const
{
    const QRectF &plot = Plot();
    const TAxis &a = Axes[axis];
    const QColor col = ColorToQColor(a.Color);
    p.setPen(QPen(col, 0));
    p.drawLine(QPointF(lineX, plot.top()), QPointF(lineX, plot.bottom()));
    double mn = 0, mx = 0;
    VisibleRange(axis, mn, mx);
    const QFont font = DWFontToQFont(a.MarkFont);
    const QFontMetrics fm(font);
    const int h = fm.height();
    const double dir = left ? -1 : 1;
    // Starts far below the plot, so the first text always shows.
    double lastEdge = 1E9;
    int widest = 0;
    for (const TChartMark &m : AxisMarks(axis)) {
        const double py = PlotY((m.Value - mn) / (mx - mn));
        p.setPen(QPen(col, 0));
        p.drawLine(QPointF(lineX, py), QPointF(lineX + dir * TickLength, py));
        const QString t = QString::fromStdString(m.Text);
        const int w = fm.horizontalAdvance(t);
        widest = std::max(widest, w);
        // Overlapping texts: the neighbour is hidden.
        if (py + h / 2.0 > lastEdge)
            continue;
        // The next text must end above this text's top edge; one reaching below it is skipped,
        // though its tick is still drawn.
        lastEdge = py - h / 2.0;
        const double tx = left ? lineX - TickLength - Gap - w : lineX + TickLength + Gap;
        p.setFont(font);
        p.setPen(ColorToQColor(a.MarkFont.Color));
        // The baseline is set so the text's box centres on the tick.
        p.drawText(QPointF(tx, py + fm.ascent() - h / 2.0), t);
    }
    if (a.ShowTitle && !a.Title.empty()) {
        const QFont tf = DWFontToQFont(a.TitleFont);
        const QFontMetrics tm(tf);
        // The title stands beyond the widest mark text; descent on the left and ascent on the
        // right set where the rotated baseline falls, so the glyphs keep clear of the texts.
        const double offset = TickLength + Gap + widest + Gap + tm.descent();
        const double tx = left ? lineX - offset : lineX + offset + tm.ascent();
        p.save();
        p.translate(tx, plot.center().y());
        // Turned to read upwards and centred on the plot's middle height.
        p.rotate(-90);
        p.setFont(tf);
        p.setPen(ColorToQColor(a.TitleFont.Color));
        const QString title = QString::fromStdString(a.Title);
        p.drawText(QPointF(-tm.horizontalAdvance(title) / 2.0, 0), title);
        p.restore();
    }
}

void TDWChartView::DrawXAxis(QPainter &p) const
{
    const QRectF &plot = Plot();
    const TAxis &a = Axes[0];
    const QColor col = ColorToQColor(a.Color);
    p.setPen(QPen(col, 0));
    // Starts one pixel left of the plot, so it meets a left Y axis line drawn at plot.left() - 1.
    p.drawLine(QPointF(plot.left() - 1, plot.bottom()), QPointF(plot.right(), plot.bottom()));
    double mn = 0, mx = 0;
    VisibleRange(0, mn, mx);
    const QFont font = DWFontToQFont(a.MarkFont);
    const QFontMetrics fm(font);
    double lastEdge = -1E9;
    for (const TChartMark &m : AxisMarks(0)) {
        const double px = PlotX((m.Value - mn) / (mx - mn));
        p.setPen(QPen(col, 0));
        p.drawLine(QPointF(px, plot.bottom()), QPointF(px, plot.bottom() + TickLength));
        const QString t = QString::fromStdString(m.Text);
        const int w = fm.horizontalAdvance(t);
        // Texts centre under their ticks; one that would start before the previous text's right
        // edge plus Gap is skipped.
        if (px - w / 2.0 < lastEdge)
            continue;
        lastEdge = px + w / 2.0 + Gap;
        p.setFont(font);
        p.setPen(ColorToQColor(a.MarkFont.Color));
        p.drawText(QPointF(px - w / 2.0, plot.bottom() + TickLength + Gap + fm.ascent()), t);
    }
    if (a.ShowTitle && !a.Title.empty()) {
        const QFont tf = DWFontToQFont(a.TitleFont);
        const QFontMetrics tm(tf);
        const QString title = QString::fromStdString(a.Title);
        p.setFont(tf);
        p.setPen(ColorToQColor(a.TitleFont.Color));
        // The title stands centred under the line of mark texts.
        p.drawText(QPointF(plot.center().x() - tm.horizontalAdvance(title) / 2.0,
                           plot.bottom() + TickLength + Gap + fm.height() + Gap + tm.ascent()),
                   title);
    }
}

// ---- mouse tools ----------------------------------------------------------------------------

void TDWChartView::mousePressEvent(QMouseEvent *e)
{
    // Both points start at the press; FDragLast then moves with each pan step.
    FDragStart = FDragLast = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        FDrag = dmZoom;
        FBand->setGeometry(QRect(FDragStart, QSize()));
        FBand->show();
    } else if (e->button() == Qt::RightButton) {
        FDrag = dmPan;
        // Ctrl held at the press keeps the pan horizontal for the whole drag.
        FPanHorizontal = e->modifiers() & Qt::ControlModifier;
    }
    e->accept();
}

void TDWChartView::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (FDrag == dmZoom) {
        FBand->setGeometry(QRect(FDragStart, pos).normalized());
    } else if (FDrag == dmPan) {
        // Pans by the movement since the last event, not since the press, because each step has
        // moved the view already.
        PanByPixels(pos.x() - FDragLast.x(), pos.y() - FDragLast.y(), FPanHorizontal);
        FDragLast = pos;
    }
    e->accept();
}

void TDWChartView::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    // Only the release of the left button ends a zoom drag; the band spans the press and release
    // points.
    if (FDrag == dmZoom && e->button() == Qt::LeftButton) {
        FBand->hide();
        const QRect r = QRect(FDragStart, pos).normalized();
        // Less than ClickSlack pixels both ways counts as a click and restores the whole extent.
        if (r.width() < ClickSlack && r.height() < ClickSlack)
            RestoreView();
        else
            ZoomToPixels(r);
    }
    // Any release ends any drag.
    FDrag = dmNone;
    e->accept();
}

void TDWChartView::wheelEvent(QWheelEvent *e)
{
    // Without Ctrl, or with no vertical part, the wheel event is passed on to the parent.
    if (!(e->modifiers() & Qt::ControlModifier) || e->angleDelta().y() == 0) {
        e->ignore();
        return;
    }
    // 120 units a notch: one notch forward gives 0.75 and zooms in, one back gives 1/0.75, about
    // 1.33, and half a notch from a fine wheel gives 0.75^0.5.
    const double steps = e->angleDelta().y() / 120.0;
    ZoomAt(e->position(), std::pow(WheelZoom, steps));
    e->accept();
}
