// A loaded project is on the edit page at once, on every way it comes in:
// the open command, opening the same file again, the command line and the
// automatic load of the last project; with the edit page or another page
// shown before, with one sheet and with two, and after the user had
// scrolled the sheet away from its corner. What the window shows where an
// instrument lies must be the instrument, not the bare sheet, and every
// loaded sheet starts at its top left corner.

#include "main_form_fixture.h"
#include "test_files.h"
#include "test_ground.h"

#include "x11/x_census.h"

#include "elements/uDrawHelpers.h"
#include "elements/uEditMode.h"
#include "elements/uIconButton.h"
#include "elements/uSheet.h"
#include "files/uPaths.h"
#include "shell/uProjectCommands.h"
#include "shell/uSheetTabs.h"

#include <QCoreApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

// 40 numeric displays from the sheet's top left corner on, five in a row:
// more than the sheet shows at once in either direction.
std::string DisplaysSheet()
{
    std::string text = "DWSHEET\nname \"Anzeigen\"\n";
    for (int i = 0; i < 40; ++i)
        text += "DWNUMERICDISP\nsource \"#" + std::to_string(i + 1) +
                "\"\nposition x=" + std::to_string(i % 5 * 230) +
                " y=" + std::to_string(i / 5 * 60) + "\n";
    return text;
}

const std::string OneSheet = "DWGENERAL\nversion \"V1.6\"\n" + DisplaysSheet();
const std::string TwoSheets = OneSheet + "DWSHEET\nname \"Zwei\"\n"
                                         "DWLED\nsource \"#1\"\nposition x=40 y=40\n";
// The displays on the second sheet; the first one holds none.
const std::string EmptyFirst =
    "DWGENERAL\nversion \"V1.6\"\nDWSHEET\nname \"Leer\"\n" + DisplaysSheet();
// One display far from the corner: the sheet scrolls a long way.
const std::string Wide = "DWSHEET\nname \"Weit\"\n"
                         "DWNUMERICDISP\nsource \"#1\"\nposition x=1500 y=900\n";

enum class TPath { Open, Reload, CommandLine, AutoLoad };

// The project files of the cases.
enum TProject { pjOneSheet, pjTwoSheets, pjEmptyFirst };

struct TLoadCase {
    const char *Name;
    TPath Path;
    int PageBefore;
    TProject Project;
    bool ScrolledBefore;
};

// Every class twice, the second time shifted onto the first, and again
// far from the corner, where the user scrolls to.
std::string CensusStacked()
{
    return "DWGENERAL\nversion \"V1.6\"\nDWSHEET\nname \"Zensus\"\n" +
           (ShiftedCensus(0, 0) + ShiftedCensus(40, 25) + ShiftedCensus(1800, 1200) +
            ShiftedCensus(1830, 1210))
               .toStdString();
}

const TLoadCase Cases[] = {
    {"open on the edit page", TPath::Open, tabEdit, pjOneSheet, false},
    {"open on the run page, two sheets", TPath::Open, tabRun, pjTwoSheets, false},
    {"open on the interface page after scrolling", TPath::Open, tabInterface, pjOneSheet, true},
    {"open, empty first sheet, after scrolling", TPath::Open, tabEdit, pjEmptyFirst, true},
    {"the same file again after scrolling", TPath::Reload, tabEdit, pjOneSheet, true},
    {"command line, two sheets", TPath::CommandLine, tabEdit, pjTwoSheets, false},
    {"command line on the run page after scrolling", TPath::CommandLine, tabRun, pjOneSheet, true},
    {"command line, empty first sheet, after scrolling", TPath::CommandLine, tabEdit, pjEmptyFirst,
     true},
    {"automatic load", TPath::AutoLoad, tabEdit, pjOneSheet, false},
    {"automatic load, two sheets, after scrolling", TPath::AutoLoad, tabEdit, pjTwoSheets, true},
    {"automatic load, empty first sheet, after scrolling", TPath::AutoLoad, tabEdit, pjEmptyFirst,
     true},
};

class LoadedProjectShows : public StartedWithSettingsDir
{
protected:
    bool KeepInterfaces() const override { return false; }
    void TearDown() override
    {
        TFileHandling::Dialogs = TFileHandling::StandardDialogs();
        if (GlobalSettings)
            GlobalSettings->AutoLoadProject = false;
        StartedWithSettingsDir::TearDown();
    }

