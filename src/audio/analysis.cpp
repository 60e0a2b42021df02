/*
 * Answers the visualizer's sample and spectrum requests from a stream's recent history. sampleData
 * turns 1024 floats into 16-bit samples. fftData averages left and right, applies the Hann window
 * that Fft::ready builds on first use, runs the real transform and writes scaled magnitudes. Both
 * return false for an unknown handle, and fftData also does when no transform can be made.
 */
#include "audio/librarystate.h"
#include "audio/sample16.h"

#include <cmath>
#include <complex>

namespace audio {

using namespace internal;

bool Fft::ready()
{
    if (realFft)
        return true;
    // If creation fails, realFft stays null, so the next call tries again.
    if (!(realFft = createRadixFft(kFftSize)))
        return false;
    for (std::size_t i = 0; i < kFftSize; ++i)
        window[i] = static_cast<float>(
            0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / kFftSize));
    return true;
}

bool sampleData(Handle handle, std::span<std::int16_t, 1024> leftRightSamples)
{
    Stream* stream = findStream(handle);
    if (!stream)
        return false;
    std::array<float, 1024> heard {};
    stream->copyHistory(heard, static_cast<std::uint64_t>(outputLatencyFrames()));
    for (std::size_t i = 0; i < heard.size(); ++i)
        leftRightSamples[i] = toSample16(heard[i]);
    return true;
}

bool fftData(Handle handle, std::span<float, 512> magnitudes)
{
    Stream* stream = findStream(handle);
    if (!stream || !g_library->fft.ready())
        return false;
    Fft& fft = g_library->fft;
    std::array<float, kFftSize * 2> heard {};
    stream->copyHistory(heard, static_cast<std::uint64_t>(outputLatencyFrames()));
    std::array<float, kFftSize> mono {};
    for (std::size_t i = 0; i < kFftSize; ++i)
        mono[i] = (heard[i * 2] + heard[i * 2 + 1]) * 0.5f * fft.window[i];
    std::array<std::complex<float>, kFftSize / 2 + 1> bins {};
    fft.realFft->transform(mono, bins);
    // In double, squares of floats neither overflow nor lose precision, so the rounded root is
    // what std::hypot gives, without its call for each bin of every frame.
    for (std::size_t k = 0; k < magnitudes.size(); ++k) {
        const double re = bins[k].real();
        const double im = bins[k].imag();
        // For example, re 3 and im 4 give 5, which is then divided by 512.
        magnitudes[k] = static_cast<float>(std::sqrt(re * re + im * im)) / 512.0f;
    }
    return true;
}

} // namespace audio
