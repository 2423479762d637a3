// The paled picture behind an embedded dialog is the window as it is, also
// right after a step that leaves the shown sheet holding its updates until
// its one repaint on the next pass of the event loop: a new project, which
// hides and shows the sheet before every load; another sheet chosen; the
// edit page chosen. A load's progress window shown at that moment stands on
// what the window shows once that repaint ran, paled, wherever the sheet
// lies. The steps of a save's progress bar paint nothing of the sheet below.

#include "main_form_fixture.h"
#include "test_files.h"

#include "elements/uSheet.h"
#include "elements/uTabBar.h"
#include "files/uFileLoad.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uProjectCommands.h"

#include <QApplication>
#include <QImage>
#include <QRect>

#include <functional>
#include <string>

namespace
{

// Two sheets of LEDs in rows (the first one on a coloured ground) and a
// display over them, more than either sheet shows at once.
std::string TwoSheetsOfLeds()
{
    std::string text = "DWGENERAL\nversion 1\n";
    for (int s = 0; s < 2; ++s) {
        text += "DWSHEET\nname \"S" + std::to_string(s + 1) + "\"\n";
        if (s == 0)
            text += "bckColor $0080C0A0\n";
        for (int i = 0; i < 600; ++i)
            text += "DWLED\nposition x=" + std::to_string(20 + i % 40 * 30) +
                    " y=" + std::to_string(20 + i / 40 * 30 + s * 7) + "\nsize x=20 y=20\n";
        text += "DWNUMERICDISP\nsource \"#1\"\nposition x=60 y=50\nsize x=200 y=60\n";
    }
    return text;
}

class DialogBackdropProgress : public StartedWithSettingsDir
{
protected:
    bool KeepInterfaces() const override { return false; }
};

struct TBackdropCase {
    const char *Name;
    int Page; // shown before the step
    std::function<void()> Step;
};

const TBackdropCase Cases[] = {
    {"new project on the edit page", tabEdit, [] { FileHandling->NewProject(); }},
    {"new project on the run page", tabRun, [] { FileHandling->NewProject(); }},
    {"second sheet chosen", tabRun, [] { TSheet::SelectSheetTab(1); }},
    {"edit page chosen", tabRun, [] { MainTabBar->SetTabIndex(tabEdit); }},
};

void PrintTo(const TBackdropCase &c, std::ostream *os)
{
    *os << c.Name;
}

class DialogBackdrop : public StartedWithSettingsDir,
                       public ::testing::WithParamInterface<TBackdropCase>
{
protected:
    bool KeepInterfaces() const override { return false; }
};

TEST_P(DialogBackdrop, IsTheWindowAsItIsPaled)
{
    const TBackdropCase &c = GetParam();
    const QString file = Dir.filePath(QStringLiteral("leds.dash"));
    WriteFile(file, TwoSheetsOfLeds());
    ASSERT_TRUE(FileHandling->LoadProjectFile(file.toStdString()));
    FileHandling->ShowLoadedProject();
    MainTabBar->SetTabIndex(c.Page);
    QApplication::processEvents();
    ASSERT_EQ(MainTabBar->TabIndex, c.Page);

    // The step, and the progress window at once, before any pass of the
    // event loop.
    c.Step();
    ASSERT_TRUE(TFileLoad::Progress && ModalFormManager);
    TFileLoad::Progress->Begin(false);
    const QImage backdrop = ModalFormManager->SnapshotImage();
    // The sheet's view then: a new project's sheet loses the old one's
    // scroll bars with the pass.
    const QRect view(CurrentSheet->viewport()->mapTo(MainForm, QPoint(0, 0)),
                     CurrentSheet->viewport()->size());
    TFileLoad::Progress->Abort();
    QApplication::processEvents();
    ASSERT_TRUE(CurrentSheet->isVisible());

    const QImage shown = MainForm->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(backdrop.size(), shown.size());
    int differing = 0;
    QRect box;
    for (int y = view.top(); y <= view.bottom(); ++y)
        for (int x = view.left(); x <= view.right(); ++x)
            if ((backdrop.pixel(x, y) & 0xFFFFFF) !=
                (TEmbeddedModalFormManager::PalePixel(shown.pixel(x, y)) & 0xFFFFFF)) {
                ++differing;
                box |= QRect(x, y, 1, 1);
            }
    EXPECT_EQ(differing, 0) << "of the sheet's " << view.width() << " x " << view.height()
                            << " pixels, those in " << box.width() << " x " << box.height()
                            << " at " << box.x() << "," << box.y()
                            << " are not what the window shows, paled";
}

// Counts the paint events of the widgets it watches.
class TPaintCount : public QObject
{
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(watched, e);
    }
};

// The progress window of a save stands on the paled picture of the window,
// which covers the window whole: each step of its bar repaints the bar
// alone, never an instrument of the sheet below it (each such repaint
// passes over every instrument of the sheet).
TEST_F(DialogBackdropProgress, AStepOfTheBarPaintsNothingOfTheSheetBelow)
{
    const QString file = Dir.filePath(QStringLiteral("leds.dash"));
    WriteFile(file, TwoSheetsOfLeds());
    ASSERT_TRUE(FileHandling->LoadProjectFile(file.toStdString()));
    FileHandling->ShowLoadedProject();
    MainTabBar->SetTabIndex(tabRun);
    QApplication::processEvents();
    ASSERT_TRUE(CurrentSheet->isVisible());

    ASSERT_TRUE(TFileLoad::Progress && ModalFormManager);
    TFileLoad::Progress->Begin(true);
    TFileLoad::Progress->SetStepCount(50);
    QApplication::processEvents();
    ASSERT_TRUE(ModalFormManager->DialogShown());
    TPaintCount count;
    for (QWidget *w : CurrentSheet->Surface()->findChildren<QWidget *>())
        w->installEventFilter(&count);
    QWidget *bar = MainForm->findChild<QWidget *>(QStringLiteral("ImageProgress"));
    ASSERT_NE(bar, nullptr);
    const int before = bar->width();
    for (int i = 0; i < 50; ++i)
        TFileLoad::Progress->Step();
    QApplication::processEvents();
    EXPECT_GT(bar->width(), before) << "the bar did not move";
    EXPECT_EQ(count.Paints, 0) << "instruments below the progress window were painted";
    TFileLoad::Progress->Finish();
    QApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(Steps, DialogBackdrop, ::testing::ValuesIn(Cases), [](const auto &info) {
    std::string name = info.param.Name;
    for (char &ch : name)
        if (ch == ' ' || ch == ',')
            ch = '_';
    return name;
});

} // namespace
