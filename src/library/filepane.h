#pragma once

#include "library/rowloader.h"
#include "playback/playrows.h"

#include <QObject>
#include <QString>
#include <QStringList>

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
// than half a second shows its progress at the bottom of the pane.
//
// GUI thread only.
class FilePane : public QObject, public PlayRows {
    Q_OBJECT

public:
    enum class Store { Off, On };

    static constexpr int kProgressDelayMs = 500;

    // measure is called on worker threads for loads and on the GUI thread for single files.
    FilePane(QTreeWidget* fileList, PlaylistFile& playlists, RowMeasurer measure,
        QObject* parent = nullptr);
    ~FilePane() override;

    QTreeWidget* FileList() const { return m_fileList; }

    // Measures the file; when it opens, appends its row and, with Store::On, asks for it to be
    // played (rowAddedToPlay) and stores it in the playlist listName. A file that does not open
    // adds, stores and plays nothing; false then. While a load runs, the row is appended and
    // played at once, and the load's remaining rows follow it. A refused write raises
    // IniWriteError after the row is there.
    bool AddMusicFile(const QString& path, const QString& listName, Store store);
    // Appends a row within one update of the pane.
    void AddFileRow(const QString& path, const QString& sizeText, const QString& lengthText);

    // Measures the files and appends a row for each that opens, in order, stored nowhere; appends
    // to what the pane holds. A later load or clear() drops what this one has not appended yet.
    void loadFiles(const QStringList& paths);
    bool isLoading() const;

    // Removes every row and drops a load in progress.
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
    QTreeWidgetItem* makeRow(const QString& path, const RowTexts& texts) const;
    void appendRows(const QStringList& paths, const std::vector<RowTexts>& texts);
    void updateProgress();

    QTreeWidget* m_fileList;
    PlaylistFile& m_playlists;
    RowMeasurer m_measure;
    RowLoader m_loader;
    QProgressBar* m_progress = nullptr;
};
