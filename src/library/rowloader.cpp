#include "rowloader.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

// A slice of delivery on the GUI thread: rows are appended for at most this long before the event
// loop gets its turn again.
constexpr qint64 kSliceMs = 8;

} // namespace

// Shared by the workers and the GUI thread; the workers keep it alive while they run.
struct RowLoader::Job {
    explicit Job(std::size_t count)
        : results(count)
        , ready(count)
    {
    }

    std::vector<std::optional<RowTexts>> results; // slot i written by one worker, then ready[i]
    std::vector<std::atomic<bool>> ready; // release: the result is complete
    std::atomic<std::size_t> next { 0 }; // the next path a worker takes
    std::atomic<bool> stop { false };
};

RowLoader::RowLoader(RowMeasurer measure, QObject* parent)
    : QObject(parent)
    , m_measure(std::move(measure))
{
    connect(
        this, &RowLoader::resultReady, this,
        [this](quint64 generation) {
            if (generation == m_generation)
                scheduleDelivery();
        },
        Qt::QueuedConnection);
}

RowLoader::~RowLoader() { cancel(); }

void RowLoader::cancel()
{
    if (m_job)
        m_job->stop.store(true, std::memory_order_relaxed);
    for (std::thread& worker : m_workers)
        worker.join();
    m_workers.clear();
    m_job.reset();
    m_paths.clear();
    m_delivered = 0;
}

void RowLoader::start(const QStringList& paths)
{
    cancel();
    ++m_generation;
    m_paths = paths;
    if (m_paths.isEmpty()) {
        emit finished();
        return;
    }
    m_job = std::make_shared<Job>(static_cast<std::size_t>(m_paths.size()));
    const int workerCount = std::clamp(QThread::idealThreadCount(), 1, 8);
    for (int i = 0; i < workerCount && i < m_paths.size(); ++i) {
        m_workers.emplace_back(
            [job = m_job, paths = m_paths, measure = m_measure, generation = m_generation, this] {
                for (;;) {
                    if (job->stop.load(std::memory_order_relaxed))
                        return;
                    const std::size_t index = job->next.fetch_add(1, std::memory_order_relaxed);
                    if (index >= job->results.size())
                        return;
                    job->results[index] = measure(paths[static_cast<qsizetype>(index)]);
                    job->ready[index].store(true, std::memory_order_release);
                    // Every result wakes the GUI thread, which gathers them into one slice:
                    // waking for some only could leave the path it waits for unnoticed.
                    emit resultReady(generation, QPrivateSignal());
                }
            });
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
    while (m_delivered < total && slice.elapsed() < kSliceMs) {
        const auto index = static_cast<std::size_t>(m_delivered);
        if (!job->ready[index].load(std::memory_order_acquire))
            break;
        if (job->results[index]) {
            paths.append(m_paths[m_delivered]);
            texts.push_back(std::move(*job->results[index]));
        }
        ++m_delivered;
    }
    const bool done = m_delivered == total;
    const bool more = !done && job->ready[static_cast<std::size_t>(m_delivered)].load();
    if (!paths.isEmpty())
        emit rowsReady(paths, texts);
    // A slot may have cancelled or restarted the load.
    if (job != m_job)
        return;
    if (done) {
        for (std::thread& worker : m_workers)
            worker.join();
        m_workers.clear();
        m_job.reset();
        emit finished();
    } else if (more) {
        scheduleDelivery();
    }
}
