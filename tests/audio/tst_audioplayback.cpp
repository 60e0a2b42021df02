#include "audio/audiolibrary.h"
#include "audio/decoderbackend.h"
#include "audio/ffmpeg/ffmpegbackend.h"
#include "audiotesthelpers.h"

#include <QElapsedTimer>
#include <QTest>

#include <set>

using namespace audiotest;

namespace {

constexpr std::int64_t kToneFrames = 88200;

std::vector<float> framesOf(
    const std::vector<float>& source, std::int64_t first, std::int64_t count)
{
    const auto begin = source.begin() + static_cast<std::ptrdiff_t>(first * 2);
    return std::vector<float>(begin, begin + static_cast<std::ptrdiff_t>(count * 2));
}

bool isSilent(const std::vector<float>& samples)
{
    return std::all_of(samples.begin(), samples.end(), [](float x) { return x == 0.0f; });
}

// The offset in frames, within ±range, at which `played` best matches `reference` from `expected`
// on: how far a seek landed from its target, also for lossy decoders.
int landingOffset(const std::vector<float>& reference, const std::vector<float>& played,
    std::int64_t expected, int range)
{
    int best = 0;
    double bestError = -1.0;
    const std::size_t frames = played.size() / 2;
    for (int offset = -range; offset <= range; ++offset) {
        if (expected + offset < 0
            || static_cast<std::size_t>(expected + offset) * 2 + played.size() > reference.size())
            continue;
        double error = 0.0;
        for (std::size_t i = 0; i < frames * 2; ++i) {
            const auto at = static_cast<std::ptrdiff_t>((expected + offset) * 2)
                + static_cast<std::ptrdiff_t>(i);
            const double d = played[i] - reference[static_cast<std::size_t>(at)];
            error += d * d;
        }
        if (bestError < 0.0 || error < bestError) {
            bestError = error;
            best = offset;
        }
    }
    return best;
}

// A decoder that plays its one piece once: no seek brings it back, as with a damaged file whose
// start no seek and no reopening reaches again.
class OnceDecoder final : public audio::Decoder {
public:
    int sourceRate() const override { return 44100; }
    int sourceChannels() const override { return 2; }
    std::int64_t lengthFrames() const override { return kFrames; }
    void seek(std::int64_t) override { }
    bool decodeNext(std::vector<float>& out) override
    {
        if (m_spent)
            return false;
        m_spent = true;
        out.insert(out.end(), kFrames * 2, 0.25f);
        return true;
    }

    static constexpr std::size_t kFrames = 3000;

private:
    bool m_spent = false;
};

class OnceBackend final : public audio::DecoderBackend {
public:
    std::unique_ptr<audio::Decoder> open(const std::string&, int, std::string&) override
    {
        return std::make_unique<OnceDecoder>();
    }
    std::optional<audio::FileMeasure> measure(const std::string&, std::string&) override
    {
        return audio::FileMeasure { static_cast<std::int64_t>(OnceDecoder::kFrames) * 4, 44100, 2 };
    }
    std::unique_ptr<audio::RealFft> createRealFft(std::size_t size) override
    {
        return playerBackend().createRealFft(size);
    }
};

} // namespace

// The transport of a stream through the mixer: handles, pause, resume, stop, seek, loop, volume.
class TestAudioPlayback : public QObject {
    Q_OBJECT

private slots:
    void handleRules();
    void pauseResumeAndStop();
    void endedStreamRestarts();
    void positionCountsSourceBytes_data();
    void positionCountsSourceBytes();
    void seekLandsOnTarget_data();
    void seekLandsOnTarget();
    void loopsWithoutGap_data();
    void loopsWithoutGap();
    void clearingLoopEndsAtEnd();
    void restartReachesFirstSample();
    void channelCountChangingMidStreamPlays();
    void streamThatYieldsNothingEnds();
    void volumeScalesOutput();
    void joinRendersTheConcatenation_data();
    void joinRendersTheConcatenation();
    void followOnTakenBack_data();
    void followOnTakenBack();
};

