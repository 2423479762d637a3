// Every instrument class in the real main window on a real X server, as a
// user sees it: a project holding one instrument of each of the 24 classes
// is opened, shown in run mode (connected over a TCP client interface to a
// server of the test, which feeds the inputs) and in edit mode, and for
// every class the parts it shows by default must be visible and painted in
// the instrument's picture. Then the numeric output and the bitmap slider
// are used with the mouse and the keyboard, and the frames they send are
// read at the server.

#include "test_files.h"
#include "test_loopback.h"
#include "test_shots.h"
#include "test_wait.h"
#include "x_census.h"
#include "x_session.h"

#include "shell/main_form_fixture.h"

#include "core/uNumText.h"
#include "core/uTerminal.h"
#include "elements/uDWControls.h"
#include "elements/uIconButton.h"
#include "elements/uRibbonButton.h"
#include "elements/uSheet.h"
#include "elements/uTabBar.h"
#include "files/uGlobalSettings.h"
#include "interfaces/uDWPort.h"
#include "shell/uLanguage.h"
#include "shell/uMainForm.h"
#include "shell/uProjectCommands.h"
#include "shell/uStartup.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{

// ---- the project ---------------------------------------------------------------------------

// Channels of the census project.
constexpr int ChConsole = 1;
constexpr int ChText = 2;
constexpr int ChNumber = 3;
constexpr int ChNumericOut = 7;
constexpr int ChSlider = 8;

// The console's memo background ($474747); its lines are drawn light ($ECFFFF).
const QRgb MemoColour = qRgb(0x47, 0x47, 0x47);

QWidget *PartOf(TDWElement *e, const char *name)
{
    if (QWidget *w = e->findChild<QWidget *>(QString::fromLatin1(name)))
        return w;
    for (QWidget *w : e->findChildren<QWidget *>())
        if (w->inherits(name))
            return w;
    return nullptr;
}

int ChannelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// Pixels of `r` that stand out from the colour most of the rectangle has.
int Ink(const QImage &img, const QRect &r)
{
    std::map<QRgb, int> count;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++count[img.pixel(x, y) & 0xFFFFFF];
    if (count.empty())
        return 0;
    const QRgb ground = std::max_element(count.begin(), count.end(), [](auto &a, auto &b) {
                            return a.second < b.second;
                        })->first;
    int n = 0;
    for (const auto &[c, k] : count)
        if (ChannelDistance(c, ground) >= 64)
            n += k;
    return n;
}

int CountColour(const QImage &img, const QRect &r, QRgb colour, int tolerance)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += ChannelDistance(img.pixel(x, y), colour) <= tolerance;
    return n;
}

// Light pixels: the text of a console line on the dark memo.
int CountLight(const QImage &img, const QRect &r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(img.pixel(x, y)) > 170;
    return n;
}

// The number frames of a byte stream ("#7F12.3;" each) on `channel`.
std::vector<std::string> FramesOn(const std::string &stream, int channel)
{
    const std::string prefix = "#" + std::to_string(channel) + "F";
    std::vector<std::string> frames;
    std::size_t start = 0;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        if (stream[i] != ';')
            continue;
        const std::string frame = stream.substr(start, i + 1 - start);
        if (frame.rfind(prefix, 0) == 0)
            frames.push_back(frame);
        start = i + 1;
    }
    return frames;
}

