#include "audio/stream.h"

#include "audio/decoderbackend.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace audio {

namespace {

    constexpr std::size_t kRingFrames = 16384; // about 0.37 s ahead at 44100 Hz
    constexpr std::size_t kMarkerCapacity = 64;
    // The decoder thread sleeps while its ring is more than half full, and fills it up in one go
    // once the mixer finds it below half (about 0.19 s left) and wakes it: it wakes a few times a
    // second, not at every block the output takes. The mixer's wake-up takes no lock and
    // may come just as the decoder goes to sleep; it comes again with the next block, and the
    // decoder also looks by itself this often.
    constexpr std::size_t kRefillBelowSamples = kRingFrames; // half the ring, in samples
    constexpr auto kDecoderIdle = std::chrono::milliseconds(100);
    // How long a mixer run by the caller waits for a decoder before it gives up (a stuck file).
    constexpr auto kManualWaitLimit = std::chrono::seconds(5);

    void pauseBriefly() { std::this_thread::sleep_for(std::chrono::microseconds(50)); }

} // namespace

std::unique_ptr<Stream> Stream::open(
    DecoderBackend& backend, const std::string& utf8Path, int outputRate, std::string& reason)
{
    auto decoder = backend.open(utf8Path, outputRate, reason);
    if (!decoder)
        return nullptr;
    return std::unique_ptr<Stream>(new Stream(std::move(decoder), outputRate));
}

Stream::Stream(std::unique_ptr<Decoder> decoder, int outputRate)
    : m_decoder(std::move(decoder))
    , m_outputRate(outputRate)
    , m_sourceRate(m_decoder->sourceRate())
    , m_sourceChannels(m_decoder->sourceChannels())
    , m_lengthFrames(m_decoder->lengthFrames())
    , m_samples(kRingFrames * 2)
    , m_markers(kMarkerCapacity)
{
    for (EffectSlot& slot : m_effects)
        slot.eq.setSampleRate(outputRate);
}

Stream::~Stream()
{
    requestQuit();
    if (m_thread.joinable())
        m_thread.join();
}

void Stream::requestQuit()
{
    m_quit.store(true, std::memory_order_release);
    wakeDecoder();
}

void Stream::wakeDecoder()
{
    {
        // Held for a moment only: the decoder thread takes it just to look at the flag.
        std::lock_guard lock(m_wakeMutex);
        m_wakeRequested.store(true, std::memory_order_relaxed);
    }
    m_wake.notify_one();
}

void Stream::nudgeDecoder()
{
    // Without the mutex a decoder that is just going to sleep misses this, and looks again after
    // kDecoderIdle; the device's callback must not wait for the decoder thread.
    m_wakeRequested.store(true, std::memory_order_relaxed);
    m_wake.notify_one();
}

void Stream::sleepUntilWoken()
{
    std::unique_lock lock(m_wakeMutex);
    m_wake.wait_for(
        lock, kDecoderIdle, [this] { return m_wakeRequested.load(std::memory_order_relaxed); });
    m_wakeRequested.store(false, std::memory_order_relaxed);
}

// GUI thread ---------------------------------------------------------------------------------

void Stream::prepare()
{
    // A file opened only to read its length never starts a thread.
    if (!m_thread.joinable()) {
        m_decoderDone.store(false, std::memory_order_relaxed);
        m_thread = std::thread([this] { decodeLoop(); });
    }
}

void Stream::play()
{
    prepare();
    RunState current = m_state.load(std::memory_order_acquire);
    for (;;) {
        if (current == RunState::Playing)
            return;
        if (current == RunState::Ended) {
            // Only the GUI thread leaves Ended, so this cannot race with the mixer.
            seek(0);
            m_state.store(RunState::Playing, std::memory_order_release);
            return;
        }
        if (m_state.compare_exchange_weak(current, RunState::Playing, std::memory_order_acq_rel))
            return;
    }
}

