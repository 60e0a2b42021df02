#include "audio/audiolibrary.h"

#include "audio/decoderbackend.h"
#include "audio/lasterror.h"
#include "audio/output.h"
#include "audio/radixfft.h"
#include "audio/sample16.h"
#include "audio/stream.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace audio {

namespace {

    constexpr std::size_t kMaxStreams = 64;
    constexpr std::size_t kMixBlockFrames = 1024;
    constexpr std::size_t kFftSize = 1024;
    constexpr std::uint32_t kEffectTag = 0x80000000u;
    constexpr std::uint32_t kEffectSerialMask = 0x3ffffu;
    constexpr int kBytesPerSample = 2;
    // How long play() waits at most for a stream's first frames before an output starts.
    constexpr auto kFirstFramesWait = std::chrono::milliseconds(30);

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

        bool ready()
        {
            if (realFft)
                return true;
            if (!(realFft = createRadixFft(kFftSize)))
                return false;
            for (std::size_t i = 0; i < kFftSize; ++i)
                window[i] = static_cast<float>(
                    0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / kFftSize));
            return true;
        }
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
    Library* g_library = nullptr;

    // Per thread, as errno is: workers that measure files keep their reasons apart from the GUI
    // thread's, and no thread reads a text that another is writing.
    thread_local std::string t_lastError;

    struct EffectRef {
        Stream* stream = nullptr;
        Stream::EffectSlot* slot = nullptr;
        std::size_t streamIndex = 0;
    };

    Stream* findStream(Handle handle)
    {
        if (!g_library || handle == 0 || (handle & kEffectTag) != 0)
            return nullptr;
        const std::size_t index = handle & 0xffu;
        if (index >= kMaxStreams)
            return nullptr;
        StreamSlot& slot = g_library->streams[index];
        if (!slot.owned || slot.generation != handle >> 8)
            return nullptr;
        return slot.owned.get();
    }

    std::optional<EffectRef> findEffect(Handle handle)
    {
        if (!g_library || (handle & kEffectTag) == 0)
            return std::nullopt;
        const std::size_t effectIndex = handle & 0xfu;
        const std::size_t streamIndex = (handle >> 4) & 0xffu;
        const std::uint32_t serial = (handle >> 12) & kEffectSerialMask;
        if (streamIndex >= kMaxStreams || effectIndex >= Stream::kMaxEffects)
            return std::nullopt;
        Stream* stream = g_library->streams[streamIndex].owned.get();
        if (!stream)
            return std::nullopt;
        Stream::EffectSlot& slot = stream->effect(effectIndex);
        if (!slot.active.load(std::memory_order_relaxed)
            || (slot.serial.load(std::memory_order_relaxed) & kEffectSerialMask) != serial)
            return std::nullopt;
        return EffectRef { stream, &slot, streamIndex };
    }

    std::int64_t bytesPerFrame(int channelCount)
    {
        return static_cast<std::int64_t>(channelCount) * kBytesPerSample;
    }

    std::int64_t bytesPerFrame(const Stream& stream)
    {
        return bytesPerFrame(stream.sourceChannels());
    }

    // One formula for streams and measures, so that both give the same seconds to the last bit.
    double secondsOf(std::int64_t byteCount, int channelCount, int sampleRate)
    {
        return static_cast<double>(byteCount)
            / static_cast<double>(bytesPerFrame(channelCount) * sampleRate);
    }

    // Frees released streams once the mixer can no longer hold them and their decoder has ended.
    void reapRetired(bool waitForAll)
    {
        auto& retired = g_library->retired;
        const std::uint64_t epoch = g_library->renderEpoch.load(std::memory_order_acquire);
        std::erase_if(retired, [&](const Retired& r) {
            const bool mixerDone = (r.renderEpoch & 1u) == 0 || epoch != r.renderEpoch;
            return waitForAll || (mixerDone && r.stream->decoderFinished());
        });
    }

    // Mixes a stream and, where it ends in this block, its follow-on from the next frame on.
    bool mixWithFollowOns(Stream& first, std::span<float> mix, bool waitForData)
    {
        Library& library = *g_library;
        const std::uint64_t blockStart = library.renderedFrames.load(std::memory_order_relaxed);
        bool played = false;
        std::size_t offset = 0; // frames
        Stream* stream = &first;
        for (;;) {
            std::size_t endedAfter = Stream::kNotEnded;
            played
                = stream->mixInto(mix.subspan(offset * 2), library.scratch, waitForData, endedAfter)
                || played;
            if (endedAfter == Stream::kNotEnded)
                return played;
            Stream* next = stream->takeJoined();
            if (!next)
                return played;
            offset += endedAfter;
            stream->setJoinOutputFrame(blockStart + offset);
            next->startAtJoin();
            // Its own slot may come later in this block; it has been mixed here.
            next->claimBlock(library.blockSerial);
            stream = next;
        }
    }

    // True when any stream played in the rendered frames.
    bool renderInto(std::span<float> out, bool waitForData)
    {
        Library& library = *g_library;
        library.renderEpoch.fetch_add(1, std::memory_order_acq_rel);
        const float outputGain = library.mixGain.load(std::memory_order_relaxed);
        bool played = false;
        std::size_t done = 0;
        while (done < out.size()) {
            const std::size_t count = std::min(out.size() - done, kMixBlockFrames * 2);
            const std::span<float> mix = std::span(library.mix).first(count);
            std::fill(mix.begin(), mix.end(), 0.0f);
            ++library.blockSerial;
            const std::uint64_t blockEnd
                = library.renderedFrames.load(std::memory_order_relaxed) + count / 2;
            for (StreamSlot& slot : library.streams) {
                Stream* stream = slot.live.load(std::memory_order_acquire);
                if (!stream || !stream->claimBlock(library.blockSerial))
                    continue;
                const bool wasPlaying = stream->state() == ActiveState::Playing;
                played = mixWithFollowOns(*stream, mix, waitForData) || played;
                // Only the mixer ends a stream while the GUI thread holds it still.
                if (wasPlaying && stream->state() != ActiveState::Playing)
                    slot.endFrame.store(blockEnd, std::memory_order_release);
            }
            for (std::size_t i = 0; i < count; ++i)
                out[done + i] = mix[i] * outputGain;
            library.renderedFrames.store(blockEnd, std::memory_order_release);
            done += count;
        }
        library.renderEpoch.fetch_add(1, std::memory_order_acq_rel);
        return played;
    }

    bool renderFromOutput(std::span<float> out) { return renderInto(out, false); }

    StreamSlot& slotOf(Handle handle) { return g_library->streams[handle & 0xffu]; }

    // Whether a stream other than this one plays: a flush would drop its queued sound too.
    bool othersPlay(const Stream* stream)
    {
        return std::any_of(
            g_library->streams.begin(), g_library->streams.end(), [stream](const StreamSlot& slot) {
                return slot.owned && slot.owned.get() != stream
                    && slot.owned->state() == ActiveState::Playing;
            });
    }

    // The rendered frame that is being heard now.
    std::uint64_t heardFrame()
    {
        const std::uint64_t rendered = g_library->renderedFrames.load(std::memory_order_acquire);
        const auto unheard = static_cast<std::uint64_t>(g_library->output.unheardFrames());
        return rendered > unheard ? rendered - unheard : 0;
    }

    // A stream whose end the mixer has passed while what went before it is still queued.
    bool endUnheard(const StreamSlot& slot)
    {
        const std::uint64_t end = slot.endFrame.load(std::memory_order_acquire);
        return end != 0 && end > heardFrame();
    }

    // Where the stream is as it is heard: the mixer runs ahead of the ear by what the output
    // has queued.
    std::int64_t heardPositionFrames(const StreamSlot& slot, const Stream& stream)
    {
        const std::int64_t position = stream.positionFrames();
        std::uint64_t lagFrames = 0;
        if (stream.state() == ActiveState::Playing)
            lagFrames = static_cast<std::uint64_t>(g_library->output.unheardFrames());
        else if (endUnheard(slot))
            lagFrames = slot.endFrame.load(std::memory_order_acquire) - heardFrame();
        if (lagFrames == 0)
            return position;
        const auto lag
            = static_cast<std::int64_t>(lagFrames * static_cast<std::uint64_t>(stream.sourceRate())
                / static_cast<std::uint64_t>(g_library->sampleRate));
        std::int64_t heard = position - lag;
        // A looping stream that has just started again is still heard near its end.
        if (heard < 0 && stream.isLooping() && stream.lengthFrames() > 0)
            heard = stream.lengthFrames() + heard % stream.lengthFrames();
        return std::max<std::int64_t>(0, heard);
    }

    // On an output that can flush, what is queued of a playing stream is dropped and the
    // stream goes back to what is heard, so that a change is heard at once rather than after the
    // queue. With the output held.
    void rewindToHeard(StreamSlot& slot, Stream& stream)
    {
        if (stream.state() != ActiveState::Playing || othersPlay(&stream))
            return;
        stream.seek(heardPositionFrames(slot, stream));
        stream.waitForSeekDecoded(
            static_cast<std::size_t>(g_library->output.startFrames()), kFirstFramesWait);
        g_library->output.flush();
    }

    // The volumes as the mixer and the output apply them: on an output that can flush, the lead
    // stream's volume and the output volume are the server's stream volume, and the mixer applies
    // the rest relative to it.
    void applyVolumes()
    {
        Library& library = *g_library;
        const float output = library.outputVolume.load(std::memory_order_relaxed);
        const bool server = library.output.canFlush();
        float lead = 1.0f;
        if (server && library.leadSlot < kMaxStreams && library.streams[library.leadSlot].owned)
            lead = library.streams[library.leadSlot].volume;
        for (StreamSlot& slot : library.streams) {
            if (slot.owned)
                slot.owned->setVolume(
                    server && lead > 0.0f ? std::min(1.0f, slot.volume / lead) : slot.volume);
        }
        library.mixGain.store(server ? 1.0f : output, std::memory_order_relaxed);
        if (server)
            library.output.setServerVolume(output * lead);
    }

} // namespace

