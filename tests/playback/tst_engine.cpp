#include "playback/engine.h"
#include "playback/equalizer.h"
#include "playerbackend.h"
#include "settings/settingsfile.h"
#include "testsupport.h"

#include <QLocale>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QString fixture(const QString& relative) { return testsupport::fixturePath(relative); }

// Why the audio library refused the last file, for the message of a check that expected it to open.
const char* whyNotOpened() { return audio::lastError().c_str(); }

} // namespace

class TestEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void fileKind_data();
    void fileKind();
    void timeText_data();
    void timeText();
    void lengthText_data();
    void lengthText();
    void rowLengthIsThePlayingLength_data();
    void rowLengthIsThePlayingLength();
    void volumeText_data();
    void volumeText();
    void noStream();
    void openingReleasesTheOldStream();
    void startPauseResumeSeek();
    void initFallsBackToSilence_data();
    void initFallsBackToSilence();

private:
    testsupport::DataFolder m_folder;
};

void TestEngine::initTestCase()
{
    testsupport::usePlayerBackend();
    QVERIFY(audio::init(audio::OutputKind::Manual, 44100));
}

void TestEngine::cleanupTestCase() { FreeAudio(); }

void TestEngine::cleanup() { StopStream(CurrentStream); }

void TestEngine::fileKind_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    QTest::newRow("mp3") << u"/m/song.mp3"_s << 1;
    QTest::newRow("mixed case") << u"/m/song.Mp3"_s << 1;
    QTest::newRow("wma") << u"a.WMA"_s << 2;
    QTest::newRow("ape") << u"a.ape"_s << 3;
    QTest::newRow("flac upper") << u"/m/SONG.FLAC"_s << 4;
    QTest::newRow("wav") << u"/m/a=b.wav"_s << 5;
    QTest::newRow("ogg") << u"/m/song.ogg"_s << 0;
    QTest::newRow("no dot") << u"/m/song"_s << 0;
    QTest::newRow("dot in a folder") << u"/m/dir.mp3/song"_s << 0;
    QTest::newRow("longer extension") << u"/m/song.mp3x"_s << 0;
    QTest::newRow("backslash is no separator") << u"/m/a.mp3\\b"_s << 0;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("only an extension") << u".flac"_s << 4;
    QTest::newRow("non-ASCII letters stay") << u"/m/a.mp\u0131"_s << 0;
}

void TestEngine::fileKind()
{
    // The kind comes from the extension after the last "." of the file name, letters compared
    // without regard to case.
    QFETCH(QString, path);
    QFETCH(int, kind);
    QCOMPARE(FileKind(path), kind);
}

void TestEngine::timeText_data()
{
    QTest::addColumn<float>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0f << u"00:00"_s;
    QTest::newRow("9.9 s") << 9.9f << u"00:09"_s;
    QTest::newRow("61 s") << 61.0f << u"01:01"_s;
    QTest::newRow("3599 s") << 3599.0f << u"59:59"_s;
    QTest::newRow("3600 s") << 3600.0f << u"60:00"_s;
    QTest::newRow("7500 s") << 7500.0f << u"125:00"_s;
    QTest::newRow("error value") << -1.0f << u"00:-1"_s;
    QTest::newRow("-61 s") << -61.0f << u"-1:-1"_s;
}

void TestEngine::timeText()
{
    // Minutes and seconds, each at least two characters, the seconds truncated toward zero.
    QFETCH(float, seconds);
    QFETCH(QString, text);
    QCOMPARE(timeTextOf(seconds), text);
}

void TestEngine::lengthText_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::newRow("exactly 60 s") << u"lengths/silence-60s.flac"_s << u"00:59"_s;
    QTest::newRow("exactly 180 s") << u"lengths/silence-180s.flac"_s << u"03:00"_s;
    QTest::newRow("180.5 s") << u"lengths/silence-180.5s.flac"_s << u"03:00"_s;
}