    std::string Write(const char *name, const std::string &text) const
    {
        const QString path = Dir.filePath(QString::fromLatin1(name));
        WriteFile(path, text);
        return path.toStdString();
    }

    // The user opens the file through the open button and its dialog.
    static void Open(const std::string &file)
    {
        TFileHandling::Dialogs.OpenFile = [file](const QString &, const std::string &) {
            return file;
        };
        QTest::mouseClick(MainForm->IconButtonOeffnen, Qt::LeftButton);
    }

    static void Load(TPath path, const std::string &file)
    {
        switch (path) {
        case TPath::Open:
        case TPath::Reload:
            Open(file);
            break;
        case TPath::CommandLine:
            // As the start-up evaluates the program's arguments.
            TCmdArgs::Proceed({file});
            break;
        case TPath::AutoLoad:
            // As the start-up applies settings that load the last project.
            GlobalSettings->AutoLoadProject = true;
            ProjectFileName = file;
            ApplyOnStart();
            GlobalSettings->AutoLoadProject = false;
            break;
        }
    }

    // The instruments of the current sheet wholly in view, and where of those
    // the window shows the bare sheet ("x,y" of each).
    static std::pair<int, std::vector<std::string>> BareInView()
    {
        const QImage shot = MainForm->grab().toImage();
        const QRgb ground = ColorToQColor(CurrentSheet->Background.BckColor).rgb();
        const QRect view(CurrentSheet->viewport()->mapTo(MainForm, QPoint(0, 0)),
                         CurrentSheet->viewport()->size());
        int inView = 0;
        std::vector<std::string> bare;
        for (TDWElement *e : CurrentSheet->Elements) {
            const QRect r(e->mapTo(MainForm, QPoint(0, 0)), e->size());
            if (!view.contains(r))
                continue;
            ++inView;
            if (GroundShare(shot, r, ground) >= BareGroundShare)
                bare.push_back(std::to_string(e->x()) + "," + std::to_string(e->y()));
        }
        return {inView, bare};
    }

    // Each handle of the current sheet that holds a picture: the picture is
    // the one its instrument gives when rendered on its own. Gives the
    // number of handles compared.
    static int PicturesAreTheInstrumentsOwn()
    {
        auto *panel = qobject_cast<TEditPanel *>(CurrentSheet->EditPanel);
        if (!panel) {
            ADD_FAILURE() << "the sheet has no edit panel";
            return 0;
        }
        int compared = 0;
        for (TEditComp *h : std::vector<TEditComp *>(panel->Handles)) {
            if (h->Picture.isNull() || !h->Element)
                continue;
            const QImage together =
                h->Picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            h->UpdateBounds();
            const QImage own =
                h->Picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            ++compared;
            int differing = -1;
            if (own.size() == together.size()) {
                differing = 0;
                for (int y = 0; y < own.height(); ++y)
                    for (int x = 0; x < own.width(); ++x)
                        differing += own.pixel(x, y) != together.pixel(x, y);
            }
            EXPECT_EQ(differing, 0)
                << h->Element->metaObject()->className() << " at " << h->x() << "," << h->y()
                << ": " << differing << " pixels differ (-1: the size)";
        }
        return compared;
    }

    // As BareInView, once the pictures the last paint asked for are taken:
    // on the passes of the event loop after it, as for the user.
    static std::pair<int, std::vector<std::string>> BareInViewOnceDrawn()
    {
        std::pair<int, std::vector<std::string>> seen;
        for (int pass = 0; pass < 50; ++pass) {
            QTest::qWait(20);
            seen = BareInView();
            if (seen.second.empty())
                break;
        }
        return seen;
    }

    // The user opens the project and scrolls its sheet to the end and
    // back; see HandlesAreShownWhereTheViewIsAndFollowIt.
    void HandlesFollowTheView(const std::string &project);

