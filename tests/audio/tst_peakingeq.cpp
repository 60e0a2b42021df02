#include "audio/audiolibrary.h"
#include "audio/peakingeq.h"
#include "audiotesthelpers.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace audiotest;

namespace {

audio::PeakingEqParams band(int index, float centreHz, float gainDb)
{
    audio::PeakingEqParams params;
    params.band = index;
    params.bandwidthOctaves = 2.5f;
    params.q = 0.0f;
    params.centreHz = centreHz;
    params.gainDb = gainDb;
    params.channelMask = -1;
    return params;
}

// One second of eq-bands.wav after half a second of settling, at the library's output rate.
std::vector<float> renderSettledSecond(int rate)
{
    renderFrames(static_cast<std::size_t>(rate / 2));
    return renderFrames(static_cast<std::size_t>(rate));
}

} // namespace

// The peaking equalizer on a playing stream: gain per band, exact 0 dB, removal, parameters.
class TestPeakingEq : public QObject {
    Q_OBJECT

private slots:
    void gainAtCentre_data();
    void gainAtCentre();
    void flatBandsAndRemovalLeaveSignalExact();
    void channelMaskPicksChannels();
    void parametersReadBackAndClamp();
    void staysStableAtExtremes_data();
    void staysStableAtExtremes();
};

void TestPeakingEq::gainAtCentre_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<float>("centreHz");
    QTest::addColumn<float>("gainDb");
    for (const int rate : { 44100, 48000 }) {
        for (const float centre : { 125.0f, 1000.0f, 8000.0f }) {
            for (const float gain : { 10.0f, -10.0f, 15.0f, -15.0f }) {
                const QString name
                    = QStringLiteral("%1 Hz, %2 Hz, %3 dB").arg(rate).arg(centre).arg(gain);
                QTest::newRow(qPrintable(name)) << rate << centre << gain;
            }
        }
    }
}

// A band set while the stream plays changes the level of a tone at its centre by its gain, within
// 0.5 dB, at 44100 and 48000 Hz output.
void TestPeakingEq::gainAtCentre()
{
    QFETCH(int, rate);
    QFETCH(float, centreHz);
    QFETCH(float, gainDb);
    ManualLibrary library(rate);
    const audio::Handle stream = openFixture(QStringLiteral("eq-bands.wav"));
    audio::setLoop(stream, true);
    audio::play(stream);
    const std::vector<float> plain = renderSettledSecond(rate);

    const audio::Handle effect = audio::addPeakingEq(stream);
    QVERIFY(effect != 0);
    QVERIFY(audio::setPeakingEqParams(effect, band(0, centreHz, gainDb)));
    const std::vector<float> equalized = renderSettledSecond(rate);
    for (const int channel : { 0, 1 }) {
        const double measured = toneLevelDb(equalized, channel, centreHz, rate)
            - toneLevelDb(plain, channel, centreHz, rate);
        QVERIFY2(std::abs(measured - gainDb) <= 0.5, qPrintable(QString::number(measured)));
    }
}

// Bands at 0 dB pass the signal bit for bit, and so does the stream once the effect is removed;
// removing it again, or from another stream, fails harmlessly.
void TestPeakingEq::flatBandsAndRemovalLeaveSignalExact()
{
    ManualLibrary library;
    const std::vector<float> source = readWav16(fixture(QStringLiteral("tone.wav")));
    const audio::Handle stream = openFixture(QStringLiteral("tone.wav"));
    const audio::Handle other = openFixture(QStringLiteral("tone.flac"));
    const audio::Handle effect = audio::addPeakingEq(stream);
    for (int i = 0; i < 3; ++i)
        QVERIFY(audio::setPeakingEqParams(
            effect, band(i, 125.0f * std::pow(8.0f, static_cast<float>(i)), 0.0f)));
    audio::play(stream);
    const std::vector<float> flat = renderFrames(20000);
    QVERIFY(flat == std::vector<float>(source.begin(), source.begin() + 40000));

    QVERIFY(audio::setPeakingEqParams(effect, band(1, 1000.0f, 12.0f)));
    const std::vector<float> boosted = renderFrames(4000);
    QVERIFY(boosted != std::vector<float>(source.begin() + 40000, source.begin() + 48000));

    QVERIFY(!audio::removeEffect(other, effect));
    QVERIFY(audio::removeEffect(stream, effect));
    QVERIFY(!audio::removeEffect(stream, effect));
    audio::PeakingEqParams params;
    params.band = 1;
    QVERIFY(!audio::peakingEqParams(effect, params));
    QVERIFY(
        renderFrames(4000) == std::vector<float>(source.begin() + 48000, source.begin() + 56000));

    // A new effect starts without the old one's bands.
    const audio::Handle again = audio::addPeakingEq(stream);
    QVERIFY(again != 0 && again != effect);
    QVERIFY(!audio::peakingEqParams(again, params));
    QVERIFY(
        renderFrames(4000) == std::vector<float>(source.begin() + 56000, source.begin() + 64000));
}

