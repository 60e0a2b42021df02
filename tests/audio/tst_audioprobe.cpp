#include "audio/audiolibrary.h"
#include "audio/ffmpeg/ffmpegbackend.h"
#include "audiotesthelpers.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <atomic>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace audiotest;

namespace {

// Every file under tests/fixtures, relative to it.
QStringList everyFixture()
{
    const QDir root(testsupport::fixturePath(QString()));
    QStringList files;
    QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(root.relativeFilePath(it.next()));
    files.sort();
    return files;
}

std::string pathOf(const QString& file)
{
    return QDir::isAbsolutePath(file) ? file.toStdString() : fixture(file);
}

QByteArray fixtureBytes(const QString& name)
{
    return readFile(QString::fromStdString(fixture(name)));
}

// Frames that the stream's decoder yields from the whole file at the file's own rate: what plays.
std::int64_t decodedFrames(const std::string& path, int sampleRate)
{
    auto decoder = playerBackend().open(path, sampleRate);
    if (!decoder)
        return -1;
    std::int64_t frames = 0;
    std::vector<float> piece;
    for (;;) {
        piece.clear();
        if (!decoder->decodeNext(piece))
            return frames;
        frames += static_cast<std::int64_t>(piece.size() / 2);
    }
}

// Makes lastError() hold a reason that no probe or open gives.
void setOtherReason() { audio::init(audio::OutputKind::Manual, 1); }

bool sameMeasure(
    const std::optional<audio::FileMeasure>& a, const std::optional<audio::FileMeasure>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->lengthBytes == b->lengthBytes && a->sampleRate == b->sampleRate
        && a->channelCount == b->channelCount;
}

// A PCM WAV file written field by field, so that its header can state what no encoder writes:
// a quiet ramp of frameCount frames after a plain 16-byte format chunk.
QByteArray wavBytes(int sampleRate, int channels, int bitsPerSample, int blockAlign, int frameCount)
{
    QByteArray data;
    for (int i = 0; i < frameCount * std::max(channels, 1) * std::max(bitsPerSample / 8, 1); ++i)
        data.append(static_cast<char>(i % 7));
    const auto u32 = [](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        return QByteArray(reinterpret_cast<const char*>(&le), 4);
    };
    const auto u16 = [](quint16 v) {
        const quint16 le = qToLittleEndian(v);
        return QByteArray(reinterpret_cast<const char*>(&le), 2);
    };
    const QByteArray format = u16(1) + u16(static_cast<quint16>(channels))
        + u32(static_cast<quint32>(sampleRate))
        + u32(static_cast<quint32>(sampleRate) * static_cast<quint32>(blockAlign))
        + u16(static_cast<quint16>(blockAlign)) + u16(static_cast<quint16>(bitsPerSample));
    const QByteArray body = QByteArray("WAVEfmt ") + u32(static_cast<quint32>(format.size()))
        + format + QByteArray("data") + u32(static_cast<quint32>(data.size())) + data;
    return QByteArray("RIFF") + u32(static_cast<quint32>(body.size())) + body;
}

// Writes head and makes the file 4 GiB long: zeros that take no room on disk.
bool writeSparse(const QString& path, const QByteArray& head)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const bool written
        = head.isEmpty() || ::write(fd, head.constData(), head.size()) == head.size();
    const bool sized = ::ftruncate(fd, off_t { 4 } << 30) == 0;
    ::close(fd);
    return written && sized;
}

} // namespace

// Measuring files without opening a stream: agreement with openFile(), lengths that play,
// measuring on several threads and before the library starts.
class TestAudioProbe : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void probesBeforeInit();
    void probeAgreesWithOpen_data();
    void probeAgreesWithOpen();
    void statedLengthPlays_data();
    void statedLengthPlays();
    void probesOnSeveralThreadsWhilePlaying();
    void impossibleHeadersAreRefused_data();
    void impossibleHeadersAreRefused();
    void overclaimingHeadersEndWithTheAudio_data();
    void overclaimingHeadersEndWithTheAudio();
    void badFilesAreAnsweredAtOnce_data();
    void badFilesAreAnsweredAtOnce();

