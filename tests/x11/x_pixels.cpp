/*
 * Reads and changes what the X server shows, through a connection of its own. It finds windows by
 * their class hint and reads a window's size, a single pixel, its own contents or the screen area
 * it covers. It can lay a one-colour override-redirect cover over a window and ask a window to
 * close. RepaintedAfterCover combines Cover, GrabScreen and WaitForPicture: it covers the window,
 * waits until the screen shows only the cover, removes it, and waits until the window has drawn
 * itself again. FCover holds at most one cover; each Cover first removes the previous one, and the
 * destructor removes the last.
 */
#include "x_pixels.h"

#include "test_wait.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace
{

::Display *Dpy(void *p)
{
    return static_cast<::Display *>(p);
}

bool HasClass(::Display *d, Window w, const char *cls)
{
    XClassHint hint{};
    if (!XGetClassHint(d, w, &hint))
        return false;
    // Either name may match, so `cls` can be the instance or the class name; both strings belong
    // to Xlib and are freed below.
    const bool match = (hint.res_name && std::strcmp(hint.res_name, cls) == 0) ||
                       (hint.res_class && std::strcmp(hint.res_class, cls) == 0);
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return match;
}

// The first window of class `cls` below `parent`; with `host`, only below
// a window of that class.
Window FindBelow(::Display *d, Window parent, const char *host, const char *cls)
{
    Window root = 0, up = 0;
    Window *children = nullptr;
    unsigned int n = 0;
    // A failed query, such as for a window that has just gone, counts as nothing found below it.
    if (!XQueryTree(d, parent, &root, &up, &children, &n))
        return 0;
    Window found = 0;
    // Depth first in the server's child order, stopping at the first hit. Once a host window is
    // met, the search below it drops `host`, so a match at any depth under it counts. With host
    // "A" and cls "B", root→A→x→B finds B, but a B under no A is skipped.
    for (unsigned int i = 0; i < n && !found; ++i) {
        if (!host && HasClass(d, children[i], cls))
            found = children[i];
        else if (host && HasClass(d, children[i], host))
            found = FindBelow(d, children[i], nullptr, cls);
        else
            found = FindBelow(d, children[i], host, cls);
    }
    if (children)
        XFree(children);
    return found;
}

// Windows may go away while they are looked at.
int IgnoreErrors(::Display *, XErrorEvent *)
{
    // Returning instead of ending the process lets the failing request come back as its call's
    // failure value, which each caller checks.
    return 0;
}

} // namespace

XPixels::XPixels(const QString &display)
{
    // Set for the whole process and before the display opens, so every Xlib connection here
    // ignores errors from then on.
    XSetErrorHandler(IgnoreErrors);
    // Null when no server answers; every method then returns its empty or failure value.
    FDisplay = XOpenDisplay(display.toLatin1().constData());
}

XPixels::~XPixels()
{
    Uncover();
    if (FDisplay)
        XCloseDisplay(Dpy(FDisplay));
}

unsigned long XPixels::FindEmbeddedWindow(const char *host, const char *cls)
{
    if (!FDisplay)
        return 0;
    ::Display *d = Dpy(FDisplay);
    // Flushes this connection's pending requests, such as a cover just mapped or destroyed, before
    // the tree is read.
    XSync(d, False);
    return FindBelow(d, DefaultRootWindow(d), host, cls);
}

QSize XPixels::WindowSize(unsigned long window)
{
    XWindowAttributes a{};
    if (!FDisplay || !XGetWindowAttributes(Dpy(FDisplay), window, &a))
        return {};
    return QSize(a.width, a.height);
}

long XPixels::PixelAt(unsigned long window, int x, int y)
{
    if (!FDisplay)
        return -1;
    XImage *img = XGetImage(Dpy(FDisplay), window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img)
        return -1;
    const unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    // TrueColor, 24 bits: red in the high byte.
    const unsigned long r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    // Gives 0xBBGGRR: a server pixel 0x112233 becomes 0x332211.
    return static_cast<long>(r | (g << 8) | (b << 16));
}

QImage XPixels::Grab(unsigned long window)
{
    const QSize size = WindowSize(window);
    if (size.isEmpty())
        return {};
    XImage *img =
        XGetImage(Dpy(FDisplay), window, 0, 0, size.width(), size.height(), AllPlanes, ZPixmap);
    if (!img)
        return {};
    // Alpha is made opaque and the low 24 bits go over as they are, so a server pixel 0x112233
    // becomes 0xFF112233.
    QImage out(size, QImage::Format_RGB32);
    // TrueColor, 24 bits: red in the high byte, as QImage keeps it.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            out.setPixel(x, y, 0xFF000000u | (XGetPixel(img, x, y) & 0xFFFFFFu));
    XDestroyImage(img);
    return out;
}

