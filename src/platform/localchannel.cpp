/*
 * Implements the channel's framing and the non-blocking socket calls that carry it. A sender calls
 * connectTo, then receiveGreeting, then sendAndWait with its greeting and an encodeMessage frame.
 * The receiving side gets its socket from listenAt, and a Greeter thread accepts each connection,
 * checks the peer's uid, greets it and queues it until the GUI thread takes it through
 * takeConnections. Every socket is non-blocking, so each call loops on send or recv and waits in
 * pollOnce until its QDeadlineTimer runs out. UniqueFd owns each descriptor these functions open,
 * so every early return closes what was made.
 */
#include "localchannel.h"

#include <QFile>
#include <QStringDecoder>
#include <QtEndian>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace localchannel {

namespace {

    // Zeroing the address first leaves the copied name NUL-terminated without writing the
    // terminator. An empty path is refused as well. A false result is reported as ENAMETOOLONG by
    // both callers.
    bool fillAddress(const QString& socketPath, sockaddr_un* address)
    {
        const QByteArray encoded = QFile::encodeName(socketPath);
        *address = {};
        address->sun_family = AF_UNIX;
        // The path must fit with its terminating NUL, or the kernel would bind a truncated name.
        if (encoded.isEmpty() || static_cast<size_t>(encoded.size()) >= sizeof(address->sun_path))
            return false;
        std::memcpy(address->sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
        return true;
    }

    // Returns the ready events, 0 on timeout or interruption, and -1 on any other poll error. A
    // deadline that never expires gives remainingTime() -1, and poll then waits without end.
    // Otherwise the wait is capped at 60000 ms; a caller whose deadline lies further out loops and
    // polls again. Returning 0 on EINTR makes callers simply retry their send or recv.
    int pollOnce(int fd, short events, QDeadlineTimer deadline)
    {
        pollfd entry { fd, events, 0 };
        const qint64 remainingMs = deadline.remainingTime();
        const int timeoutMs
            = remainingMs < 0 ? -1 : static_cast<int>(qMin<qint64>(remainingMs, 60000));
        const int ready = ::poll(&entry, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            return 0;
        return ready < 0 ? -1 : (ready == 0 ? 0 : entry.revents);
    }

    QString systemError(const QString& what, int error)
    {
        return what + QStringLiteral(": ") + qt_error_string(error);
    }

    // Adds 1 to the eventfd's counter, which makes it readable. Only EINTR is retried; any other
    // failed write is dropped.
    void signalEvent(int eventFd)
    {
        const quint64 one = 1;
        while (::write(eventFd, &one, sizeof(one)) < 0 && errno == EINTR) { }
    }

} // namespace

// Only as many bytes as have arrived are compared, so a correct prefix is Incomplete rather than
// Invalid. Example: 5 matching bytes give Incomplete, one wrong byte among them gives Invalid, and
// kGreetingBytes matching bytes give Valid whatever follows them.
Greeting checkGreeting(QByteArrayView bytes)
{
    const QByteArrayView greeting(kGreeting, kGreetingBytes);
    const qsizetype count = qMin(bytes.size(), kGreetingBytes);
    if (bytes.first(count) != greeting.first(count))
        return Greeting::Invalid;
    return count == kGreetingBytes ? Greeting::Valid : Greeting::Incomplete;
}

// Text containing a NUL character also yields an empty result, since decodeMessage would reject
// it. Example: "ab" becomes the bytes 00 00 00 02 61 62.
QByteArray encodeMessage(const QString& text)
{
    const QByteArray body = text.toUtf8();
    if (body.size() > kMaxMessageBytes || body.contains('\0'))
        return {};
    QByteArray message(kHeaderBytes, Qt::Uninitialized);
    qToBigEndian(static_cast<quint32>(body.size()), message.data());
    return message + body;
}

// Too few header bytes, or a body not fully arrived, leaves status Incomplete and byteCount 0, so
// the caller reads more and tries again. Example: a header saying 10 with 8 body bytes is
// Incomplete; with 10 or more it is Complete with byteCount 14, and any later bytes are left to
// the caller.
Decoded decodeMessage(const QByteArray& bytes)
{
    Decoded decoded;
    if (bytes.size() < kHeaderBytes)
        return decoded;
    const quint32 length = qFromBigEndian<quint32>(bytes.constData());
    if (length > static_cast<quint32>(kMaxMessageBytes)) {
        decoded.status = Decoded::Status::Malformed;
        return decoded;
    }
    const qsizetype byteCount = kHeaderBytes + static_cast<qsizetype>(length);
    if (bytes.size() < byteCount)
        return decoded;
    const QByteArrayView body(bytes.constData() + kHeaderBytes, static_cast<qsizetype>(length));
    // A BOM at the start is part of the name, not a marker to be skipped.
    // Stateless: a character cut off at the end is an error here, not a start for more bytes.
    QStringDecoder toUtf16(QStringConverter::Utf8,
        QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    QString text = toUtf16(body);
    // Invalid UTF-8, including a sequence cut off at the end of the body, or a decoded NUL makes
    // the whole message Malformed.
    if (toUtf16.hasError() || text.contains(QChar(0))) {
        decoded.status = Decoded::Status::Malformed;
        return decoded;
    }
    decoded.status = Decoded::Status::Complete;
    decoded.text = std::move(text);
    decoded.byteCount = byteCount;
    return decoded;
}

UniqueFd::~UniqueFd() { reset(); }

UniqueFd::UniqueFd(UniqueFd&& other) noexcept
    : m_fd(other.release())
{
}

// The self check keeps a self-move from closing the descriptor it would then go on holding.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        reset();
        m_fd = other.release();
    }
    return *this;
}

// Ownership passes to the caller, who must close the returned descriptor; this object no longer
// will.
int UniqueFd::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void UniqueFd::reset()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// A size other than that of ucred is treated like a failed call, giving nullopt.
std::optional<uid_t> peerUid(int fd)
{
    ucred credentials {};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof(credentials))
        return std::nullopt;
    return credentials.uid;
}

