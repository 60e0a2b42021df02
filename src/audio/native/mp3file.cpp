#include "audio/native/mp3file.h"

#include "audio/mp3header.h"
#include "audio/tagtext.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mpg123.h>
#include <mutex>
#include <vector>

namespace audio {

namespace {

    // Enough of the first frame for its Xing or VBRI header, whatever the bitrate.
    constexpr std::size_t kHeaderFrameBytes = 4096;
    // Frames that must follow one another from the start before the file counts as MP3 here;
    // fewer leave the decision to FFmpeg's probing.
    constexpr int kChainedFrames = 4;
    // Decoded before a seek target: as many as FFmpeg's back end decodes before one.
    constexpr off_t kPrerollFrames = 4608;

    Mp3ReadAt readerOf(const SourceFile& file)
    {
        return [&file](std::int64_t offset, std::span<std::uint8_t> out) {
            return file.readAt(offset, out);
        };
    }

    std::uint32_t wordAt(const SourceFile& file, std::int64_t offset)
    {
        std::array<std::uint8_t, 4> word {};
        if (file.readAt(offset, word) != word.size())
            return 0;
        return (std::uint32_t { word[0] } << 24) | (std::uint32_t { word[1] } << 16)
            | (std::uint32_t { word[2] } << 8) | word[3];
    }

    // Whether layer III frames of one stream follow one another from offset.
    bool framesChain(const SourceFile& file, std::int64_t offset)
    {
        const std::uint32_t first = wordAt(file, offset);
        if (!parseMp3FrameHeader(first))
            return false;
        // Sync, version, layer and rate stay the same from frame to frame.
        constexpr std::uint32_t kSameStream = 0xfffe0c00u;
        std::int64_t at = offset;
        for (int i = 0; i < kChainedFrames; ++i) {
            const std::uint32_t word = wordAt(file, at);
            const auto frame = parseMp3FrameHeader(word);
            if (!frame || (word & kSameStream) != (first & kSameStream))
                return false;
            at += frame->byteCount;
            if (at >= file.size())
                return true;
        }
        return true;
    }

    // Whether the frames chain from the first one after zero bytes (the padding that some
    // taggers leave after their tag without counting it in).
    bool framesAfterZeros(const SourceFile& file, std::int64_t offset)
    {
        const std::int64_t first = findFirstMp3Frame(readerOf(file), offset, file.size());
        if (first == offset || !framesChain(file, first))
            return false;
        std::vector<std::uint8_t> gap(static_cast<std::size_t>(first - offset));
        return file.readAt(offset, gap) == gap.size()
            && std::all_of(gap.begin(), gap.end(), [](std::uint8_t byte) { return byte == 0; });
    }

    void initialiseOnce()
    {
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
    }

    // The file as libmpg123 reads it: from a given offset on, as if that were its start.
    // A last frame cut short is decoded, as FFmpeg decodes it (and counts it, mp3header.h), with
    // zeros where its end is missing: libmpg123 would drop it. Past the end of the file the reader
    // yields zeros for as much as the largest frame holds.
    constexpr std::int64_t kLargestFrameBytes = 2881;

    struct Reader {
        const SourceFile* file = nullptr;
        std::int64_t base = 0;
        std::int64_t position = 0;
        bool padEnd = false;

        static mpg123_ssize_t read(void* handle, void* buffer, std::size_t count)
        {
            auto& self = *static_cast<Reader*>(handle);
            auto* bytes = static_cast<std::uint8_t*>(buffer);
            std::size_t got = self.file->readAt(self.base + self.position, std::span(bytes, count));
            const std::int64_t paddedSize = self.file->size() - self.base + kLargestFrameBytes;
            if (self.padEnd && got < count
                && self.position + static_cast<std::int64_t>(got) < paddedSize) {
                const auto zeros = static_cast<std::size_t>(
                    std::min<std::int64_t>(static_cast<std::int64_t>(count - got),
                        paddedSize - self.position - static_cast<std::int64_t>(got)));
                std::fill_n(bytes + got, zeros, std::uint8_t { 0 });
                got += zeros;
            }
            self.position += static_cast<std::int64_t>(got);
            return static_cast<mpg123_ssize_t>(got);
        }

