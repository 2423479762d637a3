// The XY chart in the main window as a user sees it: the curves painted in
// their colours after points arrive (lines, or points alone), and the mouse
// tools (drag to zoom, click to restore, right drag to pan, Ctrl and the
// wheel) redrawing the plot for the new view. With DW_SHOT_DIR set, the
// grabbed pictures are saved there.

#include "main_form_fixture.h"
#include "test_send_bar.h"
#include "test_shots.h"

#include "elements/uDrawHelpers.h"
#include "elements/uPropertyEntries.h"
#include "elements/uSendAnimation.h"
#include "instruments/chart/uDWXYChart.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QWheelEvent>

namespace
{

class ChartWindow : public StartedMainForm
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartedMainForm::SetUp());
        Chart = Add<TDWXYChart>("TDWXYChart", "#6");
        ASSERT_NE(Chart, nullptr);
        Chart->resize(460, 320);
        Chart->SetCurveQty(2);
        EEIndex = 1;
        Chart->SetCurveSource("#5");
        EEIndex = 2;
        Chart->SetCurveSource("#8");
        Chart->SetControlSource("#7");
        RunPage();
        ASSERT_TRUE(Chart->View->isVisible());
    }

    // Frames typed one by one into the run page's receive simulation, each
    // with Return; each flashes green (taken by a reader).
    static void Send(const std::string &frames)
    {
        QLineEdit *field = MainForm->EditSimulateRecv;
        ASSERT_TRUE(field->isVisible());
        std::size_t from = 0;
        for (std::size_t end; (end = frames.find(';', from)) != std::string::npos; from = end + 1) {
            const std::string f = frames.substr(from, end + 1 - from);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, QString::fromStdString(f));
            QTest::keyClick(field, Qt::Key_Return);
            const QList<TAnim *> flashes = MainForm->PanelRecvSimu->findChildren<TAnim *>();
            ASSERT_FALSE(flashes.isEmpty()) << f;
            ASSERT_FALSE(SendBarPicture(*flashes.back()).isNull()) << f;
            EXPECT_EQ(SendBarPicture(*flashes.back()).pixelColor(1, 1), QColor(0, 128, 0)) << f;
        }
    }
    // The user opens the chart's page on the edit page, clears its
    // "Kurvenlinie" box and goes back to the run page (the points stay).
    void HideLinesOnItsPage()
    {
        ClickTab(tabEdit);
        ASSERT_EQ(MainTabBar->TabIndex, tabEdit);
        ASSERT_NO_FATAL_FAILURE(ClickInstrument(Chart));
        QCheckBox *box = nullptr;
        for (TEEEintrag *entry : TPropertyEditor::CurrentPage()->Entries)
            for (auto *label : entry->findChildren<QLabel *>())
                if (entry->isVisible() && label->text() == QStringLiteral("Kurvenlinie"))
                    if (auto *row = dynamic_cast<TEEEAuswahlFeld *>(entry))
                        box = row->Check;
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isChecked());
        ASSERT_NO_FATAL_FAILURE(Tick(box));
        ASSERT_FALSE(Chart->GetLineVisible());
        RunPage();
        ASSERT_EQ(MainTabBar->TabIndex, tabRun);
        ASSERT_EQ(Chart->View->Points[1].size(), 2u);
    }
    // Curve 1 rises from (2, 2) to (18, 8), curve 2 falls from (2, 8) to (18, 2).
    void SendCross()
    {
        Send("#5F2;#8F8;#6F2;#5F8;#8F2;#6F18;");
        ASSERT_TRUE(WaitUntil([&] { return Chart->View->Points[1].size() == 2; }));
    }

    QImage Shot(const char *name = nullptr) const
    {
        QImage img = Chart->View->grab().toImage();
        const QString dir = ShotDir();
        if (!dir.isEmpty() && name)
            img.save(QDir(dir).filePath(QString::fromLatin1(name)));
        return img;
    }
    // The view pixel of a value of curve 1 or 2 (both on Y axis 1).
    QPoint At(double x, double y) const
    {
        double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        Chart->View->VisibleRange(0, x0, x1);
        Chart->View->VisibleRange(1, y0, y1);
        const QRectF plot = Chart->View->PlotRect();
        return QPoint(
            static_cast<int>(std::lround(plot.left() + (x - x0) / (x1 - x0) * (plot.width() - 1))),
            static_cast<int>(std::lround(plot.top() + (y1 - y) / (y1 - y0) * (plot.height() - 1))));
    }
    // Whether a pixel within 1 of `at` has the colour of curve i (1, 2).
    bool Shows(const QImage &img, QPoint at, int curve) const
    {
        const QColor want = ColorToQColor(Chart->CurveColors[curve - 1]);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint p = at + QPoint(dx, dy);
                if (img.rect().contains(p) && img.pixelColor(p).rgb() == want.rgb())
                    return true;
            }
        return false;
    }
    // Both curves where the view puts them: on their lines, not beside them
    // (where the view shows that place).
    void ExpectCross(const QImage &img, bool lines) const
    {
        double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        Chart->View->VisibleRange(0, x0, x1);
        Chart->View->VisibleRange(1, y0, y1);
        int checked = 0;
        for (const double x : {2.0, 6.0, 10.0, 14.0, 18.0}) {
            const double up = 2 + (x - 2) * 6 / 16, down = 10 - up;
            if (x < x0 || x > x1 || std::min(up, down) - 0.8 < y0 || std::max(up, down) + 0.8 > y1)
                continue;
            ++checked;
            const bool point = x == 2 || x == 18;
            if (x != 10) {
                EXPECT_EQ(Shows(img, At(x, up), 1), lines || point) << x;
                EXPECT_EQ(Shows(img, At(x, down), 2), lines || point) << x;
            }
            EXPECT_FALSE(Shows(img, At(x, up + 0.8), 1)) << x;
            EXPECT_FALSE(Shows(img, At(x, down - 0.8), 2)) << x;
        }
        EXPECT_GE(checked, 2);
    }

    TDWXYChart *Chart = nullptr;
};

