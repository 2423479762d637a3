// The census project as each way of loading leaves the window, looked at
// before any tab is clicked: through the open command of the main window
// in this process, and in the real program started with the project on its
// command line (edit page; run page with "-runmode"), and started with
// settings that load the last project. For every class the instrument's
// rectangle on the screen must show the instrument, not the bare sheet,
// and the sheet must show its top left corner. In German, English and
// Chinese; the window options of the command line are spread over the
// starts. A marker picture in the sheet's background, at its top left
// corner, tells where the sheet lies on the screen and whether it is
// scrolled: it shows whole only at scroll position (0, 0). And the plain
// start of a new user: a project with one framed button on the command
// line, no window option.

#include "e2e_program.h"
#include "test_files.h"
#include "test_ground.h"
#include "test_shots.h"
#include "test_wait.h"
#include "x_census.h"
#include "x_marker.h"
#include "x_pixels.h"
#include "x_session.h"

#include "shell/main_form_fixture.h"

#include "elements/uDWControls.h"
#include "elements/uDrawHelpers.h"
#include "elements/uIconButton.h"
#include "elements/uSheet.h"
#include "elements/uTabBar.h"
#include "files/uGlobalSettings.h"
#include "shell/uLanguage.h"
#include "shell/uMainForm.h"
#include "shell/uProjectCommands.h"
#include "shell/uStartup.h"

#include <QBuffer>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{

// The instruments lie this far below the census places, clear of the marker.
constexpr int ShiftDown = 30;

// One sheet with the marker and every class of the census.
std::string Project()
{
    return "DWGENERAL\nversion \"V1.6\"\n"
           "DWSHEET\nname \"Zensus\"\npicFile \"marke.png\"\npicMode orig\n" +
           ShiftedCensus(0, ShiftDown).toStdString();
}

// The files beside the project; the project is p.dash.
Program::TFiles ProjectFiles()
{
    return {{QStringLiteral("p.dash"), Project()},
            {QStringLiteral("marke.png"), MarkerPng()},
            {QStringLiteral("bild.png"), Png(CensusPicture()).toStdString()},
            {QStringLiteral("kennlinie.txt"), "0 0\n10 100\n"}};
}

// Each class's instrument on the sheet, in sheet coordinates.
using TPlaces = std::map<std::string, QRect>;

// Every class's instrument drawn in `shot`, where the sheet's top left
// corner is the marker's.
void ExpectDrawn(const QImage &shot, const TPlaces &places, QRgb ground)
{
    const TMarker marker = FindMarker(shot);
    ASSERT_TRUE(marker.Whole()) << "the sheet does not show its top left corner: marker "
                                << marker.Box.x() << "," << marker.Box.y() << " "
                                << marker.Box.width() << "x" << marker.Box.height() << ", "
                                << marker.Pixels << " pixels";
    for (const TCensusRow &row : Census) {
        const auto it = places.find(row.Class);
        ASSERT_NE(it, places.end()) << row.Class;
        const QRect r = it->second.translated(marker.Box.topLeft());
        EXPECT_TRUE(shot.rect().contains(r)) << row.Class << " not in view";
        EXPECT_LT(GroundShare(shot, r, ground), BareGroundShare)
            << row.Class << ": the bare sheet where it lies";
    }
}

void SaveShot(const QImage &shot, const std::string &name)
{
    const QString dir = ShotDir();
    if (!dir.isEmpty()) {
        EXPECT_TRUE(shot.save(dir + "/" + QString::fromStdString(name) + ".png"));
    }
}

// The window's picture once it shows the marker and two looks half a
// second apart agree; null when that does not come.
QImage Steady(XPixels &x, unsigned long window)
{
    QImage last, now;
    WaitUntil(
        [&] {
            last = now;
            QTest::qWait(500);
            now = x.Grab(window);
            return !now.isNull() && now == last && FindMarker(now).Pixels > 0;
        },
        StartLimitMs);
    return now == last ? now : QImage();
}

// The main window of the started program once it is titled with the
// project's name (the project is loaded then); empty when it does not come.
QString LoadedWindow(Program &app)
{
    return XSession::WaitForWindow(app.Proc.processId(), StartLimitMs);
}

