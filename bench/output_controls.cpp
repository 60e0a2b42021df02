// Drives the audio library's output for bench/playback-figures.sh: plays a file and, at set times,
// pauses and resumes, stops and resumes, seeks into its silent part and back, lowers and restores
// the volume, mutes and unmutes, and prints "<action> <microseconds since the epoch>" as each
// call returns, so that the script finds when the sink heard the change. The output is the one the
// player would choose (LURIMO_OUTPUT, SDL_AUDIODRIVER).
// Usage: bench_output_controls FILE ROUNDS
#include "audio/audiolibrary.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

void say(const char* action)
{
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    std::printf("%s %lld\n", action, static_cast<long long>(now.count()));
    std::fflush(stdout);
}

void rest(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE ROUNDS\n", argv[0]);
        return 2;
    }
    const int rounds = std::atoi(argv[2]);
    if (!audio::init(audio::OutputKind::Device, 44100))
        return 1;
    std::printf("output %s\n", audio::outputName());
    const audio::Handle stream = audio::openFile(argv[1]);
    if (stream == 0) {
        std::fprintf(stderr, "cannot open %s: %s\n", argv[1], audio::lastError().c_str());
        return 1;
    }
    // The file is sound for its first 20 s and silence after.
    const std::int64_t sound = audio::secondsToBytes(stream, 2.0);
    const std::int64_t silence = audio::secondsToBytes(stream, 21.0);
    audio::play(stream);
    rest(1500);
    for (int round = 0; round < rounds; ++round) {
        say("pause");
        audio::pause(stream);
        rest(500);
        say("play");
        audio::play(stream);
        rest(800);
        say("stop");
        audio::stop(stream);
        rest(500);
        say("play");
        audio::play(stream);
        rest(800);
        say("seek-silence");
        audio::setPositionBytes(stream, silence);
        rest(500);
        say("seek-sound");
        audio::setPositionBytes(stream, sound);
        rest(800);
        say("volume");
        audio::setVolume(stream, 0.25f);
        rest(500);
        audio::setVolume(stream, 1.0f);
        rest(800);
        say("mute");
        audio::setOutputVolume(0.0f);
        rest(500);
        say("unmute");
        audio::setOutputVolume(1.0f);
        rest(800);
    }
    say("end");
    audio::release(stream);
    audio::shutdown();
    return 0;
}
