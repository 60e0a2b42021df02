#include "audio/audiolibrary.h"
#include "audiotesthelpers.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <optional>

using namespace audiotest;

namespace {

// A fixture by its name, or a file written for the run by its absolute path.
std::string pathOf(const QString& file)
{
    return QDir::isAbsolutePath(file) ? file.toStdString() : fixture(file);
}

QByteArray toneWav()
{
    return readFile(QString::fromStdString(fixture(QStringLiteral("tone.wav"))));
}

void appendLittleEndian(QByteArray& bytes, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xffu));
}

QByteArray riffWave(const QByteArray& format, const QByteArray& samples)
{
    QByteArray bytes("RIFF");
    appendLittleEndian(bytes, static_cast<quint32>(20 + format.size() + samples.size()), 4);
    bytes.append("WAVEfmt ");
    appendLittleEndian(bytes, static_cast<quint32>(format.size()), 4);
    bytes.append(format);
    bytes.append("data");
    appendLittleEndian(bytes, static_cast<quint32>(samples.size()), 4);
    return bytes + samples;
}

// The format chunk of 44100 Hz stereo PCM; WAVE_FORMAT_EXTENSIBLE from 24 bits on, as writers do.
QByteArray stereoFormat(quint32 bits)
{
    const quint32 blockAlign = 2 * bits / 8;
    QByteArray format;
    appendLittleEndian(format, bits > 16 ? 0xfffeu : 1u, 2);
    appendLittleEndian(format, 2, 2);
    appendLittleEndian(format, 44100, 4);
    appendLittleEndian(format, 44100 * blockAlign, 4);
    appendLittleEndian(format, blockAlign, 2);
    appendLittleEndian(format, bits, 2);
    if (bits > 16) {
        appendLittleEndian(format, 22, 2); // extension size
        appendLittleEndian(format, bits, 2); // valid bits
        appendLittleEndian(format, 3, 4); // front left and right
        format.append("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
    }
    return format;
}

// tone.wav at 24 bits: each sample moved up a byte, so it decodes to the same values.
QByteArray tone24BitExtensible()
{
    const QByteArray wav = toneWav();
    const QByteArray samples16 = wav.mid(wav.indexOf("data") + 8);
    QByteArray samples24;
    for (qsizetype i = 0; i + 1 < samples16.size(); i += 2)
        samples24.append('\0').append(samples16.mid(i, 2));
    return riffWave(stereoFormat(24), samples24);
}

// tone.wav with the sizes that a writer which streams its output leaves in the header.
QByteArray toneStreamed(quint32 size)
{
    QByteArray wav = toneWav();
    qToLittleEndian(size, wav.data() + 4);
    qToLittleEndian(size, wav.data() + wav.indexOf("data") + 4);
    return wav;
}

// The format chunk of stereo 16-bit audio in an encoding that no decoder knows.
QByteArray unknownEncodingFormat()
{
    QByteArray format = stereoFormat(16);
    qToLittleEndian(quint16 { 0x7a7a }, format.data());
    return format;
}

// A 2 x 2 picture as a BMP file: FFmpeg recognises it by its content, as a stream without audio.
QByteArray bmpPicture()
{
    QByteArray bytes("BM");
    appendLittleEndian(bytes, 14 + 40 + 16, 4); // file size
    appendLittleEndian(bytes, 0, 4);
    appendLittleEndian(bytes, 14 + 40, 4); // where the pixels start
    appendLittleEndian(bytes, 40, 4); // BITMAPINFOHEADER
    appendLittleEndian(bytes, 2, 4); // width
    appendLittleEndian(bytes, 2, 4); // height
    appendLittleEndian(bytes, 1, 2); // planes
    appendLittleEndian(bytes, 24, 2); // bits per pixel
    appendLittleEndian(bytes, 0, 4); // uncompressed
    appendLittleEndian(bytes, 16, 4);
    appendLittleEndian(bytes, 2835, 4);
    appendLittleEndian(bytes, 2835, 4);
    appendLittleEndian(bytes, 0, 4);
    appendLittleEndian(bytes, 0, 4);
    return bytes + QByteArray(16, '\x7f'); // two rows of 6 bytes, each padded to 8
}

QString lastError() { return QString::fromStdString(audio::lastError()); }

bool encodeDts(const QString& from, const QString& to)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
            from, QStringLiteral("-c:a"), QStringLiteral("dca"), QStringLiteral("-strict"),
            QStringLiteral("-2"), to });
    return ffmpeg.waitForFinished(30000) && ffmpeg.exitStatus() == QProcess::NormalExit
        && ffmpeg.exitCode() == 0;
}

} // namespace

