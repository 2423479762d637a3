/*
 * Maps the program's TColor ($00BBGGRR, with a flag for system colours) and TDWFont to Qt's colour
 * and font types and back. It also measures text on one shared 1×1 image, resamples bitmaps by
 * area averaging, reads picture files under a pixel bound, and draws lines, frames and text onto
 * QImages. Default and system colours are looked up in the application palette on every call, so
 * they follow palette changes. The measuring image is created lazily on first use, or earlier by
 * InitTextBitmap. ResampleBitmap runs ResampleLine over every row into a temporary image of the
 * target width, then over every column of that image to reach the target height.
 */
#include "elements/uDrawHelpers.h"

#include "files/uFileRead.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

TColor RgbToColor(int r, int g, int b)
{
    // Red goes in the low byte and blue in the third; masking keeps an out-of-range int from
    // spilling into another channel. Example: (255, 128, 0) gives 0x000080FF.
    return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}

TColor PaletteColor(QPalette::ColorGroup group, QPalette::ColorRole role)
{
    const QPalette pal = QGuiApplication::palette();
    return QColorToColor(pal.color(group, role));
}

// System colour index (low byte) -> palette role.
TColor SystemColorToRGB(unsigned index)
{
    using P = QPalette;
    switch (index) {
    case 0: // scroll bar
        return PaletteColor(P::Active, P::Button);
    case 1:  // desktop
    case 12: // application work space
    case 16: // button shadow
    case 6:  // window frame
        return PaletteColor(P::Active, P::Dark);
    case 2:  // active caption
    case 13: // highlight
    case 27:
    case 29: // menu highlight
        return PaletteColor(P::Active, P::Highlight);
    case 3: // inactive caption
    case 28:
        return PaletteColor(P::Active, P::Mid);
    case 5: // window (edit background)
        return PaletteColor(P::Active, P::Base);
    case 7:  // menu text
    case 19: // inactive caption text
        return PaletteColor(P::Active, P::WindowText);
    case 8: // window text
        return PaletteColor(P::Active, P::Text);
    case 9:  // caption text
    case 14: // highlight text
        return PaletteColor(P::Active, P::HighlightedText);
    case 15: // button face
        return PaletteColor(P::Active, P::Button);
    case 17: // grey text
        return PaletteColor(P::Disabled, P::Text);
    case 18: // button text
        return PaletteColor(P::Active, P::ButtonText);
    case 20: // button highlight
        return PaletteColor(P::Active, P::Light);
    case 21: // dark 3D shadow
        return PaletteColor(P::Active, P::Shadow);
    case 22: // 3D light
        return PaletteColor(P::Active, P::Midlight);
    case 23: // hint text
        return PaletteColor(P::Active, P::ToolTipText);
    case 24: // hint background
        return PaletteColor(P::Active, P::ToolTipBase);
    case 26: // hot light
        return PaletteColor(P::Active, P::Link);
    default: // menu, borders, menu bar, form and anything unknown
        return PaletteColor(P::Active, P::Window);
    }
}

std::unique_ptr<QImage> &TextBitmap()
{
    // One image serves the whole program; once created, it is kept until exit.
    static std::unique_ptr<QImage> bmp;
    return bmp;
}

const QImage &MeasureDevice()
{
    auto &bmp = TextBitmap();
    // Created on first use, so callers need not call InitTextBitmap beforehand.
    if (!bmp)
        InitTextBitmap();
    return *bmp;
}

struct TAccu {
    double r = 0, g = 0, b = 0;
    // w is the fraction of the current target pixel that this source pixel covers, so the weights
    // that make up one target pixel add up to 1.
    void Add(QRgb p, double w)
    {
        r += qRed(p) * w;
        g += qGreen(p) * w;
        b += qBlue(p) * w;
    }
    static int Round(double v)
    {
        // Rounds half to even (the default rounding mode).
        const double n = std::nearbyint(v);
        // Clamping keeps a sum that rounding has pushed just past 255 inside the channel range.
        return n < 0 ? 0 : (n > 255 ? 255 : int(n));
    }
    QRgb Pixel() const { return qRgb(Round(r), Round(g), Round(b)); }
    void Clear() { r = g = b = 0; }
};

