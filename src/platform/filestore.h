#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What identifies one version of a file on disk: a rename, a size change or a new modification time
// gives a different stamp.
struct FileStamp {
    bool exists = false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long byteCount = 0;
    long long modifiedNs = 0;
    long long changedNs = 0;

    bool operator==(const FileStamp&) const = default;
};

FileStamp fileStamp(const QString& path);

struct FileContents {
    QByteArray bytes;
    FileStamp stamp; // of the version that was read
    bool readable = true; // false: the file exists but could not be read
};

// Reads a whole file. A missing file reads as empty and readable.
FileContents readWholeFile(const QString& path);

// Replaces the file's content with bytes through a temporary file in the same folder and a rename,
// so the file holds either the old or the new content whatever happens to the process. A symbolic
// link is followed and its target replaced; an existing file keeps its permissions. A file without
// any write permission bit counts as read-only and is refused. The folder is never created. The
// temporary files that writers no longer running left beside the file are removed. Returns the
// stamp of the new version, or nothing when the system refused the write.
std::optional<FileStamp> replaceFileContents(const QString& path, const QByteArray& bytes);

// Adds bytes at the end of an existing file in one write, provided the file is still the version of
// expected; a short write is undone. A process killed during so small a write leaves the file
// either without or with all of the bytes. Returns the stamp of the new version, or nothing when
// the file has changed, is read-only, lies in a folder where a rewrite would be refused, or the
// write failed (the file is then as it was).
std::optional<FileStamp> appendToFile(
    const QString& path, const QByteArray& bytes, const FileStamp& expected);
