/*
 * Builds the shared scaffolding for transport tests. PlaybackSetup::start opens a manual 44.1 kHz
 * output and then creates the settings, equalizer and language texts from the data folder.
 * TransportRig creates its controls as children of its own window before the Transport is built
 * over them and the rows. renderSeconds advances that manual output by hand.
 */
#include "transportrig.h"

#include "playback/engine.h"
#include "playerbackend.h"
#include "widgets/imagelist.h"

#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include <vector>

using namespace Qt::StringLiterals;

namespace transporttest {

namespace {

    TransportControls makeControls(QWidget* window)
    {
        // Each widget is parented to the window, so the window's destruction deletes them all.
        TransportControls c;
        c.LEGLAB = new QLabel(u"00:00"_s, window);
        c.Label1 = new QLabel(u"|"_s, window);
        c.POSLAB = new QLabel(u"00:00"_s, window);
        c.volumeBtn = new QToolButton(window);
        c.volumeBtn->setIcon(ImageList::icon(ImageList::kSoundOn));
        c.VOLTRACK = new QSlider(Qt::Horizontal, window);
        c.VOLTRACK->setRange(0, 100);
        c.VOLTRACK->setValue(100);
        c.TrackBar = new QSlider(Qt::Horizontal, window);
        c.TrackBar->setGeometry(89, 90, 279, 20);
        c.TrackBar->setRange(0, 1);
        c.BackBtn = new QToolButton(window);
        c.PlayBtn = new QToolButton(window);
        c.PauseBtn = new QToolButton(window);
        c.StopBtn = new QToolButton(window);
        c.NextBtn = new QToolButton(window);
        c.RzPanel = new QWidget(window);
        c.RzPanel->setGeometry(0, 200, 487, 20);
        c.NameLabel = new QLabel(c.RzPanel);
        c.NameLabel->move(Transport::kNameLabelLeft, 5);
        return c;
    }

} // namespace

bool PlaybackSetup::start()
{
    // Returning early leaves settings, equalizer and texts null, so callers must stop on false.
    initImageResources();
    testsupport::usePlayerBackend();
    if (!audio::init(audio::OutputKind::Manual, 44100))
        return false;
    folder.installLanguageFiles();
    // Settings come first because the Equalizer keeps a reference to them.
    settings = std::make_unique<SettingsFile>(SettingsFile::pathIn(folder.root()));
    equalizer = std::make_unique<Equalizer>(*settings);
    // Reads the language files, so it must follow installLanguageFiles.
    texts = std::make_unique<LanguageTexts>(folder.root());
    return true;
}

void resetPlayback()
{
    StopStream(CurrentStream);
    audio::setOutputVolume(1.0f);
}

TransportRig::TransportRig(Equalizer& equalizer, const LanguageTexts& texts)
    : controls(makeControls(&window))
    , transport(controls, rows, equalizer, texts)
{
}

void renderSeconds(double seconds)
{
    // 2 × 4410 interleaved stereo floats is 4410 frames, 0.1 s at 44100 Hz; for example, 2.8 s
    // rounds to 28 blocks.
    std::vector<float> block(2 * 4410);
    for (int i = 0; i < qRound(seconds * 10); ++i)
        audio::render(block);
}

} // namespace transporttest
