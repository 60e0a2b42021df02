#include "audio/ffmpeg/ffmpegmeasure.h"

#include "audio/mp3header.h"
#include "audio/regularfile.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace audio {

namespace {

    // How much of a PCM file's samples FFmpeg may look at when it opens one. It checks 16-bit WAV
    // data for DTS or MP3 stored as PCM (DTS music CDs are ripped that way), and needs four of
    // their frames (2 KiB each for DTS) to recognise them.
    constexpr std::int64_t kPcmAnalysisBytes = 16 * 1024;
    // A WMA file longer than this has only its last packets read: reading every packet of a
    // four-minute file takes 5 ms, a seek near its end 0.1 ms.
    constexpr std::int64_t kWmaFullScanMs = 10000;
    // How far before the stated end the packets are read; the seek lands on a packet before it.
    constexpr std::int64_t kWmaTailMs = 2000;
    // Enough of an MP3 file's first frame for its Xing or VBRI header, whatever the bitrate.
    constexpr std::size_t kMp3HeaderFrameBytes = 4096;
    // How far past its header a file's first packet of audio may lie; FFmpeg's MP3 parser would
    // read gigabytes of zeros for one. It takes some 10 ms to read this from the page cache.
    constexpr std::int64_t kFirstPacketSearchBytes = 1024 * 1024;

    // FFmpeg asks before each read whether to stop.
    int stopPastLimit(void* opaque)
    {
        const auto& limit = *static_cast<const ReadLimit*>(opaque);
        return limit.format && limit.format->pb && avio_tell(limit.format->pb) > limit.endOffset
            ? 1
            : 0;
    }

    bool isPcm(AVCodecID id)
    {
        // FFmpeg numbers its PCM formats from the first audio id up to the ADPCM ones.
        return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT;
    }

    // The shapes that real audio files have. A header outside them is damage, and taken at its
    // word it costs dearly: at 1 Hz the resampler turns the first 4000 samples into more than an
    // hour of output before the file opens, seconds of the GUI thread's time.
    constexpr int kMinSampleRate = 1000;
    constexpr int kMaxSampleRate = 768000;
    constexpr int kMaxChannels = 8;

