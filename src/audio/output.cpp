#include "audio/output.h"

#include "audio/sample16.h"
#include "audio/sdlaudio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace audio {

namespace {

    // SDL's own block: the mixer runs once per block, so the visualization and the controls move
    // in steps of about 12 ms.
    constexpr int kDeviceBufferFrames = 512;
    constexpr int kSilentBlockFrames = 1024;
    // SDL asks PulseAudio for a target buffer of one block, so a callback that is a few
    // milliseconds late on a loaded machine is a dropout. libpulse takes this variable over the
    // attributes that the client sets: 45 ms leaves about 33 ms to spare after a block, and a
    // pause, stop or seek still reaches the ear within 60 ms.
    constexpr const char* kPulseLatencyVariable = "PULSE_LATENCY_MSEC";
    constexpr const char* kPulseLatencyMs = "45";
    // SDL drivers that are not the sound server: with one of them named, SDL plays.
    bool wantsPulse()
    {
        const char* chosen = std::getenv("LURIMO_OUTPUT");
        if (chosen && *chosen)
            return std::strcmp(chosen, "sdl") != 0;
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        return !driver || !*driver || std::strcmp(driver, "pulseaudio") == 0
            || std::strcmp(driver, "pipewire") == 0;
    }

    // How often a device's keeper looks whether it has gone idle while it is open.
    constexpr auto kKeeperLook = std::chrono::milliseconds(250);

    // The frames that PulseAudio holds, from the variable that sizes its buffer; 0 when unset.
    int pulseLatencyFrames(int sampleRate)
    {
        const char* value = std::getenv(kPulseLatencyVariable);
        if (!value)
            return 0;
        const long ms = std::strtol(value, nullptr, 10);
        return ms > 0 && ms < 10000 ? static_cast<int>(ms * sampleRate / 1000) : 0;
    }

} // namespace

OutputKind Output::open(OutputKind wanted, int sampleRate, RenderFunction render)
{
    close();
    m_render = render;
    m_sampleRate = sampleRate;
    m_stopping = false;
    // Nothing has played: the device that opens below to show that one opens is closed again at
    // once (its buffer would otherwise fill with silence that the first stream waits behind), and
    // the clock sleeps.
    m_linger.forget();
    if (wanted == OutputKind::Manual) {
        m_latencyFrames.store(0);
        m_backend = Backend::Manual;
        return m_kind = OutputKind::Manual;
    }
    if (wanted == OutputKind::Device && wantsPulse() && openPulse()) {
        m_backend = Backend::Pulse;
        return m_kind = OutputKind::Device;
    }
    m_sdl = wanted == OutputKind::Device ? sdlAudio() : nullptr;
    if (m_sdl) {
        // SDL would otherwise take over SIGINT and SIGTERM, and the player would no longer end
        // on them.
        m_sdl->setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Set before SDL's server connection exists; a value that the user has set stays.
        ::setenv(kPulseLatencyVariable, kPulseLatencyMs, 0);
        // The subsystem keeps its server connection to the end, so that a device reopens in
        // milliseconds when playing starts again.
        if (m_sdl->initSubSystem(SDL_INIT_AUDIO) == 0) {
            m_sdlStarted = true;
            // Opened now to learn whether any device opens.
            std::unique_lock lock(m_mutex);
            if (openDevice()) {
                lock.unlock();
                m_thread = std::thread([this] { keepDevice(); });
                m_backend = Backend::Sdl;
                return m_kind = OutputKind::Device;
            }
            lock.unlock();
            m_sdl->quitSubSystem(SDL_INIT_AUDIO);
            m_sdlStarted = false;
        }
    }
    m_latencyFrames.store(kSilentBlockFrames);
    m_active.store(true, std::memory_order_release);
    m_thread = std::thread([this] { runSilentClock(); });
    m_backend = Backend::Silent;
    return m_kind = OutputKind::Silent;
}

bool Output::openPulse()
{
    auto pulse = std::make_unique<PulseOutput>(m_sampleRate, m_render);
    if (!pulse->connect())
        return false;
    m_pulse = std::move(pulse);
    return true;
}