        static off_t seek(void* handle, off_t offset, int whence)
        {
            auto& self = *static_cast<Reader*>(handle);
            const std::int64_t length = self.file->size() - self.base;
            const std::int64_t from = whence == SEEK_SET ? 0
                : whence == SEEK_CUR                     ? self.position
                                                         : length;
            const std::int64_t target = from + offset;
            if (target < 0) {
                errno = EINVAL;
                return -1;
            }
            self.position = target;
            return static_cast<off_t>(target);
        }
    };

    // A libmpg123 handle reading the file from an offset, always in stereo float at the rate given.
    struct Mpg123 {
        mpg123_handle* mh = nullptr;
        Reader reader;

        Mpg123() = default;
        Mpg123(const Mpg123&) = delete;
        Mpg123& operator=(const Mpg123&) = delete;
        ~Mpg123()
        {
            if (mh)
                mpg123_delete(mh);
        }

        // padEnd: for decoding (see Reader).
        bool open(const SourceFile& file, std::int64_t base, long flags, long rate, bool padEnd)
        {
            initialiseOnce();
            mh = mpg123_new(nullptr, nullptr);
            if (!mh)
                return false;
            reader = Reader { &file, base, 0, padEnd };
            mpg123_param(mh, MPG123_FLAGS, flags, 0.0);
            // Its search for the next frame past bytes that are no frame goes as far as the frame
            // count's (mp3header.h), so that both end the audio at the same place.
            mpg123_param(mh, MPG123_RESYNC_LIMIT, kMp3ResyncLimitBytes, 0.0);
            mpg123_format_none(mh);
            if (rate > 0)
                mpg123_format(mh, rate, MPG123_STEREO, MPG123_ENC_FLOAT_32);
            else
                mpg123_format_all(mh);
            return mpg123_replace_reader_handle(mh, &Reader::read, &Reader::seek, nullptr)
                == MPG123_OK
                && mpg123_open_handle(mh, &reader) == MPG123_OK;
        }
    };

    // The frames as FFmpeg plays them: the decoded samples less the delay that a LAME tag states,
    // up to the stated length. Where libmpg123 finds fewer frames than counted, the audio ends
    // there: nothing is made up to fill the stated length.
    class Mp3Source final : public Source {
    public:
        Mp3Source(SourceFile file, const Mp3Layout& layout)
            : m_file(std::move(file))
            , m_layout(layout)
        {
        }

        bool start()
        {
            // Its own gapless handling and header frame reading are left out: the layout already
            // says where the audio starts and what of it plays, in FFmpeg's terms.
            const long flags = MPG123_QUIET | MPG123_FORCE_STEREO | MPG123_FORCE_FLOAT
                | MPG123_IGNORE_INFOFRAME | MPG123_IGNORE_STREAMLENGTH | MPG123_NO_FRANKENSTEIN
                | MPG123_SKIP_ID3V2;
            if (!m_handle.open(
                    m_file, m_layout.firstFrameOffset, flags, m_layout.shape.sampleRate, true))
                return false;
            return seek(0);
        }

        int channels() const override { return 2; }

        bool read(std::vector<float>& out) override
        {
            const std::int64_t left = m_layout.shape.lengthFrames - m_position;
            if (left <= 0)
                return false;
            while (!m_framesEnded) {
                off_t number = 0;
                unsigned char* audio = nullptr;
                std::size_t bytes = 0;
                const int result = mpg123_decode_frame(m_handle.mh, &number, &audio, &bytes);
                if (result == MPG123_NEW_FORMAT)
                    continue;
                if (result != MPG123_OK) {
                    m_framesEnded = true;
                    break;
                }
                std::int64_t frames = static_cast<std::int64_t>(bytes / (2 * sizeof(float)));
                const auto* samples = reinterpret_cast<const float*>(audio);
                const std::int64_t skip = std::min(frames, m_skip);
                m_skip -= skip;
                samples += skip * 2;
                frames = std::min(frames - skip, left);
                if (frames <= 0)
                    continue;
                out.insert(out.end(), samples, samples + frames * 2);
                m_position += frames;
                return true;
            }
            return false;
        }