    // The user clicks into the far end of each scroll bar of the current
    // sheet until it stands at its end.
    static void ScrollToTheEnd()
    {
        for (QScrollBar *bar :
             {CurrentSheet->horizontalScrollBar(), CurrentSheet->verticalScrollBar()}) {
            ASSERT_TRUE(bar->isVisible());
            ASSERT_GT(bar->maximum(), 0);
            const QPoint nearEnd = bar->orientation() == Qt::Horizontal
                                       ? QPoint(bar->width() - 20, bar->height() / 2)
                                       : QPoint(bar->width() / 2, bar->height() - 20);
            for (int i = 0; i < 50 && bar->value() < bar->maximum(); ++i)
                QTest::mouseClick(bar, Qt::LeftButton, {}, nearEnd);
            ASSERT_EQ(bar->value(), bar->maximum());
        }
    }
};

} // namespace

TEST_F(LoadedProjectShows, OnTheEditPageAtOnceAtTheSheetsCorner)
{
    const std::string files[] = {Write("eins.dash", OneSheet), Write("zwei.dash", TwoSheets),
                                 Write("leer.dash", EmptyFirst)};
    const std::string wide = Write("weit.dash", Wide);
    for (const TLoadCase &c : Cases) {
        SCOPED_TRACE(c.Name);
        const std::string &file = files[c.Project];
        if (c.ScrolledBefore) {
            Open(c.Path == TPath::Reload ? file : wide);
            ASSERT_NO_FATAL_FAILURE(ScrollToTheEnd());
        }
        ClickTab(c.PageBefore);
        ASSERT_EQ(MainTabBar->TabIndex, c.PageBefore);

        Load(c.Path, file);
        ASSERT_EQ(ProjectFileName, file);
        ASSERT_EQ(SheetList.size(), c.Project == pjOneSheet ? 1u : 2u);
        EXPECT_EQ(MainTabBar->TabIndex, tabEdit);
        ASSERT_EQ(CurrentSheet, SheetList.front());
        for (TSheet *sheet : SheetList) {
            EXPECT_EQ(sheet->horizontalScrollBar()->value(), 0) << sheet->GetName();
            EXPECT_EQ(sheet->verticalScrollBar()->value(), 0) << sheet->GetName();
        }

        // What the window shows of each display in view once the pass of the
        // event loop that follows the load has run: the shown sheet holds its
        // updates until its one repaint, queued for that pass, and a picture
        // of a held widget holds whatever its memory held.
        QCoreApplication::processEvents();
        ASSERT_TRUE(CurrentSheet->widget()->updatesEnabled()) << "the sheet is still held";
        const auto [inView, bare] = BareInView();
        for (const std::string &at : bare)
            ADD_FAILURE() << "the bare sheet where the display at " << at << " lies";
        if (c.Project != pjEmptyFirst) {
            EXPECT_GE(inView, 10);
        }
    }
}

// Only the handles in view take their pictures when a project is shown; the
// others take theirs at their first paint. The user scrolls to the far
// corner of the sheet: the displays there are drawn as well.
TEST_F(LoadedProjectShows, InstrumentsOutOfViewAreDrawnOnceScrolledTo)
{
    Open(Write("eins.dash", OneSheet));
    ASSERT_EQ(CurrentSheet, SheetList.front());
    ASSERT_NO_FATAL_FAILURE(ScrollToTheEnd());

    const auto [inView, bare] = BareInViewOnceDrawn();
    EXPECT_GE(inView, 5);
    EXPECT_TRUE(bare.empty()) << "the bare sheet where displays lie, first at " << bare.front();
}

// Showing a sheet costs Qt time with every widget shown on it, so on the
// edit page only the handles of instruments in the sheet's view are shown.
// They follow the view as the user scrolls: the instruments scrolled to are
// drawn and take a click; a selected one stays shown out of view and keeps
// taking the arrow keys.
TEST_F(LoadedProjectShows, HandlesAreShownWhereTheViewIsAndFollowIt)
{
    // Forty displays, and 2,000 small LEDs, of which a scroll by a page
    // shows a band of handles at once.
    std::string leds = "DWGENERAL\nversion \"V1.6\"\nDWSHEET\nname \"Lampen\"\n";
    for (int i = 0; i < 2000; ++i)
        leds += "DWLED\nsource \"#1\"\nposition x=" + std::to_string(i % 50 * 40) +
                " y=" + std::to_string(i / 50 * 40) + "\nsize x=20 y=20\n";
    for (const std::string &project : {OneSheet, leds}) {
        SCOPED_TRACE(project == leds ? "LEDs" : "displays");
        ASSERT_NO_FATAL_FAILURE(HandlesFollowTheView(project));
    }
}