private:
    QString made(const QString& name) const { return m_made.filePath(name); }

    QTemporaryDir m_made; // shapes of files that no fixture has, written for the run
    bool m_madeLongWma = false;
};

void TestAudioProbe::initTestCase()
{
    audio::setDecoderBackend(playerBackend());
    QVERIFY(m_made.isValid());

    const QByteArray lame = fixtureBytes(QStringLiteral("tone-cbr.mp3"));
    const QByteArray plain = fixtureBytes(QStringLiteral("tone-notag.mp3"));
    QVERIFY(!lame.isEmpty() && !plain.isEmpty());
    // Two files joined: the first one's header states half of what is there.
    QVERIFY(writeFile(made(QStringLiteral("joined.mp3")), lame + lame));
    // Bytes that are no frame, in the middle of one.
    QVERIFY(writeFile(made(QStringLiteral("junk.mp3")),
        plain.first(15000) + QByteArray("not audio ").repeated(30) + plain.mid(15000)));
    // The header states frames that the file no longer holds.
    QVERIFY(writeFile(made(QStringLiteral("cut.mp3")), lame.first(lame.size() - 600)));
    const QByteArray wma = fixtureBytes(QStringLiteral("lengths/tone-7s-mono.wma"));
    QVERIFY(writeFile(made(QStringLiteral("cut.wma")), wma.first(wma.size() * 6 / 10)));

    // Longer than the measure reads whole: only its last packets are read. Too large for a
    // fixture, so it is made here when the ffmpeg program is there.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:sample_rate=44100:duration=30"),
            QStringLiteral("-c:a"), QStringLiteral("wmav2"), QStringLiteral("-b:a"),
            QStringLiteral("32k"), made(QStringLiteral("long.wma")) });
    m_madeLongWma = ffmpeg.waitForFinished(30000) && ffmpeg.exitStatus() == QProcess::NormalExit
        && ffmpeg.exitCode() == 0;
}

// A file is measured while the library is not started (and it stays so), and a failure says why.
void TestAudioProbe::probesBeforeInit()
{
    QVERIFY(!audio::isInitialized());
    const auto measure = audio::probeFile(fixture(QStringLiteral("tone-mono-22050.wav")));
    QVERIFY2(measure, audio::lastError().c_str());
    QCOMPARE(measure->lengthBytes, 88200);
    QCOMPARE(measure->sampleRate, 22050);
    QCOMPARE(measure->channelCount, 1);
    QCOMPARE(audio::bytesToSeconds(*measure, measure->lengthBytes), 2.0);
    QVERIFY(!audio::probeFile(fixture(QStringLiteral("bad/text.mp3"))));
    QCOMPARE(QString::fromStdString(audio::lastError()),
        QStringLiteral("cannot open: Invalid data found when processing input"));
    QVERIFY(!audio::isInitialized());
}

void TestAudioProbe::probeAgreesWithOpen_data()
{
    QTest::addColumn<QString>("file"); // empty: no file name at all
    for (const QString& file : everyFixture())
        QTest::newRow(qPrintable(file)) << file;
    QTest::newRow("missing") << "bad/no-such-file.mp3";
    QTest::newRow("folder") << "bad";
    QTest::newRow("no file name") << "";
}

// Every fixture is measured exactly when it opens, with the length, rate and channels of its
// stream and the seconds that the stream converts its bytes to, to the last bit; one that does not
// open is turned away for the same reason.
void TestAudioProbe::probeAgreesWithOpen()
{
    QFETCH(QString, file);
    ManualLibrary library;
    QVERIFY(library.ok());
    const std::string path = file.isEmpty() ? std::string() : pathOf(file);
    setOtherReason();
    const auto measure = audio::probeFile(path);
    const std::string probeReason = audio::lastError();
    setOtherReason();
    const audio::Handle stream = audio::openFile(path);
    QCOMPARE(measure.has_value(), stream != 0);
    if (!measure) {
        QCOMPARE(QString::fromStdString(probeReason), QString::fromStdString(audio::lastError()));
        return;
    }
    const std::int64_t length = audio::lengthBytes(stream);
    QCOMPARE(measure->lengthBytes, length);
    for (const std::int64_t bytes : { length - 1, length, std::int64_t { 12345 * 4 } })
        QVERIFY(audio::bytesToSeconds(*measure, bytes) == audio::bytesToSeconds(stream, bytes));
    // What a length reads as in whole seconds.
    QVERIFY(audio::lengthSecondsOf(*measure) == audio::bytesToSeconds(stream, length - 1));
    const auto decoder = playerBackend().open(path, 44100);
    QVERIFY(decoder);
    QCOMPARE(measure->sampleRate, decoder->sourceRate());
    QCOMPARE(measure->channelCount, decoder->sourceChannels());
}

