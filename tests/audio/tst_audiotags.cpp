/*
 * Tests the audio library's tag reading with FFmpeg's back end registered for the whole run.
 * readsTags reads fixtures of several containers and tag kinds and compares title, artist and
 * album as UTF-8. unreadableFilesHaveNone passes paths that cannot be read and expects no result
 * at all. latin1BecomesUtf8 feeds raw bytes to utf8OrLatin1 and checks that valid UTF-8 is kept
 * and anything else is read as Latin-1.
 */
#include "audio/audiolibrary.h"
#include "audio/ffmpeg/ffmpegbackend.h"
#include "audio/tagtext.h"
#include "audiotesthelpers.h"

#include <QTest>

using namespace audiotest;
using namespace Qt::StringLiterals;

class TestAudioTags : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsTags_data();
    void readsTags();
    void unreadableFilesHaveNone_data();
    void unreadableFilesHaveNone();
    void latin1BecomesUtf8_data();
    void latin1BecomesUtf8();
};

// Runs once before every slot, so each readTags call below goes through FFmpeg's back end.
void TestAudioTags::initTestCase() { audio::setDecoderBackend(audio::ffmpegDecoderBackend()); }

void TestAudioTags::readsTags_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("album");
    QTest::newRow("ID3v2, Chinese and accents")
        << "tags/tagged.mp3" << u"夜曲 Nocturne"_s << u"Ana Ñúñez"_s << u"Ünïcode Album"_s;
    QTest::newRow("ID3v1 only, Latin-1") << "tags/id3v1.mp3" << u"Café Title"_s << "Old Artist"
                                         << "Old Album";
    QTest::newRow("Vorbis comments in any letter case") << "tags/tagged.flac"
                                                        << "Flac Title"
                                                        << "Flac Artist"
                                                        << "Flac Album";
    QTest::newRow("ASF") << "tags/tagged.wma"
                         << "Wma Title"
                         << "Wma Artist"
                         << "Wma Album";
    QTest::newRow("WAV INFO, no album") << "tags/tagged.wav"
                                        << "Wav Title"
                                        << "Wav Artist"
                                        << "";
    QTest::newRow("untagged") << "tone-notag.mp3"
                              << ""
                              << ""
                              << "";
    // An untagged file whose path holds non-ASCII characters must still open, giving three empty
    // fields.
    QTest::newRow("Chinese file name") << u"names/歌曲 测试.mp3"_s << ""
                                       << ""
                                       << "";
}

// A file's title, artist and album come from its tags in UTF-8, whatever the container and the
// encoding the tag was written in; what is not tagged is empty.
void TestAudioTags::readsTags()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(QString, album);
    const auto tags = audio::readTags(fixture(file));
    // A readable but untagged file still gives a value, only with empty fields, unlike the
    // unreadable files below.
    QVERIFY(tags);
    QCOMPARE(QString::fromStdString(tags->title), title);
    QCOMPARE(QString::fromStdString(tags->artist), artist);
    QCOMPARE(QString::fromStdString(tags->album), album);
}

void TestAudioTags::unreadableFilesHaveNone_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("missing") << "bad/no-such-file.mp3";
    QTest::newRow("text named .mp3") << "bad/text.mp3";
    QTest::newRow("folder") << "tags";
    QTest::newRow("no file name") << "";
}

// A file that cannot be read has no tags rather than empty ones, and nothing crashes.
void TestAudioTags::unreadableFilesHaveNone()
{
    QFETCH(QString, file);
    // An empty name goes through as an empty path rather than through fixture, which would point
    // at the fixture folder.
    QVERIFY(!audio::readTags(file.isEmpty() ? std::string() : fixture(file)));
}

void TestAudioTags::latin1BecomesUtf8_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ASCII") << QByteArray("abc") << u"abc"_s;
    QTest::newRow("valid UTF-8 stays") << QByteArray("caf\xc3\xa9") << u"café"_s;
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9") << u"café"_s;
    // The last two bytes start a three-byte sequence that never ends, so the whole text is read as
    // Latin-1: a, å, ¤.
    QTest::newRow("cut UTF-8 sequence") << QByteArray("a\xe5\xa4") << u"aå¤"_s;
    // An overlong encoding is not valid UTF-8, so each byte becomes its own Latin-1 character.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << u"À¯"_s;
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << u"í\u00a0\u0080"_s;
}

// Tag text that is not valid UTF-8 is read as Latin-1, so that what goes on is always UTF-8.
void TestAudioTags::latin1BecomesUtf8()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    const std::string converted = audio::utf8OrLatin1(text.toStdString());
    QCOMPARE(QString::fromStdString(converted), expected);
    // Qt replaces invalid UTF-8 when decoding, so an unchanged round trip shows the converted
    // bytes are valid UTF-8.
    QCOMPARE(QString::fromStdString(converted).toStdString(), converted);
}

QTEST_GUILESS_MAIN(TestAudioTags)
#include "tst_audiotags.moc"
