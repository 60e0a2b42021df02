#pragma once

#include "platform/handoffs.h"
#include "platform/localchannel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <memory>

namespace localchannel {
class Greeter;
}
class HandOffPeer;
class InstanceLock;

class QSocketNotifier;

// The rule that one player runs per user, and the channel over which a later start hands its file
// to the running player.
//
// The channel is a local socket in the user's runtime folder ($XDG_RUNTIME_DIR), readable and
// writable by the user only. Whether a player lives is decided by the lock beside it (see
// InstanceLock), which the player holds for as long as it listens and the kernel releases when
// it dies: a start that takes the lock becomes the player and replaces whatever is at the
// socket's path (a socket left by a killed player, another program's, a symbolic link), while a
// start that finds the lock held never does, and waits for the player's answer however slow it is
// (stopped, swapped out, on a loaded machine), up to its limit. A connection from another user is
// dropped on the kernel's word (SO_PEERCRED). The two ends greet each other before any path is
// sent, so a start hands its path only to a player of the same format. Messages are handled one at
// a time in the order they arrive, and each sender waits until its message is taken up for
// handling (answered just before the handlers run, so the later start ends within milliseconds),
// so a burst of starts loses nothing.
//
// GUI thread only; a thread of its own greets connections while the player listens. Knows
// nothing of windows: the player hears of hand-offs through its signals or
// receiveHandOffs().
class SingleInstance : public QObject, public HandOffs {
    Q_OBJECT

public:
    enum class Role {
        Undecided, // claim() has not run yet
        First, // this process runs the player and receives hand-offs
        Second, // another player runs and has taken up the argument (or, as errorString()
                // then says, has it but did not take it up in time): end with exit code 0
        Unanswered, // another player runs but did not answer in time, and has taken nothing up:
                    // end with a failure, saying errorString(); never start a second player
        Failed, // no channel could be set up: run as the first, without hand-offs
    };

    // A running player greets from a thread of its own within milliseconds, whatever its GUI
    // thread is doing; only a stopped process or a machine deep in swap keeps it silent for long.
    static constexpr int kHandOffTimeoutMs = 30000;

    // name: the file name of the socket and lock in the runtime folder (see defaultName()).
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // "lurimo-<uid>".
    static QString defaultName();

    // In the runtime folder as it was when this object was made; empty when the user has none.
    const QString& socketPath() const { return m_socketPath; }
    const QString& lockPath() const { return m_lockPath; }

    // Decides this process's role. When another player runs, hands it argument (see handOffPath();
    // a relative path is taken against the current folder) and waits up to timeoutMs, starting
    // included, until that player has taken it up. A running player that ends before answering is
    // replaced: the claim starts over, and this process may become the first. Runs once; later
    // calls return the role already decided. As the first, it holds the lock and listens until the
    // application's event loop ends.
    Role claim(const QString& argument, int timeoutMs = kHandOffTimeoutMs);
    // A first instance claimed before the application object existed starts taking hand-offs
    // here, once it does; later starts wait in the socket's queue until then. With an application
    // object at claim time this happens by itself.
    void acceptHandOffs();
    // acceptHandOffs(), with the signals connected to the handlers.
    void receiveHandOffs(RaiseHandler raise, PathHandler path) override;
    Role role() const { return m_role; }
    // Why the last claim ended in Failed, or why a hand-off went unanswered.
    QString errorString() const { return m_errorString; }

signals:
    // Emitted for every hand-off, before pathReceived(), so the window comes forward first.
    void raiseRequested();
    // An absolute path handed over by a later start; not emitted for a start without a file.
    void pathReceived(const QString& path);

private:
    struct Delivery {
        localchannel::UniqueFd sender;
        QString text;
    };

    bool listen();
    void acceptPending();
    void readMessage(HandOffPeer* peer);
    void deliverQueued();
    void stopListening();

    QString m_socketPath;
    QString m_lockPath;
    Role m_role = Role::Undecided;
    QString m_errorString;
    int m_listenFd = -1;
    // Identity of the socket file we bound, so that we never remove a successor's socket.
    unsigned long long m_socketDevice = 0;
    unsigned long long m_socketInode = 0;
    std::unique_ptr<InstanceLock> m_lock;
    std::unique_ptr<localchannel::Greeter> m_greeter;
    QSocketNotifier* m_acceptNotifier = nullptr;
    std::deque<Delivery> m_queue;
    bool m_delivering = false;
};

// The path a start hands over for its first command-line argument: one pair of enclosing double
// quotes removed (unless a file is named with them), a relative path made absolute against
// workingDirectory, "." segments and doubled slashes dropped. ".." is kept, since resolving it here
// could point past a symbolic link elsewhere than the system would. Empty stays empty.
QString handOffPath(const QString& argument, const QString& workingDirectory);
