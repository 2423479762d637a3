#pragma once
// The plot of the two chart instruments. Qt Charts draws the curves; this
// view owns the axis model and draws the rest itself, because Qt's axes
// round their mark texts and ignore the program's decimal separator.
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
// Curves: each curve keeps its points in Points[i]; Publish hands a curve's
// points to its series in one replace (Qt recomputes a series' geometry on
// every change, so points are never added one by one). A curve with more
// points than the plot can show is handed over thinned; after points were
// only appended, PublishAppended thins just the new ones (and the run of
// the last column they may continue), so a refresh costs time in
// proportion to its new points, not to the points the curve holds.
//
// Everything here runs on the GUI thread.

#include "core/uTypes.h"
#include "instruments/chart/uFixedIntervalChartSource.h"

#include <QChartView>
#include <QList>
#include <QPointF>
#include <QString>

#include <array>
#include <string>

class QChart;
class QLineSeries;
class QRubberBand;
class QValueAxis;

class TDWChartView : public QChartView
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
    std::array<QList<QPointF>, MaxCurves> Points;
    std::array<QLineSeries *, MaxCurves> Series{};
    // Date-time texts per step (date-time format texts, literals quoted).
    std::array<QString, 8> DateFormats;

    QChart *Chart() const { return FChart; }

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
    QRectF PlotRect() const { return FPlot; }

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
    // Hands the points of curve i to its series.
    void Publish(int curve);
    // The same after points were only appended to Points[i] since the last
    // publish (nothing removed or changed): thins only what is new.
    void PublishAppended(int curve);
    // Re-applies the view after axis settings changed and repaints.
    void AxesChanged();

    // At most about PointsPerColumn points per pixel column of the plot
    // (x0..x1 over `columns` columns): in each run of consecutive points that
    // fall into one column, its first, last, lowest and highest point; of a
    // run outside x0..x1 its first and last. Fewer points come back as they are.
    static constexpr int PointsPerColumn = 4;
    static QList<QPointF> Thinned(const QList<QPointF> &points, double x0, double x1, int columns);

    // Thinning of one curve so far: the points of the closed runs, and the
    // run of one column that the next point may still continue.
    struct TThinning {
        double X0 = 0, X1 = 0;
        int Columns = 0;
        QList<QPointF> Closed;
        qsizetype Next = 0; // points fed so far
        long long Key = 0;  // column of the open run
        qsizetype First = -1, Lo = 0, Hi = 0, Last = 0;
        // Feeds points[Next..) into the runs.
        void Feed(const QList<QPointF> &points);
        // Appends the points kept of the open run to out.
        void AppendOpen(const QList<QPointF> &points, QList<QPointF> &out) const;
    };

    // Date-time text of epoch seconds in local time by a format text.
    static QString FormatDateTime(const QString &format, double epochSeconds);
    // Marks of a date range (epoch seconds) for about `count` intervals.
    std::vector<TChartMark> DateMarks(double min, double max, int count) const;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void drawBackground(QPainter *p, const QRectF &rect) override;
    void drawForeground(QPainter *p, const QRectF &rect) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    // Shows x0..x1 and the Y fractions y0..y1 as a zoomed view (nothing
    // changes for an empty or endless range).
    void ZoomedView(double x0, double x1, double y0, double y1);
    void ApplyView();
    void UpdateLayout();
    int AxisWidth(int axis) const;
    void DrawYAxis(QPainter &p, int axis, double lineX, bool left) const;
    void DrawXAxis(QPainter &p) const;
    void FormatMark(std::string &text, const TFixedIntervalChartSource *source, double x,
                    double zoom) const;

    QChart *FChart = nullptr;
    QValueAxis *FAxisX = nullptr;
    std::array<QValueAxis *, MaxYAxes> FAxesY{};
    std::array<int, MaxCurves> FCurveAxis{};
    QRubberBand *FBand = nullptr;
    TColor FOutside = 0xF0F0F0;
    TColor FPlotColor = 0xFFFFFF;
    bool FDateMode = false;
    double FXMin = 0, FXMax = 20;
    // View: X range, and the Y range as fractions of every Y axis's range.
    bool FZoomed = false;
    double FVX0 = 0, FVX1 = 20, FFY0 = 0, FFY1 = 1;
    QRectF FPlot;
    QRectF FThinnedFor;
    std::array<qsizetype, MaxCurves> FPublished{};
    // Valid while a curve was last handed over thinned.
    std::array<TThinning, MaxCurves> FThinning;
    std::array<bool, MaxCurves> FThinningValid{};
    enum { dmNone, dmZoom, dmPan } FDrag = dmNone;
    bool FPanHorizontal = false;
    QPoint FDragStart, FDragLast;
};
