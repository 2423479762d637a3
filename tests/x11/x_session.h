#pragma once
// The X session of the X tests: an Xvfb of their own on a display it picks
// itself (-displayfd), openbox as window manager, and on request trayer as
// system-tray host (TTray) and short-lived X clients that take the focus.
// Every process is started and ended here by its own id. The tools it runs
// (openbox, trayer, xdotool, xprop ...) get the UTF-8 locale C.UTF-8 whatever
// the caller's, and windows are found by their UTF-8 title, so nothing
// depends on the locale the tests were started in. Only the test thread
// uses it.

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace XSession
{

// Starts Xvfb (1280 x 800) and openbox and sets DISPLAY; false when Xvfb
// is missing or does not come up (Reason() says why).
bool Start();
void Stop();
bool Running();
QString Reason();
QString Display();

inline constexpr int ScreenWidth = 1280;
inline constexpr int ScreenHeight = 800;

// Starts a program on the session's display; its process id, or -1.
pid_t Spawn(const QStringList &argv);
// Ends a process started by Spawn and reaps it.
void End(pid_t pid);

// trayer as system-tray host on the display while it lives; `place` holds
// trayer's options that place and size it. Pid is -1 when it could not be
// spawned.
class TTray
{
public:
    explicit TTray(const QStringList &place);
    ~TTray();
    TTray(const TTray &) = delete;
    TTray &operator=(const TTray &) = delete;

    const pid_t Pid;
};

// Runs a short tool (xdotool, xprop) on the display and gives its output.
QString Run(const QStringList &argv, int ms = 20000);

// A click of the left button as the user makes it: the pointer moved to
// x, y in the window's coordinates (the screen's when `window` is empty),
// then pressed and released there.
void Click(const QString &window, int x, int y);

// The title of a window as the desktop shows it (_NET_WM_NAME, UTF-8).
QString WindowTitle(const QString &window);

// The id of the first window of process `pid` whose title (WindowTitle)
// matches the pattern `name` (the main window: " - Dashwerk$"), or an empty
// text.
QString FindWindow(qint64 pid, const QString &name = QStringLiteral(" - Dashwerk$"));
// The same, waited for up to ms while the events of the test run; empty
// when it does not come.
QString WaitForWindow(qint64 pid, int ms, const QString &name = QStringLiteral(" - Dashwerk$"));
// The same, once the desktop has also given that window the keyboard focus
// (keys typed with xdotool then reach it); empty when that does not come.
QString WaitForFocusedWindow(qint64 pid, int ms,
                             const QString &name = QStringLiteral(" - Dashwerk$"));

// Closes the window as the desktop does on Alt+F4: sends it the window
// manager's close request (XPixels::SendClose) and returns once the X server
// has taken it. Alt+F4 is not typed: openbox under load now and then lets
// the keys through to the window as plain keys and asks nothing to close.
bool Close(const QString &window);

} // namespace XSession

// Skips the test (from its body or SetUp) when the session has no X server.
#define SKIP_WITHOUT_X_SERVER()                                                                    \
    do {                                                                                           \
        if (!XSession::Running())                                                                  \
            GTEST_SKIP() << "no X server for this test: " << XSession::Reason().toStdString();     \
    } while (false)
