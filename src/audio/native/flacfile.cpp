#include "audio/native/flacfile.h"

#include "audio/tagtext.h"

#include <FLAC/stream_decoder.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace audio {

namespace {

    constexpr int kMinSampleRate = 1000;
    constexpr int kMaxSampleRate = 768000;
    constexpr std::uint32_t kMaxCommentBytes = 1024 * 1024;

    std::uint32_t bigEndian24(const std::uint8_t* bytes)
    {
        return (std::uint32_t { bytes[0] } << 16) | (std::uint32_t { bytes[1] } << 8) | bytes[2];
    }

    class FlacSource final : public Source {
    public:
        FlacSource(SourceFile file, const SourceShape& shape)
            : m_file(std::move(file))
            , m_shape(shape)
        {
        }

        ~FlacSource() override
        {
            if (m_decoder) {
                FLAC__stream_decoder_finish(m_decoder);
                FLAC__stream_decoder_delete(m_decoder);
            }
        }

        FlacSource(const FlacSource&) = delete;
        FlacSource& operator=(const FlacSource&) = delete;

        bool start()
        {
            m_decoder = FLAC__stream_decoder_new();
            if (!m_decoder)
                return false;
            // The decoder reads the descriptor through a stream of its own, which it closes.
            const int fd = ::dup(m_file.descriptor());
            std::FILE* stream = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
            if (!stream) {
                if (fd >= 0)
                    ::close(fd);
                return false;
            }
            if (FLAC__stream_decoder_init_FILE(
                    m_decoder, stream, &FlacSource::write, nullptr, &FlacSource::error, this)
                != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
                std::fclose(stream);
                return false;
            }
            return FLAC__stream_decoder_process_until_end_of_metadata(m_decoder) != 0;
        }

        int channels() const override { return m_shape.channelCount; }

        bool read(std::vector<float>& out) override
        {
            // The stated length is what plays, and all that plays: a damaged file may decode on
            // far past it (a hundred times as long), which the stream's length, its position and
            // the end of the track would not show.
            const std::int64_t left = m_shape.lengthFrames - m_position;
            if (left <= 0)
                return false;
            // A frame that fails its checks yields nothing; the decoder goes on with the next.
            while (m_decoded.empty()) {
                const auto state = FLAC__stream_decoder_get_state(m_decoder);
                if (state == FLAC__STREAM_DECODER_END_OF_STREAM
                    || state == FLAC__STREAM_DECODER_ABORTED
                    || state == FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR
                    || !FLAC__stream_decoder_process_single(m_decoder))
                    return false;
            }
            const auto channels = static_cast<std::int64_t>(m_shape.channelCount);
            const std::int64_t frames
                = std::min(static_cast<std::int64_t>(m_decoded.size()) / channels, left);
            out.insert(out.end(), m_decoded.begin(), m_decoded.begin() + frames * channels);
            m_decoded.clear();
            m_position += frames;
            return true;
        }

        bool seek(std::int64_t frame) override
        {
            // The start is reached by reading the file from its beginning: in a file with a
            // spliced tail the tail's frames may carry the same sample numbers as the first ones,
            // and a search by number could land there.
            if (frame >= m_shape.lengthFrames)
                return false;
            if (frame == 0)
                return rewind();
            // The search decodes the frame that holds the target, from the target on.
            m_decoded.clear();
            m_position = frame;
            if (FLAC__stream_decoder_seek_absolute(m_decoder, static_cast<FLAC__uint64>(frame)))
                return true;
            // A file whose frames the search cannot find is read from its start up to the frame.
            return rewind() && skipTo(frame);
        }

    private:
        bool rewind()
        {
            m_decoded.clear();
            m_position = 0;
            FLAC__stream_decoder_flush(m_decoder);
            return FLAC__stream_decoder_reset(m_decoder)
                && FLAC__stream_decoder_process_until_end_of_metadata(m_decoder);
        }

        // Decodes and drops what comes before frame; the rest of the frame that holds it stays
        // for read().
        bool skipTo(std::int64_t frame)
        {
            m_discard = frame;
            while (m_discard > 0
                && FLAC__stream_decoder_get_state(m_decoder)
                    != FLAC__STREAM_DECODER_END_OF_STREAM) {
                m_decoded.clear();
                if (!FLAC__stream_decoder_process_single(m_decoder))
                    break;
            }
            m_discard = 0;
            m_position = frame;
            return true;
        }

