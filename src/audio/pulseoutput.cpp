/*
 * Feeds one PulseAudio playback stream from the mixer through libpulse's threaded main loop.
 * connect() starts the loop thread and waits, under the main loop's lock, until the context is
 * ready. wake() then makes the stream, or reconnects after a failure. The server's write callback
 * reaches write(), which renders float blocks, converts them to 16-bit and writes them, and
 * publishLatency() publishes the unheard frame count in a sequence lock that unheardFrames() reads
 * from any thread. A 250 ms linger timer drops the stream once LingerClock reports idle; while the
 * server is gone, a silent timer renders and discards blocks at real-time pace.
 */
#include "audio/pulseoutput.h"

#include "audio/sample16.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <pulse/pulseaudio.h>

namespace audio {

namespace {

    constexpr int kChannels = 2;
    // One interleaved stereo frame of signed 16-bit samples: 4 bytes.
    constexpr std::size_t kFrameBytes = kChannels * sizeof(std::int16_t);
    // The server asks for more once this much has played: the mixer runs about 10 times a second,
    // and the buffer never holds less than kBufferMs less this.
    constexpr int kRequestMs = 100;
    // m_mix holds one block of this size, so write() splits larger requests into blocks; at 44100
    // Hz a block lasts about 23.2 ms.
    constexpr std::size_t kMixBlockFrames = 1024;
    // How often the stream's keeper looks whether it has gone idle.
    constexpr pa_usec_t kLingerLookUs = 250 * PA_USEC_PER_MSEC;

    // Steady clock, so the latency timestamps compared in unheardFrames() are not moved by changes
    // to the wall clock.
    std::int64_t nowNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // The main loop's timers take wall-clock times.
    timeval wallClockIn(pa_usec_t delayUs)
    {
        timeval when {};
        pa_gettimeofday(&when);
        pa_timeval_add(&when, delayUs);
        return when;
    }

    pa_sample_spec sampleSpec(int sampleRate)
    {
        pa_sample_spec spec {};
        spec.format = PA_SAMPLE_S16LE;
        spec.rate = static_cast<std::uint32_t>(sampleRate);
        spec.channels = kChannels;
        return spec;
    }

    // Rounds down to whole frames before converting to bytes: 44100 Hz and 300 ms give 13230
    // frames, 52920 bytes; 20 ms gives 882 frames, 3528 bytes.
    std::uint32_t bytesOfMs(int sampleRate, int ms)
    {
        return static_cast<std::uint32_t>(sampleRate * ms / 1000) * kFrameBytes;
    }

} // namespace

// At 44100 Hz, m_samples holds 400 ms: 17640 frames, 35280 samples.
PulseOutput::PulseOutput(int sampleRate, RenderFunction render)
    : m_sampleRate(sampleRate)
    , m_render(render)
    , m_mix(kMixBlockFrames * kChannels)
    // The longest write: the whole buffer and a request more.
    , m_samples(bytesOfMs(sampleRate, kBufferMs + kRequestMs) / sizeof(std::int16_t))
{
}

PulseOutput::Hold::Hold(PulseOutput& output)
    : m_output(output)
{
    // While this lock is held, the loop thread runs no callbacks, so neither write() nor
    // silentTick() can call the render function.
    pa_threaded_mainloop_lock(m_output.m_mainloop);
}

PulseOutput::Hold::~Hold() { pa_threaded_mainloop_unlock(m_output.m_mainloop); }

bool PulseOutput::connect()
{
    // The loop thread must run before connecting, because connectContext() waits on
    // pa_threaded_mainloop_wait() for contextState() to signal.
    m_mainloop = pa_threaded_mainloop_new();
    if (!m_mainloop)
        return false;
    if (pa_threaded_mainloop_start(m_mainloop) < 0) {
        pa_threaded_mainloop_free(m_mainloop);
        m_mainloop = nullptr;
        return false;
    }
    bool connected = false;
    {
        Hold hold(*this);
        connected = connectContext();
    }
    // close() takes its own Hold and stops the loop thread, so it runs only after this block has
    // released the lock.
    if (!connected)
        close();
    return connected;
}

bool PulseOutput::connectContext()
{
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_mainloop), "Lurimo");
    if (!m_context)
        return false;
    pa_context_set_state_callback(m_context, &PulseOutput::contextState, this);
    // A server that is not running is not started for us: SDL's output takes over instead.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        dropContext();
        return false;
    }
    // Each state change signals through contextState(); READY succeeds, and FAILED or TERMINATED
    // releases the context.
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY)
            return true;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            dropContext();
            return false;
        }
        pa_threaded_mainloop_wait(m_mainloop);
    }
}

