#pragma once

#include <QObject>
#include <QString>

class FilePane;
class LanguageTexts;
class PlaylistFile;
class QAction;
class QListWidget;
class QMenu;
class QWidget;
class SettingsFile;

// The two playlist panes: the list of playlists `MusicLists` and the file pane's menu `ListPop`
// with their commands, the current playlist `CurrentListName`, and the loading of playlists into
// the file pane. Rows themselves are the file pane's (FilePane); playing them is the transport's.
//
// The commands that belong to other parts are offered here as items and heard through signals:
// playing the selected row, the play modes, adding files or a folder, the equalizer.
//
// Commands that write the playlist or settings file raise IniWriteError when a write is refused;
// the menu's own items catch it and show the error box. GUI thread only.
class PlaylistPanes : public QObject {
    Q_OBJECT

public:
    // Everything handed in must outlive the panes. dialogParent owns the input and message boxes.
    PlaylistPanes(QListWidget* musicLists, FilePane& files, PlaylistFile& playlists,
        SettingsFile& settings, const LanguageTexts& texts, QWidget* dialogParent,
        QObject* parent = nullptr);

    const QString& CurrentListName() const { return m_currentListName; }
    void setCurrentListName(const QString& name) { m_currentListName = name; }

    QMenu* ListPop() const { return m_listPop; }
    QMenu* ListsPop() const { return m_musicListsPop; }
    // Items of ListPop that other parts connect.
    QAction* PlayM1() const { return m_play; }
    QAction* REPLAYONE() const { return m_repeatOne; }
    QAction* REPLAYALL() const { return m_repeatAll; }
    QAction* RandompLay() const { return m_random; }
    QAction* AddFile2() const { return m_addFile; }
    QAction* AddFolder2() const { return m_addFolder; }
    QAction* Equalizer1() const { return m_equalizer; }

    // Makes name the current playlist and appends its entries to the file pane; an empty name
    // appends the entries of every registered playlist and makes the first one current. Appends,
    // never clears.
    void ShowMusicList(const QString& name);
    // The registered names replace the items of the list of playlists, when there is at least one.
    void fillMusicLists();
    // Registers the playlist name and shows it in the list of playlists as the current item.
    void registerList(const QString& name);

public slots:
    void MusicListsDblClick();
    void ShowallMusic1Click();
    void MenuItem1Click();
    void MenuItem2Click();
    void Delete1Click();
    void Clear1Click();
    void NewListClick();

signals:
    // Loading a playlist clears the visualization and, when nothing plays, the length label.
    void listLoading();
    // Removing playlists stops playback.
    void stopRequested();
    // The tray balloon naming the playlist that was loaded.
    void trayMessageRequested(const QString& title, const QString& text);

private:
    void buildMenus();
    void LoadListEntries(const QString& name);
    void showLoadedList();
    void informationBox(const QString& text);

    QListWidget* m_musicLists;
    FilePane& m_files;
    PlaylistFile& m_playlists;
    SettingsFile& m_settings;
    const LanguageTexts& m_texts;
    QWidget* m_dialogParent;
    QString m_currentListName;

    QMenu* m_listPop = nullptr;
    QMenu* m_musicListsPop = nullptr;
    QAction* m_play = nullptr;
    QAction* m_repeatOne = nullptr;
    QAction* m_repeatAll = nullptr;
    QAction* m_random = nullptr;
    QAction* m_addFile = nullptr;
    QAction* m_addFolder = nullptr;
    QAction* m_equalizer = nullptr;
};
