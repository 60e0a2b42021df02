#include "mprisbus.h"

#include "remote/mediaremote.h"
#include "remote/mprisplayer.h"
#include "remote/mprisroot.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void sayUnavailable(const QString& why)
{
    std::fprintf(stderr, "Lurimo: media keys and the desktop's player controls are off: %s\n",
        why.toLocal8Bit().constData());
}

} // namespace

bool registerMediaRemote(MediaRemote& remote)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        const QString detail = bus.lastError().message();
        sayUnavailable(
            u"no D-Bus session bus"_s + (detail.isEmpty() ? QString() : u" ("_s + detail + u')'));
        return false;
    }
    new MprisRootAdaptor(&remote);
    new MprisPlayerAdaptor(&remote);
    if (!bus.registerObject(MediaRemote::kObjectPath, &remote, QDBusConnection::ExportAdaptors)) {
        sayUnavailable(
            u"the session bus refused the player's object: "_s + bus.lastError().message());
        return false;
    }
    QObject::connect(&remote, &MediaRemote::propertiesChanged, &remote,
        [bus](const QString& interfaceName, const QVariantMap& changed) mutable {
            QDBusMessage signal = QDBusMessage::createSignal(MediaRemote::kObjectPath,
                u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s);
            signal << interfaceName << changed << QStringList();
            bus.send(signal);
        });
    // The name comes last, so that a client that sees it finds the object there.
    const QString name = u"org.mpris.MediaPlayer2.lurimo"_s;
    if (bus.registerService(name))
        return true;
    const QString instance
        = name + u".instance"_s + QString::number(QCoreApplication::applicationPid());
    if (bus.registerService(instance))
        return true;
    sayUnavailable(
        u"the session bus refused the name "_s + instance + u": "_s + bus.lastError().message());
    return false;
}
