/*
 * Forwards each org.mpris.MediaPlayer2.Player property and method to the MediaRemote it was made
 * on, which QDBusAbstractAdaptor takes as its parent. The remote's seeked is relayed as the D-Bus
 * Seeked signal. OpenUri is the only member with work of its own: it turns a refusal into an error
 * reply.
 */
#include "mprisplayer.h"

#include "remote/mediaremote.h"

#include <QDBusConnection>

MprisPlayerAdaptor::MprisPlayerAdaptor(MediaRemote* remote)
    : QDBusAbstractAdaptor(remote)
    , m_remote(remote)
{
    connect(remote, &MediaRemote::seeked, this, &MprisPlayerAdaptor::Seeked);
}

QString MprisPlayerAdaptor::playbackStatus() const { return m_remote->playbackStatus(); }

QString MprisPlayerAdaptor::loopStatus() const { return m_remote->loopStatus(); }

void MprisPlayerAdaptor::setLoopStatus(const QString& status) { m_remote->setLoopStatus(status); }

bool MprisPlayerAdaptor::shuffle() const { return m_remote->shuffle(); }

void MprisPlayerAdaptor::setShuffle(bool on) { m_remote->setShuffle(on); }

QVariantMap MprisPlayerAdaptor::metadata() const { return m_remote->metadata(); }

double MprisPlayerAdaptor::volume() const { return m_remote->volume(); }

void MprisPlayerAdaptor::setVolume(double volume) { m_remote->setVolume(volume); }

qlonglong MprisPlayerAdaptor::position() const { return m_remote->position(); }

bool MprisPlayerAdaptor::canSeek() const { return m_remote->canSeek(); }

void MprisPlayerAdaptor::Next() { m_remote->next(); }

void MprisPlayerAdaptor::Previous() { m_remote->previous(); }

void MprisPlayerAdaptor::Pause() { m_remote->pause(); }

void MprisPlayerAdaptor::PlayPause() { m_remote->playPause(); }

void MprisPlayerAdaptor::Stop() { m_remote->stop(); }

void MprisPlayerAdaptor::Play() { m_remote->play(); }

// Offset is in microseconds and may be negative to move back. It is passed on unchanged.
void MprisPlayerAdaptor::Seek(qlonglong Offset) { m_remote->seek(Offset); }

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
{
    m_remote->setPosition(TrackId, Position);
}

void MprisPlayerAdaptor::OpenUri(const QString& Uri, const QDBusMessage& call)
{
    // An empty optional means the URI was accepted, and the normal empty reply goes back to the
    // caller.
    const auto refused = m_remote->openUri(Uri);
    // A direct call (tests) has no caller on the bus to answer.
    if (!refused || call.type() != QDBusMessage::MethodCallMessage)
        return;
    // Marking the reply as delayed stops QtDBus from sending its own empty success reply after the
    // slot returns, so the caller receives only the error sent next.
    call.setDelayedReply(true);
    QDBusConnection::sessionBus().send(call.createErrorReply(refused->name, refused->message));
}
