/*
 * Runs the tag reader's one worker thread. request stores the newest request under the mutex and
 * wakes the worker. The worker reads the file without the lock, stores its answer and posts
 * answerPosted. deliver then runs on the GUI thread, takes the answer out under the mutex and
 * emits tagsRead.
 */
#include "mediaremotetags.h"

MediaRemoteTagReader::MediaRemoteTagReader(ReadTags read, QObject* parent)
    : QObject(parent)
    , m_read(read ? std::move(read) : ReadTags(audio::readTags))
{
    // Queued, so deliver runs in the event loop of this object's thread and not on the worker that
    // emits answerPosted.
    connect(this, &MediaRemoteTagReader::answerPosted, this, &MediaRemoteTagReader::deliver,
        Qt::QueuedConnection);
}

MediaRemoteTagReader::~MediaRemoteTagReader()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_worker.joinable())
        m_worker.join();
    // A delivery still queued dies with the object: QObject drops the events posted to it.
}

void MediaRemoteTagReader::request(quint64 track, const QString& path)
{
    m_awaited = track;
    {
        const std::lock_guard lock(m_mutex);
        m_request = Request { track, path.toStdString() };
    }
    if (!m_worker.joinable())
        m_worker = std::thread([this] { work(); });
    m_wake.notify_one();
}

void MediaRemoteTagReader::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_request; });
        if (m_stop)
            return;
        const Request request = std::move(*m_request);
        m_request.reset();
        lock.unlock();
        // The lock is released during the read, so request and deliver on the GUI thread never
        // wait on the file.
        std::optional<audio::FileTags> tags = m_read(request.utf8Path);
        lock.lock();
        const bool posted = m_answer.has_value();
        m_answer = Answer { request.track, std::move(tags) };
        // One queued delivery takes whatever answer is newest when it runs.
        if (!posted)
            emit answerPosted(QPrivateSignal());
    }
}

void MediaRemoteTagReader::deliver()
{
    std::optional<Answer> answer;
    {
        const std::lock_guard lock(m_mutex);
        answer.swap(m_answer);
    }
    if (!answer)
        return;
    // Only the answer for the newest request ends isBusy. An older track's answer is still
    // emitted, and the remote decides whether it applies.
    if (answer->track == m_awaited)
        m_awaited = 0;
    emit tagsRead(answer->track, answer->tags);
}