// Resamples one line of n source pixels into the m target pixels.
void ResampleLine(const QRgb *src, int n, QRgb *dst, int m)
{
    if (n <= 0 || m <= 0)
        return;
    // Targets are prefilled with black, so any target the running boundary never reaches holds
    // black rather than leftover data.
    for (int i = 0; i < m; ++i)
        dst[i] = qRgb(0, 0, 0);
    // c is the right edge of the current target pixel and d the point consumed so far, both in
    // source units; k is the right edge of source pixel k-1. Example: n = 3, m = 2 gives step 1.5,
    // dst[0] = 2/3·src[0] + 1/3·src[1] and dst[1] = 1/3·src[1] + 2/3·src[2].
    const double step = double(n) / double(m);
    TAccu acc;
    int j = 0;
    int k = 1;
    double c = step;
    double d = 0;
    auto write = [&] {
        // Rounding errors of the running boundary must never write past
        // the end of the line.
        if (j < m)
            dst[j] = acc.Pixel();
        acc.Clear();
        ++j;
    };
    while (k <= n) {
        if (c >= k) {
            acc.Add(src[k - 1], (k - d) / step);
            // When a target edge falls on a source boundary (within 1e-6), the target is written
            // here, because the else branch never runs for it.
            if (c - k < 1e-6) {
                write();
                c += step;
            }
            d = k;
            ++k;
        } else {
            acc.Add(src[k - 1], (c - d) / step);
            write();
            d = c;
            c += step;
        }
    }
}

} // namespace

// ---- colours -------------------------------------------------------------------

TColor ColorToRGB(TColor c)
{
    if (c == clDefault)
        return PaletteColor(QPalette::Active, QPalette::Window);
    if (c & clSystemColorFlag)
        return SystemColorToRGB(c & 0xFF);
    // A plain colour loses its top byte.
    return c & 0xFFFFFF;
}

