#pragma once

#include "platform/inifile.h"

#include <QString>
#include <QStringList>

#include <vector>

// The named playlists, one INI file beside the executable. Section "MLIST" registers the playlists
// shown in the list of playlists (key and value both the name, in the order registered); each
// playlist has a section of its own whose keys are file names and whose values are full paths, in
// the order first stored. A playlist holds at most one file of each name: storing a name again, in
// any letter case, replaces the path in place. Every operation goes straight to the file; writes
// raise IniWriteError and stop at that step. GUI thread only.
class PlaylistFile {
public:
    struct Entry {
        QString fileName;
        QString path;
    };

    explicit PlaylistFile(const QString& path);

    // The playlist file of an installation: the executable's folder (with its trailing "/") and
    // "TextFile/MusicList.ini".
    static QString pathIn(const QString& executableFolder);
    // The part of a path after its last "/", the whole path when it has none: the key of an entry,
    // and the caption of the row that shows it.
    static QString fileNameOf(const QString& path);

    const QString& path() const { return m_file.path(); }

    QStringList playlistNames() const;
    void registerPlaylist(const QString& name);
    std::vector<Entry> entries(const QString& name) const;
    void storeFile(const QString& name, const QString& filePath);
    void removeEntry(const QString& name, const QString& fileName);
    // The current playlist is emptied: its section goes first, then its line in "MLIST".
    void clearPlaylist(const QString& name);
    // A playlist is removed: its line in "MLIST" goes first, then its section.
    void removePlaylist(const QString& name);
    void removePlaylists(const QStringList& names);

private:
    IniFile m_file;
};
