#include "equalizer.h"

#include "settings/settingsfile.h"

namespace {

const SettingsKeys::IntegerKey& levelKey(int band)
{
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
    audio::removeEffect(stream, m_effect);
    m_effect = audio::addPeakingEq(stream);

    m_params.bandwidthOctaves = kBandwidthOctaves;
    m_params.q = 0.0f;
    m_params.gainDb = 0.0f;
    m_params.channelMask = -1;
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
    m_params.band = band;
    audio::peakingEqParams(m_effect, m_params);
    m_params.gainDb = float(10 - level);
    audio::setPeakingEqParams(m_effect, m_params);

    m_settings.WriteInteger(levelKey(band), level);
    m_levels[size_t(band)] = level;
}

void Equalizer::SetEqualizerOn(bool on)
{
    m_on = on;
    m_settings.WriteBool(SettingsKeys::kBEqualizer, on);
}
