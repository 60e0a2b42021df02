#pragma once

#include "audio/decoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace audio {

// One file decoded by FFmpeg and converted to interleaved stereo float at the output rate.
// Not thread-safe: after open() it belongs to the stream's decoder thread.
class FfmpegDecoder final : public Decoder {
public:
    // The file is recognised by its content; the first audio is decoded here, so a file that
    // opens also plays. nullptr when it cannot be decoded, and reason says why, with FFmpeg's
    // own words for its error codes.
    static std::unique_ptr<FfmpegDecoder> open(
        const std::string& utf8Path, int outputRate, std::string& reason);
    ~FfmpegDecoder() override;
    FfmpegDecoder(const FfmpegDecoder&) = delete;
    FfmpegDecoder& operator=(const FfmpegDecoder&) = delete;

    int sourceRate() const override { return m_sourceRate; }
    int sourceChannels() const override { return m_sourceChannels; }
    std::int64_t lengthFrames() const override { return m_lengthFrames; }
    void seek(std::int64_t sourceFrame) override;
    bool decodeNext(std::vector<float>& out) override;

private:
    FfmpegDecoder() = default;
    // Opens the container and the decoder of m_path; false, with reason saying why, when either
    // fails. closeDecoding() undoes it, keeping the frame and packet buffers.
    bool openDecoding(std::string& reason);
    void closeDecoding();
    // Opens the file anew at its start, for when no seek gets back there; false when the file
    // no longer opens as it did.
    bool reopen();
    // Whether the reading after a seek to the start goes on from the file's first packet; that
    // packet is then kept for step() to decode.
    bool atFirstPacket();
    int setUpResampler(); // 0, or FFmpeg's error code
    void step(std::vector<float>& out);
    void convertFrame(const AVFrame& frame, std::vector<float>& out);
    void flushResampler(std::vector<float>& out);
    std::int64_t ptsToFrames(std::int64_t pts) const;

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    SwrContext* m_resampler = nullptr;
    // What the resampler was set up for: a frame of another shape (an MP3 that turns from stereo
    // to mono) needs a new one, or it would read planes the frame does not have.
    int m_resamplerChannels = 0;
    int m_resamplerFormat = -1;
    int m_resamplerRate = 0;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    std::string m_path;
    int m_streamIndex = -1;
    int m_sourceRate = 0;
    int m_sourceChannels = 0; // the measure's
    int m_codecChannels = 0; // what FFmpeg's analysis found, for reopen() to compare
    int m_outputRate = 0;
    std::int64_t m_lengthFrames = 0;
    // The timestamp, in source frames, of the first decoded sample.
    std::int64_t m_startOffsetFrames = 0;
    // Where the first packet of the audio lies in the file; -1 when FFmpeg does not say.
    std::int64_t m_firstPacketPos = -1;
    bool m_firstPacketRead = false;
    bool m_lossy = false;
    bool m_coarseTimestamps = false; // the time base is coarser than one sample

    // Decoding state.
    std::vector<float> m_firstPiece; // decoded by open(), handed out first
    std::int64_t m_discardBefore = 0; // source frames before this are dropped after a seek
    std::int64_t m_nextFrame = -1; // source frame of the next decoded sample; -1 = take the pts
    bool m_firstFrame = false; // the next frame is the first of the file
    bool m_pendingPacket = false; // m_packet holds a packet read ahead, not yet sent
    bool m_draining = false;
    bool m_ended = false;
    int m_errorsInRow = 0;
    // The latest failures, for the reason open() gives when no audio comes out.
    int m_lastDecodeError = 0;
    int m_lastResamplerError = 0;
};

} // namespace audio