    // False, with reason saying what is wrong, for a rate or channel count outside those shapes.
    bool plausibleShape(int sampleRate, int channelCount, std::string& reason)
    {
        if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) {
            reason = "the file states an impossible sample rate: " + std::to_string(sampleRate)
                + " Hz";
            return false;
        }
        if (channelCount < 1 || channelCount > kMaxChannels) {
            reason = "the file states an impossible channel count: " + std::to_string(channelCount);
            return false;
        }
        return true;
    }

    // Checks what the header of a file with one stream states before anything else reads the
    // file, since FFmpeg's analysis would already decode with those values. Rate and channels
    // of 0 mean "not stated" except for PCM, whose header must state them; the block size of PCM
    // is one frame, and the demuxer reads and hands out packets in whole blocks.
    bool plausibleHeader(const AVFormatContext& format, std::string& reason)
    {
        if (format.nb_streams != 1)
            return true;
        const AVCodecParameters& params = *format.streams[0]->codecpar;
        if (params.codec_type != AVMEDIA_TYPE_AUDIO)
            return true;
        const int channels = params.ch_layout.nb_channels;
        if (!isPcm(params.codec_id)) {
            return (params.sample_rate == 0 && channels == 0)
                || plausibleShape(params.sample_rate == 0 ? kMinSampleRate : params.sample_rate,
                    channels == 0 ? 1 : channels, reason);
        }
        if (!plausibleShape(params.sample_rate, channels, reason))
            return false;
        const int frameBytes = av_get_bits_per_sample(params.codec_id) / 8 * channels;
        if (frameBytes > 0 && params.block_align != frameBytes) {
            reason
                = "the file states an impossible block size: " + std::to_string(params.block_align)
                + " bytes for frames of " + std::to_string(frameBytes);
            return false;
        }
        return true;
    }

    // A PCM file's header states its format and length, yet FFmpeg's analysis would read 50
    // packets (200 KiB of a WAV file) looking for timestamps and probe 16-bit WAV data for
    // compressed audio at every doubling up to 128 KiB, running every format's probe each time:
    // 6 ms a file, where a playlist opens thousands. FFmpeg reads the limit when it analyses, so
    // it is set once the header has shown PCM.
    void limitPcmAnalysis(AVFormatContext& format)
    {
        if (format.nb_streams != 1)
            return;
        const AVCodecParameters& params = *format.streams[0]->codecpar;
        if (isPcm(params.codec_id) && params.sample_rate > 0 && params.ch_layout.nb_channels > 0)
            format.probesize = kPcmAnalysisBytes;
    }

    // Why no stream of the file could be decoded, from av_find_best_stream's error.
    std::string noAudioReason(const AVFormatContext& format, int code)
    {
        if (code != AVERROR_DECODER_NOT_FOUND)
            return "no audio stream in the file";
        // There is audio, but in an encoding that this FFmpeg cannot decode: name it.
        for (unsigned i = 0; i < format.nb_streams; ++i) {
            const AVCodecParameters& params = *format.streams[i]->codecpar;
            if (params.codec_type == AVMEDIA_TYPE_AUDIO) {
                const AVCodecID id = params.codec_id;
                return std::string("no decoder for its audio encoding (")
                    + (id == AV_CODEC_ID_NONE ? "unknown" : avcodec_get_name(id)) + ")";
            }
        }
        return "no decoder for its audio encoding";
    }

    struct FormatCloser {
        void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
    };
    struct PacketFreer {
        void operator()(AVPacket* packet) const { av_packet_free(&packet); }
    };
    struct IoCloser {
        void operator()(AVIOContext* io) const { avio_closep(&io); }
    };

    // Whether FFmpeg must analyse the file (read and decode its first packets) before its header
    // says which audio it holds and how it is shaped. The header of the kinds that the player
    // opens says it all, except for 16-bit PCM in WAV, which may turn out to be DTS or MP3.
    bool needsAnalysis(const AVFormatContext& format)
    {
        if (format.nb_streams != 1 || (format.ctx_flags & AVFMTCTX_NOHEADER) != 0)
            return true;
        const AVCodecID id = format.streams[0]->codecpar->codec_id;
        return id == AV_CODEC_ID_NONE || id == AV_CODEC_ID_PCM_S16LE;
    }

    // The one stream of a file that needs no analysis, as findAudioStream() would pick it once
    // FFmpeg had analysed the file (av_find_best_stream passes over audio whose rate is not yet
    // known, which is so before the analysis for FLAC and MP3).
    int onlyStream(const AVFormatContext& format, const AVCodec*& codec, std::string& reason)
    {
        const AVCodecParameters& params = *format.streams[0]->codecpar;
        codec = params.codec_type == AVMEDIA_TYPE_AUDIO ? avcodec_find_decoder(params.codec_id)
                                                        : nullptr;
        if (codec)
            return 0;
        reason = noAudioReason(format,
            params.codec_type == AVMEDIA_TYPE_AUDIO ? AVERROR_DECODER_NOT_FOUND
                                                    : AVERROR_STREAM_NOT_FOUND);
        return -1;
    }

    // The file's bytes through a reader of their own: the MP3 demuxer leaves its reader working
    // out a checksum of everything read after a frame without a Xing header, which would take
    // half the time of a frame walk.
    Mp3ReadAt readerOf(AVIOContext& io)
    {
        return [&io](std::int64_t offset, std::span<std::uint8_t> out) -> std::size_t {
            if (avio_seek(&io, offset, SEEK_SET) < 0)
                return 0;
            const int got = avio_read(&io, out.data(), static_cast<int>(out.size()));
            return got > 0 ? static_cast<std::size_t>(got) : 0;
        };
    }

    // Sample rate and channels from a FLAC file's STREAMINFO block, which the demuxer hands over
    // as the codec's extra data; FFmpeg fills in the codec's own fields only when it analyses.
    bool readStreamInfo(const AVCodecParameters& params, MeasuredFile& measured)
    {
        if (params.extradata_size < 34)
            return false;
        const std::uint8_t* info = params.extradata;
        measured.sampleRate = (info[10] << 12) | (info[11] << 4) | (info[12] >> 4);
        measured.channelCount = ((info[12] >> 1) & 7) + 1;
        return measured.sampleRate > 0;
    }

    // The samples that FFmpeg plays from an MP3 file, and its rate and channels: what a header
    // frame states, or else the frames counted. std::nullopt when no layer III frame lies where
    // FFmpeg starts (the file is MPEG audio of another layer, which FFmpeg finds out only by
    // analysing it).
    std::optional<std::int64_t> mp3Samples(
        const std::string& url, bool ownContainer, MeasuredFile& measured)
    {
        AVIOContext* opened = nullptr;
        if (avio_open(&opened, url.c_str(), AVIO_FLAG_READ) < 0)
            return std::nullopt;
        const std::unique_ptr<AVIOContext, IoCloser> io(opened);
        const Mp3ReadAt read = readerOf(*io);
        const std::int64_t fileBytes = avio_size(io.get());
        if (fileBytes <= 0)
            return std::nullopt;
        std::optional<Mp3HeaderFrame> header;
        std::int64_t audioStart = 0;
        bool cutShort = false; // the file ends before its header frame says
        if (ownContainer) {
            // The MP3 demuxer looks for a header frame right after the ID3v2 tags, nowhere else,
            // and starts at the frame after it.
            audioStart = id3v2TagsEnd(read);
            std::vector<std::uint8_t> head(kMp3HeaderFrameBytes);
            head.resize(read(audioStart, head));
            header = parseMp3HeaderFrame(head, fileBytes - audioStart);
            if (header) {
                cutShort = fileBytes - audioStart < header->byteCountOfFile;
                audioStart += header->byteCount;
            }
        }
        const std::int64_t first = findFirstMp3Frame(read, audioStart, fileBytes);
        std::array<std::uint8_t, 4> word {};
        if (read(first, word) != word.size())
            return std::nullopt;
        const auto frame = parseMp3FrameHeader((std::uint32_t { word[0] } << 24)
            | (std::uint32_t { word[1] } << 16) | (std::uint32_t { word[2] } << 8) | word[3]);
        if (!frame)
            return std::nullopt;
        measured.sampleRate = frame->sampleRate;
        measured.channelCount = frame->channelCount;
        if (header && header->frameCount > 0 && !cutShort)
            return header->playedOf(header->frameCount * header->samplesPerFrame);
        const std::int64_t decoded = countMp3Samples(read, first, fileBytes);
        return header ? header->playedOf(decoded) : decoded;
    }

    // Samples per frame of FFmpeg's WMA decoder (versions 1 and 2), which it derives from the
    // rate alone.
    int wmaFrameSamples(int sampleRate, int version)
    {
        if (sampleRate <= 16000)
            return 512;
        if (sampleRate <= 22050 || (sampleRate <= 32000 && version == 1))
            return 1024;
        return 2048;
    }

    // The samples that FFmpeg's WMA decoder plays. The packets' timestamps, in milliseconds, give
    // the number of frames that were encoded, of which the decoder yields all but one (as found
    // on files of both versions at 8000 to 48000 Hz, whole and cut short). The header's duration
    // says the same to the millisecond, but only the packets say how much of the file is there.
    std::optional<std::int64_t> wmaSamples(AVFormatContext& format, int streamIndex,
        const AVPacket& first, int sampleRate, int version)
    {
        const AVStream& stream = *format.streams[streamIndex];
        const std::int64_t start = first.pts;
        if (start == AV_NOPTS_VALUE || stream.time_base.num <= 0)
            return std::nullopt;
        std::int64_t end = start + first.duration;
        const AVRational millisecond { 1, 1000 };
        const std::int64_t statedMs = stream.duration == AV_NOPTS_VALUE
            ? 0
            : av_rescale_q(stream.duration, stream.time_base, millisecond);
        if (statedMs > kWmaFullScanMs) {
            // A failed seek leaves the reading where it was, which only makes the scan longer.
            const std::int64_t target
                = start + av_rescale_q(statedMs - kWmaTailMs, millisecond, stream.time_base);
            av_seek_frame(&format, streamIndex, target, AVSEEK_FLAG_BACKWARD);
        }
        std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
        if (!packet)
            return std::nullopt;
        // The decoder refuses a packet shorter than a block: the last one of a file cut short.
        const int blockBytes = stream.codecpar->block_align;
        while (av_read_frame(&format, packet.get()) >= 0) {
            if (packet->stream_index == streamIndex && packet->pts != AV_NOPTS_VALUE
                && packet->size >= blockBytes)
                end = std::max(end, packet->pts + packet->duration);
            av_packet_unref(packet.get());
        }
        const int frameSamples = wmaFrameSamples(sampleRate, version);
        const std::int64_t encodedFrames
            = av_rescale_rnd(end - start, std::int64_t { stream.time_base.num } * sampleRate,
                std::int64_t { stream.time_base.den } * frameSamples, AV_ROUND_NEAR_INF);
        return std::max<std::int64_t>(0, encodedFrames - 1) * frameSamples;
    }

} // namespace

