#include "localchannel.h"

#include <QFile>
#include <QStringDecoder>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace localchannel {

namespace {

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

} // namespace

QByteArray encodeMessage(const QString& text)
{
    const QByteArray body = text.toUtf8();
    if (body.size() > kMaxMessageBytes || body.contains('\0'))
        return {};
    QByteArray message(kHeaderBytes, Qt::Uninitialized);
    qToBigEndian(static_cast<quint32>(body.size()), message.data());
    return message + body;
}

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
    QStringDecoder toUtf16(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = toUtf16(body);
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

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        reset();
        m_fd = other.release();
    }
    return *this;
}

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

std::optional<uid_t> peerUid(int fd)
{
    ucred credentials {};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof(credentials))
        return std::nullopt;
    return credentials.uid;
}

Connection connectTo(const QString& socketPath)
{
    Connection connection;
    sockaddr_un address {};
    if (!fillAddress(socketPath, &address)) {
        connection.error = ENAMETOOLONG;
        return connection;
    }
    connection.fd = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!connection.fd.isValid()) {
        connection.error = errno;
        return connection;
    }
    int result = 0;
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

UniqueFd listenAt(const QString& socketPath, int backlog, QString* errorString)
{
    sockaddr_un address {};
    if (!fillAddress(socketPath, &address)) {
        *errorString = systemError(socketPath, ENAMETOOLONG);
        return {};
    }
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
    // Nobody can connect before listen(), so narrowing the mode here leaves no window open.
    if (::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd.get(), backlog) != 0) {
        *errorString = systemError(socketPath, errno);
        ::unlink(address.sun_path);
        return {};
    }
    return fd;
}

} // namespace localchannel
