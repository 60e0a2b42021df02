#pragma once

#include "library/filerows.h"

#include <QString>

#include <functional>
#include <memory>

class MeasureNotifier;
class QObject;

// Measures one file for its row on a thread of its own, so that a file that is slow to open (a
// sleeping mount, a FIFO that nobody writes to) never holds up the GUI thread. The thread is not
// waited for: a job that is destroyed before its file is measured lets the thread end on its own
// and drops the result, so that a file that never opens costs one parked thread, not the window.
//
// Threads: the job belongs to the GUI thread; measure runs on the job's thread and must be safe
// there.
class RowMeasureJob {
public:
    // Starts measuring path; when the result is there, done is queued to context (a GUI-thread
    // object that must outlive the job).
    RowMeasureJob(const QString& path, const RowMeasurer& measure, QObject* context,
        std::function<void()> done);
    RowMeasureJob(RowMeasureJob&& other) noexcept;
    // Abandons the job assigned to, as its destruction does.
    RowMeasureJob& operator=(RowMeasureJob&& other) noexcept;
    ~RowMeasureJob();

    bool isFinished() const;
    // The texts of the row, nothing when the file did not open; only once isFinished().
    std::optional<RowTexts> result() const;

private:
    void abandon();

    struct State;
    std::shared_ptr<State> m_state;
    // Carries the wakeup to the GUI thread as a queued signal.
    std::unique_ptr<MeasureNotifier> m_notifier;
};
