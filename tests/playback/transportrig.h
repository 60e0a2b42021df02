#pragma once

#include "i18n/languagetexts.h"
#include "playback/equalizer.h"
#include "playback/playrows.h"
#include "playback/transport.h"
#include "settings/settingsfile.h"
#include "testsupport.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

// The scaffolding of the tests that drive a Transport over plain widgets.
namespace transporttest {

// What every Transport of a test case is built with: the player's decoder back end on a manual
// 44.1 kHz output that the test runs with renderSeconds, a data folder holding the language
// files, and the settings, equalizer and language texts made in it.
struct PlaybackSetup {
    // For initTestCase. False when the output does not open (audio::lastError() says why); then
    // nothing else is made.
    bool start();

    testsupport::DataFolder folder;
    std::unique_ptr<SettingsFile> settings;
    std::unique_ptr<Equalizer> equalizer;
    std::unique_ptr<LanguageTexts> texts;
};

// For cleanup, once the test's transport is gone: stops what the test left playing and gives the
// whole output its full volume back, so that no test inherits a stream or a mute.
void resetPlayback();

// The file pane's rows as the transport reaches them.
class ListRows final : public PlayRows {
public:
    int rowCount() const override { return int(paths.size()); }
    QString rowPath(int row) const override { return paths.value(row); }
    int selectedRow() const override { return selected; }

    QStringList paths;
    int selected = -1;
};

// The window's transport controls as plain widgets, and a Transport over them and the rows. The
// seek bar and the now-playing strip have a size, since clicks on the bar and the line's
// scrolling depend on it.
struct TransportRig {
    TransportRig(Equalizer& equalizer, const LanguageTexts& texts);

    QWidget window;
    TransportControls controls;
    ListRows rows;
    Transport transport;
};

// Runs the mixer over that much playback, in blocks of 0.1 s.
void renderSeconds(double seconds);

} // namespace transporttest
