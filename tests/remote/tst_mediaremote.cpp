#include "fakeremoteplayer.h"
#include "playback/transport.h"
#include "remote/mediaremote.h"
#include "remote/mprisplayer.h"
#include "remote/mprisroot.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

using Status = MediaRemotePlayer::Status;

// Tags as a file's name promises them: "untagged" has none, "unreadable" cannot be read. Any
// thread.
std::optional<audio::FileTags> tagsByName(const std::string& utf8Path)
{
    const QString path = QString::fromStdString(utf8Path);
    if (path.contains(u"unreadable"_s))
        return std::nullopt;
    if (path.contains(u"untagged"_s))
        return audio::FileTags {};
    const std::string name = QFileInfo(path).completeBaseName().toStdString();
    return audio::FileTags { "Title of " + name, "Artist of " + name, "" };
}

struct Rig {
    Rig()
        : player(new FakeRemotePlayer)
        , remote(std::unique_ptr<MediaRemotePlayer>(player), tagsByName)
        , root(new MprisRootAdaptor(&remote))
        , adaptor(new MprisPlayerAdaptor(&remote))
    {
    }

    // The metadata once the tag read of the track started last has come back.
    QVariantMap settledMetadata()
    {
        [this] { QTRY_VERIFY(!remote.isReadingTags()); }();
        return remote.metadata();
    }

    FakeRemotePlayer* player;
    MediaRemote remote;
    MprisRootAdaptor* root;
    MprisPlayerAdaptor* adaptor;
};

QString trackPath(int number) { return u"/org/mpris/MediaPlayer2/lurimo/track/%1"_s.arg(number); }

} // namespace

class TestMediaRemote : public QObject {
    Q_OBJECT

private slots:
    void identifiesThePlayer();
    void playbackStatusAndCommands_data();
    void playbackStatusAndCommands();
    void playModesMapBothWays_data();
    void playModesMapBothWays();
    void volumeFollowsSliderAndMute_data();
    void volumeFollowsSliderAndMute();
    void seekIsHeldWithinTheTrack_data();
    void seekIsHeldWithinTheTrack();
    void setPositionOnlyForTheCurrentTrack_data();
    void setPositionOnlyForTheCurrentTrack();
    void openUriTakesLocalAudioFilesOnly_data();
    void openUriTakesLocalAudioFilesOnly();
    void metadataOfStartedTracks();
    void staleTagsAreDropped();
    void changesAreAnnouncedOncePerTurn();
    void jumpsAreSeeked();
    void raiseAndQuitComeAfterTheCall();
};

void TestMediaRemote::identifiesThePlayer()
{
    // The root interface names the player, its desktop entry and what it opens: the five kinds'
    // MIME types, from file URIs only; no track list, no full screen.
    Rig rig;
    QCOMPARE(rig.root->property("Identity").toString(), u"Lurimo"_s);
    QCOMPARE(rig.root->property("DesktopEntry").toString(), u"lurimo"_s);
    QCOMPARE(rig.root->property("SupportedUriSchemes").toStringList(), QStringList { u"file"_s });
    const QStringList types = rig.root->property("SupportedMimeTypes").toStringList();
    for (const QString& type : { u"audio/mpeg"_s, u"audio/x-ms-wma"_s, u"audio/x-ape"_s,
             u"audio/flac"_s, u"audio/x-wav"_s })
        QVERIFY2(types.contains(type), qPrintable(type));
    QCOMPARE(QStringList(types).removeDuplicates(), 0);
    QVERIFY(rig.root->property("CanRaise").toBool());
    QVERIFY(rig.root->property("CanQuit").toBool());
    QVERIFY(!rig.root->property("HasTrackList").toBool());
    QVERIFY(!rig.root->property("CanSetFullscreen").toBool());
    QVERIFY(rig.root->setProperty("Fullscreen", true));
    QVERIFY(!rig.root->property("Fullscreen").toBool());
    QCOMPARE(rig.adaptor->property("Rate").toDouble(), 1.0);
    QVERIFY(rig.adaptor->setProperty("Rate", 2.0));
    QCOMPARE(rig.adaptor->property("Rate").toDouble(), 1.0);
}

void TestMediaRemote::playbackStatusAndCommands_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("playPauseCall");
    QTest::newRow("stopped") << int(Status::Stopped) << "Stopped"
                             << "play";
    QTest::newRow("playing") << int(Status::Playing) << "Playing"
                             << "pause";
    QTest::newRow("paused") << int(Status::Paused) << "Paused"
                            << "play";
}

