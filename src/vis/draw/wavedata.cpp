#include "vis/draw/wavedata.h"

#include "vis/draw/drawmath.h"

#include <limits>

static_assert(std::numeric_limits<long double>::digits >= 64,
    "the scopes' amplitudes need a 64-bit mantissa");

int waveSum(std::uint32_t word)
{
    const auto left = static_cast<std::int16_t>(word & 0xFFFFu);
    const auto right = static_cast<std::int16_t>(word >> 16);
    return left + right;
}

int scopeAmplitude(const TWaveData& waveData, std::int64_t k, int scopeOffset)
{
    // Half of full scale on both channels; a single-precision constant, exact as a float.
    constexpr float kFullScale = 131070.0f;
    const std::uint32_t word = k >= 0 && k < static_cast<std::int64_t>(waveData.size())
        ? waveData[static_cast<std::size_t>(k)]
        : 0u;
    // long double is the x87 80-bit format here, so the quotient and the product are rounded to 64
    // mantissa bits; in double, 102 × -39835 / 131070 truncates to -30 instead of -31.
    const long double quotient
        = static_cast<long double>(waveSum(word)) / static_cast<long double>(kFullScale);
    return truncToInt(quotient * static_cast<long double>(scopeOffset));
}
