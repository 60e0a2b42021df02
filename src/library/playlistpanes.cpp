/*
 * Builds the two context menus, routes their items and the double click through runCommand to the
 * command slots, and loads playlist entries from the playlist file into the file pane. Commands
 * read the current item of the list of playlists or the file pane's selected row. Commands that
 * change playlists write the playlist file before they touch the widgets, so a refused write
 * leaves the panes as they were. Loading commands clear the pane themselves before calling
 * ShowMusicList, which only appends.
 */
#include "playlistpanes.h"

#include "i18n/languagetexts.h"
#include "library/filepane.h"
#include "library/playlistfile.h"
#include "settings/settingsfile.h"
#include "widgets/apptitle.h"
#include "widgets/imagelist.h"
#include "widgets/writeerrorbox.h"

#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// A negative image index, as the play mode items use, leaves the item without an icon.
QAction* addItem(QMenu* menu, const QString& name, const QString& caption, int image = -1)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    if (image >= 0)
        action->setIcon(ImageList::icon(image));
    return action;
}

void addSeparator(QMenu* menu, const QString& name) { menu->addSeparator()->setObjectName(name); }

} // namespace

PlaylistPanes::PlaylistPanes(QListWidget* musicLists, FilePane& files, PlaylistFile& playlists,
    SettingsFile& settings, const LanguageTexts& texts, QWidget* dialogParent, QObject* parent)
    : QObject(parent)
    , m_musicLists(musicLists)
    , m_files(files)
    , m_playlists(playlists)
    , m_settings(settings)
    , m_texts(texts)
    , m_dialogParent(dialogParent)
{
    buildMenus();
    // The double click takes the same runCommand path as the menu items, with the dialog parent
    // handed in.
    connect(m_musicLists, &QListWidget::itemDoubleClicked, this,
        [this] { runCommand(m_dialogParent, [this] { MusicListsDblClick(); }); });
}

void PlaylistPanes::buildMenus()
{
    QTreeWidget* fileList = m_files.FileList();
    // Each menu is parented to its view, which owns and deletes it.
    m_listPop = new QMenu(fileList);
    m_listPop->setObjectName(u"ListPop"_s);
    m_play = addItem(m_listPop, u"PlayM1"_s, u"播放"_s, ImageList::kPlay);
    QAction* remove = addItem(m_listPop, u"Delete1"_s, u"删除"_s, ImageList::kDelete);
    QAction* clear = addItem(m_listPop, u"Clear1"_s, u"清空"_s, ImageList::kClearAll);
    addSeparator(m_listPop, u"N2"_s);
    // The submenu is owned by ListPop; the action that addMenu returns gets its own object name,
    // like the other items.
    auto* addMenu = new QMenu(u"添加..."_s, m_listPop);
    addMenu->setObjectName(u"AddMFile1Menu"_s);
    addMenu->setIcon(ImageList::icon(ImageList::kAddFile));
    m_listPop->addMenu(addMenu)->setObjectName(u"AddMFile1"_s);
    m_addFile = addItem(addMenu, u"AddFile2"_s, u"添加音乐"_s, ImageList::kAddFile);
    m_addFolder = addItem(addMenu, u"AddFolder2"_s, u"文件夹导入"_s, ImageList::kAddFolder);
    addSeparator(addMenu, u"N3"_s);
    QAction* newList = addItem(addMenu, u"NewList1"_s, u"新建列表"_s, ImageList::kNewPlaylist);
    QAction* showAll
        = addItem(m_listPop, u"ShowallMusic1"_s, u"显示所有音乐"_s, ImageList::kPlaylist);
    addSeparator(m_listPop, u"N4"_s);
    m_repeatOne = addItem(m_listPop, u"REPLAYONE"_s, u"单曲循环"_s);
    m_repeatAll = addItem(m_listPop, u"REPLAYALL"_s, u"全部循环"_s);
    m_random = addItem(m_listPop, u"RandompLay"_s, u"随机播放"_s);
    addSeparator(m_listPop, u"N5"_s);
    m_equalizer = addItem(m_listPop, u"Equalizer1"_s, u"均衡器"_s, ImageList::kEqualizer);

    m_musicListsPop = new QMenu(m_musicLists);
    m_musicListsPop->setObjectName(u"ListsPop"_s);
    QAction* removeList = addItem(m_musicListsPop, u"MenuItem1"_s, u"删除"_s, ImageList::kDelete);
    QAction* removeAll
        = addItem(m_musicListsPop, u"MenuItem2"_s, u"清空所有"_s, ImageList::kClearAll);

    // The pointer to member is captured by value, so each connection calls its own command through
    // runCommand.
    const auto bind = [this](QAction* item, void (PlaylistPanes::*command)()) {
        connect(item, &QAction::triggered, this, [this, command] {
            runCommand(m_dialogParent, [this, command] { (this->*command)(); });
        });
    };
    bind(remove, &PlaylistPanes::Delete1Click);
    bind(clear, &PlaylistPanes::Clear1Click);
    bind(newList, &PlaylistPanes::NewListClick);
    bind(showAll, &PlaylistPanes::ShowallMusic1Click);
    bind(removeList, &PlaylistPanes::MenuItem1Click);
    bind(removeAll, &PlaylistPanes::MenuItem2Click);

    // For a scroll area the requested position is in viewport coordinates, so it is mapped from
    // the viewport to the screen before the popup.
    fileList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fileList, &QWidget::customContextMenuRequested, this,
        [this, fileList](QPoint at) { m_listPop->popup(fileList->viewport()->mapToGlobal(at)); });
    m_musicLists->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_musicLists, &QWidget::customContextMenuRequested, this,
        [this](QPoint at) { m_musicListsPop->popup(m_musicLists->viewport()->mapToGlobal(at)); });
}