void PulseOutput::dropContext()
{
    if (!m_context)
        return;
    // Callbacks are cleared first, so no callback reaches this object from a context about to be
    // released.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

bool PulseOutput::makeStream()
{
    const pa_sample_spec spec = sampleSpec(m_sampleRate);
    m_stream = pa_stream_new(m_context, "Music", &spec, nullptr);
    if (!m_stream)
        return false;
    pa_stream_set_state_callback(m_stream, &PulseOutput::streamState, this);
    pa_stream_set_write_callback(m_stream, &PulseOutput::streamWrite, this);
    pa_stream_set_latency_update_callback(m_stream, &PulseOutput::streamLatency, this);
    pa_buffer_attr attributes {};
    // The server picks maxlength; playback starts once kStartMs is queued, and the server asks for
    // more once kRequestMs has played out of the kBufferMs target.
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = bytesOfMs(m_sampleRate, kBufferMs);
    attributes.prebuf = bytesOfMs(m_sampleRate, kStartMs);
    attributes.minreq = bytesOfMs(m_sampleRate, kRequestMs);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    pa_cvolume volume {};
    pa_cvolume_set(&volume, kChannels, pa_sw_volume_from_linear(m_volume));
    // The first write is capped at the pre-buffer size, so sound starts after about 20 ms.
    m_writeLimitFrames = static_cast<std::size_t>(startFrames());
    m_writtenSinceFlush = 0;
    m_flushedAtNs = nowNs();
    // AUTO_TIMING_UPDATE makes the server send timing updates, which reach streamLatency();
    // INTERPOLATE lets pa_stream_get_latency() estimate between them.
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_NOT_MONOTONIC);
    if (pa_stream_connect_playback(m_stream, nullptr, &attributes, flags, &volume, nullptr) < 0) {
        dropStream();
        return false;
    }
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        if (state == PA_STREAM_READY)
            break;
        if (!PA_STREAM_IS_GOOD(state)) {
            dropStream();
            return false;
        }
        pa_threaded_mainloop_wait(m_mainloop);
    }
    updateActive();
    return true;
}

void PulseOutput::dropStream()
{
    if (!m_stream)
        return;
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pa_stream_set_latency_update_callback(m_stream, nullptr, nullptr);
    // Only a ready stream is disconnected; a failed one is only unreferenced.
    if (pa_stream_get_state(m_stream) == PA_STREAM_READY)
        pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
    // An odd sequence makes unheardFrames() retry; with no stream, nothing is queued.
    m_latencySequence.fetch_add(1, std::memory_order_acq_rel);
    m_latencyFrames.store(0, std::memory_order_release);
    m_latencySequence.fetch_add(1, std::memory_order_release);
    updateActive();
}

void PulseOutput::updateActive()
{
    // True while either the stream or the silent clock consumes the mixer's output.
    m_active.store(m_stream != nullptr || m_silentTimer != nullptr, std::memory_order_release);
}

void PulseOutput::wake()
{
    Hold hold(*this);
    // Marking play first keeps the linger timer from dropping the stream that is about to be made.
    m_linger.markPlayed();
    if (m_failed) {
        dropStream();
        dropContext();
        // A successful reconnect clears m_told, so a later failure is reported again, and stops
        // the silent clock.
        if (connectContext()) {
            m_failed = false;
            m_told = false;
            stopSilentClock();
        }
    }
    if (!m_failed && !m_stream && !makeStream())
        fail("cannot play on the sound server");
    if (m_failed)
        startSilentClock();
    // Re-arms the idle check, which may have freed itself after the last idle period.
    startTimer();
}

void PulseOutput::fail(const char* what)
{
    if (!m_told)
        std::fprintf(stderr, "Lurimo: %s: playing silently until the next play.\n", what);
    m_told = true;
    m_failed = true;
    // The stream itself stays until wake(), lingerTick() or close() drops it; clearing its
    // callbacks stops write() from feeding it meanwhile.
    if (m_stream) {
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        pa_stream_set_latency_update_callback(m_stream, nullptr, nullptr);
    }
    // Streams keep time and end as if they were heard.
    if (!m_linger.idleLongEnough())
        startSilentClock();
    // Wakes a waiter in connectContext() or makeStream(), which then sees the non-good state and
    // returns false.
    pa_threaded_mainloop_signal(m_mainloop, 0);
}