// The status reads the transport's; PlayPause pauses what plays and plays anything else; the
// other commands are the window's buttons.
void TestMediaRemote::playbackStatusAndCommands()
{
    QFETCH(int, state);
    QFETCH(QString, status);
    QFETCH(QString, playPauseCall);
    Rig rig;
    rig.player->state = Status(state);
    QCOMPARE(rig.adaptor->property("PlaybackStatus").toString(), status);
    rig.adaptor->PlayPause();
    QCOMPARE(rig.player->calls, QStringList { playPauseCall });

    rig.player->calls.clear();
    rig.adaptor->Play();
    rig.adaptor->Pause();
    rig.adaptor->Stop();
    rig.adaptor->Next();
    rig.adaptor->Previous();
    QCOMPARE(rig.player->calls,
        QStringList({ u"play"_s, u"pause"_s, u"stop"_s, u"next"_s, u"previous"_s }));
}

void TestMediaRemote::playModesMapBothWays_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("property"); // empty: read only
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("loopStatus");
    QTest::addColumn<bool>("shuffle");
    QTest::addColumn<QStringList>("calls");
    const int one = Transport::kRepeatOne;
    const int all = Transport::kRepeatAll;
    const int random = Transport::kRandom;
    const QStringList none;
    QTest::newRow("repeat one reads") << one << "" << QVariant() << "Track" << false << none;
    QTest::newRow("repeat all reads") << all << "" << QVariant() << "Playlist" << false << none;
    QTest::newRow("random reads") << random << "" << QVariant() << "None" << true << none;
    QTest::newRow("Track") << all << "LoopStatus" << QVariant(u"Track"_s) << "Track" << false
                           << QStringList { u"mode 1"_s };
    QTest::newRow("Playlist") << one << "LoopStatus" << QVariant(u"Playlist"_s) << "Playlist"
                              << false << QStringList { u"mode 2"_s };
    QTest::newRow("None") << one << "LoopStatus" << QVariant(u"None"_s) << "None" << true
                          << QStringList { u"mode 3"_s };
    QTest::newRow("the mode already chosen")
        << all << "LoopStatus" << QVariant(u"Playlist"_s) << "Playlist" << false << none;
    QTest::newRow("unknown loop status")
        << all << "LoopStatus" << QVariant(u"Forever"_s) << "Playlist" << false << none;
    QTest::newRow("shuffle on") << one << "Shuffle" << QVariant(true) << "None" << true
                                << QStringList { u"mode 3"_s };
    QTest::newRow("shuffle off goes in order")
        << random << "Shuffle" << QVariant(false) << "Playlist" << false
        << QStringList { u"mode 2"_s };
    QTest::newRow("shuffle off when not random")
        << one << "Shuffle" << QVariant(false) << "Track" << false << none;
}

// Repeat one is "Track", repeat all "Playlist", random "None" with shuffle on; written through
// the properties (as org.freedesktop.DBus.Properties.Set writes them), each value chooses the
// mode whose menu item it stands for, through the menu item's command.
void TestMediaRemote::playModesMapBothWays()
{
    QFETCH(int, mode);
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(QString, loopStatus);
    QFETCH(bool, shuffle);
    QFETCH(QStringList, calls);
    Rig rig;
    rig.player->mode = quint8(mode);
    if (!property.isEmpty())
        QVERIFY(rig.adaptor->setProperty(property.toLatin1().constData(), value));
    QCOMPARE(rig.player->calls, calls);
    QCOMPARE(rig.adaptor->property("LoopStatus").toString(), loopStatus);
    QCOMPARE(rig.adaptor->property("Shuffle").toBool(), shuffle);
}

