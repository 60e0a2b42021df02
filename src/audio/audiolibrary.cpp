#include "audio/audiolibrary.h"

#include "audio/decoderbackend.h"
#include "audio/lasterror.h"
#include "audio/librarystate.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace audio {

using namespace internal;

namespace {

    constexpr int kBytesPerSample = 2;

    // Per thread, as errno is: workers that measure files keep their reasons apart from the GUI
    // thread's, and no thread reads a text that another is writing.
    thread_local std::string t_lastError;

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

} // namespace audio