// Opening and decoding files of every kind: lengths, decoded samples, bad input, file names.
class TestAudioDecoding : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void decodesEveryKind_data();
    void decodesEveryKind();
    void lengthComesFromHeader_data();
    void lengthComesFromHeader();
    void mp3LengthBehindLargeTag();
    void badInputFailsOrEnds_data();
    void badInputFailsOrEnds();
    void failedOpenSaysWhy_data();
    void failedOpenSaysWhy();
    void refusedInitSaysWhy();
    void findsCompressedAudioInPcmWav_data();
    void findsCompressedAudioInPcmWav();
    void opensAnyFileName_data();
    void opensAnyFileName();

private:
    QString made(const QString& name) const { return m_made.filePath(name); }

    QTemporaryDir m_made; // WAV shapes that no fixture has, written for the run
};

void TestAudioDecoding::initTestCase()
{
    QVERIFY(m_made.isValid());
    const QByteArray tone = toneWav();
    QVERIFY(tone.startsWith("RIFF"));
    QVERIFY(writeFile(made(QStringLiteral("extensible-24.wav")), tone24BitExtensible()));
    QVERIFY(writeFile(made(QStringLiteral("streamed-0.wav")), toneStreamed(0)));
    QVERIFY(writeFile(made(QStringLiteral("streamed-max.wav")), toneStreamed(0xffffffffu)));
    QVERIFY(writeFile(made(QStringLiteral("truncated.wav")), tone.first(150001)));
    QVERIFY(writeFile(made(QStringLiteral("header-only.wav")), tone.first(44)));
    QVERIFY(writeFile(made(QStringLiteral("unknown-encoding.wav")),
        riffWave(unknownEncodingFormat(), tone.mid(44))));
    QVERIFY(writeFile(made(QStringLiteral("picture.bmp")), bmpPicture()));
}

void TestAudioDecoding::decodesEveryKind_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("channels");
    QTest::addColumn<qint64>("lengthBytes");
    QTest::addColumn<qint64>("playedFrames"); // at the 44100 Hz output
    QTest::addColumn<qint64>("playedToleranceFrames");
    QTest::addColumn<bool>("bitExact"); // sample for sample the source, tone.wav

    // 2 s of 44100 Hz stereo is 352800 bytes and 88200 frames.
    QTest::newRow("wav 16-bit") << "tone.wav" << 2 << 352800LL << 88200LL << 0LL << true;
    QTest::newRow("wav 8-bit") << "tone-u8.wav" << 2 << 352800LL << 88200LL << 0LL << false;
    QTest::newRow("wav mono 22050")
        << "tone-mono-22050.wav" << 1 << 88200LL << 88200LL << 4LL << false;
    QTest::newRow("wav 48000") << "tone-48000.wav" << 2 << 384000LL << 88200LL << 4LL << false;
    QTest::newRow("wav 24-bit extensible")
        << made(QStringLiteral("extensible-24.wav")) << 2 << 352800LL << 88200LL << 0LL << true;
    // No data size in the header: the length comes from the file's size.
    QTest::newRow("wav streamed, size 0")
        << made(QStringLiteral("streamed-0.wav")) << 2 << 352800LL << 88200LL << 0LL << true;
    QTest::newRow("wav streamed, size max")
        << made(QStringLiteral("streamed-max.wav")) << 2 << 352800LL << 88200LL << 0LL << true;
    QTest::newRow("flac 16-bit") << "tone.flac" << 2 << 352800LL << 88200LL << 0LL << true;
    QTest::newRow("flac 24-bit") << "tone-24bit.flac" << 2 << 352800LL << 88200LL << 0LL << true;
    QTest::newRow("ape") << "tone.ape" << 2 << 352800LL << 88200LL << 0LL << true;
    QTest::newRow("ape extra high")
        << "tone-extra-high.ape" << 2 << 352800LL << 88200LL << 0LL << true;
    // A LAME header states the exact count, which FFmpeg's gapless trimming plays.
    QTest::newRow("mp3 cbr") << "tone-cbr.mp3" << 2 << 352800LL << 88200LL << 0LL << false;
    QTest::newRow("mp3 vbr") << "tone-vbr.mp3" << 2 << 352800LL << 88200LL << 0LL << false;
    // Without a header every frame plays, the encoder delay included, and the frames are counted.
    QTest::newRow("mp3 no header") << "tone-notag.mp3" << 2 << 359424LL << 89856LL << 0LL << false;
    // The packets say how many frames were encoded; the decoder plays all of them but one.
    QTest::newRow("wma") << "tone.wma" << 2 << 352256LL << 88064LL << 0LL << false;
    QTest::newRow("wma 48000") << "tone-48k.wma" << 2 << 376832LL << 86553LL << 4LL << false;
}

