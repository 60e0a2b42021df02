#pragma once

#include <QtGlobal>

// What the desktop's media controls see of the player and may do with it: the transport's state,
// read whenever they ask, and the commands of the window's own buttons, menu items and sliders.
// The media remote reaches the player only through this, so that it is tested without one.
// GUI thread only.
class MediaRemotePlayer {
public:
    enum class Status {
        Stopped,
        Playing,
        Paused,
    };

    virtual ~MediaRemotePlayer() = default;

    virtual Status status() const = 0;
    // Microseconds into the current stream; 0 without one.
    virtual qint64 positionUs() const = 0;
    // The current stream's length in microseconds; -1 without a stream.
    virtual qint64 lengthUs() const = 0;
    // The transport's play mode: 1 repeat one, 2 repeat all, 3 random.
    virtual quint8 playMode() const = 0;
    // The volume slider's position and range end, and the mute button's state.
    virtual int volumeLevel() const = 0;
    virtual int volumeMaximum() const = 0;
    virtual bool isMuted() const = 0;

    // What the window's play, pause, stop, next and back buttons do.
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    // What a click on a play-mode menu item does.
    virtual void choosePlayMode(quint8 mode) = 0;
    // What moving the volume slider and clicking the mute button do.
    virtual void setVolumeLevel(int level) = 0;
    virtual void toggleMute() = 0;
    // Moves the current stream to a place in it, leaving it playing or paused as it was.
    virtual void seekTo(qint64 positionUs) = 0;
};
