#pragma once

#include "audio/audiolibrary.h"
#include "audio/decoder.h"
#include "audio/peakingeq.h"
#include "audio/spscring.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace audio {

class DecoderBackend;

// One open file: from the first play() on, a decoder thread fills a ring of output frames ahead
// of the mixer, which takes them out, runs the effects and adds them to the output. The GUI thread
// steers both through atomics; nobody waits on anybody except the decoder thread, which sleeps
// while the ring is full.
class Stream {
public:
    static constexpr std::size_t kMaxEffects = 8;
    // What was heard last, long enough for the visualization to follow a sound server's long
    // buffer (the frames of the FFT and of the output's latency).
    static constexpr std::size_t kHistoryFrames = 16384;

    // nullptr when the back end cannot decode the file; reason then says why.
    static std::unique_ptr<Stream> open(
        DecoderBackend& backend, const std::string& utf8Path, int outputRate, std::string& reason);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Immutable after open.
    int sourceRate() const { return m_sourceRate; }
    int sourceChannels() const { return m_sourceChannels; }
    std::int64_t lengthFrames() const { return m_lengthFrames; }

    // GUI thread.
    // Starts the decoder thread without playing, so that a follow-on stream has its first frames
    // ready when the mixer reaches it.
    void prepare();
    void play();
    bool pause();
    void stop();
    ActiveState state() const;
    std::int64_t positionFrames() const;
    void seek(std::int64_t sourceFrame);
    void setVolume(float volume) { m_volume.store(volume, std::memory_order_relaxed); }
    float volume() const { return m_volume.load(std::memory_order_relaxed); }
    void setLoop(bool looping);
    bool isLooping() const { return m_loop.load(std::memory_order_relaxed); }
    // The frames heard last, delayed by delayFrames: interleaved stereo, zeros before the start.
    void copyHistory(std::span<float> leftRight, std::uint64_t delayFrames) const;
    // Waits, up to limit, until the decoder has put frameCount frames (or the file's end, or a
    // seek) into the ring: an output that opens takes a whole buffer at once, and whatever the
    // ring lacks then is heard as silence before the stream.
    void waitForDecodedFrames(std::size_t frameCount, std::chrono::milliseconds limit) const;
    // The same after a seek, with the mixer held still (it takes nothing from the ring meanwhile):
    // waits until the decoder has put frameCount frames from the requested position (or the
    // file's end) into the ring, so that an output that has just dropped what it queued is not
    // fed silence in their place.
    void waitForSeekDecoded(std::size_t frameCount, std::chrono::milliseconds limit) const;
    // Asks the decoder thread to end; decoderFinished() tells when it has.
    void requestQuit();
    bool decoderFinished() const { return m_decoderDone.load(std::memory_order_acquire); }

    // The follow-on stream (GUI thread): set, or taken back (nullptr when the mixer has already
    // gone on to it or none was set).
    void setNext(Stream* next) { m_next.store(next, std::memory_order_release); }
    Stream* takeBackNext() { return m_next.exchange(nullptr, std::memory_order_acq_rel); }
    Stream* next() const { return m_next.load(std::memory_order_acquire); }
    // Forgets the follow-on when it is that stream (which is going away).
    void forgetNext(Stream* next)
    {
        m_next.compare_exchange_strong(next, nullptr, std::memory_order_acq_rel);
    }
    // Whether the mixer has gone on from this stream's end to its follow-on; seen by the time the
    // stream reads as stopped at its end. A new play() or seek clears it.
    bool hasJoined() const { return m_joined.load(std::memory_order_acquire); }
    // The output frame at which the follow-on's first frame was mixed; kNoJoinFrame until the mixer
    // has recorded it.
    static constexpr std::uint64_t kNoJoinFrame = ~std::uint64_t { 0 };
    std::uint64_t joinOutputFrame() const
    {
        return m_joinOutputFrame.load(std::memory_order_acquire);
    }

    // Effects: slots that the GUI thread fills and empties, and the mixer runs while active.
    struct EffectSlot {
        std::atomic<bool> active { false };
        std::atomic<std::uint32_t> serial { 0 }; // changes whenever the slot is given out anew
        PeakingEq eq;
        std::uint32_t seenSerial = 0; // mixer thread only
    };
    EffectSlot& effect(std::size_t index) { return m_effects[index]; }

