/*
 * Maps each playlist operation onto one or two IniFile calls on a single file. Section names are
 * playlist names, and the fixed index section holds the register of names. Nothing is cached, so
 * every read sees the file as it is on disk.
 */
#include "playlistfile.h"

namespace {
const QString kIndexSection = QStringLiteral("MLIST");
}

PlaylistFile::PlaylistFile(const QString& path)
    : m_file(path)
{
}

QString PlaylistFile::pathIn(const QString& executableFolder)
{
    return executableFolder + QStringLiteral("TextFile/MusicList.ini");
}

QString PlaylistFile::fileNameOf(const QString& path)
{
    // With no "/", lastIndexOf gives -1 and mid starts at 0: "a/b.mp3" gives "b.mp3", and "b.mp3"
    // stays whole.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QStringList PlaylistFile::playlistNames() const { return m_file.sectionKeys(kIndexSection); }

void PlaylistFile::registerPlaylist(const QString& name)
{
    m_file.writeString(kIndexSection, name, name);
}

std::vector<PlaylistFile::Entry> PlaylistFile::entries(const QString& name) const
{
    std::vector<Entry> result;
    for (auto& [key, path] : m_file.readSection(name))
        result.push_back(Entry { std::move(key), std::move(path) });
    return result;
}

void PlaylistFile::storeFile(const QString& name, const QString& filePath)
{
    m_file.writeString(name, fileNameOf(filePath), filePath);
}

void PlaylistFile::removeEntry(const QString& name, const QString& fileName)
{
    m_file.deleteKey(name, fileName);
}

void PlaylistFile::clearPlaylist(const QString& name)
{
    m_file.eraseSection(name);
    m_file.deleteKey(kIndexSection, name);
}

void PlaylistFile::removePlaylist(const QString& name)
{
    m_file.deleteKey(kIndexSection, name);
    m_file.eraseSection(name);
}

void PlaylistFile::removePlaylists(const QStringList& names)
{
    // Each name is removed on its own, so a refused write ends the loop with the earlier names
    // already gone.
    for (const QString& name : names)
        removePlaylist(name);
}
