// What the real program leaves on the screen after a change on the run page
// must be what a full repaint of the window draws: read from the X server
// after the change, then again after the page was switched away and back
// (or the full window left and entered again), the two pictures agree.
// Each case is a project, a start and one step made as the user makes it
// (clicks with xdotool, values sent over UDP from 127.0.0.1); the program's
// state is waited for in its pixels. Only what legitimately moves on its
// own (a chart's plot that keeps sampling, the connection light) and the
// top panel under the mouse are left out of the comparison.

#include "e2e_program.h"
#include "test_loopback.h"
#include "test_shots.h"
#include "test_wait.h"
#include "x_marker.h"
#include "x_pixels.h"
#include "x_session.h"

#include <QImage>
#include <QRegion>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// The top panel's height (tabs and ribbon), above the working area.
constexpr int TopPanel = 121;
// Places in the window, from the main window's fixed layout: the main tabs
// (100 pixels wide from x=122), the run page's buttons below them.
const QPoint RunTab(172, 15);
const QPoint ConsoleTab(374, 15);
const QPoint ConnectButton(68, 63);
const QPoint CompileStateBox(528, 59);
const QPoint FullWindowButton(741, 63);
// The full-window bar: 90 x 29 at the window's top right; its leave button
// is its third, the connection light lies at 22, 2.
constexpr int BarWidth = 90;
constexpr int BarHeight = 29;

