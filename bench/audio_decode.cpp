// Decoding throughput of whole files, used by audio_decode_vs_ffmpeg.sh; the files come on the
// command line (FILE or FILE@PASSES, a file played PASSES times over). Three ways per file:
// "decoder" is what a stream's decoder thread does (open, then demux, decode and convert to 44100
// Hz stereo float until the end) with the player's back end, which decodes FLAC, MP3 and WAV
// itself; "ffmpeg-decoder" is the same with FFmpeg's back end, which decoded every kind before;
// "playback" goes through the whole library (open, play, and run the mixer until the stream ends,
// as fast as the decoder thread allows).
#include "audio/audiolibrary.h"
#include "audio/decoderbackend.h"
#include "audio/ffmpeg/ffmpegbackend.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

void decodeFile(benchmark::State& state, const std::string& path, int passes)
{
    audio::init(audio::OutputKind::Manual, 44100);
    std::vector<float> block(8192 * 2);
    double seconds = 0.0;
    for (auto _ : state) {
        const audio::Handle stream = audio::openFile(path);
        if (stream == 0) {
            state.SkipWithError("cannot open");
            break;
        }
        audio::setLoop(stream, passes > 1);
        audio::play(stream);
        std::int64_t wraps = 0;
        std::int64_t last = 0;
        while (audio::state(stream) == audio::ActiveState::Playing) {
            audio::render(block);
            const std::int64_t position = audio::positionBytes(stream);
            if (position < last && ++wraps == passes - 1)
                audio::setLoop(stream, false);
            last = position;
        }
        seconds = audio::bytesToSeconds(stream, audio::lengthBytes(stream)) * passes;
        audio::release(stream);
    }
    audio::shutdown();
    state.counters["audio_seconds"] = seconds;
}

void decodeOnly(
    benchmark::State& state, audio::DecoderBackend* backend, const std::string& path, int passes)
{
    std::vector<float> piece;
    std::size_t frames = 0;
    for (auto _ : state) {
        // Opening is measured on its own (bench_audio); ffmpeg's figure leaves it out too.
        state.PauseTiming();
        auto decoder = backend->open(path, 44100);
        state.ResumeTiming();
        if (!decoder) {
            state.SkipWithError("cannot open");
            break;
        }
        frames = 0;
        for (int pass = 0; pass < passes; ++pass) {
            if (pass > 0)
                decoder->seek(0);
            for (;;) {
                piece.clear();
                if (!decoder->decodeNext(piece))
                    break;
                frames += piece.size() / 2;
            }
        }
    }
    state.counters["audio_seconds"] = static_cast<double>(frames) / 44100.0;
}

} // namespace

int main(int argc, char** argv)
{
    const auto player = audio::makePlayerBackend(audio::ffmpegDecoderBackend());
    audio::setDecoderBackend(*player);
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        std::string path = argv[i];
        int passes = 1;
        if (const auto at = path.rfind('@'); at != std::string::npos) {
            passes = std::stoi(path.substr(at + 1));
            path.resize(at);
        }
        benchmark::RegisterBenchmark(
            ("decoder:" + path).c_str(), decodeOnly, player.get(), path, passes)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("ffmpeg-decoder:" + path).c_str(), decodeOnly,
            &audio::ffmpegDecoderBackend(), path, passes)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("playback:" + path).c_str(), decodeFile, path, passes)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
