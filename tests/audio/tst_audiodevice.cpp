#include "audio/audiolibrary.h"
#include "audio/ffmpeg/ffmpegbackend.h"
#include "audiotesthelpers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <thread>

using namespace audiotest;

namespace {

// Plays a file and measures how far its position moves in about 600 ms of wall time.
void checkPositionFollowsClock()
{
    const audio::Handle stream = openFixture(QStringLiteral("chirp.flac"));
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

// Starts the library with SDL's driver set to driver for the start only, as a user's variable would
// be, and puts the variable back.
std::optional<audio::OutputKind> initWithDriver(const QByteArray& driver)
{
    const QByteArray previous = qgetenv("SDL_AUDIODRIVER");
    qputenv("SDL_AUDIODRIVER", driver);
    const auto kind = audio::init();
    qputenv("SDL_AUDIODRIVER", previous);
    return kind;
}

} // namespace

// The library on a real SDL device (the dummy driver), and its silent fallback.
class TestAudioDevice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { audio::setDecoderBackend(audiotest::playerBackend()); }
    void cleanup() { audio::shutdown(); }
    void playsInRealTimeOnDevice();
    void fallsBackToSilentClock();
    void recordsSourceSamplesExactly();
    void takesControlsWhilePlaying();
    void outputRestsWhileNothingPlays_data();
    void outputRestsWhileNothingPlays();
    void joinIsHeardAfterTheLatency();
};

// With a device the stream plays at real-time pace and pause holds it; SDL leaves the process's
// SIGINT and SIGTERM alone, so the player still ends on them.
void TestAudioDevice::playsInRealTimeOnDevice()
{
    QCOMPARE(qgetenv("SDL_AUDIODRIVER"), QByteArray("dummy"));
    // SDL takes the signals only where nobody else has, and QtTest has: give them back to the
    // system for the start, and QtTest its handlers afterwards.
    std::array<struct sigaction, 2> qtTest {};
    struct sigaction system { };
    system.sa_handler = SIG_DFL;
    sigaction(SIGINT, &system, &qtTest[0]);
    sigaction(SIGTERM, &system, &qtTest[1]);
    const auto kind = audio::init();
    std::array<struct sigaction, 2> after {};
    sigaction(SIGINT, &qtTest[0], &after[0]);
    sigaction(SIGTERM, &qtTest[1], &after[1]);
    QCOMPARE(kind, std::optional(audio::OutputKind::Device));
    QVERIFY(audio::outputLatencyFrames() > 0);
    QVERIFY(after[0].sa_handler == SIG_DFL && after[1].sa_handler == SIG_DFL);
    checkPositionFollowsClock();
    audio::shutdown();
    QVERIFY(!audio::isInitialized());
}

// When no device opens, the library says so and keeps time with a silent output.
void TestAudioDevice::fallsBackToSilentClock()
{
    const auto kind = initWithDriver("no-such-driver");
    QCOMPARE(kind, std::optional(audio::OutputKind::Silent));
    QVERIFY(!audio::init()); // already started
    checkPositionFollowsClock();
    audio::shutdown();
}

// Through SDL's disk driver, which records what a sound card would play, a 16-bit file at full
// volume comes out sample for sample.
void TestAudioDevice::recordsSourceSamplesExactly()
{
    QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("heard.raw"));
    qputenv("SDL_DISKAUDIOFILE", recording.toLocal8Bit());
    const auto kind = initWithDriver("disk");
    QCOMPARE(kind, std::optional(audio::OutputKind::Device));
    const audio::Handle stream = openFixture(QStringLiteral("tone.flac"));
    // The device opens anew for the first play, and the disk driver reads its file's name then.
    QVERIFY(audio::play(stream));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    audio::shutdown();
    qunsetenv("SDL_DISKAUDIOFILE");

    QFile file(recording);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    std::vector<float> heard(static_cast<std::size_t>(bytes.size()) / 2);
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const auto sample = qFromLittleEndian<qint16>(bytes.constData() + i * 2);
        heard[i] = static_cast<float>(sample) / 32768.0f;
    }
    const std::vector<float> source = readWav16(fixture(QStringLiteral("tone.wav")));
    // The device may play silence before the stream's first block.
    const std::ptrdiff_t start = findFrames(heard, source);
    QVERIFY(start >= 0);
    constexpr std::size_t kFrames = 20000;
    QVERIFY(heard.size() >= static_cast<std::size_t>(start) * 2 + kFrames * 2);
    QVERIFY(std::equal(source.begin(), source.begin() + kFrames * 2, heard.begin() + start * 2));
}