void LoadedProjectShows::HandlesFollowTheView(const std::string &project)
{
    Open(Write("folgen.dash", project));
    auto *panel = qobject_cast<TEditPanel *>(CurrentSheet->EditPanel);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    // Each handle shown exactly when its instrument lies in the view (or it
    // is selected); gives how many lie outside it.
    const auto handlesFollowTheView = [panel] {
        const QRect view(CurrentSheet->Surface()->mapFrom(CurrentSheet->viewport(), QPoint(0, 0)),
                         CurrentSheet->viewport()->size());
        const auto &selected = TEditPanel::SelectedHandles();
        int outside = 0;
        for (const TEditComp *h : panel->Handles) {
            const bool inView = h->Element->geometry().intersects(view);
            const bool isSelected =
                std::find(selected.begin(), selected.end(), h) != selected.end();
            outside += !inView;
            EXPECT_EQ(h->isVisible(), inView || isSelected)
                << "the handle of the display at " << h->Element->x() << "," << h->Element->y();
        }
        return outside;
    };
    EXPECT_GT(handlesFollowTheView(), 0) << "no display out of view";

    ASSERT_NO_FATAL_FAILURE(ScrollToTheEnd());
    EXPECT_GT(handlesFollowTheView(), 0);
    const auto [inView, bare] = BareInViewOnceDrawn();
    EXPECT_GE(inView, 5);
    EXPECT_TRUE(bare.empty()) << "the bare sheet where displays lie, first at " << bare.front();

    // The last display, scrolled to, is selected by a click on it.
    TDWElement *last = CurrentSheet->Elements.back();
    const QPoint inLast = last->geometry().center();
    QWidget *hit = CurrentSheet->Surface()->childAt(inLast);
    ASSERT_NE(hit, nullptr);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(CurrentSheet->Surface(), inLast));
    ASSERT_EQ(TEditPanel::SelectedHandles().size(), 1u);
    TEditComp *handle = TEditPanel::SelectedHandles().front();
    ASSERT_EQ(handle->Element.data(), last);

    // Back to the sheet's corner: the selected display lies out of view.
    for (QScrollBar *bar :
         {CurrentSheet->horizontalScrollBar(), CurrentSheet->verticalScrollBar()}) {
        const QPoint nearStart = bar->orientation() == Qt::Horizontal
                                     ? QPoint(20, bar->height() / 2)
                                     : QPoint(bar->width() / 2, 20);
        for (int i = 0; i < 50 && bar->value() > 0; ++i)
            QTest::mouseClick(bar, Qt::LeftButton, {}, nearStart);
        ASSERT_EQ(bar->value(), 0);
    }
    handlesFollowTheView();
    EXPECT_TRUE(handle->isVisible()) << "the selected handle is hidden out of view";
    const int x = last->x();
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Right);
    EXPECT_GT(last->x(), x) << "the arrow key did not move the selected display";
    EXPECT_EQ(handle->geometry(), last->geometry());

    // Scrolled on the run page, where no handle shows: back on the edit
    // page, the handles follow the view where the run page left it.
    ClickTab(tabRun);
    ASSERT_NO_FATAL_FAILURE(ScrollToTheEnd());
    ClickTab(tabEdit);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_GT(handlesFollowTheView(), 0);
}

// The handles in view take their pictures together, cut from a few renders
// of the sheet. Each picture must be exactly what its instrument shows when
// rendered on its own: for every class, with instruments lying on one
// another and partly out of view, on opening and when the user scrolls to
// the far ones.
TEST_F(LoadedProjectShows, PicturesTakenTogetherAreEachInstrumentsOwn)
{
    ASSERT_TRUE(CensusPicture().save(Dir.filePath(QStringLiteral("bild.png"))));
    WriteFile(Dir.filePath(QStringLiteral("kennlinie.txt")), "0 0\n10 100\n");
    Open(Write("zensus.dash", CensusStacked()));
    ASSERT_EQ(CurrentSheet, SheetList.front());
    ASSERT_EQ(std::count_if(CurrentSheet->Elements.begin(), CurrentSheet->Elements.end(),
                            [](const TDWElement *e) { return !e->Embedded; }),
              96);
    EXPECT_GE(PicturesAreTheInstrumentsOwn(), 30);

    ASSERT_NO_FATAL_FAILURE(ScrollToTheEnd());
    // The far handles take their pictures on the passes after the scroll.
    auto *panel = qobject_cast<TEditPanel *>(CurrentSheet->EditPanel);
    ASSERT_NE(panel, nullptr);
    auto farDrawn = [panel] {
        int n = 0;
        for (const TEditComp *h : panel->Handles)
            n += h->x() >= 1800 && !h->Picture.isNull();
        return n;
    };
    for (int pass = 0; pass < 50 && farDrawn() < 10; ++pass)
        QTest::qWait(20);
    EXPECT_GE(farDrawn(), 10);
    EXPECT_GE(PicturesAreTheInstrumentsOwn(), 10);
}