void TestEngine::lengthText()
{
    // The length text measures to the last byte in single precision: 60 s stays below a minute
    // while 180 s rounds up to three.
    QFETCH(QString, file);
    QFETCH(QString, text);
    QVERIFY2(OpenStream(CurrentStream, fixture(file)), whyNotOpened());
    QCOMPARE(TimeText(CurrentStream, StreamTime::Length), text);
    QCOMPARE(TimeText(CurrentStream, StreamTime::Position), u"00:00"_s);
}

void TestEngine::rowLengthIsThePlayingLength_data()
{
    QTest::addColumn<QString>("file");
    const QStringList files { u"tone.wav"_s, u"tone-mono-22050.wav"_s, u"tone-48000.wav"_s,
        u"tone.flac"_s, u"tone-24bit.flac"_s, u"tone.ape"_s, u"tone-cbr.mp3"_s, u"tone-vbr.mp3"_s,
        u"tone-notag.mp3"_s, u"tone.wma"_s, u"tone-48k.wma"_s, u"lengths/silence-60s.flac"_s,
        u"lengths/silence-180s.flac"_s, u"lengths/silence-180.5s.flac"_s,
        u"lengths/tone-7s-mono.wma"_s, u"lengths/tone-7s-vbr-noheader.mp3"_s, u"names/song.Mp3"_s };
    for (const QString& file : files)
        QTest::newRow(qPrintable(file)) << file;
    QTest::newRow("not one of the kinds") << u"tone.ogg"_s;
    QTest::newRow("garbage") << u"bad/garbage.wma"_s;
}

void TestEngine::rowLengthIsThePlayingLength()
{
    // The length text of a row, measured without a stream, is the length label of the file when
    // it plays; a file that does not open has neither.
    QFETCH(QString, file);
    const std::optional<QString> measured = ProbeLengthText(fixture(file));
    const bool opens = OpenStream(CurrentStream, fixture(file));
    QCOMPARE(measured.has_value(), opens);
    if (opens)
        QCOMPARE(*measured, TimeText(CurrentStream, StreamTime::Length));
}

void TestEngine::volumeText_data()
{
    QTest::addColumn<float>("volume");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("full") << 1.0f << u"C"_s << u"100"_s;
    QTest::newRow("half") << 0.5f << u"C"_s << u"50"_s;
    QTest::newRow("0.07") << 0.07f << u"C"_s << u"07"_s;
    QTest::newRow("0.05") << 0.05f << u"C"_s << u"05"_s;
    QTest::newRow("silent") << 0.0f << u"C"_s << u"00"_s;
    QTest::newRow("comma separator stays") << 0.5f << u"de_DE"_s << u"0,50"_s;
}

void TestEngine::volumeText()
{
    // The volume hint shows the volume read back from the stream as two decimals with "0." dropped.
    QFETCH(float, volume);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(locale));
    QVERIFY2(OpenStream(CurrentStream, fixture(u"tone.wav"_s)), whyNotOpened());
    const QString shown = SetStreamVolume(CurrentStream, volume);
    QLocale::setDefault(QLocale::c());
    QCOMPARE(shown, text);
    QCOMPARE(audio::volume(CurrentStream).value_or(-1.0f), volume);
}

void TestEngine::noStream()
{
    // Without a stream every query gives the library's error values and nothing else happens.
    audio::Handle none = 0;
    QCOMPARE(StreamSeconds(none, StreamTime::Length), -1.0);
    QCOMPARE(StreamSeconds(none, StreamTime::Position), -1.0);
    QCOMPARE(TimeText(none, StreamTime::Length), u"00:-1"_s);
    QCOMPARE(TimeText(none, StreamTime::Position), u"00:-1"_s);
    SeekStream(none, 1000);
    PauseStream(none);
    SetStreamLoop(none, true);
    QCOMPARE(SetStreamVolume(none, 0.5f), u"50"_s);
    StopStream(none);
    StopStream(none);
    QCOMPARE(none, audio::Handle(0));
}

