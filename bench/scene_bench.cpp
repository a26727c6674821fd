// Loading a scene file as it grows: N props placed along a track, each with a part and a
// reference to the track, the track itself defined last (references may point forward). The
// time per object must stay the same as N doubles.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/scene/scene_loader.h"

namespace glyph {
namespace {

std::string writeScene(int objects) {
    char name[] = "/tmp/glyph-scene-bench-XXXXXX.json";
    close(mkstemps(name, 5));
    std::ofstream out(name);
    out << "{ \"objects\": [\n";
    for (int i = 0; i < objects; ++i) {
        out << "{ \"name\": \"prop " << i << "\", \"place\": { \"track\": \"Track\", \"at\": "
            << static_cast<double>(i) / objects << ", \"lane\": " << i % 3 << " },"
            << " \"components\": [ { \"type\": \"TrackFollower\", \"track\": \"Track\", \"followSpeed\": 0 } ],"
            << " \"children\": [ { \"name\": \"part\", \"position\": [0, 1, 0] } ] },\n";
    }
    out << "{ \"name\": \"Track\", \"components\": [ { \"type\": \"Track\", \"points\": [[0, 0, 0], [0, 0, 1000], [0, 0, 2000]] } ] }\n] }\n";
    return name;
}

void BM_LoadScene(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const std::string file = writeScene(objects);
    for (auto _ : state) {
        World world;
        SceneLoader loader("/nonexistent");
        world.adopt(loader.buildFile(world, file));
        benchmark::DoNotOptimize(world.objects().size());
    }
    std::remove(file.c_str());
    state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_LoadScene)->RangeMultiplier(2)->Range(12500, 200000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace glyph

BENCHMARK_MAIN();
