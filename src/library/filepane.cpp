/*
 * Keeps the pane's rows in a QTreeWidget and fills it from two sources. RowLoader measures a list
 * of paths and hands over batches to appendRows. Single additions wait in m_additions and are
 * measured a few at a time by RowMeasureJob. Both a job's completion and the m_measureDeadline
 * timer call takeMeasuredAdditions, which takes entries only from the front, so rows keep the
 * order added, and then calls startAdditions for the next ones. appendAdded writes Store::On files
 * to the playlist file and asks for them to be played.
 */
#include "filepane.h"

#include "library/playlistfile.h"
#include "platform/inifile.h"
#include "widgets/writeerrorbox.h"

#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>

namespace {

// The sub-texts of a row, after its file name (column 0).
constexpr int kSizeColumn = 1;
constexpr int kLengthColumn = 2;
constexpr int kPathColumn = 3;

} // namespace

FilePane::FilePane(
    QTreeWidget* fileList, PlaylistFile& playlists, RowMeasurer measure, QObject* parent)
    : QObject(parent)
    , m_fileList(fileList)
    , m_playlists(playlists)
    , m_measure(measure)
    , m_loader(std::move(measure))
{
    // Every row is one line high: the pane need not measure rows to lay out ten thousand of them.
    m_fileList->setUniformRowHeights(true);
    // The signal carries no row; a handler can read selectedRow().
    connect(m_fileList, &QTreeWidget::itemDoubleClicked, this, &FilePane::rowActivated);
    connect(&m_loader, &RowLoader::rowsReady, this, &FilePane::appendRows);
    // updateProgress runs first and hides the bar once the loader no longer runs, so the bar is
    // gone before handlers of loadFinished run.
    connect(&m_loader, &RowLoader::finished, this, [this] {
        updateProgress();
        emit loadFinished();
    });

    // As a child of the tree widget the bar is drawn over the list and deleted with it; it stays
    // hidden until a load outlasts kProgressDelayMs.
    m_progress = new QProgressBar(m_fileList);
    m_progress->setObjectName(QStringLiteral("LoadProgress"));
    m_progress->setTextVisible(false);
    m_progress->hide();

    // Single-shot because startAdditions re-arms it for the current front entry each time it runs.
    m_measureDeadline.setSingleShot(true);
    connect(&m_measureDeadline, &QTimer::timeout, this, &FilePane::takeMeasuredAdditions);
}

FilePane::~FilePane() = default;

QTreeWidgetItem* FilePane::makeRow(const QString& path, const RowTexts& texts) const
{
    auto* row = new QTreeWidgetItem;
    row->setText(0, PlaylistFile::fileNameOf(path));
    row->setText(kSizeColumn, texts.sizeText);
    row->setText(kLengthColumn, texts.lengthText);
    row->setText(kPathColumn, path);
    return row;
}

void FilePane::AddFileRow(const QString& path, const QString& sizeText, const QString& lengthText)
{
    m_fileList->addTopLevelItem(makeRow(path, { sizeText, lengthText }));
}

void FilePane::AddMusicFile(
    const QString& path, const QString& listName, Store store, std::function<void()> stored)
{
    // job and started stay empty until startAdditions reaches this entry; being at the back, its
    // row comes after every earlier addition.
    m_additions.push_back(Addition { path, listName, store, std::move(stored), {}, {} });
    startAdditions();
}

void FilePane::startAdditions()
{
    // A few at a time, so that the files of a large folder do not start a thread each at once.
    constexpr std::size_t kMeasuredAtOnce = 4;
    const auto now = std::chrono::steady_clock::now();
    // Only the first kMeasuredAtOnce entries get jobs; an entry that already has one keeps its
    // start time, so its limit is not extended.
    for (std::size_t i = 0; i < m_additions.size() && i < kMeasuredAtOnce; ++i) {
        Addition& added = m_additions[i];
        if (added.job)
            continue;
        added.started = now;
        added.job.emplace(added.path, m_measure, this, [this] { takeMeasuredAdditions(); });
    }
    if (!m_additions.empty()) {
        // Only the front entry can be taken next, so only its deadline matters. With a 2000 ms
        // limit and a front started 1500 ms ago, left is 500 ms and the timer fires after 501 ms,
        // just past the limit; an overdue front gets 1 ms.
        const auto left = m_additions.front().started + m_measureLimit - now;
        m_measureDeadline.start(std::max(std::chrono::duration_cast<std::chrono::milliseconds>(left)
                + std::chrono::milliseconds(1),
            std::chrono::milliseconds(1)));
    } else {
        m_measureDeadline.stop();
    }
}

