// What the real program leaves on the screen after a change on the run page
// or the edit page must be what a full repaint of the window draws: read
// from the X server once the program shows the change's state, then again
// after the page was switched away and back (or the full window left and
// entered again), the two pictures agree. Each case is a project, a start
// and one step made as the user makes it (clicks with xdotool on
// "Verbinden", "Kompilierstatus", "Werte löschen", "Trennen", "Vollfenster";
// on the edit page clicks on and drags of the instruments, an arrow key, a
// name typed into the property page, the sheet tabs; values sent over UDP
// from 127.0.0.1); the program's state is waited for in its pixels and in
// its UDP port. Cases end at rest: a time chart that samples is
// disconnected first. Only the top panel, where the mouse rests, and the
// connection light are left out of the comparison. The edit page's cases
// start as a load ends, on the edit page, with stacked instruments of
// several classes whose handles show their pictures (the first show also with
// 2,000 small LEDs beside them, shown in several steps).
// A load's progress window ("Lädt Datei") stands on the paled picture of the
// window as it is when the load begins: the new project's empty sheet, its
// colour and the edit page's grid, paled. It is looked at on the screen while
// the program is held still (SIGSTOP) inside the load, once the load opened
// the picture file of the project's last instrument: the command line's load
// at the start, and Ctrl+O of a project of 2,000 LEDs after it. Started with
// "-windowmaximized", the window manager maximises the window after the
// progress window came up (the program is held still at the start of the
// load until it has): the progress window stands in the middle of the whole
// window, on the whole sheet paled.

#include "e2e_folder_events.h"
#include "e2e_program.h"
#include "test_loopback.h"
#include "test_shots.h"
#include "test_wait.h"
#include "x_marker.h"
#include "x_pixels.h"
#include "x_session.h"
#include "x_window_places.h"

#include "elements/uEditMode.h"
#include "elements/uSheet.h"
#include "shell/uEmbeddedModal.h"

#include <QImage>
#include <QRegion>
#include <QThread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// On the edit page: the name field, the first of an instrument's page in
// the property editor at the window's right; the sheet tabs at the bottom
// of the 524 pixels high window.
const QPoint NameField(768, 179);
// The window's size unless maximised.
const QSize NormalWindow(954, 524);
// The property editor, the window's right 400 pixels (from 554 on in the
// window of 954): hidden by the page switch of the full repaint.
constexpr int PropertyEditorWidth = 400;
int PropertyEditorLeft(int windowWidth)
{
    return windowWidth - PropertyEditorWidth;
}
const QPoint FirstSheetTab(70, 513);
const QPoint SecondSheetTab(160, 513);
// The full-window bar: 90 x 29 at the window's top right, three buttons
// of 30 pixels (connect, disconnect, leave); the connection light lies on
// it at 22, 2.
constexpr int BarWidth = 90;

// A load's progress window: its size and the title bar above it, in the
// bar colour of the embedded dialogs.
const QSize ProgressSize(500, 64);
constexpr int TitleHeight = 35;
// Below the sheet: the sheet tabs, and a few pixels beside them.
constexpr int SheetBelow = 24;

// The colour $00BBGGRR of the program's files as Qt's.
QRgb Rgb(unsigned c)
{
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

const QRgb CompiledOk = Rgb(0x85C47D);
// The ring around a selected handle, and the ground of the console
// instrument of the edit page's cases.
const QRgb SelectionRing = Rgb(0xCFC45A);
const QRgb ConsoleGround = Rgb(0x00FF00);
// The edit page's grid line every 100 pixels.
const QRgb GridMajor = Rgb(0x808080);
const QRgb LedOn = Rgb(0x0000FF);
const QRgb FirstCurve = Rgb(0x1C46F0);
const QRgb BarColour = Rgb(0xE9E4E0);
// The status box of the top panel while connected.
const QRgb ConnectedBox = Rgb(0x00FF00);

// Whether no program holds the UDP port on 127.0.0.1 (it is closed once
// the program has disconnected).
bool PortFree(int port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    const sockaddr_in a = Loopback(port);
    const bool free = ::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    return free;
}

// Where two pictures of the same size differ outside `skip`: how many
// pixels, and the box around them.
struct TDiff {
    int Pixels = 0;
    QRect Box;
    bool None() const { return Pixels == 0; }
};

TDiff Differing(const QImage &a, const QImage &b, const QRegion &skip)
{
    TDiff d;
    if (a.size() != b.size()) {
        d.Pixels = 1;
        d.Box = a.rect().united(b.rect());
        return d;
    }
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && !skip.contains(QPoint(x, y))) {
                ++d.Pixels;
                d.Box |= QRect(x, y, 1, 1);
            }
    return d;
}

