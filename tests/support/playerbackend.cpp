/*
 * Builds one player decoder backend over the ffmpeg decoder for the tests, and installs it as the
 * decoder backend in use.
 */
#include "playerbackend.h"

#include "audio/decoderbackend.h"
#include "audio/ffmpeg/ffmpegbackend.h"

#include <memory>

namespace testsupport {

audio::DecoderBackend& playerBackend()
{
    // A function-local static, made on the first call and kept until exit, so every call and every
    // install share this one backend.
    static const std::unique_ptr<audio::DecoderBackend> backend
        = audio::makePlayerBackend(audio::ffmpegDecoderBackend());
    return *backend;
}

void usePlayerBackend() { audio::setDecoderBackend(playerBackend()); }

} // namespace testsupport