void setLastError(std::string reason) { t_lastError = std::move(reason); }

const std::string& lastError() { return t_lastError; }

std::optional<OutputKind> init(OutputKind wanted, int sampleRate)
{
    if (g_library) {
        setLastError("the audio library is already started");
        return std::nullopt;
    }
    if (sampleRate < 8000 || sampleRate > 192000) {
        setLastError("unusable output rate " + std::to_string(sampleRate)
            + " Hz: it must lie within 8000..192000");
        return std::nullopt;
    }
    auto library = std::make_unique<Library>();
    library->sampleRate = sampleRate;
    library->mix.resize(kMixBlockFrames * 2);
    library->scratch.resize(kMixBlockFrames * 2);
    g_library = library.release();
    g_library->kind = g_library->output.open(wanted, sampleRate, &renderFromOutput);
    applyVolumes();
    return g_library->kind;
}

void shutdown()
{
    if (!g_library)
        return;
    g_library->output.close();
    for (StreamSlot& slot : g_library->streams) {
        slot.live.store(nullptr, std::memory_order_release);
        if (slot.owned)
            slot.owned->requestQuit();
    }
    reapRetired(true);
    delete g_library;
    g_library = nullptr;
}

bool isInitialized() { return g_library != nullptr; }

int outputSampleRate() { return g_library ? g_library->sampleRate : 0; }

