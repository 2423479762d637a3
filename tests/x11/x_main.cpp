// Main of the X tests: the X session first, then one QApplication on the
// xcb platform; the session ends after the application is gone.
#include "x_session.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no X server.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    const bool x = XSession::Start();
    qputenv("QT_QPA_PLATFORM", x ? "xcb" : "offscreen");
    int rc;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    XSession::Stop();
    return rc;
}
