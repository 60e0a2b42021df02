#include "audio/ffmpeg/ffmpegbackend.h"

#include "audio/ffmpeg/ffmpegdecoder.h"
#include "audio/ffmpeg/ffmpegfft.h"
#include "audio/ffmpeg/ffmpegmeasure.h"
#include "audio/ffmpeg/ffmpegtags.h"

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

        std::optional<FileMeasure> measure(
            const std::string& utf8Path, std::string& reason) override
        {
            const auto measured = measureFile(utf8Path, reason);
            if (!measured)
                return std::nullopt;
            // Bytes of 16-bit samples, counted as the library counts a stream's.
            return FileMeasure { measured->lengthFrames * measured->channelCount * 2,
                measured->sampleRate, measured->channelCount };
        }

        std::unique_ptr<RealFft> createRealFft(std::size_t size) override
        {
            return FfmpegFft::create(size);
        }

        std::optional<FileTags> readTags(const std::string& utf8Path) override
        {
            return readFileTags(utf8Path);
        }
    };

} // namespace

DecoderBackend& ffmpegDecoderBackend()
{
    static FfmpegBackend backend;
    return backend;
}

} // namespace audio
