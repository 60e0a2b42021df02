#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

// What an MP3 file's bytes say about the number of samples that FFmpeg plays from it, read
// without decoding: the header frame of an encoder that states its length, or else the frames
// themselves, counted header to header. Each rule mirrors what FFmpeg 5.1's MP3 demuxer, parser
// and decoder do with the same bytes, so that the stated length is the one that plays.
namespace audio {

// One layer III frame header.
struct Mp3FrameHeader {
    int sampleRate = 0;
    int channelCount = 0;
    int samplesPerFrame = 0; // 1152 (MPEG-1) or 576 (MPEG-2, 2.5)
    int byteCount = 0; // the whole frame, its header included
    bool mpeg1 = false;
};

// std::nullopt for anything but a layer III header with a valid version, sample rate and bitrate.
// Free-format frames (no bitrate) count as no header: their size is not in them, and FFmpeg's
// parser does not find them either.
std::optional<Mp3FrameHeader> parseMp3FrameHeader(std::uint32_t header);

// The frame that an encoder puts first to state the length: a Xing or Info header (with LAME's
// encoder delay and padding when it wrote one), or a VBRI header.
struct Mp3HeaderFrame {
    std::int64_t frameCount = 0; // frames of audio after this one; 0 when unknown or not trusted
    std::int64_t byteCountOfFile = 0; // from this frame to the end; 0 when unknown
    int samplesPerFrame = 0;
    int byteCount = 0; // the demuxer skips this frame; it is no audio
    bool hasEncoderDelays = false; // a LAME tag, whose delay and padding FFmpeg drops
    int encoderDelay = 0;
    int encoderPadding = 0;

    // Samples that FFmpeg drops before the first one it plays: the encoder's delay and its own
    // decoder's delay of 529 samples.
    std::int64_t skippedAtStart() const { return hasEncoderDelays ? encoderDelay + 529 : 0; }
    // The samples that FFmpeg plays of the given number of decoded ones. At the end it drops the
    // stated frames' padding less its decoder delay (so a padding below 529 samples drops
    // nothing), and only as far as the decoded samples reach into it.
    std::int64_t playedOf(std::int64_t decodedSamples) const;
};

// Reads the header frame that starts at frameStart (give it the frame whole: up to 2 KiB), which
// lies fileBytesFromFrame bytes before the end of the file. std::nullopt when the frame is audio,
// as FFmpeg decides: a Xing or Info header that states neither frames nor bytes is played as a
// silent frame. A frame count that disagrees with the file's size (files joined without fixing
// the header) is not trusted, as FFmpeg does not trust it; nor is one of more frames than the
// file could hold at the lowest bitrate (FFmpeg's decoder plays the frames there are, whatever
// the count says).
std::optional<Mp3HeaderFrame> parseMp3HeaderFrame(
    std::span<const std::uint8_t> frameStart, std::int64_t fileBytesFromFrame);

// Reads up to out.size() bytes of the file at offset; returns how many it read, 0 at the end.
using Mp3ReadAt = std::function<std::size_t(std::int64_t offset, std::span<std::uint8_t> out)>;

// Where a file's content starts after the ID3v2 tags at its beginning; 0 when there are none.
// FFmpeg skips every tag that directly follows the one before, whatever the format, before the
// demuxer reads anything.
std::int64_t id3v2TagsEnd(const Mp3ReadAt& read);

// Where FFmpeg starts to read frames at or after offset: the first header whose next frame has a
// header of the same version, layer and rate, within 64 KiB; offset itself when there is none.
std::int64_t findFirstMp3Frame(const Mp3ReadAt& read, std::int64_t offset, std::int64_t fileBytes);

// How far the search for the next frame goes past bytes that are no frame before the audio counts
// as ended; the library's own decoder gives up its search there too.
inline constexpr std::int64_t kMp3ResyncLimitBytes = 64 * 1024;

// The samples of the frames from offset to the end of the file, as FFmpeg's parser and decoder
// yield them: header to header, a last frame cut short included; a tag at the end (ID3v1, APE,
// Lyrics3) ends the audio; after bytes that are no frame, the next header found within
// kMp3ResyncLimitBytes is taken up again, and the frame there is lost unless only zero bytes came
// before it (the decoder refuses a packet that does not start with its header, except for leading
// zeros). 0 when no frame is found.
std::int64_t countMp3Samples(const Mp3ReadAt& read, std::int64_t offset, std::int64_t fileBytes);

} // namespace audio
