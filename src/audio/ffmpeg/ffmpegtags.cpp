/*
 * Reads a file's title, artist and album from its container without decoding. openContainer opens
 * the file, a unique_ptr with FormatCloser closes it on every return path, and each key is looked
 * up first in the container's metadata, then in the metadata of the first audio stream.
 */
#include "audio/ffmpeg/ffmpegtags.h"

#include "audio/ffmpeg/ffmpegmeasure.h"
#include "audio/tagtext.h"

#include <memory>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace audio {

namespace {

    struct FormatCloser {
        void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
    };

    std::string tagOf(const AVDictionary* container, const AVDictionary* stream, const char* key)
    {
        // Without AV_DICT_MATCH_CASE, keys match without regard to case ("TITLE", "Title").
        for (const AVDictionary* dictionary : { container, stream }) {
            const AVDictionaryEntry* entry = av_dict_get(dictionary, key, nullptr, 0);
            if (entry && entry->value) {
                std::string value = tagText(entry->value);
                // A value that tagText turns into empty text falls through to the stream's
                // dictionary, so an empty container tag does not hide a stream tag.
                if (!value.empty())
                    return value;
            }
        }
        // Empty when neither dictionary has usable text, including when both are null.
        return {};
    }

    const AVDictionary* audioStreamTags(const AVFormatContext& format)
    {
        for (unsigned i = 0; i < format.nb_streams; ++i) {
            const AVStream* stream = format.streams[i];
            // The first audio stream in stream order wins, and a stream without codec parameters
            // is passed over.
            if (stream->codecpar && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                return stream->metadata;
        }
        return nullptr;
    }

} // namespace

std::optional<FileTags> readFileTags(const std::string& utf8Path)
{
    if (utf8Path.empty())
        return std::nullopt;
    AVFormatContext* opened = nullptr;
    std::string reason;
    if (!openContainer(opened, utf8Path, reason))
        return std::nullopt;
    // Taken over only after a successful open, since on failure the context stays null.
    const std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
    const AVDictionary* stream = audioStreamTags(*format);
    return FileTags { tagOf(format->metadata, stream, "title"),
        tagOf(format->metadata, stream, "artist"), tagOf(format->metadata, stream, "album") };
}

} // namespace audio
