#include "audio/mp3header.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace audio {

namespace {

    // The bits that FFmpeg requires the frame after a candidate first frame to repeat: sync,
    // version, layer and sample rate.
    constexpr std::uint32_t kSameStreamMask = 0xffe00000u | (3u << 19) | (3u << 17) | (3u << 10);
    // How far FFmpeg looks for the first frame past the start of the audio.
    constexpr std::int64_t kFirstFrameSearchBytes = 64 * 1024;
    // The frame counter reads the file in pieces of this size.
    constexpr std::size_t kWindowBytes = 64 * 1024;
    // LAME's description of the decoder's delay, which FFmpeg adds to the encoder's.
    constexpr int kDecoderDelay = 529;
    // The lowest bitrate index, whose frames are the smallest of a version and rate.
    constexpr std::uint32_t kLowestBitrate = 1u << 12;

    std::uint32_t bigEndian32(std::span<const std::uint8_t> bytes, std::size_t at)
    {
        if (at + 4 > bytes.size())
            return 0; // FFmpeg reads zeros past the end of a file
        return (std::uint32_t { bytes[at] } << 24) | (std::uint32_t { bytes[at + 1] } << 16)
            | (std::uint32_t { bytes[at + 2] } << 8) | std::uint32_t { bytes[at + 3] };
    }

    std::uint32_t bigEndian16(std::span<const std::uint8_t> bytes, std::size_t at)
    {
        if (at + 2 > bytes.size())
            return 0;
        return (std::uint32_t { bytes[at] } << 8) | std::uint32_t { bytes[at + 1] };
    }

    bool hasTag(std::span<const std::uint8_t> bytes, std::size_t at, const char* tag)
    {
        const std::size_t size = std::strlen(tag);
        return at + size <= bytes.size() && std::memcmp(bytes.data() + at, tag, size) == 0;
    }

    // The file seen through a window that moves forward as the counter reads on.
    class Window {
    public:
        Window(const Mp3ReadAt& read, std::int64_t fileBytes)
            : m_read(read)
            , m_fileBytes(fileBytes)
            , m_bytes(kWindowBytes)
        {
        }

        // The bytes from offset on, at least count of them unless the file ends first.
        std::span<const std::uint8_t> at(std::int64_t offset, std::size_t count)
        {
            const std::int64_t end
                = std::min(offset + static_cast<std::int64_t>(count), m_fileBytes);
            if (offset < m_start || end > m_start + static_cast<std::int64_t>(m_size)) {
                m_start = offset;
                m_size = 0;
                while (m_size < m_bytes.size()) {
                    const std::size_t got = m_read(m_start + static_cast<std::int64_t>(m_size),
                        std::span(m_bytes).subspan(m_size));
                    if (got == 0)
                        break;
                    m_size += got;
                }
            }
            const auto from = static_cast<std::size_t>(offset - m_start);
            return std::span<const std::uint8_t>(m_bytes).subspan(
                std::min(from, m_size), from < m_size ? m_size - from : 0);
        }

        std::uint32_t word(std::int64_t offset) { return bigEndian32(at(offset, 4), 0); }

    private:
        const Mp3ReadAt& m_read;
        std::int64_t m_fileBytes;
        std::vector<std::uint8_t> m_bytes;
        std::int64_t m_start = 0;
        std::size_t m_size = 0;
    };

    // A tag at the end of a file, after the last frame, which FFmpeg drops instead of decoding.
    bool startsEndTag(std::span<const std::uint8_t> bytes)
    {
        return hasTag(bytes, 0, "TAG") || hasTag(bytes, 0, "APETAGEX")
            || hasTag(bytes, 0, "LYRICSBEGIN");
    }

} // namespace