void TestEngine::openingReleasesTheOldStream()
{
    // Opening into the variable releases what it held, also when the new file is not opened; UTF-8
    // names open whole.
    QVERIFY2(OpenStream(CurrentStream, fixture(u"names/歌曲 测试.mp3"_s)), whyNotOpened());
    const audio::Handle first = CurrentStream;
    QVERIFY(first > 44);
    QVERIFY(!OpenStream(CurrentStream, fixture(u"tone.ogg"_s)));
    QCOMPARE(CurrentStream, audio::Handle(0));
    QCOMPARE(audio::lengthBytes(first), std::int64_t(-1));
    QVERIFY(!OpenStream(CurrentStream, fixture(u"bad/text.mp3"_s)));
    QVERIFY(!OpenStream(CurrentStream, fixture(u"no-such-file.flac"_s)));
    QCOMPARE(CurrentStream, audio::Handle(0));
}

void TestEngine::startPauseResumeSeek()
{
    // A started stream plays from its start; pausing keeps the position, an empty path resumes, and
    // a seek to 90500 ms sets the position to 90.5 s.
    SettingsFile settings(SettingsFile::pathIn(m_folder.root()));
    Equalizer equalizer(settings);
    StartStream(CurrentStream, fixture(u"lengths/silence-180s.flac"_s), equalizer);
    QVERIFY2(CurrentStream != 0, whyNotOpened());
    QCOMPARE(audio::state(CurrentStream), audio::ActiveState::Playing);
    std::vector<float> block(2 * 4410);
    audio::render(block);
    QCOMPARE(StreamSeconds(CurrentStream, StreamTime::Position), 0.1);

    PauseStream(CurrentStream);
    audio::render(block);
    QCOMPARE(audio::state(CurrentStream), audio::ActiveState::Paused);
    QCOMPARE(TimeText(CurrentStream, StreamTime::Position), u"00:00"_s);
    QCOMPARE(StreamSeconds(CurrentStream, StreamTime::Position), 0.1);
    StartStream(CurrentStream, QString(), equalizer);
    QCOMPARE(audio::state(CurrentStream), audio::ActiveState::Playing);

    SeekStream(CurrentStream, 90500);
    QCOMPARE(StreamSeconds(CurrentStream, StreamTime::Position), 90.5);
    QCOMPARE(TimeText(CurrentStream, StreamTime::Position), u"01:30"_s);
    QCOMPARE(equalizer.EqEffect(), audio::Handle(0)); // the equalizer is off

    StopStream(CurrentStream);
    QCOMPARE(CurrentStream, audio::Handle(0));
}

void TestEngine::initFallsBackToSilence_data()
{
    QTest::addColumn<QByteArray>("driver");
    QTest::addColumn<AudioOutput>("output");
    QTest::newRow("dummy device") << QByteArray("dummy") << AudioOutput::Device;
    QTest::newRow("no usable device") << QByteArray("no-such-driver") << AudioOutput::Silent;
}

void TestEngine::initFallsBackToSilence()
{
    // When no device can be opened the library still starts, on a silent output that keeps time,
    // and says so; streams then play as usual.
    QFETCH(QByteArray, driver);
    QFETCH(AudioOutput, output);
    FreeAudio();
    qputenv("SDL_AUDIODRIVER", driver);
    QCOMPARE(InitAudio(), output);
    QCOMPARE(audioNotice(output).isEmpty(), output == AudioOutput::Device);
    SettingsFile settings(SettingsFile::pathIn(m_folder.root()));
    Equalizer equalizer(settings);
    StartStream(CurrentStream, fixture(u"tone.flac"_s), equalizer);
    QVERIFY2(CurrentStream != 0, whyNotOpened());
    QTRY_VERIFY_WITH_TIMEOUT(StreamSeconds(CurrentStream, StreamTime::Position) > 0.05, 3000);
    StopStream(CurrentStream);
    FreeAudio();
    qputenv("SDL_AUDIODRIVER", "dummy");
    QVERIFY(audio::init(audio::OutputKind::Manual, 44100));
}

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
