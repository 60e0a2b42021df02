#include "singleinstance.h"

#include "handoffpeer.h"
#include "instancelock.h"
#include "localchannel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Starts queue in the kernel until the player's event loop accepts them.
constexpr int kListenBacklog = 128;
// A connected peer that has not sent a whole message by then is dropped.
constexpr int kPeerTimeoutMs = 5000;
// Between tries while a player lives but does not answer yet: short while it binds its socket,
// which takes it a moment after taking the lock, and no busier than this while it is stopped.
constexpr int kMaxRetryPauseMs = 16;
constexpr qsizetype kMaxHandOffBytes
    = localchannel::kGreetingBytes + localchannel::kHeaderBytes + localchannel::kMaxMessageBytes;

bool isPrivateFolder(const QString& folder)
{
    struct stat info { };
    return ::stat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!folder.isEmpty()) {
        m_socketPath = folder + u'/' + name + QStringLiteral(".socket");
        m_lockPath = folder + u'/' + name + QStringLiteral(".lock");
    }
}

SingleInstance::~SingleInstance() { stopListening(); }

QString SingleInstance::defaultName()
{
    return QStringLiteral("lurimo-") + QString::number(::geteuid());
}

SingleInstance::Role SingleInstance::claim(const QString& argument, int timeoutMs)
{
    if (m_role != Role::Undecided)
        return m_role;
    if (m_socketPath.isEmpty() || !isPrivateFolder(QFileInfo(m_socketPath).path())) {
        m_errorString = QStringLiteral("no private runtime folder for the single-instance channel");
        return m_role = Role::Failed;
    }
    // The receiver takes absolute paths only, since it could not know our working folder.
    QByteArray message = localchannel::encodeMessage(
        QDir::isRelativePath(argument) ? handOffPath(argument, QDir::currentPath()) : argument);
    // Text longer than any path, or holding NUL, names no file: the running player still comes
    // forward, and is not sent something it would have to drop.
    if (message.isEmpty())
        message = localchannel::encodeMessage(QString());

    const QDeadlineTimer deadline(timeoutMs);
    m_lock = std::make_unique<InstanceLock>(m_lockPath);
    int pauseMs = 1;
    for (;;) {
        switch (m_lock->tryTake()) {
        case InstanceLock::State::Taken:
            // Nobody owns the socket, so whatever is at its path is stale.
            if (listen())
                return m_role = Role::First;
            m_lock->release();
            return m_role = Role::Failed;
        case InstanceLock::State::Failed:
            m_errorString = m_lock->errorString();
            return m_role = Role::Failed;
        case InstanceLock::State::Held:
            break;
        }
        // A player lives. Until it answers (it may still be starting, or stopped, or so starved of
        // memory that its greeting thread cannot run), nothing here is replaced; whatever goes
        // wrong on the way is tried again, and a player that ends meanwhile frees the lock.
        const localchannel::Connection connection = localchannel::connectTo(m_socketPath);
        if (connection.result == localchannel::Connection::Result::Connected
            && localchannel::peerUid(connection.fd.get()) == ::geteuid()
            && localchannel::receiveGreeting(connection.fd.get(), deadline)) {
            switch (localchannel::sendAndWait(
                connection.fd.get(), localchannel::kGreeting + message, deadline)) {
            case localchannel::Reply::Acknowledged:
                return m_role = Role::Second;
            case localchannel::Reply::TimedOut:
                // The message is in the player's hands, and is handled once its GUI thread is free.
                m_errorString
                    = QStringLiteral("the running player did not take the file up within %1 s")
                          .arg(timeoutMs / 1000.0);
                return m_role = Role::Second;
            case localchannel::Reply::Closed:
                // It ended before answering: start over, and perhaps become the first.
                break;
            }
        }
        if (deadline.hasExpired()) {
            const pid_t holder = m_lock->holderPid();
            m_errorString
                = QStringLiteral("another player is running%1 but did not answer within "
                                 "%2 s; not starting a second one")
                      .arg(holder > 0 ? QStringLiteral(" (process %1)").arg(holder) : QString())
                      .arg(timeoutMs / 1000.0);
            return m_role = Role::Unanswered;
        }
        QThread::msleep(static_cast<unsigned long>(pauseMs));
        pauseMs = qMin(pauseMs * 2, kMaxRetryPauseMs);
    }
}

bool SingleInstance::listen()
{
    localchannel::UniqueFd fd
        = localchannel::listenAt(m_socketPath, kListenBacklog, &m_errorString);
    if (!fd.isValid())
        return false;
    struct stat info { };
    if (::lstat(QFile::encodeName(m_socketPath).constData(), &info) == 0) {
        m_socketDevice = info.st_dev;
        m_socketInode = info.st_ino;
    }
    m_listenFd = fd.release();
    // Greeting starts now rather than with the event loop: a start meanwhile must not mistake
    // this player, still building its window, for a stale socket.
    m_greeter = std::make_unique<localchannel::Greeter>(m_listenFd);
    if (QCoreApplication::instance() != nullptr)
        acceptHandOffs();
    return true;
}

