#pragma once

#include "remote/mediaremoteplayer.h"

class MediaRemote;
class QObject;
class Transport;

// The transport as the media remote sees it: its state read from the current stream and its
// controls, its commands run through the handlers that the window's controls run.
class MediaRemoteTransport final : public MediaRemotePlayer {
public:
    explicit MediaRemoteTransport(Transport& transport);

    Status status() const override;
    qint64 positionUs() const override;
    qint64 lengthUs() const override;
    quint8 playMode() const override;
    int volumeLevel() const override;
    int volumeMaximum() const override;
    bool isMuted() const override;

    void play() override;
    void pause() override;
    void stop() override;
    void next() override;
    void previous() override;
    void choosePlayMode(quint8 mode) override;
    void setVolumeLevel(int level) override;
    void toggleMute() override;
    void seekTo(qint64 positionUs) override;

private:
    Transport& m_transport;
};

// The media remote over the transport, told by the transport's signals of every change and of
// the track that already plays. The transport must outlive it; parent owns it.
MediaRemote* makeTransportRemote(Transport& transport, QObject* parent);
