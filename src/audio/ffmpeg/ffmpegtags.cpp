#include "audio/ffmpeg/ffmpegtags.h"

#include "audio/ffmpeg/ffmpegmeasure.h"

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

    bool isContinuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

    // Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
    bool isValidUtf8(const std::string& text)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t size = text.size();
        std::size_t i = 0;
        while (i < size) {
            const unsigned char lead = bytes[i];
            std::size_t extra = 0;
            std::uint32_t code = 0;
            if (lead < 0x80U) {
                ++i;
                continue;
            } else if ((lead & 0xE0U) == 0xC0U) {
                extra = 1;
                code = lead & 0x1FU;
            } else if ((lead & 0xF0U) == 0xE0U) {
                extra = 2;
                code = lead & 0x0FU;
            } else if ((lead & 0xF8U) == 0xF0U) {
                extra = 3;
                code = lead & 0x07U;
            } else {
                return false;
            }
            if (size - i <= extra)
                return false;
            for (std::size_t k = 1; k <= extra; ++k) {
                if (!isContinuation(bytes[i + k]))
                    return false;
                code = (code << 6) | (bytes[i + k] & 0x3FU);
            }
            constexpr std::uint32_t kSmallest[] = { 0, 0x80, 0x800, 0x10000 };
            if (code < kSmallest[extra] || code > 0x10FFFFU || (code >= 0xD800U && code <= 0xDFFFU))
                return false;
            i += extra + 1;
        }
        return true;
    }

    // ID3v1 pads its fixed fields with blanks; other tags may carry them by mistake.
    std::string trimmed(const std::string& text)
    {
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        std::size_t start = 0;
        std::size_t end = text.size();
        while (start < end && blank(text[start]))
            ++start;
        while (end > start && blank(text[end - 1]))
            --end;
        return text.substr(start, end - start);
    }

    std::string tagOf(const AVDictionary* container, const AVDictionary* stream, const char* key)
    {
        // Without AV_DICT_MATCH_CASE, keys match without regard to case ("TITLE", "Title").
        for (const AVDictionary* dictionary : { container, stream }) {
            const AVDictionaryEntry* entry = av_dict_get(dictionary, key, nullptr, 0);
            if (entry && entry->value) {
                std::string value = trimmed(utf8OrLatin1(entry->value));
                if (!value.empty())
                    return value;
            }
        }
        return {};
    }

    const AVDictionary* audioStreamTags(const AVFormatContext& format)
    {
        for (unsigned i = 0; i < format.nb_streams; ++i) {
            const AVStream* stream = format.streams[i];
            if (stream->codecpar && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                return stream->metadata;
        }
        return nullptr;
    }

} // namespace

std::string utf8OrLatin1(const std::string& text)
{
    if (isValidUtf8(text))
        return text;
    std::string converted;
    converted.reserve(text.size() * 2);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80U) {
            converted.push_back(c);
        } else {
            converted.push_back(static_cast<char>(0xC0U | (byte >> 6)));
            converted.push_back(static_cast<char>(0x80U | (byte & 0x3FU)));
        }
    }
    return converted;
}

std::optional<FileTags> readFileTags(const std::string& utf8Path)
{
    if (utf8Path.empty())
        return std::nullopt;
    AVFormatContext* opened = nullptr;
    std::string reason;
    if (!openContainer(opened, utf8Path, reason))
        return std::nullopt;
    const std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
    const AVDictionary* stream = audioStreamTags(*format);
    return FileTags { tagOf(format->metadata, stream, "title"),
        tagOf(format->metadata, stream, "artist"), tagOf(format->metadata, stream, "album") };
}

} // namespace audio
