#pragma once
// What the time chart and the XY chart share: up to 10 curves drawn by a
// TDWChartView, their inputs (hidden parts), colours, line widths and Y axis
// numbers; up to six Y axes with their ranges, intervals, decimals, titles,
// sides, colours and fonts; the X axis look; the name label; the control
// channel and its command words; and the keys and property rows of all that.
//
// Threads: the control input hands a text to ExecCommand on the receiving
// thread under the hub's receive lock. ExecCommand only reads the number
// stored on the control channel and posts the word with that number to the
// chart on the GUI thread (posted events reach it in arrival order and are
// dropped when the chart is gone); it never waits for the GUI. Everything
// else runs on the GUI thread.

#include "elements/uDWControls.h"
#include "files/uFileSet.h"
#include "instruments/chart/uChartView.h"

#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class TEEListing;
class TEEEEingColSub;
class TEEESubLister;

class TDWChartBase : public TDWElement
{
    Q_OBJECT
public:
    static constexpr int MaxCurves = TDWChartView::MaxCurves;
    static constexpr int MaxYAxes = TDWChartView::MaxYAxes;
    static constexpr std::array<TColor, MaxCurves> DefaultCurveColors = {
        0x1C46F0, 0x926221, 0x0F8815, 0x4E34A7, 0x05CCFE,
        0x000040, 0x6A6A6A, 0x8000FF, 0xFF8000, 0xFFFF00};

    // Command words of the control channel, in the order they are tried.
    enum TChartCommand {
        ccNone = -1,
        ccClear,
        ccReset,
        ccXMin,
        ccXMax,
        ccYMin,
        ccYMax,
        ccXSpacing,
        ccYSpacing
    };
    // The first word the text begins with (ASCII case ignored), or ccNone.
    static TChartCommand MatchCommand(std::string_view text);
    // A control value as an interval count: 1..1000, truncated toward zero.
    static int SpacingOf(double v);

    // The keys and page rows of one chart class that follow curveQty and
    // axisQty (each member's Index is its curve or axis number).
    struct TClassKeys {
        TFLFamily CurveKeys;
        TFLFamily AxisKeys;
        std::array<QPointer<QWidget>, MaxCurves> CurveRows;
        std::array<QPointer<QWidget>, MaxYAxes> AxisRows; // rows 2..6 at 1..5
    };

    explicit TDWChartBase(QWidget *owner);
    ~TDWChartBase() override;