void SingleInstance::acceptHandOffs()
{
    if (!m_greeter || m_acceptNotifier != nullptr)
        return;
    m_acceptNotifier = new QSocketNotifier(m_greeter->readyFd(), QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, [this] { acceptPending(); });
    // Once the event loop has ended nothing more can be handled: a start from then on finds
    // nobody listening and becomes the player itself, instead of waiting for an answer in vain.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
        [this] { stopListening(); });
}

void SingleInstance::receiveHandOffs(RaiseHandler raise, PathHandler path)
{
    connect(this, &SingleInstance::raiseRequested, this, std::move(raise));
    connect(this, &SingleInstance::pathReceived, this, std::move(path));
    acceptHandOffs();
}

void SingleInstance::acceptPending()
{
    for (localchannel::UniqueFd& fd : m_greeter->takeConnections()) {
        auto* peer = new HandOffPeer(std::move(fd), kMaxHandOffBytes, kPeerTimeoutMs, this);
        connect(peer, &HandOffPeer::arrived, this, [this, peer] { readMessage(peer); });
    }
}

void SingleInstance::readMessage(HandOffPeer* peer)
{
    const QByteArray& bytes = peer->bytes();
    switch (localchannel::checkGreeting(bytes)) {
    case localchannel::Greeting::Incomplete:
        return;
    case localchannel::Greeting::Invalid:
        qWarning("SingleInstance: dropped a peer that did not greet as a player of this version");
        peer->drop();
        return;
    case localchannel::Greeting::Valid:
        break;
    }
    const localchannel::Decoded decoded
        = localchannel::decodeMessage(bytes.sliced(localchannel::kGreetingBytes));
    switch (decoded.status) {
    case localchannel::Decoded::Status::Incomplete:
        return;
    case localchannel::Decoded::Status::Malformed:
        qWarning("SingleInstance: dropped a malformed hand-off message");
        peer->drop();
        return;
    case localchannel::Decoded::Status::Complete:
        // Senders make their paths absolute; a relative one would be read against our own folder.
        if (!decoded.text.isEmpty() && !decoded.text.startsWith(u'/')) {
            qWarning("SingleInstance: dropped a hand-off of a relative path");
            peer->drop();
            return;
        }
        // One message per connection: whatever follows it is ignored.
        m_queue.push_back({ peer->take(), decoded.text });
        deliverQueued();
        return;
    }
}

void SingleInstance::deliverQueued()
{
    // A slot may run an event loop (a dialog) that brings the next message here; it then waits in
    // the queue until the current one is done, which keeps hand-offs whole and in arrival order.
    if (m_delivering)
        return;
    m_delivering = true;
    const QPointer<SingleInstance> alive(this);
    while (!m_queue.empty()) {
        Delivery delivery = std::move(m_queue.front());
        m_queue.pop_front();
        // The sender waits for this byte. It goes as the path is taken up rather than once it
        // has been handled (added, stored and started, which takes tens of milliseconds), so that
        // the later start ends at once; a message still queued behind a slot's dialog is not
        // answered yet, and its sender starts over if the player ends meanwhile.
        // Sent now rather than at the next turn of the event loop, which comes only after the slots
        // below. A sender that has gone meanwhile makes the send fail, which changes nothing.
        ::send(delivery.sender.get(), &localchannel::kAckByte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        delivery.sender.reset();
        emit raiseRequested();
        if (!alive)
            return;
        if (!delivery.text.isEmpty()) {
            emit pathReceived(delivery.text);
            if (!alive)
                return;
        }
    }
    m_delivering = false;
}

void SingleInstance::stopListening()
{
    if (m_listenFd < 0)
        return;
    delete m_acceptNotifier;
    m_acceptNotifier = nullptr;
    // Before the listening socket closes beneath its thread.
    m_greeter.reset();
    // Remove the socket file only while it is still ours: once our listener is gone, the next
    // start may have put its own there. Our file cannot be replaced by one with the same identity
    // while we hold it bound.
    const QByteArray path = QFile::encodeName(m_socketPath);
    struct stat info { };
    if (::lstat(path.constData(), &info) == 0 && info.st_dev == m_socketDevice
        && info.st_ino == m_socketInode)
        ::unlink(path.constData());
    ::close(m_listenFd);
    m_listenFd = -1;
    // Only now may the next start take over: the socket it finds is gone or refuses.
    m_lock->release();
}

QString handOffPath(const QString& argument, const QString& workingDirectory)
{
    QString path = argument;
    if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"'
        && !QFileInfo::exists(QDir(workingDirectory).absoluteFilePath(path)))
        path = path.sliced(1, path.size() - 2);
    if (path.isEmpty())
        return {};
    if (QDir::isRelativePath(path))
        path = workingDirectory + u'/' + path;
    QStringList kept;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part != u".")
            kept.append(part);
    }
    return u'/' + kept.join(u'/');
}