// A start of the real program: its arguments after the language (the
// window options differ by language), whether the settings load the last
// project, and whether it shows the run page.
struct TStart {
    const char *Name;
    bool AutoLoad;
    bool RunPage;
    QStringList Options[3]; // for de, en, zh
};

const TStart Starts[] = {
    {"cmdline_edit",
     false,
     false,
     {{"-windowmaximized"}, {"-windowmaximized", "-fullwindow"}, {"-fullscreen"}}},
    {"cmdline_run", false, true, {{"-windowmaximized"}, {"-windowmaximized"}, {"-fullscreen"}}},
    {"autoload",
     true,
     false,
     {{"-fullscreen"}, {"-windowmaximized"}, {"-windowmaximized", "-fullwindow"}}},
};

class XCensusLoadPaths : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_X_SERVER();
        ASSERT_TRUE(Dir.isValid());
        TSettingLoad::FileNameOverride =
            Dir.filePath(QStringLiteral("dashwerk.settings")).toStdString();
        for (const auto &[name, text] : ProjectFiles())
            ASSERT_NO_FATAL_FAILURE(WriteFile(Dir.filePath(name), text));
    }
    void TearDown() override
    {
        if (MainForm)
            GlobalDone();
        TFileHandling::Dialogs = TFileHandling::StandardDialogs();
        TSettingLoad::FileNameOverride.clear();
    }

    std::string Lang() const { return GetParam(); }
    int LangIndex() const { return Lang() == "de" ? 0 : Lang() == "en" ? 1 : 2; }

    // The main window of this process opens the project through the open
    // command (the file chosen in its dialog); nothing else is clicked.
    // Gives the places of the instruments, the ground colour and where the
    // edit tab lies, then hides the window.
    void OpenInThisProcess()
    {
        InitMainForm();
        MainForm->setGeometry(0, 0, XSession::ScreenWidth - 10, XSession::ScreenHeight - 40);
        ASSERT_NO_FATAL_FAILURE(ShowMainFormStarted());
        ASSERT_TRUE(TLanguage::SetLanguage(Lang()));
        const std::string path = Dir.filePath(QStringLiteral("p.dash")).toStdString();
        TFileHandling::Dialogs.OpenFile = [path](const QString &, const std::string &) {
            return path;
        };
        QTest::mouseClick(MainForm->IconButtonOeffnen, Qt::LeftButton);
        ASSERT_EQ(SheetList.size(), 1u);
        ASSERT_EQ(MainTabBar->TabIndex, tabEdit);
        Ground = ColorToQColor(CurrentSheet->Background.BckColor).rgb();
        for (const TCensusRow &row : Census) {
            const TDWElementClass *cls = FindElementClass(row.Class);
            ASSERT_NE(cls, nullptr) << row.Class;
            for (TDWElement *e : CurrentSheet->Elements)
                if (!e->Embedded && e->FileSet == cls->FileSet && !Places.count(row.Class))
                    Places[row.Class] = e->geometry();
            ASSERT_TRUE(Places.count(row.Class)) << row.Class << " not loaded";
        }
        EXPECT_EQ(CurrentSheet->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(CurrentSheet->verticalScrollBar()->value(), 0);
        QWidget *editTab = MainTabBar->Tabs.at(tabEdit);
        EditTab = editTab->mapTo(MainForm, editTab->rect().center());

        Settle(500);
        const QImage shot = MainForm->screen()->grabWindow(MainForm->winId()).toImage();
        SaveShot(shot, "load_open_" + Lang() + "_edit");
        // The window's own view of the places, seen from the sheet's corner.
        const QPoint corner = CurrentSheet->Surface()->mapTo(MainForm, QPoint(0, 0));
        EXPECT_EQ(FindMarker(shot).Box.topLeft(), corner);
        ExpectDrawn(shot, Places, Ground);
        MainForm->hide();
        Settle(300);
    }

    // Starts the real program as `start` says, waits until its window
    // shows the loaded project and stays the same, and looks at it.
    void StartAndLook(const TStart &start)
    {
        SCOPED_TRACE(start.Name);
        Program app;
        app.Platform = QStringLiteral("xcb");
        Program::TFiles files = ProjectFiles();
        QStringList args;
        if (start.AutoLoad) {
            files.push_back({QStringLiteral("dashwerk.settings"),
                             "DWGLOBALGENERAL\nlanguage \"" + Lang() + "\"\nlastProjectFile \"" +
                                 app.Path(QStringLiteral("p.dash")).toStdString() +
                                 "\"\nautoLoadProject true\n"});
        } else {
            args << QStringLiteral("p.dash") << QString::fromStdString("-lang=" + Lang());
            if (start.RunPage)
                args << QStringLiteral("-runmode");
        }
        args << start.Options[LangIndex()];
        ASSERT_TRUE(app.Start(args, files)) << app.Errors();

        XPixels x(XSession::Display());
        ASSERT_TRUE(x.Connected());
        const QString window = LoadedWindow(app);
        ASSERT_FALSE(window.isEmpty()) << app.Errors();
        const unsigned long id = window.toULong();
        const QImage shot = Steady(x, id);
        ASSERT_FALSE(shot.isNull()) << "the window shows no steady picture of the project";
        const std::string name = "load_" + std::string(start.Name) + "_" + Lang();
        SaveShot(shot, name + (start.RunPage ? "_run" : "_edit"));
        ExpectDrawn(shot, Places, Ground);

        if (start.RunPage && !start.Options[LangIndex()].contains(QStringLiteral("-fullscreen"))) {
            // The user goes on to the edit page.
            XSession::Click(window, EditTab.x(), EditTab.y());
            Settle(500);
            const QImage edit = Steady(x, id);
            SaveShot(edit, name + "_then_edit");
            ExpectDrawn(edit, Places, Ground);
        }
        app.Stop();
    }

    QTemporaryDir Dir;
    TPlaces Places;
    QRgb Ground = 0;
    QPoint EditTab;
};

} // namespace

