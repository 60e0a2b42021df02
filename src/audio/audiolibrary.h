#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The audio library: file streams decoded (FLAC, MP3 and PCM WAV by the library itself, other kinds
// by FFmpeg in the decoder module), mixed and played on the sound server through its own client
// library, or on the default SDL device where no server answers (output.h).
//
// Threads. Every function here except render() and the measuring functions (probeFile(),
// readTags() and the two after them) is called from one thread, the GUI thread, and none of them
// waits on the audio threads for more than a few microseconds, except play() (see Idle below).
// Each stream, once played, has a decoder thread that fills a ring buffer ahead of the mixer (a
// file opened only to read its length starts none); the mixer (render) runs on the output's thread
// (libpulse's main loop or SDL's callback), on the silent output's timer thread, or on the caller's
// thread with OutputKind::Manual. The mixer never blocks, allocates or takes a lock that the GUI
// thread holds; parameters set here reach it at the next rendered block.
//
// Idle. The device's stream on the sound server is open, and the silent output's timer ticks,
// only while a stream plays and for about 1.5 s after the last one stopped, paused or ended, so
// that a pause or the step to the next track reopens nothing (init() opens it only to learn that
// one opens, and closes it at once). A keeper thread then closes the
// device's stream and sleeps until play() opens it again, which takes milliseconds: SDL's audio
// subsystem and its server connection stay from init() to shutdown(). With nothing playing, no
// thread of the library wakes. play() that opens the device again first waits, up to 30 ms (a
// millisecond or two as a rule), for the stream's decoder to fill what the device takes at once,
// so that no silence goes before the stream; it waits for the device's opening, and, when the
// keeper is closing it just then, for that (some 25 ms).
//
// Handles. 0 means failure or none. Stream handles are never 1..44; effect handles are non-zero
// and never equal a stream handle. Calls on 0 or on a released handle do nothing and return the
// error values: -1 for lengths, positions and seconds, false or std::nullopt elsewhere.
//
// Reasons. A call that fails says only that it failed; lastError() then says why.
//
// Bytes. Lengths and positions count bytes of 16-bit samples at the stream's own sample rate and
// channel count: a 60 s, 44100 Hz stereo file is 10 584 000 bytes, a 22050 Hz mono one 2 646 000,
// whatever the output does.
namespace audio {

using Handle = std::uint32_t;

// The output that init() asks for and the one it got.
enum class OutputKind {
    Device, // the default SDL device, 16-bit stereo; falls back to Silent when none opens
    Silent, // no sound, but a timer thread pulls the mixer at real-time pace, like a device
            // (and sleeps while nothing plays, as a device closes)
    Manual, // nothing pulls: the caller runs the mixer with render() (tests, benchmarks)
};

enum class ActiveState {
    Stopped = 0, // never played, stopped, or ended
    Playing = 1,
    Paused = 2,
};

// Starts the library at the given output rate (stereo); streams of any rate are resampled to it.
// With OutputKind::Device the result says whether the device or the silent fallback is in use.
// std::nullopt, with lastError() saying which, when the library is already started or the rate is
// unusable (outside 8000..192000).
// FFmpeg stays silent: failures come back as results, never as terminal output.
std::optional<OutputKind> init(OutputKind wanted = OutputKind::Device, int sampleRate = 44100);

// Releases every stream and effect and closes the output; init() may be called again afterwards.
void shutdown();

bool isInitialized();

// The output's rate and the number of frames between the mixer and the loudspeaker (SDL's block,
// or the sound server's buffer when that is longer).
int outputSampleRate();
int outputLatencyFrames();
// Whether the device's stream is open or the silent output's timer ticks (see Idle above).
bool isOutputActive();
// The output that runs: "pulse" (the sound server's own client library), "sdl", "silent" or
// "manual"; "" before init().
const char* outputName();

// Opens a file by its content; the path is taken whole, as UTF-8. The stream starts
// stopped at position 0 with volume 1 and the loop flag clear. 0 when the file cannot be decoded,
// when the decoders cannot be loaded (decoderbackend.h), when the library is not started or every
// one of its 64 streams is open; lastError() then says why. Only regular files are read: a FIFO,
// a device or a folder with an audio file's name is refused at once, as is a file whose audio
// cannot be found within a bounded stretch of it (a header followed by gigabytes of zeros). A
// header that states what no real audio file has (a rate outside 1000..768000 Hz, no channels or
// more than 8, a PCM block that is not one frame) counts as damage and is refused before anything
// is decoded.
Handle openFile(const std::string& utf8Path);

// Why the latest init(), openFile() or probeFile() that failed on the calling thread did, in a
// short sentence for a log or a notice: "cannot open: Invalid data found when processing input",
// "cannot load the decoders: ...". Empty before the first failure. A call that succeeds leaves it
// as it was (as errno does), so read it right after the call that failed. Each thread keeps a
// reason of its own, so a worker that measures files reads its own failures and never a text
// that another thread is writing. The reference stays valid as long as the calling thread runs;
// its text changes with that thread's next failure.
const std::string& lastError();

// What a file holds, measured without opening a stream.
struct FileMeasure {
    std::int64_t lengthBytes = 0; // what lengthBytes() of the file's stream says
    int sampleRate = 0; // the file's own
    int channelCount = 0;
};

// Measures a file as openFile() would open it, from any thread, several at once, while streams
// play, and whether or not the library is started. A file that it measures opens, unless its
// first audio cannot be decoded (which only decoding finds out); one that it turns away does not
// open, and lastError() says why in openFile()'s words. The length is the one that the file's
// stream states. Nothing is decoded: it reads the header where the container states the length,
// every frame header of an MP3 file without a Xing/Info/VBRI header (about 0.7 ms for four
// minutes at 192 kbit/s), the last packets of a WMA file. A FLAC, MP3 or WAV file costs a few
// microseconds from the page cache, a kind that FFmpeg decodes about 0.1 ms; the decoder module is
// loaded at the first file that needs it, as by openFile().
std::optional<FileMeasure> probeFile(const std::string& utf8Path);

// What a file's tags name, in UTF-8; empty where the file has no such tag.
struct FileTags {
    std::string title;
    std::string artist;
    std::string album;
};

// Reads the title, artist and album of a file from its tags without decoding it, from any thread,
// several at once. std::nullopt when the file cannot be read, when the decoders do not read tags
// or cannot be loaded (loaded at the first file that needs them, as by openFile()); lastError()
// then says why only for a missing name or decoders that cannot be loaded.
std::optional<FileTags> readTags(const std::string& utf8Path);

// What bytesToSeconds() says for byteCount of the measured file's stream; -1 for a measure of
// nothing (no rate or no channels). Any thread.
double bytesToSeconds(const FileMeasure& measure, std::int64_t byteCount);

// The seconds that a stream of the file shows as its length in whole seconds: those up to its
// last sample byte, as bytesToSeconds(stream, lengthBytes(stream) - 1) gives them, to the last
// bit. -1 as above. Any thread.
double lengthSecondsOf(const FileMeasure& measure);

// Releases a stream with its effects; 0 or an unknown handle is harmless.
void release(Handle stream);

// Starts the stream, or resumes it where it was paused or stopped, reopening the device when it
// has closed while nothing played; a stream that has played to its end starts again from its
// beginning (the file is opened anew when no seek gets back there).
// A stream that yields nothing from its beginning ends at once, looping or not: stopped, at its
// length.
bool play(Handle stream);
// Gapless joins. A playing stream may have one follow-on: a stream that is open and stopped, which
// starts playing in the mixer's block where the playing one ends, from the frame after its last
// one (each stream is converted to the output's rate as when played alone). Queueing starts the
// follow-on's decoder, so that its first frames are ready by then. A looping stream never ends and
// so never goes on to its follow-on. next 0 takes the follow-on back; false, and nothing changes,
// for an unknown handle, a follow-on that plays or is paused or is the stream itself, or a stream
// that has already gone on to one. Releasing the follow-on takes it back too.
bool queueNext(Handle playing, Handle next);

enum class JoinState {
    None, // no follow-on
    Queued, // a follow-on waits for the stream's end
    Joined, // the mixer has gone on to it, but the join has not yet reached the loudspeaker
    Heard, // the join has been played out (after the output latency)
};

// Where a stream stands with its follow-on: the GUI polls this (for instance from a timer) to learn
// when the next track is heard. Playing the stream again or moving it clears the join.
JoinState joinState(Handle playing);

// Halts output at the next rendered block; the position stays.
bool pause(Handle stream);
// Halts output at the next rendered block; the position stays (play() goes on from there).
bool stop(Handle stream);
ActiveState state(Handle stream);

// The samples that play: from the header where the file states them (WAV, FLAC, APE, MP3 with a
// Xing/Info/VBRI header whose count the file could hold), counted from the frame headers of an
// MP3 file without one, from the packets of a WMA file; FFmpeg's estimate for other kinds. A FLAC,
// MP3 or WAV file plays no further than that, however much more its frames decode to. A damaged
// file may play less: the stream ends where its audio ends, nothing fills up the rest, and its
// position is then its length. probeFile() gives the same length without opening a stream.
std::int64_t lengthBytes(Handle stream);
// What has been rendered (heard) of the stream; the length once the stream has played to its end.
std::int64_t positionBytes(Handle stream);
double bytesToSeconds(Handle stream, std::int64_t byteCount);
std::int64_t secondsToBytes(Handle stream, double seconds);
// Playback goes on from that position (clamped to 0..length) with the next rendered block.
bool setPositionBytes(Handle stream, std::int64_t byteCount);

// Stream volume 0..1 (clamped), applied after effects.
bool setVolume(Handle stream, float volume);
std::optional<float> volume(Handle stream);
// Volume of the whole output 0..1 (clamped), applied after every stream's own volume.
void setOutputVolume(float volume);
float outputVolume();

// A looping stream starts again from its beginning at its end, without a gap. Clearing the flag
// while it plays takes effect at once: the stream ends at its end.
bool setLoop(Handle stream, bool looping);
std::optional<bool> isLooping(Handle stream);

// What is being heard, after effects and before volume: the latest 512 frames of 16-bit stereo
// (2048 bytes), delayed by the output latency. Zeros before anything was rendered.
bool sampleData(Handle stream, std::span<std::int16_t, 1024> leftRightSamples);
// 512 magnitudes of a 1024-point FFT over the same history: a Hann-windowed mono mix, bin k =
// |X[k]| / 512, so a full-scale sine at a bin centre reads about 0.5.
bool fftData(Handle stream, std::span<float, 512> magnitudes);

// Peaking equalizer. One effect holds any number of bands (band index 0..kMaxEqBands-1), each a
// biquad per channel. Setting a band creates it or updates it.
inline constexpr int kMaxEqBands = 16;

struct PeakingEqParams {
    int band = 0;
    float bandwidthOctaves = 0.0f; // used when above 0; otherwise q decides
    float q = 0.0f;
    float centreHz = 0.0f; // clamped below the Nyquist frequency of the output
    float gainDb = 0.0f; // clamped to -15..+15
    int channelMask = -1; // bit 0 left, bit 1 right; -1 all channels
};

// Each call adds one effect to the stream (at most 8 at a time on one stream); 0 on failure.
Handle addPeakingEq(Handle stream);
// Fills the record of the band named by params.band; false when that band does not exist.
bool peakingEqParams(Handle effect, PeakingEqParams& params);
// False, and nothing changes, for a band index out of range or unusable values (NaN, neither a
// bandwidth nor a Q above 0).
bool setPeakingEqParams(Handle effect, const PeakingEqParams& params);
// False, and harmless, when that effect is not on that stream.
bool removeEffect(Handle stream, Handle effect);

// The mixer: fills interleaved stereo float frames (out.size() / 2 frames) with every playing
// stream, and returns the number of frames written. With OutputKind::Manual the caller runs it,
// and it waits for each playing stream's decoder rather than output an underrun, so results do not
// depend on timing. With the other kinds the output's own thread runs it: do not call it then.
std::size_t render(std::span<float> interleavedStereo);

} // namespace audio
