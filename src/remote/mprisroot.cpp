/*
 * Answers the desktop's MPRIS root queries with fixed names and the remote's MIME list, and passes
 * Raise and Quit on to the MediaRemote that owns it.
 */
#include "mprisroot.h"

#include "remote/mediaremote.h"

using namespace Qt::StringLiterals;

// The remote becomes the adaptor's QObject parent, so these properties appear on the remote's
// exported object.
MprisRootAdaptor::MprisRootAdaptor(MediaRemote* remote)
    : QDBusAbstractAdaptor(remote)
    , m_remote(remote)
{
}

QString MprisRootAdaptor::identity() const { return u"Lurimo"_s; }

// The player's desktop entry is lurimo.desktop.
QString MprisRootAdaptor::desktopEntry() const { return u"lurimo"_s; }

QStringList MprisRootAdaptor::supportedUriSchemes() const { return { u"file"_s }; }

QStringList MprisRootAdaptor::supportedMimeTypes() const
{
    return MediaRemote::supportedMimeTypes();
}

void MprisRootAdaptor::Raise() { m_remote->raise(); }

void MprisRootAdaptor::Quit() { m_remote->quit(); }