// A project loaded while the window is not on screen (tray mode, or the
// program ending) renders no picture then, since Qt would lay out the whole
// window for each; the instruments are drawn once the window is shown.
TEST_F(LoadedProjectShows, LoadedWhileTheWindowIsHiddenIsDrawnOnceShown)
{
    const std::string file = Write("eins.dash", OneSheet);
    MainForm->hide();
    Load(TPath::CommandLine, file);
    ASSERT_EQ(CurrentSheet, SheetList.front());
    auto *panel = qobject_cast<TEditPanel *>(CurrentSheet->EditPanel);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->Handles.size(), 40u);
    for (const TEditComp *h : panel->Handles)
        EXPECT_TRUE(h->Picture.isNull()) << "a picture taken at " << h->x() << "," << h->y();

    MainForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
    const auto [inView, bare] = BareInViewOnceDrawn();
    EXPECT_GE(inView, 10);
    EXPECT_TRUE(bare.empty()) << "the bare sheet where displays lie, first at " << bare.front();
}

// A large file is read, and the instruments of a sheet not shown take
// their places, in steps with event passes between them: each instrument
// here costs a millisecond to make and one to place, and every one of them
// lies in the file's first hundredth, where the progress bar stands still.
// Qt would otherwise place every instrument of the window in one piece
// before the load's end takes the pictures of the shown sheet's handles.
TEST_F(LoadedProjectShows, ALargeFileIsReadAndItsHiddenSheetPlacedInSteps)
{
    std::string text = "DWGENERAL\nversion \"V1.6\"\nDWSHEET\nname \"Eins\"\n"
                       "DWLED\nsource \"#1\"\nposition x=40 y=40\n"
                       "DWSHEET\nname \"Zwei\"\n";
    for (int i = 0; i < 150; ++i)
        text += "DWLED\nsource \"#1\"\nposition x=" + std::to_string(i % 10 * 40) +
                " y=" + std::to_string(i / 10 * 40) + "\n";
    text += "DWREST\n";
    for (int i = 0; i < 100000; ++i)
        text += "x\n";
    const std::string file = Write("gross.dash", text);

    static int passes = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [] { ++passes; });
    struct TSlow : QObject {
        std::vector<int> MadeAt;
        std::map<const QObject *, int> PlacedAt;
        bool eventFilter(QObject *watched, QEvent *e) override
        {
            if (e->type() == QEvent::ChildAdded && dynamic_cast<TSheetSurface *>(watched)) {
                QThread::msleep(1);
                MadeAt.push_back(passes);
            } else if (e->type() == QEvent::Move && qobject_cast<TDWElement *>(watched) &&
                       !static_cast<QWidget *>(watched)->isVisible()) {
                QThread::msleep(1);
                PlacedAt[watched] = passes;
            }
            return false;
        }
    } slow;
    qApp->installEventFilter(&slow);
    ticker.start();
    Open(file);
    ticker.stop();
    qApp->removeEventFilter(&slow);

    ASSERT_EQ(SheetList.size(), 2u);
    ASSERT_EQ(SheetList[1]->Elements.size(), 150u);
    ASSERT_GE(slow.MadeAt.size(), 150u);
    EXPECT_GE(slow.MadeAt.back() - slow.MadeAt.front(), 2) << "the file was read in one piece";
    std::vector<int> placed;
    for (const TDWElement *e : SheetList[1]->Elements)
        if (const auto at = slow.PlacedAt.find(e); at != slow.PlacedAt.end())
            placed.push_back(at->second);
    ASSERT_EQ(placed.size(), 150u) << "instruments of the hidden sheet never placed";
    EXPECT_GE(*std::max_element(placed.begin(), placed.end()) -
                  *std::min_element(placed.begin(), placed.end()),
              2)
        << "the hidden sheet's instruments were placed in one piece";
    EXPECT_EQ(CurrentSheet, SheetList[0]);
    EXPECT_TRUE(CurrentSheet->isVisible());
}