QImage XPixels::GrabScreen(unsigned long window)
{
    const QSize size = WindowSize(window);
    if (size.isEmpty())
        return {};
    ::Display *d = Dpy(FDisplay);
    int x = 0, y = 0;
    Window child = 0;
    // Unlike Grab, this reads the root window at the window's place, so a cover or another window
    // lying on top is in the picture.
    if (!XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child))
        return {};
    XImage *img = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(size.width()),
                            static_cast<unsigned>(size.height()), AllPlanes, ZPixmap);
    if (!img)
        return {};
    QImage out(size, QImage::Format_RGB32);
    for (int row = 0; row < size.height(); ++row)
        for (int col = 0; col < size.width(); ++col)
            out.setPixel(col, row, 0xFF000000u | (XGetPixel(img, col, row) & 0xFFFFFFu));
    XDestroyImage(img);
    return out;
}

bool XPixels::Cover(unsigned long window, QRgb colour)
{
    Uncover();
    const QSize size = WindowSize(window);
    if (!FDisplay || size.isEmpty())
        return false;
    ::Display *d = Dpy(FDisplay);
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child))
        return false;
    XSetWindowAttributes a{};
    // An override-redirect window is neither framed nor moved by the window manager, so the cover
    // lies exactly over the window.
    a.override_redirect = True;
    // TrueColor, 24 bits: red in the high byte.
    a.background_pixel = colour & 0xFFFFFFu;
    FCover = XCreateWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(size.width()),
                           static_cast<unsigned>(size.height()), 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(d, FCover);
    XSync(d, False);
    return FCover != 0;
}

void XPixels::Uncover()
{
    if (!FDisplay || !FCover)
        return;
    XDestroyWindow(Dpy(FDisplay), FCover);
    // The sync makes sure the cover is gone at the server before the next grab.
    XSync(Dpy(FDisplay), False);
    FCover = 0;
}

bool XPixels::SendClose(unsigned long window)
{
    if (!FDisplay || !window)
        return false;
    ::Display *d = Dpy(FDisplay);
    // This is the WM_PROTOCOLS / WM_DELETE_WINDOW client message that a window manager's close
    // button sends; with no event mask it goes to the client that owns the window.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d, window, False, NoEventMask, &e) != 0;
    XSync(d, False);
    return sent;
}

int CountColour(const QImage &img, QRgb colour, const QRect &area)
{
    int n = 0;
    // The area is clipped to the picture, so parts outside it count nothing. Colours are compared
    // on their low 24 bits, ignoring alpha.
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

bool XPixels::RepaintedAfterCover(unsigned long window, QRgb colour,
                                  const std::function<bool(const QImage &)> &shown, int ms)
{
    if (!Cover(window, colour))
        return false;
    const auto screen = [this, window] { return GrabScreen(window); };
    const QImage covered = WaitForPicture(
        screen,
        [colour](const QImage &img) {
            return CountColour(img, colour, img.rect()) == img.width() * img.height();
        },
        ms);
    // Checked again because WaitForPicture returns its last picture even when the wait ran out.
    const bool wasCovered = !covered.isNull() && CountColour(covered, colour, covered.rect()) ==
                                                     covered.width() * covered.height();
    // Removed before the check, so the cover never stays up on failure.
    Uncover();
    if (!wasCovered)
        return false;
    const auto painted = [&](const QImage &img) {
        // No cover pixel may remain anywhere, so the whole window has been repainted, and the
        // caller's test must also hold.
        return CountColour(img, colour, img.rect()) == 0 && shown(img);
    };
    const QImage after = WaitForPicture(screen, painted, ms);
    return !after.isNull() && painted(after);
}

QImage WaitForPicture(const std::function<QImage()> &shot,
                      const std::function<bool(const QImage &)> &ok, int ms)
{
    QImage img;
    // The result of WaitUntil is not used. The caller judges the returned picture, which is the
    // last one taken and may be null or failing.
    WaitUntil(
        [&] {
            img = shot();
            return !img.isNull() && ok(img);
        },
        ms);
    return img;
}
