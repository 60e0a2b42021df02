#pragma once

#include "audio/audiolibrary.h"
#include "remote/mediaremoteplayer.h"
#include "remote/mediaremotetags.h"

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

// The player as the desktop's media controls see it (media keys, the sound menu, playerctl): the
// state and commands of the MPRIS interfaces org.mpris.MediaPlayer2 and its .Player, in their
// terms (microseconds, "Playing", "Track"), over the player's transport. The D-Bus adaptors
// (mprisroot.h, mprisplayer.h) only forward to it, and mprisbus.h puts it on the session bus.
//
// The play modes map onto the loop status and shuffle: repeat one is "Track", repeat all
// "Playlist", random "None" with shuffle on. The volume is the slider's share of its range, and 0
// while the mute button silences the output, as that is what the user hears.
//
// Every change is announced once per turn of the event loop (propertiesChanged), a jump of the
// position at once (seeked). A track's tags are read on a worker thread when it starts; until they
// come its title is its file name.
//
// GUI thread only.
class MediaRemote : public QObject {
    Q_OBJECT

public:
    static constexpr QLatin1StringView kObjectPath { "/org/mpris/MediaPlayer2" };
    static constexpr QLatin1StringView kPlayerInterface { "org.mpris.MediaPlayer2.Player" };
    static constexpr QLatin1StringView kTrackPathPrefix { "/org/mpris/MediaPlayer2/lurimo/track/" };

    // A D-Bus error that refuses a call: its name and a sentence for the caller.
    struct Refusal {
        QString name;
        QString message;
    };

    // readTags (called on a worker thread) empty: the audio library's readTags.
    explicit MediaRemote(std::unique_ptr<MediaRemotePlayer> player,
        MediaRemoteTagReader::ReadTags readTags = {}, QObject* parent = nullptr);

    // org.mpris.MediaPlayer2. The window is raised, the exit command run and a file handed on
    // after the call has returned: the exit asks a question, which must not hold the caller.
    static QStringList supportedMimeTypes();
    void raise();
    void quit();

    // org.mpris.MediaPlayer2.Player properties.
    QString playbackStatus() const;
    QString loopStatus() const;
    // "Track", "Playlist" or "None" choose the play mode as its menu item does; other values are
    // ignored.
    void setLoopStatus(const QString& status);
    bool shuffle() const;
    // On: random. Off while random: repeat all, the list in order; off otherwise changes nothing.
    void setShuffle(bool on);
    double volume() const;
    // Moves the slider to that share of its range (held within 0..1); a volume above 0 also ends
    // the mute, as the user asked to hear it.
    void setVolume(double volume);
    qint64 position() const;
    QVariantMap metadata() const;
    bool canSeek() const;
    QDBusObjectPath trackId() const;
    // A tag read has not come back yet.
    bool isReadingTags() const { return m_tagReader.isBusy(); }

    // org.mpris.MediaPlayer2.Player methods.
    void play();
    void pause();
    void playPause();
    void stop();
    void next();
    void previous();
    // Moves by offset, held within the track.
    void seek(qint64 offsetUs);
    // Moves to a place of the current track; ignored for another track's id or a place outside
    // the track.
    void setPosition(const QDBusObjectPath& trackId, qint64 positionUs);
    // Hands a file:// URI of one of the five kinds on (openRequested, after the call returns) as
    // a later start hands its file; refuses anything else, a URI longer than kMaxUriLength
    // without looking further.
    std::optional<Refusal> openUri(const QString& uri);
    // A local path has at most PATH_MAX (4096) bytes, each written as three characters at worst.
    static constexpr qsizetype kMaxUriLength = 16 * 1024;

public slots:
    // A track was started from its beginning (path as the row stores it): a new track id, its
    // length and URL, the file name as title until its tags are read.
    void trackStarted(const QString& path);
    // Something that the properties show may have changed: announced at the end of this turn.
    void refresh();
    // The stream was moved to another place: seeked.
    void positionJumped();
    // Announces what changed since the last announcement; refresh() calls it at the end of the
    // turn, tests call it directly.
    void announceChanges();

signals:
    void raiseRequested();
    void quitRequested();
    void openRequested(const QString& path);
    // org.freedesktop.DBus.Properties.PropertiesChanged of an interface.
    void propertiesChanged(const QString& interfaceName, const QVariantMap& changed);
    void seeked(qint64 positionUs);

private:
    struct Track {
        quint64 number = 0; // 0: no track started yet
        QString path;
        qint64 lengthUs = -1;
        std::optional<audio::FileTags> tags;
    };

    // The player's properties that change, without the metadata (which has a revision).
    QVariantMap changingProperties() const;
    void tagsRead(quint64 number, const std::optional<audio::FileTags>& tags);

    std::unique_ptr<MediaRemotePlayer> m_player;
    Track m_track;
    quint64 m_metadataRevision = 0;

    QVariantMap m_announced;
    quint64 m_announcedRevision = 0;
    bool m_announcePending = false;

    MediaRemoteTagReader m_tagReader;
};
