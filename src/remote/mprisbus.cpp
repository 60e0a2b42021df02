#include "mprisbus.h"

#include "remote/mediaremote.h"
#include "remote/mprisplayer.h"
#include "remote/mprisroot.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTimer>

#include <cstdio>
#include <dbus/dbus.h>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// libdbus stops reading a connection while the messages it has read and not yet freed add up to
// its limit (63 MiB by default), and reads on when they are freed. Our calls are freed on the GUI
// thread, where QtDBus cannot switch its socket notifier (it lives on QtDBus's own thread) and
// only warns: so one call of 64 MiB would leave the player deaf for good. Above twice the largest
// message the protocol allows, no single call reaches the limit.
constexpr long kMaxReceivedBytes = 2L * DBUS_MAXIMUM_MESSAGE_LENGTH;

// How often the link checks that the bus still reaches the player, and how long the answer may
// take (QtDBus's thread may be busy unpacking a huge call meanwhile): a connection that the bus
// dropped is replaced at the next check, one that stopped reading anyway (a flood of huge calls)
// within half a minute.
constexpr int kCheckIntervalMs = 10000;
constexpr int kAnswerTimeoutMs = 20000;

void sayUnavailable(const QString& why)
{
    std::fprintf(stderr, "Lurimo: media keys and the desktop's player controls are off: %s\n",
        why.toLocal8Bit().constData());
}

// The media remote's own connection to the session bus, kept alive: the object and the name are
// registered on a private connection, checked every few seconds by a call to itself through the
// bus, and registered again on a new connection when the old one stops answering. GUI thread.
class MprisBusLink : public QObject {
public:
    explicit MprisBusLink(MediaRemote& remote)
        : QObject(&remote)
        , m_remote(remote)
    {
        new MprisRootAdaptor(&remote);
        new MprisPlayerAdaptor(&remote);
        connect(&remote, &MediaRemote::propertiesChanged, this, &MprisBusLink::sendChanges);
        m_timer.setInterval(kCheckIntervalMs);
        connect(&m_timer, &QTimer::timeout, this, &MprisBusLink::check);
    }

    ~MprisBusLink() override { QDBusConnection::disconnectFromBus(m_name); }

    // Connects and registers; on a failure, the reason. The checks start with the first success.
    std::optional<QString> connectAndRegister()
    {
        m_name = u"lurimo_media_remote_"_s + QString::number(++m_connections);
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name);
        std::optional<QString> failure = registerOn(bus);
        if (failure)
            QDBusConnection::disconnectFromBus(m_name);
        else
            m_timer.start();
        m_registered = !failure;
        return failure;
    }

private:
    std::optional<QString> registerOn(QDBusConnection& bus)
    {
        if (!bus.isConnected()) {
            const QString detail = bus.lastError().message();
            return u"no D-Bus session bus"_s
                + (detail.isEmpty() ? QString() : u" ("_s + detail + u')');
        }
        dbus_connection_set_max_received_size(
            static_cast<DBusConnection*>(bus.internalPointer()), kMaxReceivedBytes);
        if (!bus.registerObject(
                MediaRemote::kObjectPath, &m_remote, QDBusConnection::ExportAdaptors))
            return u"the session bus refused the player's object: "_s + bus.lastError().message();
        // The name comes last, so that a client that sees it finds the object there.
        const QString name = u"org.mpris.MediaPlayer2.lurimo"_s;
        if (bus.registerService(name))
            return std::nullopt;
        const QString instance
            = name + u".instance"_s + QString::number(QCoreApplication::applicationPid());
        if (bus.registerService(instance))
            return std::nullopt;
        return u"the session bus refused the name "_s + instance + u": "_s
            + bus.lastError().message();
    }

    void sendChanges(const QString& interfaceName, const QVariantMap& changed)
    {
        QDBusConnection bus(m_name);
        if (!m_registered || !bus.isConnected())
            return;
        QDBusMessage signal = QDBusMessage::createSignal(
            MediaRemote::kObjectPath, u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s);
        signal << interfaceName << changed << QStringList();
        bus.send(signal);
    }

    void check()
    {
        if (!m_registered) {
            // The bus may be back: the player appears on it again without a word.
            connectAndRegister();
            return;
        }
        if (m_checking)
            return;
        QDBusConnection bus(m_name);
        // The bus itself answers, and the answer is taken on QtDBus's thread: it tells whether
        // the connection still reads, whatever the GUI thread is doing.
        const QDBusMessage ping = QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s,
            u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus.Peer"_s, u"Ping"_s);
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ping, kAnswerTimeoutMs), this);
        m_checking = true;
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
            watcher->deleteLater();
            m_checking = false;
            if (!watcher->isError())
                return;
            std::fprintf(stderr,
                "Lurimo: the session bus stopped answering the media controls (%s); "
                "connecting again\n",
                watcher->error().message().toLocal8Bit().constData());
            QDBusConnection::disconnectFromBus(m_name);
            connectAndRegister();
        });
    }

    MediaRemote& m_remote;
    QString m_name;
    int m_connections = 0;
    bool m_registered = false;
    bool m_checking = false;
    QTimer m_timer;
};

} // namespace

bool registerMediaRemote(MediaRemote& remote)
{
    auto* link = new MprisBusLink(remote);
    if (const std::optional<QString> failure = link->connectAndRegister()) {
        sayUnavailable(*failure);
        delete link;
        return false;
    }
    return true;
}
