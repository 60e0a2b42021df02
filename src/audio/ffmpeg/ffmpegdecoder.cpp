#include "audio/ffmpeg/ffmpegdecoder.h"

#include "audio/ffmpeg/ffmpegmeasure.h"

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

    std::int64_t toFrames(std::int64_t timestamp, AVRational timeBase, int rate)
    {
        return av_rescale_q(timestamp, timeBase, AVRational { 1, rate });
    }

    std::int64_t fromFrames(std::int64_t frames, AVRational timeBase, int rate)
    {
        return av_rescale_q(frames, AVRational { 1, rate }, timeBase);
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
    // The length comes from the measure, which also turns away what would not open, and says
    // why the way the steps below would.
    const auto measured = measureFile(utf8Path, reason);
    if (!measured)
        return nullptr;
    std::unique_ptr<FfmpegDecoder> decoder(new FfmpegDecoder);
    decoder->m_path = utf8Path;
    decoder->m_outputRate = outputRate;
    decoder->m_lengthFrames = measured->lengthFrames;
    if (!decoder->openDecoding(reason))
        return nullptr;
    AVStream* stream = decoder->m_format->streams[decoder->m_streamIndex];
    const AVCodec* codec = decoder->m_codec->codec;
    decoder->m_sourceRate = decoder->m_codec->sample_rate;
    decoder->m_codecChannels = decoder->m_codec->ch_layout.nb_channels;
    if (decoder->m_sourceRate <= 0 || decoder->m_codecChannels <= 0)
        return fail("the audio states no sample rate or no channels");
    // The channels that the stream's byte lengths count are the measure's, so that its length
    // is the file's measured one. Where the frames change shape the two may see different frames
    // first: in a damaged MP3 the measure may start at a mono frame that FFmpeg's demuxer passes
    // over for the stereo ones after it. The count converts nothing: each frame is made stereo
    // by its own shape.
    decoder->m_sourceChannels = measured->channelCount;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec->id);
    decoder->m_lossy = !descriptor || (descriptor->props & AV_CODEC_PROP_LOSSLESS) == 0;

    const int rate = decoder->m_sourceRate;
    if (stream->start_time != AV_NOPTS_VALUE)
        decoder->m_startOffsetFrames = toFrames(stream->start_time, stream->time_base, rate);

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
            return fail(
                "cannot set up the resampler: " + ffmpegErrorText(decoder->m_lastResamplerError));
        if (decoder->m_lastDecodeError < 0)
            return fail("cannot decode the audio: " + ffmpegErrorText(decoder->m_lastDecodeError));
        return fail("the file holds no audio");
    }
    return decoder;
}

bool FfmpegDecoder::openDecoding(std::string& reason)
{
    if (!openContainer(m_format, m_path, reason))
        return false;
    int result = avformat_find_stream_info(m_format, nullptr);
    if (result < 0) {
        reason = "cannot read the streams of the file: " + ffmpegErrorText(result);
        return false;
    }
    const AVCodec* codec = nullptr;
    m_streamIndex = findAudioStream(*m_format, codec, reason);
    if (m_streamIndex < 0)
        return false;
    m_codec = avcodec_alloc_context3(codec);
    if (!m_codec) {
        reason = "out of memory";
        return false;
    }
    result = avcodec_parameters_to_context(m_codec, m_format->streams[m_streamIndex]->codecpar);
    if (result >= 0)
        result = avcodec_open2(m_codec, codec, nullptr);
    if (result < 0) {
        reason = std::string("cannot start the ") + codec->name
            + " decoder: " + ffmpegErrorText(result);
        return false;
    }
    return true;
}

void FfmpegDecoder::closeDecoding()
{
    m_pendingPacket = false;
    if (m_packet)
        av_packet_unref(m_packet);
    swr_free(&m_resampler);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
}

bool FfmpegDecoder::reopen()
{
    closeDecoding();
    std::string reason;
    // The same file, so the same shape; a file changed on disk since is not played as if it
    // were the one that was measured. Left closed when it fails, so that seek() knows.
    if (openDecoding(reason) && m_codec->sample_rate == m_sourceRate
        && m_codec->ch_layout.nb_channels == m_codecChannels)
        return true;
    closeDecoding();
    return false;
}

bool FfmpegDecoder::atFirstPacket()
{
    if (m_firstPacketPos < 0)
        return true; // nothing to compare with: the seek is taken at its word
    while (av_read_frame(m_format, m_packet) >= 0) {
        if (m_packet->stream_index == m_streamIndex) {
            if (m_packet->pos == m_firstPacketPos) {
                m_pendingPacket = true; // step() decodes it first
                return true;
            }
            break;
        }
        av_packet_unref(m_packet);
    }
    av_packet_unref(m_packet);
    return false;
}

FfmpegDecoder::~FfmpegDecoder()
{
    closeDecoding();
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
}

void FfmpegDecoder::seek(std::int64_t sourceFrame)
{
    m_firstPiece.clear();
    m_discardBefore = std::max<std::int64_t>(0, sourceFrame);
    m_draining = false;
    m_ended = false;
    m_errorsInRow = 0;
    // A file that could not be opened again at the previous seek is tried once more.
    if (!m_codec) {
        m_nextFrame = 0;
        m_ended = !reopen();
        return;
    }
    AVStream* stream = m_format->streams[m_streamIndex];
    const std::int64_t preroll = m_lossy ? kLossyPrerollFrames : 0;
    const std::int64_t from = std::max<std::int64_t>(0, m_discardBefore - preroll);
    const std::int64_t timestamp
        = fromFrames(from + m_startOffsetFrames, stream->time_base, m_sourceRate);
    m_pendingPacket = false;
    av_packet_unref(m_packet);
    avcodec_flush_buffers(m_codec);
    swr_free(&m_resampler);
    // A seek to the start must land on the first packet: in a file with a spliced tail the
    // frames of the tail may carry the same timestamps as the first ones, and FFmpeg's search
    // then lands in the tail, which decodes to nothing, so a looping stream would play silence
    // for ever.
    if (av_seek_frame(m_format, m_streamIndex, timestamp, AVSEEK_FLAG_BACKWARD) >= 0
        && (from != 0 || atFirstPacket())) {
        m_nextFrame = from == 0 ? 0 : -1;
        return;
    }
    // A file that cannot seek is opened again and decoded from its start up to the target.
    if (reopen()) {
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
    if (m_pendingPacket)
        m_pendingPacket = false;
    else if (av_read_frame(m_format, m_packet) < 0) {
        m_draining = true;
        avcodec_send_packet(m_codec, nullptr);
        return;
    }
    if (m_packet->stream_index == m_streamIndex) {
        if (!m_firstPacketRead) {
            m_firstPacketRead = true;
            m_firstPacketPos = m_packet->pos;
        }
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
    m_resamplerChannels = channels;
    m_resamplerFormat = m_frame->format;
    m_resamplerRate = m_frame->sample_rate;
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
    if (m_resampler
        && (frame.ch_layout.nb_channels != m_resamplerChannels || frame.format != m_resamplerFormat
            || frame.sample_rate != m_resamplerRate)) {
        flushResampler(out);
    }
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
