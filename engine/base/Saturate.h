#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace ostrel {

// Script numbers reach integer fields and GL calls; a float past the ends of
// the 32-bit range stops at that end instead of overflowing the conversion,
// and NaN gives 0.
inline int32_t toInt32Saturated(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (value < -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

} // namespace ostrel