bool Stream::pause()
{
    RunState current = m_state.load(std::memory_order_acquire);
    while (current == RunState::Playing || current == RunState::Paused) {
        if (m_state.compare_exchange_weak(current, RunState::Paused, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

void Stream::stop()
{
    RunState current = m_state.load(std::memory_order_acquire);
    while (current == RunState::Playing || current == RunState::Paused) {
        if (m_state.compare_exchange_weak(current, RunState::Stopped, std::memory_order_acq_rel))
            return;
    }
}

ActiveState Stream::state() const
{
    switch (m_state.load(std::memory_order_acquire)) {
    case RunState::Playing:
        return ActiveState::Playing;
    case RunState::Paused:
        return ActiveState::Paused;
    case RunState::Stopped:
    case RunState::Ended:
        break;
    }
    return ActiveState::Stopped;
}

std::int64_t Stream::positionFrames() const
{
    // Until the mixer has reached a requested position, that position is the answer.
    if (m_appliedGeneration.load(std::memory_order_acquire)
        != m_seekGeneration.load(std::memory_order_relaxed))
        return m_seekTarget.load(std::memory_order_relaxed);
    return m_positionFrames.load(std::memory_order_relaxed);
}

void Stream::seek(std::int64_t sourceFrame)
{
    std::int64_t target = std::max<std::int64_t>(0, sourceFrame);
    if (m_lengthFrames > 0)
        target = std::min(target, m_lengthFrames);
    m_seekTarget.store(target, std::memory_order_relaxed);
    m_seekGeneration.fetch_add(1, std::memory_order_release);
    // A stream that had played to its end goes on from the new position at the next play().
    RunState ended = RunState::Ended;
    if (m_state.compare_exchange_strong(ended, RunState::Stopped, std::memory_order_acq_rel)) {
        // The mixer leaves an ended stream alone, so its join is the GUI thread's to forget.
        m_joined.store(false, std::memory_order_relaxed);
        m_joinOutputFrame.store(kNoJoinFrame, std::memory_order_relaxed);
    }
    wakeDecoder();
}

void Stream::setLoop(bool looping)
{
    m_loop.store(looping, std::memory_order_release);
    wakeDecoder();
}

void Stream::copyHistory(std::span<float> leftRight, std::uint64_t delayFrames) const
{
    const std::uint64_t frames = leftRight.size() / 2;
    const std::uint64_t written = m_historyFrames.load(std::memory_order_acquire);
    // Older frames than the history holds are never asked for.
    const std::uint64_t delay = std::min<std::uint64_t>(delayFrames, kHistoryFrames - frames);
    const std::uint64_t end = written > delay ? written - delay : 0;
    const std::uint64_t missing = frames - std::min(end, frames);
    for (std::uint64_t i = 0; i < frames; ++i) {
        const std::size_t to = static_cast<std::size_t>(i) * 2;
        if (i < missing) {
            leftRight[to] = leftRight[to + 1] = 0.0f;
            continue;
        }
        const std::size_t from = static_cast<std::size_t>((end - frames + i) % kHistoryFrames) * 2;
        leftRight[to] = m_history[from].load(std::memory_order_relaxed);
        leftRight[to + 1] = m_history[from + 1].load(std::memory_order_relaxed);
    }
}

void Stream::waitForDecodedFrames(std::size_t frameCount, std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (m_samples.readable() < frameCount * 2 && m_markers.readable() == 0
        && !m_decoderDone.load(std::memory_order_acquire)
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

bool Stream::seekDecoded(std::size_t frameCount) const
{
    const std::uint32_t requested = m_seekGeneration.load(std::memory_order_acquire);
    if (m_appliedGeneration.load(std::memory_order_acquire) == requested)
        return m_samples.readable() >= frameCount * 2 || m_markers.readable() > 0;
    const std::size_t markers = m_markers.readable();
    for (std::size_t i = 0; i < markers; ++i) {
        const Marker& marker = m_markers.at(i);
        if (marker.kind == Marker::Kind::Flush && marker.generation == requested)
            return i + 1 < markers || m_samples.writeIndex() / 2 - marker.frameIndex >= frameCount;
    }
    return false;
}

void Stream::waitForSeekDecoded(std::size_t frameCount, std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!seekDecoded(frameCount) && !m_decoderDone.load(std::memory_order_acquire)
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// Decoder thread -----------------------------------------------------------------------------

void Stream::decodeLoop()
{
    std::vector<float> piece;
    std::size_t used = 0; // samples of piece already in the ring
    std::uint32_t generation = 0;
    bool atEnd = false;
    // Whether the decoder started its latest pass at the file's first sample, and has yielded
    // anything since; a pass from the start that yields nothing ends the stream for good.
    bool fromStart = true;
    bool yielded = false;
    while (!m_quit.load(std::memory_order_acquire)) {
        const std::uint32_t requested = m_seekGeneration.load(std::memory_order_acquire);
        if (requested != generation) {
            if (m_markers.writable() == 0) {
                sleepUntilWoken();
                continue;
            }
            generation = requested;
            const std::int64_t target = m_seekTarget.load(std::memory_order_relaxed);
            m_decoder->seek(target);
            piece.clear();
            used = 0;
            atEnd = false;
            fromStart = target == 0;
            yielded = false;
            m_markers.push({ Marker::Kind::Flush, generation, m_samples.writeIndex() / 2, target });
            continue;
        }
        if (used == piece.size()) {
            piece.clear();
            used = 0;
            if (atEnd) {
                if (m_loop.load(std::memory_order_acquire) && m_markers.writable() > 0
                    && !(fromStart && !yielded)) {
                    m_decoder->seek(0);
                    m_markers.push(
                        { Marker::Kind::Restart, generation, m_samples.writeIndex() / 2, 0 });
                    atEnd = false;
                    fromStart = true;
                    yielded = false;
                } else {
                    sleepUntilWoken();
                }
                continue;
            }
            if (m_markers.writable() == 0) {
                sleepUntilWoken();
                continue;
            }
            if (!m_decoder->decodeNext(piece)) {
                const auto kind
                    = fromStart && !yielded ? Marker::Kind::Exhausted : Marker::Kind::End;
                m_markers.push({ kind, generation, m_samples.writeIndex() / 2, 0 });
                atEnd = true;
                continue;
            }
            yielded = yielded || !piece.empty();
        }
        const std::size_t room = std::min(piece.size() - used, m_samples.writable());
        const std::size_t written = m_samples.write(piece.data() + used, room);
        used += written;
        if (written == 0)
            sleepUntilWoken();
    }
    m_decoderDone.store(true, std::memory_order_release);
}

// Mixer thread -------------------------------------------------------------------------------

// Drops what was decoded for an earlier position once the decoder has reached the requested one.
// False while the decoder has not got there yet.
bool Stream::applySeek(bool waitForData)
{
    const auto deadline = std::chrono::steady_clock::now() + kManualWaitLimit;
    for (;;) {
        const std::uint32_t requested = m_seekGeneration.load(std::memory_order_acquire);
        if (requested == m_mixGeneration)
            return true;
        while (m_markers.readable() > 0) {
            const Marker marker = m_markers.at(0);
            m_markers.skip(1);
            if (marker.kind != Marker::Kind::Flush || marker.generation != requested)
                continue;
            m_samples.skip(static_cast<std::size_t>(marker.frameIndex * 2 - m_samples.readIndex()));
            m_mixGeneration = requested;
            m_originFrameIndex = marker.frameIndex;
            m_originSourceFrame = marker.sourceFrame;
            m_positionFrames.store(marker.sourceFrame, std::memory_order_relaxed);
            m_appliedGeneration.store(requested, std::memory_order_release);
            // The decoder thread has been waiting for the room just freed.
            if (waitForData)
                wakeDecoder();
            else
                nudgeDecoder();
            return true;
        }
        if (!waitForData || std::chrono::steady_clock::now() > deadline)
            return false;
        wakeDecoder();
        pauseBriefly();
    }
}

// The stream has played to its end.
void Stream::finish()
{
    if (m_lengthFrames > 0)
        m_positionFrames.store(m_lengthFrames, std::memory_order_relaxed);
    RunState playing = RunState::Playing;
    m_state.compare_exchange_strong(playing, RunState::Ended, std::memory_order_acq_rel);
}

// Moves up to scratch.size() / 2 frames from the ring into scratch, following the markers.
std::size_t Stream::pullFrames(std::span<float> scratch, bool waitForData)
{
    const std::size_t wanted = scratch.size() / 2;
    std::size_t produced = 0;
    auto deadline = std::chrono::steady_clock::time_point::max();
    while (produced < wanted) {
        const std::uint64_t readFrame = m_samples.readIndex() / 2;
        std::size_t available = m_samples.readable() / 2;
        const bool hasMarker = m_markers.readable() > 0;
        if (hasMarker)
            available = std::min<std::size_t>(
                available, static_cast<std::size_t>(m_markers.at(0).frameIndex - readFrame));
        const std::size_t count = std::min(available, wanted - produced);
        if (count > 0) {
            m_samples.peek(scratch.data() + produced * 2, count * 2);
            m_samples.skip(count * 2);
            produced += count;
            continue;
        }
        if (hasMarker && m_markers.at(0).frameIndex == readFrame) {
            const Marker marker = m_markers.at(0);
            if (marker.kind == Marker::Kind::Flush)
                break; // a newer seek: the next block takes it up
            if (marker.kind == Marker::Kind::Restart) {
                m_markers.skip(1);
                m_originFrameIndex = marker.frameIndex;
                m_originSourceFrame = marker.sourceFrame;
                continue;
            }
            // The end of the file.
            if (marker.kind == Marker::Kind::Exhausted || !m_loop.load(std::memory_order_acquire)) {
                m_markers.skip(1);
                // Taken before the stream reads as ended, so that whoever sees it ended also
                // sees that a follow-on plays on.
                Stream* next = m_next.exchange(nullptr, std::memory_order_acq_rel);
                if (next)
                    m_joined.store(true, std::memory_order_release);
                finish();
                m_joinedStream = next;
                break;
            }
            if (m_markers.readable() > 1 && m_markers.at(1).kind == Marker::Kind::Restart) {
                m_markers.skip(1);
                continue;
            }
            // Looping, and the decoder is about to start again: an underrun, as below.
        }
        if (!waitForData)
            break;
        if (deadline == std::chrono::steady_clock::time_point::max())
            deadline = std::chrono::steady_clock::now() + kManualWaitLimit;
        else if (std::chrono::steady_clock::now() > deadline)
            break;
        wakeDecoder();
        pauseBriefly();
    }
    if (waitForData)
        wakeDecoder();
    return produced;
}

void Stream::startAtJoin()
{
    RunState stopped = RunState::Stopped;
    m_state.compare_exchange_strong(stopped, RunState::Playing, std::memory_order_acq_rel);
}

bool Stream::mixInto(
    std::span<float> mix, std::span<float> scratch, bool waitForData, std::size_t& endedAfter)
{
    endedAfter = kNotEnded;
    const bool playing = m_state.load(std::memory_order_acquire) == RunState::Playing;
    if (!applySeek(waitForData && playing) || !playing)
        return playing;
    const std::size_t frames = pullFrames(scratch.first(mix.size()), waitForData);
    if (m_samples.readable() < kRefillBelowSamples)
        nudgeDecoder();
    // Only finish() in pullFrames leaves Playing for Ended on this thread.
    if (m_state.load(std::memory_order_relaxed) == RunState::Ended)
        endedAfter = frames;
    else
        m_joinedStream = nullptr; // paused just at the end: that follow-on is not started

    if (frames == 0)
        return true;
    const std::span<float> heard = scratch.first(frames * 2);

    for (EffectSlot& slot : m_effects) {
        if (!slot.active.load(std::memory_order_acquire))
            continue;
        const std::uint32_t serial = slot.serial.load(std::memory_order_acquire);
        if (serial != slot.seenSerial) {
            slot.seenSerial = serial;
            slot.eq.restart();
        }
        slot.eq.process(heard.data(), frames);
    }

    const std::uint64_t historyStart = m_historyFrames.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t at = static_cast<std::size_t>((historyStart + i) % kHistoryFrames) * 2;
        m_history[at].store(heard[i * 2], std::memory_order_relaxed);
        m_history[at + 1].store(heard[i * 2 + 1], std::memory_order_relaxed);
    }
    m_historyFrames.store(historyStart + frames, std::memory_order_release);

    const float gain = m_volume.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < frames * 2; ++i)
        mix[i] += heard[i] * gain;

    if (m_state.load(std::memory_order_relaxed) == RunState::Ended)
        return true; // finish() has set the position to the end
    const std::uint64_t played = m_samples.readIndex() / 2 - m_originFrameIndex;
    const std::int64_t sourcePlayed
        = static_cast<std::int64_t>((played * static_cast<std::uint64_t>(m_sourceRate)
                                        + static_cast<std::uint64_t>(m_outputRate) / 2)
            / static_cast<std::uint64_t>(m_outputRate));
    m_positionFrames.store(m_originSourceFrame + sourcePlayed, std::memory_order_relaxed);
    return true;
}

} // namespace audio
