/*
 * Wraps libsoxr, loaded at run time through lateCalls by binding its six functions into SoxrCalls.
 * The constructor leaves m_soxr null when no calls were bound or soxr_create reports an error, and
 * ok() reports exactly that, so the other methods are for a resampler that is ok(). process()
 * feeds interleaved stereo in rounds sized by the rate ratio, flush() drains what libsoxr holds
 * after the last input, and clear() forgets its state for a seek.
 */
#include "audio/native/resampler.h"

#include "audio/latelibrary.h"

#include <cmath>
#include <soxr.h>

namespace audio {

// libsoxr is loaded with the first file at another rate: most files need none, and it brings
// OpenMP's runtime with it.
struct SoxrCalls {
    decltype(&soxr_io_spec) ioSpec;
    decltype(&soxr_quality_spec) qualitySpec;
    decltype(&soxr_create) create;
    decltype(&soxr_delete) destroy;
    decltype(&soxr_process) process;
    decltype(&soxr_clear) clear;
};

namespace {

    constexpr unsigned kStereo = 2;
    // Room for the output of one call beyond what the ratio gives.
    constexpr std::size_t kSlackFrames = 64;
    constexpr std::size_t kFlushFrames = 4096;

    const SoxrCalls* soxrCalls()
    {
        return lateCalls<SoxrCalls>("libsoxr.so.0", [](void* library, SoxrCalls& calls) {
            // The calls are bound with &&, so a library missing any one of the six functions
            // yields no calls at all.
            return bindCall(library, "soxr_io_spec", calls.ioSpec)
                && bindCall(library, "soxr_quality_spec", calls.qualitySpec)
                && bindCall(library, "soxr_create", calls.create)
                && bindCall(library, "soxr_delete", calls.destroy)
                && bindCall(library, "soxr_process", calls.process)
                && bindCall(library, "soxr_clear", calls.clear);
        });
    }

} // namespace

Resampler::Resampler(int inputRate, int outputRate)
    : m_calls(soxrCalls())
    , m_ratio(static_cast<double>(outputRate) / inputRate)
{
    // Without the library m_soxr stays null, ok() is false and NativeDecoder::open refuses the
    // file.
    if (!m_calls)
        return;
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = m_calls->ioSpec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = m_calls->qualitySpec(SOXR_HQ, 0);
    m_soxr = m_calls->create(inputRate, outputRate, kStereo, &error, &io, &quality, nullptr);
    if (error) {
        m_calls->destroy(m_soxr);
        m_soxr = nullptr;
    }
}

Resampler::~Resampler()
{
    if (m_soxr)
        m_calls->destroy(m_soxr);
}

void Resampler::process(std::span<const float> stereo, std::vector<float>& out)
{
    std::size_t frames = stereo.size() / kStereo;
    const float* in = stereo.data();
    while (frames > 0) {
        // Output room from the ratio plus slack: 1000 frames from 44100 to 48000 Hz give
        // ceil(1088.4) = 1089 + 64 = 1153 frames, 2306 floats.
        const std::size_t room
            = static_cast<std::size_t>(std::ceil(static_cast<double>(frames) * m_ratio))
            + kSlackFrames;
        const std::size_t before = out.size();
        out.resize(before + room * kStereo);
        std::size_t used = 0;
        std::size_t made = 0;
        m_calls->process(m_soxr, in, frames, &used, out.data() + before, room, &made);
        // The vector is cut back to what libsoxr actually wrote.
        out.resize(before + made * kStereo);
        // A round that neither takes nor yields frames ends the loop, so it cannot spin forever.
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
        // A null input of zero frames tells libsoxr the input has ended, so it releases the frames
        // its filter still holds.
        m_calls->process(m_soxr, nullptr, 0, nullptr, out.data() + before, kFlushFrames, &made);
        out.resize(before + made * kStereo);
        // A call that makes nothing means all held frames are out.
        if (made == 0)
            return;
    }
}

void Resampler::clear() { m_calls->clear(m_soxr); }

} // namespace audio
