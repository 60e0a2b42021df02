/*
 * Serves the desktop's MPRIS media controls by forwarding their commands and property writes to a
 * MediaRemotePlayer and reporting the player's state back. Each command or setter acts on the
 * player and then calls refresh, which schedules at most one announceChanges per event-loop turn.
 * announceChanges compares a snapshot of the changing properties with the last one announced and
 * emits propertiesChanged with only the differences, plus Metadata whenever its revision moved.
 * trackStarted numbers every started track and asks the tag reader for its tags; tagsRead accepts
 * a reply only while that number is still current. Raise, quit and open requests are emitted
 * through the event loop, after the incoming call has returned.
 */
#include "mediaremote.h"

#include "platform/desktopassociations.h"
#include "playback/engine.h"
#include "playback/transport.h"

#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Puts the short name under the standard D-Bus error namespace, so "InvalidArgs" becomes
// "org.freedesktop.DBus.Error.InvalidArgs".
MediaRemote::Refusal refusal(QLatin1StringView name, const QString& message)
{
    return { u"org.freedesktop.DBus.Error."_s + name, message };
}

} // namespace

MediaRemote::MediaRemote(std::unique_ptr<MediaRemotePlayer> player,
    MediaRemoteTagReader::ReadTags readTags, QObject* parent)
    : QObject(parent)
    , m_player(std::move(player))
    , m_tagReader(std::move(readTags))
{
    // Taking the first snapshot here means the first announcement carries only what has changed
    // since construction.
    m_announced = changingProperties();
    connect(&m_tagReader, &MediaRemoteTagReader::tagsRead, this, &MediaRemote::tagsRead);
}

QStringList MediaRemote::supportedMimeTypes()
{
    // The types of the five kinds that the player opens, as its desktop entries name them.
    static const QStringList types = [] {
        // Built once, on the first call; a type that more than one extension maps to is listed
        // only once.
        QStringList all;
        for (const QString& extension : { u"mp3"_s, u"wma"_s, u"ape"_s, u"flac"_s, u"wav"_s })
            all += DesktopAssociations::mimeTypes(extension);
        all.removeDuplicates();
        return all;
    }();
    return types;
}

void MediaRemote::raise()
{
    // Queued, so the signal is emitted from the event loop after this call has returned.
    QMetaObject::invokeMethod(
        this, [this] { emit raiseRequested(); }, Qt::QueuedConnection);
}

void MediaRemote::quit()
{
    QMetaObject::invokeMethod(
        this, [this] { emit quitRequested(); }, Qt::QueuedConnection);
}

QString MediaRemote::playbackStatus() const
{
    switch (m_player->status()) {
    case MediaRemotePlayer::Status::Playing:
        return u"Playing"_s;
    case MediaRemotePlayer::Status::Paused:
        return u"Paused"_s;
    case MediaRemotePlayer::Status::Stopped:
        break;
    }
    return u"Stopped"_s;
}

QString MediaRemote::loopStatus() const
{
    switch (m_player->playMode()) {
    case Transport::kRepeatOne:
        return u"Track"_s;
    case Transport::kRepeatAll:
        return u"Playlist"_s;
    // Random, and any other mode value, repeats neither the track nor the list, so it reads as
    // "None".
    default:
        return u"None"_s;
    }
}

void MediaRemote::setLoopStatus(const QString& status)
{
    // Random is the one mode that repeats neither the track nor the list in order: it is what
    // reads as "None", so "None" chooses it.
    quint8 mode = 0;
    if (status == u"Track"_s)
        mode = Transport::kRepeatOne;
    else if (status == u"Playlist"_s)
        mode = Transport::kRepeatAll;
    else if (status == u"None"_s)
        mode = Transport::kRandom;
    // An unknown status leaves mode at 0 and changes nothing. refresh still runs, and
    // announceChanges emits nothing if no property differs.
    if (mode != 0 && mode != m_player->playMode())
        m_player->choosePlayMode(mode);
    refresh();
}

bool MediaRemote::shuffle() const { return m_player->playMode() == Transport::kRandom; }

