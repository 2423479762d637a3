/*
 * Draws the About box pictures in code and hands them out by name. BuiltinPicture fills a map on
 * its first call with the background and the eight running frames, and every later call only looks
 * names up there. Each running frame is painted in 32-bit colour on white and then reduced to the
 * sixteen-colour palette, while the background keeps 24 bits.
 */
#include "shell/uPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QVector>
#include <cmath>
#include <map>
#include <numbers>
#include <string>

namespace
{

// The sixteen colours of the frame pictures.
QVector<QRgb> SixteenColours()
{
    // The fur (255,255,0), shade (128,128,0) and dark (0,0,0) colours of the frames are palette
    // entries, so they map onto the palette unchanged.
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

QImage MakeBackground()
{
    QImage img(144, 118, QImage::Format_RGB888);
    QPainter p(&img);
    // Sky fading to white, the running track, grass below it.
    for (int y = 0; y < 118; ++y) {
        QColor c;
        // Rows 0 to 90 are sky and rows 91 to 117 are grass; y=0 gives (170,205,255), and from
        // y=27 on every sky row is (255,255,255).
        if (y < 91) {
            // White from the top of the running frame on, so that the
            // frames blend into it.
            const int t = std::min(y, 27);
            c = QColor(170 + t * 85 / 27, 205 + t * 50 / 27, 255);
        } else {
            // The grass darkens downwards: y=91 gives (96,160,64), y=117 gives (70,108,38).
            const int t = y - 91;
            c = QColor(96 - t, 160 - t * 2, 64 - t);
        }
        p.setPen(c);
        p.drawLine(0, y, 143, y);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 90));
    p.drawEllipse(QPoint(124, 14), 9, 9); // the sun
    return img;
}

// One running step (0 to 7): body, head, tail and four legs whose swing
// follows the step.
QImage MakeCheetah(int step)
{
    QImage rgb(133, 63, QImage::Format_RGB32);
    rgb.fill(Qt::white);
    QPainter p(&rgb);
    // The phase makes one full turn over the eight steps, and the bob makes two; step 1 gives
    // phase pi/4 and bob 2, step 2 gives bob 0.
    const double phase = 2 * std::numbers::pi * step / 8.0;
    const double bob = 2 * std::sin(2 * phase);
    const QColor fur(255, 255, 0), shade(128, 128, 0), dark(0, 0, 0);

    // Ground line.
    p.setPen(QColor(128, 128, 128));
    p.drawLine(0, 61, 132, 61);

    // Legs: hip and shoulder swing in opposite phase.
    auto leg = [&](double hipX, double angle, bool front) {
        const double hipY = 32 + bob;
        const double len = 22;
        const double kneeX = hipX + std::sin(angle) * len * 0.55;
        const double kneeY = hipY + std::cos(angle) * len * 0.55;
        const double bend = front ? -0.6 : 0.6;
        const double footX = kneeX + std::sin(angle + bend) * len * 0.5;
        // The foot never goes below y=60, which keeps it above the ground line at y=61.
        const double footY = std::min(kneeY + std::cos(angle + bend) * len * 0.5, 60.0);
        p.setPen(QPen(shade, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(hipX, hipY), QPointF(kneeX, kneeY));
        p.drawLine(QPointF(kneeX, kneeY), QPointF(footX, footY));
    };
    // The front legs swing half a turn after the back legs, and the second leg of each pair trails
    // its partner by 0.5 rad.
    leg(42, 0.8 * std::sin(phase), false);
    leg(48, 0.8 * std::sin(phase + 0.5), false);
    leg(84, 0.8 * std::sin(phase + std::numbers::pi), true);
    leg(90, 0.8 * std::sin(phase + std::numbers::pi + 0.5), true);

    // Tail.
    QPainterPath tail;
    tail.moveTo(36, 26 + bob);
    tail.cubicTo(22, 22 + bob, 14, 30 + 4 * std::sin(phase), 4, 22 + 5 * std::sin(phase));
    p.setPen(QPen(shade, 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tail);

    // Body and head.
    p.setPen(QPen(shade, 1));
    p.setBrush(fur);
    p.drawEllipse(QRectF(34, 18 + bob, 64, 20));
    p.drawEllipse(QRectF(96, 12 + bob, 20, 16));
    p.drawPolygon(
        QPolygonF({QPointF(112, 18 + bob), QPointF(126, 22 + bob), QPointF(112, 26 + bob)}));
    p.setBrush(fur);
    p.drawEllipse(QRectF(100, 9 + bob, 6, 6)); // ear

    // Spots, eye and the tear line of the face.
    p.setPen(Qt::NoPen);
    p.setBrush(dark);
    const QPointF spots[] = {{44, 24}, {52, 30}, {60, 23}, {68, 31}, {76, 24},
                             {84, 30}, {56, 34}, {72, 20}, {88, 23}};
    for (const QPointF &s : spots)
        p.drawEllipse(QRectF(s.x(), s.y() + bob, 3, 3));
    p.drawEllipse(QRectF(108, 16 + bob, 3, 3));
    p.setPen(QPen(dark, 1));
    p.drawLine(QPointF(109, 19 + bob), QPointF(113, 25 + bob));
    p.end();

    // Threshold mapping puts each pixel on its nearest palette colour, with no dither pattern over
    // the flat areas.
    return rgb.convertToFormat(QImage::Format_Indexed8, SixteenColours(),
                               Qt::ThresholdDither | Qt::AvoidDither);
}

} // namespace

QImage BuiltinPicture(std::string_view name)
{
    // std::less<> lets find take the string_view without first building a std::string.
    static std::map<std::string, QImage, std::less<>> pictures;
    if (pictures.empty()) {
        pictures.emplace("Background", MakeBackground());
        // Step i is stored under i+1, so step 0 is "RunCheetah1" and step 7 is "RunCheetah8".
        for (int i = 0; i < 8; ++i)
            pictures.emplace("RunCheetah" + std::to_string(i + 1), MakeCheetah(i));
    }
    auto it = pictures.find(name);
    return it == pictures.end() ? QImage() : it->second;
}