// The colour $00BBGGRR of the program's files as Qt's.
QRgb Rgb(unsigned c)
{
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

const QRgb CompiledOk = Rgb(0x85C47D);
const QRgb LedOn = Rgb(0x0000FF);

int CountColour(const QImage &img, QRgb colour, const QRect &area)
{
    int n = 0;
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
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
    LedValue,         // "#50F1;" over UDP: the red LED lights
    ChartSamples,     // "#3F25;" over UDP to a sampling time chart
    FullWindowSample, // "Vollfenster", then "#3F25;" to the chart below the bar
};

struct TCase {
    const char *Name;
    const char *Lang;
    bool Connected; // started with "-connect"
    TStep Step;
    std::string Sheet; // the instruments, in the file's order
    // The chart's plot that keeps changing while it samples, and the
    // instruments that lie on it (sheet coordinates).
    QRect Live;
    std::vector<QRect> Over;
};

const std::string NamedThree = "DWNUMERICDISP\ndenom \"Zahl\"\nsource \"#1\"\nshowName true\n"
                               "position x=40 y=40\nsize x=200 y=60\n"
                               "DWLED\ndenom \"Lampe\"\nsource \"#2\"\nshowDenom true\n"
                               "position x=40 y=130\nsize x=120 y=60\n"
                               "DWBUTTON\ndenom \"Knopf\"\nsource \"#10\"\nshowDenom true\n"
                               "position x=40 y=220\nsize x=160 y=60\n";

const std::string RedLed = "ledColor1 $000000FF\n";

const TCase Cases[] = {
    {"connect_with_compile_state", "de", false, TStep::Connect, NamedThree, {}, {}},
    {"compile_state_unticked", "en", false, TStep::UntickCompile, NamedThree, {}, {}},
    {"led_under_display",
     "de",
     true,
     TStep::LedValue,
     "DWLED\nsource \"#50\"\nposition x=40 y=40\nsize x=100 y=100\n" + RedLed +
         "DWNUMERICDISP\ndenom \"Oben\"\nsource \"#1\"\nshowName true\n"
         "position x=80 y=80\nsize x=200 y=60\n",
     {},
     {}},
    {"led_own_name",
     "zh",
     true,
     TStep::LedValue,
     "DWLED\ndenom \"Lampe\"\nsource \"#50\"\nshowDenom true\nshowSource true\n"
     "position x=40 y=40\nsize x=200 y=80\n" +
         RedLed,
     {},
     {}},
    {"chart_under_label_and_display",
     "en",
     true,
     TStep::ChartSamples,
     "DWTIMECHART\nsource \"#3\"\nposition x=40 y=40\nsize x=500 y=320\n"
     "DWREMOTELABEL\nsource \"#2\"\nposition x=120 y=100\nsize x=180 y=50\n"
     "DWNUMERICDISP\ndenom \"Wert\"\nsource \"#3\"\nshowName true\n"
     "position x=300 y=220\nsize x=200 y=60\n",
     QRect(40, 40, 500, 320),
     {QRect(120, 100, 180, 50), QRect(300, 220, 200, 60)}},
    {"full_window_bar_over_chart",
     "de",
     true,
     TStep::FullWindowSample,
     "DWTIMECHART\nsource \"#3\"\nposition x=30 y=0\nsize x=1400 y=1000\n",
     QRect(30, 0, 1400, 1000),
     {}},
};

class XRepaint : public ::testing::TestWithParam<TCase>
{
protected:
    void SetUp() override { SKIP_WITHOUT_X_SERVER(); }

    // The window's picture now; null when it cannot be read.
    QImage Shot() { return X.Grab(Id); }

    void Click(QPoint at)
    {
        XSession::Run({"xdotool", "mousemove", "--window", Window, QString::number(at.x()),
                       QString::number(at.y()), "click", "1"});
    }

    // Polls the window's picture until `ok` holds for it; the last picture.
    QImage WaitFor(const std::function<bool(const QImage &)> &ok, int ms = ReplyLimitMs)
    {
        QImage img;
        WaitUntil(
            [&] {
                img = Shot();
                return !img.isNull() && ok(img);
            },
            ms);
        return img;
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
    const std::string project = "DWGENERAL\nversion 1\n" + UdpInterfaceSection(port, peer.Port()) +
                                "DWSHEET\nname \"Blatt\"\npicFile \"marke.png\"\npicMode orig\n" +
                                c.Sheet;
    Program app;
    app.Platform = QStringLiteral("xcb");
    QStringList args{QStringLiteral("p.dash"), QStringLiteral("-runmode"),
                     QStringLiteral("-lang=%1").arg(QLatin1String(c.Lang))};
    if (c.Connected)
        args << QStringLiteral("-connect");
    ASSERT_TRUE(app.Start(args, {{QStringLiteral("dashwerk.settings"), PointSettings},
                                 {QStringLiteral("p.dash"), project},
                                 {QStringLiteral("marke.png"), MarkerPng()}}))
        << app.Errors();
    ASSERT_TRUE(X.Connected());
    Window = XSession::WaitForWindow(app.Proc.processId(), StartLimitMs);
    ASSERT_FALSE(Window.isEmpty()) << app.Errors();
    Id = Window.toULong();

    QPoint corner;
    QImage before = WaitForSheet(false, corner);
    ASSERT_TRUE(FindMarker(before).Whole()) << "the sheet is not shown: " << app.Errors();
    const QRect work(0, TopPanel, before.width(), before.height() - TopPanel);
    if (c.Step == TStep::Connect || c.Step == TStep::UntickCompile) {
        before = WaitFor([&](const QImage &img) { return CountColour(img, CompiledOk, work) > 0; });
        ASSERT_GT(CountColour(before, CompiledOk, work), 0) << "no compile-state frames";
    }
    Save(before, "before");

    // The step, and the state it leads to.
    bool fullWindow = false;
    QImage after;
    const auto sendUntil = [&](const std::string &frame,
                               const std::function<bool(const QImage &)> &arrived) {
        return WaitFor([&](const QImage &img) {
            EXPECT_TRUE(peer.SendTo(port, frame));
            return arrived(img);
        });
    };
    const auto plotChanged = [&](const QImage &img) {
        const QRect live = c.Live.translated(corner).intersected(img.rect());
        return !Differing(before.copy(live), img.copy(live), QRegion()).None();
    };
    switch (c.Step) {
    case TStep::Connect:
    case TStep::UntickCompile:
        Click(c.Step == TStep::Connect ? ConnectButton : CompileStateBox);
        after = WaitFor([&](const QImage &img) { return CountColour(img, CompiledOk, work) == 0; });
        ASSERT_EQ(CountColour(after, CompiledOk, work), 0) << "the frames stay";
        break;
    case TStep::LedValue:
        after = sendUntil("#50F1;",
                          [&](const QImage &img) { return CountColour(img, LedOn, work) > 0; });
        ASSERT_GT(CountColour(after, LedOn, work), 0) << "the LED did not light";
        break;
    case TStep::FullWindowSample:
        Click(FullWindowButton);
        before = WaitForSheet(true, corner);
        ASSERT_TRUE(FindMarker(before).Whole()) << "no full window";
        fullWindow = true;
        [[fallthrough]];
    case TStep::ChartSamples:
        after = sendUntil("#3F25;", plotChanged);
        ASSERT_TRUE(plotChanged(after)) << "the chart drew nothing";
        break;
    }

    // What may differ: the top panel (the mouse rests on it), the plot
    // where nothing lies on it, the connection light on the bar.
    QRegion skip;
    if (!fullWindow)
        skip += QRect(0, 0, after.width(), TopPanel);
    if (!c.Live.isEmpty()) {
        QRegion live(c.Live.translated(corner));
        for (const QRect &r : c.Over)
            live -= r.translated(corner);
        if (fullWindow) {
            live -= QRect(after.width() - BarWidth, 0, BarWidth, BarHeight);
            skip += QRect(after.width() - BarWidth + 22, 2, 4, 4);
        }
        skip += live;
    }
    Save(after, "after");

    // The full repaint: away and back as the user goes.
    if (fullWindow) {
        Click(QPoint(after.width() - BarWidth + 60 + 14, 14));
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
        Click(RunTab);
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