std::string ffmpegErrorText(int code)
{
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text {};
    av_strerror(code, text.data(), text.size());
    return text.data();
}

std::string fileUrl(const std::string& utf8Path) { return "file:" + utf8Path; }

bool openContainer(
    AVFormatContext*& format, const std::string& utf8Path, std::string& reason, ReadLimit* limit)
{
    format = nullptr;
    if (!isRegularFile(utf8Path, reason))
        return false;
    if (limit) {
        // The callback goes to the file's reader when the input opens, so it is set before.
        format = avformat_alloc_context();
        if (!format) {
            reason = "out of memory";
            return false;
        }
        limit->format = format;
        format->interrupt_callback = AVIOInterruptCB { &stopPastLimit, limit };
    }
    int result = avformat_open_input(&format, fileUrl(utf8Path).c_str(), nullptr, nullptr);
    // The demuxer that the name's extension picks for content that no probe recognises (MP3 for
    // text named .mp3) rejects it as an invalid argument: it is the data that is invalid.
    if (result == AVERROR(EINVAL))
        result = AVERROR_INVALIDDATA;
    if (result < 0) {
        reason = "cannot open: " + ffmpegErrorText(result);
        return false;
    }
    limitPcmAnalysis(*format);
    return true;
}

int findAudioStream(AVFormatContext& format, const AVCodec*& codec, std::string& reason)
{
    codec = nullptr;
    const int index = av_find_best_stream(&format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0 || !codec) {
        reason = noAudioReason(format, index);
        return -1;
    }
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        if (static_cast<int>(i) != index)
            format.streams[i]->discard = AVDISCARD_ALL;
    }
    return index;
}

