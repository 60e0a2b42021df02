#include "audio/ffmpeg/mp3header.h"

namespace audio {

namespace {

    std::uint32_t bigEndian32(std::span<const std::uint8_t> bytes, std::size_t at)
    {
        return (std::uint32_t { bytes[at] } << 24) | (std::uint32_t { bytes[at + 1] } << 16)
            | (std::uint32_t { bytes[at + 2] } << 8) | std::uint32_t { bytes[at + 3] };
    }

    bool hasTag(std::span<const std::uint8_t> bytes, std::size_t at, const char (&tag)[5])
    {
        if (at + 4 > bytes.size())
            return false;
        for (std::size_t i = 0; i < 4; ++i) {
            if (bytes[at + i] != static_cast<std::uint8_t>(tag[i]))
                return false;
        }
        return true;
    }

    struct FrameHeader {
        bool mpeg1 = false;
        bool mono = false;
        int samplesPerFrame = 0;
    };

    // A layer III frame header with a valid version, bitrate and sample rate.
    std::optional<FrameHeader> parseFrameHeader(std::uint32_t header)
    {
        if ((header & 0xffe00000u) != 0xffe00000u)
            return std::nullopt;
        const std::uint32_t version = (header >> 19) & 3u; // 0: 2.5, 2: 2, 3: 1
        const std::uint32_t layer = (header >> 17) & 3u; // 1: layer III
        const std::uint32_t bitrateIndex = (header >> 12) & 15u;
        const std::uint32_t rateIndex = (header >> 10) & 3u;
        if (version == 1 || layer != 1 || bitrateIndex == 15 || rateIndex == 3)
            return std::nullopt;
        FrameHeader frame;
        frame.mpeg1 = version == 3;
        frame.mono = ((header >> 6) & 3u) == 3u;
        frame.samplesPerFrame = frame.mpeg1 ? 1152 : 576;
        return frame;
    }

} // namespace

std::size_t id3v2TagSize(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 10 || bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3')
        return 0;
    std::size_t size = 0;
    for (std::size_t i = 6; i < 10; ++i)
        size = (size << 7) | (bytes[i] & 0x7fu);
    const bool hasFooter = (bytes[5] & 0x10u) != 0;
    return 10 + size + (hasFooter ? 10 : 0);
}

std::optional<Mp3LengthInfo> parseMp3LengthInfo(std::span<const std::uint8_t> fileStart)
{
    std::size_t at = id3v2TagSize(fileStart);
    // Some files carry a few bytes of junk before the first frame.
    const std::size_t searchEnd = at + 4096;
    std::optional<FrameHeader> frame;
    for (; at + 4 <= fileStart.size() && at < searchEnd; ++at) {
        if (fileStart[at] == 0xff && (frame = parseFrameHeader(bigEndian32(fileStart, at))))
            break;
    }
    if (!frame)
        return std::nullopt;

    Mp3LengthInfo info;
    info.samplesPerFrame = frame->samplesPerFrame;

    // The Xing header follows the side information, whose size depends on version and channels.
    const std::size_t sideInfo = frame->mpeg1 ? (frame->mono ? 17 : 32) : (frame->mono ? 9 : 17);
    std::size_t xing = at + 4 + sideInfo;
    if (hasTag(fileStart, xing, "Xing") || hasTag(fileStart, xing, "Info")) {
        if (xing + 8 > fileStart.size())
            return std::nullopt;
        const std::uint32_t flags = bigEndian32(fileStart, xing + 4);
        std::size_t field = xing + 8;
        if ((flags & 1u) == 0)
            return std::nullopt;
        if (field + 4 > fileStart.size())
            return std::nullopt;
        info.frameCount = bigEndian32(fileStart, field);
        field += 4;
        if (flags & 2u)
            field += 4;
        if (flags & 4u)
            field += 100;
        if (flags & 8u)
            field += 4;
        // The LAME extension: 9 bytes of encoder name, then 12 bits of delay and 12 of padding at
        // offset 21.
        if (field + 24 <= fileStart.size()
            && (hasTag(fileStart, field, "LAME") || hasTag(fileStart, field, "Lavf")
                || hasTag(fileStart, field, "Lavc"))) {
            const std::size_t gapless = field + 21;
            info.encoderDelay = (fileStart[gapless] << 4) | (fileStart[gapless + 1] >> 4);
            info.encoderPadding = ((fileStart[gapless + 1] & 0x0f) << 8) | fileStart[gapless + 2];
            // FFmpeg drops these at both ends (with its own decoder delay of 529 samples, which
            // cancels out), so the samples it plays are the frames' samples less the two.
        }
    } else if (hasTag(fileStart, at + 4 + 32, "VBRI")) {
        const std::size_t vbri = at + 4 + 32;
        if (vbri + 18 > fileStart.size())
            return std::nullopt;
        info.frameCount = bigEndian32(fileStart, vbri + 14);
    } else {
        return std::nullopt;
    }
    if (info.frameCount <= 0 || info.playedSamples() <= 0)
        return std::nullopt;
    return info;
}

} // namespace audio
