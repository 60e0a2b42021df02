#include "playback/engine.h"
#include "playback/transport.h"
#include "remote/mediaremote.h"
#include "remote/mediaremotetransport.h"
#include "testsupport.h"
#include "transportrig.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using transporttest::renderSeconds;

namespace {

// The transport with the media remote made on it as the window makes it, over two rows, with
// the menu's play-mode items.
struct RemoteRig : transporttest::TransportRig {
    RemoteRig(Equalizer& equalizer, const LanguageTexts& texts)
        : TransportRig(equalizer, texts)
        , remote(makeTransportRemote(transport, &transport))
    {
        rows.paths = { testsupport::fixturePath(u"chirp.flac"_s),
            testsupport::fixturePath(u"tone.wav"_s) };
        transport.addModeItems(&repeatOne, &repeatAll, &random);
    }

    QAction repeatOne;
    QAction repeatAll;
    QAction random;
    MediaRemote* remote;
};

bool marked(const QAction& item) { return !item.icon().isNull(); }

} // namespace

class TestMediaRemoteTransport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void statusFollowsTheStream();
    void remoteMovesTheWindowsControls();
    void seekLeavesPlayOrPauseAlone();
    void transportChangesAreAnnounced();
    void madeWhileATrackPlays();
    void endWithNothingAfterIsAnnounced();

private:
    transporttest::PlaybackSetup m_setup;
    std::unique_ptr<RemoteRig> m_rig;
};

void TestMediaRemoteTransport::initTestCase()
{
    QVERIFY2(m_setup.start(), audio::lastError().c_str());
}

void TestMediaRemoteTransport::cleanupTestCase() { FreeAudio(); }

void TestMediaRemoteTransport::init()
{
    m_rig = std::make_unique<RemoteRig>(*m_setup.equalizer, *m_setup.texts);
}

void TestMediaRemoteTransport::cleanup()
{
    m_rig.reset();
    transporttest::resetPlayback();
}

// The status is the current stream's: playing, paused, stopped (released) after Stop; the
// commands are the buttons' handlers, and the track's metadata outlives Stop.
void TestMediaRemoteTransport::statusFollowsTheStream()
{
    MediaRemote& remote = *m_rig->remote;
    QCOMPARE(remote.playbackStatus(), u"Stopped"_s);
    QVERIFY(!remote.canSeek());
    m_rig->transport.PlayRow(0);
    QCOMPARE(remote.playbackStatus(), u"Playing"_s);
    QVERIFY(remote.canSeek());
    QCOMPARE(remote.metadata().value(u"mpris:length"_s).toLongLong(), 5'000'000LL);
    remote.playPause();
    QCOMPARE(remote.playbackStatus(), u"Paused"_s);
    remote.playPause();
    QCOMPARE(remote.playbackStatus(), u"Playing"_s);
    remote.stop();
    QCOMPARE(CurrentStream, audio::Handle(0));
    QCOMPARE(remote.playbackStatus(), u"Stopped"_s);
    QCOMPARE(remote.metadata().value(u"xesam:title"_s).toString(), u"chirp.flac"_s);
    // Play after Stop starts the track afresh, a new track for the remote.
    remote.play();
    QCOMPARE(remote.playbackStatus(), u"Playing"_s);
    QCOMPARE(remote.trackId().path(), u"/org/mpris/MediaPlayer2/lurimo/track/2"_s);
    // Next steps as the window's button does: from row 0 to row 1.
    remote.next();
    QCOMPARE(m_rig->transport.CurrentPath(), testsupport::fixturePath(u"tone.wav"_s));
}

// The volume moves the slider, which sets the stream's volume; the mute button reads as silence
// and a volume ends it; the loop status and shuffle choose the mode with its menu items' marks.
void TestMediaRemoteTransport::remoteMovesTheWindowsControls()
{
    MediaRemote& remote = *m_rig->remote;
    m_rig->transport.PlayRow(0);
    remote.setVolume(0.5);
    QCOMPARE(m_rig->controls.VOLTRACK->value(), 50);
    QVERIFY(m_rig->controls.VOLTRACK->toolTip().endsWith(u"50"_s));
    m_rig->controls.volumeBtn->click();
    QCOMPARE(remote.volume(), 0.0);
    QCOMPARE(audio::outputVolume(), 0.0f);
    remote.setVolume(0.25);
    QVERIFY(!m_rig->transport.isMuted());
    QCOMPARE(audio::outputVolume(), 1.0f);
    QCOMPARE(m_rig->controls.VOLTRACK->value(), 25);

    remote.setLoopStatus(u"Playlist"_s);
    QCOMPARE(m_rig->transport.PlayMode(), Transport::kRepeatAll);
    QVERIFY(!marked(m_rig->repeatOne) && marked(m_rig->repeatAll) && !marked(m_rig->random));
    remote.setShuffle(true);
    QCOMPARE(m_rig->transport.PlayMode(), Transport::kRandom);
    QVERIFY(!marked(m_rig->repeatAll) && marked(m_rig->random));
    m_rig->repeatOne.trigger();
    QCOMPARE(remote.loopStatus(), u"Track"_s);
}

