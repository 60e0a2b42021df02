// Reads any bytes as an MP3 file the way the length of a stream is found without decoding: frame
// headers, the encoder's header frame, ID3v2 tags at the start, and the count of samples.
#include "audio/mp3header.h"
#include "fuzzcheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    const auto fileBytes = std::int64_t(size);
    // The reader is given offsets the parser computes, so every read is checked against the file.
    const audio::Mp3ReadAt read = [file](std::int64_t offset, std::span<std::uint8_t> out) {
        FUZZ_CHECK(offset >= 0);
        if (offset >= std::int64_t(file.size()))
            return std::size_t(0);
        const std::size_t count = std::min(out.size(), file.size() - std::size_t(offset));
        std::memcpy(out.data(), file.data() + offset, count);
        return count;
    };

    if (size >= 4) {
        const std::uint32_t word = std::uint32_t(data[0]) << 24 | std::uint32_t(data[1]) << 16
            | std::uint32_t(data[2]) << 8 | data[3];
        if (const auto header = audio::parseMp3FrameHeader(word)) {
            FUZZ_CHECK(header->samplesPerFrame == 1152 || header->samplesPerFrame == 576);
            FUZZ_CHECK(header->channelCount == 1 || header->channelCount == 2);
            FUZZ_CHECK(header->sampleRate > 0 && header->byteCount > 4);
        }
    }

    if (const auto frame
        = audio::parseMp3HeaderFrame(file.first(std::min(size, std::size_t(2048))), fileBytes)) {
        FUZZ_CHECK(frame->frameCount >= 0 && frame->byteCountOfFile >= 0);
        // The played samples never exceed the decoded ones, whatever the header claims.
        for (const std::int64_t decoded :
            { std::int64_t(0), std::int64_t(1152), frame->frameCount * frame->samplesPerFrame }) {
            const std::int64_t played = frame->playedOf(decoded);
            FUZZ_CHECK(played >= 0 && played <= decoded);
        }
    }

    const std::int64_t start = audio::id3v2TagsEnd(read);
    FUZZ_CHECK(start >= 0);
    const std::int64_t first = audio::findFirstMp3Frame(read, start, fileBytes);
    FUZZ_CHECK(first >= start);
    FUZZ_CHECK(audio::countMp3Samples(read, first, fileBytes) >= 0);
    FUZZ_CHECK(audio::countMp3Samples(read, 0, fileBytes) >= 0);
    return 0;
}
