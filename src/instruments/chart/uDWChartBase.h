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
    void SetScaleYMin(double v) { SetYMinOf(1, v); }
    double GetScaleYMax() const { return View->Axes[1].Max; }
    void SetScaleYMax(double v) { SetYMaxOf(1, v); }
    int GetSpacingY() const { return View->Axes[1].Marks.IntervalCount; }
    void SetSpacingY(int n);

    // Moves the lower / upper end of lo..hi to v; when v passes the other
    // end, that end moves along so the width stays. False, and nothing
    // changed, for a value that is not finite or a range that would be empty.
    static bool MoveRangeMin(double &lo, double &hi, double v);
    static bool MoveRangeMax(double &lo, double &hi, double v);

protected:
    // Runs a command word on the GUI thread with the control value it came with.
    virtual void DoCommand(TChartCommand cmd, double value) = 0;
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
    void SetYMinOf(int i, double v);
    void SetYMaxOf(int i, double v);
    // Stops the hub from reaching this chart and its parts (under the
    // receive lock), so that a chart can go while the hub is connected.
    void UnregisterParts();

    std::vector<TDWElement *> Parts; // every hidden part, the control input last

    // ---- class-level builders shared by both charts ----
    // The indexed keys "<word>1<suffix>" .. of curves or axes into `family`.
    template <class Kind, class... A>
    static void IndexedKey(TFLFamily &family, std::string_view word, int i, std::string_view suffix,
                           const A &...accessors);
    static void KeysCurves(TClassKeys &keys, std::string_view sourceWord);
    static void KeysPlace();
    static void KeysLook();
    static void KeysXDecimals();
    static void KeysAxes(TClassKeys &keys);

    struct TPageTexts {
        QString CurveRow;    // curve rows: caption before the number
        QString XAxisRow;    // row opening the X axis page
        QString XAxisTitle;  // title of the X axis page
        QString XRange;      // range row of the X axis page
        QString YRow;        // Y axis rows: caption before the number
        QString YTitle;      // title of the Y axis page before the number
        QString YRange;      // range row of the Y axis page
        QString ControlText; // description of the control page
        QString CurveHelp;   // description of the curve page (none when empty)
    };
    // Rows of the main page from the curve count down to the size.
    static void AddCurveRows(TClassKeys &keys, const TPageTexts &t);
    // The sub-pages (curve, axis settings, X axis, Y axis, control) after
    // the rows of the main page; `axisRow` and `controlRow` open them.
    static void AddSubPages(TEEListing *page, TClassKeys &keys, const TPageTexts &t,
                            TEEESubLister *axisRow, TEEESubLister *controlRow,
                            TGetter<double> getXMin, TSetter<double> setXMin,
                            TGetter<double> getXMax, TSetter<double> setXMax);
    // The rows from the axis settings down to the end of the main page, then
    // the sub-pages.
    static void AddTailRows(TEEListing *page, TClassKeys &keys, const TPageTexts &t,
                            int descrHeight, const QString &descr, TGetter<double> getXMin,
                            TSetter<double> setXMin, TGetter<double> getXMax,
                            TSetter<double> setXMax);

private:
    TDWFont FFont;
    TColor FCurveBackColor = 0xFFFFFF;
};
