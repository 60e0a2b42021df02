#include "audio/native/wavfile.h"

#include "audio/mp3header.h"
#include "audio/tagtext.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace audio {

namespace {

    constexpr int kMinSampleRate = 1000;
    constexpr int kMaxSampleRate = 768000;
    // As much of 16-bit samples as FFmpeg looks into for compressed audio when it opens a WAV
    // file.
    constexpr std::size_t kCompressedLookBytes = 16 * 1024;
    constexpr std::size_t kReadFrames = 4096;

    // The subformat GUIDs of WAVE_FORMAT_EXTENSIBLE end the same for every format.
    constexpr std::array<std::uint8_t, 14> kGuidTail { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
        0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };

    struct Chunk {
        std::array<char, 4> id {};
        std::int64_t offset = 0; // of its content
        std::int64_t size = 0;
    };

    // Chunks walked at most before the walk gives up: real files have a handful (format, facts,
    // tags, data). A file of zeros after its header would be walked eight bytes at a time, a
    // 4 GiB one for minutes.
    constexpr int kMaxChunks = 1000;
    // The chunk headers are read in blocks of this size, not eight bytes at a time: one block holds
    // the headers of the longest walk when the chunks are empty.
    constexpr std::size_t kWalkBlockBytes = 8 * 1024;

    enum class Walk {
        NotRiff, // no RIFF WAVE header
        Done, // the visits or the chunks ended
        GaveUp, // kMaxChunks walked, and the visits went on
    };

    // Calls visit for every chunk of the RIFF file until it returns false or the chunks end.
    template <typename Visit> Walk forEachChunk(const SourceFile& file, Visit visit)
    {
        std::array<std::uint8_t, 12> riff {};
        if (file.readAt(0, riff) != riff.size() || std::memcmp(riff.data(), "RIFF", 4) != 0
            || std::memcmp(riff.data() + 8, "WAVE", 4) != 0)
            return Walk::NotRiff;
        std::vector<std::uint8_t> block(kWalkBlockBytes);
        std::int64_t blockStart = 0;
        std::size_t blockSize = 0;
        std::int64_t at = 12;
        for (int walked = 0; at + 8 <= file.size(); ++walked) {
            if (walked == kMaxChunks)
                return Walk::GaveUp;
            if (at < blockStart || at + 8 > blockStart + static_cast<std::int64_t>(blockSize)) {
                blockStart = at;
                blockSize = file.readAt(at, block);
                if (blockSize < 8)
                    break;
            }
            const std::uint8_t* header = block.data() + (at - blockStart);
            Chunk chunk;
            std::memcpy(chunk.id.data(), header, 4);
            chunk.offset = at + 8;
            chunk.size = littleEndian32(header + 4);
            if (!visit(chunk))
                break;
            at = chunk.offset + chunk.size + (chunk.size & 1);
        }
        return Walk::Done;
    }

    bool isId(const Chunk& chunk, const char* id)
    {
        return std::memcmp(chunk.id.data(), id, 4) == 0;
    }

    // What FFmpeg's probing of 16-bit PCM would take for compressed audio: the sync words of DTS
    // in its big- and little-endian, 16- and 14-bit forms, the preamble of IEC 61937 (AC-3 and
    // others as sent over S/PDIF), and MPEG audio frames that follow one another. A false alarm
    // only sends the file to FFmpeg.
    bool looksCompressed(std::span<const std::uint8_t> bytes)
    {
        const auto be32 = [&](std::size_t at) {
            return (std::uint32_t { bytes[at] } << 24) | (std::uint32_t { bytes[at + 1] } << 16)
                | (std::uint32_t { bytes[at + 2] } << 8) | std::uint32_t { bytes[at + 3] };
        };
        for (std::size_t at = 0; at + 4 <= bytes.size(); ++at) {
            const std::uint32_t word = be32(at);
            if (word == 0x7ffe8001u || word == 0xfe7f0180u || word == 0x1fffe800u
                || word == 0xff1f00e8u || word == 0x72f81f4eu)
                return true;
            if (const auto frame = parseMp3FrameHeader(word)) {
                const std::size_t next = at + static_cast<std::size_t>(frame->byteCount);
                if (next + 4 <= bytes.size() && parseMp3FrameHeader(be32(next)))
                    return true;
            }
        }
        return false;
    }