void TestAudioProbe::statedLengthPlays_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("frames"); // what FFmpeg decodes; -1: whatever it is
    QTest::addColumn<int>("wholeSeconds"); // the length truncated to seconds; -1: not checked

    QTest::newRow("wav") << "tone.wav" << 88200LL << 1;
    QTest::newRow("flac") << "tone.flac" << 88200LL << 1;
    QTest::newRow("ape") << "tone.ape" << 88200LL << 1;
    // The encoder's delay and padding are not played.
    QTest::newRow("mp3 cbr, LAME header") << "tone-cbr.mp3" << 88200LL << 1;
    QTest::newRow("mp3 vbr, LAME header") << "tone-vbr.mp3" << 88200LL << 1;
    // FFmpeg skips its decoder's delay of 529 samples even where the header states no padding.
    QTest::newRow("mp3, Info header without padding")
        << "lengths/tone-2s-info-nopadding.mp3" << 87023LL << 1;
    // Without a header every frame plays, the encoder's delay included: 78 and 269 frames.
    QTest::newRow("mp3 cbr, no header") << "tone-notag.mp3" << 89856LL << 2;
    // The first frame's bitrate would make it 6.50 s.
    QTest::newRow("mp3 vbr, no header") << "lengths/tone-7s-vbr-noheader.mp3" << 309888LL << 7;
    QTest::newRow("mp3 joined from two") << made(QStringLiteral("joined.mp3")) << -1LL << -1;
    QTest::newRow("mp3 with bytes between frames")
        << made(QStringLiteral("junk.mp3")) << -1LL << -1;
    QTest::newRow("mp3 shorter than its header") << made(QStringLiteral("cut.mp3")) << -1LL << -1;
    // The decoder yields all of the encoded frames but one; the header says 2.042 s and 2.006 s.
    QTest::newRow("wma") << "tone.wma" << 88064LL << 1;
    QTest::newRow("wma 48000") << "tone-48k.wma" << 94208LL << 1;
    // 6.966 s where the header says 7.012 s.
    QTest::newRow("wma mono 7 s") << "lengths/tone-7s-mono.wma" << 307200LL << 6;
    QTest::newRow("wma shorter than its header") << made(QStringLiteral("cut.wma")) << -1LL << -1;
    QTest::newRow("wma, its last packets read")
        << made(QStringLiteral("long.wma")) << 1320960LL << 29;
}

// The length stated for a file, by the probe and by its stream alike, is the number of frames that
// its decoder yields, so a stream's position ends at its length and no shown length rounds up
// past what plays.
void TestAudioProbe::statedLengthPlays()
{
    QFETCH(QString, file);
    QFETCH(qint64, frames);
    QFETCH(int, wholeSeconds);
    if (file.endsWith(QStringLiteral("long.wma")) && !m_madeLongWma)
        QSKIP("needs the ffmpeg program with its WMA encoder");
    const std::string path = pathOf(file);
    const auto measure = audio::probeFile(path);
    QVERIFY2(measure, audio::lastError().c_str());
    const std::int64_t statedFrames = measure->lengthBytes / (measure->channelCount * 2);
    QCOMPARE(decodedFrames(path, measure->sampleRate), statedFrames);
    if (frames >= 0)
        QCOMPARE(statedFrames, frames);
    if (wholeSeconds >= 0)
        QCOMPARE(
            static_cast<int>(static_cast<float>(audio::lengthSecondsOf(*measure))), wholeSeconds);
    ManualLibrary library;
    const audio::Handle stream = openFixture(QString::fromStdString(path));
    QVERIFY(stream != 0);
    QCOMPARE(audio::lengthBytes(stream), measure->lengthBytes);
}

