/*
 * Answers the remote's queries from public fields that a test sets directly. Every command except
 * setVolumeLevel both changes those fields and adds an entry to calls, so a test can check the
 * resulting state and the order of commands.
 */
#pragma once

#include "playback/transport.h"
#include "remote/mediaremoteplayer.h"

#include <QStringList>

// The transport as the remote reaches it: state to set, commands that change it as the window's
// controls would, and a log of the commands.
class FakeRemotePlayer final : public MediaRemotePlayer {
public:
    Status status() const override { return state; }
    qint64 positionUs() const override { return position; }
    qint64 lengthUs() const override { return length; }
    quint8 playMode() const override { return mode; }
    int volumeLevel() const override { return level; }
    // Fixed at 100, so level reads directly as a percentage of the slider's range.
    int volumeMaximum() const override { return 100; }
    bool isMuted() const override { return muted; }

    void play() override { log(QStringLiteral("play"), Status::Playing); }
    void pause() override { log(QStringLiteral("pause"), Status::Paused); }
    void stop() override { log(QStringLiteral("stop"), Status::Stopped); }
    void next() override { calls.append(QStringLiteral("next")); }
    void previous() override { calls.append(QStringLiteral("previous")); }
    void choosePlayMode(quint8 chosen) override
    {
        calls.append(QStringLiteral("mode %1").arg(chosen));
        mode = chosen;
    }
    // Not logged, so volume changes are checked through level rather than calls.
    void setVolumeLevel(int chosen) override { level = chosen; }
    void toggleMute() override
    {
        calls.append(QStringLiteral("mute"));
        muted = !muted;
    }
    void seekTo(qint64 target) override
    {
        calls.append(QStringLiteral("seek %1").arg(target));
        position = target;
    }

    Status state = Status::Stopped;
    qint64 position = 0;
    // -1 means no stream; the tests then expect CanSeek to be false and Seek to do nothing.
    qint64 length = -1;
    quint8 mode = Transport::kRepeatOne;
    int level = 100;
    bool muted = false;
    QStringList calls;

private:
    void log(const QString& call, Status next)
    {
        calls.append(call);
        state = next;
    }
};
