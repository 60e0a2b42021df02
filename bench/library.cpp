// Figures of the music library, printed (run from a release build with the offscreen platform):
//   loading a playlist of 1,000 and of 10,000 entries of mixed kinds into the file pane, every row
//   with its length: total time, time per entry, and the longest time the GUI thread was busy;
//   importing a folder of 2,000 audio files through the folder search: the same figures.
#include "audio/audiolibrary.h"
#include "audio/decoderbackend.h"
#include "audio/ffmpeg/ffmpegbackend.h"
#include "i18n/languagetexts.h"
#include "library/addmusic.h"
#include "library/filepane.h"
#include "library/filerows.h"
#include "library/foldersearch.h"
#include "library/playlistfile.h"
#include "library/playlistpanes.h"
#include "settings/settingsfile.h"
#include "widgets/balloonprompt.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// makeFiles takes these in turn, so entries mix every kind: entry 9 takes 9 % 7 = 2, which is
// tone.ape.
const QStringList kFixtures = { QStringLiteral("tone.wav"), QStringLiteral("tone.flac"),
    QStringLiteral("tone.ape"), QStringLiteral("tone-cbr.mp3"), QStringLiteral("tone-vbr.mp3"),
    QStringLiteral("tone-notag.mp3"), QStringLiteral("tone.wma") };

// The longest stretch the GUI thread went without turning its event loop, while measuring.
class BusyMeter : public QObject {
public:
    BusyMeter()
    {
        // With a zero interval, the timer fires each time the event loop turns. The gap between
        // two firings is how long the thread was busy, and only the largest gap is kept.
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this,
            [this] { m_longestMs = std::max(m_longestMs, m_clock.restart()); });
    }
    void start()
    {
        m_longestMs = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        // Taking the time since the last firing as well counts a busy stretch that lasts until the
        // measurement ends.
        return std::max(m_longestMs, m_clock.elapsed());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longestMs = 0;
};

// Files named 0000.wav, 0001.flac … in folder, hard links to the fixtures, so that every entry is
// a file of its own name.
QStringList makeFiles(const QString& folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString fixture = kFixtures[i % kFixtures.size()];
        // The number is padded to five digits, so entry 9 in folder becomes folder/00009-tone.ape.
        const QString path
            = QStringLiteral("%1/%2-%3").arg(folder).arg(i, 5, 10, QChar(u'0')).arg(fixture);
        const QString source = QStringLiteral(LURIMO_FIXTURES "/") + fixture;
        // When the link cannot be made, the fixture is copied instead.
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) != 0)
            QFile::copy(source, path);
        paths.append(path);
    }
    return paths;
}

void report(const char* what, int entries, int rows, qint64 totalMs, qint64 busyMs)
{
    // The time per entry is computed in floating point: 2500 ms over 1000 entries prints 2.500.
    std::printf(
        "%-34s %6d entries, %6d rows: %7lld ms, %.3f ms per entry, GUI busy at most %lld ms\n",
        what, entries, rows, static_cast<long long>(totalMs),
        static_cast<double>(totalMs) / entries, static_cast<long long>(busyMs));
}

// Loads count new files into a shown file pane and times the run until the pane signals
// loadFinished, waiting at most 600000 ms. It reports rowCount next to count so the two can be
// compared.
void loadPlaylist(const QString& folder, int count)
{
    QDir(folder).mkpath(QStringLiteral("list"));
    const QStringList paths = makeFiles(folder + QStringLiteral("/list"), count);
    QTreeWidget pane;
    PlaylistFile playlists(PlaylistFile::pathIn(folder + u'/'));
    FilePane files(&pane, playlists, MeasureRow);
    pane.show();
    // The spy is connected before loading starts, so it can see the signal.
    QSignalSpy finished(&files, &FilePane::loadFinished);
    BusyMeter busy;
    QElapsedTimer clock;
    busy.start();
    clock.start();
    files.loadFiles(paths);
    finished.wait(600000);
    const qint64 total = clock.elapsed();
    // The busy meter stops after the total is read, so it covers the whole load.
    const qint64 longest = busy.stop();
    const QByteArray label = QStringLiteral("load a playlist of %1").arg(count).toUtf8();
    report(label.constData(), count, files.rowCount(), total, longest);
    // Later runs make the same file names in this folder, so the old files are removed first.
    QDir(folder + QStringLiteral("/list")).removeRecursively();
}

// Builds the window, panes, search and prompt that AddMusic works with, points it at the Import
// folder and clicks "add folder". The time runs until FolderSearch signals searchFinished.
void importFolder(const QString& folder, int count)
{
    const QString imported = folder + QStringLiteral("/Import");
    QDir(folder).mkpath(QStringLiteral("Import"));
    makeFiles(imported, count);
    QWidget window;
    // These widgets are children of window and go with it when the function returns.
    auto* pane = new QTreeWidget(&window);
    auto* lists = new QListWidget(&window);
    auto* button = new QToolButton(&window);
    PlaylistFile playlists(PlaylistFile::pathIn(folder + u'/'));
    SettingsFile settings(SettingsFile::pathIn(folder + u'/'));
    LanguageTexts texts(folder + u'/');
    FilePane files(pane, playlists, MeasureRow);
    PlaylistPanes panes(lists, files, playlists, settings, texts, &window);
    FolderSearch search;
    BalloonPrompt prompt;
    AddMusic add(button, files, panes, playlists, search, prompt, texts, button, &window);
    add.setChosenFolderForTesting(imported);
    window.show();
    QSignalSpy finished(&search, &FolderSearch::searchFinished);
    BusyMeter busy;
    QElapsedTimer clock;
    busy.start();
    clock.start();
    add.AddFolder1Click();
    finished.wait(600000);
    const qint64 total = clock.elapsed();
    const qint64 longest = busy.stop();
    report("import a folder", count, files.rowCount(), total, longest);
}

} // namespace

int main(int argc, char* argv[])
{
    // Set before QApplication exists, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const auto backend = audio::makePlayerBackend(audio::ffmpegDecoderBackend());
    audio::setDecoderBackend(*backend);
    // Manual output at 44100 Hz, with the ffmpeg decoders set just before.
    audio::init(audio::OutputKind::Manual, 44100);
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("TextFile"));
    // Both runs use the same temporary folder, and each removes its own files afterwards.
    for (int count : { 1000, 10000 })
        loadPlaylist(folder.path(), count);
    importFolder(folder.path(), 2000);
    // Every pane and stream user was destroyed when its function returned, before the library
    // shuts down.
    audio::shutdown();
    return 0;
}
