#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Arithmetic shared by the visualizers. Values come from sample and FFT data that the drawing
// library does not control, so every conversion to a coordinate saturates instead of overflowing.

// Truncates toward zero; NaN gives 0 and values beyond the int range give its nearest end.
inline int truncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0)
        return std::numeric_limits<int>::max();
    if (value <= -2147483649.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

inline int truncToInt(long double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0L)
        return std::numeric_limits<int>::max();
    if (value <= -2147483649.0L)
        return std::numeric_limits<int>::min();
    // Converting an x87 long double to an integer switches the rounding mode there and back, which
    // costs more than all the rest of a scope frame. Rounding to the nearest double and truncating
    // that gives the same integer unless the rounding reached an integer from below (or from above
    // for negative values); that case is put right by comparing with the exact value.
    const auto nearest = static_cast<double>(value);
    auto result = static_cast<std::int64_t>(nearest);
    if (static_cast<double>(result) == nearest) {
        if (nearest > 0 && value < nearest)
            --result;
        else if (nearest < 0 && value > nearest)
            ++result;
    }
    return static_cast<int>(result);
}

inline int clampToInt(std::int64_t value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
