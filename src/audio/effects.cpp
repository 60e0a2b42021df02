/*
 * Adds, tunes and removes peaking-EQ effects in a stream's fixed set of effect slots, and hands
 * each added effect out as a handle that findEffect() resolves back to its slot and stream. Each
 * change is published through the slot's atomics, then, when the output can flush, the stream is
 * rewound to what is heard, holding the output until it returns.
 */
#include "audio/librarystate.h"

namespace audio {

using namespace internal;

namespace {

    // An effect's change is heard at once rather than after what the output has queued.
    void heardAtOnce(std::size_t streamIndex, Stream& stream)
    {
        if (!g_library->output.canFlush())
            return;
        // The hold lasts until return, so it spans the whole rewind.
        const auto hold = g_library->output.hold();
        rewindToHeard(g_library->streams[streamIndex & 0xffu], stream);
    }

} // namespace

Handle addPeakingEq(Handle handle)
{
    Stream* stream = findStream(handle);
    if (!stream)
        return 0;
    // The first inactive slot is reused; with all kMaxEffects slots active no effect is added and
    // 0 comes back.
    for (std::size_t i = 0; i < Stream::kMaxEffects; ++i) {
        Stream::EffectSlot& slot = stream->effect(i);
        if (slot.active.load(std::memory_order_relaxed))
            continue;
        // EQ and serial are written before active is stored with release, so a reader that loads
        // active with acquire sees them set.
        slot.eq.clear();
        // Wraps within kEffectSerialMask.
        g_library->effectSerial = (g_library->effectSerial + 1) & kEffectSerialMask;
        slot.serial.store(g_library->effectSerial, std::memory_order_release);
        slot.active.store(true, std::memory_order_release);
        heardAtOnce(handle, *stream);
        // E.g. stream handle 0x105, slot 2, serial 3 gives kEffectTag | 0x3000 | 0x50 | 0x2.
        return kEffectTag | (g_library->effectSerial << 12)
            | static_cast<std::uint32_t>((handle & 0xffu) << 4) | static_cast<std::uint32_t>(i);
    }
    return 0;
}

bool peakingEqParams(Handle effect, PeakingEqParams& params)
{
    const auto ref = findEffect(effect);
    return ref && ref->slot->eq.params(params);
}

bool setPeakingEqParams(Handle effect, const PeakingEqParams& params)
{
    const auto ref = findEffect(effect);
    if (!ref || !ref->slot->eq.setParams(params))
        return false;
    heardAtOnce(ref->streamIndex, *ref->stream);
    return true;
}

bool removeEffect(Handle stream, Handle effect)
{
    const auto ref = findEffect(effect);
    // An effect is removed only through the stream that holds it.
    if (!ref || ref->stream != findStream(stream))
        return false;
    ref->slot->active.store(false, std::memory_order_release);
    heardAtOnce(ref->streamIndex, *ref->stream);
    return true;
}

} // namespace audio