void PulseOutput::contextState(pa_context* context, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    // Only a terminated connection counts as the server going away; other failures during
    // connectContext() are handled by its wait loop.
    if (state == PA_CONTEXT_FAILED && pa_context_errno(context) == PA_ERR_CONNECTIONTERMINATED)
        output->fail("the sound server has gone away");
    pa_threaded_mainloop_signal(output->m_mainloop, 0);
}

void PulseOutput::streamState(pa_stream* stream, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    // A stream that fails because its context failed is left to contextState(), so one loss is not
    // handled twice.
    if (pa_stream_get_state(stream) == PA_STREAM_FAILED
        && pa_context_get_state(pa_stream_get_context(stream)) == PA_CONTEXT_READY)
        output->fail("the sound server has ended the player's stream");
    pa_threaded_mainloop_signal(output->m_mainloop, 0);
}

void PulseOutput::startTimer()
{
    if (m_lingerTimer)
        return;
    const timeval when = wallClockIn(kLingerLookUs);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_mainloop);
    m_lingerTimer = api->time_new(api, &when, &PulseOutput::lingerTick, this);
}

void PulseOutput::lingerTick(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    // Once idle, the stream and the silent clock go, and the timer frees itself, leaving the loop
    // thread with no timer.
    if (output->m_linger.idleLongEnough()) {
        output->dropStream();
        output->stopSilentClock();
        api->time_free(event);
        output->m_lingerTimer = nullptr;
        return;
    }
    const timeval when = wallClockIn(kLingerLookUs);
    api->time_restart(event, &when);
}

void PulseOutput::startSilentClock()
{
    if (m_silentTimer)
        return;
    // The deadline for the next block on the realtime clock; the first block renders at once.
    m_silentNextUs = pa_rtclock_now();
    const timeval when = wallClockIn(0);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_mainloop);
    m_silentTimer = api->time_new(api, &when, &PulseOutput::silentTick, this);
    updateActive();
    startTimer();
}

void PulseOutput::stopSilentClock()
{
    if (!m_silentTimer)
        return;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_mainloop);
    api->time_free(m_silentTimer);
    m_silentTimer = nullptr;
    updateActive();
}

void PulseOutput::silentTick(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self)
{
    auto* output = static_cast<PulseOutput*>(self);
    // The whole block is rendered and discarded, so mixer streams advance and end without being
    // heard.
    const std::span<float> block(output->m_mix);
    if (output->m_render(block))
        output->m_linger.markPlayed();
    // 1024 frames at 44100 Hz is 23219 µs. Deadlines advance from the previous deadline, not from
    // now, so late timer firings do not drift; when behind, a delay of 0 catches up.
    const pa_usec_t blockUs
        = kMixBlockFrames * PA_USEC_PER_SEC / static_cast<pa_usec_t>(output->m_sampleRate);
    output->m_silentNextUs += blockUs;
    const pa_usec_t now = pa_rtclock_now();
    const timeval when
        = wallClockIn(output->m_silentNextUs > now ? output->m_silentNextUs - now : 0);
    api->time_restart(event, &when);
}

void PulseOutput::streamWrite(pa_stream*, std::size_t byteCount, void* self)
{
    static_cast<PulseOutput*>(self)->write(byteCount);
}

void PulseOutput::write(std::size_t byteCount)
{
    // Example: right after a flush at 44100 Hz, the server asks for 52920 bytes (13230 frames),
    // but the limit of 882 frames caps this write.
    const std::size_t frames
        = std::min({ byteCount / kFrameBytes, m_writeLimitFrames, m_samples.size() / kChannels });
    if (frames == 0)
        return;
    bool played = false;
    for (std::size_t done = 0; done < frames;) {
        const std::size_t count = std::min(kMixBlockFrames, frames - done);
        const std::span<float> block = std::span(m_mix).first(count * kChannels);
        // The render call comes before the ||, so every block is rendered even after an earlier
        // one has played.
        played = m_render(block) || played;
        std::transform(block.begin(), block.end(),
            m_samples.begin() + static_cast<std::ptrdiff_t>(done * kChannels), toSample16);
        done += count;
    }
    // With no free callback, libpulse copies the data, so m_samples is free for the next write.
    pa_stream_write(m_stream, m_samples.data(), frames * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE);
    m_writtenSinceFlush += static_cast<std::int64_t>(frames);
    // The limit doubles after each write, 882, 1764, 3528 frames and so on, up to the 17640 frames
    // m_samples holds.
    m_writeLimitFrames = std::min(m_writeLimitFrames * 2, m_samples.size() / kChannels);
    if (played)
        m_linger.markPlayed();
    publishLatency();
}