// The channel mask chooses the channels a band acts on.
void TestPeakingEq::channelMaskPicksChannels()
{
    ManualLibrary library;
    const audio::Handle stream = openFixture(QStringLiteral("eq-bands.wav"));
    audio::setLoop(stream, true);
    audio::play(stream);
    const std::vector<float> plain = renderSettledSecond(44100);
    audio::PeakingEqParams rightOnly = band(0, 1000.0f, -12.0f);
    rightOnly.channelMask = 2;
    QVERIFY(audio::setPeakingEqParams(audio::addPeakingEq(stream), rightOnly));
    const std::vector<float> equalized = renderSettledSecond(44100);
    QVERIFY(std::abs(toneLevelDb(equalized, 0, 1000, 44100) - toneLevelDb(plain, 0, 1000, 44100))
        < 0.01);
    QVERIFY(
        std::abs(toneLevelDb(equalized, 1, 1000, 44100) - toneLevelDb(plain, 1, 1000, 44100) + 12.0)
        < 0.5);
}

// A band reads back as written (the band named by the record), bands never written do not exist,
// and values outside what the filter runs are clamped or refused.
void TestPeakingEq::parametersReadBackAndClamp()
{
    ManualLibrary library;
    const audio::Handle stream = openFixture(QStringLiteral("tone.wav"));
    const audio::Handle effect = audio::addPeakingEq(stream);
    QVERIFY(audio::setPeakingEqParams(effect, band(0, 125.0f, 3.0f)));
    QVERIFY(audio::setPeakingEqParams(effect, band(2, 8000.0f, -4.0f)));

    audio::PeakingEqParams read;
    read.band = 2;
    QVERIFY(audio::peakingEqParams(effect, read));
    QCOMPARE(read.band, 2);
    QCOMPARE(read.centreHz, 8000.0f);
    QCOMPARE(read.gainDb, -4.0f);
    QCOMPARE(read.bandwidthOctaves, 2.5f);
    QCOMPARE(read.channelMask, -1);
    read.band = 1;
    QVERIFY(!audio::peakingEqParams(effect, read));
    read.band = audio::kMaxEqBands;
    QVERIFY(!audio::peakingEqParams(effect, read));

    QVERIFY(audio::setPeakingEqParams(effect, band(3, 30000.0f, 40.0f)));
    read.band = 3;
    QVERIFY(audio::peakingEqParams(effect, read));
    QVERIFY(read.centreHz < 22050.0f);
    QCOMPARE(read.gainDb, 15.0f);

    QVERIFY(!audio::setPeakingEqParams(effect, band(-1, 1000.0f, 0.0f)));
    QVERIFY(!audio::setPeakingEqParams(effect, band(audio::kMaxEqBands, 1000.0f, 0.0f)));
    QVERIFY(!audio::setPeakingEqParams(effect, band(0, std::nanf(""), 0.0f)));
    audio::PeakingEqParams noWidth = band(0, 1000.0f, 0.0f);
    noWidth.bandwidthOctaves = 0.0f;
    QVERIFY(!audio::setPeakingEqParams(effect, noWidth));
    read.band = 0;
    QVERIFY(audio::peakingEqParams(effect, read));
    QCOMPARE(read.gainDb, 3.0f); // refused writes changed nothing
}

void TestPeakingEq::staysStableAtExtremes_data()
{
    QTest::addColumn<float>("centreHz");
    QTest::addColumn<float>("bandwidthOctaves");
    QTest::addColumn<float>("q");
    QTest::addColumn<float>("gainDb");
    QTest::newRow("at nyquist, boost") << 22050.0f << 2.5f << 0.0f << 15.0f;
    QTest::newRow("above nyquist, cut") << 40000.0f << 2.5f << 0.0f << -15.0f;
    QTest::newRow("very low, wide") << 1.0f << 10.0f << 0.0f << 15.0f;
    QTest::newRow("narrow q") << 200.0f << 0.0f << 1000.0f << 15.0f;
    QTest::newRow("wide q") << 5000.0f << 0.0f << 0.001f << -15.0f;
}

// No allowed setting makes the filter unstable: a full-scale chirp comes out finite and bounded,
// and silence after it decays to silence.
void TestPeakingEq::staysStableAtExtremes()
{
    QFETCH(float, centreHz);
    QFETCH(float, bandwidthOctaves);
    QFETCH(float, q);
    QFETCH(float, gainDb);
    audio::PeakingEq eq(44100);
    audio::PeakingEqParams params = band(0, centreHz, gainDb);
    params.bandwidthOctaves = bandwidthOctaves;
    params.q = q;
    QVERIFY(eq.setParams(params));
    std::vector<float> signal(44100 * 2 * 2, 0.0f);
    for (std::size_t i = 0; i < 44100; ++i) {
        const double t = static_cast<double>(i) / 44100.0;
        const auto x = static_cast<float>(std::sin(2.0 * M_PI * (10.0 * t + 11000.0 * t * t)));
        signal[i * 2] = signal[i * 2 + 1] = x;
    }
    eq.process(signal.data(), signal.size() / 2);
    float peak = 0.0f;
    for (const float x : signal) {
        QVERIFY(std::isfinite(x));
        peak = std::max(peak, std::abs(x));
    }
    QVERIFY2(peak < 8.0f, qPrintable(QString::number(peak)));
    QVERIFY(std::abs(signal[signal.size() - 1]) < 1e-4f);
}

QTEST_APPLESS_MAIN(TestPeakingEq)
#include "tst_peakingeq.moc"
