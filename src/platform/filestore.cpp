/*
 * Reads and writes whole files through POSIX calls, identifying each version of a file by a stamp
 * of its device, inode, size, modification and change times. readWholeFile returns the bytes
 * together with the stamp of the version it read. replaceFileContents writes a temporary file
 * beside the target and renames it over the target, then returns the new stamp. appendToFile
 * writes only when the file still carries a stamp the caller got from one of the other calls, so a
 * caller can keep a cached copy in step with the disk.
 */
#include "filestore.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

long long nanoseconds(const timespec& t)
{
    // Seconds and nanoseconds combined into one count: tv_sec 2 and tv_nsec 5 give 2000000005.
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

FileStamp stampOf(const struct stat& st)
{
    return FileStamp { true, static_cast<unsigned long long>(st.st_dev),
        static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
        nanoseconds(st.st_mtim), nanoseconds(st.st_ctim) };
}

bool isWritableFile(const struct stat& st)
{
    // Only the permission bits are checked, not whether this process may write; a file with no
    // write bit at all counts as read-only.
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    // write may take fewer bytes than offered, so the loop resumes after what it took; an
    // interrupted call is retried, and any other error ends it with nothing undone.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// The file a write lands in: a symbolic link is followed.
QByteArray writeTarget(const QString& path)
{
    const QFileInfo info(path);
    return QFile::encodeName(info.isSymLink() ? info.symLinkTarget() : path);
}

QByteArray folderOf(const QByteArray& fileName)
{
    const qsizetype slash = fileName.lastIndexOf('/');
    // "a.ini" gives ".", "/a.ini" gives "/", and "dir/a.ini" gives "dir".
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : fileName.left(slash);
}

// A rewrite needs a new file in the folder. An append is refused where a rewrite would be, so that
// a series of writes (entries, then the line that lists them) never half lands.
bool folderTakesNewFiles(const QByteArray& fileName)
{
    // AT_EACCESS checks with the effective ids; creating the temporary file and renaming it both
    // need write and search permission on the folder.
    return ::faccessat(AT_FDCWD, folderOf(fileName).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

QByteArray temporaryNameOf(const QByteArray& fileName, pid_t pid)
{
    // "/cfg/a.ini" written by process 1234 gives "/cfg/a.ini.~1234".
    return fileName + ".~" + QByteArray::number(pid);
}

// A process killed between creating its temporary file and the rename leaves the file behind; the
// pid in its name tells whether its writer can still be busy with it.
void removeStaleTemporaries(const QByteArray& fileName)
{
    const qsizetype slash = fileName.lastIndexOf('/');
    const QByteArray prefix = fileName.mid(slash + 1) + ".~";
    DIR* folder = ::opendir(folderOf(fileName).constData());
    if (folder == nullptr)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(prefix))
            continue;
        const QByteArray digits = name.mid(prefix.size());
        bool isNumber = false;
        const pid_t pid = digits.toInt(&isNumber);
        // The round trip rejects names such as ".~0042" or ".~+42", which would also read as 42;
        // this process's own file is left alone because the caller reuses it.
        if (!isNumber || pid <= 0 || digits != QByteArray::number(pid) || pid == ::getpid())
            continue;
        // ESRCH means no such process. EPERM means the process exists under another user, so its
        // file is kept.
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            ::unlinkat(::dirfd(folder), name.constData(), 0);
    }
    ::closedir(folder);
}

} // namespace

FileStamp fileStamp(const QString& path)
{
    struct stat st { };
    // A missing or unreachable file gives the default stamp, whose exists is false.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return stampOf(st);
}

FileContents readWholeFile(const QString& path)
{
    FileContents contents;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file reads as empty and readable, with a default stamp; any other open error
        // marks the contents unreadable.
        contents.readable = errno == ENOENT || errno == ENOTDIR;
        return contents;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        contents.readable = false;
        return contents;
    }
    // Taken from the open descriptor, so the stamp belongs to the version being read even if the
    // path is replaced meanwhile.
    contents.stamp = stampOf(st);
    contents.bytes.reserve(static_cast<qsizetype>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            contents.readable = false;
        if (got <= 0)
            break;
        contents.bytes.append(buffer, static_cast<qsizetype>(got));
    }
    ::close(fd);
    return contents;
}

std::optional<FileStamp> replaceFileContents(const QString& path, const QByteArray& bytes)
{
    const QByteArray targetName = writeTarget(path);

    mode_t mode = 0666;
    struct stat st { };
    const bool exists = ::stat(targetName.constData(), &st) == 0;
    if (exists) {
        if (!isWritableFile(st))
            return std::nullopt;
        // A new file gets 0666 reduced by the umask; an existing file passes on its own permission
        // bits.
        mode = st.st_mode & 07777;
    }

    removeStaleTemporaries(targetName);
    const QByteArray temporaryName = temporaryNameOf(targetName, ::getpid());
    // O_TRUNC clears a leftover of this same process, and O_NOFOLLOW refuses a symbolic link
    // placed at the temporary name.
    const int fd = ::open(
        temporaryName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return std::nullopt;
    bool ok = writeAll(fd, bytes);
    // The mode passed to open is reduced by the umask and is not applied to a temporary file that
    // already existed, so fchmod sets the exact bits.
    if (ok && exists)
        ok = ::fchmod(fd, mode) == 0;
    // close is called whatever happened before, and its own error also fails the write.
    ok = ::close(fd) == 0 && ok;
    // rename replaces the target in one step. On any failure the temporary file is removed and the
    // target keeps its old content.
    if (!ok || ::rename(temporaryName.constData(), targetName.constData()) != 0) {
        ::unlink(temporaryName.constData());
        return std::nullopt;
    }
    return fileStamp(QFile::decodeName(targetName));
}

std::optional<FileStamp> appendToFile(
    const QString& path, const QByteArray& bytes, const FileStamp& expected)
{
    // Checks the folder of the link target, the folder a rewrite would need.
    if (!folderTakesNewFiles(writeTarget(path)))
        return std::nullopt;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st { };
    // Nothing is written unless the open file is still the expected version; a stamp mismatch
    // returns nothing with the file untouched.
    bool ok = ::fstat(fd, &st) == 0 && stampOf(st) == expected && isWritableFile(st);
    if (ok && !writeAll(fd, bytes)) {
        ok = false;
        // Cuts the file back to its size before the write, removing whatever part of the bytes did
        // land.
        [[maybe_unused]] const int undone = ::ftruncate(fd, st.st_size);
    }
    struct stat after { };
    // The new stamp is read from the descriptor, so it describes the version this call produced.
    ok = ok && ::fstat(fd, &after) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok ? std::optional<FileStamp>(stampOf(after)) : std::nullopt;
}
