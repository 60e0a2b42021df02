#pragma once

#include "draw/circlescope.h"
#include "draw/ocilloscope.h"
#include "draw/spectrum.h"
#include "i18n/languagetexts.h"
#include "library/playlistfile.h"
#include "settings/settingsfile.h"

#include <QString>

// The objects that live for the whole run, made before anything else and released after the
// window is gone: the settings file, the playlist file, the three visualizers (in this order) and
// the language texts. Everything is rooted in the executable's folder, taken as a value so that
// tests can use a folder of their own.
struct ProgramObjects {
    // executableFolder ends with "/".
    explicit ProgramObjects(const QString& executableFolder);

    static constexpr int kVisualizerSize = 80;
    static constexpr int kCircleRadius = 38;

    const QString executableFolder;
    SettingsFile settings;
    PlaylistFile playlists;
    TSpectrum spectrum;
    TOcilloScope oscilloscope;
    TCircleScope circleScope;
    LanguageTexts texts;
};