// A seek moves the stream, the time label and the seek bar, leaves a paused stream paused and is
// signalled with the new position; letting go of the seek bar is signalled too.
void TestMediaRemoteTransport::seekLeavesPlayOrPauseAlone()
{
    MediaRemote& remote = *m_rig->remote;
    QSignalSpy seeked(&remote, &MediaRemote::seeked);
    m_rig->transport.PlayRow(0);
    renderSeconds(1.0);
    remote.pause();
    remote.seek(2'000'000);
    QCOMPARE(remote.playbackStatus(), u"Paused"_s);
    QVERIFY(qAbs(remote.position() - 3'000'000) < 20'000);
    QCOMPARE(m_rig->controls.LEGLAB->text(), u"00:03"_s);
    QVERIFY(qAbs(m_rig->controls.TrackBar->value() - 3000) < 20);
    QCOMPARE(seeked.size(), 1);
    QCOMPARE(seeked.at(0).at(0).toLongLong(), remote.position());

    remote.setPosition(remote.trackId(), 500'000);
    QVERIFY(qAbs(remote.position() - 500'000) < 20'000);
    QCOMPARE(seeked.size(), 2);

    m_rig->controls.TrackBar->setValue(4000);
    m_rig->transport.TrackBarMouseUp();
    QCOMPARE(seeked.size(), 3);
    QVERIFY(qAbs(seeked.at(2).at(0).toLongLong() - 4'000'000) < 20'000);
    QCOMPARE(remote.playbackStatus(), u"Playing"_s);
}

// What the window's own controls change reaches the desktop: the pause button, the slider, a
// started track.
void TestMediaRemoteTransport::transportChangesAreAnnounced()
{
    MediaRemote& remote = *m_rig->remote;
    m_rig->transport.PlayRow(0);
    QSignalSpy changes(&remote, &MediaRemote::propertiesChanged);
    m_rig->controls.PauseBtn->click();
    m_rig->controls.VOLTRACK->setValue(40);
    QTRY_COMPARE(changes.size(), 1);
    QVariantMap changed = changes.at(0).at(1).toMap();
    QCOMPARE(changed.value(u"PlaybackStatus"_s).toString(), u"Paused"_s);
    QCOMPARE(changed.value(u"Volume"_s).toDouble(), 0.4);

    m_rig->transport.PlayRow(1);
    QTRY_COMPARE(changes.size(), 2);
    changed = changes.at(1).at(1).toMap();
    QCOMPARE(changed.value(u"PlaybackStatus"_s).toString(), u"Playing"_s);
    QCOMPARE(
        changed.value(u"Metadata"_s).toMap().value(u"xesam:title"_s).toString(), u"tone.wav"_s);
}

// A remote made while a track already plays (the start file plays before the window's first
// showing has ended) shows that track.
void TestMediaRemoteTransport::madeWhileATrackPlays()
{
    m_rig->transport.PlayRow(1);
    const std::unique_ptr<MediaRemote> remote(makeTransportRemote(m_rig->transport, nullptr));
    QCOMPARE(remote->playbackStatus(), u"Playing"_s);
    QCOMPARE(remote->metadata().value(u"xesam:title"_s).toString(), u"tone.wav"_s);
    QVERIFY(remote->metadata().value(u"mpris:length"_s).toLongLong() > 0);
}

// A track that plays to its end with no row to go on to leaves the player stopped, and the
// desktop hears of it from the progress timer.
void TestMediaRemoteTransport::endWithNothingAfterIsAnnounced()
{
    MediaRemote& remote = *m_rig->remote;
    m_rig->transport.PlayRow(1);
    m_rig->transport.REPLAYALLClick();
    m_rig->rows.paths.clear();
    remote.announceChanges();
    QSignalSpy changes(&remote, &MediaRemote::propertiesChanged);
    renderSeconds(2.5);
    m_rig->transport.MPTimeTimer();
    QTRY_COMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(1).toMap(), QVariantMap({ { u"PlaybackStatus"_s, u"Stopped"_s } }));
}

QTEST_MAIN(TestMediaRemoteTransport)
#include "tst_mediaremotetransport.moc"