int outputLatencyFrames() { return g_library ? g_library->output.latencyFrames() : 0; }

bool isOutputActive() { return g_library && g_library->output.isActive(); }

const char* outputName()
{
    if (!g_library)
        return "";
    switch (g_library->output.backend()) {
    case Output::Backend::Pulse:
        return "pulse";
    case Output::Backend::Sdl:
        return "sdl";
    case Output::Backend::Silent:
        return "silent";
    case Output::Backend::Manual:
        break;
    }
    return "manual";
}

Handle openFile(const std::string& utf8Path)
{
    if (!g_library) {
        setLastError("the audio library is not started");
        return 0;
    }
    if (utf8Path.empty()) {
        setLastError("no file name given");
        return 0;
    }
    reapRetired(false);
    const auto free = std::find_if(g_library->streams.begin(), g_library->streams.end(),
        [](const StreamSlot& slot) { return !slot.owned; });
    if (free == g_library->streams.end()) {
        setLastError("too many open streams: all " + std::to_string(kMaxStreams) + " are in use");
        return 0;
    }
    DecoderBackend* backend = decoderBackend();
    if (!backend)
        return 0; // decoderBackend() has said why
    std::string reason;
    auto stream = Stream::open(*backend, utf8Path, g_library->sampleRate, reason);
    if (!stream) {
        // A back end that gives no reason still leaves one that says what failed.
        setLastError(reason.empty() ? "cannot open: the file cannot be decoded" : reason);
        return 0;
    }
    // Generations stay below 2^23, so a stream handle is at least 256 and never has the top bit
    // of an effect handle.
    free->generation = free->generation % 0x7fffffu + 1;
    free->owned = std::move(stream);
    free->volume = 1.0f;
    free->endFrame.store(0, std::memory_order_relaxed);
    free->live.store(free->owned.get(), std::memory_order_release);
    const auto index = static_cast<std::uint32_t>(free - g_library->streams.begin());
    return (free->generation << 8) | index;
}

