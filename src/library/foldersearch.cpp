#include "library/foldersearch.h"

#include <QFile>
#include <QPointer>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Follows symbolic links, so a link to a file counts as that file and a dangling one as nothing.
// The entry's own type saves a stat() for the common case on file systems that report it.
bool isRegularFile(int folderFd, const dirent& entry)
{
    if (entry.d_type == DT_REG)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat status { };
    return ::fstatat(folderFd, entry.d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

} // namespace

FolderSearch::FolderSearch(QObject* parent)
    : QObject(parent)
{
    connect(this, &FolderSearch::deliveryPosted, this, &FolderSearch::deliverNext,
        Qt::QueuedConnection);
}

FolderSearch::~FolderSearch()
{
    m_stop.store(true, std::memory_order_relaxed);
    joinWorker();
    // Delivery calls still queued die with the object: QObject drops the events posted to it.
}

bool FolderSearch::start(const QString& folder)
{
    if (m_busy)
        return false;
    m_busy = true;
    m_folder = folder.endsWith(u'/') ? folder : folder + u'/';

    const QPointer<FolderSearch> alive(this);
    emit searchBegin(folder);
    if (!alive)
        return true;

    {
        const std::lock_guard lock(m_mutex);
        m_found.clear();
        m_listingDone = false;
        m_deliveryPosted = false;
    }
    m_stop.store(false, std::memory_order_relaxed);
    m_worker = std::thread([this, encoded = QFile::encodeName(folder)] { listFolder(encoded); });
    return true;
}

void FolderSearch::listFolder(const QByteArray& encodedFolder)
{
    DIR* dir = ::opendir(encodedFolder.constData());
    if (dir) {
        const int folderFd = ::dirfd(dir);
        while (!m_stop.load(std::memory_order_relaxed)) {
            const dirent* entry = ::readdir(dir);
            if (!entry)
                break;
            if (entry->d_name[0] == '.' || !isRegularFile(folderFd, *entry))
                continue;
            const QByteArray bytes(entry->d_name);
            QString name = QFile::decodeName(bytes);
            if (QFile::encodeName(name) != bytes)
                continue;
            const std::lock_guard lock(m_mutex);
            m_found.push_back(std::move(name));
            postDelivery();
        }
        ::closedir(dir);
    }
    const std::lock_guard lock(m_mutex);
    m_listingDone = true;
    postDelivery();
}

void FolderSearch::postDelivery()
{
    if (m_deliveryPosted)
        return;
    m_deliveryPosted = true;
    emit deliveryPosted(QPrivateSignal());
}

void FolderSearch::scheduleNext()
{
    const std::lock_guard lock(m_mutex);
    if (!m_found.empty() || m_listingDone)
        postDelivery();
}

void FolderSearch::deliverNext()
{
    QString name;
    bool found = false;
    bool finished = false;
    {
        const std::lock_guard lock(m_mutex);
        m_deliveryPosted = false;
        // Called from a nested event loop that a match handler runs: that handler's delivery
        // schedules the next one when it returns, which keeps matches whole and in order.
        if (m_delivering)
            return;
        if (!m_found.empty()) {
            name = std::move(m_found.front());
            m_found.pop_front();
            found = true;
        } else {
            finished = m_listingDone;
        }
    }

    if (found) {
        m_delivering = true;
        const QPointer<FolderSearch> alive(this);
        emit fileMatch(m_folder, name);
        if (!alive)
            return;
        m_delivering = false;
        scheduleNext();
    } else if (finished) {
        joinWorker();
        m_busy = false;
        m_folder.clear();
        emit searchFinished();
    }
}

void FolderSearch::joinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}
