#include "playback/engine.h"
#include "playback/equalizer.h"
#include "playerbackend.h"
#include "settings/settingsfile.h"
#include "testsupport.h"

#include <QtTest>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

// Level in dB of one frequency in the left channel of interleaved stereo (Goertzel).
double levelDb(const std::vector<float>& leftRight, double hz)
{
    const double w = 2.0 * std::numbers::pi * hz / 44100.0;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    const size_t frames = leftRight.size() / 2;
    for (size_t i = 0; i < frames; ++i) {
        const double s0 = leftRight[2 * i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 10.0 * std::log10(power / double(frames * frames) + 1e-30);
}

float bandGain(audio::Handle effect, int band)
{
    audio::PeakingEqParams params;
    params.band = band;
    return audio::peakingEqParams(effect, params) ? params.gainDb : NAN;
}

} // namespace

class TestEqualizer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void freshSettingsAreFlatAndOff();
    void levelsBecomeGains();
    void oneEffectPerStream();
    void levelsSetWithoutEffectAreRemembered();
    void equalizedSound();
};

void TestEqualizer::initTestCase()
{
    testsupport::usePlayerBackend();
    QVERIFY(audio::init(audio::OutputKind::Manual, 44100));
}

void TestEqualizer::cleanupTestCase() { FreeAudio(); }

void TestEqualizer::cleanup() { StopStream(CurrentStream); }

void TestEqualizer::freshSettingsAreFlatAndOff()
{
    // Without stored settings the equalizer is off with every band at level 10 (flat); the switch
    // is stored at once.
    testsupport::DataFolder folder;
    SettingsFile settings(SettingsFile::pathIn(folder.root()));
    Equalizer equalizer(settings);
    equalizer.restoreFromSettings();
    QVERIFY(!equalizer.EqualizerOn());
    QCOMPARE(equalizer.EqLevels(), (std::array<int, 3> { 10, 10, 10 }));
    equalizer.SetEqualizerOn(true);
    QCOMPARE(settings.ReadString(u"Lurimo"_s, u"B_Equalizer"_s, {}), u"1"_s);
    equalizer.SetEqualizerOn(false);
    QCOMPARE(settings.ReadString(u"Lurimo"_s, u"B_Equalizer"_s, {}), u"0"_s);
}

void TestEqualizer::levelsBecomeGains()
{
    // A band's gain is 10 - level dB at its centre, 2.5 octaves wide, on every channel; every start
    // with the equalizer on stores the three levels again.
    testsupport::DataFolder folder;
    SettingsFile settings(SettingsFile::pathIn(folder.root()));
    settings.WriteBool(SettingsKeys::kBEqualizer, true);
    settings.WriteInteger(SettingsKeys::kE1, 0);
    settings.WriteInteger(SettingsKeys::kE2, 10);
    settings.WriteInteger(SettingsKeys::kE3, 20);
    Equalizer equalizer(settings);
    equalizer.restoreFromSettings();
    StartStream(CurrentStream, testsupport::fixturePath(u"tone.wav"_s), equalizer);

    const audio::Handle effect = equalizer.EqEffect();
    QVERIFY(effect != 0);
    const float expected[] = { 10.0f, 0.0f, -10.0f };
    for (int band = 0; band < 3; ++band) {
        audio::PeakingEqParams params;
        params.band = band;
        QVERIFY(audio::peakingEqParams(effect, params));
        QCOMPARE(params.gainDb, expected[band]);
        QCOMPARE(params.centreHz, Equalizer::kCentresHz[size_t(band)]);
        QCOMPARE(params.bandwidthOctaves, 2.5f);
        QCOMPARE(params.channelMask, -1);
    }
    settings.WriteString(u"Lurimo"_s, u"E3"_s, u"stale"_s);
    StartStream(CurrentStream, QString(), equalizer);
    QCOMPARE(settings.ReadInteger(SettingsKeys::kE3), 20);
}

void TestEqualizer::oneEffectPerStream()
{
    // Resuming with the equalizer on replaces the effect, so the stream never carries two; a slider
    // moved while an effect is on changes its gain at once.
    testsupport::DataFolder folder;
    SettingsFile settings(SettingsFile::pathIn(folder.root()));
    Equalizer equalizer(settings);
    equalizer.restoreFromSettings();
    equalizer.SetEqualizerOn(true);
    StartStream(CurrentStream, testsupport::fixturePath(u"tone.wav"_s), equalizer);
    const audio::Handle first = equalizer.EqEffect();
    PauseStream(CurrentStream);
    StartStream(CurrentStream, QString(), equalizer);
    const audio::Handle second = equalizer.EqEffect();
    QVERIFY(second != 0 && second != first);
    QVERIFY(std::isnan(bandGain(first, 0)));
    QVERIFY(!audio::removeEffect(CurrentStream, first));

    equalizer.SetEqualizerOn(false);
    equalizer.SetEqBand(1, 15);
    QCOMPARE(bandGain(second, 1), -5.0f);
}

void TestEqualizer::levelsSetWithoutEffectAreRemembered()
{
    // With no equalizer on the stream a level is only stored, and the next start with the switch on
    // uses it.
    testsupport::DataFolder folder;
    SettingsFile settings(SettingsFile::pathIn(folder.root()));
    Equalizer equalizer(settings);
    equalizer.restoreFromSettings();
    StartStream(CurrentStream, testsupport::fixturePath(u"tone.wav"_s), equalizer);
    QCOMPARE(equalizer.EqEffect(), audio::Handle(0));
    equalizer.SetEqBand(0, 4);
    QCOMPARE(settings.ReadInteger(SettingsKeys::kE1), 4);
    QCOMPARE(equalizer.EqLevels()[0], 4);

    equalizer.SetEqualizerOn(true);
    StartStream(CurrentStream, QString(), equalizer);
    QCOMPARE(bandGain(equalizer.EqEffect(), 0), 6.0f);
}

void TestEqualizer::equalizedSound()
{
    // Level 0 on the middle band lifts a 1 kHz tone by about 10 dB and leaves 125 Hz and 8 kHz
    // about as they were.
    testsupport::DataFolder folder;
    SettingsFile settings(SettingsFile::pathIn(folder.root()));
    Equalizer equalizer(settings);
    equalizer.restoreFromSettings();
    const QString file = testsupport::fixturePath(u"eq-bands.wav"_s);
    std::vector<float> flat(2 * 44100);
    StartStream(CurrentStream, file, equalizer);
    audio::render(flat);

    equalizer.SetEqualizerOn(true);
    equalizer.SetEqBand(1, 0);
    std::vector<float> lifted(2 * 44100);
    StartStream(CurrentStream, file, equalizer);
    audio::render(lifted);

    QVERIFY(std::abs(levelDb(lifted, 1000) - levelDb(flat, 1000) - 10.0) < 0.5);
    QVERIFY(std::abs(levelDb(lifted, 125) - levelDb(flat, 125)) < 1.5);
    QVERIFY(std::abs(levelDb(lifted, 8000) - levelDb(flat, 8000)) < 1.5);
}

QTEST_GUILESS_MAIN(TestEqualizer)
#include "tst_equalizer.moc"
