// The audio library's running costs: the mixer with the equalizer on (as a share of one core per
// second of audio), opening a file and reading its length per kind, and how much output a pause
// and a seek take to show. The library runs with OutputKind::Manual: the benchmark is the device.
#include "audio/audiolibrary.h"
#include "audio/decoderbackend.h"
#include "audio/ffmpeg/ffmpegbackend.h"
#include "audio/peakingeq.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr std::size_t kBlockFrames = 1024; // what the SDL device asks for at a time

std::string fixture(const char* name) { return std::string(LURIMO_FIXTURES) + "/" + name; }

void addThreeBands(audio::Handle stream)
{
    const audio::Handle effect = audio::addPeakingEq(stream);
    const float centres[] = { 125.0f, 1000.0f, 8000.0f };
    for (int band = 0; band < 3; ++band) {
        audio::PeakingEqParams params;
        params.band = band;
        params.bandwidthOctaves = 2.5f;
        params.centreHz = centres[band];
        params.gainDb = 6.0f - 4.0f * static_cast<float>(band);
        audio::setPeakingEqParams(effect, params);
    }
}

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// cpu_percent: the mixer's CPU time (this thread's; decoding runs on the stream's own thread and
// is not counted) per second of audio, in percent of one core, for a looping WAV stream without
// and with the three-band equalizer. Waiting for the decoder sleeps and costs no CPU.
void BM_MixerWithEqualizer(benchmark::State& state)
{
    audio::init(audio::OutputKind::Manual, kRate);
    const audio::Handle stream = audio::openFile(fixture("eq-bands.wav"));
    audio::setLoop(stream, true);
    if (state.range(0) != 0)
        addThreeBands(stream);
    audio::play(stream);
    std::vector<float> block(kBlockFrames * 2);
    audio::render(block);
    const double cpuBefore = threadCpuSeconds();
    for (auto _ : state) {
        audio::render(block);
        benchmark::DoNotOptimize(block.data());
    }
    const double cpu = threadCpuSeconds() - cpuBefore;
    audio::shutdown();
    const double audioSeconds
        = static_cast<double>(state.iterations()) * static_cast<double>(kBlockFrames) / kRate;
    state.counters["cpu_percent"] = 100.0 * cpu / audioSeconds;
}
BENCHMARK(BM_MixerWithEqualizer)->Arg(0)->Arg(1)->ArgName("equalizer");

// The equalizer alone: three bands on one second of stereo.
void BM_EqualizerSecond(benchmark::State& state)
{
    audio::PeakingEq eq(kRate);
    const float centres[] = { 125.0f, 1000.0f, 8000.0f };
    for (int band = 0; band < 3; ++band) {
        audio::PeakingEqParams params;
        params.band = band;
        params.bandwidthOctaves = 2.5f;
        params.centreHz = centres[band];
        params.gainDb = 5.0f;
        eq.setParams(params);
    }
    std::vector<float> second(static_cast<std::size_t>(kRate) * 2, 0.25f);
    for (auto _ : state) {
        for (std::size_t at = 0; at < second.size(); at += kBlockFrames * 2) {
            const std::size_t frames = std::min(kBlockFrames, (second.size() - at) / 2);
            eq.process(second.data() + at, frames);
        }
        benchmark::DoNotOptimize(second.data());
    }
}
BENCHMARK(BM_EqualizerSecond)->Unit(benchmark::kMicrosecond);

const char* const kKinds[] = { "tone.wav", "tone.flac", "tone-24bit.flac", "tone.ape",
    "tone-cbr.mp3", "tone-vbr.mp3", "tone-notag.mp3", "tone.wma" };

// Opening a file and reading its length, as measuring a new playlist row does.
void BM_OpenAndLength(benchmark::State& state)
{
    audio::init(audio::OutputKind::Manual, kRate);
    const std::string path = fixture(kKinds[state.range(0)]);
    for (auto _ : state) {
        const audio::Handle stream = audio::openFile(path);
        benchmark::DoNotOptimize(audio::lengthBytes(stream));
        audio::release(stream);
    }
    audio::shutdown();
    state.SetLabel(kKinds[state.range(0)]);
}
BENCHMARK(BM_OpenAndLength)
    ->DenseRange(0, 7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Seek to first new sample: the wall time from the seek call until the mixer has the first frames
// of the new position (the decoder's seek and first decode), to which a device adds its buffer.
void BM_SeekToFirstSample(benchmark::State& state)
{
    audio::init(audio::OutputKind::Manual, kRate);
    const audio::Handle stream = audio::openFile(fixture(kKinds[state.range(0)]));
    audio::play(stream);
    std::vector<float> block(64 * 2);
    audio::render(block);
    double target = 0.3;
    for (auto _ : state) {
        target = target > 1.5 ? 0.3 : target + 0.137;
        audio::setPositionBytes(stream, audio::secondsToBytes(stream, target));
        audio::render(block); // waits for the decoder
    }
    audio::shutdown();
    state.SetLabel(kKinds[state.range(0)]);
}
BENCHMARK(BM_SeekToFirstSample)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseRealTime();

// Pause to silence, in frames of output after the pause call: the mixer reads the state at each
// block, so the next block is silent; a device adds the frames it already holds.
void BM_PauseToSilence(benchmark::State& state)
{
    audio::init(audio::OutputKind::Manual, kRate);
    const audio::Handle stream = audio::openFile(fixture("tone.wav"));
    audio::setLoop(stream, true);
    std::vector<float> block(16 * 2);
    double framesToSilence = 0.0;
    for (auto _ : state) {
        audio::play(stream);
        audio::render(block);
        audio::pause(stream);
        std::size_t frames = 0;
        for (;;) {
            audio::render(block);
            if (std::all_of(block.begin(), block.end(), [](float x) { return x == 0.0f; }))
                break;
            frames += block.size() / 2;
        }
        framesToSilence += static_cast<double>(frames);
    }
    audio::shutdown();
    state.counters["frames_to_silence"]
        = benchmark::Counter(framesToSilence, benchmark::Counter::kAvgIterations);
    state.counters["ms_to_silence"]
        = benchmark::Counter(framesToSilence * 1000.0 / kRate, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PauseToSilence);

// The seek on a device (SDL's dummy driver, which pulls 1024 frames every 23.2 ms like a sound
// card): wall time from the call until the mixer has played past the new position. The loudspeaker
// hears it one device buffer (device_buffer_ms) later. A pause needs no such figure: the next
// callback is silent, so it shows within one callback period plus the buffer.
void BM_DeviceSeekLatency(benchmark::State& state)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (audio::init(audio::OutputKind::Device, kRate) != audio::OutputKind::Device) {
        state.SkipWithError("no device");
        return;
    }
    const audio::Handle stream = audio::openFile(fixture("chirp.flac"));
    audio::setLoop(stream, true);
    audio::play(stream);
    double target = 0.5;
    for (auto _ : state) {
        target = target > 3.5 ? 0.5 : target + 0.731;
        const std::int64_t bytes = audio::secondsToBytes(stream, target);
        audio::setPositionBytes(stream, bytes);
        while (audio::positionBytes(stream) <= bytes)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    state.counters["device_buffer_ms"] = 1000.0 * audio::outputLatencyFrames() / kRate;
    audio::shutdown();
}
BENCHMARK(BM_DeviceSeekLatency)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

} // namespace

int main(int argc, char** argv)
{
    const auto player = audio::makePlayerBackend(audio::ffmpegDecoderBackend());
    audio::setDecoderBackend(*player);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
