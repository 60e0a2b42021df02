#pragma once

#include "audio/audiolibrary.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace audio {

// Where the mixed sound goes: the default SDL device, a silent clock that pulls the mixer at
// real-time pace when no device opens, or nobody (the caller pulls).
//
// Device and clock run only while something plays: once the mixer has reported nothing playing
// for kLinger, the device's stream on the sound server is closed (the SDL audio subsystem and its
// server connection stay, so reopening is quick) and the clock sleeps. wake() starts them again.
// A pause, a seek or the gap between two tracks is shorter than that, so neither reopens.
class Output {
public:
    // Fills leftRight with the mix; true when any stream played in it.
    using RenderFunction = bool (*)(std::span<float> leftRight);

    static constexpr std::chrono::milliseconds kLinger { 1500 };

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
    // buffer right after opening.
    int startFrames() const { return m_latencyFrames.load(std::memory_order_relaxed); }
    // Whether a device stream is open or the clock ticks. Any thread.
    bool isActive() const { return m_active.load(std::memory_order_acquire); }
    // Frames between the mixer and the loudspeaker. Any thread.
    int latencyFrames() const { return m_latencyFrames.load(std::memory_order_relaxed); }

private:
    using Clock = std::chrono::steady_clock;

    bool openDevice(); // with m_mutex held
    void closeDevice(); // with m_mutex held
    void keepDevice(); // the keeper thread of a device
    void runSilentClock(); // the clock thread of the silent output
    bool idleLongEnough() const;
    void markPlayed() { m_lastPlayed.store(Clock::now().time_since_epoch().count()); }
    static void deviceCallback(void* userData, std::uint8_t* stream, int byteCount);

    RenderFunction m_render = nullptr;
    int m_sampleRate = 44100;
    OutputKind m_kind = OutputKind::Manual;
    std::vector<float> m_mixBuffer; // the device's callback only, sized when the device opens
    bool m_sdlStarted = false;

    // The device (its handle and its opening and closing) and the clock's sleep are guarded by
    // m_mutex, which the mixer never takes.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint32_t m_device = 0;
    bool m_stopping = false;
    std::thread m_thread; // the device's keeper or the silent clock
    // When the mixer last rendered a playing stream, or wake() was called (steady clock ticks).
    std::atomic<Clock::rep> m_lastPlayed { 0 };
    std::atomic<bool> m_active { false };
    std::atomic<int> m_latencyFrames { 0 };
};

} // namespace audio
