#pragma once

#include "audio/audiolibrary.h"
#include "audio/output.h"
#include "audio/radixfft.h"
#include "audio/stream.h"

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What the audio library's parts share: its state, made by init() and gone at shutdown(), and the
// helpers that find streams and effects by handle. Inside the library only; audiolibrary.h is
// the interface.
namespace audio::internal {

inline constexpr std::size_t kMaxStreams = 64;
inline constexpr std::size_t kMixBlockFrames = 1024;
inline constexpr std::size_t kFftSize = 1024;
inline constexpr std::uint32_t kEffectTag = 0x80000000u;
inline constexpr std::uint32_t kEffectSerialMask = 0x3ffffu;
// How long play() waits at most for a stream's first frames before an output starts.
inline constexpr auto kFirstFramesWait = std::chrono::milliseconds(30);

struct StreamSlot {
    // What the mixer sees; the slot owns the stream.
    std::atomic<Stream*> live { nullptr };
    std::unique_ptr<Stream> owned;
    std::uint32_t generation = 0;
    float volume = 1.0f; // as set; GUI thread
    // The rendered frame (Library::renderedFrames) at which the stream played to its end; 0
    // when it has not. Set by the mixer, cleared by the GUI thread while the mixer is held.
    std::atomic<std::uint64_t> endFrame { 0 };
};

struct Retired {
    std::unique_ptr<Stream> stream;
    std::uint64_t renderEpoch = 0;
};

// The FFT of the GUI thread, made with the first spectrum: the library's own, so that the
// visualization loads no decoder.
struct Fft {
    std::unique_ptr<RealFft> realFft;
    std::array<float, kFftSize> window {};

    // Makes the transform and its window with the first call; false when it cannot be made.
    bool ready();
};

struct Library {
    OutputKind kind = OutputKind::Manual;
    int sampleRate = 44100;
    Output output;
    std::array<StreamSlot, kMaxStreams> streams;
    std::vector<Retired> retired;
    std::uint32_t effectSerial = 0;
    Fft fft;

    // The stream that play() started last: on an output that can flush, its volume and the
    // output volume are the server's stream volume, heard at once. GUI thread.
    std::size_t leadSlot = kMaxStreams;

    // Shared with the mixer.
    std::atomic<float> outputVolume { 1.0f };
    std::atomic<float> mixGain { 1.0f }; // what the mixer applies of the output volume
    std::atomic<std::uint64_t> renderEpoch { 0 }; // odd while the mixer runs
    // Frames the mixer has rendered since init(): set by the mixer, read by the GUI thread to
    // tell when a stream's end or a join is heard.
    std::atomic<std::uint64_t> renderedFrames { 0 };

    // Mixer only.
    std::uint64_t blockSerial = 0;
    std::vector<float> mix;
    std::vector<float> scratch;
};

// Set and cleared by the GUI thread while no output runs.
extern Library* g_library;

struct EffectRef {
    Stream* stream = nullptr;
    Stream::EffectSlot* slot = nullptr;
    std::size_t streamIndex = 0;
};

Stream* findStream(Handle handle);
std::optional<EffectRef> findEffect(Handle handle);
// The slot of a handle that findStream() has found.
StreamSlot& slotOf(Handle handle);
// Frees released streams once the mixer can no longer hold them and their decoder has ended.
void reapRetired(bool waitForAll);

// The mixer (mixer.cpp): renders into out, true when any stream played in it.
bool renderInto(std::span<float> out, bool waitForData);
bool renderFromOutput(std::span<float> out);

// What is heard (heard.cpp).
// Whether a stream other than this one plays: a flush would drop its queued sound too.
bool othersPlay(const Stream* stream);
// A stream whose end the mixer has passed while what went before it is still queued.
bool endUnheard(const StreamSlot& slot);
// Where the stream is as it is heard: the mixer runs ahead of the ear by what the output has
// queued.
std::int64_t heardPositionFrames(const StreamSlot& slot, const Stream& stream);
// On an output that can flush, what is queued of a playing stream is dropped and the stream goes
// back to what is heard, so that a change is heard at once rather than after the queue. With the
// output held.
void rewindToHeard(StreamSlot& slot, Stream& stream);
// The volumes as the mixer and the output apply them: on an output that can flush, the lead
// stream's volume and the output volume are the server's stream volume, and the mixer applies the
// rest relative to it.
void applyVolumes();

} // namespace audio::internal
