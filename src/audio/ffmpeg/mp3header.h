#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace audio {

// What the first frame of an MP3 file says about its length: the Xing/Info (or VBRI) frame count
// and the encoder delay and padding of a LAME tag.
struct Mp3LengthInfo {
    std::int64_t frameCount = 0; // MPEG frames of audio, the header frame not counted
    int samplesPerFrame = 0; // 1152 (MPEG-1) or 576 (MPEG-2, 2.5)
    int encoderDelay = 0; // samples the decoder drops at the start
    int encoderPadding = 0; // samples the decoder drops at the end

    // The samples a gapless decoder plays.
    std::int64_t playedSamples() const
    {
        return frameCount * samplesPerFrame - encoderDelay - encoderPadding;
    }
};

// Size of an ID3v2 tag at the start of a file, header and footer included; 0 when there is none.
std::size_t id3v2TagSize(std::span<const std::uint8_t> fileStart);

// Reads the header frame from the start of a file (an ID3v2 tag before it is skipped): give it at
// least the first 64 KiB. std::nullopt when the file has no frame-count header.
std::optional<Mp3LengthInfo> parseMp3LengthInfo(std::span<const std::uint8_t> fileStart);

} // namespace audio