class XCensus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_X_SERVER();
        ASSERT_TRUE(Dir.isValid());
        ASSERT_GT(Server.Port(), 0);
        TSettingLoad::FileNameOverride =
            Dir.filePath(QStringLiteral("dashwerk.settings")).toStdString();
        InitMainForm();
        MainForm->setGeometry(0, 0, XSession::ScreenWidth - 10, XSession::ScreenHeight - 40);
        ASSERT_NO_FATAL_FAILURE(ShowMainFormStarted());
        OpenCensusProject();
    }
    void TearDown() override
    {
        if (MainForm)
            GlobalDone();
        TFileHandling::Dialogs = TFileHandling::StandardDialogs();
        TSettingLoad::FileNameOverride.clear();
        SetSettingsDecimalSeparator('.');
    }

    // Opens the project through the open command, its file chosen in the
    // dialog.
    void OpenCensusProject()
    {
        const std::string project = TcpClientSection(Server.Port()) +
                                    "DWSHEET\n"
                                    "name \"Zensus\"\n" +
                                    std::string(CensusInstruments) + CensusExtras;
        ASSERT_NO_FATAL_FAILURE(WriteFile(Dir.filePath(QStringLiteral("zensus.dash")), project));
        ASSERT_NO_FATAL_FAILURE(
            WriteFile(Dir.filePath(QStringLiteral("kennlinie.txt")), "0 0\n10 100\n"));
        ASSERT_TRUE(CensusPicture().save(Dir.filePath(QStringLiteral("bild.png"))));
        const std::string path = Dir.filePath(QStringLiteral("zensus.dash")).toStdString();
        TFileHandling::Dialogs.OpenFile = [path](const QString &, const std::string &) {
            return path;
        };
        QTest::mouseClick(MainForm->IconButtonOeffnen, Qt::LeftButton);
        ASSERT_EQ(SheetList.size(), 1u);
        for (const TCensusRow &row : Census)
            ASSERT_NE(Instrument(row.Class), nullptr) << row.Class << " not loaded";
    }

    // The instrument named `denom`.
    static TDWElement *Named(const char *denom)
    {
        for (TDWElement *e : SheetList.front()->Elements)
            if (e->Denom == denom)
                return e;
        return nullptr;
    }

    // The first instrument of the class on the sheet.
    static TDWElement *Instrument(const char *className)
    {
        const TDWElementClass *cls = FindElementClass(className);
        if (!cls || SheetList.empty())
            return nullptr;
        for (TDWElement *e : SheetList.front()->Elements)
            if (!e->Embedded && e->FileSet == cls->FileSet)
                return e;
        return nullptr;
    }

    // Disconnects with the run page's button (the edit tab is locked while
    // connected).
    static void Disconnect()
    {
        QTest::mouseClick(MainForm->ButtonDisconnect, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([] { return !Terminal.Connected.load(); }));
    }

    // Run page, connected with the server; the server then feeds the inputs
    // and the console shows its line.
    void RunConnectedAndFed()
    {
        ClickTab(tabRun);
        ASSERT_TRUE(WaitUntil([] { return MainTabBar->TabIndex == tabRun; }));
        const int clients = Server.Clients();
        QTest::mouseClick(MainForm->ButtonConnect, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] {
            Server.Poll();
            return Server.Clients() == clients + 1;
        })) << "the TCP client interface did not connect";
        ASSERT_TRUE(Server.Send("#" + std::to_string(ChConsole) + "Szeile eins;#" +
                                    std::to_string(ChText) + "SHallo;#" + std::to_string(ChNumber) +
                                    "F42.5;",
                                clients));
        auto *memo = MainForm->findChild<QPlainTextEdit *>(QStringLiteral("ConsoleMemo"));
        ASSERT_NE(memo, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return memo->toPlainText().contains("zeile eins"); }))
            << memo->toPlainText().toStdString();
        Settle(500); // one more refresh for every instrument
    }

    // Every class of the census: its parts visible and painted in `shot`
    // (the instrument's own picture in run mode, its edit handle's picture
    // in edit mode).
    static void CheckCensus(const char *mode, const std::function<QImage(TDWElement *)> &shot)
    {
        for (const TCensusRow &row : Census) {
            SCOPED_TRACE(std::string(mode) + " " + row.Class);
            TDWElement *e = Instrument(row.Class);
            ASSERT_NE(e, nullptr);
            EXPECT_TRUE(e->isVisible());
            const QImage img = shot(e).convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(img.size(), e->size());
            // Inside the frame.
            const int fw = std::max(1, e->FrameWidth);
            const QRect inner = e->rect().adjusted(fw, fw, -fw, -fw);
            for (const TPart &part : row.Parts) {
                QWidget *w = PartOf(e, part.Name);
                ASSERT_NE(w, nullptr) << part.Name;
                EXPECT_TRUE(w->isVisible()) << part.Name << " hidden";
                const QRect r = QRect(w->mapTo(e, QPoint(0, 0)), w->size()) & inner;
                if (part.Ink) {
                    EXPECT_GE(r.isEmpty() ? 0 : Ink(img, r), 6) << part.Name << " not painted";
                }
            }
            if (std::string(row.Class) == "TDWConsole") {
                QWidget *memo = PartOf(e, "ConsoleMemo");
                const QRect r = QRect(memo->mapTo(e, QPoint(0, 0)), memo->size()) & inner;
                EXPECT_GE(CountColour(img, r, MemoColour, 8), r.width() * r.height() / 2)
                    << "the memo's dark background is missing";
                // The first line: light text on the dark memo.
                const QRect firstLine(r.left(), r.top(), r.width() - 20, 20);
                EXPECT_GE(CountColour(img, firstLine, MemoColour, 8), firstLine.width() * 4)
                    << "the first line has no memo behind it";
                EXPECT_GE(CountLight(img, firstLine), 10) << "the received line is not shown";
            }
        }
    }

    static QImage Grab(QWidget *w) { return w->grab().toImage(); }

    QTemporaryDir Dir;
    TcpPeer Server;
};

} // namespace