// Four threads measure every fixture over and over while a stream plays: each gets what a lone
// probe gets, with its own reason for each file that does not open, and the stream plays on.
void TestAudioProbe::probesOnSeveralThreadsWhilePlaying()
{
    const QStringList files = everyFixture();
    std::vector<std::optional<audio::FileMeasure>> expected;
    std::vector<std::string> reasons;
    for (const QString& file : files) {
        setOtherReason();
        expected.push_back(audio::probeFile(fixture(file)));
        reasons.push_back(expected.back() ? std::string() : audio::lastError());
    }

    ManualLibrary library;
    const audio::Handle stream = openFixture(QStringLiteral("chirp.flac"));
    QVERIFY(stream != 0);
    audio::setLoop(stream, true);
    QVERIFY(audio::play(stream));
    std::atomic<int> running { 4 };
    std::atomic<int> mismatches { 0 };
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (std::size_t i = 0; i < static_cast<std::size_t>(files.size()); ++i) {
                    // Each thread takes the files in another order, so that they meet on all.
                    const std::size_t at = (i + static_cast<std::size_t>(t) * 7) % expected.size();
                    const auto measure
                        = audio::probeFile(fixture(files[static_cast<qsizetype>(at)]));
                    if (!sameMeasure(measure, expected[at])
                        || (!measure && audio::lastError() != reasons[at]))
                        ++mismatches;
                }
            }
            --running;
        });
    }
    int blocks = 0;
    bool playedOn = true;
    while (running > 0) {
        renderFrames(1024);
        ++blocks;
        playedOn = playedOn && audio::state(stream) == audio::ActiveState::Playing;
    }
    for (std::thread& worker : workers)
        worker.join();
    QCOMPARE(mismatches.load(), 0);
    QVERIFY(playedOn);
    QVERIFY(blocks > 0);
    QVERIFY(audio::positionBytes(stream) > 0);
}

void TestAudioProbe::impossibleHeadersAreRefused_data()
{
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bitsPerSample");
    QTest::addColumn<int>("blockAlign");
    QTest::addColumn<QString>("reason"); // empty: the file opens
    const QString rate = QStringLiteral("the file states an impossible sample rate: %1 Hz");
    const QString channels = QStringLiteral("the file states an impossible channel count: %1");
    const QString block
        = QStringLiteral("the file states an impossible block size: %1 bytes for frames of 4");
    QTest::newRow("1 Hz") << 1 << 2 << 16 << 4 << rate.arg(1);
    QTest::newRow("1 Hz, 8-bit") << 1 << 2 << 8 << 2 << rate.arg(1);
    QTest::newRow("999 Hz") << 999 << 2 << 16 << 4 << rate.arg(999);
    QTest::newRow("1000 Hz") << 1000 << 2 << 16 << 4 << QString();
    QTest::newRow("768000 Hz") << 768000 << 2 << 16 << 4 << QString();
    QTest::newRow("768001 Hz") << 768001 << 2 << 16 << 4 << rate.arg(768001);
    QTest::newRow("no channels") << 44100 << 0 << 16 << 4 << channels.arg(0);
    QTest::newRow("8 channels") << 44100 << 8 << 16 << 16 << QString();
    QTest::newRow("9 channels") << 44100 << 9 << 16 << 18 << channels.arg(9);
    QTest::newRow("block of 0 bytes") << 44100 << 2 << 16 << 0 << block.arg(0);
    QTest::newRow("block of 60000 bytes") << 44100 << 2 << 16 << 60000 << block.arg(60000);
}

