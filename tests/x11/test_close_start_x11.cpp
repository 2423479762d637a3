// Alt+F4 while the real program loads the project named on its command line
// with "-runmode -connect", under a real X server with openbox: the window
// manager's close reaches the program in the middle of the load, and
// nothing that would follow the load happens: no compile, no connect (no
// datagram at the peer), the recorder's and the console's old files are
// never opened and keep their text. The program ends as a close ends it
// (status 0, settings written).
//
// What happened after what is read from the order of the program's own
// file events (the settings written at the close, the lookup table read by
// the compile after the load), not from a clock.

#include "e2e_folder_events.h"
#include "e2e_program.h"
#include "e2e_start_project.h"
#include "test_loopback.h"
#include "x_session.h"

#include <gtest/gtest.h>

#include <string>

TEST(XCloseStart, AltF4DuringTheLoadOfTheCommandLineStopsEverythingAfterIt)
{
    SKIP_WITHOUT_X_SERVER();
    // Enough LEDs that the load lasts seconds after the window has come up.
    constexpr int Leds = 12000;
    UdpPeer peer;
    ASSERT_GT(peer.Port(), 0);
    const int localPort = FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_GT(localPort, 0);
    Program app;
    app.Platform = QStringLiteral("xcb");
    // The leak check at the end takes time by the size of the heap; what is
    // checked here is the order of events, not the end's time.
    app.Env.emplace_back(QStringLiteral("ASAN_OPTIONS"),
                         QStringLiteral("detect_leaks=0:abort_on_error=0"));
    ASSERT_TRUE(app.Dir.isValid());
    ASSERT_TRUE(WriteStartFiles(app, localPort, peer.Port(), Leds));
    // From here on the events are the program's own.
    FolderEvents files(app.Dir.path());
    ASSERT_TRUE(files.Valid());
    ASSERT_TRUE(app.Start(StartArgs())) << app.Errors();

    // The project file was read and the load is under way; the window, still
    // without the project's name in its title, has the focus.
    ASSERT_TRUE(files.WaitFor(IN_CLOSE_NOWRITE, "p.dash", StartLimitMs)) << app.Errors();
    const QString window = XSession::WaitForFocusedWindow(app.Proc.processId(), StartLimitMs,
                                                          QStringLiteral("^Dashwerk$"));
    ASSERT_FALSE(window.isEmpty()) << app.Errors();
    files.Drain();
    peer.Drain();
    ASSERT_FALSE(files.Any(IN_OPEN, "t.lut"))
        << "the load ended before the window had the focus; the test needs a larger project";
    ASSERT_TRUE(peer.Got.empty());

    ASSERT_TRUE(XSession::Close(window));

    ASSERT_TRUE(app.Proc.waitForFinished(StartLimitMs)) << "still running after Alt+F4";
    ExpectNothingStartedAfterTheEnd(app, files, peer);
    EXPECT_FALSE(files.Any(IN_OPEN, "t.lut")) << "the run page compiled after the close";
    // The settings were written, as a close writes them.
    EXPECT_NE(app.Read(QStringLiteral("dashwerk.settings")).find("lastProjectFile \"p.dash\""),
              std::string::npos);
}
