#pragma once

#include "audio/audiolibrary.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace audio {

// Normalised coefficients of y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2].
struct BiquadCoefficients {
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

// The cookbook peaking filter (bilinear transform, bandwidth in octaves between the -gain/2 dB
// points, or Q when the bandwidth is 0). Its gain at the centre is exactly gainDb, and 0 dB gives
// b == a, which the filter below turns into an exact copy of its input.
BiquadCoefficients peakingCoefficients(
    double sampleRate, double centreHz, double bandwidthOctaves, double q, double gainDb);

// The values setParams() stores, clamped to what the filter can run; std::nullopt when unusable.
std::optional<PeakingEqParams> clampPeakingEqParams(const PeakingEqParams& params, int sampleRate);

// One peaking equalizer effect on a stereo stream: any band of 0..kMaxEqBands-1, each a biquad
// per channel. The GUI thread writes bands; the mixer picks them up at its next block through a
// sequence lock per band, so neither side ever waits.
class PeakingEq {
public:
    explicit PeakingEq(int sampleRate = 44100)
        : m_sampleRate(sampleRate)
    {
    }

    // GUI thread.
    // Before the effect is handed to the mixer.
    void setSampleRate(int sampleRate) { m_sampleRate = sampleRate; }
    // Starts afresh with no bands (an effect slot being reused).
    void clear();
    bool setParams(const PeakingEqParams& params);
    bool params(PeakingEqParams& params) const;

    // Mixer thread. Filters interleaved stereo frames in place; restart() drops the filter state
    // and re-reads every band (after clear()).
    void process(float* leftRight, std::size_t frameCount);
    void restart();

private:
    struct Band {
        // GUI thread only.
        PeakingEqParams params;
        bool exists = false;

        // Written by the GUI thread between two increments of sequence (odd while writing).
        std::atomic<std::uint32_t> sequence { 0 };
        std::atomic<bool> active { false };
        std::atomic<int> channelMask { -1 };
        std::array<std::atomic<double>, 5> coefficients {};

        // Mixer thread only.
        std::uint32_t seenSequence = 1; // odd: never a settled sequence, so the first block reads
        bool runActive = false;
        int runMask = -1;
        BiquadCoefficients run;
        // x[n-1], x[n-2], y[n-1], y[n-2] per channel.
        std::array<std::array<double, 4>, 2> history {};
    };

    void publish(Band& band);
    static void pickUp(Band& band);

    int m_sampleRate;
    std::array<Band, kMaxEqBands> m_bands;
};

} // namespace audio
