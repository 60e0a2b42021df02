// Building the main window: the part of start-up that is ours once the libraries are loaded
// (audio start, widgets, tray menu), and one full paint of the window; opening the options dialog
// for the first time (made, shown on its settings page with the associations read, painted).

#include "options/mdform.h"
#include "ui/playform.h"
#include "ui/programobjects.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_BuildWindow(benchmark::State& state)
{
    QTemporaryDir folder;
    ProgramObjects objects(folder.path() + u'/');
    for (auto _ : state) {
        auto form = std::make_unique<TPlayForm>(objects);
        benchmark::DoNotOptimize(form.get());
        // Closing the audio device waits for its thread: that belongs to shut-down, not here.
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildWindow)->Unit(benchmark::kMillisecond);

void BM_PaintWindow(benchmark::State& state)
{
    QTemporaryDir folder;
    ProgramObjects objects(folder.path() + u'/');
    TPlayForm form(objects);
    form.show();
    for (auto _ : state)
        benchmark::DoNotOptimize(form.grab());
}
BENCHMARK(BM_PaintWindow)->Unit(benchmark::kMillisecond);

void BM_OpenOptionsFirstTime(benchmark::State& state)
{
    QTemporaryDir folder;
    ProgramObjects objects(folder.path() + u'/');
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<TPlayForm>(objects);
        form->show();
        state.ResumeTiming();
        TMDForm& dialog = form->MDForm();
        dialog.show();
        benchmark::DoNotOptimize(dialog.grab());
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenOptionsFirstTime)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
