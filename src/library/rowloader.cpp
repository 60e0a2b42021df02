#include "rowloader.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <thread>

namespace {

// A slice of delivery on the GUI thread: rows are appended for at most this long before the event
// loop gets its turn again.
constexpr qint64 kSliceMs = 8;

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Shared by the workers and the GUI thread; the workers keep it alive while they run.
struct RowLoader::Job {
    explicit Job(std::size_t count)
        : results(count)
        , ready(count)
        , startedMs(count)
    {
    }

    std::vector<std::optional<RowTexts>> results; // slot i written by one worker, then ready[i]
    std::vector<std::atomic<bool>> ready; // release: the result is complete
    std::vector<std::atomic<qint64>> startedMs; // when a worker took path i; 0 before
    std::atomic<std::size_t> next { 0 }; // the next path a worker takes
    std::atomic<bool> stop { false };
    std::mutex wakeMutex;
    RowLoader* owner = nullptr; // guarded by wakeMutex; null once the loader lets the job go
};

RowLoader::RowLoader(RowMeasurer measure, QObject* parent)
    : QObject(parent)
    , m_measure(std::move(measure))
{
    connect(
        this, &RowLoader::resultReady, this, &RowLoader::scheduleDelivery, Qt::QueuedConnection);
    m_measureDeadline.setSingleShot(true);
    connect(&m_measureDeadline, &QTimer::timeout, this, &RowLoader::deliver);
}

RowLoader::~RowLoader() { cancel(); }

void RowLoader::cancel()
{
    if (m_job) {
        m_job->stop.store(true, std::memory_order_relaxed);
        const std::lock_guard lock(m_job->wakeMutex);
        m_job->owner = nullptr;
    }
    m_job.reset();
    m_paths.clear();
    m_delivered = 0;
    m_measureDeadline.stop();
}

void RowLoader::start(const QStringList& paths)
{
    cancel();
    m_paths = paths;
    if (m_paths.isEmpty()) {
        emit finished();
        return;
    }
    m_job = std::make_shared<Job>(static_cast<std::size_t>(m_paths.size()));
    m_job->owner = this;
    const int workerCount = std::clamp(QThread::idealThreadCount(), 1, 8);
    for (int i = 0; i < workerCount && i < m_paths.size(); ++i) {
        std::thread([job = m_job, paths = m_paths, measure = m_measure] {
            for (;;) {
                if (job->stop.load(std::memory_order_relaxed))
                    return;
                const std::size_t index = job->next.fetch_add(1, std::memory_order_relaxed);
                if (index >= job->results.size())
                    return;
                job->startedMs[index].store(steadyMs(), std::memory_order_relaxed);
                job->results[index] = measure(paths[static_cast<qsizetype>(index)]);
                job->ready[index].store(true, std::memory_order_release);
                // Every result wakes the GUI thread, which gathers them into one slice: waking
                // for some only could leave the path it waits for unnoticed. Posted under the
                // lock, so that a loader that let the job go is never woken.
                const std::lock_guard lock(job->wakeMutex);
                if (job->owner)
                    emit job->owner->resultReady(QPrivateSignal());
            }
        }).detach();
    }
}

void RowLoader::scheduleDelivery()
{
    if (m_deliveryScheduled)
        return;
    m_deliveryScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_deliveryScheduled = false;
        deliver();
    });
}

void RowLoader::deliver()
{
    if (!m_job)
        return;
    const std::shared_ptr<Job> job = m_job;
    QElapsedTimer slice;
    slice.start();
    QStringList paths;
    std::vector<RowTexts> texts;
    const auto total = static_cast<int>(job->results.size());
    qint64 waitedStartMs = -1;
    while (m_delivered < total && slice.elapsed() < kSliceMs) {
        const auto index = static_cast<std::size_t>(m_delivered);
        if (!job->ready[index].load(std::memory_order_acquire)) {
            const qint64 startedMs = job->startedMs[index].load(std::memory_order_relaxed);
            if (startedMs == 0 || steadyMs() - startedMs < m_measureLimit.count()) {
                waitedStartMs = startedMs;
                break;
            }
            // Given up: the path gets no row, as one that does not open.
            ++m_delivered;
            continue;
        }
        if (job->results[index]) {
            paths.append(m_paths[m_delivered]);
            texts.push_back(std::move(*job->results[index]));
        }
        ++m_delivered;
    }
    const bool done = m_delivered == total;
    if (!paths.isEmpty())
        emit rowsReady(paths, texts);
    // A slot may have cancelled or restarted the load.
    if (job != m_job)
        return;
    if (done) {
        {
            const std::lock_guard lock(job->wakeMutex);
            job->owner = nullptr;
        }
        m_job.reset();
        m_measureDeadline.stop();
        emit finished();
    } else if (waitedStartMs < 0) {
        scheduleDelivery();
    } else {
        // Results wake delivery; this wakes it when the path it waits for runs out of time, also
        // when no worker is left to report.
        const qint64 leftMs = waitedStartMs == 0
            ? m_measureLimit.count()
            : waitedStartMs + m_measureLimit.count() - steadyMs();
        m_measureDeadline.start(static_cast<int>(std::max<qint64>(leftMs, 0)) + 1);
    }
}