// Stream handles are never 1..44, and calls on 0 or a released handle return the error values.
void TestAudioPlayback::handleRules()
{
    ManualLibrary library;
    std::set<audio::Handle> seen;
    audio::Handle released = 0;
    for (int i = 0; i < 100; ++i) {
        const audio::Handle stream = openFixture(QStringLiteral("tone.wav"));
        QVERIFY(stream > 44);
        QVERIFY2(seen.insert(stream).second, "a handle came back after release");
        audio::release(stream);
        released = stream;
    }
    const audio::Handle live = openFixture(QStringLiteral("tone.wav"));
    const audio::Handle effect = audio::addPeakingEq(live);
    QVERIFY(effect != 0 && effect != live);
    audio::release(live);

    for (const audio::Handle dead : { audio::Handle { 0 }, released, live }) {
        QCOMPARE(audio::lengthBytes(dead), -1);
        QCOMPARE(audio::positionBytes(dead), -1);
        QCOMPARE(audio::bytesToSeconds(dead, 4), -1.0);
        QCOMPARE(audio::secondsToBytes(dead, 1.0), -1);
        QVERIFY(!audio::play(dead));
        QVERIFY(!audio::pause(dead));
        QVERIFY(!audio::stop(dead));
        QCOMPARE(audio::state(dead), audio::ActiveState::Stopped);
        QVERIFY(!audio::setPositionBytes(dead, 0));
        QVERIFY(!audio::setVolume(dead, 0.5f));
        QVERIFY(!audio::volume(dead));
        QVERIFY(!audio::setLoop(dead, true));
        std::array<std::int16_t, 1024> samples {};
        QVERIFY(!audio::sampleData(dead, samples));
        QCOMPARE(audio::addPeakingEq(dead), 0u);
        audio::release(dead);
    }
    // The effect went with its stream.
    audio::PeakingEqParams params;
    QVERIFY(!audio::setPeakingEqParams(effect, params));
    QVERIFY(!audio::removeEffect(live, effect));
    QVERIFY(!audio::removeEffect(0, 0));
    // Nothing is open any more: the mixer is silent.
    QVERIFY(isSilent(renderFrames(1024)));
}

// Pause holds the position and output; play goes on with the very next sample; stop silences at
// the next block and play resumes from there.
void TestAudioPlayback::pauseResumeAndStop()
{
    ManualLibrary library;
    const std::vector<float> source = readWav16(fixture(QStringLiteral("tone.wav")));
    const audio::Handle stream = openFixture(QStringLiteral("tone.wav"));
    QVERIFY(audio::play(stream));
    QCOMPARE(audio::state(stream), audio::ActiveState::Playing);
    QVERIFY(renderFrames(10000) == framesOf(source, 0, 10000));
    QCOMPARE(audio::positionBytes(stream), 40000);

    QVERIFY(audio::pause(stream));
    QCOMPARE(audio::state(stream), audio::ActiveState::Paused);
    QVERIFY(isSilent(renderFrames(5000)));
    QCOMPARE(audio::positionBytes(stream), 40000);
    QVERIFY(audio::play(stream));
    QVERIFY(renderFrames(3000) == framesOf(source, 10000, 3000));
    QCOMPARE(audio::positionBytes(stream), 52000);

    QVERIFY(audio::stop(stream));
    QCOMPARE(audio::state(stream), audio::ActiveState::Stopped);
    QVERIFY(!audio::pause(stream));
    QVERIFY(isSilent(renderFrames(2000)));
    QCOMPARE(audio::positionBytes(stream), 52000);
    QVERIFY(audio::play(stream));
    QVERIFY(renderFrames(1000) == framesOf(source, 13000, 1000));
}

