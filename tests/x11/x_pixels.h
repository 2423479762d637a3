#pragma once
// Looks at the windows of the X session through Xlib: a window that another
// program embedded (a tray icon in the tray host), its size and the colour
// of one of its pixels, or all of them.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class XPixels
{
public:
    // Connects to the display (":<n>").
    explicit XPixels(const QString &display);
    ~XPixels();
    XPixels(const XPixels &) = delete;
    XPixels &operator=(const XPixels &) = delete;

    bool Connected() const { return FDisplay != nullptr; }
    // The first window of WM_CLASS `cls` inside a window of WM_CLASS `host`
    // (a tray icon inside the tray host); 0 for none.
    unsigned long FindEmbeddedWindow(const char *host, const char *cls);
    QSize WindowSize(unsigned long window);
    // One pixel of the window as $00BBGGRR; -1 when it cannot be read.
    long PixelAt(unsigned long window, int x, int y);
    // What the window shows (the screen's pixels over its area, whatever
    // lies on top); a null picture when it cannot be read (not mapped, or
    // partly off the screen).
    QImage Grab(unsigned long window);
    // The screen's pixels over the window's area, read from the root
    // window: what lies on top of it included (Grab leaves what another
    // window hides undefined: black on Xvfb).
    QImage GrabScreen(unsigned long window);
    // Lays a window of one colour over all of `window` (override-redirect:
    // the window manager neither frames nor focuses it), so that `window`
    // must paint that area again once Uncover takes it away; one at a time.
    bool Cover(unsigned long window, QRgb colour);
    void Uncover();
    // Covers the window with `colour` (Cover), takes the cover away and
    // waits, for up to ms each, until the screen over the window shows none
    // of the colour and `shown` holds for it: the program painted the area
    // again. False when it did not (or the cover never showed).
    bool RepaintedAfterCover(unsigned long window, QRgb colour,
                             const std::function<bool(const QImage &)> &shown, int ms);
    // Sends the window the close request a window manager sends on Alt+F4
    // (WM_PROTOCOLS / WM_DELETE_WINDOW) and waits until the X server has
    // taken it: it is on its way to the window's program when this returns.
    bool SendClose(unsigned long window);

private:
    void *FDisplay = nullptr;
    unsigned long FCover = 0;
};

// How many pixels of `area` in the picture have exactly the colour (its
// alpha left out).
int CountColour(const QImage &img, QRgb colour, const QRect &area);

// Polls the picture `shot` takes until `ok` holds for it (a null picture
// never does), for up to ms; the last picture.
QImage WaitForPicture(const std::function<QImage()> &shot,
                      const std::function<bool(const QImage &)> &ok, int ms);