    // Mixer thread. Adds up to frameCount frames of this stream to mix (interleaved stereo), with
    // scratch as working space of the same size. With waitForData the mixer waits for the decoder
    // instead of leaving a gap (OutputKind::Manual). True while the stream plays, even when its
    // decoder has nothing ready yet. endedAfter is the number of frames mixed before the stream's
    // end when it ended in this call, kNotEnded otherwise.
    static constexpr std::size_t kNotEnded = ~std::size_t { 0 };
    bool mixInto(
        std::span<float> mix, std::span<float> scratch, bool waitForData, std::size_t& endedAfter);
    // The follow-on that the mixer took at this stream's end, once; nullptr when none.
    Stream* takeJoined()
    {
        Stream* joined = m_joinedStream;
        m_joinedStream = nullptr;
        return joined;
    }
    // Starts a follow-on stream at the join, and says where in the output that happened.
    void startAtJoin();
    void setJoinOutputFrame(std::uint64_t frame)
    {
        m_joinOutputFrame.store(frame, std::memory_order_release);
    }
    // Whether this stream was mixed already in the output block with that serial (a follow-on is
    // mixed by its predecessor's join before its own turn comes).
    bool claimBlock(std::uint64_t block)
    {
        if (m_mixedBlock == block)
            return false;
        m_mixedBlock = block;
        return true;
    }

private:
    struct Marker {
        enum class Kind : std::uint8_t {
            Flush, // frames before this point belong to an earlier position: drop them
            End, // the file has ended here
            Restart, // the file starts again here (looping)
            // The file has ended here having yielded nothing from its start: it ends even when
            // looping, since starting again would only yield nothing again.
            Exhausted,
        };
        Kind kind = Kind::Flush;
        std::uint32_t generation = 0;
        std::uint64_t frameIndex = 0;
        std::int64_t sourceFrame = 0;
    };
    enum class RunState : int { Stopped, Playing, Paused, Ended };

    Stream(std::unique_ptr<Decoder> decoder, int outputRate);
    void decodeLoop();
    void sleepUntilWoken();
    // From the GUI thread, or from a mixer that the caller runs (never from a device's callback).
    void wakeDecoder();
    // From the device's callback: may go unheard (the decoder then looks on its own a little
    // later).
    void nudgeDecoder();
    bool applySeek(bool waitForData);
    std::size_t pullFrames(std::span<float> scratch, bool waitForData);
    bool seekDecoded(std::size_t frameCount) const;
    void finish();

    // Immutable after open.
    std::unique_ptr<Decoder> m_decoder; // used by the decoder thread only
    int m_outputRate;
    int m_sourceRate;
    int m_sourceChannels;
    std::int64_t m_lengthFrames;

    // Shared: set by the GUI thread unless noted.
    std::atomic<RunState> m_state { RunState::Stopped }; // the mixer sets Ended
    std::atomic<bool> m_loop { false };
    std::atomic<float> m_volume { 1.0f };
    std::atomic<std::int64_t> m_seekTarget { 0 };
    std::atomic<std::uint32_t> m_seekGeneration { 0 };
    std::atomic<std::uint32_t> m_appliedGeneration { 0 }; // set by the mixer
    std::atomic<std::int64_t> m_positionFrames { 0 }; // set by the mixer
    std::atomic<bool> m_quit { false };
    std::atomic<bool> m_decoderDone { true }; // cleared by play(), set by the decoder thread
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_wakeRequested { false }; // set under m_wakeMutex except by nudgeDecoder()
    std::atomic<Stream*> m_next { nullptr }; // the GUI sets it, the mixer takes it at the end
    std::atomic<bool> m_joined { false }; // set by the mixer, cleared by the GUI thread
    std::atomic<std::uint64_t> m_joinOutputFrame { kNoJoinFrame }; // likewise

    // Decoder thread to mixer: interleaved stereo samples and the markers between them.
    SpscRing<float> m_samples;
    SpscRing<Marker> m_markers;

    // Mixer to GUI thread: what was heard last (after effects, before volume).
    std::array<std::atomic<float>, kHistoryFrames * 2> m_history {};
    std::atomic<std::uint64_t> m_historyFrames { 0 };

    std::array<EffectSlot, kMaxEffects> m_effects;

    // Mixer thread only.
    std::uint32_t m_mixGeneration = 0;
    std::uint64_t m_originFrameIndex = 0; // ring frame at which m_originSourceFrame plays
    std::int64_t m_originSourceFrame = 0;
    Stream* m_joinedStream = nullptr;
    std::uint64_t m_mixedBlock = 0;

    std::thread m_thread; // started by the first play()
};

} // namespace audio
