#pragma once

#include "audio/decoder.h"
#include "audio/native/resampler.h"
#include "audio/native/source.h"

#include <memory>
#include <optional>
#include <string>

namespace audio {

// What the sniffing found out about a file that a decoder of the library's own opens: its
// rate, channels and the frames that its decoder yields.
struct SourceShape {
    int sampleRate = 0;
    int channelCount = 0;
    std::int64_t lengthFrames = 0;
};

// A Source made into what the stream plays: interleaved stereo float at the output rate, mono on
// both sides at full level, as FFmpeg's back end makes it.
class NativeDecoder final : public Decoder {
public:
    // The first audio is decoded here, so a file that opens also plays; nullptr, with reason
    // saying why, when none comes or the rates need a resampler that cannot be made.
    static std::unique_ptr<NativeDecoder> open(std::unique_ptr<Source> source,
        const SourceShape& shape, int outputRate, std::string& reason);

    int sourceRate() const override { return m_shape.sampleRate; }
    int sourceChannels() const override { return m_shape.channelCount; }
    std::int64_t lengthFrames() const override { return m_shape.lengthFrames; }
    void seek(std::int64_t sourceFrame) override;
    bool decodeNext(std::vector<float>& out) override;

private:
    NativeDecoder(std::unique_ptr<Source> source, const SourceShape& shape, int outputRate);

    std::unique_ptr<Source> m_source;
    SourceShape m_shape;
    std::optional<Resampler> m_resampler; // none when the file is at the output rate
    std::vector<float> m_piece; // the source's frames, reused
    std::vector<float> m_stereo;
    std::vector<float> m_firstPiece; // decoded by open(), handed out first
    bool m_ended = false;
};

} // namespace audio