// Sorts the outcome into Connection results, so the caller can tell an absent player from a busy
// or broken one. error holds the errno of the failing step and stays 0 for a file of the wrong
// kind or owner. Only a Connected result carries an open descriptor.
Connection connectTo(const QString& socketPath)
{
    Connection connection;
    sockaddr_un address {};
    if (!fillAddress(socketPath, &address)) {
        connection.error = ENAMETOOLONG;
        return connection;
    }
    // connect() would follow a symbolic link to wherever it points; what is at our path must be
    // our own socket, or it is stale.
    struct stat info { };
    if (::lstat(address.sun_path, &info) != 0) {
        connection.error = errno;
        connection.result
            = errno == ENOENT ? Connection::Result::NoListener : Connection::Result::Failed;
        return connection;
    }
    // A symbolic link, a plain file or another user's socket is reported as NoListener, the same
    // as a stale socket.
    if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) {
        connection.result = Connection::Result::NoListener;
        return connection;
    }
    connection.fd = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!connection.fd.isValid()) {
        connection.error = errno;
        return connection;
    }
    int result = 0;
    // Retried on EINTR. EISCONN, meaning the socket is already connected, is taken as success
    // below.
    do {
        result = ::connect(
            connection.fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (result != 0 && errno == EINTR);
    connection.error = result == 0 ? 0 : errno;
    switch (connection.error) {
    case 0:
    case EISCONN:
        connection.result = Connection::Result::Connected;
        connection.error = 0;
        return connection;
    case ENOENT:
    case ECONNREFUSED:
        connection.result = Connection::Result::NoListener;
        break;
    // A non-blocking Unix socket reports a full queue of waiting connections as EAGAIN instead of
    // waiting.
    case EAGAIN:
    case EINPROGRESS:
        connection.result = Connection::Result::Busy;
        break;
    default:
        connection.result = Connection::Result::Failed;
        break;
    }
    connection.fd.reset();
    return connection;
}

// Collects the greeting across partial reads. Each recv asks only for the bytes still missing:
// after 6 have come, it asks for kGreetingBytes minus 6. A zero read means the peer closed. The
// deadline is checked only after a read would block, so bytes already waiting are read even when
// it has passed.
bool receiveGreeting(int fd, QDeadlineTimer deadline)
{
    QByteArray received;
    for (;;) {
        // Never more than the greeting: the acknowledgement that follows is sendAndWait()'s.
        char bytes[kGreetingBytes];
        const ssize_t count
            = ::recv(fd, bytes, static_cast<size_t>(kGreetingBytes - received.size()), 0);
        if (count > 0) {
            received.append(bytes, count);
            switch (checkGreeting(received)) {
            case Greeting::Valid:
                return true;
            case Greeting::Invalid:
                return false;
            case Greeting::Incomplete:
                continue;
            }
        }
        if (count == 0 || (errno != EAGAIN && errno != EINTR))
            return false;
        if (deadline.hasExpired() || pollOnce(fd, POLLIN, deadline) < 0)
            return false;
    }
}

// Writes the whole message across partial sends, then reads one byte. Each step that would block
// waits in pollOnce, and TimedOut comes only once the deadline has passed. A send returning 0 is
// handled like one that would block.
Reply sendAndWait(int fd, const QByteArray& message, QDeadlineTimer deadline)
{
    qsizetype sent = 0;
    while (sent < message.size()) {
        // MSG_NOSIGNAL: a receiver that went away must not end this process with SIGPIPE.
        const ssize_t count = ::send(fd, message.constData() + sent,
            static_cast<size_t>(message.size() - sent), MSG_NOSIGNAL);
        if (count > 0) {
            sent += count;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // Errors other than EAGAIN and EINTR, such as a receiver that has gone, end the exchange
        // as Closed.
        if (count < 0 && errno != EAGAIN)
            return Reply::Closed;
        if (deadline.hasExpired())
            return Reply::TimedOut;
        if (pollOnce(fd, POLLOUT, deadline) < 0)
            return Reply::Closed;
    }
    for (;;) {
        char reply = 0;
        const ssize_t count = ::recv(fd, &reply, 1, 0);
        // Any byte other than kAckByte counts as Closed.
        if (count == 1)
            return reply == kAckByte ? Reply::Acknowledged : Reply::Closed;
        if (count == 0 || (errno != EAGAIN && errno != EINTR))
            return Reply::Closed;
        if (deadline.hasExpired())
            return Reply::TimedOut;
        if (pollOnce(fd, POLLIN, deadline) < 0)
            return Reply::Closed;
    }
}

// errorString must not be null: each failure writes the path and the system's message through it,
// and returns an invalid descriptor.
UniqueFd listenAt(const QString& socketPath, int backlog, QString* errorString)
{
    sockaddr_un address {};
    if (!fillAddress(socketPath, &address)) {
        *errorString = systemError(socketPath, ENAMETOOLONG);
        return {};
    }
    // Without this, bind fails with EADDRINUSE on a file left at the path.
    if (::unlink(address.sun_path) != 0 && errno != ENOENT) {
        *errorString = systemError(socketPath, errno);
        return {};
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.isValid()) {
        *errorString = systemError(socketPath, errno);
        return {};
    }
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        *errorString = systemError(socketPath, errno);
        return {};
    }
    // Nobody can connect before listen(), so narrowing the mode here leaves no window open. A link
    // put in place of the socket meanwhile is not followed.
    if (::fchmodat(AT_FDCWD, address.sun_path, S_IRUSR | S_IWUSR, AT_SYMLINK_NOFOLLOW) != 0
        || ::listen(fd.get(), backlog) != 0) {
        *errorString = systemError(socketPath, errno);
        ::unlink(address.sun_path);
        return {};
    }
    return fd;
}

// Both eventfds are created in the initializer list, before the thread starts, because run() polls
// m_stopFd and writes m_readyFd from its first pass.
Greeter::Greeter(int listenFd)
    : m_listenFd(listenFd)
    , m_readyFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    , m_stopFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    m_thread = std::thread([this] { run(); });
}