// Each kind opens, states its length in bytes at its own rate and channel count (a probe states
// the same), and plays the number of samples it holds; the lossless kinds play their source
// exactly.
void TestAudioDecoding::decodesEveryKind()
{
    QFETCH(QString, file);
    QFETCH(int, channels);
    QFETCH(qint64, lengthBytes);
    QFETCH(qint64, playedFrames);
    QFETCH(qint64, playedToleranceFrames);
    QFETCH(bool, bitExact);

    ManualLibrary library;
    QVERIFY(library.ok());
    const audio::Handle stream = openFixture(file);
    QVERIFY(stream > 44);
    QCOMPARE(audio::lengthBytes(stream), lengthBytes);
    const auto measure = audio::probeFile(pathOf(file));
    QVERIFY(measure);
    QCOMPARE(measure->lengthBytes, lengthBytes);
    QCOMPARE(audio::lengthBytes(stream) % (channels * 2), 0);
    QCOMPARE(audio::positionBytes(stream), 0);
    QVERIFY(audio::play(stream));
    const std::vector<float> played = renderToEnd(stream, 200000);
    QCOMPARE(audio::state(stream), audio::ActiveState::Stopped);
    QVERIFY2(qAbs(static_cast<qint64>(played.size() / 2) - playedFrames) <= playedToleranceFrames,
        qPrintable(QString::number(played.size() / 2)));
    QCOMPARE(audio::positionBytes(stream), audio::lengthBytes(stream));
    if (bitExact) {
        const std::vector<float> source = readWav16(fixture(QStringLiteral("tone.wav")));
        QCOMPARE(played.size(), source.size());
        QVERIFY(played == source);
    }
}

void TestAudioDecoding::lengthComesFromHeader_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("frames");
    QTest::newRow("60 s") << "lengths/silence-60s.flac" << 2646000LL;
    QTest::newRow("180 s") << "lengths/silence-180s.flac" << 7938000LL;
    QTest::newRow("180.5 s") << "lengths/silence-180.5s.flac" << 7960050LL;
}

// A long file's exact length is known at once, and bytes and seconds convert both ways.
void TestAudioDecoding::lengthComesFromHeader()
{
    QFETCH(QString, file);
    QFETCH(qint64, frames);
    ManualLibrary library;
    const audio::Handle stream = openFixture(file);
    QVERIFY(stream != 0);
    QCOMPARE(audio::lengthBytes(stream), frames * 4);
    QCOMPARE(audio::bytesToSeconds(stream, frames * 4), static_cast<double>(frames) / 44100.0);
    QCOMPARE(audio::secondsToBytes(stream, static_cast<double>(frames) / 44100.0), frames * 4);
    QCOMPARE(audio::secondsToBytes(stream, 90.5), 15964200LL);
}

// An MP3 whose header frame sits behind a large ID3v2 tag (cover art) still has its exact length.
void TestAudioDecoding::mp3LengthBehindLargeTag()
{
    QFile source(QString::fromStdString(fixture(QStringLiteral("tone-cbr.mp3"))));
    QVERIFY(source.open(QIODevice::ReadOnly));
    constexpr int kTagBytes = 200000;
    QByteArray tagged("ID3\x03\x00\x00", 6);
    for (const int shift : { 21, 14, 7, 0 })
        tagged.append(static_cast<char>((kTagBytes >> shift) & 0x7f));
    tagged.append(QByteArray(kTagBytes, '\0'));
    tagged.append(source.readAll());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cover.mp3"));
    QVERIFY(writeFile(file, tagged));

    ManualLibrary library;
    const audio::Handle stream = openFixture(file);
    QVERIFY(stream != 0);
    QCOMPARE(audio::lengthBytes(stream), 352800LL);
    audio::play(stream);
    QCOMPARE(renderToEnd(stream, 200000).size(), std::size_t { 88200 * 2 });
}