enum class TStep {
    Connect,          // a click on "Verbinden"
    UntickCompile,    // a click on the box "Kompilierstatus"
    LedValue,         // "#50F1;" over UDP: the red LEDs light
    ResetValues,      // the LEDs lit, then a click on "Werte löschen"
    ChartDisconnect,  // "#3F5;" to a sampling time chart, then "Trennen"
    FullWindowXYPair, // "Vollfenster", then two points to the XY chart below the bar
    // Extras > Sprache > the next language (German, English, Chinese, German)
    LanguageMenu,
    // On the edit page:
    EditFromRun,  // started on the run page, then a click on "Bearbeiten"
    Shown,        // nothing: the first show after the load
    SelectUpper,  // a click on the upper instrument of a stacked pair
    RenameLower,  // the lower instrument's name typed into its page
    RenameUpper,  // the upper instrument's name typed into its page
    ArrowRight,   // the upper instrument selected, then the arrow key right
    DragUpper,    // the upper instrument dragged
    SheetTabBack, // the second sheet's tab, then the first one's
    // Ctrl+O of the other project, its name typed into the open dialog; the
    // progress windows of the command line's load and of this one looked at
    OpenKey,
    // Started with "-windowmaximized": the window manager maximises the
    // window while the command line's load shows its progress window, which
    // is looked at; then nothing (the first show after the load)
    MaximisedLoad,
};

struct TCase {
    const char *Name;
    const char *Lang;
    bool Connected; // started with "-connect" (on the run page)
    TStep Step;
    std::string General; // keys of the project's DWGENERAL section
    std::string Sheet;   // the instruments, in the file's order
    QRect Chart;         // the chart's place on the sheet, if any
};

void PrintTo(const TCase &c, std::ostream *os)
{
    *os << c.Name;
}

const std::string NamedThree = "DWNUMERICDISP\ndenom \"Zahl\"\nsource \"#1\"\nshowName true\n"
                               "position x=40 y=40\nsize x=200 y=60\n"
                               "DWLED\ndenom \"Lampe\"\nsource \"#2\"\nshowDenom true\n"
                               "position x=40 y=130\nsize x=120 y=60\n"
                               "DWBUTTON\ndenom \"Knopf\"\nsource \"#10\"\nshowDenom true\n"
                               "position x=40 y=220\nsize x=160 y=60\n";

const std::string RedLed = "ledColor1 $000000FF\n";

// A time chart beside them: its axis reads dates in the language's formats.
// Connected, it samples, and the screen does not come to rest.
const std::string TimeChartBeside = "DWTIMECHART\nsource1 \"#3\"\nposition x=300 y=40\n"
                                    "size x=500 y=300\n";
// The main tabs' captions, which the language menu changes.
const QRect MainTabs(122, 0, 500, 29);

// 1,200 small LEDs side by side, all reading #50, and a display on them:
// one value lights them all in one refresh pass.
std::string ManyLedsUnderDisplay()
{
    std::string text;
    for (int i = 0; i < 1200; ++i)
        text += "DWLED\nsource \"#50\"\nposition x=" + std::to_string(30 + i % 60 * 12) +
                " y=" + std::to_string(30 + i / 60 * 12) + "\nsize x=10 y=10\nframewidth 1\n" +
                RedLed;
    return text + "DWNUMERICDISP\ndenom \"Oben\"\nsource \"#1\"\nshowName true\n"
                  "position x=100 y=60\nsize x=200 y=60\n";
}

const std::string NoCompileState = "showCompileState false\n";

// Stacked pairs of instruments of several classes, in the file's order: a
// console under a numeric display, an LED under a button, an analog
// display under a remote label.
const std::string StackedPairs =
    "DWCONSOLE\nbckGndColor $0000FF00\nposition x=40 y=40\nsize x=240 y=160\n"
    "DWNUMERICDISP\ndenom \"Oben\"\nsource \"#1\"\nshowName true\n"
    "position x=120 y=120\nsize x=200 y=60\n"
    "DWLED\ndenom \"Lampe\"\nsource \"#2\"\nshowDenom true\nposition x=320 y=40\n"
    "size x=120 y=100\n" +
    RedLed +
    "DWBUTTON\ndenom \"Knopf\"\nsource \"#10\"\nshowDenom true\n"
    "position x=360 y=100\nsize x=140 y=60\n"
    "DWANALOGDISP\ndenom \"Zeiger\"\nsource \"#3\"\nposition x=40 y=220\nsize x=200 y=140\n"
    "DWREMOTELABEL\nsource \"#4\"\nposition x=140 y=300\nsize x=200 y=50\n";
