#pragma once

#include <array>
#include <cstdint>

// Sample data of one frame: each word holds one frame of 16-bit stereo sound, the left channel's
// sample in the low half and the right channel's in the high half, both signed. The panel fills
// words 0 to 511.
using TWaveData = std::array<std::uint32_t, 2049>;

// The value the scopes show for a word: the sum of its two channels, -65536 to 65534.
int waveSum(std::uint32_t word);

// The scaled amplitude of word k: waveSum / 131070 × scopeOffset, computed in extended precision
// (the quotient and the product are not rounded to double) and truncated toward zero. Full scale
// thus moves a point by ± scopeOffset / 2 pixels. A word beyond the buffer reads as 0.
int scopeAmplitude(const TWaveData& waveData, std::int64_t k, int scopeOffset);