void FilePane::takeMeasuredAdditions()
{
    // An error box opened below runs the event loop; what arrives meanwhile waits for it.
    if (m_takingAdditions)
        return;
    m_takingAdditions = true;
    while (!m_additions.empty()) {
        const Addition& front = m_additions.front();
        // A front entry without a job has not started, so it cannot be finished yet.
        if (!front.job)
            break;
        const bool measured = front.job->isFinished();
        // An unfinished front within its limit holds back every entry behind it, even finished
        // ones, which keeps rows in the order added.
        if (!measured && std::chrono::steady_clock::now() - front.started < m_measureLimit)
            break;
        // Moved out before appendAdded, because an error box's event loop may push to or erase
        // from m_additions and leave a reference dangling.
        const Addition added = std::move(m_additions.front());
        m_additions.pop_front();
        // A timed-out entry gets no texts and, like a file that does not open, adds nothing.
        const std::optional<RowTexts> texts
            = measured ? added.job->result() : std::optional<RowTexts>();
        // After a refused write, the waiting Store::On files are dropped; Store::Off files still
        // come.
        if (texts && !appendAdded(added, *texts)) {
            std::erase_if(
                m_additions, [](const Addition& waiting) { return waiting.store == Store::On; });
        }
    }
    m_takingAdditions = false;
    // Gives jobs to the entries that have moved into the first kMeasuredAtOnce and re-arms or
    // stops the deadline.
    startAdditions();
}

bool FilePane::appendAdded(const Addition& added, const RowTexts& texts)
{
    AddFileRow(added.path, texts.sizeText, texts.lengthText);
    if (added.store == Store::Off)
        return true;
    const int row = rowCount() - 1;
    // A refused write stops the storing only: the row stays and plays, and the error box comes
    // after the sound has started.
    std::optional<QString> refused;
    // stored runs only after storeFile returns; only IniWriteError is caught.
    try {
        m_playlists.storeFile(added.listName, added.path);
        if (added.stored)
            added.stored();
    } catch (const IniWriteError& error) {
        refused = QString::fromUtf8(error.what());
    }
    // Emitted even after a refusal and before the box, so the sound starts first.
    emit rowAddedToPlay(row);
    if (refused)
        showErrorBox(m_fileList->window(), *refused);
    return !refused;
}

void FilePane::loadFiles(const QStringList& paths)
{
    // Appending to rows of a load that still runs would interleave two lists: the new load waits
    // for nothing and the old one's remaining rows are dropped.
    m_loader.start(paths);
    // The bar appears only if the load still runs after the delay, so quick loads never show it;
    // with m_progress as the timer's context, the call is dropped if the bar is gone.
    if (m_loader.isRunning())
        QTimer::singleShot(kProgressDelayMs, m_progress, [this] { updateProgress(); });
}

bool FilePane::isLoading() const { return m_loader.isRunning(); }

void FilePane::appendRows(const QStringList& paths, const std::vector<RowTexts>& texts)
{
    QList<QTreeWidgetItem*> rows;
    rows.reserve(paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i)
        rows.append(makeRow(paths[i], texts[static_cast<std::size_t>(i)]));
    m_fileList->addTopLevelItems(rows);
    // While the bar is still hidden in its first delay, batches must not show it early.
    if (m_progress->isVisible())
        updateProgress();
}

void FilePane::updateProgress()
{
    if (!m_loader.isRunning()) {
        m_progress->hide();
        return;
    }
    const QRect area = m_fileList->viewport()->geometry();
    // A strip 6 pixels high: bottom() is the last pixel row, so it spans bottom()-5 to bottom().
    m_progress->setGeometry(area.left(), area.bottom() - 5, area.width(), 6);
    m_progress->setRange(0, m_loader.totalCount());
    m_progress->setValue(m_loader.deliveredCount());
    m_progress->show();
    m_progress->raise();
}

void FilePane::clear()
{
    m_loader.cancel();
    // Store::On files are kept because they are still to be stored and played.
    std::erase_if(m_additions, [](const Addition& waiting) { return waiting.store == Store::Off; });
    startAdditions();
    m_fileList->clear();
    updateProgress();
}

// takeTopLevelItem gives null for a row out of range, and deleting null does nothing.
void FilePane::removeRow(int row) { delete m_fileList->takeTopLevelItem(row); }

QString FilePane::rowCaption(int row) const
{
    const QTreeWidgetItem* item = m_fileList->topLevelItem(row);
    return item ? item->text(0) : QString();
}

int FilePane::rowCount() const { return m_fileList->topLevelItemCount(); }

QString FilePane::rowPath(int row) const
{
    const QTreeWidgetItem* item = m_fileList->topLevelItem(row);
    return item ? item->text(kPathColumn) : QString();
}

int FilePane::selectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_fileList->selectedItems();
    // The index of the first selected item, or -1 when nothing is selected.
    return selected.isEmpty() ? -1 : m_fileList->indexOfTopLevelItem(selected.constFirst());
}
