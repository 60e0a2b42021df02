/*
 * Works out which frame of a stream is being heard now, given that the output still holds rendered
 * frames that have not yet been heard. heardFrame subtracts the output's unheard frames from the
 * rendered count, and heardPositionFrames converts that lag from output frames into the stream's
 * own frames. applyVolumes splits volume between the streams and the output: when the output can
 * flush, the lead stream's volume goes to the server and the other streams are scaled relative to
 * it.
 */
#include "audio/librarystate.h"

#include <algorithm>

namespace audio::internal {

namespace {

    // The rendered frame that is being heard now.
    std::uint64_t heardFrame()
    {
        const std::uint64_t rendered = g_library->renderedFrames.load(std::memory_order_acquire);
        const auto unheard = static_cast<std::uint64_t>(g_library->output.unheardFrames());
        // Clamped at 0 so that the unsigned subtraction cannot wrap when more is unheard than has
        // been rendered.
        return rendered > unheard ? rendered - unheard : 0;
    }

} // namespace

bool othersPlay(const Stream* stream)
{
    return std::any_of(
        g_library->streams.begin(), g_library->streams.end(), [stream](const StreamSlot& slot) {
            // The given stream is excluded, so passing nullptr asks whether any stream plays.
            return slot.owned && slot.owned.get() != stream
                && slot.owned->state() == ActiveState::Playing;
        });
}

bool endUnheard(const StreamSlot& slot)
{
    const std::uint64_t end = slot.endFrame.load(std::memory_order_acquire);
    // An endFrame of 0 means no end has been recorded.
    return end != 0 && end > heardFrame();
}

std::int64_t heardPositionFrames(const StreamSlot& slot, const Stream& stream)
{
    const std::int64_t position = stream.positionFrames();
    std::uint64_t lagFrames = 0;
    // A playing stream lags by the whole unheard backlog. A stream that has stopped lags only by
    // the frames between the heard frame and its recorded end.
    if (stream.state() == ActiveState::Playing)
        lagFrames = static_cast<std::uint64_t>(g_library->output.unheardFrames());
    else if (endUnheard(slot))
        lagFrames = slot.endFrame.load(std::memory_order_acquire) - heardFrame();
    if (lagFrames == 0)
        return position;
    // Output frames become source frames: 4410 unheard frames at 44100 Hz output, with a 48000 Hz
    // source, give 4800.
    const auto lag
        = static_cast<std::int64_t>(lagFrames * static_cast<std::uint64_t>(stream.sourceRate())
            / static_cast<std::uint64_t>(g_library->sampleRate));
    std::int64_t heard = position - lag;
    // A looping stream that has just started again is still heard near its end.
    if (heard < 0 && stream.isLooping() && stream.lengthFrames() > 0)
        heard = stream.lengthFrames() + heard % stream.lengthFrames();
    return std::max<std::int64_t>(0, heard);
}

void rewindToHeard(StreamSlot& slot, Stream& stream)
{
    // flush() below empties the shared output, so the rewind runs only when no other stream is
    // playing.
    if (stream.state() != ActiveState::Playing || othersPlay(&stream))
        return;
    stream.seek(heardPositionFrames(slot, stream));
    // The seek is followed by a wait for enough frames to start before flushing, so the output is
    // not left empty.
    stream.waitForSeekDecoded(
        static_cast<std::size_t>(g_library->output.startFrames()), kFirstFramesWait);
    g_library->output.flush();
}

void applyVolumes()
{
    Library& library = *g_library;
    const float output = library.outputVolume.load(std::memory_order_relaxed);
    const bool server = library.output.canFlush();
    float lead = 1.0f;
    if (server && library.leadSlot < kMaxStreams && library.streams[library.leadSlot].owned)
        lead = library.streams[library.leadSlot].volume;
    for (StreamSlot& slot : library.streams) {
        if (slot.owned)
            slot.owned->setVolume(
                server && lead > 0.0f ? std::min(1.0f, slot.volume / lead) : slot.volume);
    }
    library.mixGain.store(server ? 1.0f : output, std::memory_order_relaxed);
    if (server)
        library.output.setServerVolume(output * lead);
}

} // namespace audio::internal
