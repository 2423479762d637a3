/*
 * Starts a virtual X server (Xvfb) on a display number it picks itself, opens an Xlib connection
 * to it, and runs helper programs in an environment aimed at that display. Start must succeed
 * first: without the connection, the window queries return 0, an empty size or -1. Programs
 * started by Spawn stay owned by the session. The destructor closes the connection first, then
 * ends each helper, then the server, each with a terminate followed by a kill after 5 s.
 */
#include "x_session.h"

#include <QElapsedTimer>
#include <QStandardPaths>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace
{

// FXlib is kept untyped; this casts it back to the Xlib display.
Display *Dpy(void *p)
{
    return static_cast<Display *>(p);
}

// Matches either half of the WM_CLASS hint, the instance name or the class. Both strings are
// allocated by XGetClassHint, so each is freed whether or not it matched.
bool HasClass(Display *d, Window w, const char *cls)
{
    XClassHint hint{};
    if (!XGetClassHint(d, w, &hint))
        return false;
    const bool match = (hint.res_name && std::strcmp(hint.res_name, cls) == 0) ||
                       (hint.res_class && std::strcmp(hint.res_class, cls) == 0);
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return match;
}

// Depth-first search that stops at the first match. The root's children are depth 1 and are never
// compared themselves, so only windows inside a top-level window can be found. A failed tree query
// counts as nothing found.
Window FindBelow(Display *d, Window parent, int depth, const char *cls)
{
    Window root = 0, up = 0;
    Window *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, parent, &root, &up, &children, &n))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
        if (depth >= 2 && HasClass(d, children[i], cls))
            found = children[i];
        else
            found = FindBelow(d, children[i], depth + 1, cls);
    }
    if (children)
        XFree(children);
    return found;
}

// Returning 0 keeps a window that vanishes mid-search from ending the test process through the
// default Xlib handler.
int IgnoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

XSession::~XSession()
{
    if (FXlib)
        XCloseDisplay(Dpy(FXlib));
    for (auto &p : FHelpers) {
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    if (FServer.state() != QProcess::NotRunning) {
        FServer.terminate();
        if (!FServer.waitForFinished(5000)) {
            FServer.kill();
            FServer.waitForFinished(5000);
        }
    }
}

bool XSession::Available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

bool XSession::Start(int width, int height, std::string &error)
{
    // Xvfb writes the display number it chose to its standard output.
    FServer.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
                   QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!FServer.waitForStarted(30000)) {
        error = "Xvfb does not start";
        return false;
    }
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // Collects output until a whole line arrives, 60 s pass, or the server stops.
    while (!out.contains('\n') && t.elapsed() < 60000 && FServer.state() == QProcess::Running) {
        FServer.waitForReadyRead(200);
        out += FServer.readAllStandardOutput();
    }
    bool ok = false;
    // For example, output "5\n" gives the display ":5"; empty output fails the conversion.
    const int number = out.trimmed().toInt(&ok);
    if (!ok) {
        error = "Xvfb gave no display number: " + FServer.readAllStandardError().toStdString();
        return false;
    }
    FDisplay = QStringLiteral(":%1").arg(number);
    XSetErrorHandler(IgnoreErrors);
    FXlib = XOpenDisplay(FDisplay.toLatin1().constData());
    if (!FXlib) {
        error = "cannot open " + FDisplay.toStdString();
        return false;
    }
    return true;
}

QProcessEnvironment XSession::Environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), FDisplay);
    // Helpers then cannot reach the outer session's Wayland compositor or session bus, and so use
    // this display.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return env;
}

bool XSession::Spawn(const QString &program, const QStringList &args)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(Environment());
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(program, args);
    if (!p->waitForStarted(30000))
        return false;
    FHelpers.push_back(std::move(p));
    return true;
}

bool XSession::Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessEnvironment(Environment());
    p.start(program, args);
    // True only for a normal exit with code 0 within 60 s.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

unsigned long XSession::FindEmbeddedWindow(const char *cls)
{
    if (!FXlib)
        return 0;
    ::Display *d = Dpy(FXlib);
    XSync(d, False);
    return FindBelow(d, DefaultRootWindow(d), 1, cls);
}

QSize XSession::WindowSize(unsigned long window)
{
    XWindowAttributes a{};
    if (!FXlib || !XGetWindowAttributes(Dpy(FXlib), window, &a))
        return {};
    return QSize(a.width, a.height);
}

long XSession::PixelAt(unsigned long window, int x, int y)
{
    if (!FXlib)
        return -1;
    ::Display *d = Dpy(FXlib);
    XImage *img = XGetImage(d, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img)
        return -1;
    const unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    // TrueColor, 24 bits: red in the high byte.
    const unsigned long r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    // Puts red in the low byte: the pixel 0xFF8000 returns 0x0080FF.
    return static_cast<long>(r | (g << 8) | (b << 16));
}
