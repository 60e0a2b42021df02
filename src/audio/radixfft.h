#pragma once

#include "audio/realfft.h"

#include <cstddef>
#include <memory>

namespace audio {

// The library's own real-input transform, so that the visualization needs no decoder loaded.
// nullptr unless size is a power of two from 4 to 2^20.
std::unique_ptr<RealFft> createRadixFft(std::size_t size);

} // namespace audio
