#include "audio/librarystate.h"

#include <algorithm>

// The mixer: it runs on the output's thread (or the caller's, with the manual output), takes no
// lock that the GUI thread holds and allocates nothing.
namespace audio::internal {

namespace {

    // Mixes a stream and, where it ends in this block, its follow-on from the next frame on.
    bool mixWithFollowOns(Stream& first, std::span<float> mix, bool waitForData)
    {
        Library& library = *g_library;
        const std::uint64_t blockStart = library.renderedFrames.load(std::memory_order_relaxed);
        bool played = false;
        std::size_t offset = 0; // frames
        Stream* stream = &first;
        for (;;) {
            std::size_t endedAfter = Stream::kNotEnded;
            played
                = stream->mixInto(mix.subspan(offset * 2), library.scratch, waitForData, endedAfter)
                || played;
            if (endedAfter == Stream::kNotEnded)
                return played;
            Stream* next = stream->takeJoined();
            if (!next)
                return played;
            offset += endedAfter;
            stream->setJoinOutputFrame(blockStart + offset);
            next->startAtJoin();
            // Its own slot may come later in this block; it has been mixed here.
            next->claimBlock(library.blockSerial);
            stream = next;
        }
    }

} // namespace

bool renderInto(std::span<float> out, bool waitForData)
{
    Library& library = *g_library;
    library.renderEpoch.fetch_add(1, std::memory_order_acq_rel);
    const float outputGain = library.mixGain.load(std::memory_order_relaxed);
    bool played = false;
    std::size_t done = 0;
    while (done < out.size()) {
        const std::size_t count = std::min(out.size() - done, kMixBlockFrames * 2);
        const std::span<float> mix = std::span(library.mix).first(count);
        std::fill(mix.begin(), mix.end(), 0.0f);
        ++library.blockSerial;
        const std::uint64_t blockEnd
            = library.renderedFrames.load(std::memory_order_relaxed) + count / 2;
        for (StreamSlot& slot : library.streams) {
            Stream* stream = slot.live.load(std::memory_order_acquire);
            if (!stream || !stream->claimBlock(library.blockSerial))
                continue;
            const bool wasPlaying = stream->state() == ActiveState::Playing;
            played = mixWithFollowOns(*stream, mix, waitForData) || played;
            // Only the mixer ends a stream while the GUI thread holds it still.
            if (wasPlaying && stream->state() != ActiveState::Playing)
                slot.endFrame.store(blockEnd, std::memory_order_release);
        }
        for (std::size_t i = 0; i < count; ++i)
            out[done + i] = mix[i] * outputGain;
        library.renderedFrames.store(blockEnd, std::memory_order_release);
        done += count;
    }
    library.renderEpoch.fetch_add(1, std::memory_order_acq_rel);
    return played;
}

bool renderFromOutput(std::span<float> out) { return renderInto(out, false); }

} // namespace audio::internal

namespace audio {

std::size_t render(std::span<float> interleavedStereo)
{
    if (!internal::g_library) {
        std::fill(interleavedStereo.begin(), interleavedStereo.end(), 0.0f);
        return interleavedStereo.size() / 2;
    }
    internal::renderInto(interleavedStereo.first(interleavedStereo.size() / 2 * 2),
        internal::g_library->kind == OutputKind::Manual);
    return interleavedStereo.size() / 2;
}

} // namespace audio
