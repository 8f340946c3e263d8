#include "art/synth.h"
#include "engine/audio_backend.h"

#include <benchmark/benchmark.h>

// Every clip the game plays, synthesised as at start-up (one core).
static void BM_SynthesizeClips(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<mv::ClipData> clips = mv::synthesizeClips(1);
        benchmark::DoNotOptimize(clips.data());
    }
}
BENCHMARK(BM_SynthesizeClips)->Unit(benchmark::kMillisecond);
