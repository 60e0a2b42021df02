#pragma once

#include "library/filerows.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Measures the files of a playlist for their rows without holding up the window: the measurer runs
// on worker threads (one per core), and the results reach the GUI thread in the playlist's order,
// in slices of a few milliseconds, so the window stays responsive however long the list is.
//
// A path that is not measured within the limit (a FIFO that nobody writes to, a mount that does
// not answer) is taken for one that does not open, so that the rows after it still come.
//
// Threads. start(), cancel() and the signals belong to the GUI thread; the measurer is called on
// the workers, several at a time, and must be safe for that. The workers are never waited for: a
// cancelled or restarted load delivers nothing more of the old list, and its workers end on their
// own once their current path is measured.
class RowLoader : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kMeasureLimit { 5000 };

    explicit RowLoader(RowMeasurer measure, QObject* parent = nullptr);
    ~RowLoader() override;

    // Starts measuring paths, after cancelling a load that still runs.
    void start(const QStringList& paths);
    // Stops the workers and drops what was not delivered yet.
    void cancel();
    bool isRunning() const { return m_job != nullptr; }
    // How many paths of the current load have been handed out through rowsReady, and of how many.
    int deliveredCount() const { return m_delivered; }
    int totalCount() const { return static_cast<int>(m_paths.size()); }
    void setMeasureLimitForTesting(std::chrono::milliseconds limit) { m_measureLimit = limit; }

signals:
    // The next measured paths in order, with their texts; paths that did not open are left out.
    void rowsReady(const QStringList& paths, const std::vector<RowTexts>& texts);
    // Every path of the load has been delivered.
    void finished();
    // Emitted by a worker after each result; queued to the GUI thread.
    void resultReady(QPrivateSignal);

private:
    struct Job;

    void deliver();
    void scheduleDelivery();

    RowMeasurer m_measure;
    QStringList m_paths;
    std::shared_ptr<Job> m_job;
    int m_delivered = 0;
    std::chrono::milliseconds m_measureLimit = kMeasureLimit;
    // Wakes delivery when the path it waits for may have run out of time.
    QTimer m_measureDeadline;
    bool m_deliveryScheduled = false;
};