TEST_P(XCensusLoadPaths, EveryClassIsDrawnOnTheSheetAsTheLoadLeavesIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenInThisProcess());
    for (const TStart &start : Starts)
        StartAndLook(start);
}

INSTANTIATE_TEST_SUITE_P(Languages, XCensusLoadPaths, ::testing::Values("de", "en", "zh"),
                         [](const auto &info) { return std::string(info.param); });

// As a new user starts it: the program with a project on its command line
// and no window option, a button with a magenta frame on its one sheet.
TEST(XPlainStart, TheButtonOfTheProjectOnTheCommandLineIsDrawn)
{
    SKIP_WITHOUT_X_SERVER();
    const QRect button(100, 100, 200, 100);
    const std::string project = "DWGENERAL\nversion \"V1.6\"\n"
                                "DWSHEET\nname \"A\"\npicFile \"marke.png\"\npicMode orig\n"
                                "DWBUTTON\ndenom \"Knopf\"\nsource \"#5\"\nshowDenom true\n"
                                "position x=100 y=100\nsize x=200 y=100\n"
                                "frameColor $00FF00FF\nframewidth 6\n";
    Program app;
    app.Platform = QStringLiteral("xcb");
    ASSERT_TRUE(app.Start({QStringLiteral("p.dash")}, {{QStringLiteral("p.dash"), project},
                                                       {QStringLiteral("marke.png"), MarkerPng()}}))
        << app.Errors();
    XPixels x(XSession::Display());
    ASSERT_TRUE(x.Connected());
    const QString window = LoadedWindow(app);
    ASSERT_FALSE(window.isEmpty()) << app.Errors();
    const QImage shot = Steady(x, window.toULong());
    ASSERT_FALSE(shot.isNull()) << "the window shows no steady picture of the project";
    SaveShot(shot, "load_plain_cmdline_de_edit");
    const TMarker marker = FindMarker(shot);
    ASSERT_TRUE(marker.Whole()) << "the sheet does not show its top left corner";
    // The frame, 6 pixels wide, all round the button.
    const QRect r = button.translated(marker.Box.topLeft());
    int magenta = 0;
    for (int py = r.top(); py <= r.bottom(); ++py)
        for (int px = r.left(); px <= r.right(); ++px)
            magenta += (shot.pixel(px, py) & 0xFFFFFF) == 0xFF00FF;
    EXPECT_GT(magenta, 2 * (200 + 100) * 4) << "the button's frame is not drawn";
    EXPECT_LT(GroundShare(shot, r, ColorToQColor(DefaultSheetColor).rgb()), BareGroundShare);
    app.Stop();
}