    class WavSource final : public Source {
    public:
        WavSource(SourceFile file, const WavLayout& layout)
            : m_file(std::move(file))
            , m_layout(layout)
            , m_frameBytes(layout.bitsPerSample / 8 * layout.shape.channelCount)
            , m_bytes(kReadFrames * static_cast<std::size_t>(m_frameBytes))
        {
        }

        int channels() const override { return m_layout.shape.channelCount; }

        bool read(std::vector<float>& out) override
        {
            const std::int64_t frames
                = std::min<std::int64_t>(kReadFrames, m_layout.shape.lengthFrames - m_frame);
            if (frames <= 0)
                return false;
            const std::size_t wanted = static_cast<std::size_t>(frames * m_frameBytes);
            const std::size_t got = m_file.readAt(
                m_layout.dataOffset + m_frame * m_frameBytes, std::span(m_bytes).first(wanted));
            const std::size_t samples = got / static_cast<std::size_t>(m_frameBytes)
                * static_cast<std::size_t>(m_layout.shape.channelCount);
            if (samples == 0)
                return false;
            m_frame += static_cast<std::int64_t>(got) / m_frameBytes;
            convert(samples, out);
            return true;
        }

        bool seek(std::int64_t frame) override
        {
            m_frame = std::min(frame, m_layout.shape.lengthFrames);
            return true;
        }

    private:
        // The scales of FFmpeg's conversions to float, so that the samples come out the same.
        void convert(std::size_t samples, std::vector<float>& out) const
        {
            const std::size_t before = out.size();
            out.resize(before + samples);
            float* to = out.data() + before;
            const std::uint8_t* from = m_bytes.data();
            if (m_layout.floatingPoint) {
                for (std::size_t i = 0; i < samples; ++i) {
                    if (m_layout.bitsPerSample == 32) {
                        const std::uint32_t bits = littleEndian32(from + i * 4);
                        std::memcpy(&to[i], &bits, sizeof(float));
                    } else {
                        const std::uint64_t bits = littleEndian32(from + i * 8)
                            | (std::uint64_t { littleEndian32(from + i * 8 + 4) } << 32);
                        double value = 0;
                        std::memcpy(&value, &bits, sizeof(double));
                        to[i] = static_cast<float>(value);
                    }
                }
                return;
            }
            switch (m_layout.bitsPerSample) {
            case 8:
                for (std::size_t i = 0; i < samples; ++i)
                    to[i] = static_cast<float>(static_cast<int>(from[i]) - 0x80) * (1.0f / 128);
                break;
            case 16:
                for (std::size_t i = 0; i < samples; ++i)
                    to[i] = static_cast<float>(
                                static_cast<std::int16_t>(littleEndian16(from + i * 2)))
                        * (1.0f / 32768);
                break;
            case 24:
                for (std::size_t i = 0; i < samples; ++i) {
                    const std::uint8_t* s = from + i * 3;
                    const auto value = static_cast<std::int32_t>((std::uint32_t { s[0] } << 8)
                        | (std::uint32_t { s[1] } << 16) | (std::uint32_t { s[2] } << 24));
                    to[i] = static_cast<float>(value) * (1.0f / 2147483648.0f);
                }
                break;
            default:
                for (std::size_t i = 0; i < samples; ++i)
                    to[i] = static_cast<float>(
                                static_cast<std::int32_t>(littleEndian32(from + i * 4)))
                        * (1.0f / 2147483648.0f);
                break;
            }
        }

        SourceFile m_file;
        WavLayout m_layout;
        int m_frameBytes;
        std::vector<std::uint8_t> m_bytes;
        std::int64_t m_frame = 0;
    };

} // namespace