void PulseOutput::streamLatency(pa_stream*, void* self)
{
    static_cast<PulseOutput*>(self)->publishLatency();
}

void PulseOutput::publishLatency()
{
    const std::int64_t now = nowNs();
    pa_usec_t usec = 0;
    int negative = 0;
    std::int64_t frames = 0;
    // Example: 150000 µs at 44100 Hz is 6615 frames. A negative latency counts as none queued.
    if (m_stream && pa_stream_get_latency(m_stream, &usec, &negative) == 0) {
        frames = negative ? 0
                          : static_cast<std::int64_t>(
                              usec * static_cast<pa_usec_t>(m_sampleRate) / PA_USEC_PER_SEC);
    } else {
        // Right after a flush the server has not yet said where it stands: what was written
        // since, less what has had time to play.
        const std::int64_t played = (now - m_flushedAtNs) * m_sampleRate / 1000000000;
        // Example: 882 frames written 10 ms ago at 44100 Hz, 441 played, leaves 441.
        frames = std::max<std::int64_t>(0, m_writtenSinceFlush - played);
    }
    // An odd sequence marks a write in progress; acq_rel keeps the stores below from becoming
    // visible before the increment.
    m_latencySequence.fetch_add(1, std::memory_order_acq_rel);
    m_latencyFrames.store(frames, std::memory_order_release);
    m_latencyAtNs.store(now, std::memory_order_release);
    m_latencySequence.fetch_add(1, std::memory_order_release);
}

std::int64_t PulseOutput::unheardFrames() const
{
    std::int64_t frames = 0;
    std::int64_t at = 0;
    for (;;) {
        const std::uint32_t before = m_latencySequence.load(std::memory_order_acquire);
        // Acquire loads, so that the sequence is read again only after them.
        frames = m_latencyFrames.load(std::memory_order_acquire);
        at = m_latencyAtNs.load(std::memory_order_acquire);
        // Retries while a write is in progress or the sequence moved during the reads, so frames
        // and at come from one publication.
        if ((before & 1u) == 0 && m_latencySequence.load(std::memory_order_relaxed) == before)
            break;
    }
    // What was queued then has been playing since.
    const std::int64_t played = (nowNs() - at) * m_sampleRate / 1000000000;
    return std::max<std::int64_t>(0, frames - played);
}

void PulseOutput::flush()
{
    if (!m_stream)
        return;
    // The flush is not awaited; the write limit returns to the pre-buffer size, so the next sound
    // starts within about 20 ms.
    if (pa_operation* operation = pa_stream_flush(m_stream, nullptr, nullptr))
        pa_operation_unref(operation);
    m_writeLimitFrames = static_cast<std::size_t>(startFrames());
    m_writtenSinceFlush = 0;
    m_flushedAtNs = nowNs();
    publishLatency();
}

void PulseOutput::setVolume(float level)
{
    Hold hold(*this);
    // The level is kept even with no stream; makeStream() passes it as the new stream's initial
    // volume.
    m_volume = level;
    applyVolume();
}

void PulseOutput::applyVolume()
{
    // Without a ready stream, the stored level waits for the next makeStream().
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return;
    pa_cvolume volume {};
    pa_cvolume_set(&volume, kChannels, pa_sw_volume_from_linear(m_volume));
    if (pa_operation* operation = pa_context_set_sink_input_volume(
            m_context, pa_stream_get_index(m_stream), &volume, nullptr, nullptr))
        pa_operation_unref(operation);
}

void PulseOutput::close()
{
    if (!m_mainloop)
        return;
    {
        // Stream, timers, then context are released under the lock, so no callback runs on
        // half-released state.
        Hold hold(*this);
        dropStream();
        stopSilentClock();
        if (m_lingerTimer) {
            pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_mainloop);
            api->time_free(m_lingerTimer);
            m_lingerTimer = nullptr;
        }
        dropContext();
    }
    // pa_threaded_mainloop_stop() must be called with the lock released, hence after the Hold's
    // block.
    pa_threaded_mainloop_stop(m_mainloop);
    pa_threaded_mainloop_free(m_mainloop);
    m_mainloop = nullptr;
    // A later connect() and wake() start with no failure recorded and the message unprinted.
    m_failed = false;
    m_told = false;
    updateActive();
}

} // namespace audio
