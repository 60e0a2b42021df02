/*
 * Routes the add button's menu, the folder search's signals and drops on the file list into
 * FilePane::AddMusicFile. Balloon prompts ask the user what to do when no playlist is current, or
 * when a search would replace the current one. The new-list command and both search handlers run
 * inside runCommand with the dialog parent. The open dialog and the folder picker check their test
 * overrides first. Drops are caught by an event filter on the file list's viewport, and drag
 * events the filter accepts stop there.
 */
#include "addmusic.h"

#include "i18n/languagetexts.h"
#include "library/filepane.h"
#include "library/foldersearch.h"
#include "library/namefrompath.h"
#include "library/openfilter.h"
#include "library/playlistfile.h"
#include "library/playlistpanes.h"
#include "playback/engine.h"
#include "widgets/balloonprompt.h"
#include "widgets/imagelist.h"
#include "widgets/writeerrorbox.h"

#include <QCursor>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// The local files and folders a drag carries; nothing for anything else.
QStringList localPaths(const QMimeData* data)
{
    // Empty for null mime data or data without URLs. Non-local URLs are dropped, so a drag of only
    // remote links is refused.
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

} // namespace

AddMusic::AddMusic(QToolButton* addFiles, FilePane& files, PlaylistPanes& panes,
    PlaylistFile& playlists, FolderSearch& search, BalloonPrompt& prompt,
    const LanguageTexts& texts, QWidget* anchor, QWidget* dialogParent, QObject* parent)
    : QObject(parent)
    , m_addFiles(addFiles)
    , m_files(files)
    , m_panes(panes)
    , m_playlists(playlists)
    , m_search(search)
    , m_prompt(prompt)
    , m_texts(texts)
    , m_anchor(anchor)
    , m_dialogParent(dialogParent)
{
    // The menu is parented to the button and is deleted with it. The actions' object names
    // AddFile, AddFolder1 and NewList are among those named by the main window's caption table.
    m_addMenu = new QMenu(m_addFiles);
    m_addMenu->setObjectName(u"PLAYPOP"_s);
    const auto item = [this](const QString& name, const QString& caption, int image) {
        QAction* action = m_addMenu->addAction(ImageList::icon(image), caption);
        action->setObjectName(name);
        return action;
    };
    QAction* addFile = item(u"AddFile"_s, u"添加音乐"_s, ImageList::kAddFile);
    QAction* addFolder = item(u"AddFolder1"_s, u"文件夹导入"_s, ImageList::kAddFolder);
    m_addMenu->addSeparator()->setObjectName(u"N1"_s);
    QAction* newList = item(u"NewList"_s, u"新建列表"_s, ImageList::kNewPlaylist);
    connect(addFile, &QAction::triggered, this, &AddMusic::AddFileClick);
    connect(addFolder, &QAction::triggered, this, &AddMusic::AddFolder1Click);
    // Creating a list goes through runCommand, like the search handlers below.
    connect(newList, &QAction::triggered, this,
        [this] { runCommand(m_dialogParent, [this] { m_panes.NewListClick(); }); });
    connect(m_addFiles, &QToolButton::clicked, this, &AddMusic::AddFilesClick);

    connect(&m_search, &FolderSearch::searchBegin, this, [this](const QString& folder) {
        runCommand(m_dialogParent, [this, folder] { FindFileSearchBegin(folder); });
    });
    connect(&m_search, &FolderSearch::fileMatch, this,
        [this](const QString& folder, const QString& fileName) {
            runCommand(m_dialogParent, [&] { FindFileFileMatch(folder, fileName); });
        });

    QTreeWidget* fileList = m_files.FileList();
    // Drag events of a scroll area arrive at its viewport, so the filter is installed there and
    // not on the tree itself.
    fileList->setAcceptDrops(true);
    fileList->viewport()->setAcceptDrops(true);
    fileList->viewport()->installEventFilter(this);
}

void AddMusic::AddFilesClick() { m_addMenu->popup(QCursor::pos()); }

bool AddMusic::askYesNo(const QString& key)
{
    // True only for kAnswerYes. The prompt's text is the key's text in the current language.
    return m_prompt.ask(m_texts.text(key), BalloonWindow::Buttons::YesNo, m_anchor) == kAnswerYes;
}

