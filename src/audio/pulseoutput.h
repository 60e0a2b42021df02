#pragma once

#include "audio/lingerclock.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

struct pa_threaded_mainloop;
struct pa_mainloop_api;
struct pa_context;
struct pa_stream;
struct pa_time_event;
struct timeval;

namespace audio {

// The sound server's own client library as the output: one playback stream on the server, fed by
// the mixer from libpulse's main loop thread whenever the server asks for more.
//
// The server's buffer is long (kBufferMs), so a stall of the whole machine shorter than that is
// never heard; what the user does is still heard at once, because the library flushes what is
// queued (flush()) and the volume is the server's stream volume, applied as the sound leaves the
// buffer. After a start or a flush the first write is small (kStartMs, the server's pre-buffer), so
// that sound comes at once, and each later write may double until the buffer is full.
//
// Idle: the stream exists only while something plays and for LingerClock::kLinger after; then it is
// disconnected and the main loop's thread sleeps in poll() with no timer. wake() makes it again.
//
// The server going away: one line on standard error; the main loop's thread then pulls the mixer
// at real-time pace in silence, so that streams keep time and end, until the next wake() connects
// anew.
//
// Threads: connect(), wake(), close(), setVolume() and the Hold are for one thread (the GUI
// thread); unheardFrames() and isActive() for any. The mixer runs on the main loop's thread only.
class PulseOutput {
public:
    using RenderFunction = bool (*)(std::span<float> leftRight);

    static constexpr int kBufferMs = 300;
    static constexpr int kStartMs = 20;

    PulseOutput(int sampleRate, RenderFunction render);
    ~PulseOutput() { close(); }
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // Starts the main loop and connects to the server; false, with nothing left running, when no
    // server answers. No stream is made until wake().
    bool connect();
    void close();
    // A stream is about to play: the server's stream exists (again) from now on, or the silent
    // clock runs when the server is gone.
    void wake();
    // Holds the main loop, so that the mixer does not run, while the caller changes what it mixes
    // and flushes what is queued.
    class Hold {
    public:
        explicit Hold(PulseOutput& output);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        PulseOutput& m_output;
    };
    // Within a Hold: drops what the server has queued and not yet played.
    void flush();
    // The server's stream volume, 0..1 (linear; 0 is silence).
    void setVolume(float level);
    // Frames mixed and not yet heard: queued on the server or in its sink. Any thread.
    std::int64_t unheardFrames() const;
    // Whether the server's stream exists or the silent clock runs. Any thread.
    bool isActive() const { return m_active.load(std::memory_order_acquire); }
    int startFrames() const { return m_sampleRate * kStartMs / 1000; }

private:
    bool connectContext(); // within the lock
    void dropContext(); // within the lock
    bool makeStream(); // within the lock
    void dropStream(); // within the lock
    void fail(const char* what); // main loop thread
    void startTimer(); // within the lock
    void startSilentClock(); // within the lock
    void stopSilentClock(); // within the lock
    void updateActive();
    void write(std::size_t byteCount); // main loop thread
    void publishLatency(); // within the lock
    void applyVolume(); // within the lock

    static void contextState(pa_context* context, void* self);
    static void streamState(pa_stream* stream, void* self);
    static void streamWrite(pa_stream* stream, std::size_t byteCount, void* self);
    static void streamLatency(pa_stream* stream, void* self);
    static void lingerTick(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self);
    static void silentTick(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self);

    // Immutable after construction.
    const int m_sampleRate;
    const RenderFunction m_render;

    // Within the main loop's lock (the main loop's thread holds it while it runs callbacks).
    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    pa_time_event* m_lingerTimer = nullptr;
    pa_time_event* m_silentTimer = nullptr;
    std::uint64_t m_silentNextUs = 0;
    bool m_failed = false; // the server went away: reconnect at the next wake()
    bool m_told = false; // the line about it has been printed
    std::size_t m_writeLimitFrames = 0; // the largest next write, which doubles after each
    std::int64_t m_writtenSinceFlush = 0;
    std::int64_t m_flushedAtNs = 0;
    float m_volume = 1.0f;
    std::vector<float> m_mix;
    std::vector<std::int16_t> m_samples;

    // Written within the lock, read by any thread: the frames not yet heard at a moment
    // (steady clock, ns), in a sequence lock.
    std::atomic<std::uint32_t> m_latencySequence { 0 };
    std::atomic<std::int64_t> m_latencyFrames { 0 };
    std::atomic<std::int64_t> m_latencyAtNs { 0 };
    std::atomic<bool> m_active { false };
    LingerClock m_linger;
};

} // namespace audio
