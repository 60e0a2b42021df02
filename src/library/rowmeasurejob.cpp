#include "rowmeasurejob.h"

#include <QObject>

#include <mutex>
#include <thread>

struct RowMeasureJob::State {
    std::mutex mutex;
    // guarded by mutex
    bool finished = false;
    bool abandoned = false;
    std::optional<RowTexts> texts;
};

RowMeasureJob::RowMeasureJob(
    const QString& path, const RowMeasurer& measure, QObject* context, std::function<void()> done)
    : m_state(std::make_shared<State>())
{
    std::thread([state = m_state, path, measure, context, done = std::move(done)] {
        std::optional<RowTexts> texts = measure(path);
        const std::lock_guard lock(state->mutex);
        state->texts = std::move(texts);
        state->finished = true;
        // Posted under the lock: the job's destructor, which precedes the context's, cannot slip
        // in between the check and the post.
        if (!state->abandoned)
            QMetaObject::invokeMethod(context, done, Qt::QueuedConnection);
    }).detach();
}

RowMeasureJob::~RowMeasureJob()
{
    if (!m_state)
        return;
    const std::lock_guard lock(m_state->mutex);
    m_state->abandoned = true;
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
