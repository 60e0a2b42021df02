/*
 * Holds the single Library and turns handles back into the streams and effects they name,
 * rejecting stale handles. A stream handle packs the slot index into its low 8 bits and the slot
 * generation above them. An effect handle carries kEffectTag, the effect index in bits 0–3, the
 * stream index in bits 4–11 and a serial from bit 12.
 */
#include "audio/librarystate.h"

namespace audio::internal {

Library* g_library = nullptr;

Stream* findStream(Handle handle)
{
    if (!g_library || handle == 0 || (handle & kEffectTag) != 0)
        return nullptr;
    const std::size_t index = handle & 0xffu;
    if (index >= kMaxStreams)
        return nullptr;
    StreamSlot& slot = g_library->streams[index];
    // When a slot has been freed or reused, its generation differs, so an old handle gives
    // nullptr.
    if (!slot.owned || slot.generation != handle >> 8)
        return nullptr;
    return slot.owned.get();
}

std::optional<EffectRef> findEffect(Handle handle)
{
    if (!g_library || (handle & kEffectTag) == 0)
        return std::nullopt;
    const std::size_t effectIndex = handle & 0xfu;
    const std::size_t streamIndex = (handle >> 4) & 0xffu;
    const std::uint32_t serial = (handle >> 12) & kEffectSerialMask;
    if (streamIndex >= kMaxStreams || effectIndex >= Stream::kMaxEffects)
        return std::nullopt;
    Stream* stream = g_library->streams[streamIndex].owned.get();
    if (!stream)
        return std::nullopt;
    Stream::EffectSlot& slot = stream->effect(effectIndex);
    // Only the serial bits that fit in a handle are compared.
    if (!slot.active.load(std::memory_order_relaxed)
        || (slot.serial.load(std::memory_order_relaxed) & kEffectSerialMask) != serial)
        return std::nullopt;
    return EffectRef { stream, &slot, streamIndex };
}

// Nothing is checked here, so the handle must be one that findStream has accepted.
StreamSlot& slotOf(Handle handle) { return g_library->streams[handle & 0xffu]; }

void reapRetired(bool waitForAll)
{
    auto& retired = g_library->retired;
    const std::uint64_t epoch = g_library->renderEpoch.load(std::memory_order_acquire);
    std::erase_if(retired, [&](const Retired& r) {
        // An entry retired at an odd epoch is kept until the epoch changes, and also until its
        // decoder has finished. waitForAll erases every entry.
        const bool mixerDone = (r.renderEpoch & 1u) == 0 || epoch != r.renderEpoch;
        return waitForAll || (mixerDone && r.stream->decoderFinished());
    });
}

} // namespace audio::internal
