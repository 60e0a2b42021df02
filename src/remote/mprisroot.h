/*
 * Declares the MPRIS root adaptor: Qt's meta-object system publishes each Q_PROPERTY under its
 * capitalised name and each public slot as a D-Bus method, with the getters below supplying the
 * values.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>

class MediaRemote;

// org.mpris.MediaPlayer2 of the media remote it is made on: who the player is and what it opens.
// No track list, no full screen.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool CanSetFullscreen READ canSetFullscreen)
    Q_PROPERTY(bool Fullscreen READ fullscreen WRITE setFullscreen)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    explicit MprisRootAdaptor(MediaRemote* remote);

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool canSetFullscreen() const { return false; }
    bool fullscreen() const { return false; }
    // The property is writable, but any value set is dropped, in line with CanSetFullscreen being
    // false.
    void setFullscreen(bool /*on*/) { }
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const;
    QStringList supportedMimeTypes() const;

public slots:
    void Raise();
    void Quit();

private:
    // Not owned; the remote is the adaptor's parent, so it is deleted after the adaptor.
    MediaRemote* m_remote;
};