// The edit overlay of a sheet in the background is brought over its
// instruments when the user chooses that sheet, whether the project was
// opened on the edit page or the user came back to it from the run page: a
// click on the LED of the second sheet selects it, and the LED is drawn.
// (The third sheet is the one the load ends on, so the second is never
// shown before the click.)
TEST_F(LoadedProjectShows, AnInstrumentOnASheetChosenLaterIsSelectedByAClick)
{
    const std::string file = Write("drei.dash", TwoSheets + "DWSHEET\nname \"Drei\"\n");
    for (const bool viaRunPage : {false, true}) {
        SCOPED_TRACE(viaRunPage ? "back from the run page" : "opened on the edit page");
        ClickTab(tabEdit);
        Open(file);
        ASSERT_EQ(SheetList.size(), 3u);
        if (viaRunPage) {
            ClickTab(tabRun);
            ClickTab(tabEdit);
        }
        ASSERT_NE(SheetTabs, nullptr);
        QTest::mouseClick(SheetTabs->Tabs.at(1), Qt::LeftButton, {}, QPoint(20, 10));
        ASSERT_EQ(CurrentSheet, SheetList.at(1));
        ASSERT_EQ(CurrentSheet->Elements.size(), 1u);
        TDWElement *led = CurrentSheet->Elements.front();
        const auto [inView, bare] = BareInViewOnceDrawn();
        EXPECT_EQ(inView, 1);
        EXPECT_TRUE(bare.empty()) << "the bare sheet where the LED lies";

        // Where the user clicks, the topmost widget takes the click.
        const QPoint inLed = led->geometry().center();
        QWidget *hit = CurrentSheet->Surface()->childAt(inLed);
        ASSERT_NE(hit, nullptr);
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(CurrentSheet->Surface(), inLed));
        const auto &selected = TEditPanel::SelectedHandles();
        ASSERT_EQ(selected.size(), 1u) << "the click reached " << hit->metaObject()->className();
        EXPECT_EQ(selected.front()->Element.data(), led);
        const TSelectionFrame *ring = TEditPanel::SelectionFrame(selected.front());
        ASSERT_NE(ring, nullptr);
        EXPECT_TRUE(ring->isVisible());
    }
}

