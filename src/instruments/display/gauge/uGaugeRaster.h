#pragma once
// Pixel-exact drawing on the off-screen bitmaps of the gauge painters: pen
// lines along a row or a column, filled rectangles and single pixels, with
// antialiasing off and everything outside the bitmap clipped. Colours are
// plain $00BBGGRR values (resolve default and system colours first). GUI
// thread only.

#include "core/uTypes.h"

#include <QImage>

// Rounds half to the even neighbour; NaN gives 0 and the result stays within
// lo..hi.
int RoundHalfEven(double x, int lo = -1000000, int hi = 1000000);

// The colour of a pixel; a point outside the bitmap reads the nearest pixel
// of its edge (black for an empty bitmap).
TColor RasterPixel(const QImage &img, int x, int y);
void RasterSetPixel(QImage &img, int x, int y, TColor c);

// A pen line from (x0, y0) to (x1, y1) along one row or one column; the
// second point is not set. A pen `width` pixels wide covers, across the
// line, from the line's coordinate - width div 2 on (widths below 1 draw
// one pixel). A line that is neither a row nor a column draws nothing.
void RasterLine(QImage &img, int x0, int y0, int x1, int y1, TColor c, int width = 1);

// The rectangle covering columns l..r-1 and rows t..b-1.
void RasterRect(QImage &img, int l, int t, int r, int b, TColor c);

// The bitmap sized to w x h (32-bit, no alpha) and filled with c.
void RasterReset(QImage &img, int w, int h, TColor c);