// A stream that played to its end reports its length as position and stopped state; play starts
// it again from the beginning, and a seek before play starts it there instead.
void TestAudioPlayback::endedStreamRestarts()
{
    ManualLibrary library;
    const std::vector<float> source = readWav16(fixture(QStringLiteral("tone.wav")));
    const audio::Handle stream = openFixture(QStringLiteral("tone.wav"));
    audio::play(stream);
    renderFrames(kToneFrames + 5000);
    QCOMPARE(audio::state(stream), audio::ActiveState::Stopped);
    QCOMPARE(audio::positionBytes(stream), audio::lengthBytes(stream));

    QVERIFY(audio::play(stream));
    QCOMPARE(audio::positionBytes(stream), 0);
    QVERIFY(renderFrames(1000) == framesOf(source, 0, 1000));

    renderFrames(kToneFrames);
    QVERIFY(audio::setPositionBytes(stream, 20000 * 4));
    QVERIFY(audio::play(stream));
    QVERIFY(renderFrames(1000) == framesOf(source, 20000, 1000));
}

void TestAudioPlayback::positionCountsSourceBytes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>(
        "bytesPerSecond"); // 16-bit samples at the file's own rate and channels
    QTest::newRow("44100 stereo") << "tone.wav" << 176400LL;
    QTest::newRow("22050 mono") << "tone-mono-22050.wav" << 44100LL;
    QTest::newRow("48000 stereo") << "tone-48000.wav" << 192000LL;
    QTest::newRow("24-bit flac") << "tone-24bit.flac" << 176400LL;
    QTest::newRow("8-bit wav") << "tone-u8.wav" << 176400LL;
}

// Position and length count bytes of 16-bit samples at the stream's own rate and channel count,
// whatever the output runs at; a seek past the end lands on the end.
void TestAudioPlayback::positionCountsSourceBytes()
{
    QFETCH(QString, file);
    QFETCH(qint64, bytesPerSecond);
    ManualLibrary library;
    const audio::Handle stream = openFixture(file);
    QCOMPARE(audio::lengthBytes(stream), 2 * bytesPerSecond);
    QCOMPARE(audio::secondsToBytes(stream, 0.5), bytesPerSecond / 2);
    QCOMPARE(audio::bytesToSeconds(stream, bytesPerSecond / 4), 0.25);
    audio::play(stream);
    renderFrames(44100 / 2);
    QCOMPARE(audio::positionBytes(stream), bytesPerSecond / 2);

    QVERIFY(audio::setPositionBytes(stream, 3 * bytesPerSecond));
    QCOMPARE(audio::positionBytes(stream), audio::lengthBytes(stream));
    QVERIFY(isSilent(renderFrames(1024)));
    QCOMPARE(audio::state(stream), audio::ActiveState::Stopped);
}

void TestAudioPlayback::seekLandsOnTarget_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("exact");
    QTest::newRow("wav") << "tone.wav" << true;
    QTest::newRow("wav mono 22050") << "tone-mono-22050.wav" << false;
    QTest::newRow("flac") << "tone.flac" << true;
    QTest::newRow("flac 24-bit") << "tone-24bit.flac" << true;
    QTest::newRow("ape") << "tone.ape" << true;
    QTest::newRow("ape extra high") << "tone-extra-high.ape" << true;
    QTest::newRow("mp3 cbr") << "tone-cbr.mp3" << false;
    QTest::newRow("mp3 vbr") << "tone-vbr.mp3" << false;
    QTest::newRow("wma") << "tone.wma" << false;
    QTest::newRow("wma 48000") << "tone-48k.wma" << false;
}

// After a seek the position is the target, and the first sound is the sound at the target, within
// 1 ms (44 frames), forwards and backwards; exactly so for the lossless kinds.
void TestAudioPlayback::seekLandsOnTarget()
{
    QFETCH(QString, file);
    QFETCH(bool, exact);
    ManualLibrary library;
    const audio::Handle stream = openFixture(file);
    audio::play(stream);
    const std::vector<float> reference = renderToEnd(stream, 200000);
    QVERIFY(reference.size() / 2 > 80000);

    const std::int64_t bytesPerSecond = audio::secondsToBytes(stream, 1.0);
    for (const double seconds : { 1.2345, 0.4321, 1.9 - 0.1, 0.0 }) {
        const std::int64_t target = audio::secondsToBytes(stream, seconds);
        QVERIFY(audio::setPositionBytes(stream, target));
        QVERIFY(audio::play(stream));
        QCOMPARE(audio::positionBytes(stream), target);
        const std::vector<float> played = renderFrames(2048);
        QVERIFY(qAbs(audio::positionBytes(stream) - target - 2048 * bytesPerSecond / 44100)
            <= bytesPerSecond / 44100 * 2);
        const auto expected = static_cast<std::int64_t>(
            std::llround(audio::bytesToSeconds(stream, target) * 44100));
        if (exact) {
            QCOMPARE(landingOffset(reference, played, expected, 90), 0);
            QVERIFY(played == framesOf(reference, expected, 2048));
        } else {
            const int offset = landingOffset(reference, played, expected, 90);
            QVERIFY2(qAbs(offset) <= 44,
                qPrintable(QStringLiteral("%1 s: off by %2 frames").arg(seconds).arg(offset)));
        }
    }
}