std::optional<MeasuredFile> measureFile(const std::string& utf8Path, std::string& reason)
{
    if (utf8Path.empty()) {
        reason = "no file name given";
        return std::nullopt;
    }
    const std::string url = fileUrl(utf8Path);
    ReadLimit limit; // outlives the container
    AVFormatContext* opened = nullptr;
    if (!openContainer(opened, utf8Path, reason, &limit))
        return std::nullopt;
    const std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
    if (!plausibleHeader(*format, reason))
        return std::nullopt;
    bool analysed = false;
    const auto analyse = [&] {
        if (analysed)
            return true;
        analysed = true;
        const int result = avformat_find_stream_info(format.get(), nullptr);
        if (result < 0)
            reason = "cannot read the streams of the file: " + ffmpegErrorText(result);
        return result >= 0;
    };
    if (needsAnalysis(*format) && !analyse())
        return std::nullopt;
    const AVCodec* codec = nullptr;
    const int streamIndex
        = analysed ? findAudioStream(*format, codec, reason) : onlyStream(*format, codec, reason);
    if (streamIndex < 0)
        return std::nullopt;

    // The decoder opens only a file with audio in it; a packet of it is enough to know.
    const std::unique_ptr<AVPacket, PacketFreer> first(av_packet_alloc());
    if (!first) {
        reason = "out of memory";
        return std::nullopt;
    }
    limit.endOffset = avio_tell(format->pb) + kFirstPacketSearchBytes;
    const int firstRead = av_read_frame(format.get(), first.get());
    limit.endOffset = INT64_MAX;
    if (firstRead < 0) {
        reason = firstRead == AVERROR_EXIT ? "no audio within "
                + std::to_string(kFirstPacketSearchBytes / 1024) + " KiB of the file's header"
                                           : "the file holds no audio";
        return std::nullopt;
    }

    AVStream* stream = format->streams[streamIndex];
    const AVCodecParameters& params = *stream->codecpar;
    MeasuredFile measured;
    bool shapeRead = false; // rate and channels read from the file by the rules here
    std::optional<std::int64_t> length;
    const std::string container = format->iformat->name;
    switch (codec->id) {
    case AV_CODEC_ID_FLAC:
        shapeRead = readStreamInfo(params, measured);
        break;
    case AV_CODEC_ID_MP3:
        length = mp3Samples(url, container == "mp3", measured);
        shapeRead = length.has_value();
        break;
    case AV_CODEC_ID_WMAV1:
    case AV_CODEC_ID_WMAV2:
        if (container == "asf" && params.sample_rate > 0)
            length = wmaSamples(*format, streamIndex, *first, params.sample_rate,
                codec->id == AV_CODEC_ID_WMAV1 ? 1 : 2);
        break;
    default:
        break;
    }

    // Where the header has not said it (other kinds, MPEG audio that is not layer III after all,
    // a WAV file cut short), what FFmpeg's analysis finds, as the decoder sees it: the shape of
    // the first decoded audio and FFmpeg's estimate of the length.
    const bool stated = length || (stream->duration != AV_NOPTS_VALUE && stream->duration > 0);
    const bool shaped = shapeRead || (params.sample_rate > 0 && params.ch_layout.nb_channels > 0);
    if ((!stated || !shaped) && !analyse())
        return std::nullopt;
    if (!shapeRead) {
        measured.sampleRate = params.sample_rate;
        measured.channelCount = params.ch_layout.nb_channels;
    }
    if (measured.sampleRate <= 0 || measured.channelCount <= 0) {
        reason = "the audio states no sample rate or no channels";
        return std::nullopt;
    }
    if (!plausibleShape(measured.sampleRate, measured.channelCount, reason))
        return std::nullopt;
    const AVRational perFrame { 1, measured.sampleRate };
    if (!length && stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        length = av_rescale_q(stream->duration, stream->time_base, perFrame);
    if (!length && format->duration != AV_NOPTS_VALUE && format->duration > 0)
        length = av_rescale_q(format->duration, AV_TIME_BASE_Q, perFrame);
    measured.lengthFrames = length.value_or(0);
    return measured;
}

} // namespace audio