TEST_F(XCensus, EveryClassShowsItsPartsInRunAndEditMode)
{
    const struct {
        const char *Denom, *Label;
    } hidden[] = {{"Versteckt", "FileLabel"}, {"Abgeschaltet", "NameLabel"}};

    RunConnectedAndFed();
    CheckCensus("run", [](TDWElement *e) { return Grab(e); });
    for (const auto &h : hidden) {
        ASSERT_NE(Named(h.Denom), nullptr) << h.Denom;
        EXPECT_FALSE(Named(h.Denom)->isVisible()) << h.Denom << " shown in run mode";
    }

    Disconnect();
    ClickTab(tabEdit);
    ASSERT_TRUE(WaitUntil([] { return MainTabBar->TabIndex == tabEdit; }));
    QApplication::processEvents();
    CheckCensus("edit", [](TDWElement *e) -> QImage {
        if (!e->EditComp)
            return {};
        return Grab(e->EditComp.data());
    });
    // The hidden ones are edited like every other instrument.
    for (const auto &h : hidden) {
        TDWElement *e = Named(h.Denom);
        ASSERT_TRUE(e->isVisible()) << h.Denom;
        QWidget *label = PartOf(e, h.Label);
        ASSERT_TRUE(label && label->isVisible()) << h.Denom;
        EXPECT_GE(Ink(Grab(e->EditComp.data()).convertToFormat(QImage::Format_RGB32),
                      label->geometry() & e->rect().adjusted(4, 4, -4, -4)),
                  6)
            << h.Denom;
    }
}