void AddMusic::AddFileClick()
{
    // Without a current list the user is offered a new one, but the file is not added either way;
    // the dialog never opens.
    if (m_panes.CurrentListName().isEmpty()) {
        if (askYesNo(u"MSG4"_s))
            runCommand(m_dialogParent, [this] { m_panes.NewListClick(); });
        return;
    }
    // A null m_testFile means no override. An empty but non-null one acts as a cancel through the
    // isEmpty check below.
    QString chosen = m_testFile;
    if (chosen.isNull()) {
        QFileDialog dialog(m_dialogParent);
        dialog.setObjectName(u"OpenFile"_s);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setNameFilter(audioFileNameFilter());
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        chosen = dialog.selectedFiles().constFirst();
    }
    if (chosen.isEmpty())
        return;
    addToCurrentList(chosen);
}

void AddMusic::addToCurrentList(const QString& path)
{
    m_files.AddMusicFile(path, m_panes.CurrentListName(), FilePane::Store::On);
}

QString AddMusic::SelectFolder(const QString& title)
{
    // Follows the same null-versus-empty rule as m_testFile; an empty result makes AddFolder1Click
    // return.
    if (!m_testFolder.isNull())
        return m_testFolder;
    return QFileDialog::getExistingDirectory(m_dialogParent, title, QString(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

void AddMusic::AddFolder1Click()
{
    const QString folder = SelectFolder(m_texts.text(u"SD"_s));
    if (folder.isEmpty())
        return;
    // The results arrive later through searchBegin and fileMatch.
    m_search.start(folder);
}

void AddMusic::FindFileSearchBegin(const QString& folder)
{
    // The pane is cleared before the question, so it stays empty even when the user declines.
    m_files.clear();
    if (!m_panes.CurrentListName().isEmpty() && !askYesNo(u"MSG3"_s))
        return;
    // The new playlist is named after the folder, becomes current and is registered in the
    // playlist file.
    const QString name = NameFromPath(folder);
    m_panes.setCurrentListName(name);
    m_playlists.registerPlaylist(name);
}

void AddMusic::FindFileFileMatch(const QString& folder, const QString& fileName)
{
    // Blanks around the joined path are trimmed. Files for which FileKind gives 0 are skipped.
    const QString path = (folder + fileName).trimmed();
    if (FileKind(path) == 0)
        return;
    // Read anew for every match: the user may switch playlists while the search runs.
    const QString listName = m_panes.CurrentListName();
    // Store::Off here because storeFile below writes the entry at once.
    m_files.AddMusicFile(path, listName, FilePane::Store::Off);
    // Stored also when it did not open: it is skipped again at every load.
    m_playlists.storeFile(listName, path);
}

void AddMusic::userpro(const QString& path)
{
    if (path.isEmpty())
        return;
    if (!m_panes.CurrentListName().isEmpty()) {
        addToCurrentList(path);
        return;
    }
    // A playlist made for the file is registered once the file is in it, so that it is listed
    // and can be shown again like any other.
    const QString name = NameFromPath(path);
    m_panes.setCurrentListName(name);
    // The current name is set first; registerList runs as the callback once the file is stored.
    m_files.AddMusicFile(
        path, name, FilePane::Store::On, [this, name] { m_panes.registerList(name); });
}

void AddMusic::dropPaths(const QStringList& paths)
{
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // A file needs a current playlist, otherwise it is ignored. Paths that are neither a file
        // nor a folder are ignored too.
        if (info.isFile() && !m_panes.CurrentListName().isEmpty()) {
            addToCurrentList(path);
        } else if (info.isDir()) {
            // While the first folder's search runs, the others of the same drop are ignored.
            m_search.start(path);
        }
    }
}

bool AddMusic::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        // Both DragEnter and DragMove must be accepted with the copy action for the drop to be
        // offered; drags without local paths go to the base class.
        if (localPaths(drag->mimeData()).isEmpty())
            return QObject::eventFilter(watched, event);
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = localPaths(drop->mimeData());
        if (paths.isEmpty())
            return QObject::eventFilter(watched, event);
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The event is accepted before the paths are processed.
        dropPaths(paths);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