// A WAV file whose header states a rate, channel count or block size that no real file has is
// refused by probeFile() and openFile() alike, for the same reason, before anything decodes it;
// the limits themselves still open.
void TestAudioProbe::impossibleHeadersAreRefused()
{
    QFETCH(int, sampleRate);
    QFETCH(int, channels);
    QFETCH(int, bitsPerSample);
    QFETCH(int, blockAlign);
    QFETCH(QString, reason);
    const QString file = made(QStringLiteral("header-%1-%2-%3-%4.wav")
                                  .arg(sampleRate)
                                  .arg(channels)
                                  .arg(bitsPerSample)
                                  .arg(blockAlign));
    QVERIFY(writeFile(file, wavBytes(sampleRate, channels, bitsPerSample, blockAlign, 4000)));
    ManualLibrary library;
    setOtherReason();
    const auto measure = audio::probeFile(file.toStdString());
    const QString probeReason = QString::fromStdString(audio::lastError());
    setOtherReason();
    const audio::Handle stream = audio::openFile(file.toStdString());
    const QString openReason = QString::fromStdString(audio::lastError());
    if (!reason.isEmpty()) {
        QVERIFY(!measure);
        QCOMPARE(stream, audio::Handle { 0 });
        QCOMPARE(probeReason, reason);
        QCOMPARE(openReason, reason);
        return;
    }
    QVERIFY2(measure, qPrintable(probeReason));
    QVERIFY2(stream != 0, qPrintable(openReason));
    QCOMPARE(measure->sampleRate, sampleRate);
    QCOMPARE(measure->channelCount, channels);
    QCOMPARE(measure->lengthBytes, 4000LL * channels * 2);
    QCOMPARE(audio::lengthBytes(stream), measure->lengthBytes);
}

void TestAudioProbe::overclaimingHeadersEndWithTheAudio_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("frames"); // what plays; -1: what FFmpeg's back end decodes
    // FFmpeg's decoder stops after the 2 s of frames there are; the length is theirs.
    QTest::newRow("mp3 whose Xing header claims 4,294,967,295 frames")
        << "reliability/mp3-xing-claims-4294967295-frames.mp3" << -1LL;
    // Its frames decode on to 8,998,912 (204 s); only what the header states plays.
    QTest::newRow("flac whose header states 88,200 frames and which decodes 102 times as many")
        << "reliability/flac-decodes-past-stated-length.flac" << 88200LL;
}

// A header that states far more or far fewer frames than the file's audio holds does not make
// the stream play silence for years or on past its stated length: the stated length is what
// plays, the stream ends there, and its position then equals its length.
void TestAudioProbe::overclaimingHeadersEndWithTheAudio()
{
    QFETCH(QString, file);
    QFETCH(qint64, frames);
    const std::string path = pathOf(file);
    const auto measure = audio::probeFile(path);
    QVERIFY2(measure, audio::lastError().c_str());
    const std::int64_t statedFrames = measure->lengthBytes / (measure->channelCount * 2);
    if (frames < 0) {
        const auto reference = audio::ffmpegDecoderBackend().open(path, measure->sampleRate);
        QVERIFY(reference);
        frames = 0;
        std::vector<float> piece;
        while (reference->decodeNext(piece)) { }
        frames = static_cast<qint64>(piece.size() / 2);
    }
    QCOMPARE(statedFrames, frames);
    QCOMPARE(decodedFrames(path, measure->sampleRate), statedFrames);

    ManualLibrary library(measure->sampleRate);
    const audio::Handle stream = openFixture(file);
    QVERIFY(stream != 0);
    QCOMPARE(audio::lengthBytes(stream), measure->lengthBytes);
    QVERIFY(audio::play(stream));
    constexpr std::size_t kBlock = 4096;
    std::int64_t rendered = 0;
    while (audio::state(stream) == audio::ActiveState::Playing && rendered <= statedFrames * 2) {
        renderFrames(kBlock);
        rendered += kBlock;
    }
    QCOMPARE(audio::state(stream), audio::ActiveState::Stopped);
    QVERIFY2(rendered >= statedFrames && rendered < statedFrames + std::int64_t { kBlock },
        qPrintable(QString::number(rendered)));
    QCOMPARE(audio::positionBytes(stream), audio::lengthBytes(stream));
}

