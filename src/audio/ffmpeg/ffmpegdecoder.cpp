#include "audio/ffmpeg/ffmpegdecoder.h"

#include "audio/ffmpeg/mp3header.h"

#include <algorithm>
#include <array>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace audio {

namespace {

    // Decode errors in a row after which the rest of a file counts as undecodable.
    constexpr int kMaxErrorsInRow = 64;
    // Lossy decoders need a few frames before a seek target to rebuild their state (the MP3 bit
    // reservoir, the overlap of WMA's transform).
    constexpr std::int64_t kLossyPrerollFrames = 4608;
    // How much of a PCM file's samples FFmpeg may look at when it opens one. It checks 16-bit WAV
    // data for DTS or MP3 stored as PCM (DTS music CDs are ripped that way), and needs four of
    // their frames (2 KiB each for DTS) to recognise them.
    constexpr std::int64_t kPcmAnalysisBytes = 16 * 1024;

    std::int64_t toFrames(std::int64_t timestamp, AVRational timeBase, int rate)
    {
        return av_rescale_q(timestamp, timeBase, AVRational { 1, rate });
    }

    std::int64_t fromFrames(std::int64_t frames, AVRational timeBase, int rate)
    {
        return av_rescale_q(frames, AVRational { 1, rate }, timeBase);
    }

    bool isPcm(AVCodecID id)
    {
        // FFmpeg numbers its PCM formats from the first audio id up to the ADPCM ones.
        return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT;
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

    // FFmpeg's words for one of its error codes ("Invalid data found when processing input").
    std::string errorText(int code)
    {
        std::array<char, AV_ERROR_MAX_STRING_SIZE> text {};
        av_strerror(code, text.data(), text.size());
        return text.data();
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

    // The MP3 length stated in the file's first frame, read without touching the demuxer.
    std::optional<std::int64_t> mp3PlayedSamples(const std::string& url)
    {
        AVIOContext* io = nullptr;
        if (avio_open(&io, url.c_str(), AVIO_FLAG_READ) < 0)
            return std::nullopt;
        std::vector<std::uint8_t> head(64 * 1024);
        int got = avio_read(io, head.data(), static_cast<int>(head.size()));
        // An ID3v2 tag larger than the first read (cover art) hides the frame: read past it.
        const std::size_t tagSize
            = got > 0 ? id3v2TagSize(std::span(head).first(static_cast<std::size_t>(got))) : 0;
        if (tagSize > 0 && tagSize + 8192 > static_cast<std::size_t>(got)) {
            got = avio_seek(io, static_cast<std::int64_t>(tagSize), SEEK_SET) < 0
                ? -1
                : avio_read(io, head.data(), static_cast<int>(head.size()));
        }
        avio_closep(&io);
        if (got <= 0)
            return std::nullopt;
        const auto info = parseMp3LengthInfo(std::span(head).first(static_cast<std::size_t>(got)));
        if (!info)
            return std::nullopt;
        return info->playedSamples();
    }

} // namespace

std::unique_ptr<FfmpegDecoder> FfmpegDecoder::open(
    const std::string& utf8Path, int outputRate, std::string& reason)
{
    const auto fail = [&reason](std::string why) {
        reason = std::move(why);
        return nullptr;
    };
    if (utf8Path.empty())
        return fail("no file name given");
    if (outputRate <= 0)
        return fail("unusable output rate " + std::to_string(outputRate) + " Hz");
    std::unique_ptr<FfmpegDecoder> decoder(new FfmpegDecoder);
    decoder->m_outputRate = outputRate;
    // "file:" keeps the whole path a file name: a colon in it never selects another protocol.
    const std::string url = "file:" + utf8Path;
    int result = avformat_open_input(&decoder->m_format, url.c_str(), nullptr, nullptr);
    // The demuxer that the name's extension picks for content that no probe recognises (MP3 for
    // text named .mp3) rejects it as an invalid argument: it is the data that is invalid.
    if (result == AVERROR(EINVAL))
        result = AVERROR_INVALIDDATA;
    if (result < 0)
        return fail("cannot open: " + errorText(result));
    AVFormatContext* format = decoder->m_format;
    limitPcmAnalysis(*format);
    result = avformat_find_stream_info(format, nullptr);
    if (result < 0)
        return fail("cannot read the streams of the file: " + errorText(result));
    const AVCodec* codec = nullptr;
    decoder->m_streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (decoder->m_streamIndex < 0 || !codec)
        return fail(noAudioReason(*format, decoder->m_streamIndex));
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (static_cast<int>(i) != decoder->m_streamIndex)
            format->streams[i]->discard = AVDISCARD_ALL;
    }
    AVStream* stream = format->streams[decoder->m_streamIndex];
    decoder->m_codec = avcodec_alloc_context3(codec);
    if (!decoder->m_codec)
        return fail("out of memory");
    result = avcodec_parameters_to_context(decoder->m_codec, stream->codecpar);
    if (result >= 0)
        result = avcodec_open2(decoder->m_codec, codec, nullptr);
    if (result < 0)
        return fail(
            std::string("cannot start the ") + codec->name + " decoder: " + errorText(result));
    decoder->m_sourceRate = decoder->m_codec->sample_rate;
    decoder->m_sourceChannels = decoder->m_codec->ch_layout.nb_channels;
    if (decoder->m_sourceRate <= 0 || decoder->m_sourceChannels <= 0)
        return fail("the audio states no sample rate or no channels");
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec->id);
    decoder->m_lossy = !descriptor || (descriptor->props & AV_CODEC_PROP_LOSSLESS) == 0;