QColor ColorToQColor(TColor c, const QColor &defaultColor)
{
    if (c == clDefault && defaultColor.isValid())
        return defaultColor;
    const TColor rgb = ColorToRGB(c);
    // Unpacks $00BBGGRR; the resulting QColor is fully opaque.
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

void SetBackgroundColor(QWidget *w, TColor c)
{
    // Without auto-fill, the widget does not paint its Window role, and the colour would not show.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ColorToQColor(c));
    w->setPalette(pal);
}

TColor QColorToColor(const QColor &c)
{
    // toRgb converts HSV and other specs so that red(), green() and blue() hold real RGB values.
    const QColor rgb = c.toRgb();
    return RgbToColor(rgb.red(), rgb.green(), rgb.blue());
}

TColor MixColors(TColor a, TColor b, double x)
{
    // A comparison with NaN is false, so the negated test maps NaN to 0.
    if (!(x >= 0)) // also NaN
        x = 0;
    if (x > 1)
        x = 1;
    a = ColorToRGB(a);
    b = ColorToRGB(b);
    auto ch = [&](int shift) {
        const double va = double((a >> shift) & 0xFF);
        const double vb = double((b >> shift) & 0xFF);
        // Example: a red of 200, b red of 100 and x = 0.25 give 200·0.25 + 100·0.75 = 125.
        return TColor(std::trunc(va * x + vb * (1 - x))) << shift;
    };
    return ch(0) | ch(8) | ch(16);
}

TColor DarkenColor(TColor c, double x)
{
    if (!(x >= 0) || x >= 1)
        return c;
    // The three low bytes as they stand: a default or system colour is not
    // looked up, its flag byte is dropped.
    auto ch = [&](int shift) {
        // Example: x = 0.5 on 0x00FF8040 gives 0x007F4020, since 127.5 truncates to 127.
        return TColor(std::trunc(double((c >> shift) & 0xFF) * x)) << shift;
    };
    return ch(0) | ch(8) | ch(16);
}

// ---- fonts ---------------------------------------------------------------------

QFont DWFontToQFont(const TDWFont &f)
{
    return DWFontToQFont(f, QGuiApplication::font());
}

QFont DWFontToQFont(const TDWFont &f, const QFont &base)
{
    QFont q = base;
    // An empty name or "default" keeps the base family.
    if (!f.Name.empty() && f.Name != "default")
        q.setFamily(QString::fromStdString(f.Name));
    if (f.Size > 0)
        q.setPointSize(f.Size);
    else if (f.Size < 0)
        q.setPixelSize(-f.Size);
    // Bold is either on or off here, so a base font of another weight becomes Normal or Bold.
    q.setBold(f.Style & fsBold);
    q.setItalic(f.Style & fsItalic);
    q.setUnderline(f.Style & fsUnderline);
    q.setStrikeOut(f.Style & fsStrikeOut);
    return q;
}

TDWFont QFontToDWFont(const QFont &f, TColor color)
{
    TDWFont r;
    // An empty family is stored as "default", which DWFontToQFont reads back as "keep the base
    // family".
    r.Name = f.family().isEmpty() ? std::string("default") : f.family().toStdString();
    // A font sized in pixels reports pointSize() -1 and is stored as a negative size; a font with
    // neither size gets 0.
    if (f.pointSize() > 0)
        r.Size = f.pointSize();
    else if (f.pixelSize() > 0)
        r.Size = -f.pixelSize();
    else
        r.Size = 0;
    r.Color = color;
    r.Style = (f.bold() ? fsBold : 0) | (f.italic() ? fsItalic : 0) |
              (f.underline() ? fsUnderline : 0) | (f.strikeOut() ? fsStrikeOut : 0);
    return r;
}

void CopyFont(TDWFont &dest, const TDWFont &source)
{
    dest.Name = source.Name;
    dest.Size = source.Size;
    dest.Style = source.Style;
    dest.Color = source.Color;
}

void CopyFont(QFont &dest, const QFont &source)
{
    // The size is copied only when the source has one; otherwise dest keeps its own.
    dest.setFamily(source.family());
    if (source.pointSize() > 0)
        dest.setPointSize(source.pointSize());
    else if (source.pixelSize() > 0)
        dest.setPixelSize(source.pixelSize());
    dest.setBold(source.bold());
    dest.setItalic(source.italic());
    dest.setUnderline(source.underline());
    dest.setStrikeOut(source.strikeOut());
}

// ---- text measuring ----------------------------------------------------------------

void InitTextBitmap()
{
    auto &bmp = TextBitmap();
    if (!bmp)
        bmp = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
}

int GetTextWidth(const QString &text, const QFont &font)
{
    const QImage &dev = MeasureDevice();
    return QFontMetrics(font, &dev).horizontalAdvance(text);
}

int GetTextWidth(std::string_view text, const TDWFont &font)
{
    // The string_view is read as UTF-8.
    return GetTextWidth(QString::fromUtf8(text.data(), qsizetype(text.size())),
                        DWFontToQFont(font));
}

int GetTextHeight(const QFont &font)
{
    const QImage &dev = MeasureDevice();
    // The extent of "Qg" is the font's full line height (ascent + descent).
    return QFontMetrics(font, &dev).size(Qt::TextSingleLine, QStringLiteral("Qg")).height();
}

int GetTextHeight(const TDWFont &font)
{
    return GetTextHeight(DWFontToQFont(font));
}

// ---- bitmaps ---------------------------------------------------------------------------

void ResampleBitmap(const QImage &source, QImage &dest)
{
    const int sw = source.width(), sh = source.height();
    const int dw = dest.width(), dh = dest.height();
    // Any empty dimension leaves dest exactly as it was.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    // Converted so that every scanline can be read as a QRgb array.
    const QImage src = source.convertToFormat(QImage::Format_RGB32);
    // tmp has the target width but still the source height; the second pass fixes the height.
    QImage tmp(dw, sh, QImage::Format_RGB32);
    for (int y = 0; y < sh; ++y)
        ResampleLine(reinterpret_cast<const QRgb *>(src.constScanLine(y)), sw,
                     reinterpret_cast<QRgb *>(tmp.scanLine(y)), dw);

    QImage out(dw, dh, QImage::Format_RGB32);
    // Each column is gathered into a contiguous buffer, because ResampleLine needs consecutive
    // pixels.
    std::vector<QRgb> col(static_cast<size_t>(sh));
    std::vector<QRgb> res(static_cast<size_t>(dh));
    for (int x = 0; x < dw; ++x) {
        for (int y = 0; y < sh; ++y)
            col[size_t(y)] = reinterpret_cast<const QRgb *>(tmp.constScanLine(y))[x];
        ResampleLine(col.data(), sh, res.data(), dh);
        for (int y = 0; y < dh; ++y)
            reinterpret_cast<QRgb *>(out.scanLine(y))[x] = res[size_t(y)];
    }
    // dest keeps the format it came in with.
    if (dest.format() == QImage::Format_RGB32)
        dest = out;
    else
        dest = out.convertToFormat(dest.format());
}

// ---- picture files ----------------------------------------------------------------------------

QImage ReadPictureFile(const QString &path, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    if (path.isEmpty())
        return {};
    // Only a regular file, with the read bounded (a device or FIFO named
    // here must not hold up the program); the name's suffix is the first
    // guess of the format, the content decides.
    QByteArray bytes;
    if (ReadRegularFile(path.toStdString(), bytes) != TFileReadResult::Ok)
        return {};
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, QFileInfo(path).suffix().toLatin1());
    reader.setDecideFormatFromContent(true);
    // The header tells the size before anything is decoded.
    const QSize size = reader.size();
    // The product is taken in qint64 so that large dimensions cannot overflow int; for example,
    // 8193 × 8192 is refused.
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPicturePixels) {
        if (tooLarge)
            *tooLarge = true;
        return {};
    }
    // The decoder's own bound (Qt's default refuses a 36-megapixel photo) is
    // set to the same number of pixels at up to 8 bytes each; it still stops
    // formats that do not tell their size beforehand.
    constexpr int LimitMB = int((MaxPicturePixels * 8) >> 20);
    // The allocation limit is process-wide, so it is restored after the read and other readers
    // keep their limit.
    const int before = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(LimitMB);
    QImage img = reader.read();
    QImageReader::setAllocationLimit(before);
    if (img.isNull() || img.width() <= 0 || img.height() <= 0)
        return {};
    return img;
}