void TestAudioDecoding::badInputFailsOrEnds_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("mayOpen"); // true: may open, and then plays what it can and ends
    QTest::newRow("missing") << "bad/no-such-file.mp3" << false;
    QTest::newRow("folder") << "bad" << false;
    QTest::newRow("empty") << "bad/empty.mp3" << false;
    QTest::newRow("text named mp3") << "bad/text.mp3" << false;
    QTest::newRow("random bytes") << "bad/garbage.wma" << false;
    QTest::newRow("truncated flac") << "bad/truncated.flac" << true;
    QTest::newRow("truncated mp3") << "bad/truncated.mp3" << true;
    QTest::newRow("truncated ape") << "bad/truncated.ape" << true;
    QTest::newRow("corrupt middle") << "bad/corrupt-middle.flac" << true;
    QTest::newRow("truncated wav") << made(QStringLiteral("truncated.wav")) << true;
    QTest::newRow("wav without samples") << made(QStringLiteral("header-only.wav")) << false;
}

// A file that cannot be decoded fails to open; one that breaks off plays what it holds and ends,
// with the position at its stated end.
void TestAudioDecoding::badInputFailsOrEnds()
{
    QFETCH(QString, file);
    QFETCH(bool, mayOpen);
    ManualLibrary library;
    const audio::Handle stream = audio::openFile(pathOf(file));
    if (!mayOpen) {
        QCOMPARE(stream, 0u);
        return;
    }
    if (stream == 0)
        return;
    QVERIFY(audio::play(stream));
    renderToEnd(stream, 44100 * 30);
    QCOMPARE(audio::state(stream), audio::ActiveState::Stopped);
    QCOMPARE(audio::positionBytes(stream), audio::lengthBytes(stream));
}

void TestAudioDecoding::failedOpenSaysWhy_data()
{
    QTest::addColumn<QString>("file"); // empty: no file name at all
    QTest::addColumn<bool>("started");
    QTest::addColumn<int>("openFirst"); // streams of tone.wav opened before it
    QTest::addColumn<QString>("reason"); // what lastError() must hold

    const QString invalid = QStringLiteral("cannot open: Invalid data found when processing input");
    QTest::newRow("library not started")
        << "tone.wav" << false << 0 << "the audio library is not started";
    QTest::newRow("every stream in use")
        << "tone.wav" << true << 64 << "too many open streams: all 64 are in use";
    QTest::newRow("no file name") << "" << true << 0 << "no file name given";
    QTest::newRow("missing") << "bad/no-such-file.mp3" << true << 0
                             << "cannot open: No such file or directory";
    QTest::newRow("folder") << "bad" << true << 0 << "cannot open: Is a directory";
    QTest::newRow("empty") << "bad/empty.mp3" << true << 0 << invalid;
    QTest::newRow("text named mp3") << "bad/text.mp3" << true << 0 << invalid;
    QTest::newRow("random bytes") << "bad/garbage.wma" << true << 0 << invalid;
    QTest::newRow("unknown audio encoding") << made(QStringLiteral("unknown-encoding.wav")) << true
                                            << 0 << "no decoder for its audio encoding (unknown)";
    QTest::newRow("picture, no audio")
        << made(QStringLiteral("picture.bmp")) << true << 0 << "no audio stream in the file";
    QTest::newRow("wav without samples")
        << made(QStringLiteral("header-only.wav")) << true << 0 << "the file holds no audio";
}

// A file that does not open leaves the reason in lastError(): the library's own refusals and each
// way the decoders fail, in FFmpeg's words where FFmpeg gave an error code; a probe of a file
// turns it away for the same reason.
void TestAudioDecoding::failedOpenSaysWhy()
{
    QFETCH(QString, file);
    QFETCH(bool, started);
    QFETCH(int, openFirst);
    QFETCH(QString, reason);
    std::optional<ManualLibrary> library;
    if (started)
        library.emplace();
    for (int i = 0; i < openFirst; ++i)
        QVERIFY(openFixture(QStringLiteral("tone.wav")) != 0);
    // A failure of another kind first, so that a reason left over from it cannot pass.
    QVERIFY(!audio::init(audio::OutputKind::Manual, 1));
    QVERIFY(!audio::lastError().empty());

    const std::string path = file.isEmpty() ? std::string() : pathOf(file);
    QCOMPARE(audio::openFile(path), 0u);
    QCOMPARE(lastError(), reason);
    if (started && openFirst == 0) {
        QVERIFY(!audio::init(audio::OutputKind::Manual, 1));
        QVERIFY(!audio::probeFile(path));
        QCOMPARE(lastError(), reason);
    }
}

