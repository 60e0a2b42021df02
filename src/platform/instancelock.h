#pragma once

#include "platform/localchannel.h"

#include <QString>

#include <sys/types.h>

// The sign that a player lives: an exclusive lock on a file beside the channel's socket, taken
// before the player listens and held until it stops listening. The kernel releases it when the
// process ends, however it ends, so a free lock means nobody owns the socket, and a held one means
// a live process does, however slowly it answers. Taking the lock is also the election between
// starts at the same moment: exactly one gets it.
//
// The lock is an flock() on the file's open description, so two objects in one process exclude
// each other as two processes do. The file is opened without following a symbolic link and never
// removed (removing it could let two starts lock two different files); one left by a dead player
// is simply locked again. The holder writes its process id into it, for the message of a start
// that waits for it in vain.
class InstanceLock {
public:
    enum class State {
        Taken, // this object holds the lock
        Held, // a live process holds it
        Failed, // the lock file cannot be used; errorString() says why
    };

    explicit InstanceLock(QString path);
    ~InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries once, without waiting; Taken again while this object holds the lock.
    State tryTake();
    // Lets the next start take it. Nothing when not taken.
    void release();
    QString errorString() const { return m_errorString; }

    // The process id the holder wrote into the file; 0 when there is none to read.
    pid_t holderPid() const;

private:
    QString m_path;
    localchannel::UniqueFd m_fd;
    bool m_taken = false;
    QString m_errorString;
};
