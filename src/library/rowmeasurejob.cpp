/*
 * Runs one measurement on a detached thread and hands its result back through State, which the job
 * and the thread share by shared_ptr so that it lives as long as either of them. The thread stores
 * the texts and sets finished under the mutex, then emits through the notifier, whose queued
 * connection runs done on context's thread. abandon clears the notifier pointer under that same
 * mutex before deleting it, so a thread that finishes late emits nothing.
 */
#include "rowmeasurejob.h"

#include <QObject>

#include <mutex>
#include <thread>

class MeasureNotifier : public QObject {
    Q_OBJECT

signals:
    void measured();
};

struct RowMeasureJob::State {
    std::mutex mutex;
    // guarded by mutex
    bool finished = false;
    MeasureNotifier* notifier = nullptr; // null once the job is abandoned
    std::optional<RowTexts> texts;
};

RowMeasureJob::RowMeasureJob(
    const QString& path, const RowMeasurer& measure, QObject* context, std::function<void()> done)
    : m_state(std::make_shared<State>())
    , m_notifier(std::make_unique<MeasureNotifier>())
{
    // Connected before the thread starts, so even an instant result finds the connection in place.
    QObject::connect(m_notifier.get(), &MeasureNotifier::measured, context, std::move(done),
        Qt::QueuedConnection);
    m_state->notifier = m_notifier.get();
    std::thread([state = m_state, path, measure] {
        // Measured outside the lock, so isFinished and result never wait on a slow file.
        std::optional<RowTexts> texts = measure(path);
        const std::lock_guard lock(state->mutex);
        state->texts = std::move(texts);
        state->finished = true;
        // Under the lock: the job's destructor cannot delete the notifier in between.
        if (state->notifier)
            emit state->notifier->measured();
    }).detach();
}

RowMeasureJob::RowMeasureJob(RowMeasureJob&& other) noexcept = default;

RowMeasureJob& RowMeasureJob::operator=(RowMeasureJob&& other) noexcept
{
    if (this != &other) {
        abandon();
        m_state = std::move(other.m_state);
        m_notifier = std::move(other.m_notifier);
    }
    return *this;
}

RowMeasureJob::~RowMeasureJob() { abandon(); }

void RowMeasureJob::abandon()
{
    if (!m_state)
        return;
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->notifier = nullptr;
    }
    m_notifier.reset();
    m_state.reset();
}

bool RowMeasureJob::isFinished() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->finished;
}

std::optional<RowTexts> RowMeasureJob::result() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->texts;
}

#include "rowmeasurejob.moc"
