/*
 * Builds the objects that last the whole run from the executable's folder, with all three
 * visualizers at 80 × 80 and the circle scope's radius set to 38.
 */
#include "programobjects.h"

ProgramObjects::ProgramObjects(const QString& folder)
    : executableFolder(folder)
    , settings(SettingsFile::pathIn(folder))
    , playlists(PlaylistFile::pathIn(folder))
    , spectrum(kVisualizerSize, kVisualizerSize)
    , oscilloscope(kVisualizerSize, kVisualizerSize)
    , circleScope(kVisualizerSize, kVisualizerSize)
    , texts(folder)
{
    circleScope.setRadius(kCircleRadius);
}
