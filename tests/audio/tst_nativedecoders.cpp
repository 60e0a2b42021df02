#include "audio/ffmpeg/ffmpegbackend.h"
#include "audio/native/nativefiles.h"
#include "audio/radixfft.h"
#include "audiotesthelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>

using namespace audiotest;
using namespace Qt::StringLiterals;

namespace {

// Everything a decoder yields from the given frame on, at 44100 Hz.
std::vector<float> decodeAll(audio::Decoder& decoder, std::int64_t from)
{
    if (from > 0)
        decoder.seek(from);
    std::vector<float> out;
    while (decoder.decodeNext(out)) { }
    return out;
}

// A fixture, or a file made for the run (an absolute path).
std::string pathOf(const QString& file)
{
    return QDir::isAbsolutePath(file) ? file.toStdString() : fixture(file);
}

audio::NativeFile::Kind kindOf(const QString& file)
{
    std::string reason;
    const auto opened = audio::SourceFile::open(pathOf(file), reason);
    return opened ? audio::sniffNativeFile(*opened).kind : audio::NativeFile::Kind::Other;
}

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xffu);
    return bytes;
}

QByteArray be32(quint32 value, int bitsPerByte = 8)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[3 - i] = static_cast<char>((value >> (bitsPerByte * i)) & ((1u << bitsPerByte) - 1u));
    return bytes;
}

// The fixture's bytes with a title tag of the given text put in the way of its kind: a LIST INFO
// chunk after a WAV file's chunks, a Vorbis comment block first after a FLAC file's STREAMINFO,
// an ID3v2.3 tag before an MP3 file's frames, or an ID3v1 tag after them.
QByteArray withTitle(const QByteArray& file, const QByteArray& kind, const QByteArray& title)
{
    if (kind == "wav") {
        QByteArray text = title + '\0';
        if (text.size() % 2)
            text.append('\0');
        const QByteArray info
            = QByteArray("INFO") + "INAM" + le32(quint32(title.size() + 1)) + text;
        QByteArray tagged = file + "LIST" + le32(quint32(info.size())) + info;
        tagged.replace(4, 4, le32(quint32(tagged.size() - 8)));
        return tagged;
    }
    if (kind == "flac") {
        const QByteArray comment = QByteArray("TITLE=") + title;
        const QByteArray block
            = le32(6) + "Lurimo" + le32(1) + le32(quint32(comment.size())) + comment;
        QByteArray tagged = file;
        const bool streamInfoLast = (tagged[4] & 0x80) != 0;
        tagged[4] = static_cast<char>(tagged[4] & 0x7f);
        const QByteArray header = QByteArray(1, static_cast<char>(streamInfoLast ? 0x84 : 0x04))
            + be32(quint32(block.size())).mid(1);
        return tagged.insert(4 + 4 + 34, header + block);
    }
    if (kind == "id3v2") {
        const QByteArray frame = QByteArray("TIT2") + be32(quint32(title.size() + 1))
            + QByteArray(2, '\0') + '\0' + title;
        return QByteArray("ID3\x03\x00\x00", 6) + be32(quint32(frame.size()), 7) + frame + file;
    }
    QByteArray field = title.left(30);
    field.append(QByteArray(30 - field.size(), '\0'));
    return file + "TAG" + field + QByteArray(30, '\0') + QByteArray(30, '\0') + "1999"
        + QByteArray(30, '\0') + QByteArray(1, '\xff');
}

} // namespace

// The library's own decoders of FLAC, MP3 and WAV against FFmpeg's back end, which decoded every
// kind before them and still decodes the others: the same files taken, the same measures, the
// same samples where the kind is lossless, the same tags; and the FFT against FFmpeg's.
class TestNativeDecoders : public QObject {
    Q_OBJECT

    QTemporaryDir m_made;

