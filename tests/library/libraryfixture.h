#pragma once

#include "i18n/languagetexts.h"
#include "library/addmusic.h"
#include "library/filepane.h"
#include "library/filerows.h"
#include "library/foldersearch.h"
#include "library/playlistfile.h"
#include "library/playlistpanes.h"
#include "playback/engine.h"
#include "settings/settingsfile.h"
#include "testsupport.h"
#include "widgets/balloonprompt.h"

#include <QFile>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Stands in for the audio library's measure: a file "opens" when it exists, is one of the five
// kinds and has no "broken" in its name. Safe on any thread.
inline std::optional<RowTexts> fakeMeasure(const QString& path)
{
    if (FileKind(path) == 0 || path.contains(QStringLiteral("broken")) || !QFile::exists(path))
        return std::nullopt;
    return RowTexts { SizeText(FileSizeOf(path)), QStringLiteral("00:01") };
}

// Makes an empty file at path and returns the path; a file that cannot be made fails the test.
inline QString touch(const QString& path)
{
    if (!testsupport::writeFile(path))
        QTest::qFail("the file cannot be made", __FILE__, __LINE__);
    return path;
}

// The music library's parts over plain widgets, in a data folder of their own.
struct LibraryFixture {
    explicit LibraryFixture(RowMeasurer measure = fakeMeasure)
        : fileList(new QTreeWidget)
        , musicLists(new QListWidget)
        , addFiles(new QToolButton)
        , playlists(PlaylistFile::pathIn(folder.root()))
        , settings(SettingsFile::pathIn(folder.root()))
        , texts(folder.root())
        , files(fileList, playlists, std::move(measure))
        , panes(musicLists, files, playlists, settings, texts, &window)
        , add(addFiles, files, panes, playlists, search, prompt, texts, addFiles, &window)
        , toPlay(&files, &FilePane::rowAddedToPlay)
    {
        folder.installLanguageFiles();
        fileList->setColumnCount(4);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(addFiles);
        layout->addWidget(musicLists);
        layout->addWidget(fileList);
    }

    QStringList rowPaths() const
    {
        QStringList result;
        for (int row = 0; row < files.rowCount(); ++row)
            result.append(files.rowPath(row));
        return result;
    }
    QStringList storedPaths(const QString& list) const
    {
        QStringList result;
        for (const PlaylistFile::Entry& entry : playlists.entries(list))
            result.append(entry.path);
        return result;
    }

    testsupport::DataFolder folder;
    QWidget window;
    QTreeWidget* fileList;
    QListWidget* musicLists;
    QToolButton* addFiles;
    PlaylistFile playlists;
    SettingsFile settings;
    LanguageTexts texts;
    FilePane files;
    PlaylistPanes panes;
    FolderSearch search;
    BalloonPrompt prompt;
    AddMusic add;
    QSignalSpy toPlay;
};
