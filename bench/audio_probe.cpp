// Measuring files without opening a stream (audio::probeFile), as the playlist does for the length
// of each row on worker threads: the cost per kind on one thread, and a playlist of 1,000 mixed
// files measured on 1 and 2 threads with the results kept in row order. Files are read from the
// page cache, as they are after the first look at a folder. Where the ffmpeg program is there, a
// four-minute MP3 without a header and a four-minute WMA file are made first, to show what the
// scans of those two kinds cost on files of a real size. The back end is the player's (the
// library's own decoders for FLAC, MP3 and WAV); --ffmpeg-backend measures every kind with
// FFmpeg's, for comparison.
#include "audio/audiolibrary.h"
#include "audio/decoderbackend.h"
#include "audio/ffmpeg/ffmpegbackend.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

std::string fixture(const char* name) { return std::string(LURIMO_FIXTURES) + "/" + name; }

struct Kind {
    const char* label;
    std::string path;
};

// The kinds in the playlist mix, each a small fixture (2 s).
const std::vector<Kind>& mixedKinds()
{
    static const std::vector<Kind> kinds {
        { "WAV 16-bit", fixture("tone.wav") },
        { "FLAC", fixture("tone.flac") },
        { "APE", fixture("tone.ape") },
        { "MP3 CBR, LAME header", fixture("tone-cbr.mp3") },
        { "MP3 VBR, LAME header", fixture("tone-vbr.mp3") },
        { "MP3 without header", fixture("tone-notag.mp3") },
        { "WMA", fixture("tone.wma") },
    };
    return kinds;
}

// Files made for the run, removed at the end.
struct MadeFiles {
    std::filesystem::path folder;
    std::string longMp3; // empty when it could not be made
    std::string longWma;

    MadeFiles()
    {
        char pattern[] = "/tmp/lurimo-probe-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        folder = pattern;
        const std::string source
            = "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=240 -ac 2 ";
        const std::string mp3 = (folder / "long-noheader.mp3").string();
        const std::string wma = (folder / "long.wma").string();
        if (std::system((source + "-c:a libmp3lame -b:a 192k -write_xing 0 " + mp3).c_str()) == 0)
            longMp3 = mp3;
        if (std::system((source + "-c:a wmav2 -b:a 128k " + wma).c_str()) == 0)
            longWma = wma;
    }
    ~MadeFiles()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
};

MadeFiles* g_made = nullptr;

// One file measured over and over on one thread.
void probeOne(benchmark::State& state, const std::string& path)
{
    if (path.empty()) {
        state.SkipWithError("the file could not be made (needs the ffmpeg program)");
        return;
    }
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const auto measure = audio::probeFile(path);
        if (!measure) {
            state.SkipWithError(audio::lastError().c_str());
            return;
        }
        bytes = measure->lengthBytes;
        benchmark::DoNotOptimize(bytes);
    }
    std::error_code ignored;
    state.counters["file_kib"]
        = static_cast<double>(std::filesystem::file_size(path, ignored)) / 1024.0;
}

void BM_ProbeKind(benchmark::State& state)
{
    const Kind& kind = mixedKinds()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(kind.label);
    probeOne(state, kind.path);
}
BENCHMARK(BM_ProbeKind)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// Without the look into 16-bit PCM for DTS or MP3 that the 16-bit WAV file above pays for.
void BM_ProbeWav8Bit(benchmark::State& state) { probeOne(state, fixture("tone-u8.wav")); }
BENCHMARK(BM_ProbeWav8Bit)->Unit(benchmark::kMicrosecond);

// A header's length costs the same whatever the file's size: three minutes of FLAC.
void BM_ProbeFlac3Minutes(benchmark::State& state)
{
    probeOne(state, fixture("lengths/silence-180s.flac"));
}
BENCHMARK(BM_ProbeFlac3Minutes)->Unit(benchmark::kMicrosecond);

// The frame walk reads the whole file: four minutes at 192 kbit/s.
void BM_ProbeMp3WithoutHeader4Minutes(benchmark::State& state) { probeOne(state, g_made->longMp3); }
BENCHMARK(BM_ProbeMp3WithoutHeader4Minutes)->Unit(benchmark::kMicrosecond);

// The packet scan reads only the last two seconds: four minutes at 128 kbit/s.
void BM_ProbeWma4Minutes(benchmark::State& state) { probeOne(state, g_made->longWma); }
BENCHMARK(BM_ProbeWma4Minutes)->Unit(benchmark::kMicrosecond);

// ms_per_entry: a playlist of 1,000 files (the seven kinds above in turn) measured by
// state.range(0) worker threads, each taking the next row, the results kept in row order.
void BM_ProbePlaylist1000(benchmark::State& state)
{
    constexpr std::size_t kRows = 1000;
    const auto& kinds = mixedKinds();
    const auto threadCount = static_cast<int>(state.range(0));
    std::vector<std::optional<audio::FileMeasure>> rows(kRows);
    std::chrono::duration<double, std::milli> spent {};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::atomic<std::size_t> next { 0 };
        std::vector<std::thread> workers;
        for (int t = 0; t < threadCount; ++t) {
            workers.emplace_back([&] {
                for (std::size_t row = next++; row < kRows; row = next++)
                    rows[row] = audio::probeFile(kinds[row % kinds.size()].path);
            });
        }
        for (std::thread& worker : workers)
            worker.join();
        spent += std::chrono::steady_clock::now() - start;
    }
    for (const auto& row : rows) {
        if (!row) {
            state.SkipWithError("a file did not measure");
            return;
        }
    }
    state.counters["ms_per_entry"]
        = spent.count() / static_cast<double>(state.iterations() * kRows);
}
BENCHMARK(BM_ProbePlaylist1000)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    const auto player = audio::makePlayerBackend(audio::ffmpegDecoderBackend());
    const bool ffmpegOnly = argc > 1 && std::string_view(argv[1]) == "--ffmpeg-backend";
    if (ffmpegOnly) {
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    audio::setDecoderBackend(ffmpegOnly ? audio::ffmpegDecoderBackend() : *player);
    benchmark::Initialize(&argc, argv);
    MadeFiles made;
    g_made = &made;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