// The numeric output as a user types into it: a click into the box, the old
// text selected with the keys, "12,3" and Enter send one number frame with the decimal
// separator of the settings.
TEST_F(XCensus, NumericOutputSendsWhatIsTypedOnEnter)
{
    struct TCase {
        int Mode;
        const char *Frame;
    };
    const TCase cases[] = {{dsmPoint, "#7F12.3;"}, {dsmComma, "#7F12,3;"}};
    RunConnectedAndFed();
    auto *box = Instrument("TDWNumericOut")->findChild<QLineEdit *>(QStringLiteral("EditBox"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    std::size_t seen = 0;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Frame);
        GlobalSettings->SetDecimalSeparator(c.Mode);
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        ASSERT_TRUE(WaitUntil([&] { return box->hasFocus(); }));
        // The old text selected with the keys.
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_Home, Qt::ShiftModifier);
        ASSERT_EQ(box->selectedText(), box->text());
        QTest::keyClicks(box, QStringLiteral("12,3"));
        EXPECT_EQ(box->text(), QStringLiteral("12,3"));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_TRUE(WaitUntil([&] {
            Server.Poll();
            return FramesOn(Server.Got(), ChNumericOut).size() > seen;
        })) << "nothing sent";
        Settle(300);
        Server.Poll();
        const auto frames = FramesOn(Server.Got(), ChNumericOut);
        ASSERT_EQ(frames.size(), seen + 1);
        EXPECT_EQ(frames.back(), c.Frame);
        EXPECT_EQ(box->text(), QStringLiteral("12,3")) << "the box keeps its text";
        seen = frames.size();
    }
}

// The bitmap slider dragged with the mouse: nothing goes out while the
// handle moves, the release sends the position it snapped to.
TEST_F(XCensus, BitmapSliderSendsThePositionOnRelease)
{
    GlobalSettings->SetDecimalSeparator(dsmPoint);
    RunConnectedAndFed();
    TDWElement *slider = Instrument("TDWBmpSlider");
    QWidget *overlay = PartOf(slider, "Overlay");
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(overlay->isVisible());
    // The default pictures: the handle's centre travels from 189 (the lower
    // stop, 0) to 41 (the upper stop, 100) in instrument coordinates, which
    // the pointer's place on the overlay is measured against; 20 steps.
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(30, 183));
    QTest::mouseMove(overlay, QPoint(30, 150));
    QTest::mouseMove(overlay, QPoint(30, 116));
    Settle(300);
    Server.Poll();
    EXPECT_TRUE(FramesOn(Server.Got(), ChSlider).empty()) << "sent while dragging";
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(30, 115));
    EXPECT_TRUE(WaitUntil([&] {
        Server.Poll();
        return !FramesOn(Server.Got(), ChSlider).empty();
    })) << "nothing sent on release";
    Settle(300);
    Server.Poll();
    EXPECT_EQ(FramesOn(Server.Got(), ChSlider), std::vector<std::string>{"#8F50;"});
    EXPECT_DOUBLE_EQ(slider->GetValue(), 50.0);
}

// Screenshots of the census window in run and edit mode in German, English
// and Chinese, written to the folder named by DW_SHOT_DIR (skipped without).
// The project is opened again in each language, so that the instruments
// without a name in it show their default names in that language.
TEST_F(XCensus, Screenshots)
{
    const QString dir = ShotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "DW_SHOT_DIR names no folder for the screenshots";
    const auto shoot = [&](const std::string &name) {
        MainForm->repaint();
        Settle(300);
        const QImage shot = MainForm->screen()->grabWindow(MainForm->winId()).toImage();
        EXPECT_TRUE(shot.save(dir + "/" + QString::fromStdString(name)));
        // Every instrument on its own as well.
        for (const TCensusRow &row : Census) {
            TDWElement *e = Instrument(row.Class);
            const QRect r(e->mapTo(MainForm, QPoint(0, 0)), e->size());
            shot.copy(r.adjusted(-4, -4, 4, 4))
                .save(dir + "/" + QString::fromStdString(name.substr(0, name.size() - 4)) + "_" +
                      row.Class + ".png");
        }
    };
    for (const char *lang : {"de", "en", "zh"}) {
        ASSERT_TRUE(TLanguage::SetLanguage(lang));
        OpenCensusProject();
        RunConnectedAndFed();
        shoot(std::string("census_") + lang + "_run.png");
        if (Terminal.Connected.load())
            Disconnect();
        ClickTab(tabEdit);
        ASSERT_TRUE(WaitUntil([] { return MainTabBar->TabIndex == tabEdit; }));
        shoot(std::string("census_") + lang + "_edit.png");
    }
}
