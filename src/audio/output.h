#pragma once

#include "audio/audiolibrary.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

namespace audio {

// Where the mixed sound goes: the default SDL device, a silent clock that pulls the mixer at
// real-time pace when no device opens, or nobody (the caller pulls).
class Output {
public:
    using RenderFunction = void (*)(std::span<float> leftRight);

    Output() = default;
    ~Output() { close(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // GUI thread. Returns the kind that runs.
    OutputKind open(OutputKind wanted, int sampleRate, RenderFunction render);
    void close();
    // Frames between the mixer and the loudspeaker.
    int latencyFrames() const { return m_latencyFrames; }

private:
    bool openDevice(int sampleRate);
    void startSilentClock(int sampleRate);
    static void deviceCallback(void* userData, std::uint8_t* stream, int byteCount);

    RenderFunction m_render = nullptr;
    std::vector<float> m_mixBuffer; // the device's callback only, sized when the device opens
    std::uint32_t m_device = 0;
    bool m_sdlStarted = false;
    std::thread m_clock;
    std::atomic<bool> m_clockStop { false };
    int m_latencyFrames = 0;
};

} // namespace audio
