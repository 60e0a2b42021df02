#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace audio {

// A mixed sample as a 16-bit one: the inverse of the decoders' 1/32768 scale, so that a 16-bit
// source at full volume comes back sample for sample.
inline std::int16_t toSample16(float sample)
{
    return static_cast<std::int16_t>(
        std::clamp(std::round(sample * 32768.0f), -32768.0f, 32767.0f));
}

} // namespace audio
