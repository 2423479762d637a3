#pragma once
// Drawing helpers shared by the widgets and the instruments: colour and font
// mapping to Qt, text measuring, colour blends, an area-averaging bitmap
// resampler, reading picture files within a size bound and the text <->
// memory stream conversions.

#include "core/uTypes.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <string>
#include <string_view>

class QWidget;

// System colours carry this flag in the top byte; the low byte is the index
// of the system colour (button face, window, window text ...).
inline constexpr TColor clSystemColorFlag = 0x80000000;

// ---- colours ---------------------------------------------------------------

// Resolves the default colour and system colours to a plain $00BBGGRR value.
// The default colour becomes the palette's window (button face) colour.
TColor ColorToRGB(TColor c);

// The one mapping of a TColor to a QColor. The default colour gives
// `defaultColor` when that is valid, otherwise the palette's window colour;
// system colours are taken from the application palette.
QColor ColorToQColor(TColor c, const QColor &defaultColor = QColor());

// A QColor as $00BBGGRR (alpha dropped).
TColor QColorToColor(const QColor &c);

// The widget fills its background with the colour.
void SetBackgroundColor(QWidget *w, TColor c);

// Blend of two colours: each channel Trunc(a * x + b * (1 - x)), x clamped to
// [0, 1]; both colours are resolved first. x = 1 gives a, x = 0 gives b.
TColor MixColors(TColor a, TColor b, double x);

// Each of the three low bytes scaled by x (truncated), the top byte 0. For x
// outside [0, 1) the colour comes back unchanged. Default and system colours
// are not resolved: their low bytes are taken as they stand (the default
// colour darkens to black).
TColor DarkenColor(TColor c, double x);

// ---- fonts -----------------------------------------------------------------

// TDWFont -> QFont: name "default" and size 0 keep the family and size of
// `base` (the application font by default); a negative size is a pixel height.
QFont DWFontToQFont(const TDWFont &f);
QFont DWFontToQFont(const TDWFont &f, const QFont &base);

// QFont (plus a colour, which QFont does not carry) -> TDWFont.
TDWFont QFontToDWFont(const QFont &f, TColor color);

// Copies name, size, style and colour.
void CopyFont(TDWFont &dest, const TDWFont &source);
void CopyFont(QFont &dest, const QFont &source);

// ---- text measuring ----------------------------------------------------------

// Creates the off-screen bitmap used for measuring (GUI thread).
void InitTextBitmap();
int GetTextWidth(const QString &text, const QFont &font);
int GetTextWidth(std::string_view text, const TDWFont &font);
// Pixel height of the text "Qg" in the font.
int GetTextHeight(const QFont &font);
int GetTextHeight(const TDWFont &font);

// ---- bitmaps -----------------------------------------------------------------

// Fills `dest` (already sized) with `source` scaled to its size by area
// averaging. A source or destination without pixels leaves dest untouched.
void ResampleBitmap(const QImage &source, QImage &dest);

// ---- picture files --------------------------------------------------------------

// Pictures of more pixels than this are refused before they are decoded: a
// 64-megapixel photo still loads, a small file that would unpack to
// gigabytes (a decompression bomb) does not.
inline constexpr qint64 MaxPicturePixels = qint64(8192) * 8192;

// Reads a picture file (PNG, BMP, JPEG, ... by content) at its own size. Null
// when it cannot be read, or when it has more than MaxPicturePixels (then
// `tooLarge`, when given, is set). GUI thread.
QImage ReadPictureFile(const QString &path, bool *tooLarge = nullptr);

// ---- text <-> memory stream ----------------------------------------------------

// The stream becomes exactly the bytes of the text.
void StringToStream(QByteArray &stream, std::string_view text);
// The first min(size, 256) bytes of the stream.
std::string StreamToString(const QByteArray &stream);

// ---- canvas primitives on bitmaps --------------------------------------------------

// A pen line from (x0, y0) towards (x1, y1); the end point itself is not
// drawn. Pixels outside the image are skipped.
void CanvasLine(QImage &img, int x0, int y0, int x1, int y1, TColor c);
// The outline of the rectangle through (l, t) and (r, b), both corners inclusive.
void CanvasFrame(QImage &img, int l, int t, int r, int b, TColor c);
// Text with its top left corner at (x, y), without background.
void CanvasTextOut(QImage &img, int x, int y, const QString &text, const QFont &font, TColor c);
