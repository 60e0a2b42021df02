// One frame of each visualizer as the panel draws it: 80 × 80, its offsets and radius, copied to
// an off-screen target, in each of the three draw modes. Loud input, so every bar and stroke is
// long: the worst case the 37 ms paint timer meets.
#include "draw/bitmaptarget.h"
#include "draw/circlescope.h"
#include "draw/ocilloscope.h"
#include "draw/spectrum.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr int kSize = 80;

TWaveData loudWave()
{
    TWaveData data {};
    for (std::size_t k = 0; k < 512; ++k) {
        const double phase = 2 * M_PI * 440.0 * double(k) / 44100.0;
        const auto left = std::int16_t(std::lround(30000 * std::sin(phase)));
        const auto right = std::int16_t(std::lround(30000 * std::sin(phase * 1.5)));
        data[k] = std::uint32_t(std::uint16_t(left)) | (std::uint32_t(std::uint16_t(right)) << 16);
    }
    return data;
}

TFFTData loudSpectrum()
{
    TFFTData data {};
    for (std::size_t k = 0; k < 512; ++k)
        data[k] = float(0.3 / (1.0 + double(k) / 40.0) * (1.0 + 0.5 * std::sin(double(k))));
    return data;
}

void spectrumFrame(benchmark::State& state)
{
    TSpectrum spectrum(kSize, kSize);
    spectrum.setMode(int(state.range(0)));
    BitmapTarget target(kSize, kSize);
    const TFFTData loud = loudSpectrum();
    const TFFTData quiet {};
    bool odd = false;
    for (auto _ : state) {
        // Alternating frames keep the bars and peaks falling as well as rising.
        spectrum.Draw(target, odd ? quiet : loud, 0, 0);
        odd = !odd;
        benchmark::DoNotOptimize(target.bitmap().bits());
    }
}

void oscilloscopeFrame(benchmark::State& state)
{
    TOcilloScope scope(kSize, kSize);
    scope.setMode(int(state.range(0)));
    BitmapTarget target(kSize, kSize);
    const TWaveData wave = loudWave();
    for (auto _ : state) {
        scope.Draw(target, wave, -40, 40);
        benchmark::DoNotOptimize(target.bitmap().bits());
    }
}

void circleScopeFrame(benchmark::State& state)
{
    TCircleScope scope(kSize, kSize);
    scope.setRadius(38);
    scope.setMode(int(state.range(0)));
    BitmapTarget target(kSize, kSize);
    const TWaveData wave = loudWave();
    for (auto _ : state) {
        scope.Draw(target, wave, 40, 40);
        benchmark::DoNotOptimize(target.bitmap().bits());
    }
}

} // namespace

BENCHMARK(spectrumFrame)->ArgName("mode")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(oscilloscopeFrame)->ArgName("mode")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(circleScopeFrame)->ArgName("mode")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
