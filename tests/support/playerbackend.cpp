#include "playerbackend.h"

#include "audio/decoderbackend.h"
#include "audio/ffmpeg/ffmpegbackend.h"

#include <memory>

namespace testsupport {

void usePlayerBackend()
{
    static const std::unique_ptr<audio::DecoderBackend> backend
        = audio::makePlayerBackend(audio::ffmpegDecoderBackend());
    audio::setDecoderBackend(*backend);
}

} // namespace testsupport
