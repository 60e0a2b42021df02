#include "audio/ffmpeg/ffmpegbackend.h"

#include "audio/ffmpeg/ffmpegdecoder.h"
#include "audio/ffmpeg/ffmpegfft.h"

extern "C" {
#include <libavutil/log.h>
}

namespace audio {

namespace {

    class FfmpegBackend final : public DecoderBackend {
    public:
        FfmpegBackend()
        {
            // FFmpeg reports damaged files on the terminal unless told otherwise; failures reach
            // the caller as results instead.
            av_log_set_level(AV_LOG_QUIET);
        }

        std::unique_ptr<Decoder> open(
            const std::string& utf8Path, int outputRate, std::string& reason) override
        {
            return FfmpegDecoder::open(utf8Path, outputRate, reason);
        }

        std::unique_ptr<RealFft> createRealFft(std::size_t size) override
        {
            return FfmpegFft::create(size);
        }
    };

} // namespace

DecoderBackend& ffmpegDecoderBackend()
{
    static FfmpegBackend backend;
    return backend;
}

} // namespace audio
