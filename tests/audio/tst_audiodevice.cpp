#include "audio/audiolibrary.h"
#include "audiotesthelpers.h"

#include <QElapsedTimer>
#include <QTest>

#include <thread>

using namespace audiotest;

namespace {

// Plays a file and measures how far its position moves in about 600 ms of wall time.
void checkPositionFollowsClock()
{
    const audio::Handle stream = audio::openFile(fixture(QStringLiteral("chirp.flac")));
    QVERIFY(stream != 0);
    QVERIFY(audio::play(stream));
    QElapsedTimer clock;
    clock.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double startSeconds = audio::bytesToSeconds(stream, audio::positionBytes(stream));
    const qint64 startMs = clock.elapsed();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const double moved = audio::bytesToSeconds(stream, audio::positionBytes(stream)) - startSeconds;
    const double wall = static_cast<double>(clock.elapsed() - startMs) / 1000.0;
    QCOMPARE(audio::state(stream), audio::ActiveState::Playing);
    QVERIFY2(std::abs(moved - wall) < 0.12,
        qPrintable(QStringLiteral("moved %1 s in %2 s").arg(moved).arg(wall)));

    QVERIFY(audio::pause(stream));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::int64_t paused = audio::positionBytes(stream);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    QCOMPARE(audio::positionBytes(stream), paused);
    audio::release(stream);
}

} // namespace

// The library on a real SDL device (the dummy driver), and its silent fallback.
class TestAudioDevice : public QObject {
    Q_OBJECT

private slots:
    void playsInRealTimeOnDevice();
    void fallsBackToSilentClock();
};

// With a device the stream plays at real-time pace and pause holds it.
void TestAudioDevice::playsInRealTimeOnDevice()
{
    QCOMPARE(qgetenv("SDL_AUDIODRIVER"), QByteArray("dummy"));
    QCOMPARE(audio::init(), std::optional(audio::OutputKind::Device));
    QVERIFY(audio::outputLatencyFrames() > 0);
    checkPositionFollowsClock();
    audio::shutdown();
    QVERIFY(!audio::isInitialized());
}

// When no device opens, the library says so and keeps time with a silent output.
void TestAudioDevice::fallsBackToSilentClock()
{
    const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    const auto kind = audio::init();
    qputenv("SDL_AUDIODRIVER", driver);
    QCOMPARE(kind, std::optional(audio::OutputKind::Silent));
    QVERIFY(!audio::init()); // already started
    checkPositionFollowsClock();
    audio::shutdown();
}

QTEST_APPLESS_MAIN(TestAudioDevice)
#include "tst_audiodevice.moc"
