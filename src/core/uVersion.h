/*
 * Holds the program's name as a compile-time constant in namespace dw.
 */
#pragma once

namespace dw {
inline constexpr const char *ProgramName = "Dashwerk";
}