namespace {

    // The back end that reads a named file; nullptr, with lastError() saying why, when there is
    // no name or no back end.
    DecoderBackend* backendForFile(const std::string& utf8Path)
    {
        if (utf8Path.empty()) {
            setLastError("no file name given");
            return nullptr;
        }
        return decoderBackend(); // which says why when there is none
    }

} // namespace

std::optional<FileMeasure> probeFile(const std::string& utf8Path)
{
    DecoderBackend* backend = backendForFile(utf8Path);
    if (!backend)
        return std::nullopt;
    std::string reason;
    auto measure = backend->measure(utf8Path, reason);
    if (!measure)
        setLastError(reason.empty() ? "cannot open: the file cannot be decoded" : reason);
    return measure;
}

std::optional<FileTags> readTags(const std::string& utf8Path)
{
    DecoderBackend* backend = backendForFile(utf8Path);
    if (!backend)
        return std::nullopt;
    return backend->readTags(utf8Path);
}

double bytesToSeconds(const FileMeasure& measure, std::int64_t byteCount)
{
    if (measure.sampleRate <= 0 || measure.channelCount <= 0)
        return -1.0;
    return secondsOf(byteCount, measure.channelCount, measure.sampleRate);
}

double lengthSecondsOf(const FileMeasure& measure)
{
    return bytesToSeconds(measure, measure.lengthBytes - 1);
}

void release(Handle handle)
{
    Stream* stream = findStream(handle);
    if (!stream)
        return;
    StreamSlot& slot = slotOf(handle);
    for (StreamSlot& other : g_library->streams) {
        if (other.owned)
            other.owned->forgetNext(slot.owned.get());
    }
    {
        // Its queued sound goes with it.
        const auto hold = g_library->output.hold();
        if ((stream->state() == ActiveState::Playing || endUnheard(slot)) && !othersPlay(stream))
            g_library->output.flush();
        slot.live.store(nullptr, std::memory_order_seq_cst);
    }
    slot.owned->requestQuit();
    g_library->retired.push_back(
        { std::move(slot.owned), g_library->renderEpoch.load(std::memory_order_seq_cst) });
    reapRetired(false);
    // The stream it went on to at a join leads the server's volume from now on, so that volume
    // and mute are still heard at once on the next track.
    if (g_library->leadSlot == static_cast<std::size_t>(&slot - g_library->streams.data())) {
        g_library->leadSlot = kMaxStreams;
        for (std::size_t i = 0; i < kMaxStreams; ++i) {
            const StreamSlot& other = g_library->streams[i];
            if (other.owned && other.owned->state() == ActiveState::Playing)
                g_library->leadSlot = i;
        }
        applyVolumes();
    }
}

bool play(Handle handle)
{
    Stream* stream = findStream(handle);
    if (!stream)
        return false;
    Output& output = g_library->output;
    StreamSlot& slot = slotOf(handle);
    if (output.canFlush()) {
        output.wake();
        {
            const auto hold = output.hold();
            slot.endFrame.store(0, std::memory_order_relaxed);
            if (stream->state() != ActiveState::Playing) {
                // What the output has queued meanwhile is silence: the stream goes before it.
                if (!othersPlay(stream))
                    output.flush();
                stream->play();
                stream->waitForSeekDecoded(
                    static_cast<std::size_t>(output.startFrames()), kFirstFramesWait);
            }
        }
        g_library->leadSlot = static_cast<std::size_t>(&slot - g_library->streams.data());
        applyVolumes();
        return true;
    }
    stream->play();
    // An output that starts takes a whole buffer at once: the stream's first frames should be
    // there by then (a millisecond or two of decoding), not silence in their place.
    if (g_library->kind != OutputKind::Manual && !output.isActive())
        stream->waitForDecodedFrames(
            static_cast<std::size_t>(output.startFrames()), kFirstFramesWait);
    output.wake();
    return true;
}

namespace {

    // Pause and stop on an output that can flush: the stream halts where it is heard, and what is
    // queued of it is dropped.
    template <typename Halting> bool halt(Handle handle, Halting halting)
    {
        Stream* stream = findStream(handle);
        if (!stream)
            return false;
        const auto hold = g_library->output.hold();
        StreamSlot& slot = slotOf(handle);
        // A stream that has ended while its last sound is queued halts as well.
        const bool playing = stream->state() == ActiveState::Playing || endUnheard(slot);
        const std::int64_t heard = heardPositionFrames(slot, *stream);
        const bool halted = halting(*stream);
        if (playing && g_library->output.canFlush()) {
            stream->seek(heard);
            if (!othersPlay(stream))
                g_library->output.flush();
        }
        slot.endFrame.store(0, std::memory_order_relaxed);
        return halted;
    }

} // namespace