std::optional<Mp3FrameHeader> parseMp3FrameHeader(std::uint32_t header)
{
    static constexpr std::array<int, 15> kMpeg1Kbps { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160,
        192, 224, 256, 320 };
    static constexpr std::array<int, 15> kMpeg2Kbps { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112,
        128, 144, 160 };
    static constexpr std::array<int, 3> kMpeg1Rates { 44100, 48000, 32000 };

    if ((header & 0xffe00000u) != 0xffe00000u)
        return std::nullopt;
    const std::uint32_t version = (header >> 19) & 3u; // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const std::uint32_t layer = (header >> 17) & 3u; // 1: layer III
    const std::uint32_t bitrateIndex = (header >> 12) & 15u;
    const std::uint32_t rateIndex = (header >> 10) & 3u;
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    Mp3FrameHeader frame;
    frame.mpeg1 = version == 3;
    const int rateShift = frame.mpeg1 ? 0 : (version == 2 ? 1 : 2);
    frame.sampleRate = kMpeg1Rates[rateIndex] >> rateShift;
    frame.channelCount = ((header >> 6) & 3u) == 3u ? 1 : 2;
    frame.samplesPerFrame = frame.mpeg1 ? 1152 : 576;
    const int kbps = (frame.mpeg1 ? kMpeg1Kbps : kMpeg2Kbps)[bitrateIndex];
    const int padding = static_cast<int>((header >> 9) & 1u);
    // FFmpeg's own arithmetic, truncation included.
    frame.byteCount = kbps * 144000 / (frame.sampleRate << (frame.mpeg1 ? 0 : 1)) + padding;
    return frame;
}

std::int64_t id3v2TagsEnd(const Mp3ReadAt& read)
{
    std::int64_t end = 0;
    for (;;) {
        std::array<std::uint8_t, 10> header {};
        if (read(end, header) != header.size())
            return end;
        const bool isTag = header[0] == 'I' && header[1] == 'D' && header[2] == '3'
            && header[3] != 0xff && header[4] != 0xff
            && ((header[6] | header[7] | header[8] | header[9]) & 0x80u) == 0;
        if (!isTag)
            return end;
        std::int64_t size = 0;
        for (std::size_t i = 6; i < 10; ++i)
            size = (size << 7) | header[i];
        const bool hasFooter = (header[5] & 0x10u) != 0;
        end += 10 + size + (hasFooter ? 10 : 0);
    }
}

std::int64_t Mp3HeaderFrame::playedOf(std::int64_t decodedSamples) const
{
    std::int64_t droppedAtEnd = 0;
    if (hasEncoderDelays && frameCount > 0) {
        const std::int64_t stated = frameCount * samplesPerFrame;
        const std::int64_t firstDropped = stated - encoderPadding + kDecoderDelay;
        droppedAtEnd = std::max<std::int64_t>(0, std::min(decodedSamples, stated) - firstDropped);
    }
    return std::max<std::int64_t>(0, decodedSamples - skippedAtStart() - droppedAtEnd);
}

