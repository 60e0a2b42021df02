#pragma once

#include <atomic>
#include <chrono>

namespace audio {

// When an output last played something: it keeps its stream (and its thread awake) only while
// something plays and for kLinger after, so that a pause, a seek or the step to the next track
// reopens nothing. Any thread.
class LingerClock {
public:
    static constexpr std::chrono::milliseconds kLinger { 1500 };

    void markPlayed() { m_lastPlayed.store(Clock::now().time_since_epoch().count()); }
    // As if nothing had ever played: an output opened only to learn that it opens rests at once.
    void forget() { m_lastPlayed.store(0); }
    bool idleLongEnough() const
    {
        const Clock::time_point last { Clock::duration(m_lastPlayed.load()) };
        return Clock::now() - last >= kLinger;
    }

private:
    using Clock = std::chrono::steady_clock;
    std::atomic<Clock::rep> m_lastPlayed { 0 };
};

} // namespace audio