    const int rate = decoder->m_sourceRate;
    if (stream->start_time != AV_NOPTS_VALUE)
        decoder->m_startOffsetFrames = toFrames(stream->start_time, stream->time_base, rate);
    std::optional<std::int64_t> length;
    if (codec->id == AV_CODEC_ID_MP3)
        length = mp3PlayedSamples(url);
    if (!length && stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        length = toFrames(stream->duration, stream->time_base, rate);
    if (!length && format->duration != AV_NOPTS_VALUE && format->duration > 0)
        length = toFrames(format->duration, AV_TIME_BASE_Q, rate);
    decoder->m_lengthFrames = length.value_or(0);

    decoder->m_frame = av_frame_alloc();
    decoder->m_packet = av_packet_alloc();
    if (!decoder->m_frame || !decoder->m_packet)
        return fail("out of memory");
    decoder->m_coarseTimestamps
        = stream->time_base.num > 0 && av_cmp_q(stream->time_base, AVRational { 1, rate }) > 0;
    decoder->m_nextFrame = 0;
    decoder->m_firstFrame = true;
    if (!decoder->decodeNext(decoder->m_firstPiece) || decoder->m_firstPiece.empty()) {
        // Frames that came out but could not be resampled tell more than the end of the data.
        if (decoder->m_lastResamplerError < 0)
            return fail("cannot set up the resampler: " + errorText(decoder->m_lastResamplerError));
        if (decoder->m_lastDecodeError < 0)
            return fail("cannot decode the audio: " + errorText(decoder->m_lastDecodeError));
        return fail("the file holds no audio");
    }
    return decoder;
}

FfmpegDecoder::~FfmpegDecoder()
{
    swr_free(&m_resampler);
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
}

void FfmpegDecoder::seek(std::int64_t sourceFrame)
{
    m_firstPiece.clear();
    m_discardBefore = std::max<std::int64_t>(0, sourceFrame);
    m_draining = false;
    m_ended = false;
    m_errorsInRow = 0;
    AVStream* stream = m_format->streams[m_streamIndex];
    const std::int64_t preroll = m_lossy ? kLossyPrerollFrames : 0;
    const std::int64_t from = std::max<std::int64_t>(0, m_discardBefore - preroll);
    const std::int64_t timestamp
        = fromFrames(from + m_startOffsetFrames, stream->time_base, m_sourceRate);
    avcodec_flush_buffers(m_codec);
    swr_free(&m_resampler);
    if (av_seek_frame(m_format, m_streamIndex, timestamp, AVSEEK_FLAG_BACKWARD) >= 0) {
        m_nextFrame = from == 0 ? 0 : -1;
        return;
    }
    // A file that cannot seek is decoded again from its start up to the target.
    if (avformat_seek_file(m_format, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE) >= 0) {
        m_nextFrame = 0;
        return;
    }
    m_ended = true;
}

bool FfmpegDecoder::decodeNext(std::vector<float>& out)
{
    if (!m_firstPiece.empty()) {
        out.insert(out.end(), m_firstPiece.begin(), m_firstPiece.end());
        m_firstPiece.clear();
        return true;
    }
    const std::size_t before = out.size();
    while (out.size() == before && !m_ended)
        step(out);
    return out.size() > before || !m_ended;
}

// One step of the decode loop: a frame out, or a packet in.
void FfmpegDecoder::step(std::vector<float>& out)
{
    const int received = avcodec_receive_frame(m_codec, m_frame);
    if (received == 0) {
        m_errorsInRow = 0;
        convertFrame(*m_frame, out);
        av_frame_unref(m_frame);
        return;
    }
    // The end of the data, a decoder that wants input after it was told that none comes, or a
    // run of errors: what is still in the resampler is the last of the stream.
    const bool failed = received != AVERROR(EAGAIN) && received != AVERROR_EOF;
    if (failed)
        m_lastDecodeError = received;
    const bool tooManyErrors = failed && ++m_errorsInRow > kMaxErrorsInRow;
    if (received == AVERROR_EOF || tooManyErrors || (received == AVERROR(EAGAIN) && m_draining)) {
        flushResampler(out);
        m_ended = true;
        return;
    }
    if (received != AVERROR(EAGAIN))
        return;
    if (av_read_frame(m_format, m_packet) < 0) {
        m_draining = true;
        avcodec_send_packet(m_codec, nullptr);
        return;
    }
    if (m_packet->stream_index == m_streamIndex) {
        const int sent = avcodec_send_packet(m_codec, m_packet);
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            m_lastDecodeError = sent;
            ++m_errorsInRow;
        }
    }
    av_packet_unref(m_packet);
}