// Places on the sheet: one of the LED that the button leaves free, the
// display's middle, and the box around both pairs.
const QPoint LowerSpot(330, 50);
const QPoint UpperSpot(220, 150);
const QRect PairsPlace(40, 40, 460, 160);
// 2,000 small LEDs in rows beside the pairs, in view: enough that the end
// of a load shows the instruments and their handles in several steps.
std::string LedsBesidePairs()
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "DWLED\nposition x=" + std::to_string(520 + i % 50 * 8) +
                " y=" + std::to_string(40 + i / 50 * 8) + "\nsize x=6 y=6\nframewidth 1\n";
    return text;
}
// A picture instrument, the last of a project: the load opens its file
// once it has read all the rest.
std::string LastPicture(const char *file)
{
    return std::string("DWPICTURE\nposition x=925 y=10\nsize x=16 y=16\npicFile1 \"") + file +
           "\"\n";
}
// Its picture: a few pixels of one colour, none of the marker's.
std::string PicturePng()
{
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::darkBlue);
    return Png(img).toStdString();
}
// The project that Ctrl+O opens: the same instruments, on the marker.
const char *const OtherProject = "q.dash";
const char *const OtherPicture = "halt2.png";
const char *const FirstPicture = "halt1.png";

// A second sheet after the stacked pairs.
const std::string SecondSheet = "DWSHEET\nname \"Zwei\"\n"
                                "DWLED\nposition x=100 y=100\nsize x=60 y=60\n";

const TCase Cases[] = {
    {"connect_with_compile_state", "de", false, TStep::Connect, "", NamedThree, {}},
    {"compile_state_unticked", "en", false, TStep::UntickCompile, "", NamedThree, {}},
    {"led_under_display",
     "de",
     true,
     TStep::LedValue,
     "",
     "DWLED\nsource \"#50\"\nposition x=40 y=40\nsize x=100 y=100\n" + RedLed +
         "DWNUMERICDISP\ndenom \"Oben\"\nsource \"#1\"\nshowName true\n"
         "position x=80 y=80\nsize x=200 y=60\n",
     {}},
    {"values_reset",
     "zh",
     true,
     TStep::ResetValues,
     "",
     "DWLED\ndenom \"Lampe\"\nsource \"#50\"\nshowDenom true\nposition x=40 y=40\n"
     "size x=100 y=100\n" +
         RedLed +
         "DWNUMERICDISP\ndenom \"Oben\"\nsource \"#50\"\nshowName true\n"
         "position x=80 y=80\nsize x=200 y=60\n",
     {}},
    {"led_own_name",
     "zh",
     true,
     TStep::LedValue,
     "",
     "DWLED\ndenom \"Lampe\"\nsource \"#50\"\nshowDenom true\nshowSource true\n"
     "position x=40 y=40\nsize x=200 y=80\n" +
         RedLed,
     {}},
    {"many_leds_under_display", "en", true, TStep::LedValue, "", ManyLedsUnderDisplay(), {}},
    {"time_chart_under_label_and_display", "en", true, TStep::ChartDisconnect, NoCompileState,
     "DWTIMECHART\nsource1 \"#3\"\nposition x=40 y=40\nsize x=500 y=320\n"
     "DWREMOTELABEL\nsource \"#2\"\nposition x=120 y=100\nsize x=180 y=50\n"
     "DWNUMERICDISP\ndenom \"Wert\"\nsource \"#1\"\nshowName true\n"
     "position x=300 y=220\nsize x=200 y=60\n",
     QRect(40, 40, 500, 320)},
    {"full_window_bar_over_xy_chart", "de", true, TStep::FullWindowXYPair, "",
     "DWXYCHART\nsourceX \"#3\"\nsourceY1 \"#4\"\nlineVisible true\nposition x=30 y=0\nsize x=920 "
     "y=480\n",
     QRect(30, 0, 920, 480)},
    {"language_menu_to_english", "de", true, TStep::LanguageMenu, "", NamedThree, {}},
    {"language_menu_to_chinese",
     "en",
     false,
     TStep::LanguageMenu,
     "",
     NamedThree + TimeChartBeside,
     {}},
    {"language_menu_to_german", "zh", true, TStep::LanguageMenu, "", NamedThree, {}},
    {"edit_from_run_page", "en", false, TStep::EditFromRun, NoCompileState, StackedPairs, {}},
    {"edit_first_show", "de", false, TStep::Shown, "", StackedPairs + LedsBesidePairs(), {}},
    {"edit_select_upper", "zh", false, TStep::SelectUpper, "", StackedPairs, {}},
    {"edit_rename_lower", "de", false, TStep::RenameLower, "", StackedPairs, {}},
    {"edit_rename_upper", "en", false, TStep::RenameUpper, "", StackedPairs, {}},
    {"edit_arrow_right", "de", false, TStep::ArrowRight, "", StackedPairs, {}},
    {"edit_drag_upper", "en", false, TStep::DragUpper, "", StackedPairs, {}},
    {"edit_sheet_tab_back", "zh", false, TStep::SheetTabBack, "", StackedPairs + SecondSheet, {}},
    {"edit_open_key",
     "de",
     false,
     TStep::OpenKey,
     "",
     StackedPairs + LedsBesidePairs() + LastPicture(FirstPicture),
     {}},
    {"edit_maximised_load",
     "de",
     false,
     TStep::MaximisedLoad,
     "",
     StackedPairs + LedsBesidePairs() + LastPicture(FirstPicture),
     {}},
};