void TestMediaRemote::volumeFollowsSliderAndMute_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<double>("volume"); // NaN: read only
    QTest::addColumn<int>("expectedLevel");
    QTest::addColumn<bool>("expectedMuted");
    QTest::addColumn<double>("expectedVolume");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("slider in the middle") << 50 << false << nan << 50 << false << 0.5;
    QTest::newRow("muted reads as silence") << 80 << true << nan << 80 << true << 0.0;
    QTest::newRow("half moves the slider to its middle")
        << 100 << false << 0.5 << 50 << false << 0.5;
    QTest::newRow("rounds to the slider's steps") << 100 << false << 0.337 << 34 << false << 0.34;
    QTest::newRow("a volume while muted ends the mute") << 80 << true << 0.3 << 30 << false << 0.3;
    QTest::newRow("silence while muted stays muted") << 80 << true << 0.0 << 0 << true << 0.0;
    QTest::newRow("above full") << 20 << false << 1.7 << 100 << false << 1.0;
    QTest::newRow("below silence") << 20 << false << -0.5 << 0 << false << 0.0;
}

// The volume is the slider's share of its range and 0 while muted, as that is what is heard;
// setting it moves the slider, and a volume above 0 unmutes.
void TestMediaRemote::volumeFollowsSliderAndMute()
{
    QFETCH(int, level);
    QFETCH(bool, muted);
    QFETCH(double, volume);
    QFETCH(int, expectedLevel);
    QFETCH(bool, expectedMuted);
    QFETCH(double, expectedVolume);
    Rig rig;
    rig.player->level = level;
    rig.player->muted = muted;
    if (!std::isnan(volume))
        QVERIFY(rig.adaptor->setProperty("Volume", volume));
    QCOMPARE(rig.player->level, expectedLevel);
    QCOMPARE(rig.player->muted, expectedMuted);
    QCOMPARE(rig.adaptor->property("Volume").toDouble(), expectedVolume);
}

void TestMediaRemote::seekIsHeldWithinTheTrack_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("length"); // -1: no stream
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("forward") << 1'000'000LL << 5'000'000LL << 2'500'000LL
                             << QStringList { u"seek 3500000"_s };
    QTest::newRow("back") << 3'000'000LL << 5'000'000LL << -1'000'000LL
                          << QStringList { u"seek 2000000"_s };
    QTest::newRow("before the start")
        << 1'000'000LL << 5'000'000LL << -9'000'000LL << QStringList { u"seek 0"_s };
    QTest::newRow("past the end") << 4'000'000LL << 5'000'000LL << 9'000'000LL
                                  << QStringList { u"seek 5000000"_s };
    QTest::newRow("huge offset") << 4'000'000LL << 5'000'000LL << std::numeric_limits<qint64>::max()
                                 << QStringList { u"seek 5000000"_s };
    QTest::newRow("huge offset back")
        << 4'000'000LL << 5'000'000LL << std::numeric_limits<qint64>::min()
        << QStringList { u"seek 0"_s };
    QTest::newRow("no stream") << 0LL << -1LL << 1'000'000LL << QStringList();
}

// Seek moves by an offset in microseconds and never leaves the track; without a stream it does
// nothing, and the stream cannot be sought.
void TestMediaRemote::seekIsHeldWithinTheTrack()
{
    QFETCH(qint64, position);
    QFETCH(qint64, length);
    QFETCH(qint64, offset);
    QFETCH(QStringList, calls);
    Rig rig;
    rig.player->position = position;
    rig.player->length = length;
    QCOMPARE(rig.adaptor->property("CanSeek").toBool(), length > 0);
    rig.adaptor->Seek(offset);
    QCOMPARE(rig.player->calls, calls);
}

void TestMediaRemote::setPositionOnlyForTheCurrentTrack_data()
{
    QTest::addColumn<QString>("track");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("current track")
        << trackPath(2) << 1'500'000LL << QStringList { u"seek 1500000"_s };
    QTest::newRow("its end") << trackPath(2) << 5'000'000LL << QStringList { u"seek 5000000"_s };
    QTest::newRow("the track before") << trackPath(1) << 1'500'000LL << QStringList();
    QTest::newRow("no track") << u"/org/mpris/MediaPlayer2/TrackList/NoTrack"_s << 0LL
                              << QStringList();
    QTest::newRow("before the start") << trackPath(2) << -1LL << QStringList();
    QTest::newRow("past the end") << trackPath(2) << 5'000'001LL << QStringList();
}

// SetPosition moves within the track it names, only while that track is the current one, and
// only to a place inside it.
void TestMediaRemote::setPositionOnlyForTheCurrentTrack()
{
    QFETCH(QString, track);
    QFETCH(qint64, position);
    QFETCH(QStringList, calls);
    Rig rig;
    rig.player->length = 5'000'000;
    rig.remote.trackStarted(u"/music/a.mp3"_s);
    rig.remote.trackStarted(u"/music/b.mp3"_s);
    QCOMPARE(rig.remote.trackId().path(), trackPath(2));
    rig.adaptor->SetPosition(QDBusObjectPath(track), position);
    QCOMPARE(rig.player->calls, calls);
}

