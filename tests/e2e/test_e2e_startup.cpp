// The real program: a copy of the binary in a temporary folder starts on the
// offscreen platform, runs its event loop and ends cleanly on SIGTERM.

#include "e2e_program.h"

#include <gtest/gtest.h>

TEST(E2EStartup, StartsOffscreenAndClosesCleanlyOnSigterm)
{
    Program app;
    ASSERT_TRUE(app.Start({})) << app.Proc.errorString().toStdString();
    ASSERT_TRUE(app.WaitUntilStarted()) << app.Errors();
    // Still running a little later: the event loop carries it.
    app.Proc.waitForFinished(1000);
    ASSERT_TRUE(app.Running()) << app.Errors();

    app.Stop(); // SIGTERM: handled as a normal close of the main window
}
