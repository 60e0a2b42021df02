#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace audio {

// A file opened for reading at any offset, from several places at once (pread): the decoders
// and the sniffing that picks them read the same file without sharing a position.
class SourceFile {
public:
    // std::nullopt, with reason in the words that FFmpeg's file reader uses ("cannot open: No such
    // file or directory"), when the path names nothing readable or no regular file
    // (regularfile.h).
    static std::optional<SourceFile> open(const std::string& utf8Path, std::string& reason);
    SourceFile(SourceFile&& other) noexcept;
    SourceFile& operator=(SourceFile&& other) noexcept;
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    ~SourceFile();

    std::int64_t size() const { return m_size; }
    int descriptor() const { return m_fd; }
    // The bytes read at offset, as many as out holds unless the file ends first; 0 past the end
    // or on a read error.
    std::size_t readAt(std::int64_t offset, std::span<std::uint8_t> out) const;

private:
    SourceFile(int fd, std::int64_t size)
        : m_fd(fd)
        , m_size(size)
    {
    }

    int m_fd = -1;
    std::int64_t m_size = 0;
};

// Little-endian fields of a header, read without caring for the host's byte order.
inline std::uint32_t littleEndian32(const std::uint8_t* bytes)
{
    return std::uint32_t { bytes[0] } | (std::uint32_t { bytes[1] } << 8)
        | (std::uint32_t { bytes[2] } << 16) | (std::uint32_t { bytes[3] } << 24);
}

inline std::uint16_t littleEndian16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

} // namespace audio
