#include "handoffpeer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>

HandOffPeer::HandOffPeer(
    localchannel::UniqueFd fd, qsizetype maxBytes, int timeoutMs, QObject* parent)
    : QObject(parent)
    , m_fd(std::move(fd))
    , m_maxBytes(maxBytes)
    , m_notifier(new QSocketNotifier(m_fd.get(), QSocketNotifier::Read, this))
    , m_timeout(new QTimer(this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &HandOffPeer::readAvailable);
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, &HandOffPeer::drop);
    m_timeout->start(timeoutMs);
}

HandOffPeer::~HandOffPeer() = default;

localchannel::UniqueFd HandOffPeer::take()
{
    m_notifier->setEnabled(false);
    m_timeout->stop();
    deleteLater();
    return std::move(m_fd);
}

void HandOffPeer::drop()
{
    m_notifier->setEnabled(false);
    m_timeout->stop();
    m_fd.reset();
    deleteLater();
}

void HandOffPeer::readAvailable()
{
    bool ended = false;
    const qsizetype before = m_bytes.size();
    while (m_bytes.size() < m_maxBytes) {
        char chunk[4096];
        const auto wanted
            = std::min<qsizetype>(qsizetype { sizeof(chunk) }, m_maxBytes - m_bytes.size());
        const ssize_t count = ::recv(m_fd.get(), chunk, static_cast<size_t>(wanted), MSG_DONTWAIT);
        if (count > 0) {
            m_bytes.append(chunk, count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        ended = count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    // A full buffer is not read further: what the peer sends beyond the largest message waits in
    // the kernel until the message is taken or the time limit drops the peer.
    if (m_bytes.size() >= m_maxBytes)
        m_notifier->setEnabled(false);
    // What came before the end is still a message; the peer is dropped only if nobody took it.
    if (m_bytes.size() > before)
        emit arrived();
    if (ended && m_fd.isValid())
        drop();
}
