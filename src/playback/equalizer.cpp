/*
 * Keeps a three-band peaking equalizer in step between the settings file, its own level array and
 * effect handles on audio streams. ApplyEqualizer builds an effect on a stream and gives each band
 * its centre, then SetEqBand sets each gain and stores it. SetEqBand writes to both the current
 * effect and a follow-on effect prepared for a queued stream. prepareFollowOn runs before the
 * queued stream can play; followOn then adopts that effect or builds a new one. m_params is
 * scratch state reused by every call that writes parameters.
 */
#include "equalizer.h"

#include "settings/settingsfile.h"

namespace {

const SettingsKeys::IntegerKey& levelKey(int band)
{
    // Band index 0..2 maps to its settings key; callers keep the band in range.
    static const std::array<SettingsKeys::IntegerKey, Equalizer::kBandCount> keys {
        SettingsKeys::kE1, SettingsKeys::kE2, SettingsKeys::kE3
    };
    return keys[size_t(band)];
}

} // namespace

Equalizer::Equalizer(SettingsFile& settings)
    : m_settings(settings)
{
}

void Equalizer::restoreFromSettings()
{
    m_on = m_settings.ReadBool(SettingsKeys::kBEqualizer);
    for (int band = 0; band < kBandCount; ++band)
        m_levels[size_t(band)] = m_settings.ReadInteger(levelKey(band));
}

void Equalizer::ApplyEqualizer(audio::Handle stream, int level0, int level1, int level2)
{
    // The old effect goes before the new one is added, so the stream never carries two.
    audio::removeEffect(stream, m_effect);
    m_effect = audio::addPeakingEq(stream);

    m_params.bandwidthOctaves = kBandwidthOctaves;
    m_params.q = 0.0f;
    m_params.gainDb = 0.0f;
    m_params.channelMask = -1;
    // Gains start at 0 here; the SetEqBand calls below set the real ones and store them.
    for (int band = 0; band < kBandCount; ++band) {
        m_params.band = band;
        m_params.centreHz = kCentresHz[size_t(band)];
        audio::setPeakingEqParams(m_effect, m_params);
    }

    SetEqBand(0, level0);
    SetEqBand(1, level1);
    SetEqBand(2, level2);
}

void Equalizer::SetEqBand(int band, int level)
{
    if (band < 0 || band >= kBandCount)
        return;
    // Gain is 10 - level dB: level 13 gives -3 dB.
    setGain(m_effect, band, level);
    setGain(m_followOnEffect, band, level);

    m_settings.WriteInteger(levelKey(band), level);
    m_levels[size_t(band)] = level;
}

void Equalizer::SetEqualizerOn(bool on)
{
    m_on = on;
    m_settings.WriteBool(SettingsKeys::kBEqualizer, on);
}

void Equalizer::prepareFollowOn(audio::Handle stream)
{
    m_followOnStream = stream;
    m_followOnEffect = m_on ? audio::addPeakingEq(stream) : 0;
    if (m_followOnEffect == 0)
        return;
    audio::PeakingEqParams params { 0, kBandwidthOctaves, 0.0f, 0.0f, 0.0f, -1 };
    for (int band = 0; band < kBandCount; ++band) {
        params.band = band;
        params.centreHz = kCentresHz[size_t(band)];
        params.gainDb = float(10 - m_levels[size_t(band)]);
        audio::setPeakingEqParams(m_followOnEffect, params);
    }
}

void Equalizer::followOn(audio::Handle stream)
{
    // An effect is adopted only for the stream it was prepared for; otherwise a new one is built
    // when the equalizer is on.
    const bool prepared = stream == m_followOnStream && m_followOnEffect != 0;
    if (prepared)
        m_effect = m_followOnEffect;
    // Both follow-on fields are cleared, so a later stream never inherits this effect.
    m_followOnStream = m_followOnEffect = 0;
    if (!prepared && m_on)
        ApplyEqualizer(stream, m_levels[0], m_levels[1], m_levels[2]);
}

void Equalizer::setGain(audio::Handle effect, int band, int level)
{
    m_params.band = band;
    // The effect's current parameters are read into m_params first, so its centre and bandwidth
    // stay and only the gain changes.
    audio::peakingEqParams(effect, m_params);
    m_params.gainDb = float(10 - level);
    audio::setPeakingEqParams(effect, m_params);
}
