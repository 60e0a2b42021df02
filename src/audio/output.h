#pragma once

#include "audio/audiolibrary.h"
#include "audio/lingerclock.h"
#include "audio/pulseoutput.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace audio {

struct SdlAudio;

// Where the mixed sound goes: the sound server through its own client library (pulseoutput.h)
// where a server answers, else the default SDL device, a silent clock that pulls the mixer at
// real-time pace when no device opens, or nobody (the caller pulls).
//
// LURIMO_OUTPUT=pulse or =sdl chooses between the first two; without it the server is asked first,
// unless SDL_AUDIODRIVER names a driver of SDL's own (the tests' dummy and disk).
//
// Device and clock run only while something plays: once the mixer has reported nothing playing
// for kLinger, the device's stream on the sound server is closed (the SDL audio subsystem and its
// server connection stay, so reopening is quick) and the clock sleeps. wake() starts them again.
// A pause, a seek or the gap between two tracks is shorter than that, so neither reopens.
class Output {
public:
    // Fills leftRight with the mix; true when any stream played in it.
    using RenderFunction = bool (*)(std::span<float> leftRight);

    // Which output runs: "pulse", "sdl", "silent" or "manual".
    enum class Backend { Manual, Pulse, Sdl, Silent };

    Output() = default;
    ~Output() { close(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // GUI thread. Returns the kind that runs.
    OutputKind open(OutputKind wanted, int sampleRate, RenderFunction render);
    void close();
    // GUI thread: a stream is about to play, so the device or the clock runs (again) from now on.
    void wake();
    // The frames that the output takes at once when it starts: SDL fills the sound server's whole
    // buffer right after opening; libpulse takes its small pre-buffer first.
    int startFrames() const
    {
        return m_pulse ? m_pulse->startFrames() : m_latencyFrames.load(std::memory_order_relaxed);
    }
    // Whether a device stream is open or the clock ticks. Any thread.
    bool isActive() const
    {
        return m_pulse ? m_pulse->isActive() : m_active.load(std::memory_order_acquire);
    }
    // Frames between the mixer and the loudspeaker. Any thread.
    int latencyFrames() const
    {
        return m_pulse ? static_cast<int>(m_pulse->unheardFrames())
                       : m_latencyFrames.load(std::memory_order_relaxed);
    }
    Backend backend() const { return m_backend; }

    // The server's output can drop what it has queued and sets the volume as the sound leaves its
    // buffer; the others play what the mixer made, a short buffer later. GUI thread.
    bool canFlush() const { return m_pulse != nullptr; }
    // Frames mixed and not yet heard that a flush would drop; 0 for outputs that cannot flush.
    // Any thread.
    std::int64_t unheardFrames() const { return m_pulse ? m_pulse->unheardFrames() : 0; }
    // Holds the mixer still (it does not run meanwhile) on an output that can flush. GUI thread.
    std::optional<PulseOutput::Hold> hold()
    {
        if (m_pulse)
            return std::optional<PulseOutput::Hold>(std::in_place, *m_pulse);
        return std::nullopt;
    }
    // Within hold(): drops what is queued and not yet heard.
    void flush()
    {
        if (m_pulse)
            m_pulse->flush();
    }
    // The server's stream volume (with canFlush() only). GUI thread.
    void setServerVolume(float level)
    {
        if (m_pulse)
            m_pulse->setVolume(level);
    }

private:
    using Clock = std::chrono::steady_clock;

    bool openPulse();
    bool openDevice(); // with m_mutex held
    void closeDevice(); // with m_mutex held
    void keepDevice(); // the keeper thread of a device
    void runSilentClock(); // the clock thread of the silent output
    bool idleLongEnough() const { return m_linger.idleLongEnough(); }
    void markPlayed() { m_linger.markPlayed(); }
    static void deviceCallback(void* userData, std::uint8_t* stream, int byteCount);

    RenderFunction m_render = nullptr;
    int m_sampleRate = 44100;
    OutputKind m_kind = OutputKind::Manual;
    Backend m_backend = Backend::Manual;
    std::unique_ptr<PulseOutput> m_pulse;
    std::vector<float> m_mixBuffer; // the device's callback only, sized when the device opens
    const SdlAudio* m_sdl = nullptr; // bound when SDL's output is wanted
    bool m_sdlStarted = false;

    // The device (its handle and its opening and closing) and the clock's sleep are guarded by
    // m_mutex, which the mixer never takes.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint32_t m_device = 0;
    bool m_stopping = false;
    std::thread m_thread; // the device's keeper or the silent clock
    // When the mixer last rendered a playing stream, or wake() was called.
    LingerClock m_linger;
    std::atomic<bool> m_active { false };
    std::atomic<int> m_latencyFrames { 0 };
};

} // namespace audio