        static FLAC__StreamDecoderWriteStatus write(const FLAC__StreamDecoder*,
            const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* context)
        {
            auto& self = *static_cast<FlacSource*>(context);
            const unsigned channels = frame->header.channels;
            const unsigned blockSize = frame->header.blocksize;
            if (static_cast<int>(channels) != self.m_shape.channelCount)
                return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
            unsigned first = 0;
            if (self.m_discard > 0) {
                first = static_cast<unsigned>(std::min<std::int64_t>(self.m_discard, blockSize));
                self.m_discard -= first;
            }
            // FFmpeg's scale: the samples as the top bits of a 16- or 32-bit integer, over its
            // range, which for up to 24 bits is exact in a float.
            const unsigned bits = frame->header.bits_per_sample;
            const float scale = 1.0f / static_cast<float>(std::int64_t { 1 } << (bits - 1));
            std::vector<float>& out = self.m_decoded;
            const std::size_t before = out.size();
            out.resize(before + (blockSize - first) * channels);
            float* to = out.data() + before;
            for (unsigned i = first; i < blockSize; ++i) {
                for (unsigned c = 0; c < channels; ++c)
                    *to++ = static_cast<float>(buffer[c][i]) * scale;
            }
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }

        static void error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) { }

        SourceFile m_file;
        SourceShape m_shape;
        FLAC__StreamDecoder* m_decoder = nullptr;
        std::vector<float> m_decoded; // the latest frame, from write() for read()
        std::int64_t m_discard = 0;
        std::int64_t m_position = 0; // the frame that read() yields next
    };

    // Calls visit(type, offset, size) for each metadata block, until it returns false.
    template <typename Visit> void forEachBlock(const SourceFile& file, Visit visit)
    {
        std::int64_t at = 4;
        for (;;) {
            std::array<std::uint8_t, 4> header {};
            if (file.readAt(at, header) != header.size())
                return;
            const bool last = (header[0] & 0x80u) != 0;
            const std::uint32_t size = bigEndian24(header.data() + 1);
            if (!visit(header[0] & 0x7fu, at + 4, size) || last)
                return;
            at += 4 + size;
        }
    }

} // namespace

std::optional<SourceShape> readFlacShape(const SourceFile& file)
{
    std::array<std::uint8_t, 42> head {};
    if (file.readAt(0, head) != head.size() || std::memcmp(head.data(), "fLaC", 4) != 0
        || (head[4] & 0x7fu) != 0 || bigEndian24(head.data() + 5) != 34)
        return std::nullopt;
    const std::uint8_t* info = head.data() + 8;
    SourceShape shape;
    shape.sampleRate = static_cast<int>((info[10] << 12) | (info[11] << 4) | (info[12] >> 4));
    shape.channelCount = ((info[12] >> 1) & 7) + 1;
    const int bits = (((info[12] & 1) << 4) | (info[13] >> 4)) + 1;
    shape.lengthFrames = (std::int64_t { info[13] & 0x0f } << 32)
        | (std::int64_t { info[14] } << 24) | (std::int64_t { info[15] } << 16)
        | (std::int64_t { info[16] } << 8) | info[17];
    if (shape.sampleRate < kMinSampleRate || shape.sampleRate > kMaxSampleRate
        || shape.channelCount > 2 || bits < 4 || bits > 24 || shape.lengthFrames == 0)
        return std::nullopt;
    return shape;
}

std::unique_ptr<Source> openFlacSource(SourceFile file, const SourceShape& shape)
{
    auto source = std::make_unique<FlacSource>(std::move(file), shape);
    if (!source->start())
        return nullptr;
    return source;
}

FileTags readFlacTags(const SourceFile& file)
{
    FileTags tags;
    forEachBlock(file, [&](unsigned type, std::int64_t offset, std::uint32_t size) {
        if (type != 4)
            return true;
        if (size > kMaxCommentBytes)
            return false;
        std::vector<std::uint8_t> block(size);
        block.resize(file.readAt(offset, block));
        std::size_t at = 0;
        const auto field = [&](std::string_view& text) {
            if (at + 4 > block.size())
                return false;
            const std::uint32_t length = littleEndian32(block.data() + at);
            at += 4;
            if (length > block.size() - at)
                return false;
            text = std::string_view(reinterpret_cast<const char*>(block.data() + at), length);
            at += length;
            return true;
        };
        std::string_view vendor;
        if (!field(vendor) || at + 4 > block.size())
            return false;
        const std::uint32_t count = littleEndian32(block.data() + at);
        at += 4;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string_view comment;
            if (!field(comment))
                break;
            const std::size_t equals = comment.find('=');
            if (equals == std::string_view::npos)
                continue;
            const std::string name(comment.substr(0, equals));
            const std::string_view value = comment.substr(equals + 1);
            std::string* target = ::strcasecmp(name.c_str(), "TITLE") == 0 ? &tags.title
                : ::strcasecmp(name.c_str(), "ARTIST") == 0                ? &tags.artist
                : ::strcasecmp(name.c_str(), "ALBUM") == 0                 ? &tags.album
                                                                           : nullptr;
            if (target && target->empty())
                *target = tagText(value);
        }
        return false;
    });
    return tags;
}

} // namespace audio
