#pragma once

#include "audio/decoderbackend.h"

namespace audio {

// The back end over FFmpeg, made at the first call. The decoder module hands it out; tests and
// benchmarks, which link it directly, register it with setDecoderBackend().
DecoderBackend& ffmpegDecoderBackend();

} // namespace audio
