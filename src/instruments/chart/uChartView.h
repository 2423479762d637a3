#pragma once
// The plot of the two chart instruments, drawn by the view itself: plot
// background, grid, curves, axes, mark texts and titles (the mark texts
// follow the program's decimals and decimal separator).
//
// Axis model: axis 0 is the X axis at the bottom; Y axes 1..6 share the
// plot, each mapping its own range (Min..Max) onto the full plot height.
// Every axis asks its TFixedIntervalChartSource for the marks of its visible
// range on each paint; in date mode the X axis uses calendar steps instead.
//
// View: the extent is the X bounds and every Y range; the mouse tools zoom
// and pan a view of it (left drag zooms, a plain left click restores, Ctrl
// and the wheel zoom by 0.75 per step, right drag pans, Ctrl and right drag
// pans horizontally). While zoomed, a change of the X bounds is kept and
// shown again by the restoring click.
//
// Curves: each curve keeps its points in Points[i] (two doubles a point, at
// most TCurvePoints::MaxPoints). The plot area is a picture kept between
// paints (TCurvePicture): after points were appended, a paint draws only the
// new segments onto it; a change of the view, the look or a removal of
// points starts the picture over, drawn in slices of PaintBudget work units
// per paint so that the GUI keeps answering while a large redraw runs.
// After a removal the last complete picture stays on show until the new
// one is complete.
//
// Everything here runs on the GUI thread.

#include "core/uTypes.h"
#include "instruments/chart/uCurvePicture.h"
#include "instruments/chart/uCurvePoints.h"
#include "instruments/chart/uFixedIntervalChartSource.h"

#include <QString>
#include <QWidget>

#include <array>
#include <string>

class QRubberBand;

class TDWChartView : public QWidget
{
public:
    static constexpr int MaxYAxes = 6;
    static constexpr int MaxCurves = 10;
    // Steps of the date mode, finest first.
    enum TDateStep { dsMillisecond, dsSecond, dsMinute, dsHour, dsDay, dsWeek, dsMonth, dsYear };

    struct TAxis {
        bool Visible = true;
        bool Left = true; // Y axes: on the left side of the plot
        bool Grid = false;
        std::string Title;
        bool ShowTitle = false;
        TColor Color = clBlack; // line, ticks
        TDWFont MarkFont;
        TDWFont TitleFont;
        int Decimals = 20;
        bool FixDecimals = false;
        double Min = 0, Max = 10; // Y range
        TFixedIntervalChartSource Marks;
    };

    explicit TDWChartView(QWidget *parent);

    std::array<TAxis, MaxYAxes + 1> Axes;
    std::array<TCurvePoints, MaxCurves> Points;
    // Date-time texts per step (date-time format texts, literals quoted).
    std::array<QString, 8> DateFormats;

    // Work units (about a pixel each) a paint spends on the curve picture.
    static constexpr long long PaintBudget = 20'000'000;

    // ---- extent and view ----
    void SetXBounds(double min, double max);
    double XMin() const { return FXMin; }
    double XMax() const { return FXMax; }
    // A Y axis's range (i 1..6).
    void SetYRange(int i, double min, double max);
    bool Zoomed() const { return FZoomed; }
    // Back to the whole extent.
    void RestoreView();
    // Zooms to a rectangle of the plot (widget pixels) / pans by pixels.
    void ZoomToPixels(const QRectF &r);
    void PanByPixels(double dx, double dy, bool horizontalOnly);
    // Zooms about a point of the plot by `factor` (below 1 zooms in).
    void ZoomAt(const QPointF &pos, double factor);
    // The visible range of an axis (0 = X).
    void VisibleRange(int axis, double &min, double &max) const;
    QRectF PlotRect() const { return Plot(); }

    // ---- axes and curves ----
    void SetDateMode(bool on);
    bool DateMode() const { return FDateMode; }
    // The marks an axis shows now (0 = X).
    std::vector<TChartMark> AxisMarks(int axis) const;
    // Draws curve i against Y axis n (1..6).
    void SetCurveAxis(int curve, int n);
    int CurveAxis(int curve) const { return FCurveAxis[curve]; }
    void SetCurveLook(int curve, TColor color, int width, bool line);
    void SetCurveActive(int curve, bool active);
    void SetColors(TColor outside, TColor plot);
    [[nodiscard]] const TCurveStyle &CurveStyle(int curve) const { return FStyles[curve]; }
    // Points were appended to, trimmed from or cleared in Points: the next
    // paint draws what is new (or starts the picture over after a removal).
    void CurvesChanged();
    // Re-applies the view after axis settings changed and repaints.
    void AxesChanged();
    // Brings the curve picture up to date at once, whatever it costs (tests
    // and benchmarks).
    void DrawCurves();
    [[nodiscard]] const QImage &CurvePicture() const { return FPicture.Image(); }

    // Date-time text of epoch seconds in local time by a format text.
    static QString FormatDateTime(const QString &format, double epochSeconds);
    // Marks of a date range (epoch seconds) for about `count` intervals.
    std::vector<TChartMark> DateMarks(double min, double max, int count) const;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    // Shows x0..x1 and the Y fractions y0..y1 as a zoomed view (nothing
    // changes for an empty or endless range).
    void ZoomedView(double x0, double x1, double y0, double y1);
    void ApplyView();
    // The plot rectangle, laid out again first when a change of the view,
    // the axes or the size left it stale. Laying out measures every mark
    // text, so it waits until a paint or a mouse tool needs the rectangle
    // (a project load changes axis settings many times before the first
    // paint).
    const QRectF &Plot() const;
    void UpdateLayout() const;
    int AxisWidth(int axis) const;
    // Widget coordinates of a fraction of the plot's width / height (the
    // curve picture's pixel centres run from 0 to 1).
    double PlotX(double fraction) const;
    double PlotY(double fraction) const;
    // Starts the curve picture over when it must; then draws up to `budget`.
    // True when every curve is in it.
    bool UpdatePicture(long long budget);
    void StartPicture();
    void DrawYAxis(QPainter &p, int axis, double lineX, bool left) const;
    void DrawXAxis(QPainter &p) const;
    void FormatMark(std::string &text, const TFixedIntervalChartSource *source, double x,
                    double zoom) const;

    std::array<int, MaxCurves> FCurveAxis{};
    std::array<TCurveStyle, MaxCurves> FStyles{};
    TCurvePicture FPicture;
    // The last complete picture, shown while one that starts over after a
    // drop of points is being drawn (null otherwise).
    QImage FShown;
    bool FMorePosted = false;
    QRubberBand *FBand = nullptr;
    TColor FOutside = 0xF0F0F0;
    TColor FPlotColor = 0xFFFFFF;
    bool FDateMode = false;
    double FXMin = 0, FXMax = 20;
    // View: X range, and the Y range as fractions of every Y axis's range.
    bool FZoomed = false;
    double FVX0 = 0, FVX1 = 20, FFY0 = 0, FFY1 = 1;
    mutable QRectF FPlot;
    mutable bool FLayoutStale = true;
    // Widths of the Y axes (index 1..6) as the last layout measured them.
    mutable std::array<int, MaxYAxes + 1> FAxisWidths{};
    enum { dmNone, dmZoom, dmPan } FDrag = dmNone;
    bool FPanHorizontal = false;
    QPoint FDragStart, FDragLast;
};

static_assert(TCurvePicture::MaxCurves == TDWChartView::MaxCurves,
              "the picture keeps a pen for every curve of the view");
