#pragma once
// Guarded conversion of a double to a 64-bit integer for the operators and
// functions that work on integers. A device can send any number, so NaN and
// infinities are refused and values beyond the range saturate.

#include <cmath>
#include <cstdint>
#include <limits>

// trunc(x) as a 64-bit integer in v; false for NaN and +-Inf.
inline bool TruncToInt64(double x, std::int64_t &v)
{
    if (!std::isfinite(x))
        return false;
    if (x >= 9223372036854775808.0)
        v = std::numeric_limits<std::int64_t>::max();
    else if (x <= -9223372036854775808.0)
        v = std::numeric_limits<std::int64_t>::min();
    else
        v = static_cast<std::int64_t>(x);
    return true;
}

inline constexpr double ExprNaN = std::numeric_limits<double>::quiet_NaN();

// Truth of a number for and, or, xor and not.
inline bool IsTrue(double x)
{
    return x >= 1e-6;
}
