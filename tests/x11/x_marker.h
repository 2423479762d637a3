#pragma once
// The marker of the X tests that look at a sheet on the screen: a square of
// a colour no instrument uses, given to the sheet as its background picture
// in its own size, at the sheet's top left corner. Where it shows in a
// picture of the window tells where the sheet lies and whether it is
// scrolled (it shows whole only at scroll position (0, 0)). The grid of the
// edit page starts at 20, so the edit page shows it whole as well. Plain
// data and pictures; any thread.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QRect>

#include <cstdlib>
#include <string>

inline constexpr int MarkerSide = 18;
inline const QRgb MarkerColour = qRgb(0x13, 0xE7, 0x2B);

// A picture as the bytes of a PNG file.
inline QByteArray Png(const QImage &img)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// The marker picture's file.
inline std::string MarkerPng()
{
    QImage img(MarkerSide, MarkerSide, QImage::Format_RGB32);
    img.fill(MarkerColour);
    return Png(img).toStdString();
}

// Where the marker shows in `shot`: the box around its pixels and their
// number. Whole (MarkerSide squared pixels in a MarkerSide square) only
// while the sheet is at its top left corner.
struct TMarker {
    QRect Box;
    int Pixels = 0;
    bool Whole() const
    {
        return Box.size() == QSize(MarkerSide, MarkerSide) && Pixels == MarkerSide * MarkerSide;
    }
};

inline TMarker FindMarker(const QImage &shot)
{
    const QImage img = shot.convertToFormat(QImage::Format_RGB32);
    TMarker m;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (std::abs(qRed(c) - qRed(MarkerColour)) > 2 ||
                std::abs(qGreen(c) - qGreen(MarkerColour)) > 2 ||
                std::abs(qBlue(c) - qBlue(MarkerColour)) > 2)
                continue;
            m.Box |= QRect(x, y, 1, 1);
            ++m.Pixels;
        }
    return m;
}

// A project whose sheet shows the marker (its picture file "marke.png") and
// that sets going at the connect what the X tests of a start look for: the
// interface sections `links`, console recording into "cons.txt", a file
// recorder into "rec.csv" and a clock that sends "#7" ten times a second.
inline std::string MarkedRecordingProject(const std::string &links)
{
    return "DWGENERAL\n"
           "consoleActive true\n"
           "consoleRecActive true\n"
           "consoleRecFile \"cons.txt\"\n" +
           links +
           "DWSHEET\n"
           "name \"Start\"\n"
           "picFile \"marke.png\"\n"
           "picMode orig\n"
           "DWFILEREC\n"
           "source \"#5\"\n"
           "file \"rec.csv\"\n"
           "csvfile true\n"
           "position x=400 y=40\n"
           "DWCLOCK\n"
           "inSource \"#5+1\"\n"
           "outSource \"#7\"\n"
           "position x=40 y=60\n"
           "interval 0,1\n";
}
