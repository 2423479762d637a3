#pragma once
// A private X server for the tests that need a real desktop: Xvfb on a free
// display (it picks the number itself, -displayfd), helper programs started
// on it (a tray host, xdotool), and a few looks at its windows through
// Xlib. Everything it starts ends with it.

#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class XSession
{
public:
    XSession() = default;
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // Xvfb is installed.
    static bool Available();
    // Starts Xvfb with one screen of the given size; false with a reason.
    bool Start(int width, int height, std::string &error);
    // ":<n>"
    const QString &Display() const { return FDisplay; }
    // The environment for a program on this display.
    QProcessEnvironment Environment() const;
    // Starts a helper that runs until the session ends.
    bool Spawn(const QString &program, const QStringList &args);
    // Runs a short command (xdotool ...) to its end; true when it exited 0.
    bool Run(const QString &program, const QStringList &args);

    // The first window of WM_CLASS `cls` that is not a child of the root
    // (a window embedded by another program, e.g. a tray icon); 0 for none.
    unsigned long FindEmbeddedWindow(const char *cls);
    QSize WindowSize(unsigned long window);
    // The colour of one pixel of the window as $00BBGGRR; -1 when it cannot
    // be read.
    long PixelAt(unsigned long window, int x, int y);

private:
    QString FDisplay;
    QProcess FServer;
    std::vector<std::unique_ptr<QProcess>> FHelpers;
    void *FXlib = nullptr; // the Xlib connection
};
