#pragma once

#include "platform/localchannel.h"

#include <QByteArray>
#include <QObject>

class QSocketNotifier;
class QTimer;

// One accepted connection of the single-instance channel while its message arrives: the bytes it
// has sent so far, read as they come without blocking, never more than a limit. A connection that
// ends, fails, or has not been taken within the time limit is closed and the object deletes itself.
// A plain descriptor and a notifier do for this one short message, so the player needs no network
// library.
//
// GUI thread only.
class HandOffPeer : public QObject {
    Q_OBJECT

public:
    HandOffPeer(localchannel::UniqueFd fd, qsizetype maxBytes, int timeoutMs, QObject* parent);
    ~HandOffPeer() override;

    const QByteArray& bytes() const { return m_bytes; }
    // The connection, for the answer; reading stops and the object deletes itself.
    localchannel::UniqueFd take();
    // Closes the connection unanswered; the object deletes itself.
    void drop();

signals:
    // bytes() has grown.
    void arrived();

private:
    void readAvailable();

    localchannel::UniqueFd m_fd;
    qsizetype m_maxBytes;
    QByteArray m_bytes;
    QSocketNotifier* m_notifier;
    QTimer* m_timeout;
};
