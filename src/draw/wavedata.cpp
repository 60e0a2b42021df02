#include "draw/wavedata.h"

#include "draw/drawmath.h"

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
    constexpr auto kFullScaleInteger = static_cast<std::int64_t>(kFullScale);
    const std::uint32_t word = k >= 0 && k < static_cast<std::int64_t>(waveData.size())
        ? waveData[static_cast<std::size_t>(k)]
        : 0u;
    const int sum = waveSum(word);

    // Unless sum × scopeOffset is a whole multiple of 131070, the exact amplitude lies at least
    // 1/131070 away from an integer, while the two roundings of the extended computation move it by
    // less than 2^-32: integer division truncates to the same value, without the x87 division and
    // conversion that would dominate the frame.
    const std::int64_t product = std::int64_t { sum } * scopeOffset;
    if (product == 0)
        return 0;
    if (product % kFullScaleInteger != 0)
        return static_cast<int>(product / kFullScaleInteger);

    // An exact multiple: the rounded quotient decides on which side of the integer the product
    // lands. long double is the x87 80-bit format here, so the quotient and the product are rounded
    // to 64 mantissa bits; in double, 102 × -39835 / 131070 truncates to -30 instead of -31.
    const long double quotient
        = static_cast<long double>(sum) / static_cast<long double>(kFullScale);
    return truncToInt(quotient * static_cast<long double>(scopeOffset));
}