    // frames behind an ID3v2 tag and zero bytes that the tag does not count
    QString padded(const QString& name) const { return m_made.filePath(u"padded-"_s + name); }

private slots:
    void initTestCase();
    void takesTheCommonKinds_data();
    void takesTheCommonKinds();
    void decodesAsFfmpeg_data();
    void decodesAsFfmpeg();
    void tagsAsFfmpeg_data();
    void tagsAsFfmpeg();
    void tagBlanksTrimmedAsFfmpeg_data();
    void tagBlanksTrimmedAsFfmpeg();
    void fftAsFfmpeg();
};

void TestNativeDecoders::initTestCase()
{
    QVERIFY(m_made.isValid());
    QByteArray tag("ID3\x03\x00\x00\x00\x00\x00\x10", 10);
    tag.append(16 + 300, '\0');
    for (const QString& name : { u"tone-cbr.mp3"_s, u"tone-notag.mp3"_s })
        QVERIFY(writeFile(padded(name), tag + readFile(QString::fromStdString(fixture(name)))));
}

void TestNativeDecoders::takesTheCommonKinds_data()
{
    using Kind = audio::NativeFile::Kind;
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("kind");
    QTest::newRow("wav") << "tone.wav" << int(Kind::Wav);
    QTest::newRow("wav 8-bit") << "tone-u8.wav" << int(Kind::Wav);
    QTest::newRow("wav mono 22050") << "tone-mono-22050.wav" << int(Kind::Wav);
    QTest::newRow("flac") << "tone.flac" << int(Kind::Flac);
    QTest::newRow("flac truncated") << "bad/truncated.flac" << int(Kind::Flac);
    QTest::newRow("mp3 with LAME tag") << "tone-cbr.mp3" << int(Kind::Mp3);
    QTest::newRow("mp3 without tag") << "tone-notag.mp3" << int(Kind::Mp3);
    QTest::newRow("mp3 behind ID3v2") << "tags/tagged.mp3" << int(Kind::Mp3);
    QTest::newRow("mp3 behind ID3v2 and zeros") << padded(u"tone-notag.mp3"_s) << int(Kind::Mp3);
    QTest::newRow("wma") << "tone.wma" << int(Kind::Other);
    QTest::newRow("ape") << "tone.ape" << int(Kind::Other);
    QTest::newRow("ogg") << "tone.ogg" << int(Kind::Other);
    QTest::newRow("text named mp3") << "bad/text.mp3" << int(Kind::Other);
    QTest::newRow("empty") << "bad/empty.mp3" << int(Kind::Other);
    QTest::newRow("random bytes") << "bad/garbage.wma" << int(Kind::Other);
}

// Files are told apart by their content; what the library's decoders do not take goes to FFmpeg.
void TestNativeDecoders::takesTheCommonKinds()
{
    QFETCH(QString, file);
    QFETCH(int, kind);
    QCOMPARE(int(kindOf(file)), kind);
}

void TestNativeDecoders::decodesAsFfmpeg_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("sameSamples"); // lossless at the output rate
    QTest::addColumn<int>("slackFrames"); // in the decoded length; -1: damaged, not compared
    QTest::addColumn<bool>("resampled");
    QTest::newRow("wav 16-bit") << "tone.wav" << true << 0 << false;
    QTest::newRow("wav 8-bit") << "tone-u8.wav" << true << 0 << false;
    QTest::newRow("wav mono 22050") << "tone-mono-22050.wav" << false << 2 << true;
    QTest::newRow("wav 48000") << "tone-48000.wav" << false << 2 << true;
    QTest::newRow("wav with tags, mono 22050") << "tags/tagged.wav" << false << 2 << true;
    QTest::newRow("flac 16-bit") << "tone.flac" << true << 0 << false;
    QTest::newRow("flac 24-bit") << "tone-24bit.flac" << true << 0 << false;
    QTest::newRow("flac chirp") << "chirp.flac" << true << 0 << false;
    QTest::newRow("flac 60 s") << "lengths/silence-60s.flac" << true << 0 << false;
    QTest::newRow("flac truncated") << "bad/truncated.flac" << false << -1 << false;
    QTest::newRow("flac spliced tail")
        << "reliability/flac-spliced-tail.flac" << false << -1 << false;
    QTest::newRow("mp3 cbr") << "tone-cbr.mp3" << false << 0 << false;
    QTest::newRow("mp3 vbr") << "tone-vbr.mp3" << false << 0 << false;
    QTest::newRow("mp3 no header") << "tone-notag.mp3" << false << 0 << false;
    QTest::newRow("mp3 Info, no padding")
        << "lengths/tone-2s-info-nopadding.mp3" << false << 0 << false;
    QTest::newRow("mp3 vbr, no header")
        << "lengths/tone-7s-vbr-noheader.mp3" << false << 0 << false;
    QTest::newRow("mp3 truncated") << "bad/truncated.mp3" << false << 0 << false;
    QTest::newRow("mp3 behind ID3v2 and zeros")
        << padded(u"tone-notag.mp3"_s) << false << 0 << false;
    // The LAME header frame is not where FFmpeg looks for one: it plays as a frame of audio.
    QTest::newRow("mp3 with header frame behind zeros")
        << padded(u"tone-cbr.mp3"_s) << false << 0 << false;
}