void TestAudioProbe::badFilesAreAnsweredAtOnce_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("ffmpegBackend"); // FFmpeg's back end alone instead of the player's
    QTest::addColumn<QString>("reason"); // empty: it opens, with the frames' length

    QDir made(m_made.path());
    QVERIFY(made.mkpath(QStringLiteral("fifo")) && made.mkpath(QStringLiteral("link"))
        && made.mkpath(QStringLiteral("folder/x.mp3")) && made.mkpath(QStringLiteral("zeros"))
        && made.mkpath(QStringLiteral("frames")));
    const QString fifo = made.filePath(QStringLiteral("fifo/x.mp3"));
    const QString link = made.filePath(QStringLiteral("link/x.mp3"));
    QVERIFY(QFile::exists(fifo) || ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QVERIFY(QFile::exists(link) || QFile::link(QStringLiteral("/dev/zero"), link));
    const QString zeros = made.filePath(QStringLiteral("zeros/x.mp3"));
    const QString frames = made.filePath(QStringLiteral("frames/x.mp3"));
    const QString wav = made.filePath(QStringLiteral("no-data.wav"));
    QVERIFY(writeSparse(zeros, {}));
    QVERIFY(writeSparse(frames, fixtureBytes(QStringLiteral("tone-notag.mp3"))));
    QVERIFY(writeSparse(wav, wavBytes(44100, 2, 16, 4, 0).replace("data", "junk")));

    const QString notRegular = QStringLiteral("cannot open: not a regular file");
    for (const bool ffmpeg : { false, true }) {
        const char* backend = ffmpeg ? ", FFmpeg's back end" : "";
        QTest::addRow("FIFO named x.mp3%s", backend) << fifo << ffmpeg << notRegular;
        QTest::addRow("link to /dev/zero named x.mp3%s", backend) << link << ffmpeg << notRegular;
        QTest::addRow("folder named x.mp3%s", backend)
            << made.filePath(QStringLiteral("folder/x.mp3")) << ffmpeg
            << QStringLiteral("cannot open: Is a directory");
        QTest::addRow("4 GiB of zeros named x.mp3%s", backend)
            << zeros << ffmpeg << QStringLiteral("the audio states no sample rate or no channels");
        QTest::addRow("MP3 frames, then zeros to 4 GiB%s", backend)
            << frames << ffmpeg << QString();
    }
    // FFmpeg's own chunk walk reads it to its end.
    QTest::newRow("RIFF/WAVE without data chunk, zeros to 4 GiB")
        << wav << false
        << QStringLiteral("cannot open: no data chunk within the first 1000 chunks");
}

// A file that is no proper audio file yet has an audio file's name (a FIFO, a device, a folder, a
// huge sparse file of zeros, with or without audio at its start) is measured, opened and read for
// tags at once: refused with its reason, or taken with the length of the audio there is. None of
// them blocks or reads for ever.
void TestAudioProbe::badFilesAreAnsweredAtOnce()
{
    QFETCH(QString, file);
    QFETCH(bool, ffmpegBackend);
    QFETCH(QString, reason);
    const std::string path = file.toStdString();
    audio::DecoderBackend& backend
        = ffmpegBackend ? audio::ffmpegDecoderBackend() : playerBackend();
    constexpr qint64 kForEverMs = 2000;
    QElapsedTimer timer;
    timer.start();
    std::string measureReason;
    const auto measure = backend.measure(path, measureReason);
    const qint64 measureMs = timer.restart();
    std::string openReason;
    const auto decoder = backend.open(path, 44100, openReason);
    const qint64 openMs = timer.restart();
    backend.readTags(path);
    const qint64 tagsMs = timer.elapsed();
    QVERIFY2(measureMs < kForEverMs && openMs < kForEverMs && tagsMs < kForEverMs,
        qPrintable(QStringLiteral("%1 %2 %3 ms").arg(measureMs).arg(openMs).arg(tagsMs)));
    if (!reason.isEmpty()) {
        QVERIFY(!measure && !decoder);
        QCOMPARE(QString::fromStdString(measureReason), reason);
        QCOMPARE(QString::fromStdString(openReason), reason);
        return;
    }
    QVERIFY2(measure && decoder, openReason.c_str());
    const auto alone = backend.measure(fixture(QStringLiteral("tone-notag.mp3")), measureReason);
    QVERIFY(alone);
    QCOMPARE(measure->lengthBytes, alone->lengthBytes);
    QCOMPARE(decoder->lengthFrames(), alone->lengthBytes / 4);
}

QTEST_APPLESS_MAIN(TestAudioProbe)
#include "tst_audioprobe.moc"
