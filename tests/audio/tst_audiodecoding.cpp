#include "audio/audiolibrary.h"
#include "audiotesthelpers.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace audiotest;

// Opening and decoding files of every kind: lengths, decoded samples, bad input, file names.
class TestAudioDecoding : public QObject {
    Q_OBJECT

private slots:
    void decodesEveryKind_data();
    void decodesEveryKind();
    void lengthComesFromHeader_data();
    void lengthComesFromHeader();
    void mp3LengthBehindLargeTag();
    void badInputFailsOrEnds_data();
    void badInputFailsOrEnds();
    void opensAnyFileName_data();
    void opensAnyFileName();
};

void TestAudioDecoding::decodesEveryKind_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("channels");
    QTest::addColumn<qint64>("lengthBytes");
    QTest::addColumn<qint64>("lengthToleranceBytes");
    QTest::addColumn<qint64>("playedFrames"); // at the 44100 Hz output
    QTest::addColumn<qint64>("playedToleranceFrames");
    QTest::addColumn<bool>("bitExact"); // sample for sample the source, tone.wav

    // 2 s of 44100 Hz stereo is 352800 bytes and 88200 frames.
    QTest::newRow("wav 16-bit") << "tone.wav" << 2 << 352800LL << 0LL << 88200LL << 0LL << true;
    QTest::newRow("wav 8-bit") << "tone-u8.wav" << 2 << 352800LL << 0LL << 88200LL << 0LL << false;
    QTest::newRow("wav mono 22050")
        << "tone-mono-22050.wav" << 1 << 88200LL << 0LL << 88200LL << 4LL << false;
    QTest::newRow("wav 48000") << "tone-48000.wav" << 2 << 384000LL << 0LL << 88200LL << 4LL
                               << false;
    QTest::newRow("flac 16-bit") << "tone.flac" << 2 << 352800LL << 0LL << 88200LL << 0LL << true;
    QTest::newRow("flac 24-bit") << "tone-24bit.flac" << 2 << 352800LL << 0LL << 88200LL << 0LL
                                 << true;
    QTest::newRow("ape") << "tone.ape" << 2 << 352800LL << 0LL << 88200LL << 0LL << true;
    QTest::newRow("ape extra high")
        << "tone-extra-high.ape" << 2 << 352800LL << 0LL << 88200LL << 0LL << true;
    // A LAME header states the exact count, which FFmpeg's gapless trimming plays.
    QTest::newRow("mp3 cbr") << "tone-cbr.mp3" << 2 << 352800LL << 0LL << 88200LL << 0LL << false;
    QTest::newRow("mp3 vbr") << "tone-vbr.mp3" << 2 << 352800LL << 0LL << 88200LL << 0LL << false;
    // Without a header the length is an estimate and the encoder delay plays.
    QTest::newRow("mp3 no header")
        << "tone-notag.mp3" << 2 << 359424LL << 3600LL << 89856LL << 0LL << false;
    QTest::newRow("wma") << "tone.wma" << 2 << 352800LL << 10000LL << 88064LL << 0LL << false;
    QTest::newRow("wma 48000") << "tone-48k.wma" << 2 << 384000LL << 10000LL << 86553LL << 4LL
                               << false;
}

// Each kind opens, states its length in bytes at its own rate and channel count, and plays the
// number of samples it holds; the lossless kinds play their source exactly.
void TestAudioDecoding::decodesEveryKind()
{
    QFETCH(QString, file);
    QFETCH(int, channels);
    QFETCH(qint64, lengthBytes);
    QFETCH(qint64, lengthToleranceBytes);
    QFETCH(qint64, playedFrames);
    QFETCH(qint64, playedToleranceFrames);
    QFETCH(bool, bitExact);

    ManualLibrary library;
    QVERIFY(library.ok());
    const audio::Handle stream = audio::openFile(fixture(file));
    QVERIFY(stream > 44);
    QVERIFY(qAbs(audio::lengthBytes(stream) - lengthBytes) <= lengthToleranceBytes);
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
    const audio::Handle stream = audio::openFile(fixture(file));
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
    QFile file(dir.filePath(QStringLiteral("cover.mp3")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(tagged);
    file.close();

    ManualLibrary library;
    const audio::Handle stream = audio::openFile(file.fileName().toStdString());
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
}

// A file that cannot be decoded fails to open; one that breaks off plays what it holds and ends,
// with the position at its stated end.
void TestAudioDecoding::badInputFailsOrEnds()
{
    QFETCH(QString, file);
    QFETCH(bool, mayOpen);
    ManualLibrary library;
    const audio::Handle stream = audio::openFile(fixture(file));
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
    QVERIFY(stream != 0);
    QCOMPARE(audio::lengthBytes(stream), 352800LL);
}

QTEST_APPLESS_MAIN(TestAudioDecoding)
#include "tst_audiodecoding.moc"