// A sheet in the background gets its scroll range when the user chooses it:
// a display far from the corner of the second sheet is reached with the
// scroll bars and drawn.
TEST_F(LoadedProjectShows, AFarDisplayOnASheetChosenLaterIsReachedByScrolling)
{
    Open(Write("weit3.dash", OneSheet + Wide + "DWSHEET\nname \"Drei\"\n"));
    ASSERT_EQ(SheetList.size(), 3u);
    ASSERT_NE(SheetTabs, nullptr);
    QTest::mouseClick(SheetTabs->Tabs.at(1), Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_EQ(CurrentSheet, SheetList.at(1));
    // Qt shows the scroll bars on the pass after the range changed.
    ASSERT_TRUE(QTest::qWaitFor([] {
        return CurrentSheet->horizontalScrollBar()->isVisible() &&
               CurrentSheet->verticalScrollBar()->isVisible();
    }));
    ASSERT_NO_FATAL_FAILURE(ScrollToTheEnd());
    const auto [inView, bare] = BareInViewOnceDrawn();
    EXPECT_EQ(inView, 1);
    EXPECT_TRUE(bare.empty()) << "the bare sheet where the display lies";
}

// A pile of instruments on one spot, each of its own colour: the window
// shows the top one, drawn as it looks on its own. The user drags them off
// the pile one by one; each that comes to the top is drawn as itself at
// once, and so is each one dragged away.
TEST_F(LoadedProjectShows, APileShowsEachInstrumentAsItselfOnceTheOnesAboveAreDraggedOff)
{
    const char *const grounds[] = {"$000000FF", "$0000FF00", "$00FF0000", "$0000FFFF", "$00FF00FF"};
    const int count = int(std::size(grounds));
    std::string text = "DWGENERAL\nversion \"V1.6\"\nDWSHEET\nname \"Stapel\"\n";
    for (int i = 0; i < count; ++i)
        text += "DWNUMERICDISP\nsource \"#" + std::to_string(i + 1) +
                "\"\nposition x=40 y=40\nbckGndColor " + grounds[i] + "\n";
    Open(Write("stapel.dash", text));
    ASSERT_EQ(CurrentSheet->Elements.size(), std::size_t(count));
    const QRect pile = CurrentSheet->Elements.front()->geometry();

    // The window's picture of a place of the sheet, once it equals `want`
    // (taking pictures waits for the passes after a paint).
    auto shownOnceDrawn = [](const QRect &place, const QImage &want) {
        QImage shown;
        for (int pass = 0; pass < 50; ++pass) {
            QTest::qWait(20);
            const QImage window = MainForm->screen()->grabWindow(MainForm->winId()).toImage();
            shown = window.copy(
                QRect(CurrentSheet->Surface()->mapTo(MainForm, place.topLeft()), place.size()));
            if (shown == want)
                break;
        }
        return shown;
    };
    auto ownLook = [](TDWElement *e) {
        // A sheet just shown holds its updates until the next pass of the
        // event loop, and Qt draws no held widget, not even into a picture.
        QCoreApplication::processEvents();
        return e->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };

    for (int i = count - 1; i >= 0; --i) {
        SCOPED_TRACE("display " + std::to_string(i) + " on top");
        TDWElement *top = CurrentSheet->Elements[std::size_t(i)];
        ASSERT_EQ(top->geometry(), pile);
        EXPECT_EQ(shownOnceDrawn(pile, ownLook(top)), ownLook(top))
            << "the pile does not show its top display as it looks";

        // The user drags it off the pile, below the ones dragged before.
        TEditComp *h = EditHandleOf(top);
        ASSERT_NE(h, nullptr);
        const QPoint by(0, 60 * (count - i));
        QTest::mousePress(h, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(h, QPoint(5, 5) + by);
        QTest::mouseRelease(h, Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_EQ(top->geometry(), pile.translated(by));
        EXPECT_EQ(shownOnceDrawn(top->geometry(), ownLook(top)), ownLook(top))
            << "the display dragged off is not drawn as it looks";
    }
    EXPECT_EQ(PicturesAreTheInstrumentsOwn(), count);
}

// The load's end shows the sheet in steps, and Qt asks to repaint each
// instrument it shows: the requests must find the instruments' updates held
// until the sheet's one repaint. An instrument repainted on its own is
// checked by Qt against every instrument above it, so a pile of tens of
// thousands on one spot cost minutes. The pile is drawn once the load is
// over.
TEST_F(LoadedProjectShows, ALoadedPilesRepaintRequestsFindTheUpdatesHeld)
{
    constexpr int count = 300;
    std::string text = "DWGENERAL\nversion \"V1.6\"\nDWSHEET\nname \"Stapel\"\n";
    for (int i = 0; i < count; ++i)
        text += "DWLED\nsource \"#" + std::to_string(i + 1) + "\"\nposition x=40 y=40\n";
    struct TRequests : QObject {
        int Seen = 0;
        int Unheld = 0;
        bool eventFilter(QObject *watched, QEvent *e) override
        {
            if (e->type() == QEvent::UpdateLater && qobject_cast<TDWElement *>(watched)) {
                ++Seen;
                Unheld += static_cast<QWidget *>(watched)->updatesEnabled();
            }
            return false;
        }
    } requests;
    qApp->installEventFilter(&requests);
    Open(Write("stapel.dash", text));
    qApp->removeEventFilter(&requests);

    ASSERT_EQ(CurrentSheet->Elements.size(), std::size_t(count));
    EXPECT_GE(requests.Seen, count) << "the instruments were not shown one by one";
    EXPECT_EQ(requests.Unheld, 0) << "instruments repainted on their own during the show";
    const auto [inView, bare] = BareInViewOnceDrawn();
    EXPECT_EQ(inView, count);
    EXPECT_TRUE(bare.empty()) << "the bare sheet where the pile lies";
}
