#pragma once

#include <cstdint>
#include <vector>

namespace audio {

// The samples of one file as its own decoder yields them: interleaved float at the file's rate,
// channels() of them a frame. NativeDecoder makes stereo at the output rate of them.
class Source {
public:
    virtual ~Source() = default;

    virtual int channels() const = 0;
    // Appends the next decoded frames to out; false, appending nothing, once the file has ended.
    virtual bool read(std::vector<float>& out) = 0;
    // Makes the next read() start at that frame exactly; false when the file no longer reads.
    virtual bool seek(std::int64_t frame) = 0;
};

} // namespace audio
