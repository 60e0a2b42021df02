#pragma once

#include "audio/audiolibrary.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// Reads the tags of the media remote's tracks on a worker thread of its own, started with the
// first request, so that neither start-up nor the GUI thread waits on a file. Only the newest
// request counts: one not yet begun gives way to the next. Each answer comes back to the GUI
// thread as tagsRead, through the mutex (not inside the queued call), so that every hand-over
// between the threads is one that the thread checker sees.
//
// Requests and tagsRead: GUI thread.
class MediaRemoteTagReader : public QObject {
    Q_OBJECT

public:
    // Called on the worker thread.
    using ReadTags = std::function<std::optional<audio::FileTags>(const std::string& utf8Path)>;

    // read empty: the audio library's readTags.
    explicit MediaRemoteTagReader(ReadTags read, QObject* parent = nullptr);
    // Waits for a read still running.
    ~MediaRemoteTagReader() override;

    void request(quint64 track, const QString& path);
    // The newest request has not been answered yet.
    bool isBusy() const { return m_awaited != 0; }

signals:
    void tagsRead(quint64 track, const std::optional<audio::FileTags>& tags);
    // From the worker: an answer waits in m_answer.
    void answerPosted(QPrivateSignal);

private:
    struct Request {
        quint64 track = 0;
        std::string utf8Path;
    };
    struct Answer {
        quint64 track = 0;
        std::optional<audio::FileTags> tags;
    };

    void work();
    void deliver();

    // immutable after construction
    const ReadTags m_read;
    // GUI thread only
    quint64 m_awaited = 0;
    std::thread m_worker;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    // guarded by m_mutex
    std::optional<Request> m_request;
    std::optional<Answer> m_answer;
    bool m_stop = false;
};
