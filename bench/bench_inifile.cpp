// INI reads and writes at the sizes the player meets: a playlist of 10,000 entries and a small
// settings file. Each figure is per iteration; the store benchmark is one iteration of 10,000
// writes.
#include "library/playlistfile.h"
#include "settings/settingsfile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kEntryCount = 10000;

QString songPath(int i)
{
    return QStringLiteral("/home/listener/Music/Artist %1/Album %2/%3 - A Song With A Title.mp3")
        .arg(i / 100)
        .arg(i / 10)
        .arg(i, 5, 10, QLatin1Char('0'));
}

void fillPlaylist(const QString& path)
{
    PlaylistFile playlists(path);
    playlists.registerPlaylist(QStringLiteral("Big"));
    for (int i = 0; i < kEntryCount; ++i)
        playlists.storeFile(QStringLiteral("Big"), songPath(i));
}

// Listing and reading every entry, as loading a playlist does, with a fresh object each time so the
// file is parsed anew.
void listAndReadPlaylist(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MusicList.ini"));
    fillPlaylist(path);
    for (auto _ : state) {
        const PlaylistFile playlists(path);
        benchmark::DoNotOptimize(playlists.entries(QStringLiteral("Big")));
    }
}
BENCHMARK(listAndReadPlaylist)->Unit(benchmark::kMillisecond);

// The same on an object that has read the file before (the player's long-lived playlist file).
void listAndReadPlaylistAgain(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MusicList.ini"));
    fillPlaylist(path);
    const PlaylistFile playlists(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(playlists.entries(QStringLiteral("Big")));
}
BENCHMARK(listAndReadPlaylistAgain)->Unit(benchmark::kMillisecond);

// Storing 10,000 new entries one by one into one playlist, each write replacing the file
// atomically.
void storeTenThousandEntries(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        fillPlaylist(dir.filePath(QStringLiteral("MusicList.ini")));
    }
}
BENCHMARK(storeTenThousandEntries)->Unit(benchmark::kSecond)->Iterations(1);

// One settings write on a small file.
void settingsWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    SettingsFile settings(dir.filePath(QStringLiteral("Config.ini")));
    settings.WriteString(SettingsKeys::kListName, QStringLiteral("Pop"));
    settings.WriteInteger(SettingsKeys::kVisualyzation, 2);
    int level = 0;
    for (auto _ : state)
        settings.WriteInteger(SettingsKeys::kE1, level++ % 21);
}
BENCHMARK(settingsWrite)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
