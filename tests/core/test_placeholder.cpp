/*
 * Checks the program name constant in core/uVersion.h against its expected text.
 */
#include <gtest/gtest.h>
#include "core/uVersion.h"
TEST(Version, Name) { EXPECT_STREQ(dw::ProgramName, "Dashwerk"); }
