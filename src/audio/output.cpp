#include "audio/output.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace audio {

namespace {

    constexpr int kDeviceBufferFrames = 1024;
    constexpr int kSilentBlockFrames = 1024;

} // namespace

OutputKind Output::open(OutputKind wanted, int sampleRate, RenderFunction render)
{
    close();
    m_render = render;
    if (wanted == OutputKind::Manual) {
        m_latencyFrames = 0;
        return OutputKind::Manual;
    }
    if (wanted == OutputKind::Device && openDevice(sampleRate))
        return OutputKind::Device;
    startSilentClock(sampleRate);
    return OutputKind::Silent;
}

bool Output::openDevice(int sampleRate)
{
    // SDL would otherwise take over SIGINT and SIGTERM, and the player would no longer end on them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    m_sdlStarted = true;
    SDL_AudioSpec wanted {};
    wanted.freq = sampleRate;
    // 16-bit, so that a 16-bit source at full volume reaches the device (and the disk driver's
    // recording) sample for sample.
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = kDeviceBufferFrames;
    wanted.callback = &Output::deviceCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained {};
    // No changes allowed: SDL converts to whatever the device takes.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_sdlStarted = false;
        return false;
    }
    m_latencyFrames = obtained.samples;
    m_mixBuffer.assign(static_cast<std::size_t>(obtained.samples) * 2, 0.0f);
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void Output::deviceCallback(void* userData, std::uint8_t* stream, int byteCount)
{
    auto* self = static_cast<Output*>(userData);
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    const std::size_t total = static_cast<std::size_t>(byteCount) / sizeof(std::int16_t);
    const std::span<float> mix(self->m_mixBuffer);
    for (std::size_t done = 0; done < total;) {
        const std::span<float> block = mix.first(std::min(mix.size(), total - done));
        self->m_render(block);
        for (const float x : block) {
            // The inverse of the decoders' 1/32768 scale.
            const float scaled = std::clamp(std::round(x * 32768.0f), -32768.0f, 32767.0f);
            samples[done++] = static_cast<std::int16_t>(scaled);
        }
    }
}

void Output::startSilentClock(int sampleRate)
{
    m_latencyFrames = kSilentBlockFrames;
    m_clockStop.store(false);
    m_clock = std::thread([this, sampleRate] {
        std::vector<float> block(static_cast<std::size_t>(kSilentBlockFrames) * 2);
        const auto blockTime = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(static_cast<double>(kSilentBlockFrames) / sampleRate));
        auto next = std::chrono::steady_clock::now();
        while (!m_clockStop.load(std::memory_order_acquire)) {
            m_render(block);
            next += blockTime;
            std::this_thread::sleep_until(next);
        }
    });
}

void Output::close()
{
    if (m_device != 0) {
        // Returns once the callback has finished for good.
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }
    if (m_sdlStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_sdlStarted = false;
    }
    if (m_clock.joinable()) {
        m_clockStop.store(true, std::memory_order_release);
        m_clock.join();
    }
    m_latencyFrames = 0;
}

} // namespace audio