void TestAudioPlayback::loopsWithoutGap_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("wav") << "tone.wav";
    QTest::newRow("flac") << "tone.flac";
    QTest::newRow("mp3 cbr") << "tone-cbr.mp3";
}

// A looping stream runs from its last sample straight into its first, and its position starts
// again from 0.
void TestAudioPlayback::loopsWithoutGap()
{
    QFETCH(QString, file);
    ManualLibrary library;
    const audio::Handle stream = openFixture(file);
    audio::play(stream);
    const std::vector<float> once = renderToEnd(stream, 200000);
    const auto frames = static_cast<std::int64_t>(once.size() / 2);
    QCOMPARE(frames, kToneFrames);

    QVERIFY(audio::setLoop(stream, true));
    QCOMPARE(audio::isLooping(stream), std::optional<bool>(true));
    audio::setPositionBytes(stream, (frames - 1000) * 4);
    audio::play(stream);
    const std::vector<float> across = renderFrames(3000);
    QCOMPARE(audio::state(stream), audio::ActiveState::Playing);
    QCOMPARE(audio::positionBytes(stream), 2000 * 4);
    QVERIFY(framesOf(across, 0, 1000) == framesOf(once, frames - 1000, 1000));
    QVERIFY(framesOf(across, 1000, 2000) == framesOf(once, 0, 2000));
}

// Clearing the loop flag while the decoder has already run past the end still ends the stream at
// its end.
void TestAudioPlayback::clearingLoopEndsAtEnd()
{
    ManualLibrary library;
    const audio::Handle stream = openFixture(QStringLiteral("tone.wav"));
    audio::setLoop(stream, true);
    audio::setPositionBytes(stream, (kToneFrames - 3000) * 4);
    audio::play(stream);
    renderFrames(1000);
    QVERIFY(audio::setLoop(stream, false));
    const std::vector<float> rest = renderFrames(4000);
    QVERIFY(!isSilent(framesOf(rest, 0, 2000)));
    QVERIFY(isSilent(framesOf(rest, 2000, 2000)));
    QCOMPARE(audio::state(stream), audio::ActiveState::Stopped);
    QCOMPARE(audio::positionBytes(stream), audio::lengthBytes(stream));
}

// A file that FFmpeg cannot seek back to the start of (a FLAC file with a spliced tail) plays
// from its first sample again, both when play() restarts it and when it loops.
void TestAudioPlayback::channelCountChangingMidStreamPlays()
{
    // An MP3 whose frames turn from stereo to mono plays to its end: the resampler is made anew
    // for the new shape instead of reading a second plane the frame does not have.
    ManualLibrary library;
    const audio::Handle stream
        = openFixture(QStringLiteral("reliability/mp3-stereo-then-mono.mp3"));
    QVERIFY(stream != 0);
    QVERIFY(audio::play(stream));
    renderToEnd(stream, 200000);
    QCOMPARE(audio::state(stream), audio::ActiveState::Stopped);
    audio::release(stream);
}