    TDWChartView *View = nullptr;
    QLabel *NameLabel = nullptr;
    TAttachedDWElement *ControlInput = nullptr;
    int CurveQty = 1;
    int AxisQty = 1;
    std::array<TColor, MaxCurves> CurveColors = DefaultCurveColors;
    std::array<int, MaxCurves> CurveStrengths{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    bool LineVisible = true;
    std::string Unit;
    bool ShowName = false;
    bool ShowUnit = false;
    int LabelHeight = 0;

    // The element whose input is curve i (1..10).
    virtual TDWElement *CurveInput(int i) const = 0;
    virtual TClassKeys &Keys() const = 0;

    void NameChanged() override { UpdateNameLabel(); }
    void SourceChanged() override { UpdateNameLabel(); }
    void PanelResize(QWidget *sender) override;
    void SetBckGndColor(TColor c) override;
    void UpdateNameLabel();
    // Every series above axisQty goes to Y axis 1; the view takes the ranges.
    void ApplyAxes();
    // Every one of the ten curves loses its points.
    void ClearCurves();
    // Control text, receiving thread (see the head comment).
    void ExecCommand(const std::string &text);

    // ---- key accessors (indexed ones read EEIndex) ----
    bool GetShowName() const { return ShowName; }
    void SetShowName(bool b);
    bool GetShowUnit() const { return ShowUnit; }
    void SetShowUnit(bool b);
    std::string GetUnit() const { return Unit; }
    void SetUnit(const std::string &s);
    TDWFont GetFont() const { return FFont; }
    void SetFont(const TDWFont &f);
    TColor GetCurveBackColor() const { return FCurveBackColor; }
    void SetCurveBackColor(TColor c);
    std::string GetControlSource() const;
    void SetControlSource(const std::string &s);
    bool GetLineVisible() const { return LineVisible; }
    void SetLineVisible(bool b);

    int GetCurveQty() const;
    void SetCurveQty(int n);
    std::string GetCurveSource() const;
    void SetCurveSource(const std::string &s);
    TColor GetCurveColor() const;
    void SetCurveColor(TColor c);
    int GetCurveStrength() const;
    void SetCurveStrength(int w);
    int GetCurveAxis() const;
    void SetCurveAxis(int n);

    int GetAxisQty() const;
    void SetAxisQty(int n);
    std::string GetXAxisTitle() const { return View->Axes[0].Title; }
    void SetXAxisTitle(const std::string &s);
    bool GetShowXAchsLabel() const { return View->Axes[0].ShowTitle; }
    void SetShowXAchsLabel(bool b);
    int GetSpacingX() const { return View->Axes[0].Marks.IntervalCount; }
    void SetSpacingX(int n);
    TColor GetXAxisColor() const { return View->Axes[0].Color; }
    void SetXAxisColor(TColor c);
    TDWFont GetXAxisLabelFont() const { return View->Axes[0].MarkFont; }
    void SetXAxisLabelFont(const TDWFont &f);
    TDWFont GetXAxisTitleFont() const { return View->Axes[0].TitleFont; }
    void SetXAxisTitleFont(const TDWFont &f);
    // Axis EEIndex: 0 the X axis, 1..6 the Y axes.
    int GetDecimals() const;
    void SetDecimals(int n);
    bool GetFixedDecimals() const;
    void SetFixedDecimals(bool b);
    // Y axis EEIndex (1..6).
    std::string GetAxisTitel() const;
    void SetAxisTitel(const std::string &s);
    bool GetAxisShowLabel() const;
    void SetAxisShowLabel(bool b);
    bool GetAxisLeft() const;
    void SetAxisLeft(bool b);
    double GetAxisYMin() const;
    void SetAxisYMin(double v);
    double GetAxisYMax() const;
    void SetAxisYMax(double v);
    int GetAxisYSpacing() const;
    void SetAxisYSpacing(int n);
    TColor GetAxisColor() const;
    void SetAxisColor(TColor c);
    TDWFont GetAxisScaleFont() const;
    void SetAxisScaleFont(const TDWFont &f);
    TDWFont GetAxisTitelFont() const;
    void SetAxisTitelFont(const TDWFont &f);
    // Y axis 1 (main page, commands).
    double GetScaleYMin() const { return View->Axes[1].Min; }
    void SetScaleYMin(double v) { MoveYRange(1, MoveRangeMin, v); }
    double GetScaleYMax() const { return View->Axes[1].Max; }
    void SetScaleYMax(double v) { MoveYRange(1, MoveRangeMax, v); }
    int GetSpacingY() const { return View->Axes[1].Marks.IntervalCount; }
    void SetSpacingY(int n);

    // Moves the lower / upper end of lo..hi to v; when v passes the other
    // end, that end moves along so the width stays. False, and nothing
    // changed, for a value that is not finite or a range that would be empty.
    static bool MoveRangeMin(double &lo, double &hi, double v);
    static bool MoveRangeMax(double &lo, double &hi, double v);
    using TRangeMove = bool (*)(double &lo, double &hi, double v);

protected:
    // Runs a command word on the GUI thread with the control value it came
    // with. Here the words that set a range or a spacing (a value that is
    // not finite changes nothing); "clear" and "reset" are the chart's own.
    virtual void DoCommand(TChartCommand cmd, double value);
    // Moves one end of the X range (time window or X axis) with `move`.
    virtual void MoveXRange(TRangeMove move, double v) = 0;
    // Receiving thread, under the receive lock, before the word is posted.
    virtual void BeforePost(TChartCommand) {}
    // The curve count changed: series, and the queue's row width.
    virtual void ApplyCurveQty();
    // Y marks count from the axis range (time chart) or from 0 (XY chart).
    virtual bool YMarksFollowRange() const { return true; }
    // Compile-state colour of the chart's inputs in use (its own input first):
    // silver when disabled or all are empty; green when each compiled or is
    // empty (with firstRequired the first must have compiled); red otherwise.
    void ShowCompileStateOf(const std::vector<const TDWElement *> &inputs, bool firstRequired);
    void SyncCurveEntries() const;
    void SyncAxisEntries() const;
    void ApplyCurveLook(int curve);
    // Changes axis k (0 the X axis; with yOnly only 1..6), then repaints.
    template <class F> void ChangeAxis(int k, F &&change, bool yOnly = false);
    // Moves one end of the range of Y axis i (1..6) with `move`.
    void MoveYRange(int i, TRangeMove move, double v);
    // A hidden curve input named `typeName`, kept in Parts before the
    // control input.
    TDWElement *AddCurvePart(const std::string &typeName);
    // The last steps of a chart's constructor (they call its overrides):
    // curves and axes as set, resize handling, the edit component.
    void FinishConstruction();
    // Stops the hub from reaching this chart and its parts (under the
    // receive lock), so that a chart can go while the hub is connected.
    void UnregisterParts();

    std::vector<TDWElement *> Parts; // every hidden part, the control input last

    // ---- class-level builders shared by both charts ----
    // The indexed keys "<word>1<suffix>" .. of curves or axes into `family`.
    template <class Kind, class... A>
    static void IndexedKey(TFLFamily &family, std::string_view word, int i, std::string_view suffix,
                           const A &...accessors);
    // The keys of the curves and axes up to n enabled (a family holds
    // several keys per curve or axis, each with its number as Index).
    static void EnableKeysUpTo(TFLFamily &family, int n);
    // "curveQty", then the curve inputs "<sourceWord>1".., colours, strengths.
    static void KeysCurves(TClassKeys &keys, std::string_view sourceWord);
    static void KeysPlace();
    static void KeysLook();
    static void KeysXDecimals();
    static void KeysAxes(TClassKeys &keys);

    // What the pages of the two charts differ in.
    struct TPageSpec {
        QString Title;              // title row of the main page
        QString CurveRow;           // curve rows: caption before the number
        QString XAxisRow;           // row opening the X axis page, and its title
        QString XRange;             // X range rows (main page, X axis page)
        QString YRow;               // Y axis rows and Y axis page title: caption before the number
        QString YRange;             // Y range rows (main page, Y axis page)
        QString SpacingX, SpacingY; // fields of the spacing row
        QString Switch;             // the row with a "zeigen" switch below the spacing
        TGetter<bool> GetSwitch;
        TSetter<bool> SetSwitch;
        TGetter<double> GetXMin, GetXMax; // the X range
        TSetter<double> SetXMin, SetXMax;
        int DescrHeight = 0; // description at the end of the main page
        QString Descr;
        QString ControlText; // description of the control page
        QString CurveHelp;   // description of the curve page (none when empty)
        // The chart's own rows (with the line after them) before and after
        // the curve rows; either may be empty.
        std::function<void()> RowsBeforeCurves, RowsAfterCurves;
    };
    // Builds (or rebuilds) the page of a registered chart class with its
    // sub-pages (curve, axis settings, X axis, Y axis, control).
    static void BuildPage(const char *className, TClassKeys &keys, const TPageSpec &s);

private:
    // The count rule of curveQty and axisQty: the count n clamped to
    // 1..max; when it changes, `apply` brings the chart and its keys and
    // rows along.
    template <class F> void SetCount(int &count, int n, int max, F &&apply);
    static void AddSubPages(TEEListing *page, TClassKeys &keys, const TPageSpec &s,
                            TEEESubLister *axisRow, TEEESubLister *controlRow);

    TDWFont FFont;
    TColor FCurveBackColor = 0xFFFFFF;
};
