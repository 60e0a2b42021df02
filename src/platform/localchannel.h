#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <mutex>
#include <optional>
#include <sys/types.h>
#include <thread>
#include <vector>

// The wire format of the single-instance channel and the socket calls beneath it.
//
// Both ends open with kGreeting: the receiver as soon as it has accepted the connection, the sender
// once it has read the receiver's. Another program's socket at our path (put there directly or
// through a symbolic link) does not say it, so no sender hands it a path, and the version in it
// keeps players of different formats apart. Then one connection carries one message: a 4-byte
// big-endian length, then that many bytes of UTF-8 text without NUL characters. The receiver
// answers with the single byte kAckByte once it takes the message up for handling, then closes the
// connection. Anything else is dropped by the receiver.
namespace localchannel {

inline constexpr char kGreeting[] = "LURIMO-HANDOFF 1\n";
constexpr qsizetype kGreetingBytes = sizeof(kGreeting) - 1;
constexpr qsizetype kHeaderBytes = 4;
// Far beyond any path the file system accepts, small enough that a peer cannot make us hold much.
constexpr qsizetype kMaxMessageBytes = 32 * 1024;
constexpr char kAckByte = 0x06;

enum class Greeting {
    Incomplete, // what has come so far agrees with kGreeting
    Valid, // bytes start with kGreeting
    Invalid,
};

Greeting checkGreeting(QByteArrayView bytes);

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
        // No socket file, or nobody listens on it (a stale socket), or what is there is no socket
        // of this user's: a symbolic link (never followed) or a file another user owns.
        NoListener,
        Busy, // a listener exists but its queue of waiting connections is full
        Failed, // anything else (a path too long, no permission, out of descriptors)
    };
    Result result = Result::Failed;
    UniqueFd fd;
    int error = 0;
};

Connection connectTo(const QString& socketPath);

// Reads the receiver's greeting on a connected socket, waiting until deadline at most. False when
// anything else comes, or nothing, or the receiver closes: then it is no player of this version.
bool receiveGreeting(int fd, QDeadlineTimer deadline);

enum class Reply { Acknowledged, Closed, TimedOut };

// Sends message (the sender's greeting included) on a connected socket and waits for the receiver's
// acknowledgement. Closed means the receiver dropped the connection without acknowledging.
Reply sendAndWait(int fd, const QByteArray& message, QDeadlineTimer deadline);

// A new non-blocking listening socket at socketPath, readable and writable by its owner only.
// Whatever was at socketPath is removed first, so call it only while holding the channel's lock.
UniqueFd listenAt(const QString& socketPath, int backlog, QString* errorString);

// Accepts connections on a listening socket from a thread of its own and greets them at once, so
// that a player proves itself to a later start within milliseconds even while its GUI thread is
// busy (building the window before the event loop runs, or handling a hand-off). Connections from
// another user are closed ungreeted. The greeted ones wait here until the GUI thread takes them.
class Greeter {
public:
    // listenFd stays the caller's and must outlive this object.
    explicit Greeter(int listenFd);
    // Stops the thread; connections not taken yet are closed.
    ~Greeter();
    Greeter(const Greeter&) = delete;
    Greeter& operator=(const Greeter&) = delete;

    // Readable while greeted connections wait to be taken; for a notifier on the GUI thread.
    int readyFd() const { return m_readyFd.get(); }
    // The waiting connections in the order they were accepted. Any thread.
    std::vector<UniqueFd> takeConnections();

private:
    void run();

    const int m_listenFd;
    UniqueFd m_readyFd; // eventfd: nonzero while m_waiting may hold connections
    UniqueFd m_stopFd; // eventfd: nonzero once the thread is to end
    std::mutex m_mutex;
    std::vector<UniqueFd> m_waiting; // guarded by m_mutex
    std::thread m_thread;
};

} // namespace localchannel