void PlaylistPanes::ShowMusicList(const QString& name)
{
    if (!name.isEmpty()) {
        m_currentListName = name;
        LoadListEntries(name);
        return;
    }
    const QStringList names = m_playlists.playlistNames();
    if (names.isEmpty())
        return;
    // With "A" and "B" registered, "A" becomes current and the pane gets A's paths followed by
    // B's, all in one loadFiles call.
    m_currentListName = names.constFirst();
    QStringList paths;
    for (const QString& listed : names) {
        for (const PlaylistFile::Entry& entry : m_playlists.entries(listed))
            paths.append(entry.path);
    }
    m_files.loadFiles(paths);
}

void PlaylistPanes::LoadListEntries(const QString& name)
{
    QStringList paths;
    for (const PlaylistFile::Entry& entry : m_playlists.entries(name))
        paths.append(entry.path);
    // An entry that does not open gets no row and stays in the file, to be tried at the next load.
    if (!paths.isEmpty())
        m_files.loadFiles(paths);
}

void PlaylistPanes::fillMusicLists()
{
    const QStringList names = m_playlists.playlistNames();
    // With no names registered the list keeps its items, so an empty register never wipes what is
    // shown.
    if (names.isEmpty())
        return;
    m_musicLists->clear();
    m_musicLists->addItems(names);
}

void PlaylistPanes::registerList(const QString& name)
{
    m_playlists.registerPlaylist(name);
    // Playlist names are told apart without regard to case, as the playlist file does.
    const QList<QListWidgetItem*> listed = m_musicLists->findItems(name, Qt::MatchFixedString);
    QListWidgetItem* item
        = listed.isEmpty() ? new QListWidgetItem(name, m_musicLists) : listed.constFirst();
    m_musicLists->setCurrentItem(item);
}

void PlaylistPanes::showLoadedList()
{
    emit trayMessageRequested(
        fixedText(FixedText::ListNameTitle, m_texts.LagCode), m_currentListName);
}

void PlaylistPanes::MusicListsDblClick()
{
    const QListWidgetItem* selected = m_musicLists->currentItem();
    // A current item that has been deselected loads nothing.
    if (!selected || !selected->isSelected())
        return;
    emit listLoading();
    const QString name = selected->text();
    // Cleared first because ShowMusicList only appends.
    m_files.clear();
    ShowMusicList(name);
    showLoadedList();
}

void PlaylistPanes::ShowallMusic1Click()
{
    m_files.clear();
    emit listLoading();
    ShowMusicList(QString());
    showLoadedList();
}

void PlaylistPanes::MenuItem1Click()
{
    QListWidgetItem* selected = m_musicLists->currentItem();
    if (!selected || !selected->isSelected())
        return;
    const QString name = selected->text();
    // If this write is refused, the exception leaves playback, the pane and the item as they were.
    m_playlists.removePlaylist(name);
    emit stopRequested();
    m_files.clear();
    // Deleting the item takes it out of the list widget; the name was copied beforehand for the
    // message.
    delete selected;
    informationBox(fixedText(FixedText::RemovedPrefix, m_texts.LagCode) + name);
}

void PlaylistPanes::MenuItem2Click()
{
    if (m_musicLists->count() == 0)
        return;
    QStringList names;
    // Names come from the widget rather than the file, so a registered name that is not shown
    // stays registered.
    for (int i = 0; i < m_musicLists->count(); ++i)
        names.append(m_musicLists->item(i)->text());
    m_playlists.removePlaylists(names);
    m_musicLists->clear();
    emit stopRequested();
    m_files.clear();
    informationBox(fixedText(FixedText::Completed, m_texts.LagCode));
}

void PlaylistPanes::Delete1Click()
{
    const int row = m_files.selectedRow();
    // A negative row or no current playlist means there is nothing to delete.
    if (row < 0 || m_currentListName.isEmpty())
        return;
    // The row's caption is the entry's key, the file name part of its path, so the row maps back
    // to its line in the current playlist's section.
    m_playlists.removeEntry(m_currentListName, m_files.rowCaption(row));
    m_files.removeRow(row);
}

void PlaylistPanes::Clear1Click()
{
    if (m_currentListName.isEmpty())
        return;
    // Only the current playlist is emptied and unregistered; its item in the list of playlists
    // stays.
    m_playlists.clearPlaylist(m_currentListName);
    m_files.clear();
}

void PlaylistPanes::NewListClick()
{
    bool confirmed = false;
    const QString name = QInputDialog::getText(m_dialogParent, m_texts.text(u"CAP1"_s),
        m_texts.text(u"MSG1"_s), QLineEdit::Normal, QString(), &confirmed);
    // The new name only goes to the settings file under kListName; it is neither registered nor
    // added to the list here.
    if (confirmed && !name.isEmpty())
        m_settings.WriteString(SettingsKeys::kListName, name);
}

void PlaylistPanes::informationBox(const QString& text)
{
    // A modal box over the dialog parent with the application title; exec returns once it is
    // closed.
    QMessageBox box(
        QMessageBox::Information, applicationTitle(), text, QMessageBox::Ok, m_dialogParent);
    box.exec();
}
