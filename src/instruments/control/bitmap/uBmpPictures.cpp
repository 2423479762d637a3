/*
 * Draws the built-in pictures of the bitmap controls with QPainter at fixed pixel sizes: a slider
 * bar and handle, three button faces and two switch positions, plus marked frames. DrawAll renders
 * each of them on the first call to BmpBuiltinPicture into a static map, and later calls only look
 * them up by name. An unknown name gives a null QImage. Each marked frame has the same size as its
 * control's picture: 60x219 for the slider bar and 43x76 for the switch.
 */
#include "instruments/control/bitmap/uBmpPictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

#include <map>
#include <string>

namespace
{

const QColor Field(240, 240, 240); // the light grey ground of slider and switch
const QColor Knob(40, 100, 200);   // the blue of handle and lever
const QColor KnobEdge(20, 50, 120);
const QColor Highlight(0, 120, 215);
const QColor HandleHighlight(120, 200, 255);
const QColor BlueGrey(96, 125, 139);

QImage Blank(int w, int h, const QColor &fill)
{
    // ARGB32 keeps the alpha channel, so transparent fills stay transparent.
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(fill);
    return img;
}

// A frame `width` pixels wide along the picture's edge, transparent inside.
QImage MarkFrame(int w, int h, const QColor &colour, int width)
{
    QImage img = Blank(w, h, Qt::transparent);
    QPainter p(&img);
    // The four strips overlap at the corners, where the same colour is simply painted twice.
    p.fillRect(0, 0, w, width, colour);
    p.fillRect(0, h - width, w, width, colour);
    p.fillRect(0, 0, width, h, colour);
    p.fillRect(w - width, 0, width, h, colour);
    return img;
}

// Slider bar: a track down the middle over the handle's travel with a tick
// for each of 20 steps, a longer one every fifth.
QImage SliderBar()
{
    // Top and Bottom are the two ends of the handle's travel; the dark track runs 4 pixels past
    // Top and 5 past Bottom.
    constexpr int W = 60, H = 219, Top = 35, Bottom = 183;
    QImage img = Blank(W, H, Field);
    QPainter p(&img);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(0, 0, W - 1, H - 1);
    p.fillRect(28, Top - 4, 4, Bottom - Top + 9, QColor(64, 64, 64));
    p.setPen(QColor(80, 80, 80));
    for (int i = 0; i <= 20; ++i) {
        // Integer division spreads 148 pixels over 20 steps, so tick 1 lands at 176 (7 pixels up)
        // and tick 20 lands exactly at Top.
        const int y = Bottom - i * (Bottom - Top) / 20;
        const int len = i % 5 == 0 ? 14 : 8;
        p.drawLine(24 - len, y, 23, y);
        p.drawLine(36, y, 35 + len, y);
    }
    return img;
}

QImage SliderHandle()
{
    constexpr int W = 30, H = 71;
    QImage img = Blank(W, H, Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, W, 0);
    shade.setColorAt(0, Knob.lighter(140));
    shade.setColorAt(1, Knob.darker(130));
    p.setPen(QPen(KnobEdge, 1));
    p.setBrush(shade);
    p.drawRoundedRect(QRectF(0.5, 0.5, W - 1, H - 1), 5, 5);
    // Antialiasing is turned off so the 1-pixel grip lines stay sharp; they sit at 3 and 6 pixels
    // on each side of the centre line at H / 2 = 35.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(190, 215, 255));
    for (int y : {29, 32, 38, 41})
        p.drawLine(5, y, W - 6, y);
    p.setPen(QPen(QColor(255, 255, 255), 2));
    p.drawLine(3, H / 2, W - 4, H / 2);
    return img;
}

QImage SliderHandleMarked()
{
    // Only a rounded outline on a transparent ground, the same size as the handle.
    constexpr int W = 30, H = 71;
    QImage img = Blank(W, H, Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(HandleHighlight, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1, 1, W - 2, H - 2), 5, 5);
    return img;
}

// Button: a field with a bevel, raised or sunken.
QImage ButtonFace(const QColor &fill, bool sunken)
{
    constexpr int W = 86, H = 28;
    QImage img = Blank(W, H, fill);
    QPainter p(&img);
    const QColor light(255, 255, 255), dark(140, 140, 140);
    p.setPen(QColor(110, 110, 110));
    p.drawRect(0, 0, W - 1, H - 1);
    // A raised face is light at the top and left and dark at the bottom and right; sunken swaps
    // the two colours.
    p.setPen(sunken ? dark : light);
    p.drawLine(1, 1, W - 3, 1);
    p.drawLine(1, 1, 1, H - 3);
    p.setPen(sunken ? light : dark);
    p.drawLine(1, H - 2, W - 2, H - 2);
    p.drawLine(W - 2, 1, W - 2, H - 2);
    return img;
}

// Switch: a slot with a lever pointing up (position 0, "OFF" below it) or
// down (position 1, "ON" above it).
QImage SwitchFace(bool on)
{
    constexpr int W = 43, H = 76, Cx = 21, Cy = 38;
    QImage img = Blank(W, H, Field);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(160, 160, 160));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, W - 1, H - 1));
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(QColor(60, 60, 60));
    p.drawRoundedRect(QRectF(Cx - 6, Cy - 12, 13, 24), 4, 4);
    // The lever's tip lies 20 pixels below or above the pivot at Cy = 38.
    const int tip = on ? 58 : 18;
    p.setPen(QPen(Knob, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(Cx, Cy, Cx, tip);
    p.setPen(QPen(KnobEdge, 1));
    p.setBrush(Knob.lighter(120));
    p.drawEllipse(QPointF(Cx + 0.5, tip + 0.5), 7, 7);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(40, 40, 40));
    // The label goes at the end opposite the lever: ON at the top when the lever points down.
    const QRect text = on ? QRect(0, 1, W, 13) : QRect(0, H - 14, W, 13);
    p.drawText(text, Qt::AlignCenter, on ? QStringLiteral("ON") : QStringLiteral("OFF"));
    return img;
}

std::map<std::string, QImage, std::less<>> DrawAll()
{
    std::map<std::string, QImage, std::less<>> m;
    m.emplace("DWBmpSliderBar", SliderBar());
    m.emplace("DWBmpSliderMarked", MarkFrame(60, 219, Highlight, 2));
    m.emplace("DWBmpSliderHandle", SliderHandle());
    m.emplace("DWBmpSliderHandleMarked", SliderHandleMarked());
    m.emplace("DWBmpButtonUp", ButtonFace(QColor(225, 225, 225), false));
    m.emplace("DWBmpButtonDown", ButtonFace(QColor(160, 200, 240), true));
    m.emplace("DWBmpButtonOver", ButtonFace(QColor(215, 235, 252), false));
    m.emplace("DWBmpSwitchOff", SwitchFace(false));
    m.emplace("DWBmpSwitchOn", SwitchFace(true));
    m.emplace("DWBmpSwitchMarked", MarkFrame(43, 76, BlueGrey, 2));
    return m;
}

} // namespace

QImage BmpBuiltinPicture(std::string_view name)
{
    // A function-local static is built only once, and C++ makes that first build thread-safe; find
    // takes a string_view because std::less<> allows lookup without building a std::string.
    static const std::map<std::string, QImage, std::less<>> pictures = DrawAll();
    const auto it = pictures.find(name);
    return it == pictures.end() ? QImage() : it->second;
}
