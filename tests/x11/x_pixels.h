#pragma once
// Looks at the windows of the X session through Xlib: a window that another
// program embedded (a tray icon in the tray host), its size and the colour
// of one of its pixels, or all of them.

#include <QImage>
#include <QSize>
#include <QString>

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

private:
    void *FDisplay = nullptr;
};