bool queueNext(Handle playing, Handle next)
{
    Stream* stream = findStream(playing);
    if (!stream)
        return false;
    if (next == 0) {
        stream->takeBackNext();
        return true;
    }
    Stream* follower = findStream(next);
    if (!follower || follower == stream || follower->state() != ActiveState::Stopped
        || stream->hasJoined())
        return false;
    follower->prepare();
    stream->setNext(follower);
    return true;
}

JoinState joinState(Handle playing)
{
    const Stream* stream = findStream(playing);
    if (!stream)
        return JoinState::None;
    const std::uint64_t joinFrame = stream->joinOutputFrame();
    if (joinFrame != Stream::kNoJoinFrame) {
        const std::uint64_t rendered = g_library->renderedFrames.load(std::memory_order_acquire);
        const auto latency = static_cast<std::uint64_t>(std::max(0, outputLatencyFrames()));
        return rendered >= joinFrame + latency ? JoinState::Heard : JoinState::Joined;
    }
    if (stream->hasJoined())
        return JoinState::Joined;
    return stream->next() ? JoinState::Queued : JoinState::None;
}

bool pause(Handle handle)
{
    return halt(handle, [](Stream& stream) { return stream.pause(); });
}

bool stop(Handle handle)
{
    return halt(handle, [](Stream& stream) {
        stream.stop();
        return true;
    });
}

ActiveState state(Handle handle)
{
    Stream* stream = findStream(handle);
    if (!stream)
        return ActiveState::Stopped;
    const ActiveState state = stream->state();
    // Played to its end, but its last sound is still to be heard.
    return state == ActiveState::Stopped && endUnheard(slotOf(handle)) ? ActiveState::Playing
                                                                       : state;
}

std::int64_t lengthBytes(Handle handle)
{
    Stream* stream = findStream(handle);
    return stream ? stream->lengthFrames() * bytesPerFrame(*stream) : -1;
}

std::int64_t positionBytes(Handle handle)
{
    Stream* stream = findStream(handle);
    return stream ? heardPositionFrames(slotOf(handle), *stream) * bytesPerFrame(*stream) : -1;
}

double bytesToSeconds(Handle handle, std::int64_t byteCount)
{
    Stream* stream = findStream(handle);
    if (!stream)
        return -1.0;
    return secondsOf(byteCount, stream->sourceChannels(), stream->sourceRate());
}

std::int64_t secondsToBytes(Handle handle, double seconds)
{
    Stream* stream = findStream(handle);
    if (!stream || !std::isfinite(seconds))
        return -1;
    // Whole frames, so that the byte count never splits a sample.
    const double frames = std::floor(seconds * stream->sourceRate() + 1e-6);
    if (frames > 1e15 || frames < -1e15)
        return -1;
    return static_cast<std::int64_t>(frames) * bytesPerFrame(*stream);
}

bool setPositionBytes(Handle handle, std::int64_t byteCount)
{
    Stream* stream = findStream(handle);
    if (!stream || byteCount < 0)
        return false;
    const auto hold = g_library->output.hold();
    StreamSlot& slot = slotOf(handle);
    slot.endFrame.store(0, std::memory_order_relaxed);
    stream->seek(byteCount / bytesPerFrame(*stream));
    if (g_library->output.canFlush() && stream->state() == ActiveState::Playing
        && !othersPlay(stream)) {
        stream->waitForSeekDecoded(
            static_cast<std::size_t>(g_library->output.startFrames()), kFirstFramesWait);
        g_library->output.flush();
    }
    return true;
}

bool setVolume(Handle handle, float level)
{
    Stream* stream = findStream(handle);
    if (!stream || std::isnan(level))
        return false;
    slotOf(handle).volume = std::clamp(level, 0.0f, 1.0f);
    applyVolumes();
    return true;
}

std::optional<float> volume(Handle handle)
{
    Stream* stream = findStream(handle);
    if (!stream)
        return std::nullopt;
    return slotOf(handle).volume;
}

void setOutputVolume(float level)
{
    if (!g_library || std::isnan(level))
        return;
    g_library->outputVolume.store(std::clamp(level, 0.0f, 1.0f), std::memory_order_relaxed);
    applyVolumes();
}