bool Output::openDevice()
{
    SDL_AudioSpec wanted {};
    wanted.freq = m_sampleRate;
    // 16-bit, so that a 16-bit source at full volume reaches the device (and the disk driver's
    // recording) sample for sample.
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = kDeviceBufferFrames;
    wanted.callback = &Output::deviceCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained {};
    // Sized before SDL's thread exists; no changes are allowed below, so it keeps this size.
    m_mixBuffer.assign(static_cast<std::size_t>(kDeviceBufferFrames) * 2, 0.0f);
    // No changes allowed: SDL converts to whatever the device takes.
    const SDL_AudioDeviceID device = m_sdl->openAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0)
        return false;
    m_device = device;
    const char* driver = m_sdl->getCurrentAudioDriver();
    const int serverFrames
        = driver && std::strcmp(driver, "pulseaudio") == 0 ? pulseLatencyFrames(m_sampleRate) : 0;
    m_latencyFrames.store(std::max<int>(obtained.samples, serverFrames));
    m_active.store(true, std::memory_order_release);
    m_sdl->pauseAudioDevice(m_device, 0);
    return true;
}

void Output::closeDevice()
{
    if (m_device == 0)
        return;
    // Returns once the callback has finished for good.
    m_sdl->closeAudioDevice(m_device);
    m_device = 0;
    m_active.store(false, std::memory_order_release);
}

void Output::wake()
{
    if (m_kind == OutputKind::Manual)
        return;
    if (m_pulse) {
        m_pulse->wake();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        markPlayed();
        // A device that no longer opens leaves the stream where it is until a later play.
        if (m_kind == OutputKind::Device && m_device == 0)
            openDevice();
        else if (m_kind == OutputKind::Silent)
            m_active.store(true, std::memory_order_release);
    }
    m_changed.notify_all();
}

void Output::keepDevice()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // Closing takes the server some 25 ms, which a play() that comes meanwhile waits for:
        // SDL's opening and closing of devices are not made to run side by side.
        if (m_device != 0 && idleLongEnough())
            closeDevice();
        if (m_device != 0)
            m_changed.wait_for(lock, kKeeperLook);
        else
            m_changed.wait(lock, [this] { return m_stopping || m_device != 0; });
    }
    closeDevice();
}

void Output::runSilentClock()
{
    std::vector<float> block(static_cast<std::size_t>(kSilentBlockFrames) * 2);
    const auto blockTime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(kSilentBlockFrames) / m_sampleRate));
    auto next = Clock::now();
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            if (!m_stopping && idleLongEnough()) {
                m_active.store(false, std::memory_order_release);
                m_changed.wait(lock, [this] { return m_stopping || !idleLongEnough(); });
                next = Clock::now();
            }
            if (m_stopping)
                return;
        }
        if (m_render(block))
            markPlayed();
        next += blockTime;
        std::this_thread::sleep_until(next);
    }
}

void Output::deviceCallback(void* userData, std::uint8_t* stream, int byteCount)
{
    auto* self = static_cast<Output*>(userData);
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    const std::size_t total = static_cast<std::size_t>(byteCount) / sizeof(std::int16_t);
    const std::span<float> mix(self->m_mixBuffer);
    bool played = false;
    for (std::size_t done = 0; done < total;) {
        const std::span<float> block = mix.first(std::min(mix.size(), total - done));
        played = self->m_render(block) || played;
        for (const float x : block)
            samples[done++] = toSample16(x);
    }
    if (played)
        self->markPlayed();
}

void Output::close()
{
    m_pulse.reset();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    {
        std::lock_guard lock(m_mutex);
        closeDevice();
    }
    if (m_sdlStarted) {
        m_sdl->quitSubSystem(SDL_INIT_AUDIO);
        m_sdlStarted = false;
    }
    m_active.store(false, std::memory_order_release);
    m_latencyFrames.store(0);
    m_kind = OutputKind::Manual;
    m_backend = Backend::Manual;
}

} // namespace audio