// Each file the library's decoders take is measured as FFmpeg measures it and yields as many
// frames; a lossless one at the output rate yields the very samples, also after a seek. A seek
// lands where decoding from the start gets to, to the sample (MP3's bit reservoir rebuilt).
void TestNativeDecoders::decodesAsFfmpeg()
{
    QFETCH(QString, file);
    QFETCH(bool, sameSamples);
    QFETCH(int, slackFrames);
    QFETCH(bool, resampled);
    QVERIFY(kindOf(file) != audio::NativeFile::Kind::Other);
    const std::string path = pathOf(file);
    audio::DecoderBackend& ffmpeg = audio::ffmpegDecoderBackend();
    std::string reason;
    const auto expected = ffmpeg.measure(path, reason);
    const auto measured = playerBackend().measure(path, reason);
    QVERIFY(expected && measured);
    QCOMPARE(measured->lengthBytes, expected->lengthBytes);
    QCOMPARE(measured->sampleRate, expected->sampleRate);
    QCOMPARE(measured->channelCount, expected->channelCount);

    const auto reference = ffmpeg.open(path, 44100);
    const auto native = playerBackend().open(path, 44100);
    QVERIFY(reference && native);
    QCOMPARE(native->lengthFrames(), reference->lengthFrames());
    const std::vector<float> theirs = decodeAll(*reference, 0);
    const std::vector<float> ours = decodeAll(*native, 0);
    if (slackFrames >= 0) {
        const auto difference = static_cast<long>(ours.size() / 2 - theirs.size() / 2);
        QVERIFY2(std::abs(difference) <= slackFrames, qPrintable(QString::number(difference)));
    }
    const std::int64_t middle = native->lengthFrames() / 2 + 77;
    const std::vector<float> afterSeek = decodeAll(*native, middle);
    if (sameSamples) {
        QVERIFY(ours == theirs);
        QVERIFY(afterSeek == decodeAll(*reference, middle));
    }
    if (!resampled && slackFrames >= 0) {
        const auto from = static_cast<std::size_t>(middle * 2);
        QCOMPARE(afterSeek.size(), ours.size() - from);
        float worst = 0.0f;
        for (std::size_t i = 0; i < afterSeek.size(); ++i)
            worst = std::max(worst, std::abs(afterSeek[i] - ours[from + i]));
        QVERIFY2(worst < 1e-6f, qPrintable(QString::number(worst)));
    }
}

void TestNativeDecoders::tagsAsFfmpeg_data()
{
    QTest::addColumn<QString>("file");
    for (const QString& file : { u"tags/tagged.mp3"_s, u"tags/id3v1.mp3"_s, u"tags/tagged.flac"_s,
             u"tags/tagged.wav"_s, u"tone-notag.mp3"_s, u"tone.flac"_s, u"tone.wav"_s })
        QTest::newRow(qPrintable(file)) << file;
}