// The stop signal wakes the thread's poll, including during a rest, and join waits until run() has
// returned before the members, with the waiting connections, are destroyed.
Greeter::~Greeter()
{
    signalEvent(m_stopFd.get());
    m_thread.join();
}

// Reading an eventfd returns its counter and resets it to 0, so readyFd stops being readable. On a
// counter already at 0 the read fails with EAGAIN, which changes nothing.
std::vector<UniqueFd> Greeter::takeConnections()
{
    quint64 count = 0;
    // Cleared before taking: a connection added after this read signals anew.
    while (::read(m_readyFd.get(), &count, sizeof(count)) < 0 && errno == EINTR) { }
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_waiting, {});
}

// Loops until the stop eventfd is readable or poll fails with anything but EINTR. After each
// wakeup it accepts until the queue is empty, drops peers of another uid, greets and queues the
// rest, and signals readyFd once per queued connection.
void Greeter::run()
{
    // Out of descriptors, accept() fails at once while the connection stays queued: pause a
    // moment instead of spinning.
    constexpr int kRestMs = 100;
    int timeoutMs = -1;
    for (;;) {
        std::array<pollfd, 2> entries { { { m_stopFd.get(), POLLIN, 0 },
            { m_listenFd, POLLIN, 0 } } };
        // While resting, only the stop signal is watched.
        const int ready = ::poll(entries.data(), timeoutMs < 0 ? 2 : 1, timeoutMs);
        if (ready < 0 && errno != EINTR)
            return;
        // The stop signal is checked before accepting, so a stop during a burst of connections
        // ends the thread at the next poll.
        if (entries[0].revents != 0)
            return;
        // Example: on EMFILE, timeoutMs becomes kRestMs, poll watches only m_stopFd for 100 ms and
        // returns 0, and accepting is tried again; a further failure rests once more.
        timeoutMs = -1;
        for (;;) {
            UniqueFd peer(::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (!peer.isValid()) {
                // ECONNABORTED means a queued connection went away before it was accepted; the
                // next one is tried.
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    timeoutMs = kRestMs;
                break;
            }
            const std::optional<uid_t> uid = peerUid(peer.get());
            // A nullopt uid is unequal too, so a peer whose credentials cannot be read is dropped
            // and logged as -1. Leaving the loop body closes its descriptor.
            if (uid != ::geteuid()) {
                qWarning("SingleInstance: dropped a connection from uid %lld",
                    uid ? static_cast<long long>(*uid) : -1LL);
                continue;
            }
            // A fresh connection's buffer always takes the few bytes at once. A sender that has
            // already gone cannot be greeted, but what it sent before going is still handled.
            ::send(peer.get(), kGreeting, kGreetingBytes, MSG_NOSIGNAL);
            {
                const std::lock_guard lock(m_mutex);
                m_waiting.push_back(std::move(peer));
            }
            // Signalled after the push and outside the lock, so the GUI thread woken by readyFd
            // finds the connection in m_waiting.
            signalEvent(m_readyFd.get());
        }
    }
}

} // namespace localchannel