void TestAudioPlayback::restartReachesFirstSample()
{
    ManualLibrary library;
    const audio::Handle stream = openFixture(QStringLiteral("reliability/flac-spliced-tail.flac"));
    QVERIFY(stream != 0);
    audio::play(stream);
    const std::vector<float> once = renderToEnd(stream, 400000);
    const auto frames = static_cast<std::int64_t>(once.size() / 2);
    QVERIFY(frames > 4000);
    QCOMPARE(audio::state(stream), audio::ActiveState::Stopped);

    QVERIFY(audio::play(stream));
    QVERIFY(renderFrames(3000) == framesOf(once, 0, 3000));
    QCOMPARE(audio::state(stream), audio::ActiveState::Playing);
    QCOMPARE(audio::positionBytes(stream), 3000 * 4);

    QVERIFY(audio::setLoop(stream, true));
    const auto rest = static_cast<std::size_t>(frames - 3000);
    const std::vector<float> across = renderFrames(rest + 2000);
    QVERIFY(framesOf(across, 0, frames - 3000) == framesOf(once, 3000, frames - 3000));
    QVERIFY(framesOf(across, frames - 3000, 2000) == framesOf(once, 0, 2000));
    QCOMPARE(audio::state(stream), audio::ActiveState::Playing);
    QCOMPARE(audio::positionBytes(stream), 2000 * 4);
}

// A stream whose start cannot be reached again ends at once when played again, looping or not,
// with its position at its length, so that the transport moves on instead of waiting at 0:00.
void TestAudioPlayback::streamThatYieldsNothingEnds()
{
    ManualLibrary library;
    OnceBackend backend;
    audio::setDecoderBackend(backend);
    const audio::Handle stream = audio::openFile("once");
    audio::setDecoderBackend(playerBackend());
    QVERIFY(stream != 0);
    const auto length = static_cast<std::int64_t>(OnceDecoder::kFrames) * 4;
    audio::play(stream);
    QCOMPARE(renderToEnd(stream, 100000).size(), OnceDecoder::kFrames * 2);

    QElapsedTimer clock;
    clock.start();
    for (const bool looping : { false, true }) {
        QVERIFY(audio::setLoop(stream, looping));
        QVERIFY(audio::play(stream));
        QVERIFY(isSilent(renderFrames(4096)));
        QCOMPARE(audio::state(stream), audio::ActiveState::Stopped);
        QCOMPARE(audio::positionBytes(stream), length);
    }
    // The mixer run by the caller gives up on a decoder only after seconds; an empty stream
    // must not make it wait for that.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
}

// The stream volume and the whole-output volume scale the output samples, and are read back
// clamped to 0..1.
void TestAudioPlayback::volumeScalesOutput()
{
    ManualLibrary library;
    const std::vector<float> source = readWav16(fixture(QStringLiteral("tone.wav")));
    const audio::Handle stream = openFixture(QStringLiteral("tone.wav"));
    QCOMPARE(audio::volume(stream), std::optional<float>(1.0f));
    QVERIFY(audio::setVolume(stream, 0.5f));
    QCOMPARE(audio::volume(stream), std::optional<float>(0.5f));
    audio::play(stream);
    std::vector<float> halved = framesOf(source, 0, 1000);
    for (float& x : halved)
        x *= 0.5f;
    QVERIFY(renderFrames(1000) == halved);

    audio::setOutputVolume(0.0f);
    QVERIFY(isSilent(renderFrames(1000)));
    QCOMPARE(audio::positionBytes(stream), 2000 * 4); // muted output still plays on
    audio::setOutputVolume(1.0f);
    audio::setVolume(stream, 1.0f);
    QVERIFY(renderFrames(1000) == framesOf(source, 2000, 1000));

    QVERIFY(audio::setVolume(stream, 1.5f));
    QCOMPARE(audio::volume(stream), std::optional<float>(1.0f));
    QVERIFY(audio::setVolume(stream, -1.0f));
    QCOMPARE(audio::volume(stream), std::optional<float>(0.0f));
    audio::setOutputVolume(7.0f);
    QCOMPARE(audio::outputVolume(), 1.0f);
}

void TestAudioPlayback::joinRendersTheConcatenation_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("wav") << "join/sine-a.wav"
                         << "join/sine-b.wav";
    QTest::newRow("flac") << "join/sine-a.flac"
                          << "join/sine-b.flac";
    QTest::newRow("mp3 with a LAME header") << "join/sine-a.mp3"
                                            << "join/sine-b.mp3";
    QTest::newRow("flac to mp3 at 48000 Hz") << "join/sine-a.flac"
                                             << "join/sine-b-48000.mp3";
}

