#pragma once

#include "library/rowloader.h"
#include "library/rowmeasurejob.h"
#include "playback/playrows.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>

class PlaylistFile;
class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;

// The rows of the file pane `FileList`: one row per audio file, holding its file name, size text,
// length text and full path, only ever appended at the end or removed. A row's index is what the
// transport plays.
//
// Rows are measured with handles of their own, never with the current stream, so adding or
// loading leaves the playing track playing. A playlist's entries are measured on worker threads
// and appended in the playlist's order while the window stays responsive; a load that takes longer
// than half a second shows its progress at the bottom of the pane. A single added file is measured
// on a thread of its own too, so that a file that is slow to open holds up neither the window nor
// the files added after the limit; one that is not measured within the limit is taken for a file
// that does not open.
//
// GUI thread only.
class FilePane : public QObject, public PlayRows {
    Q_OBJECT

public:
    enum class Store { Off, On };

    static constexpr int kProgressDelayMs = 500;
    static constexpr std::chrono::milliseconds kMeasureLimit = RowLoader::kMeasureLimit;

    // measure is called on worker threads, several at a time.
    FilePane(QTreeWidget* fileList, PlaylistFile& playlists, RowMeasurer measure,
        QObject* parent = nullptr);
    ~FilePane() override;

    QTreeWidget* FileList() const { return m_fileList; }

    // Measures the file beside the GUI thread; when it opens, appends its row and, with
    // Store::On, stores it in the playlist listName, calls stored and asks for it to be played
    // (rowAddedToPlay). A file that does not open, or is not measured within the limit,
    // adds, stores and plays nothing. Added files get their rows in the order they were added;
    // while a load runs, an added row comes at once and the load's remaining rows follow it.
    //
    // A refused write shows the error box over the pane's window; the row stays and plays, and
    // the files with Store::On that wait to be measured are not added.
    void AddMusicFile(const QString& path, const QString& listName, Store store,
        std::function<void()> stored = {});
    // Whether added files wait to be measured.
    bool isAdding() const { return !m_additions.empty(); }
    void setMeasureLimitForTesting(std::chrono::milliseconds limit)
    {
        m_measureLimit = limit;
        m_loader.setMeasureLimitForTesting(limit);
    }
    // Appends a row within one update of the pane.
    void AddFileRow(const QString& path, const QString& sizeText, const QString& lengthText);

    // Measures the files and appends a row for each that opens, in order, stored nowhere; appends
    // to what the pane holds. A later load or clear() drops what this one has not appended yet.
    void loadFiles(const QStringList& paths);
    bool isLoading() const;

    // Removes every row and drops a load in progress, and the files with Store::Off that wait to be
    // measured; files that wait to be stored and played still come.
    void clear();
    void removeRow(int row);
    QString rowCaption(int row) const;

    // PlayRows.
    int rowCount() const override;
    QString rowPath(int row) const override;
    int selectedRow() const override;

signals:
    // A file added with Store::On is to be played: the transport plays the row and advances from
    // it.
    void rowAddedToPlay(int row);
    // A double-click on a row.
    void rowActivated();
    // Every file of the last load has been measured.
    void loadFinished();

private:
    struct Addition {
        QString path;
        QString listName;
        Store store;
        std::function<void()> stored;
        std::optional<RowMeasureJob> job;
        std::chrono::steady_clock::time_point started;
    };

    void startAdditions();
    void takeMeasuredAdditions();
    // False when the playlist file refused the write.
    bool appendAdded(const Addition& added, const RowTexts& texts);
    QTreeWidgetItem* makeRow(const QString& path, const RowTexts& texts) const;
    void appendRows(const QStringList& paths, const std::vector<RowTexts>& texts);
    void updateProgress();

    QTreeWidget* m_fileList;
    PlaylistFile& m_playlists;
    RowMeasurer m_measure;
    RowLoader m_loader;
    QProgressBar* m_progress = nullptr;
    // Added files in the order added; the first few are being measured.
    std::deque<Addition> m_additions;
    std::chrono::milliseconds m_measureLimit = kMeasureLimit;
    QTimer m_measureDeadline;
    bool m_takingAdditions = false;
};
