#pragma once

#include <QObject>
#include <QString>

class BalloonPrompt;
class FilePane;
class FolderSearch;
class LanguageTexts;
class PlaylistFile;
class PlaylistPanes;
class QMenu;
class QToolButton;
class QWidget;

// The ways music reaches the library: one file through the open dialog, the audio files directly
// inside a folder through the background search, files and folders dropped on the file pane, and a
// file handed over by a later start (`userpro`). Each ends in the file pane's AddMusicFile.
//
// Commands that write the playlist file raise IniWriteError when a write is refused; the menu's
// items and the search catch it and show the error box. Added files are stored by the file pane
// once they are measured, which shows the error box itself. GUI thread only.
class AddMusic : public QObject {
    Q_OBJECT

public:
    // Everything handed in must outlive this. The prompts point at anchor (the tool bar); dialogs
    // are owned by dialogParent.
    AddMusic(QToolButton* addFiles, FilePane& files, PlaylistPanes& panes, PlaylistFile& playlists,
        FolderSearch& search, BalloonPrompt& prompt, const LanguageTexts& texts, QWidget* anchor,
        QWidget* dialogParent, QObject* parent = nullptr);

    // The add button's drop-down menu.
    QMenu* PLAYPOP() const { return m_addMenu; }

    // The file of the open dialog, for tests: when set, the dialog is not shown and this path is
    // taken as chosen (an empty one as cancelled). The same for the folder picker.
    void setChosenFileForTesting(const QString& path) { m_testFile = path; }
    void setChosenFolderForTesting(const QString& path) { m_testFolder = path; }

public slots:
    void AddFilesClick();
    void AddFileClick();
    void AddFolder1Click();
    // A file handed over by a later start: appended to the current playlist, stored and played.
    // When no playlist is current, one named after the file is made current, and registered and
    // listed once the file is stored in it. An empty path does nothing.
    void userpro(const QString& path);
    // What a drop of these local paths does: files are added to the current playlist and played,
    // the first folder is searched.
    void dropPaths(const QStringList& paths);

private:
    void FindFileSearchBegin(const QString& folder);
    void FindFileFileMatch(const QString& folder, const QString& fileName);
    bool askYesNo(const QString& key);
    // Adds the file to the current playlist, stores and plays it once it is measured.
    void addToCurrentList(const QString& path);
    // The folder picker: the chosen folder, or an empty string.
    QString SelectFolder(const QString& title);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QToolButton* m_addFiles;
    FilePane& m_files;
    PlaylistPanes& m_panes;
    PlaylistFile& m_playlists;
    FolderSearch& m_search;
    BalloonPrompt& m_prompt;
    const LanguageTexts& m_texts;
    QWidget* m_anchor;
    QWidget* m_dialogParent;
    QMenu* m_addMenu = nullptr;
    QString m_testFile;
    QString m_testFolder;
};