// A stream with a follow-on goes from its last sample to the follow-on's first in the same block:
// what plays is exactly what each plays alone, one after the other, and the join is heard at once
// on an output without latency.
void TestAudioPlayback::joinRendersTheConcatenation()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    ManualLibrary library;
    constexpr std::size_t kTail = 3000;

    audio::Handle a = openFixture(first);
    const auto lengthA = static_cast<std::size_t>(audio::lengthBytes(a) / 4);
    audio::play(a);
    const std::vector<float> alone = renderFrames(lengthA + kTail);
    QVERIFY(!isSilent(framesOf(alone, std::int64_t(lengthA) - 1, 1)));
    QVERIFY(isSilent(framesOf(alone, std::int64_t(lengthA), kTail)));
    audio::release(a);
    audio::Handle b = openFixture(second);
    audio::play(b);
    const std::vector<float> secondAlone = renderFrames(20000);
    audio::release(b);

    a = openFixture(first);
    b = openFixture(second);
    QCOMPARE(audio::joinState(a), audio::JoinState::None);
    QVERIFY(audio::queueNext(a, b));
    QCOMPARE(audio::joinState(a), audio::JoinState::Queued);
    audio::play(a);
    // Blocks that do not end where the stream does, so that the join falls inside one.
    std::vector<float> joined;
    while (joined.size() / 2 < lengthA + 20000) {
        const std::vector<float> block = renderFrames(1000);
        joined.insert(joined.end(), block.begin(), block.end());
    }
    QCOMPARE(audio::joinState(a), audio::JoinState::Heard);
    QCOMPARE(audio::state(a), audio::ActiveState::Stopped);
    QCOMPARE(audio::positionBytes(a), audio::lengthBytes(a));
    QCOMPARE(audio::positionBytes(b), audio::lengthBytes(b)); // played through after the join
    QVERIFY(
        framesOf(joined, 0, std::int64_t(lengthA)) == framesOf(alone, 0, std::int64_t(lengthA)));
    QVERIFY(framesOf(joined, std::int64_t(lengthA), 20000) == secondAlone);

    // Played again, the stream has no join any more.
    audio::play(a);
    QCOMPARE(audio::joinState(a), audio::JoinState::None);
}

void TestAudioPlayback::followOnTakenBack_data()
{
    QTest::addColumn<bool>("byRelease");
    QTest::newRow("queue cleared") << false;
    QTest::newRow("follow-on released") << true;
}

// A follow-on taken back, by clearing the queue or by releasing it, is not started: the stream
// ends as it would alone. A stream cannot follow itself, nor can one that plays already.
void TestAudioPlayback::followOnTakenBack()
{
    QFETCH(bool, byRelease);
    ManualLibrary library;
    const audio::Handle a = openFixture(QStringLiteral("join/sine-a.wav"));
    const audio::Handle b = openFixture(QStringLiteral("join/sine-b.wav"));
    const audio::Handle other = openFixture(QStringLiteral("join/sine-b.wav"));
    QVERIFY(!audio::queueNext(a, a));
    QVERIFY(!audio::queueNext(a, 12345));
    audio::play(other);
    QVERIFY(!audio::queueNext(a, other));
    audio::stop(other);

    QVERIFY(audio::queueNext(a, b));
    audio::play(a);
    renderFrames(5000);
    if (byRelease)
        audio::release(b);
    else
        QVERIFY(audio::queueNext(a, 0));
    QCOMPARE(audio::joinState(a), audio::JoinState::None);
    renderFrames(20000);
    QCOMPARE(audio::state(a), audio::ActiveState::Stopped);
    QCOMPARE(audio::joinState(a), audio::JoinState::None);
    QCOMPARE(audio::state(b), audio::ActiveState::Stopped);
}

QTEST_APPLESS_MAIN(TestAudioPlayback)
#include "tst_audioplayback.moc"
