// One tick of the visualization panel for each mode: the sample or FFT request to the audio
// library, the visualizer's frame over a background picture and its copy into the paint box's
// image; and the same followed by painting the paint box, as the window shows it.
#include "audio/audiolibrary.h"
#include "audio/decoderbackend.h"
#include "audio/ffmpeg/ffmpegbackend.h"
#include "draw/circlescope.h"
#include "draw/ocilloscope.h"
#include "draw/spectrum.h"
#include "playback/engine.h"
#include "settings/settingsfile.h"
#include "vis/paintbox.h"
#include "vis/visualizationpanel.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

struct Player {
    Player()
        : settings(SettingsFile::pathIn(folder.path() + u'/'))
        , panel(
              spectrum, oscilloscope, circleScope, settings, folder.path() + u'/',
              [] { return CurrentStream; }, [] { return std::optional<int>(); })
    {
        circleScope.setRadius(38);
        QImage picture(80, 80, QImage::Format_RGB32);
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 80; ++x)
                picture.setPixel(x, y, qRgb(x * 3, y * 3, 128));
        }
        panel.SetVisBackground(picture);
    }

    QTemporaryDir folder;
    SettingsFile settings;
    TSpectrum spectrum { 80, 80 };
    TOcilloScope oscilloscope { 80, 80 };
    TCircleScope circleScope { 80, 80 };
    VisualizationPanel panel;
};

std::unique_ptr<Player> player;

void tick(benchmark::State& state)
{
    const auto mode = static_cast<std::uint8_t>(state.range(0));
    for (auto _ : state) {
        player->panel.DrawVisualization(CurrentStream, mode);
        benchmark::DoNotOptimize(player->panel.paintBox()->frameImage().constBits());
    }
}

void tickAndPaint(benchmark::State& state)
{
    const auto mode = static_cast<std::uint8_t>(state.range(0));
    player->panel.show();
    for (auto _ : state) {
        player->panel.DrawVisualization(CurrentStream, mode);
        player->panel.paintBox()->repaint();
    }
    player->panel.hide();
}

BENCHMARK(tick)->ArgName("mode")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(tickAndPaint)->ArgName("mode")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const auto backend = audio::makePlayerBackend(audio::ffmpegDecoderBackend());
    audio::setDecoderBackend(*backend);
    if (!audio::init(audio::OutputKind::Manual, 44100)
        || !OpenStream(CurrentStream, QStringLiteral(LURIMO_FIXTURES "/chirp.flac"))
        || !audio::play(CurrentStream)) {
        return 1;
    }
    // Enough of the music mixed for full sample and FFT histories.
    std::vector<float> block(2 * 8192);
    audio::render(block);
    player = std::make_unique<Player>();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    player.reset();
    FreeAudio();
    return 0;
}