// init() says why it refuses to start, and a reason stays until the next failure.
void TestAudioDecoding::refusedInitSaysWhy()
{
    const QString badRate
        = QStringLiteral("unusable output rate 7999 Hz: it must lie within 8000..192000");
    QVERIFY(!audio::init(audio::OutputKind::Manual, 7999));
    QCOMPARE(lastError(), badRate);
    ManualLibrary library;
    QVERIFY(library.ok());
    QCOMPARE(lastError(), badRate);
    QVERIFY(!audio::init(audio::OutputKind::Manual, 44100));
    QCOMPARE(lastError(), QStringLiteral("the audio library is already started"));
}

void TestAudioDecoding::findsCompressedAudioInPcmWav_data()
{
    QTest::addColumn<QString>("payload"); // a fixture; a .dts file is made from tone.wav
    QTest::newRow("mp3") << "tone-cbr.mp3";
    QTest::newRow("dts") << "tone.dts";
}

// A WAV file that says 16-bit PCM but holds DTS (as ripped from DTS music CDs) or MP3 plays the
// tone it holds, not full-scale noise: opening looks far enough into the samples to tell, and a
// probe sees the same audio.
void TestAudioDecoding::findsCompressedAudioInPcmWav()
{
    QFETCH(QString, payload);
    QString source = QString::fromStdString(fixture(payload));
    if (payload.endsWith(QStringLiteral(".dts"))) {
        source = made(payload);
        if (!encodeDts(QString::fromStdString(fixture(QStringLiteral("tone.wav"))), source))
            QSKIP("needs the ffmpeg program with its DTS encoder");
    }
    QByteArray samples = readFile(source);
    samples.truncate(samples.size() / 4 * 4);
    const QString wav = made(QFileInfo(source).completeBaseName() + QStringLiteral("-as-pcm.wav"));
    QVERIFY(writeFile(wav, riffWave(stereoFormat(16), samples)));

    ManualLibrary library;
    const audio::Handle stream = openFixture(wav);
    QVERIFY(stream != 0);
    const auto measure = audio::probeFile(wav.toStdString());
    QVERIFY(measure);
    QCOMPARE(measure->lengthBytes, audio::lengthBytes(stream));
    QVERIFY(audio::play(stream));
    const std::vector<float> played = renderFrames(44100);
    QVERIFY2(toneLevelDb(played, 0, 440.0, 44100) > -12.0, "left is not the 440 Hz tone");
    QVERIFY2(toneLevelDb(played, 1, 660.0, 44100) > -12.0, "right is not the 660 Hz tone");
}

void TestAudioDecoding::opensAnyFileName_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name"); // empty: open the fixture where it is
    QTest::newRow("chinese and blank") << "names/歌曲 测试.mp3" << QString();
    QTest::newRow("equals sign") << "names/a=b.wav" << QString();
    QTest::newRow("upper case") << "names/SONG.FLAC" << QString();
    QTest::newRow("mixed case") << "names/song.Mp3" << QString();
    // FFmpeg would take these for protocols if the path did not reach it as a file name.
    QTest::newRow("protocol-like") << "tone.wav"
                                   << "concat:tone.wav";
    QTest::newRow("url-like") << "tone.flac"
                              << "http:tone.flac";
}

// Paths reach FFmpeg whole, as file names, whatever characters they hold.
void TestAudioDecoding::opensAnyFileName()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    ManualLibrary library;
    std::string path = fixture(source);
    QTemporaryDir dir;
    if (!name.isEmpty()) {
        QVERIFY(QFile::copy(QString::fromStdString(path), dir.filePath(name)));
        // Relative to the working folder, as a protocol prefix would be.
        QVERIFY(QDir::setCurrent(dir.path()));
        path = name.toStdString();
    }
    const audio::Handle stream = audio::openFile(path);
    QVERIFY2(stream != 0, audio::lastError().c_str());
    QCOMPARE(audio::lengthBytes(stream), 352800LL);
}

QTEST_APPLESS_MAIN(TestAudioDecoding)
#include "tst_audiodecoding.moc"