// Title, artist and album read without FFmpeg say what FFmpeg's tag reading says.
void TestNativeDecoders::tagsAsFfmpeg()
{
    QFETCH(QString, file);
    const auto expected = audio::ffmpegDecoderBackend().readTags(fixture(file));
    const auto read = playerBackend().readTags(fixture(file));
    QVERIFY(expected && read);
    QCOMPARE(QString::fromStdString(read->title), QString::fromStdString(expected->title));
    QCOMPARE(QString::fromStdString(read->artist), QString::fromStdString(expected->artist));
    QCOMPARE(QString::fromStdString(read->album), QString::fromStdString(expected->album));
}

void TestNativeDecoders::tagBlanksTrimmedAsFfmpeg_data()
{
    QTest::addColumn<QString>("file");
    const QByteArray title = "\n \t Padded Title \r\n";
    const struct {
        const char* kind;
        QString fixture;
    } made[] = { { "wav", u"tone.wav"_s }, { "flac", u"tone.flac"_s },
        { "id3v2", u"tone-notag.mp3"_s }, { "id3v1", u"tone-notag.mp3"_s } };
    for (const auto& one : made) {
        const QString path = m_made.filePath(
            u"title-"_s + QString::fromLatin1(one.kind) + u"."_s + QFileInfo(one.fixture).suffix());
        QVERIFY(writeFile(path,
            withTitle(readFile(QString::fromStdString(fixture(one.fixture))), one.kind, title)));
        QTest::newRow(one.kind) << path;
    }
}

// A title stored with blanks, tabs and line breaks around it reads without them, as FFmpeg's tag
// reading gives it, whichever kind of tag holds it.
void TestNativeDecoders::tagBlanksTrimmedAsFfmpeg()
{
    QFETCH(QString, file);
    QVERIFY(kindOf(file) != audio::NativeFile::Kind::Other);
    const auto expected = audio::ffmpegDecoderBackend().readTags(file.toStdString());
    const auto read = playerBackend().readTags(file.toStdString());
    QVERIFY(expected && read);
    QCOMPARE(QString::fromStdString(expected->title), u"Padded Title"_s);
    QCOMPARE(QString::fromStdString(read->title), u"Padded Title"_s);
}

// The visualization's 1024-point transform gives FFmpeg's bins to float precision, for a tone and
// for noise; sizes that are no power of two are refused.
void TestNativeDecoders::fftAsFfmpeg()
{
    constexpr std::size_t kSize = 1024;
    const auto ours = audio::createRadixFft(kSize);
    const auto theirs = audio::ffmpegDecoderBackend().createRealFft(kSize);
    QVERIFY(ours && theirs);
    QVERIFY(!audio::createRadixFft(1000));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> tone(kSize);
    std::vector<float> noisy(kSize);
    for (std::size_t i = 0; i < kSize; ++i) {
        tone[i] = static_cast<float>(
            0.5 * std::sin(2.0 * M_PI * 37.3 * static_cast<double>(i) / kSize));
        noisy[i] = noise(random);
    }
    for (const std::vector<float>& samples : { tone, noisy }) {
        std::vector<std::complex<float>> a(kSize / 2 + 1);
        std::vector<std::complex<float>> b(kSize / 2 + 1);
        ours->transform(samples, a);
        theirs->transform(samples, b);
        for (std::size_t k = 0; k < kSize / 2; ++k)
            QVERIFY2(std::abs(a[k] - b[k]) < 1e-3f, qPrintable(QString::number(k)));
        // The Nyquist bin is real; FFmpeg leaves no meaningful imaginary part in it.
        QVERIFY(std::abs(a.back().real() - b.back().real()) < 1e-3f);
        QCOMPARE(a.back().imag(), 0.0f);
    }
}

QTEST_APPLESS_MAIN(TestNativeDecoders)
#include "tst_nativedecoders.moc"