        bool seek(std::int64_t frame) override
        {
            m_position = std::min(frame, m_layout.shape.lengthFrames);
            m_skip = 0;
            m_framesEnded = false;
            const off_t target = static_cast<off_t>(m_layout.skippedAtStart + m_position);
            // Decoding starts a few frames early, which rebuilds the bit reservoir and the
            // overlap that the target's frame needs, and what comes before it is dropped.
            const off_t reached
                = mpg123_seek(m_handle.mh, std::max<off_t>(0, target - kPrerollFrames), SEEK_SET);
            if (reached < 0) {
                // Beyond the frames that there are.
                m_framesEnded = true;
                return false;
            }
            m_skip = std::max<std::int64_t>(0, target - reached);
            return true;
        }

    private:
        SourceFile m_file;
        Mp3Layout m_layout;
        Mpg123 m_handle;
        std::int64_t m_position = 0; // frames played, of the stated length
        std::int64_t m_skip = 0; // decoded frames still to drop before m_position
        bool m_framesEnded = false;
    };

} // namespace

std::optional<Mp3Layout> readMp3Layout(const SourceFile& file)
{
    const std::int64_t fileBytes = file.size();
    const Mp3ReadAt read = readerOf(file);
    std::int64_t audioStart = id3v2TagsEnd(read);
    if (!framesChain(file, audioStart) && !framesAfterZeros(file, audioStart))
        return std::nullopt;
    // The MP3 demuxer looks for a header frame right after the ID3v2 tags, nowhere else, and
    // starts at the frame after it (as ffmpegmeasure.cpp measures it).
    std::vector<std::uint8_t> head(kHeaderFrameBytes);
    head.resize(file.readAt(audioStart, head));
    const auto header = parseMp3HeaderFrame(head, fileBytes - audioStart);
    bool cutShort = false;
    if (header) {
        cutShort = fileBytes - audioStart < header->byteCountOfFile;
        audioStart += header->byteCount;
    }
    const std::int64_t first = findFirstMp3Frame(read, audioStart, fileBytes);
    const auto frame = parseMp3FrameHeader(wordAt(file, first));
    if (!frame)
        return std::nullopt;
    Mp3Layout layout;
    layout.firstFrameOffset = first;
    layout.shape.sampleRate = frame->sampleRate;
    layout.shape.channelCount = frame->channelCount;
    if (header && header->frameCount > 0 && !cutShort) {
        layout.shape.lengthFrames = header->playedOf(header->frameCount * header->samplesPerFrame);
    } else {
        const std::int64_t decoded = countMp3Samples(read, first, fileBytes);
        layout.shape.lengthFrames = header ? header->playedOf(decoded) : decoded;
    }
    layout.skippedAtStart = header ? header->skippedAtStart() : 0;
    if (layout.shape.lengthFrames <= 0)
        return std::nullopt;
    return layout;
}

std::unique_ptr<Source> openMp3Source(SourceFile file, const Mp3Layout& layout)
{
    auto source = std::make_unique<Mp3Source>(std::move(file), layout);
    if (!source->start())
        return nullptr;
    return source;
}

FileTags readMp3Tags(const SourceFile& file)
{
    FileTags tags;
    Mpg123 handle;
    if (!handle.open(file, 0, MPG123_QUIET, 0, false))
        return tags;
    // The ID3v2 tag is read on the way to the first frame, the ID3v1 tag at the opening.
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    mpg123_getformat(handle.mh, &rate, &channels, &encoding);
    mpg123_id3v1* v1 = nullptr;
    mpg123_id3v2* v2 = nullptr;
    if (mpg123_id3(handle.mh, &v1, &v2) != MPG123_OK)
        return tags;
    const auto text = [](const mpg123_string* field) {
        return field && field->p && field->fill > 0
            ? tagText(std::string_view(field->p, field->fill))
            : std::string();
    };
    const auto oldText = [](const char* field, std::size_t size) {
        return tagText(std::string_view(field, size));
    };
    if (v2) {
        tags.title = text(v2->title);
        tags.artist = text(v2->artist);
        tags.album = text(v2->album);
    }
    if (v1) {
        if (tags.title.empty())
            tags.title = oldText(v1->title, sizeof v1->title);
        if (tags.artist.empty())
            tags.artist = oldText(v1->artist, sizeof v1->artist);
        if (tags.album.empty())
            tags.album = oldText(v1->album, sizeof v1->album);
    }
    return tags;
}

} // namespace audio
