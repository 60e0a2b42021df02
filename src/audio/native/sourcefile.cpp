#include "audio/native/sourcefile.h"

#include "audio/regularfile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace audio {

namespace {

    bool isUtf8(std::string_view text)
    {
        std::size_t i = 0;
        while (i < text.size()) {
            const auto lead = static_cast<unsigned char>(text[i]);
            const std::size_t length = lead < 0x80 ? 1
                : (lead >> 5) == 0x6               ? 2
                : (lead >> 4) == 0xe               ? 3
                : (lead >> 3) == 0x1e              ? 4
                                                   : 0;
            if (length == 0 || i + length > text.size())
                return false;
            for (std::size_t k = 1; k < length; ++k) {
                if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80)
                    return false;
            }
            i += length;
        }
        return true;
    }

} // namespace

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
    while (done < out.size() && offset >= 0) {
        const ssize_t got = ::pread(m_fd, out.data() + done, out.size() - done,
            static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::string tagText(std::string_view bytes)
{
    while (!bytes.empty() && (bytes.back() == '\0' || bytes.back() == ' '))
        bytes.remove_suffix(1);
    if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    if (isUtf8(bytes))
        return std::string(bytes);
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xc0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3f));
        }
    }
    return text;
}

} // namespace audio