bool OnEditPage(const TCase &c)
{
    return c.Step >= TStep::EditFromRun;
}

class XRepaint : public ::testing::TestWithParam<TCase>
{
protected:
    void SetUp() override { SKIP_WITHOUT_X_SERVER(); }

    // The window's picture now; null when it cannot be read.
    QImage Shot() { return X.Grab(Id); }

    void Click(QPoint at) { XSession::Click(Window, at.x(), at.y()); }

    // A press at `from`, moves in steps to `to`, a release there.
    void Drag(QPoint from, QPoint to)
    {
        const auto move = [&](QPoint at) {
            XSession::Run({"xdotool", "mousemove", "--window", Window, QString::number(at.x()),
                           QString::number(at.y())});
        };
        move(from);
        XSession::Run({"xdotool", "mousedown", "1"});
        for (int i = 1; i <= 4; ++i)
            move(from + (to - from) * i / 4);
        XSession::Run({"xdotool", "mouseup", "1"});
    }

    // Keys and text go to the widget that has the focus.
    static void Keys(const QStringList &keys)
    {
        XSession::Run(QStringList{QStringLiteral("xdotool"), QStringLiteral("key")} + keys);
    }

    static void Type(const QString &text) { XSession::Run({"xdotool", "type", text}); }

    // The box of the selection ring's pixels in the working area.
    static QRect RingBox(const QImage &img)
    {
        QRect box;
        for (int y = TopPanel; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) == (SelectionRing & 0xFFFFFF))
                    box |= QRect(x, y, 1, 1);
        return box;
    }

    // Polls the window's picture until `ok` holds for it; the last picture.
    QImage WaitFor(const std::function<bool(const QImage &)> &ok, int ms = ReplyLimitMs)
    {
        return WaitForPicture([this] { return Shot(); }, ok, ms);
    }

    // Where the sheet's top left corner shows, once its marker shows
    // whole in the working area (below the top panel unless `fullWindow`).
    QImage WaitForSheet(bool fullWindow, QPoint &corner)
    {
        return WaitFor([&](const QImage &img) {
            const TMarker m = FindMarker(img);
            corner = m.Box.topLeft();
            return m.Whole() && (fullWindow ? m.Box.top() < TopPanel : m.Box.top() >= TopPanel);
        });
    }

    // The screen over the main window while the program is held still
    // inside a load, once the load opened `picture`, the file of the last
    // instrument of the project it reads; the program goes on afterwards.
    // Null when that moment does not come or the window cannot be read.
    QImage HeldInLoad(Program &app, FolderEvents &opens, const char *picture, const char *what)
    {
        const auto pid = static_cast<pid_t>(app.Proc.processId());
        if (!opens.WaitFor(IN_OPEN, picture, StartLimitMs)) {
            ADD_FAILURE() << "the load did not open " << picture << ": " << app.Errors();
            return {};
        }
        if (!HoldStill(pid, ReplyLimitMs)) {
            ADD_FAILURE() << "the program was not held: " << app.Errors();
            return {};
        }
        const QString window = XSession::FindWindow(pid, QStringLiteral("Dashwerk$"));
        QImage img;
        if (!window.isEmpty())
            img = X.GrabScreen(window.toULong());
        EXPECT_TRUE(Resume(pid));
        if (!img.isNull())
            Save(img, what);
        return img;
    }

    // Holds the program still once the load opened the sheet's picture, at
    // its start, until the window manager has maximised the window, so that
    // the program takes the new size during the rest of the load.
    void MaximisedEarlyInLoad(Program &app, FolderEvents &opens)
    {
        const auto pid = static_cast<pid_t>(app.Proc.processId());
        ASSERT_TRUE(opens.WaitFor(IN_OPEN, "marke.png", StartLimitMs))
            << "the load did not open the sheet's picture: " << app.Errors();
        ASSERT_TRUE(HoldStill(pid, ReplyLimitMs)) << app.Errors();
        const QString window = XSession::FindWindow(pid, QStringLiteral("Dashwerk$"));
        const bool maximised = !window.isEmpty() && WaitUntil([&] {
            const QSize size = X.WindowSize(window.toULong());
            return size.width() > NormalWindow.width() && size.height() > NormalWindow.height();
        });
        ASSERT_TRUE(Resume(pid));
        ASSERT_TRUE(maximised) << "the window manager did not maximise the window";
    }

    // A load's progress window shows in `held`, and everywhere else on the
    // sheet (its top left corner at `corner`) lies the empty sheet of the
    // edit page paled, as the new project has it: the default colour with
    // the grid every 20 pixels.
    static void ExpectPaledEmptySheet(const QImage &held, QPoint corner, const char *what)
    {
        SCOPED_TRACE(what);
        ASSERT_FALSE(held.isNull()) << "no picture of the window during the load";
        // The progress window: 500 x 64 in the middle of the window, its
        // title bar above it, a frame of one pixel around both.
        const int left = (held.width() - ProgressSize.width()) / 2;
        const int top = (held.height() - ProgressSize.height()) / 2;
        const QRect title(left, top - TitleHeight, ProgressSize.width(), TitleHeight);
        ASSERT_GT(CountColour(held, BarColour, title), title.width() * title.height() / 2)
            << "no progress window in the middle of the window (or the load ended before the "
               "program was held)";
        const QRegion dialog(
            title.united(QRect(QPoint(left, top), ProgressSize)).adjusted(-1, -1, 1, 1));
        const auto paled = [](QPoint s) {
            TColor c = DefaultSheetColor;
            if (s.x() >= GridStep && s.x() % GridStep == 0)
                c = s.x() % GridMajorStep == 0 ? clGridMajor : clGridMinor;
            if (s.y() >= GridStep && s.y() % GridStep == 0)
                c = s.y() % GridMajorStep == 0 ? clGridMajor : clGridMinor;
            return TEmbeddedModalFormManager::PalePixel(Rgb(c));
        };
        const QRect sheet(corner,
                          QPoint(PropertyEditorLeft(held.width()) - 1, held.height() - SheetBelow));
        TDiff d;
        int gridMajor = 0;
        for (int y = sheet.top(); y <= sheet.bottom(); ++y)
            for (int x = sheet.left(); x <= sheet.right(); ++x) {
                const QPoint at(x, y);
                if (dialog.contains(at))
                    continue;
                const QRgb want = paled(at - corner);
                if ((held.pixel(at) & 0xFFFFFF) != (want & 0xFFFFFF)) {
                    ++d.Pixels;
                    d.Box |= QRect(at, QSize(1, 1));
                } else if (want == TEmbeddedModalFormManager::PalePixel(GridMajor)) {
                    ++gridMajor;
                }
            }
        EXPECT_EQ(d.Pixels, 0) << "of the sheet's " << sheet.width() << " x " << sheet.height()
                               << " pixels, those in " << d.Box.width() << " x " << d.Box.height()
                               << " at " << d.Box.x() << "," << d.Box.y()
                               << " are not the paled sheet; at its corner: " << std::hex
                               << (held.pixel(corner) & 0xFFFFFF);
        EXPECT_GT(gridMajor, 0) << "no paled grid";
    }

    void Save(const QImage &img, const char *what)
    {
        const QString dir = ShotDir();
        if (!dir.isEmpty()) {
            EXPECT_TRUE(img.save(
                QStringLiteral("%1/repaint_%2_%3.png")
                    .arg(dir, QString::fromLatin1(GetParam().Name), QString::fromLatin1(what))));
        }
    }

    XPixels X{XSession::Display()};
    QString Window;
    unsigned long Id = 0;
};

