#pragma once

#include "audio/audiolibrary.h"

#include <array>

class SettingsFile;

// The three-band equalizer: bass 125 Hz, middle 1 kHz, treble 8 kHz, each a peaking filter 2.5
// octaves wide whose gain is 10 - level dB (level 0 boosts by 10 dB, 10 is flat, 20 cuts by 10 dB).
// The switch and the levels are stored in the settings file; the effect lives on the stream it was
// put on until that stream is released or the next ApplyEqualizer replaces it. GUI thread only.
class Equalizer {
public:
    static constexpr int kBandCount = 3;
    static constexpr std::array<float, kBandCount> kCentresHz { 125.0f, 1000.0f, 8000.0f };
    static constexpr float kBandwidthOctaves = 2.5f;

    explicit Equalizer(SettingsFile& settings);

    bool EqualizerOn() const { return m_on; }
    const std::array<int, kBandCount>& EqLevels() const { return m_levels; }
    audio::Handle EqEffect() const { return m_effect; }
    const audio::PeakingEqParams& EqParams() const { return m_params; }

    // Takes the switch and the levels from the settings file, as the main window's first showing
    // does.
    void restoreFromSettings();

    // Replaces the equalizer effect on the stream by a new one with the three levels.
    void ApplyEqualizer(audio::Handle stream, int level0, int level1, int level2);
    // Sets the band's gain on the current effect, if any, and stores the level in any case.
    void SetEqBand(int band, int level);
    // Takes effect at the next start or resume; the playing stream keeps what it has.
    void SetEqualizerOn(bool on);

    // When the equalizer is on, puts an effect with the current levels on the stream queued to
    // follow the playing one, so that it sounds the same from its first frame; SetEqBand changes
    // it as well. followOn makes it the effect of the stream once that is the current one (or puts
    // a new one on, as a start does, when none was prepared for it).
    void prepareFollowOn(audio::Handle stream);
    void followOn(audio::Handle stream);

private:
    // Sets the band's gain on one effect, keeping its other parameters.
    void setGain(audio::Handle effect, int band, int level);

    SettingsFile& m_settings;
    bool m_on = false;
    std::array<int, kBandCount> m_levels {};
    audio::Handle m_effect = 0;
    audio::Handle m_followOnStream = 0;
    audio::Handle m_followOnEffect = 0;
    audio::PeakingEqParams m_params { 0, 0.0f, 0.0f, 0.0f, 0.0f, 0 };
};
