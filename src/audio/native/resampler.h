#pragma once

#include <span>
#include <vector>

struct soxr;

namespace audio {

struct SoxrCalls;

// Interleaved stereo float from one rate to another: libsoxr at its high quality, which takes
// its filter's delay out itself, so that the first sample in is the first sample out.
class Resampler {
public:
    // ok() is false when libsoxr cannot be loaded or cannot convert between the two rates.
    Resampler(int inputRate, int outputRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    bool ok() const { return m_soxr != nullptr; }
    // Appends what the frames in yield so far.
    void process(std::span<const float> stereo, std::vector<float>& out);
    // Appends what the resampler still holds, after the last frames in.
    void flush(std::vector<float>& out);
    // Forgets everything put in, for a seek.
    void clear();

private:
    const SoxrCalls* m_calls;
    soxr* m_soxr = nullptr;
    double m_ratio = 1.0;
};

} // namespace audio
