#include "audio/audiolibrary.h"
#include "audiotesthelpers.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace audiotest;

// Sample data and FFT of what the mixer has just played.
class TestAudioAnalysis : public QObject {
    Q_OBJECT

private slots:
    void sampleDataIsLatestHeard();
    void fftPeaksAtSineBin();
};

// Sample data is the latest 512 frames the mixer rendered, as 16-bit stereo, taken before the
// stream volume; zeros before anything played.
void TestAudioAnalysis::sampleDataIsLatestHeard()
{
    ManualLibrary library;
    const std::vector<float> source = readWav16(fixture(QStringLiteral("tone.wav")));
    const audio::Handle stream = openFixture(QStringLiteral("tone.wav"));
    std::array<std::int16_t, 1024> samples {};
    samples.fill(1);
    QVERIFY(audio::sampleData(stream, samples));
    QVERIFY(std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; }));

    audio::setVolume(stream, 0.25f);
    audio::play(stream);
    renderFrames(3000);
    QVERIFY(audio::sampleData(stream, samples));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto expected = static_cast<std::int16_t>(source[(3000 - 512) * 2 + i] * 32768.0f);
        QCOMPARE(samples[i], expected);
    }
}

// The FFT of a full-scale sine at the centre of bin 32 peaks there at about 0.5 and is small away
// from it.
void TestAudioAnalysis::fftPeaksAtSineBin()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bin32.wav"));
    QVERIFY(writeSineWav(path, 44100, 32.0 * 44100.0 / 1024.0, 1.0, 1.0));
    ManualLibrary library;
    const audio::Handle stream = openFixture(path);
    audio::play(stream);
    renderFrames(8192);
    std::array<float, 512> magnitudes {};
    QVERIFY(audio::fftData(stream, magnitudes));
    const auto peak = std::max_element(magnitudes.begin(), magnitudes.end());
    QCOMPARE(peak - magnitudes.begin(), 32);
    QVERIFY2(std::abs(*peak - 0.5f) < 0.01f, qPrintable(QString::number(*peak)));
    QVERIFY(magnitudes[31] > 0.2f && magnitudes[33] > 0.2f); // the Hann window's main lobe
    for (std::size_t k = 0; k < magnitudes.size(); ++k) {
        if (k < 30 || k > 34)
            QVERIFY2(magnitudes[k] < 1e-3f, qPrintable(QString::number(k)));
    }
}

QTEST_APPLESS_MAIN(TestAudioAnalysis)
#include "tst_audioanalysis.moc"
