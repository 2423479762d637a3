// Chinese texts on a real X server: the main tabs drawn in Chinese show the
// glyphs of the CJK font (fonts-wqy-microhei), not the empty boxes of
// missing glyphs.

#include "test_wait.h"
#include "x_main_form.h"

#include "elements/uTabBar.h"
#include "interfaces/uDWPort.h"
#include "shell/uLanguage.h"
#include "shell/uMainForm.h"
#include "shell/uStartup.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

class XLanguage : public XStartedMainForm
{
protected:
    QRect Bounds() const override { return {60, 60, 1000, 600}; }

    // The middle of main tab k as the X server shows it.
    static QImage TabCaption(int k)
    {
        MainForm->repaint();
        QTest::qWait(200);
        QApplication::processEvents();
        const QImage shot = MainForm->screen()->grabWindow(MainForm->winId()).toImage();
        const TTabElement *tab = MainTabBar->Tabs.at(std::size_t(k));
        const QRect r(tab->mapTo(MainForm, QPoint(0, 0)), tab->size());
        return shot.copy(r.adjusted(12, 3, -12, -3)).convertToFormat(QImage::Format_RGB32);
    }
    // Pixels clearly darker than the caption's background.
    static int Ink(const QImage &img)
    {
        const int background = qGray(img.pixel(0, 0));
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += qGray(img.pixel(x, y)) < background - 60;
        return n;
    }
};

} // namespace

TEST_F(XLanguage, ChineseTabCaptionsShowRealGlyphs)
{
    // Two captions of two characters each that no font has: both tabs show
    // the same two boxes. This is what the check below tells apart.
    MainTabBar->Captions[0] = QString(QChar(0xE000)) + QChar(0xE001);
    MainTabBar->Captions[4] = QString(QChar(0xE002)) + QChar(0xE003);
    MainTabBar->ArrangeTabs();
    const QImage boxes0 = TabCaption(0), boxes4 = TabCaption(4);
    ASSERT_GT(Ink(boxes0), 0) << "no caption drawn";
    ASSERT_EQ(boxes0, boxes4) << "missing glyphs are not drawn alike";

    ASSERT_TRUE(TLanguage::SetLanguage("zh"));
    ASSERT_EQ(MainTabBar->Captions[0], QStringLiteral("运行"));
    ASSERT_EQ(MainTabBar->Captions[4], QStringLiteral("接口"));
    const QImage run = TabCaption(0), port = TabCaption(4);
    EXPECT_GT(Ink(run), 20);
    EXPECT_GT(Ink(port), 20);
    EXPECT_NE(run, port) << "the Chinese captions are drawn as boxes";
    EXPECT_NE(run, boxes0);
}
