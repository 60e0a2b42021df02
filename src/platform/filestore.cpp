#include "filestore.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

long long nanoseconds(const timespec& t)
{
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
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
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

} // namespace

FileStamp fileStamp(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return stampOf(st);
}

FileContents readWholeFile(const QString& path)
{
    FileContents contents;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        contents.readable = errno == ENOENT || errno == ENOTDIR;
        return contents;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        contents.readable = false;
        return contents;
    }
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
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    const QByteArray targetName = QFile::encodeName(target);

    mode_t mode = 0666;
    struct stat st { };
    const bool exists = ::stat(targetName.constData(), &st) == 0;
    if (exists) {
        if (!isWritableFile(st))
            return std::nullopt;
        mode = st.st_mode & 07777;
    }

    const QByteArray temporaryName = targetName + ".~" + QByteArray::number(::getpid());
    const int fd = ::open(
        temporaryName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return std::nullopt;
    bool ok = writeAll(fd, bytes);
    if (ok && exists)
        ok = ::fchmod(fd, mode) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporaryName.constData(), targetName.constData()) != 0) {
        ::unlink(temporaryName.constData());
        return std::nullopt;
    }
    return fileStamp(target);
}

std::optional<FileStamp> appendToFile(
    const QString& path, const QByteArray& bytes, const FileStamp& expected)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st { };
    bool ok = ::fstat(fd, &st) == 0 && stampOf(st) == expected && isWritableFile(st);
    if (ok && !writeAll(fd, bytes)) {
        ok = false;
        [[maybe_unused]] const int undone = ::ftruncate(fd, st.st_size);
    }
    struct stat after { };
    ok = ok && ::fstat(fd, &after) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok ? std::optional<FileStamp>(stampOf(after)) : std::nullopt;
}