TEST_F(ChartWindow, CurvesArePaintedInTheirColours)
{
    SendCross();
    ExpectCross(Shot("xy_lines.png"), true);
    // Points alone: the ends stay, the lines between them go.
    ASSERT_NO_FATAL_FAILURE(HideLinesOnItsPage());
    ExpectCross(Shot("xy_points.png"), false);
    // "clear" empties the plot.
    Send("#7Sclear;");
    ASSERT_TRUE(WaitUntil([&] { return Chart->View->Points[0].size() == 0; }));
    const QImage empty = Shot();
    EXPECT_FALSE(Shows(empty, At(2, 2), 1));
    EXPECT_FALSE(Shows(empty, At(18, 2), 2));
}

TEST_F(ChartWindow, MouseToolsRedrawThePlotForTheirView)
{
    SendCross();
    QWidget *view = Chart->View;
    // Drag with the left button over 4..16 x 2..8: the crossing fills the plot.
    QTest::mousePress(view, Qt::LeftButton, {}, At(4, 8));
    QTest::mouseMove(view, At(10, 5));
    QTest::mouseRelease(view, Qt::LeftButton, {}, At(16, 2));
    ASSERT_TRUE(Chart->View->Zoomed());
    double x0 = 0, x1 = 0;
    Chart->View->VisibleRange(0, x0, x1);
    EXPECT_NEAR(x0, 4, 0.2);
    EXPECT_NEAR(x1, 16, 0.2);
    ExpectCross(Shot("xy_zoomed.png"), true);

    // A plain click restores the whole view.
    QTest::mouseClick(view, Qt::LeftButton, {}, At(10, 5));
    EXPECT_FALSE(Chart->View->Zoomed());
    ExpectCross(Shot("xy_restored.png"), true);

    // Dragging with the right button pans: the curves move with the mouse.
    QTest::mousePress(view, Qt::RightButton, {}, At(10, 5));
    QTest::mouseMove(view, At(10, 5) + QPoint(60, -30));
    QTest::mouseRelease(view, Qt::RightButton, {}, At(10, 5) + QPoint(60, -30));
    ASSERT_TRUE(Chart->View->Zoomed());
    Chart->View->VisibleRange(0, x0, x1);
    EXPECT_LT(x0, -1);
    ExpectCross(Shot("xy_panned.png"), true);

    // Ctrl and the wheel zoom in about the mouse.
    QTest::mouseClick(view, Qt::LeftButton, {}, At(10, 5));
    const QPointF c = At(10, 5);
    QWheelEvent wheel(c, view->mapToGlobal(c), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    ASSERT_TRUE(Chart->View->Zoomed());
    Chart->View->VisibleRange(0, x0, x1);
    EXPECT_NEAR(x1 - x0, 20 * 0.75 * 0.75, 1E-6);
    ExpectCross(Shot("xy_wheel.png"), true);
}

} // namespace