std::optional<WavLayout> readWavLayout(const SourceFile& file, std::string& refusal)
{
    std::optional<WavLayout> layout;
    bool sound = true;
    bool haveFormat = false;
    int blockAlign = 0;
    std::int64_t dataBytes = 0;
    const Walk walk = forEachChunk(file, [&](const Chunk& chunk) {
        if (isId(chunk, "fmt ")) {
            std::array<std::uint8_t, 40> fmt {};
            const std::size_t got = file.readAt(chunk.offset,
                std::span(fmt).first(std::min(fmt.size(), static_cast<std::size_t>(chunk.size))));
            if (got < 16) {
                sound = false;
                return false;
            }
            int tag = littleEndian16(fmt.data());
            if (tag == 0xfffe) {
                if (got < 40
                    || std::memcmp(fmt.data() + 26, kGuidTail.data(), kGuidTail.size()) != 0) {
                    sound = false;
                    return false;
                }
                tag = littleEndian16(fmt.data() + 24);
            }
            layout.emplace();
            layout->shape.channelCount = littleEndian16(fmt.data() + 2);
            layout->shape.sampleRate = static_cast<int>(littleEndian32(fmt.data() + 4));
            blockAlign = littleEndian16(fmt.data() + 12);
            layout->bitsPerSample = littleEndian16(fmt.data() + 14);
            layout->floatingPoint = tag == 3;
            sound = tag == 1 || tag == 3;
            haveFormat = true;
            return sound;
        }
        if (isId(chunk, "data")) {
            sound = sound && haveFormat;
            if (layout) {
                layout->dataOffset = chunk.offset;
                dataBytes = chunk.size;
            }
            return false;
        }
        return true;
    });
    if (walk == Walk::GaveUp) {
        refusal = "cannot open: no data chunk within the first " + std::to_string(kMaxChunks)
            + " chunks";
        return std::nullopt;
    }
    if (walk == Walk::NotRiff || !sound || !layout || layout->dataOffset == 0)
        return std::nullopt;
    WavLayout& found = *layout;
    const int bits = found.bitsPerSample;
    const bool bitsKnown = found.floatingPoint
        ? (bits == 32 || bits == 64)
        : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const int channels = found.shape.channelCount;
    // A size of 0 or of 4 GiB marks a file written as a stream, whose end FFmpeg finds its own
    // way; so does a data chunk that runs past the end of a file cut short.
    if (!bitsKnown || channels < 1 || channels > 2 || found.shape.sampleRate < kMinSampleRate
        || found.shape.sampleRate > kMaxSampleRate || blockAlign != bits / 8 * channels
        || dataBytes == 0 || dataBytes == 0xffffffffLL
        || found.dataOffset + dataBytes > file.size())
        return std::nullopt;
    found.shape.lengthFrames = dataBytes / blockAlign;
    if (found.shape.lengthFrames == 0)
        return std::nullopt;
    if (bits == 16 && !found.floatingPoint) {
        std::vector<std::uint8_t> head(
            static_cast<std::size_t>(std::min<std::int64_t>(kCompressedLookBytes, dataBytes)));
        head.resize(file.readAt(found.dataOffset, head));
        if (looksCompressed(head))
            return std::nullopt;
    }
    return layout;
}

std::unique_ptr<Source> openWavSource(SourceFile file, const WavLayout& layout)
{
    return std::make_unique<WavSource>(std::move(file), layout);
}

FileTags readWavTags(const SourceFile& file)
{
    FileTags tags;
    forEachChunk(file, [&](const Chunk& chunk) {
        if (!isId(chunk, "LIST") || chunk.size < 4 || chunk.size > 1024 * 1024)
            return true;
        std::vector<std::uint8_t> list(static_cast<std::size_t>(chunk.size));
        list.resize(file.readAt(chunk.offset, list));
        if (list.size() < 4 || std::memcmp(list.data(), "INFO", 4) != 0)
            return true;
        std::size_t at = 4;
        while (at + 8 <= list.size()) {
            const std::size_t size = littleEndian32(list.data() + at + 4);
            const std::size_t start = at + 8;
            if (size > list.size() - start)
                break;
            const std::string_view text(reinterpret_cast<const char*>(list.data() + start), size);
            if (std::memcmp(list.data() + at, "INAM", 4) == 0)
                tags.title = tagText(text);
            else if (std::memcmp(list.data() + at, "IART", 4) == 0)
                tags.artist = tagText(text);
            else if (std::memcmp(list.data() + at, "IPRD", 4) == 0)
                tags.album = tagText(text);
            at = start + size + (size & 1);
        }
        return true;
    });
    return tags;
}

} // namespace audio
