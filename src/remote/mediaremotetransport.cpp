/*
 * Adapts the transport to MediaRemotePlayer. State comes from CurrentStream through the audio
 * library, turned from seconds into microseconds. Commands call the same Transport handlers that
 * the window's buttons and play-mode menu items use. makeTransportRemote builds a MediaRemote over
 * it and wires the transport's signals into it.
 */
#include "mediaremotetransport.h"

#include "audio/audiolibrary.h"
#include "playback/engine.h"
#include "playback/transport.h"
#include "remote/mediaremote.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace {

qint64 microsecondsOf(double seconds)
{
    // NaN or infinite seconds give 0. Otherwise the value rounds to the nearest microsecond: 2.5 s
    // gives 2500000, and 0.0000015 s gives 2.
    return std::isfinite(seconds) ? qint64(std::llround(seconds * 1e6)) : 0;
}

} // namespace

MediaRemoteTransport::MediaRemoteTransport(Transport& transport)
    : m_transport(transport)
{
}

MediaRemotePlayer::Status MediaRemoteTransport::status() const
{
    // A stream that has played to its end without a next one to start is stopped, as is one
    // that is not there.
    switch (audio::state(CurrentStream)) {
    case audio::ActiveState::Playing:
        return Status::Playing;
    case audio::ActiveState::Paused:
        return Status::Paused;
    case audio::ActiveState::Stopped:
        break;
    }
    return Status::Stopped;
}

qint64 MediaRemoteTransport::positionUs() const
{
    // A negative value from StreamSeconds is shown as 0, the floor that positionUs promises.
    return std::max<qint64>(0, microsecondsOf(StreamSeconds(CurrentStream, StreamTime::Position)));
}

qint64 MediaRemoteTransport::lengthUs() const
{
    // A CurrentStream of 0 means there is no stream, which the interface reports as a length of
    // -1.
    if (CurrentStream == 0)
        return -1;
    return microsecondsOf(audio::bytesToSeconds(CurrentStream, audio::lengthBytes(CurrentStream)));
}

quint8 MediaRemoteTransport::playMode() const { return m_transport.PlayMode(); }

int MediaRemoteTransport::volumeLevel() const { return m_transport.volumeLevel(); }

int MediaRemoteTransport::volumeMaximum() const { return m_transport.volumeMaximum(); }

bool MediaRemoteTransport::isMuted() const { return m_transport.isMuted(); }

void MediaRemoteTransport::play() { m_transport.PlayBtnClick(); }

void MediaRemoteTransport::pause() { m_transport.PauseBtnClick(); }

void MediaRemoteTransport::stop() { m_transport.StopBtnClick(); }

void MediaRemoteTransport::next() { m_transport.NextBtnClick(); }

void MediaRemoteTransport::previous() { m_transport.BackBtnClick(); }

void MediaRemoteTransport::choosePlayMode(quint8 mode)
{
    // A mode that matches none of the three Transport constants does nothing.
    switch (mode) {
    case Transport::kRepeatOne:
        m_transport.REPLAYONEClick();
        break;
    case Transport::kRepeatAll:
        m_transport.REPLAYALLClick();
        break;
    case Transport::kRandom:
        m_transport.RandompLayClick();
        break;
    default:
        break;
    }
}

void MediaRemoteTransport::setVolumeLevel(int level) { m_transport.setVolumeLevel(level); }

void MediaRemoteTransport::toggleMute() { m_transport.volumeBtnClick(); }

void MediaRemoteTransport::seekTo(qint64 positionUs)
{
    // Converts to the milliseconds that seekTo takes, dropping the sub-millisecond part: 90500700
    // µs becomes 90500 ms. The clamp turns a negative position into 0 and caps huge values at
    // INT_MAX, so the int cast cannot wrap.
    const qint64 ms = std::clamp<qint64>(positionUs / 1000, 0, INT_MAX);
    m_transport.seekTo(int(ms));
}

MediaRemote* makeTransportRemote(Transport& transport, QObject* parent)
{
    auto* remote = new MediaRemote(std::make_unique<MediaRemoteTransport>(transport), {}, parent);
    // trackStarted gives the remote a new track id, stateChanged schedules an announcement for the
    // end of the turn, and positionJumped makes it emit seeked at once.
    QObject::connect(&transport, &Transport::trackStarted, remote, &MediaRemote::trackStarted);
    QObject::connect(&transport, &Transport::stateChanged, remote, &MediaRemote::refresh);
    QObject::connect(&transport, &Transport::positionJumped, remote, &MediaRemote::positionJumped);
    // The start file may already play: the remote is made after the window's first showing.
    if (!transport.CurrentPath().isEmpty())
        remote->trackStarted(transport.CurrentPath());
    return remote;
}