void TestMediaRemote::openUriTakesLocalAudioFilesOnly_data()
{
    const QString flac = testsupport::fixturePath(u"chirp.flac"_s);
    const QString chinese = testsupport::fixturePath(u"names/歌曲 测试.mp3"_s);
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("error"); // empty: taken
    QTest::addColumn<QString>("path");
    QTest::newRow("a FLAC file") << QUrl::fromLocalFile(flac).toString() << "" << flac;
    QTest::newRow("escaped Chinese and blanks")
        << QUrl::fromLocalFile(chinese).toString(QUrl::FullyEncoded) << "" << chinese;
    QTest::newRow("localhost") << u"file://localhost"_s + flac << "" << flac;
    QTest::newRow("web") << "http://example.com/a.mp3"
                         << "org.freedesktop.DBus.Error.NotSupported"
                         << "";
    QTest::newRow("another computer's file") << "file://server/music/a.mp3"
                                             << "org.freedesktop.DBus.Error.NotSupported"
                                             << "";
    QTest::newRow("not one of the five kinds")
        << QUrl::fromLocalFile(testsupport::fixturePath(u"tone.ogg"_s)).toString()
        << "org.freedesktop.DBus.Error.NotSupported"
        << "";
    QTest::newRow("missing file") << "file:///no/such/file.mp3"
                                  << "org.freedesktop.DBus.Error.FileNotFound"
                                  << "";
    QTest::newRow("a folder named like music")
        << QUrl::fromLocalFile(testsupport::fixturePath(u"tags"_s) + u"/x.wav"_s).toString()
        << "org.freedesktop.DBus.Error.FileNotFound"
        << "";
    QTest::newRow("no URI") << ""
                            << "org.freedesktop.DBus.Error.InvalidArgs"
                            << "";
    QTest::newRow("malformed") << "file://[bad/a.mp3"
                               << "org.freedesktop.DBus.Error.InvalidArgs"
                               << "";
}

// OpenUri hands on a local file of the five kinds, as a later start hands its file, after the call
// has returned; anything else is refused with a D-Bus error and nothing is handed on.
void TestMediaRemote::openUriTakesLocalAudioFilesOnly()
{
    QFETCH(QString, uri);
    QFETCH(QString, error);
    QFETCH(QString, path);
    Rig rig;
    QSignalSpy opened(&rig.remote, &MediaRemote::openRequested);
    const auto refused = rig.remote.openUri(uri);
    QCOMPARE(refused ? refused->name : QString(), error);
    if (refused)
        QVERIFY(!refused->message.isEmpty());
    QCOMPARE(opened.size(), 0);
    // The adaptor answers a direct call without a bus message quietly.
    rig.adaptor->OpenUri(uri, QDBusMessage());
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(opened.size(), error.isEmpty() ? 2 : 0);
    if (!error.isEmpty())
        return;
    QCOMPARE(opened.at(0).at(0).toString(), path);
}

// A started track gets a track id of its own, its length, its file URL and its file name as title;
// its tags, when they come, give title, artist and album, and a track without them keeps its file
// name.
void TestMediaRemote::metadataOfStartedTracks()
{
    Rig rig;
    QVERIFY(rig.adaptor->property("Metadata").toMap().isEmpty());
    rig.player->length = 2'500'000;
    rig.remote.trackStarted(u" /music/My Song.mp3 "_s);
    QVariantMap data = rig.remote.metadata();
    QCOMPARE(data.value(u"mpris:trackid"_s).value<QDBusObjectPath>().path(), trackPath(1));
    QCOMPARE(data.value(u"mpris:length"_s).toLongLong(), 2'500'000LL);
    QCOMPARE(data.value(u"xesam:url"_s).toString(), u"file:///music/My%20Song.mp3"_s);
    QCOMPARE(data.value(u"xesam:title"_s).toString(), u"My Song.mp3"_s);

    data = rig.settledMetadata();
    QCOMPARE(data.value(u"xesam:title"_s).toString(), u"Title of My Song"_s);
    QCOMPARE(data.value(u"xesam:artist"_s).toStringList(), QStringList { u"Artist of My Song"_s });
    QVERIFY(!data.contains(u"xesam:album"_s));

    for (const QString& name : { u"/music/untagged.wav"_s, u"/music/unreadable.wav"_s }) {
        rig.player->length = -1; // the file did not open
        rig.remote.trackStarted(name);
        data = rig.settledMetadata();
        QCOMPARE(data.value(u"xesam:title"_s).toString(), QFileInfo(name).fileName());
        QVERIFY(!data.contains(u"xesam:artist"_s));
        QVERIFY(!data.contains(u"mpris:length"_s));
    }
    QCOMPARE(data.value(u"mpris:trackid"_s).value<QDBusObjectPath>().path(), trackPath(3));
}

