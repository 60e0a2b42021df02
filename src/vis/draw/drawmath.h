#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Arithmetic shared by the visualizers. Values come from sample and FFT data that the drawing
// library does not control, so every conversion to a coordinate saturates instead of overflowing.

// Truncates toward zero; NaN gives 0 and values beyond the int range give its nearest end.
inline int truncToInt(long double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0L)
        return std::numeric_limits<int>::max();
    if (value <= -2147483649.0L)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

inline int clampToInt(std::int64_t value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
