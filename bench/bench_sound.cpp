// Sound figures: one effect played while every voice is busy (each call
// takes a voice over: stop, attach, place, play), and what the sound step
// adds to start-up (device, voices, built-in pools, the resources walk).
// Both on the loopback device, so no audio hardware is needed.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "client/app/sound_engine.h"

namespace {

using namespace quarrow;

void BM_PlaySoundAllVoicesBusy(benchmark::State& state) {
    auto engine = startSound(std::filesystem::temp_directory_path() / "quarrow-bench-no-base", 1.0f, 1.0f, 7,
                             {SoundOutput::Loopback, ""});
    if (!engine) {
        state.SkipWithError("no loopback device");
        return;
    }
    for (size_t i = 0; i < kEffectVoices; ++i) onPlaySound(engine.get(), {}, "step.stone", {0, 0, 1}, 1.0f, 1.0f);
    double x = 0;
    for (auto _ : state) {
        x = x > 10 ? 0 : x + 0.5;
        onPlaySound(engine.get(), {}, "step.stone", {x, 0, 2}, 1.0f, 1.0f);
    }
    state.counters["voices busy"] = static_cast<double>(kEffectVoices);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlaySoundAllVoicesBusy)->Unit(benchmark::kMicrosecond);

void BM_SoundStartUp(benchmark::State& state) {
    auto base = std::filesystem::temp_directory_path() / "quarrow-bench-no-base";
    for (auto _ : state) {
        auto engine = startSound(base, 1.0f, 1.0f, 7, {SoundOutput::Loopback, ""});
        benchmark::DoNotOptimize(engine.get());
        releaseSoundEngine(engine);
    }
}
BENCHMARK(BM_SoundStartUp)->Unit(benchmark::kMillisecond);

} // namespace