// Turning shuffle off from random goes to repeat-all. A request that matches the current state
// changes no mode.
void MediaRemote::setShuffle(bool on)
{
    if (on && !shuffle())
        m_player->choosePlayMode(Transport::kRandom);
    else if (!on && shuffle())
        m_player->choosePlayMode(Transport::kRepeatAll);
    refresh();
}

double MediaRemote::volume() const
{
    const int maximum = m_player->volumeMaximum();
    // A muted output reads as 0 whatever the slider shows, and a maximum of 0 or less would divide
    // by zero. A level of 50 out of 100 reads as 0.5.
    if (m_player->isMuted() || maximum <= 0)
        return 0.0;
    return double(m_player->volumeLevel()) / double(maximum);
}

void MediaRemote::setVolume(double volume)
{
    if (!std::isfinite(volume))
        return;
    // Values outside 0..1 are clamped first; with a maximum of 100, a request of 0.333 gives 33.3,
    // which rounds to level 33.
    const int level = int(std::lround(std::clamp(volume, 0.0, 1.0) * m_player->volumeMaximum()));
    // A level above 0 lifts the mute, because while muted the volume reads as 0. A level of 0
    // leaves the mute as it is.
    if (level > 0 && m_player->isMuted())
        m_player->toggleMute();
    m_player->setVolumeLevel(level);
    refresh();
}

qint64 MediaRemote::position() const { return m_player->positionUs(); }

QDBusObjectPath MediaRemote::trackId() const
{
    // Number 0 means no track has started yet; the third track started gets the prefix followed by
    // "3".
    if (m_track.number == 0)
        return QDBusObjectPath(u"/org/mpris/MediaPlayer2/TrackList/NoTrack"_s);
    return QDBusObjectPath(kTrackPathPrefix + QString::number(m_track.number));
}

QVariantMap MediaRemote::metadata() const
{
    QVariantMap data;
    if (m_track.number == 0)
        return data;
    data.insert(u"mpris:trackid"_s, QVariant::fromValue(trackId()));
    if (m_track.lengthUs > 0)
        data.insert(u"mpris:length"_s, m_track.lengthUs);
    data.insert(u"xesam:url"_s, QUrl::fromLocalFile(m_track.path).toString(QUrl::FullyEncoded));
    // Until tagsRead supplies tags, empty ones apply, so the title falls back to the file's name.
    const audio::FileTags tags = m_track.tags.value_or(audio::FileTags {});
    const QString title = QString::fromStdString(tags.title);
    data.insert(u"xesam:title"_s, title.isEmpty() ? QFileInfo(m_track.path).fileName() : title);
    if (!tags.artist.empty())
        data.insert(u"xesam:artist"_s, QStringList { QString::fromStdString(tags.artist) });
    if (!tags.album.empty())
        data.insert(u"xesam:album"_s, QString::fromStdString(tags.album));
    return data;
}

bool MediaRemote::canSeek() const { return m_player->lengthUs() > 0; }

void MediaRemote::play()
{
    m_player->play();
    refresh();
}

void MediaRemote::pause()
{
    m_player->pause();
    refresh();
}

void MediaRemote::playPause()
{
    // Paused and stopped both lead to play.
    if (m_player->status() == MediaRemotePlayer::Status::Playing)
        pause();
    else
        play();
}

void MediaRemote::stop()
{
    m_player->stop();
    refresh();
}

void MediaRemote::next()
{
    m_player->next();
    refresh();
}

void MediaRemote::previous()
{
    m_player->previous();
    refresh();
}

void MediaRemote::seek(qint64 offsetUs)
{
    const qint64 length = m_player->lengthUs();
    if (length <= 0)
        return;
    // Held within the track: past its end it ends, and the play mode goes on from there.
    const qint64 position = m_player->positionUs();
    // Comparing the offset with length - position and -position never forms position + offset out
    // of range. With a length of 10 000 000, a position of 9 000 000 and an offset of +5 000 000
    // the target is 10 000 000; an offset of -20 000 000 gives 0.
    const qint64 target = offsetUs > length - position ? length
        : offsetUs < -position                         ? 0
                                                       : position + offsetUs;
    m_player->seekTo(target);
}

