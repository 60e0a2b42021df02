/*
 * Owns a descriptor from openRegularFile and reads it by offset with pread, so readers of one file
 * share no position.
 */
#include "audio/native/sourcefile.h"

#include "audio/regularfile.h"

#include <cerrno>
#include <unistd.h>

namespace audio {

std::optional<SourceFile> SourceFile::open(const std::string& utf8Path, std::string& reason)
{
    std::int64_t byteCount = 0;
    const int fd = openRegularFile(utf8Path, byteCount, reason);
    if (fd < 0)
        return std::nullopt;
    return SourceFile(fd, byteCount);
}

SourceFile::SourceFile(SourceFile&& other) noexcept
    : m_fd(other.m_fd)
    , m_size(other.m_size)
{
    // -1 leaves the moved-from object owning nothing, so its destructor closes nothing.
    other.m_fd = -1;
}

SourceFile& SourceFile::operator=(SourceFile&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_size = other.m_size;
        other.m_fd = -1;
    }
    return *this;
}

SourceFile::~SourceFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::size_t SourceFile::readAt(std::int64_t offset, std::span<std::uint8_t> out) const
{
    std::size_t done = 0;
    // pread may return short; each pass reads on from where the last stopped.
    while (done < out.size() && offset >= 0) {
        const ssize_t got = ::pread(m_fd, out.data() + done, out.size() - done,
            static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        // An interrupted read is retried, not taken for an error.
        if (got < 0 && errno == EINTR)
            continue;
        // 0 means end of file; either way the bytes done so far are returned.
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

} // namespace audio
