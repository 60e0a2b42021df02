#include "audio/native/resampler.h"

#include <cmath>
#include <soxr.h>

namespace audio {

namespace {

    constexpr unsigned kStereo = 2;
    // Room for the output of one call beyond what the ratio gives.
    constexpr std::size_t kSlackFrames = 64;
    constexpr std::size_t kFlushFrames = 4096;

} // namespace

Resampler::Resampler(int inputRate, int outputRate)
    : m_ratio(static_cast<double>(outputRate) / inputRate)
{
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    m_soxr = soxr_create(inputRate, outputRate, kStereo, &error, &io, &quality, nullptr);
    if (error) {
        soxr_delete(m_soxr);
        m_soxr = nullptr;
    }
}

Resampler::~Resampler() { soxr_delete(m_soxr); }

void Resampler::process(std::span<const float> stereo, std::vector<float>& out)
{
    std::size_t frames = stereo.size() / kStereo;
    const float* in = stereo.data();
    while (frames > 0) {
        const std::size_t room
            = static_cast<std::size_t>(std::ceil(static_cast<double>(frames) * m_ratio))
            + kSlackFrames;
        const std::size_t before = out.size();
        out.resize(before + room * kStereo);
        std::size_t used = 0;
        std::size_t made = 0;
        soxr_process(m_soxr, in, frames, &used, out.data() + before, room, &made);
        out.resize(before + made * kStereo);
        if (used == 0 && made == 0)
            return;
        in += used * kStereo;
        frames -= used;
    }
}

void Resampler::flush(std::vector<float>& out)
{
    // The resampler hands out what it holds over as many calls as it takes.
    for (;;) {
        const std::size_t before = out.size();
        out.resize(before + kFlushFrames * kStereo);
        std::size_t made = 0;
        soxr_process(m_soxr, nullptr, 0, nullptr, out.data() + before, kFlushFrames, &made);
        out.resize(before + made * kStereo);
        if (made == 0)
            return;
    }
}

void Resampler::clear() { soxr_clear(m_soxr); }

} // namespace audio
