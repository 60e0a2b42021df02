#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <optional>
#include <sys/types.h>

// The wire format of the single-instance channel and the socket calls beneath it.
//
// One connection carries one message: a 4-byte big-endian length, then that many bytes of UTF-8
// text without NUL characters. The receiver answers with the single byte kAckByte once it has
// handled the message, then closes the connection. Anything else is dropped by the receiver.
namespace localchannel {

constexpr qsizetype kHeaderBytes = 4;
// Far beyond any path the file system accepts, small enough that a peer cannot make us hold much.
constexpr qsizetype kMaxMessageBytes = 32 * 1024;
constexpr char kAckByte = 0x06;

// The framed message for text; empty when its UTF-8 form is longer than kMaxMessageBytes.
QByteArray encodeMessage(const QString& text);

struct Decoded {
    enum class Status { Incomplete, Complete, Malformed };
    Status status = Status::Incomplete;
    QString text;
    // Bytes of the buffer that the message took, header included (Complete only).
    qsizetype byteCount = 0;
};

// Decodes the message at the start of bytes. A length above kMaxMessageBytes is Malformed as soon
// as the header is there, so the body of an oversized message is never waited for.
Decoded decodeMessage(const QByteArray& bytes);

// An owned file descriptor, closed on destruction.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {
    }
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept;
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    int release();
    void reset();

private:
    int m_fd = -1;
};

// The user on the other end of a connected local socket, from the kernel (SO_PEERCRED).
std::optional<uid_t> peerUid(int fd);

struct Connection {
    enum class Result {
        Connected, // fd is a non-blocking connected socket
        NoListener, // no socket file, or nobody listens on it (a stale socket)
        Busy, // a listener exists but its queue of waiting connections is full
        Failed, // anything else (a path too long, no permission, out of descriptors)
    };
    Result result = Result::Failed;
    UniqueFd fd;
    int error = 0;
};

Connection connectTo(const QString& socketPath);

enum class Reply { Acknowledged, Closed, TimedOut };

// Sends message on a connected socket and waits for the receiver's acknowledgement. Closed means
// the receiver dropped the connection without acknowledging.
Reply sendAndWait(int fd, const QByteArray& message, QDeadlineTimer deadline);

// A new non-blocking listening socket at socketPath, readable and writable by its owner only.
// Whatever was at socketPath is removed first, so call it only while holding the channel's lock.
UniqueFd listenAt(const QString& socketPath, int backlog, QString* errorString);

} // namespace localchannel