// ---- text <-> memory stream -----------------------------------------------------------------

void StringToStream(QByteArray &stream, std::string_view text)
{
    // The stream takes exactly the text's size; an empty text leaves an empty stream.
    stream.resize(qsizetype(text.size()));
    if (!text.empty())
        std::copy(text.begin(), text.end(), stream.begin());
}

std::string StreamToString(const QByteArray &stream)
{
    // A stream longer than 256 bytes is cut off after its first 256.
    const qsizetype n = std::min<qsizetype>(stream.size(), 256);
    return std::string(stream.constData(), size_t(n));
}

// ---- canvas primitives on bitmaps ----------------------------------------------------------

void CanvasLine(QImage &img, int x0, int y0, int x1, int y1, TColor c)
{
    // The colour is resolved once, not once per pixel.
    const QRgb px = ColorToQColor(c).rgb();
    const int w = img.width(), h = img.height();
    auto plot = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < w && y < h)
            img.setPixel(x, y, px);
    };
    // Error-term line walk: dy is kept negative so err balances both axes in a single sum.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int x = x0, y = y0;
    // The loop stops on reaching the end point before plotting it. Example: (0,0) to (3,0) plots x
    // = 0, 1, 2, and equal endpoints draw nothing.
    while (x != x1 || y != y1) {
        plot(x, y);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void CanvasFrame(QImage &img, int l, int t, int r, int b, TColor c)
{
    // Each side omits its end point, which is the start point of the next side, so every corner is
    // drawn exactly once.
    CanvasLine(img, l, t, l, b, c);
    CanvasLine(img, l, b, r, b, c);
    CanvasLine(img, r, b, r, t, c);
    CanvasLine(img, r, t, l, t, c);
}

void CanvasTextOut(QImage &img, int x, int y, const QString &text, const QFont &font, TColor c)
{
    if (text.isEmpty() || img.isNull())
        return;
    QPainter p(&img);
    p.setFont(font);
    p.setPen(ColorToQColor(c));
    // drawText places y at the baseline, so adding the ascent makes y the top of the text.
    p.drawText(QPoint(x, y + p.fontMetrics().ascent()), text);
}