void MediaRemote::setPosition(const QDBusObjectPath& id, qint64 positionUs)
{
    // A position meant for a track that has since been left behind would land in another.
    if (m_track.number == 0 || id != trackId())
        return;
    const qint64 length = m_player->lengthUs();
    // Unlike seek, a position outside 0..length is ignored rather than clamped.
    if (positionUs < 0 || length <= 0 || positionUs > length)
        return;
    m_player->seekTo(positionUs);
}

std::optional<MediaRemote::Refusal> MediaRemote::openUri(const QString& uri)
{
    // Checked before any parsing, which would cost the GUI thread seconds for a huge text.
    if (uri.size() > kMaxUriLength)
        return refusal("InvalidArgs"_L1,
            u"a URI of %1 characters is longer than any local file's can be"_s.arg(uri.size()));
    // StrictMode makes malformed input fail isValid instead of being corrected.
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid())
        return refusal("InvalidArgs"_L1, u"not a valid URI: "_s + uri);
    const bool local = url.isLocalFile()
        && (url.host().isEmpty() || url.host().compare(u"localhost"_s, Qt::CaseInsensitive) == 0);
    if (!local)
        return refusal("NotSupported"_L1, u"only file:// URIs of this computer are opened"_s);
    // "file://localhost/a.mp3" names the file /a.mp3 of this computer.
    const QString path = url.adjusted(QUrl::RemoveAuthority).toLocalFile();
    // A FileKind of 0 is a kind the player does not open; this is checked before the file's
    // existence.
    if (FileKind(path) == 0)
        return refusal("NotSupported"_L1, u"not an MP3, WMA, APE, FLAC or WAV file: "_s + path);
    if (!QFileInfo(path).isFile())
        return refusal("FileNotFound"_L1, u"no such file: "_s + path);
    // A null result tells the caller the URI was accepted; the open itself follows from the event
    // loop.
    QMetaObject::invokeMethod(
        this, [this, path] { emit openRequested(path); }, Qt::QueuedConnection);
    return std::nullopt;
}

void MediaRemote::trackStarted(const QString& path)
{
    // Numbers count up from 1, so 0 stays "no track". Tags reset until the reader answers for this
    // number.
    m_track = Track { m_track.number + 1, path.trimmed(), m_player->lengthUs(), std::nullopt };
    // A new revision makes the next announcement carry Metadata even when the same file starts
    // again.
    ++m_metadataRevision;
    refresh();
    m_tagReader.request(m_track.number, m_track.path);
}

void MediaRemote::refresh()
{
    // Several calls in one turn, such as setVolume followed by play, yield a single announcement.
    if (m_announcePending)
        return;
    m_announcePending = true;
    QTimer::singleShot(0, this, &MediaRemote::announceChanges);
}

void MediaRemote::positionJumped()
{
    // seeked carries the new position immediately; the other properties follow with the next
    // announcement.
    emit seeked(position());
    refresh();
}

void MediaRemote::announceChanges()
{
    // Cleared first, so a refresh made while the signal is handled schedules another announcement.
    m_announcePending = false;
    const QVariantMap now = changingProperties();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        // A key absent from the earlier snapshot yields an invalid QVariant, so it always counts
        // as changed.
        if (m_announced.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    m_announced = now;
    // Metadata is not part of the snapshot; its revision alone decides whether it is sent.
    if (m_announcedRevision != m_metadataRevision) {
        m_announcedRevision = m_metadataRevision;
        changed.insert(u"Metadata"_s, metadata());
    }
    if (!changed.isEmpty())
        emit propertiesChanged(kPlayerInterface, changed);
}

QVariantMap MediaRemote::changingProperties() const
{
    return {
        { u"PlaybackStatus"_s, playbackStatus() },
        { u"LoopStatus"_s, loopStatus() },
        { u"Shuffle"_s, shuffle() },
        { u"Volume"_s, volume() },
        { u"CanSeek"_s, canSeek() },
    };
}

void MediaRemote::tagsRead(quint64 number, const std::optional<audio::FileTags>& tags)
{
    // Tags of a track that another has followed meanwhile belong to no one; a file without any
    // keeps the metadata as it was announced.
    if (number != m_track.number || !tags
        || (tags->title.empty() && tags->artist.empty() && tags->album.empty()))
        return;
    // Bumping the revision makes the next announcement send the metadata with these tags.
    m_track.tags = tags;
    ++m_metadataRevision;
    refresh();
}
