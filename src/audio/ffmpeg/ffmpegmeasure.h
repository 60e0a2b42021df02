#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct AVCodec;
struct AVFormatContext;

namespace audio {

// FFmpeg's words for one of its error codes ("Invalid data found when processing input").
std::string ffmpegErrorText(int code);

// The name under which FFmpeg opens a file: "file:" keeps the whole path a file name, so that a
// colon in it never selects another protocol.
std::string fileUrl(const std::string& utf8Path);

// A limit to how far FFmpeg reads a file: a read that would go on past endOffset fails instead
// (FFmpeg's own search for audio reads a file of zeros to its end, gigabytes if need be). It must
// outlive the container that it is given to.
struct ReadLimit {
    const AVFormatContext* format = nullptr;
    std::int64_t endOffset = INT64_MAX;
};

// Opens the container of a file the one way that both measuring and decoding use, so that both
// see the same streams. False, with the context null and reason saying why, when it is no regular
// file (which FFmpeg never gets to read: regularfile.h) or FFmpeg recognises no format in it.
// With a limit, the container's reads keep to it whenever it is set.
bool openContainer(AVFormatContext*& format, const std::string& utf8Path, std::string& reason,
    ReadLimit* limit = nullptr);

// The audio stream that plays, with its decoder; the other streams are set to be skipped when
// packets are read. -1, and reason says why, when there is none or none that FFmpeg can decode.
int findAudioStream(AVFormatContext& format, const AVCodec*& codec, std::string& reason);

// What a file holds, found without decoding: its sample rate and channel count, and the number of
// frames that FfmpegDecoder plays from it.
struct MeasuredFile {
    std::int64_t lengthFrames = 0; // 0 when nothing in the file tells
    int sampleRate = 0;
    int channelCount = 0;
};

// Measures a file as FfmpegDecoder::open opens it (that takes its length from here), so that both
// accept the same files and state the same length. The length is what the decoder plays: from
// the header where the container states it (WAV, FLAC, APE, MP3 with a Xing, Info or VBRI
// header), from the frame headers of an MP3 file without one, from the packets' timestamps of a
// WMA file; FFmpeg's estimate otherwise. Reads a few KiB of most files, but all the frame headers
// of an MP3 file without a header frame. Any thread, any number at once. std::nullopt, with
// reason saying why, when the file would not open.
std::optional<MeasuredFile> measureFile(const std::string& utf8Path, std::string& reason);

} // namespace audio