int FfmpegDecoder::setUpResampler()
{
    swr_free(&m_resampler);
    AVChannelLayout inLayout {};
    if (m_frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&inLayout, m_frame->ch_layout.nb_channels);
    } else if (const int copied = av_channel_layout_copy(&inLayout, &m_frame->ch_layout);
               copied < 0) {
        return copied;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    const int made = swr_alloc_set_opts2(&m_resampler, &stereo, AV_SAMPLE_FMT_FLT, m_outputRate,
        &inLayout, static_cast<AVSampleFormat>(m_frame->format), m_frame->sample_rate, 0, nullptr);
    const int channels = inLayout.nb_channels;
    av_channel_layout_uninit(&inLayout);
    if (made < 0)
        return made;
    // Left to itself the resampler would work in the source's integer format, which it does
    // without the vector code of its float path (three times slower).
    av_opt_set_sample_fmt(m_resampler, "internal_sample_fmt", AV_SAMPLE_FMT_FLTP, 0);
    if (channels == 1) {
        // Mono plays at full level on both sides.
        const std::array<double, 2> both { 1.0, 1.0 };
        swr_set_matrix(m_resampler, both.data(), 1);
    }
    const int ready = swr_init(m_resampler);
    if (ready < 0) {
        // Not left half made: the next frame tries again rather than convert with it.
        swr_free(&m_resampler);
        return ready;
    }
    return 0;
}

std::int64_t FfmpegDecoder::ptsToFrames(std::int64_t pts) const
{
    return toFrames(pts, m_format->streams[m_streamIndex]->time_base, m_sourceRate);
}

void FfmpegDecoder::convertFrame(const AVFrame& frame, std::vector<float>& out)
{
    const std::int64_t count = frame.nb_samples;
    const std::int64_t pts = frame.best_effort_timestamp;
    std::int64_t start = m_nextFrame;
    if (m_firstFrame) {
        // The first frame that comes out holds sample 0, and the timestamps of later frames count
        // from it. WMA's first frame comes from its third packet, so its timestamp is the origin;
        // MP3's first frame keeps the timestamp of its packet although the decoder has dropped
        // the encoder delay from it, and the stream's start time says where that sample lies.
        m_firstFrame = false;
        if (pts != AV_NOPTS_VALUE)
            m_startOffsetFrames = std::max(m_startOffsetFrames, ptsToFrames(pts));
    } else if (start < 0) {
        start = pts == AV_NOPTS_VALUE ? m_discardBefore : ptsToFrames(pts) - m_startOffsetFrames;
        if (m_coarseTimestamps && count > 0) {
            // Timestamps in milliseconds (ASF) miss the sample by up to 44 frames; the frames of
            // such a decoder lie on a grid of their own size from the first one.
            const std::int64_t snapped = (start + count / 2) / count * count;
            if (std::abs(snapped - start) < m_sourceRate / 500)
                start = snapped;
        }
    }
    m_nextFrame = start + count;
    if (start + count <= m_discardBefore || count <= 0)
        return;
    const std::int64_t skip = std::max<std::int64_t>(0, m_discardBefore - start);
    if (!m_resampler) {
        if (const int failed = setUpResampler(); failed < 0) {
            m_lastResamplerError = failed;
            return;
        }
    }

    std::array<const std::uint8_t*, AV_NUM_DATA_POINTERS> in {};
    const int bytesPerSample = av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame.format));
    const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame.format)) != 0;
    const int channels = frame.ch_layout.nb_channels;
    const std::size_t skipBytes
        = static_cast<std::size_t>(skip * bytesPerSample * (planar ? 1 : channels));
    const int planes = planar ? std::min(channels, AV_NUM_DATA_POINTERS) : 1;
    for (int i = 0; i < planes; ++i)
        in[static_cast<std::size_t>(i)] = frame.extended_data[i] + skipBytes;

    const int inCount = static_cast<int>(count - skip);
    const int room = swr_get_out_samples(m_resampler, inCount);
    if (room <= 0)
        return;
    const std::size_t before = out.size();
    out.resize(before + static_cast<std::size_t>(room) * 2);
    auto* target = reinterpret_cast<std::uint8_t*>(out.data() + before);
    const int made = swr_convert(m_resampler, &target, room, in.data(), inCount);
    out.resize(before + static_cast<std::size_t>(std::max(made, 0)) * 2);
}

void FfmpegDecoder::flushResampler(std::vector<float>& out)
{
    if (!m_resampler)
        return;
    const int room = swr_get_out_samples(m_resampler, 0);
    if (room > 0) {
        const std::size_t before = out.size();
        out.resize(before + static_cast<std::size_t>(room) * 2);
        auto* target = reinterpret_cast<std::uint8_t*>(out.data() + before);
        const int made = swr_convert(m_resampler, &target, room, nullptr, 0);
        out.resize(before + static_cast<std::size_t>(std::max(made, 0)) * 2);
    }
    swr_free(&m_resampler);
}

} // namespace audio