std::optional<Mp3HeaderFrame> parseMp3HeaderFrame(
    std::span<const std::uint8_t> frameStart, std::int64_t fileBytesFromFrame)
{
    const auto frame = parseMp3FrameHeader(bigEndian32(frameStart, 0));
    if (!frame)
        return std::nullopt;
    Mp3HeaderFrame info;
    info.samplesPerFrame = frame->samplesPerFrame;
    info.byteCount = frame->byteCount;
    std::int64_t frameCount = 0;
    std::int64_t statedBytes = 0;

    // The Xing header follows the side information, whose size depends on version and channels.
    const std::size_t sideInfo
        = frame->mpeg1 ? (frame->channelCount == 1 ? 17 : 32) : (frame->channelCount == 1 ? 9 : 17);
    const std::size_t xing = 4 + sideInfo;
    if (hasTag(frameStart, xing, "Xing") || hasTag(frameStart, xing, "Info")) {
        const std::uint32_t flags = bigEndian32(frameStart, xing + 4);
        std::size_t field = xing + 8;
        if (flags & 1u) {
            frameCount = bigEndian32(frameStart, field);
            field += 4;
        }
        if (flags & 2u) {
            statedBytes = bigEndian32(frameStart, field);
            field += 4;
        }
        // A file much longer than its header says was joined from several: FFmpeg then
        // estimates the length as if there were no count.
        const std::int64_t fileBytes = std::max<std::int64_t>(0, fileBytesFromFrame - 4);
        if (fileBytes > 0 && statedBytes > 0) {
            const std::int64_t shorter = std::min(fileBytes, statedBytes);
            const std::int64_t delta = std::max(fileBytes, statedBytes) - shorter;
            if (fileBytes > statedBytes && delta > shorter >> 4)
                frameCount = 0;
        }
        if (flags & 4u)
            field += 100;
        if (flags & 8u)
            field += 4;
        // The LAME extension: 9 bytes of encoder name, then 12 bits of delay and 12 of padding at
        // offset 21. FFmpeg takes them from its own muxer's tags too.
        if (hasTag(frameStart, field, "LAME") || hasTag(frameStart, field, "Lavf")
            || hasTag(frameStart, field, "Lavc")) {
            const std::size_t gapless = field + 21;
            if (gapless + 3 <= frameStart.size()) {
                info.hasEncoderDelays = true;
                info.encoderDelay = (frameStart[gapless] << 4) | (frameStart[gapless + 1] >> 4);
                info.encoderPadding
                    = ((frameStart[gapless + 1] & 0x0f) << 8) | frameStart[gapless + 2];
            }
        }
    }
    const std::size_t vbri = 4 + 32;
    if (hasTag(frameStart, vbri, "VBRI") && bigEndian16(frameStart, vbri + 4) == 1) {
        statedBytes = bigEndian32(frameStart, vbri + 10);
        frameCount = bigEndian32(frameStart, vbri + 14);
    }
    if (frameCount == 0 && statedBytes == 0)
        return std::nullopt;
    // Every frame of the file has this frame's version and rate, so none is smaller than one at
    // the lowest bitrate: a count that would not fit in the file even so is made up (a header
    // stating 4,294,967,295 frames for two seconds of audio), and the frames are counted instead.
    const std::uint32_t smallestHeader
        = (bigEndian32(frameStart, 0) & ~(0xfu << 12) & ~(1u << 9)) | kLowestBitrate;
    const int smallestFrame = parseMp3FrameHeader(smallestHeader)->byteCount;
    if (frameCount > (fileBytesFromFrame - info.byteCount) / smallestFrame)
        frameCount = 0;
    info.frameCount = frameCount;
    info.byteCountOfFile = statedBytes;
    return info;
}

std::int64_t findFirstMp3Frame(const Mp3ReadAt& read, std::int64_t offset, std::int64_t fileBytes)
{
    Window window(read, fileBytes);
    const std::int64_t end = std::min(offset + kFirstFrameSearchBytes, fileBytes);
    for (std::int64_t at = offset; at + 4 <= end; ++at) {
        const std::uint32_t header = window.word(at);
        const auto frame = parseMp3FrameHeader(header);
        if (!frame)
            continue;
        const std::uint32_t next = window.word(at + frame->byteCount);
        if (parseMp3FrameHeader(next) && (header & kSameStreamMask) == (next & kSameStreamMask))
            return at;
    }
    return offset;
}

std::int64_t countMp3Samples(const Mp3ReadAt& read, std::int64_t offset, std::int64_t fileBytes)
{
    Window window(read, fileBytes);
    std::int64_t samples = 0;
    std::int64_t at = offset;
    while (at + 4 <= fileBytes) {
        if (startsEndTag(window.at(at, 11)))
            break;
        if (const auto frame = parseMp3FrameHeader(window.word(at))) {
            samples += frame->samplesPerFrame;
            at += frame->byteCount;
            continue;
        }
        // Not a frame: FFmpeg's parser looks for the next header and hands the bytes before it to
        // the decoder together with that frame. The audio counts as ended after a stretch without
        // one, as the library's own decoder gives up there: a file of frames and then gigabytes of
        // zeros is not read to its end.
        bool onlyZeros = true;
        std::optional<Mp3FrameHeader> found;
        const std::int64_t gapEnd = std::min(fileBytes, at + kMp3ResyncLimitBytes);
        for (; at + 4 <= gapEnd; ++at) {
            if (startsEndTag(window.at(at, 11)))
                break;
            const std::span<const std::uint8_t> bytes = window.at(at, 4);
            if ((found = parseMp3FrameHeader(bigEndian32(bytes, 0))))
                break;
            onlyZeros = onlyZeros && bytes[0] == 0;
        }
        if (!found)
            break;
        if (onlyZeros)
            samples += found->samplesPerFrame;
        at += found->byteCount;
    }
    return samples;
}

} // namespace audio