TEST_P(XRepaint, TheScreenAfterTheStepIsWhatAFullRepaintDraws)
{
    const TCase &c = GetParam();
    UdpPeer peer;
    const int port = FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_GT(peer.Port(), 0);
    ASSERT_GT(port, 0);
    const std::string head = "DWGENERAL\nversion 1\n" + c.General +
                             UdpInterfaceSection(port, peer.Port()) +
                             "DWSHEET\nname \"Blatt\"\npicFile \"marke.png\"\npicMode orig\n";
    const std::string project = head + c.Sheet;
    Program app;
    app.Platform = QStringLiteral("xcb");
    QStringList args{QStringLiteral("p.dash"),
                     QStringLiteral("-lang=%1").arg(QLatin1String(c.Lang))};
    if (!OnEditPage(c) || c.Step == TStep::EditFromRun)
        args << QStringLiteral("-runmode");
    if (c.Connected)
        args << QStringLiteral("-connect");
    if (c.Step == TStep::MaximisedLoad)
        args << QStringLiteral("-windowmaximized");
    const Program::TFiles files{
        {QStringLiteral("dashwerk.settings"), PointSettings},
        {QStringLiteral("p.dash"), project},
        {QString::fromLatin1(OtherProject),
         head + StackedPairs + LedsBesidePairs() + LastPicture(OtherPicture)},
        {QStringLiteral("marke.png"), MarkerPng()},
        {QString::fromLatin1(FirstPicture), PicturePng()},
        {QString::fromLatin1(OtherPicture), PicturePng()}};
    // Written before the program's opens are watched.
    for (const auto &[name, text] : files)
        ASSERT_TRUE(app.Write(name, text)) << name.toStdString();
    FolderEvents opens(app.Dir.path());
    ASSERT_TRUE(opens.Valid());
    ASSERT_TRUE(app.Start(args)) << app.Errors();
    ASSERT_TRUE(X.Connected());
    if (c.Step == TStep::MaximisedLoad) {
        ASSERT_NO_FATAL_FAILURE(MaximisedEarlyInLoad(app, opens));
    }
    const bool heldInCmdLineLoad = c.Step == TStep::OpenKey || c.Step == TStep::MaximisedLoad;
    const QImage cmdLineLoad =
        heldInCmdLineLoad ? HeldInLoad(app, opens, FirstPicture, "cmdline_load") : QImage();
    Window = XSession::WaitForWindow(app.Proc.processId(), StartLimitMs);
    ASSERT_FALSE(Window.isEmpty()) << app.Errors();
    Id = Window.toULong();
    if (c.Connected) {
        ASSERT_TRUE(WaitUntil([&] { return !PortFree(port); }, StartLimitMs)) << "not connected";
    }

    QPoint corner;
    QImage before = WaitForSheet(false, corner);
    ASSERT_TRUE(FindMarker(before).Whole()) << "the sheet is not shown: " << app.Errors();
    if (c.Step == TStep::MaximisedLoad) {
        EXPECT_GT(cmdLineLoad.width(), NormalWindow.width()) << "not maximised during the load";
        EXPECT_GT(cmdLineLoad.height(), NormalWindow.height()) << "not maximised during the load";
    }
    if (heldInCmdLineLoad)
        ExpectPaledEmptySheet(cmdLineLoad, corner, "the command line's load");
    const QRect work(0, TopPanel, before.width(), before.height() - TopPanel);
    if (c.Step == TStep::Connect || c.Step == TStep::UntickCompile) {
        before = WaitFor([&](const QImage &img) { return CountColour(img, CompiledOk, work) > 0; });
        ASSERT_GT(CountColour(before, CompiledOk, work), 0) << "no compile-state frames";
    }
    // The edit page shows the console's picture on its handle.
    const auto handlesShown = [&](const QImage &img) {
        return FindMarker(img).Whole() && CountColour(img, ConsoleGround, work) > 1000;
    };
    if (OnEditPage(c)) {
        before = WaitFor(handlesShown);
        ASSERT_TRUE(handlesShown(before)) << "the handles show no pictures";
    }
    Save(before, "before");

    // The step, and the state it leads to. A chart has drawn its curve when
    // the curve's colour shows above its time axis.
    bool fullWindow = false;
    const auto curveDrawn = [&](const QImage &img) {
        const QRect chart = c.Chart.translated(corner).intersected(img.rect());
        return CountColour(img, FirstCurve, chart.adjusted(0, 0, 0, -60)) > 20;
    };
    QImage after;
    switch (c.Step) {
    case TStep::Connect:
    case TStep::UntickCompile:
        Click(c.Step == TStep::Connect ? ConnectButton : CompileStateBox);
        after = WaitFor([&](const QImage &img) { return CountColour(img, CompiledOk, work) == 0; });
        ASSERT_EQ(CountColour(after, CompiledOk, work), 0) << "the frames stay";
        break;
    case TStep::LedValue:
    case TStep::ResetValues:
        after = WaitFor([&](const QImage &img) {
            EXPECT_TRUE(peer.SendTo(port, "#50F1;"));
            return CountColour(img, LedOn, work) > 0;
        });
        ASSERT_GT(CountColour(after, LedOn, work), 0) << "the LED did not light";
        if (c.Step == TStep::LedValue)
            break;
        Click(ResetValuesButton);
        after = WaitFor([&](const QImage &img) { return CountColour(img, LedOn, work) == 0; });
        ASSERT_EQ(CountColour(after, LedOn, work), 0) << "the LED stays lit";
        break;
    case TStep::ChartDisconnect:
        after = WaitFor([&](const QImage &img) {
            EXPECT_TRUE(peer.SendTo(port, "#3F5;"));
            return curveDrawn(img);
        });
        ASSERT_TRUE(curveDrawn(after)) << "the chart drew no curve";
        Click(DisconnectButton);
        ASSERT_TRUE(WaitUntil([&] { return PortFree(port); })) << "still connected";
        after = WaitFor([&](const QImage &img) {
            return CountColour(img, ConnectedBox, QRect(0, 0, img.width(), TopPanel)) == 0;
        });
        break;
    case TStep::FullWindowXYPair:
        Click(FullWindowButton);
        before = WaitForSheet(true, corner);
        ASSERT_TRUE(FindMarker(before).Whole()) << "no full window";
        fullWindow = true;
        // One Y value, then two X values: two points, one line.
        ASSERT_TRUE(peer.SendTo(port, "#4F5;"));
        ASSERT_TRUE(peer.SendTo(port, "#3F2;"));
        ASSERT_TRUE(peer.SendTo(port, "#3F8;"));
        after = WaitFor(curveDrawn);
        ASSERT_TRUE(curveDrawn(after)) << "the chart drew no curve";
        break;
    case TStep::LanguageMenu: {
        // The Extras button at the window's top right, its first item
        // "Sprache", that one's items "Deutsch", "English", "中文".
        const int next = std::string(c.Lang) == "de" ? 1 : std::string(c.Lang) == "en" ? 2 : 0;
        Click(QPoint(before.width() - 15, 15));
        // The menu is a window of the program's own beside the main one.
        ASSERT_TRUE(WaitUntil([&] {
            return XSession::Run({"xdotool", "search", "--onlyvisible", "--pid",
                                  QString::number(app.Proc.processId())})
                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                       .size() > 1;
        })) << "the Extras menu did not come up";
        QStringList keys{QStringLiteral("Down"), QStringLiteral("Right")};
        for (int i = 0; i < next; ++i)
            keys << QStringLiteral("Down");
        Keys(keys << QStringLiteral("Return"));
        const auto retexted = [&](const QImage &img) {
            return before.copy(MainTabs) != img.copy(MainTabs);
        };
        after = WaitFor(retexted);
        ASSERT_TRUE(retexted(after)) << "the main tabs did not change their language";
        break;
    }
    case TStep::EditFromRun:
        Click(EditTab);
        after =
            WaitFor([&](const QImage &img) { return CountColour(img, GridMajor, work) > 3000; });
        ASSERT_GT(CountColour(after, GridMajor, work), 3000) << "no grid of the edit page";
        break;
    case TStep::Shown:
    case TStep::MaximisedLoad:
        after = before;
        break;
    case TStep::SelectUpper:
    case TStep::RenameLower:
    case TStep::RenameUpper:
    case TStep::ArrowRight: {
        const QPoint spot = corner + (c.Step == TStep::RenameLower ? LowerSpot : UpperSpot);
        Click(spot);
        after = WaitFor([&](const QImage &img) { return RingBox(img).contains(spot); });
        const QRect ring = RingBox(after);
        ASSERT_TRUE(ring.contains(spot)) << "no ring around the instrument clicked";
        if (c.Step == TStep::ArrowRight) {
            Keys({QStringLiteral("Right")});
            after = WaitFor([&](const QImage &img) { return RingBox(img).left() > ring.left(); });
            ASSERT_GT(RingBox(after).left(), ring.left()) << "the arrow key moved nothing";
        } else if (c.Step != TStep::SelectUpper) {
            // The page's first field is the name: a new one, and Return.
            const QImage shown = after;
            Click(NameField);
            Keys({QStringLiteral("ctrl+a")});
            Type(QStringLiteral("Neu"));
            Keys({QStringLiteral("Return")});
            const QRect place = PairsPlace.translated(corner);
            after = WaitFor([&](const QImage &img) {
                return !Differing(shown.copy(place), img.copy(place), QRegion()).None();
            });
            ASSERT_FALSE(Differing(shown.copy(place), after.copy(place), QRegion()).None())
                << "the new name does not show";
        }
        break;
    }
    case TStep::DragUpper: {
        const QPoint spot = corner + UpperSpot;
        Drag(spot, spot + QPoint(60, 90));
        after = WaitFor(
            [&](const QImage &img) { return RingBox(img).contains(spot + QPoint(60, 90)); });
        ASSERT_TRUE(RingBox(after).contains(spot + QPoint(60, 90))) << "the drag moved nothing";
        break;
    }
    case TStep::OpenKey:
        ASSERT_FALSE(XSession::WaitForFocusedWindow(app.Proc.processId(), ReplyLimitMs).isEmpty())
            << "the window has no keyboard focus";
        Keys({QStringLiteral("ctrl+o")});
        ASSERT_FALSE(XSession::WaitForFocusedWindow(app.Proc.processId(), ReplyLimitMs,
                                                    QStringLiteral("^Öffnen$"))
                         .isEmpty())
            << "no open dialog: " << app.Errors();
        Type(QString::fromLatin1(OtherProject));
        Keys({QStringLiteral("Return")});
        ExpectPaledEmptySheet(HeldInLoad(app, opens, OtherPicture, "open_key_load"), corner,
                              "Ctrl+O");
        after = WaitFor(handlesShown);
        ASSERT_TRUE(handlesShown(after)) << "the project opened is not shown";
        break;
    case TStep::SheetTabBack:
        Click(SecondSheetTab);
        ASSERT_EQ(FindMarker(WaitFor([](const QImage &img) {
                      return FindMarker(img).Pixels == 0;
                  })).Pixels,
                  0)
            << "the second sheet is not shown";
        Click(FirstSheetTab);
        after = WaitFor(handlesShown);
        ASSERT_TRUE(handlesShown(after)) << "the first sheet is not shown again";
        break;
    }
    // The screen has come to rest: the same picture twice, a moment apart.
    if (OnEditPage(c) || c.Step == TStep::LanguageMenu) {
        QImage last = after;
        WaitUntil([&] {
            QThread::msleep(300);
            const QImage now = Shot();
            const bool same = Differing(last, now, QRegion(0, 0, now.width(), TopPanel)).None();
            last = now;
            return same;
        });
        after = last;
    }

    // What may differ: the top panel (the mouse rests on it) or the
    // connection light on the full-window bar.
    QRegion skip = fullWindow ? QRegion(after.width() - BarWidth + 22, 2, 4, 4)
                              : QRegion(0, 0, after.width(), TopPanel);
    if (OnEditPage(c))
        skip += QRect(PropertyEditorLeft(after.width()), 0, after.width(), after.height());
    Save(after, "after");

    // The full repaint: away and back as the user goes.
    if (fullWindow) {
        Click(QPoint(after.width() - BarWidth + 60 + 15, 14));
        ASSERT_TRUE(FindMarker(WaitForSheet(false, corner)).Whole()) << "the full window stays";
        Click(FullWindowButton);
        ASSERT_TRUE(FindMarker(WaitForSheet(true, corner)).Whole()) << "no full window again";
    } else {
        Click(ConsoleTab);
        ASSERT_EQ(FindMarker(WaitFor([](const QImage &img) {
                      return FindMarker(img).Pixels == 0;
                  })).Pixels,
                  0)
            << "the sheet stays";
        Click(OnEditPage(c) ? EditTab : RunTab);
        ASSERT_TRUE(FindMarker(WaitForSheet(false, corner)).Whole()) << "the sheet is gone";
    }
    const QImage full =
        WaitFor([&](const QImage &img) { return Differing(after, img, skip).None(); });
    Save(full, "full");
    const TDiff diff = Differing(after, full, skip);
    EXPECT_TRUE(diff.None()) << "the step left " << diff.Pixels << " pixels in " << diff.Box.width()
                             << " x " << diff.Box.height() << " at " << diff.Box.x() << ","
                             << diff.Box.y() << " that a full repaint draws otherwise";
    app.Stop();
}

INSTANTIATE_TEST_SUITE_P(Steps, XRepaint, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