// Tags read for a track that another has followed before they came never reach the metadata.
void TestMediaRemote::staleTagsAreDropped()
{
    Rig rig;
    QSignalSpy changes(&rig.remote, &MediaRemote::propertiesChanged);
    rig.remote.trackStarted(u"/music/first.mp3"_s);
    rig.remote.trackStarted(u"/music/second.mp3"_s);
    QCOMPARE(rig.settledMetadata().value(u"xesam:title"_s).toString(), u"Title of second"_s);
    for (const QList<QVariant>& change : std::as_const(changes)) {
        const QVariantMap metadata = change.at(1).toMap().value(u"Metadata"_s).toMap();
        QVERIFY(metadata.value(u"xesam:title"_s).toString() != u"Title of first"_s);
    }
}

// Changes are announced together once per turn of the event loop, only what changed, on the
// player's interface; nothing changed, nothing is announced.
void TestMediaRemote::changesAreAnnouncedOncePerTurn()
{
    Rig rig;
    QSignalSpy changes(&rig.remote, &MediaRemote::propertiesChanged);
    rig.remote.refresh();
    QTest::qWait(10);
    QCOMPARE(changes.size(), 0);

    rig.adaptor->Play();
    rig.adaptor->setProperty("Volume", 0.25);
    rig.adaptor->setProperty("LoopStatus", u"Playlist"_s);
    QCOMPARE(changes.size(), 0);
    QTRY_COMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(0).toString(), u"org.mpris.MediaPlayer2.Player"_s);
    const QVariantMap changed = changes.at(0).at(1).toMap();
    QCOMPARE(changed,
        QVariantMap({ { u"PlaybackStatus"_s, u"Playing"_s }, { u"Volume"_s, 0.25 },
            { u"LoopStatus"_s, u"Playlist"_s } }));

    // The transport's own changes come through refresh().
    rig.player->state = Status::Paused;
    rig.player->length = 1'000'000;
    rig.remote.refresh();
    rig.remote.refresh();
    QTRY_COMPARE(changes.size(), 2);
    QCOMPARE(changes.at(1).at(1).toMap(),
        QVariantMap({ { u"PlaybackStatus"_s, u"Paused"_s }, { u"CanSeek"_s, true } }));
    QTest::qWait(10);
    QCOMPARE(changes.size(), 2);
}

// A jump of the position (the seek bar let go, Seek, SetPosition) is signalled at once with the
// new position, on the adaptor's Seeked too.
void TestMediaRemote::jumpsAreSeeked()
{
    Rig rig;
    QSignalSpy seeked(rig.adaptor, &MprisPlayerAdaptor::Seeked);
    rig.player->position = 1'234'000;
    rig.remote.positionJumped();
    QCOMPARE(seeked.size(), 1);
    QCOMPARE(seeked.at(0).at(0).toLongLong(), 1'234'000LL);
    QCOMPARE(rig.adaptor->property("Position").toLongLong(), 1'234'000LL);
}

// Raise and Quit reach the window after the call has returned, so that the exit's question
// never holds the caller.
void TestMediaRemote::raiseAndQuitComeAfterTheCall()
{
    Rig rig;
    QSignalSpy raised(&rig.remote, &MediaRemote::raiseRequested);
    QSignalSpy quitting(&rig.remote, &MediaRemote::quitRequested);
    rig.root->Raise();
    rig.root->Quit();
    QCOMPARE(raised.size() + quitting.size(), 0);
    QTRY_COMPARE(raised.size(), 1);
    QTRY_COMPARE(quitting.size(), 1);
}

QTEST_MAIN(TestMediaRemote)
#include "tst_mediaremote.moc"
