#pragma once

#include <cstdint>
#include <vector>

namespace audio {

// One file, decoded and converted to interleaved stereo float at the output rate. A back end makes
// it (DecoderBackend::open); from then on it belongs to the stream's decoder thread.
class Decoder {
public:
    virtual ~Decoder() = default;

    virtual int sourceRate() const = 0;
    virtual int sourceChannels() const = 0;
    // The source frames that decoding yields, as DecoderBackend::measure states them; 0 when
    // nothing in the file tells.
    virtual std::int64_t lengthFrames() const = 0;

    // Makes the next output start at that source frame (decoding from before it and dropping
    // what comes before).
    virtual void seek(std::int64_t sourceFrame) = 0;

    // Appends the next decoded piece to out (interleaved stereo float); false once the stream has
    // ended (nothing more will come until the next seek).
    virtual bool decodeNext(std::vector<float>& out) = 0;
};

} // namespace audio
