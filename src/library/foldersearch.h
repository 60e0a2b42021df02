#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

// The folder search of the main window (`FindFile`): lists the files directly inside one folder on
// a worker thread and hands them to the GUI thread one at a time.
//
// What is reported: the regular files directly inside the folder, in the order the file system
// lists them (not sorted), symbolic links to regular files included. Subfolders are not entered;
// folders, hidden entries (names starting with ".") and everything that is not a regular file
// (pipes, sockets, devices, dangling links) are left out. A name whose bytes do not survive
// QFile::decodeName and QFile::encodeName unchanged is left out as well: Qt 6 decodes file names as
// UTF-8 whatever the locale and turns bytes that are not UTF-8 into U+FFFD, so such a name has no
// QString that names the file, and a path naming some other file (or none) must not be handed on.
//
// Threads. Every member is called from the GUI thread, the thread the object lives in, and
// searchBegin, fileMatch and searchFinished are emitted there. The worker thread only lists the
// folder, fills a queue guarded by m_mutex and emits deliveryPosted to wake the GUI thread; it
// never runs a handler.
class FolderSearch : public QObject {
    Q_OBJECT

public:
    explicit FolderSearch(QObject* parent = nullptr);
    // Stops a running listing between two entries and waits for the worker; nothing is delivered
    // afterwards, not even what was already found. May run inside a handler of this object.
    ~FolderSearch() override;
    FolderSearch(const FolderSearch&) = delete;
    FolderSearch& operator=(const FolderSearch&) = delete;

    // Starts a search of folder unless one is running. searchBegin runs first, on the calling
    // thread and before the worker exists, so its handler may ask the user and change where the
    // matches go; a start from inside it is ignored. A running search makes the request a no-op
    // without a begin event, and the result false. A folder that cannot be listed (missing,
    // unreadable, not a folder) gives a search without matches.
    bool start(const QString& folder);

    // From the start request until searchFinished is emitted.
    bool isBusy() const { return m_busy; }

signals:
    void searchBegin(const QString& folder);

    // One event per file, in the order found, each from its own turn of the event loop so that
    // the window and the user's commands are served between matches. A handler may run a nested
    // event loop (a modal prompt): the next match waits until it has returned. folder ends in "/".
    void fileMatch(const QString& folder, const QString& fileName);

    // After the last match. isBusy() is already false, so a handler may start the next search.
    void searchFinished();

    // Internal: wakes the GUI thread to deliver what the worker has queued. A queued signal
    // rather than a queued functor, so that nothing the worker allocates is read by our own code
    // on the GUI thread without a lock that the thread sanitizer can see.
    void deliveryPosted(QPrivateSignal);

private:
    void listFolder(const QByteArray& encodedFolder); // worker thread
    void postDelivery(); // either thread, with m_mutex held
    void deliverNext();
    void scheduleNext();
    void joinWorker();

    // GUI thread only
    bool m_busy = false;
    bool m_delivering = false;
    QString m_folder; // with its trailing "/"
    std::thread m_worker;

    std::atomic<bool> m_stop { false }; // set by the GUI thread, read by the worker between entries

    // guarded by m_mutex
    std::mutex m_mutex;
    std::deque<QString> m_found;
    bool m_listingDone = false;
    // A delivery call is queued on the GUI thread; keeps it to one at a time, so each turn of the
    // event loop hands over at most one match.
    bool m_deliveryPosted = false;
};