float outputVolume()
{
    return g_library ? g_library->outputVolume.load(std::memory_order_relaxed) : 1.0f;
}

bool setLoop(Handle handle, bool looping)
{
    Stream* stream = findStream(handle);
    if (stream)
        stream->setLoop(looping);
    return stream != nullptr;
}

std::optional<bool> isLooping(Handle handle)
{
    Stream* stream = findStream(handle);
    if (!stream)
        return std::nullopt;
    return stream->isLooping();
}

bool sampleData(Handle handle, std::span<std::int16_t, 1024> leftRightSamples)
{
    Stream* stream = findStream(handle);
    if (!stream)
        return false;
    std::array<float, 1024> heard {};
    stream->copyHistory(heard, static_cast<std::uint64_t>(outputLatencyFrames()));
    for (std::size_t i = 0; i < heard.size(); ++i)
        leftRightSamples[i] = toSample16(heard[i]);
    return true;
}

bool fftData(Handle handle, std::span<float, 512> magnitudes)
{
    Stream* stream = findStream(handle);
    if (!stream || !g_library->fft.ready())
        return false;
    Fft& fft = g_library->fft;
    std::array<float, kFftSize * 2> heard {};
    stream->copyHistory(heard, static_cast<std::uint64_t>(outputLatencyFrames()));
    std::array<float, kFftSize> mono {};
    for (std::size_t i = 0; i < kFftSize; ++i)
        mono[i] = (heard[i * 2] + heard[i * 2 + 1]) * 0.5f * fft.window[i];
    std::array<std::complex<float>, kFftSize / 2 + 1> bins {};
    fft.realFft->transform(mono, bins);
    // In double, squares of floats neither overflow nor lose precision, so the rounded root is
    // what std::hypot gives, without its call for each bin of every frame.
    for (std::size_t k = 0; k < magnitudes.size(); ++k) {
        const double re = bins[k].real();
        const double im = bins[k].imag();
        magnitudes[k] = static_cast<float>(std::sqrt(re * re + im * im)) / 512.0f;
    }
    return true;
}

namespace {

    // An effect's change is heard at once rather than after what the output has queued.
    void heardAtOnce(std::size_t streamIndex, Stream& stream)
    {
        if (!g_library->output.canFlush())
            return;
        const auto hold = g_library->output.hold();
        rewindToHeard(g_library->streams[streamIndex & 0xffu], stream);
    }

} // namespace

Handle addPeakingEq(Handle handle)
{
    Stream* stream = findStream(handle);
    if (!stream)
        return 0;
    for (std::size_t i = 0; i < Stream::kMaxEffects; ++i) {
        Stream::EffectSlot& slot = stream->effect(i);
        if (slot.active.load(std::memory_order_relaxed))
            continue;
        slot.eq.clear();
        g_library->effectSerial = (g_library->effectSerial + 1) & kEffectSerialMask;
        slot.serial.store(g_library->effectSerial, std::memory_order_release);
        slot.active.store(true, std::memory_order_release);
        heardAtOnce(handle, *stream);
        return kEffectTag | (g_library->effectSerial << 12)
            | static_cast<std::uint32_t>((handle & 0xffu) << 4) | static_cast<std::uint32_t>(i);
    }
    return 0;
}

bool peakingEqParams(Handle effect, PeakingEqParams& params)
{
    const auto ref = findEffect(effect);
    return ref && ref->slot->eq.params(params);
}

bool setPeakingEqParams(Handle effect, const PeakingEqParams& params)
{
    const auto ref = findEffect(effect);
    if (!ref || !ref->slot->eq.setParams(params))
        return false;
    heardAtOnce(ref->streamIndex, *ref->stream);
    return true;
}

bool removeEffect(Handle stream, Handle effect)
{
    const auto ref = findEffect(effect);
    if (!ref || ref->stream != findStream(stream))
        return false;
    ref->slot->active.store(false, std::memory_order_release);
    heardAtOnce(ref->streamIndex, *ref->stream);
    return true;
}

std::size_t render(std::span<float> interleavedStereo)
{
    if (!g_library) {
        std::fill(interleavedStereo.begin(), interleavedStereo.end(), 0.0f);
        return interleavedStereo.size() / 2;
    }
    renderInto(interleavedStereo.first(interleavedStereo.size() / 2 * 2),
        g_library->kind == OutputKind::Manual);
    return interleavedStereo.size() / 2;
}

} // namespace audio
