#include "instancelock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

InstanceLock::InstanceLock(QString path)
    : m_path(std::move(path))
{
}

InstanceLock::State InstanceLock::tryTake()
{
    if (m_taken)
        return State::Taken;
    if (!m_fd.isValid()) {
        // O_NONBLOCK: a FIFO put at the path must not hold the start in open().
        localchannel::UniqueFd fd(::open(QFile::encodeName(m_path).constData(),
            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, S_IRUSR | S_IWUSR));
        if (!fd.isValid()) {
            m_errorString = m_path + QStringLiteral(": ") + qt_error_string(errno);
            return State::Failed;
        }
        struct stat info { };
        if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
            m_errorString = m_path + QStringLiteral(": not a regular file of this user's");
            return State::Failed;
        }
        m_fd = std::move(fd);
    }
    int result = 0;
    do {
        result = ::flock(m_fd.get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        if (errno == EWOULDBLOCK)
            return State::Held;
        m_errorString = m_path + QStringLiteral(": ") + qt_error_string(errno);
        return State::Failed;
    }
    m_taken = true;
    // A file left by an older version may carry the umask's mode.
    ::fchmod(m_fd.get(), S_IRUSR | S_IWUSR);
    // Written over the old id and then cut to length, so a reader never finds the file empty. The
    // id only serves messages: the lock works all the same without it.
    const QByteArray pid = QByteArray::number(::getpid()) + '\n';
    [[maybe_unused]] const bool written
        = ::pwrite(m_fd.get(), pid.constData(), static_cast<size_t>(pid.size()), 0) == pid.size()
        && ::ftruncate(m_fd.get(), pid.size()) == 0;
    return State::Taken;
}

void InstanceLock::release()
{
    // Closing the only descriptor of the open file releases its lock.
    m_fd.reset();
    m_taken = false;
}

pid_t InstanceLock::holderPid() const
{
    if (!m_fd.isValid())
        return 0;
    char bytes[32] = {};
    const ssize_t count = ::pread(m_fd.get(), bytes, sizeof(bytes) - 1, 0);
    if (count <= 0)
        return 0;
    bool ok = false;
    const int pid = QByteArray(bytes, count).split('\n').constFirst().toInt(&ok);
    return ok && pid > 0 ? static_cast<pid_t>(pid) : 0;
}
