#include "audio/peakingeq.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace audio {

namespace {

    constexpr float kMinGainDb = -15.0f;
    constexpr float kMaxGainDb = 15.0f;
    constexpr float kMinCentreHz = 10.0f;
    // The bandwidth formula divides by sin(w0), which vanishes at the Nyquist frequency.
    constexpr float kMaxCentreOfNyquist = 0.9f;
    // Beyond this the bandwidth term grows exponentially and drives the poles onto the unit
    // circle (a very wide band near the Nyquist frequency): the band is then as wide as it gets.
    constexpr double kMaxBandwidthTerm = 5.0;
    constexpr float kMinBandwidthOctaves = 0.05f;
    constexpr float kMaxBandwidthOctaves = 8.0f;
    constexpr float kMinQ = 0.05f;
    constexpr float kMaxQ = 50.0f;

    // Values far below audibility are dropped from the filter history, so that a decaying tail
    // does not run on in denormal arithmetic. Input and output are flushed alike, which keeps the
    // 0 dB filter an exact copy.
    double flushTiny(double value) { return std::abs(value) < 1e-25 ? 0.0 : value; }

} // namespace

BiquadCoefficients peakingCoefficients(
    double sampleRate, double centreHz, double bandwidthOctaves, double q, double gainDb)
{
    const double amplitude = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * centreHz / sampleRate;
    const double sinW0 = std::sin(w0);
    const double cosW0 = std::cos(w0);
    const double alpha = bandwidthOctaves > 0.0 ? sinW0
            * std::sinh(std::min(
                std::numbers::ln2 / 2.0 * bandwidthOctaves * w0 / sinW0, kMaxBandwidthTerm))
                                                : sinW0 / (2.0 * q);
    const double a0 = 1.0 + alpha / amplitude;
    BiquadCoefficients c;
    c.b0 = (1.0 + alpha * amplitude) / a0;
    c.b1 = (-2.0 * cosW0) / a0;
    c.b2 = (1.0 - alpha * amplitude) / a0;
    c.a1 = (-2.0 * cosW0) / a0;
    c.a2 = (1.0 - alpha / amplitude) / a0;
    return c;
}

std::optional<PeakingEqParams> clampPeakingEqParams(const PeakingEqParams& params, int sampleRate)
{
    if (params.band < 0 || params.band >= kMaxEqBands || sampleRate <= 0)
        return std::nullopt;
    if (!std::isfinite(params.bandwidthOctaves) || !std::isfinite(params.q)
        || !std::isfinite(params.centreHz) || !std::isfinite(params.gainDb))
        return std::nullopt;
    if (params.bandwidthOctaves <= 0.0f && params.q <= 0.0f)
        return std::nullopt;
    PeakingEqParams clamped = params;
    const float nyquist = static_cast<float>(sampleRate) / 2.0f;
    clamped.centreHz = std::clamp(params.centreHz, kMinCentreHz, nyquist * kMaxCentreOfNyquist);
    clamped.gainDb = std::clamp(params.gainDb, kMinGainDb, kMaxGainDb);
    if (params.bandwidthOctaves > 0.0f) {
        clamped.bandwidthOctaves
            = std::clamp(params.bandwidthOctaves, kMinBandwidthOctaves, kMaxBandwidthOctaves);
    } else {
        clamped.bandwidthOctaves = 0.0f;
        clamped.q = std::clamp(params.q, kMinQ, kMaxQ);
    }
    return clamped;
}

void PeakingEq::clear()
{
    for (Band& band : m_bands) {
        band.exists = false;
        band.params = PeakingEqParams {};
        publish(band);
    }
}

bool PeakingEq::setParams(const PeakingEqParams& params)
{
    const auto clamped = clampPeakingEqParams(params, m_sampleRate);
    if (!clamped)
        return false;
    Band& band = m_bands[static_cast<std::size_t>(clamped->band)];
    band.params = *clamped;
    band.exists = true;
    publish(band);
    return true;
}

bool PeakingEq::params(PeakingEqParams& params) const
{
    if (params.band < 0 || params.band >= kMaxEqBands)
        return false;
    const Band& band = m_bands[static_cast<std::size_t>(params.band)];
    if (!band.exists)
        return false;
    params = band.params;
    return true;
}

void PeakingEq::publish(Band& band)
{
    const BiquadCoefficients c = band.exists
        ? peakingCoefficients(m_sampleRate, band.params.centreHz, band.params.bandwidthOctaves,
            band.params.q, band.params.gainDb)
        : BiquadCoefficients {};
    // Release stores throughout: a reader that sees any new value also sees the odd sequence.
    const std::uint32_t sequence = band.sequence.load(std::memory_order_relaxed);
    band.sequence.store(sequence + 1, std::memory_order_relaxed);
    band.active.store(band.exists, std::memory_order_release);
    band.channelMask.store(band.params.channelMask, std::memory_order_release);
    band.coefficients[0].store(c.b0, std::memory_order_release);
    band.coefficients[1].store(c.b1, std::memory_order_release);
    band.coefficients[2].store(c.b2, std::memory_order_release);
    band.coefficients[3].store(c.a1, std::memory_order_release);
    band.coefficients[4].store(c.a2, std::memory_order_release);
    band.sequence.store(sequence + 2, std::memory_order_release);
}

// Takes the band's settings when the GUI thread has finished writing new ones; a write in progress
// is picked up at the next block instead.
void PeakingEq::pickUp(Band& band)
{
    const std::uint32_t before = band.sequence.load(std::memory_order_acquire);
    if (before == band.seenSequence || (before & 1u) != 0)
        return;
    // Acquire loads keep the second look at the sequence after them.
    const bool active = band.active.load(std::memory_order_acquire);
    const int mask = band.channelMask.load(std::memory_order_acquire);
    BiquadCoefficients c;
    c.b0 = band.coefficients[0].load(std::memory_order_acquire);
    c.b1 = band.coefficients[1].load(std::memory_order_acquire);
    c.b2 = band.coefficients[2].load(std::memory_order_acquire);
    c.a1 = band.coefficients[3].load(std::memory_order_acquire);
    c.a2 = band.coefficients[4].load(std::memory_order_acquire);
    if (band.sequence.load(std::memory_order_relaxed) != before)
        return;
    if (active && !band.runActive)
        band.history = {};
    band.seenSequence = before;
    band.runActive = active;
    band.runMask = mask;
    band.run = c;
}

void PeakingEq::restart()
{
    for (Band& band : m_bands) {
        band.seenSequence = 1;
        band.runActive = false;
        band.history = {};
    }
}

void PeakingEq::process(float* leftRight, std::size_t frameCount)
{
    for (Band& band : m_bands) {
        pickUp(band);
        if (!band.runActive)
            continue;
        const BiquadCoefficients& c = band.run;
        for (std::size_t channel = 0; channel < 2; ++channel) {
            if ((band.runMask & (1 << channel)) == 0)
                continue;
            auto& h = band.history[channel];
            double x1 = h[0], x2 = h[1], y1 = h[2], y2 = h[3];
            for (std::size_t i = 0; i < frameCount; ++i) {
                float& sample = leftRight[i * 2 + channel];
                const double x = sample;
                // Grouped so that b == a cancels exactly and 0 dB copies its input.
                const double y = c.b0 * x + (c.b1 * x1 - c.a1 * y1) + (c.b2 * x2 - c.a2 * y2);
                x2 = x1;
                x1 = flushTiny(x);
                y2 = y1;
                y1 = flushTiny(y);
                sample = static_cast<float>(y);
            }
            h = { x1, x2, y1, y2 };
        }
    }
}

} // namespace audio