// Every control of the GUI thread may come while the device pulls the mixer: streams open and go,
// seek, loop, change volume and equalizer, and hand out sample data (the thread sanitizer's run).
void TestAudioDevice::takesControlsWhilePlaying()
{
    QCOMPARE(audio::init(), std::optional(audio::OutputKind::Device));
    QElapsedTimer clock;
    clock.start();
    int round = 0;
    while (clock.elapsed() < 1500) {
        const audio::Handle stream = openFixture(QStringLiteral("tone-cbr.mp3"));
        QVERIFY(audio::play(stream));
        const audio::Handle effect = audio::addPeakingEq(stream);
        for (int step = 0; step < 20; ++step, ++round) {
            audio::PeakingEqParams params;
            params.band = step % 3;
            params.bandwidthOctaves = 2.5f;
            params.centreHz = 125.0f * static_cast<float>(1 << (3 * params.band));
            params.gainDb = static_cast<float>(step % 21 - 10);
            QVERIFY(audio::setPeakingEqParams(effect, params));
            audio::setLoop(stream, step % 2 == 0);
            audio::setVolume(stream, static_cast<float>(step) / 20.0f);
            audio::setPositionBytes(stream, audio::secondsToBytes(stream, 0.1 * (step % 19)));
            if (step % 5 == 0)
                audio::pause(stream);
            audio::play(stream);
            std::array<std::int16_t, 1024> samples {};
            std::array<float, 512> magnitudes {};
            QVERIFY(audio::sampleData(stream, samples));
            QVERIFY(audio::fftData(stream, magnitudes));
            QVERIFY(audio::positionBytes(stream) >= 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        QVERIFY(audio::removeEffect(stream, effect));
        audio::release(stream);
    }
    QVERIFY(round > 0);
    audio::shutdown();
}

void TestAudioDevice::outputRestsWhileNothingPlays_data()
{
    QTest::addColumn<QByteArray>("driver");
    QTest::addColumn<int>("kind");
    QTest::newRow("device") << QByteArray("dummy") << int(audio::OutputKind::Device);
    QTest::newRow("silent clock") << QByteArray("no-such-driver") << int(audio::OutputKind::Silent);
}

// With nothing playing the device closes (the silent clock sleeps) a short while after the last
// stream stopped, and play() brings it back at once with the stream's first frames ready; a
// paused stream goes on where it was.
void TestAudioDevice::outputRestsWhileNothingPlays()
{
    QFETCH(QByteArray, driver);
    QFETCH(int, kind);
    const auto started = initWithDriver(driver);
    QCOMPARE(started, std::optional(audio::OutputKind(kind)));
    // Never played: the device opened only to show that one opens.
    QTRY_VERIFY(!audio::isOutputActive());

    const audio::Handle stream = openFixture(QStringLiteral("chirp.flac"));
    QVERIFY(audio::play(stream));
    QVERIFY(audio::isOutputActive());
    QTRY_VERIFY(audio::positionBytes(stream) > 0);
    // Paused for less than the linger: still open.
    QVERIFY(audio::pause(stream));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QVERIFY(audio::isOutputActive());
    QTRY_VERIFY_WITH_TIMEOUT(!audio::isOutputActive(), 5000);
    const std::int64_t paused = audio::positionBytes(stream);

    QVERIFY(audio::play(stream));
    QVERIFY(audio::isOutputActive());
    QTRY_VERIFY(audio::positionBytes(stream) > paused);
    QCOMPARE(audio::state(stream), audio::ActiveState::Playing);
    audio::release(stream);
    QTRY_VERIFY_WITH_TIMEOUT(!audio::isOutputActive(), 5000);
}

// On a device, a stream that reads as ended has gone on to its follow-on already, and the join
// counts as heard only once the device's latency has passed after it was mixed.
void TestAudioDevice::joinIsHeardAfterTheLatency()
{
    const auto started = initWithDriver("dummy");
    QCOMPARE(started, std::optional(audio::OutputKind::Device));
    QVERIFY(audio::outputLatencyFrames() > 0);
    const audio::Handle first = openFixture(QStringLiteral("join/sine-a.wav"));
    const audio::Handle second = openFixture(QStringLiteral("join/sine-b.wav"));
    QVERIFY(audio::queueNext(first, second));
    QVERIFY(audio::play(first));

    bool sawJoined = false;
    QElapsedTimer clock;
    clock.start();
    audio::JoinState join = audio::JoinState::Queued;
    while (join != audio::JoinState::Heard && clock.elapsed() < 5000) {
        const bool ended = audio::state(first) == audio::ActiveState::Stopped;
        join = audio::joinState(first);
        QVERIFY(!ended || join == audio::JoinState::Joined || join == audio::JoinState::Heard);
        sawJoined = sawJoined || join == audio::JoinState::Joined;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    QCOMPARE(join, audio::JoinState::Heard);
    QVERIFY(sawJoined);
    QCOMPARE(audio::state(second), audio::ActiveState::Playing);
    QVERIFY(audio::positionBytes(second) > 0);
}

QTEST_APPLESS_MAIN(TestAudioDevice)
#include "tst_audiodevice.moc"
