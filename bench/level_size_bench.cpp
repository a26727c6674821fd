// What one frame of a race costs as its level grows: level 1 as shipped, then with 4 and 16 times
// as many objects (roadside props with solid colliders and meshes, set along a track as long again
// ahead of the finish), the bot racing. Only what is near the runners should cost, so the three
// figures should stay close.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "backend/session/session.h"
#include "engine/core/files.h"
#include "engine/core/json_text.h"
#include "engine/core/log.h"
#include "engine/track/track_follower.h"
#include "game/race/running.h"

namespace {

constexpr double kFps = 60;

// Level 1 with `times` as many objects: the extra props stand beside the track, spread along it.
std::string grownLevel(int times) {
    const std::string source = std::string(GLYPH_SOURCE_DIR) + "/assets/scenes/level1.json";
    glyph::Json scene = glyph::parseJson(glyph::files().read(source), source);
    auto& objects = scene["objects"];
    const std::size_t shipped = objects.size();
    const std::size_t extra = shipped * 12 * static_cast<std::size_t>(times - 1);   // a template is about a dozen objects
    for (std::size_t i = 0; i < extra; ++i) {
        glyph::Json prop = {{"name", "extra " + std::to_string(i)},
                            {"layer", 9},
                            {"place", {{"track", "Track"}, {"at", (static_cast<double>(i) + 0.5) / static_cast<double>(extra)}, {"lane", i % 2 ? -2.5 : 4.5}}},
                            {"components", glyph::Json::array({{{"type", "MeshRenderer"}, {"mesh", "cube"}},
                                                              {{"type", "BoxCollider"}, {"size", {1, 1, 1}}}})}};
        objects.push_back(prop);
    }
    char name[] = "/tmp/glyph-level-size-XXXXXX.json";
    close(mkstemps(name, 5));
    std::ofstream(name) << scene.dump();
    return name;
}

bool raceLive(glyph::GameSession& session) {
    glyph::GameObject* aj = session.world().find("aj");
    auto* runner = aj ? aj->getComponent<glyph::game::running>() : nullptr;
    return runner && runner->sF && runner->sF->enabled();
}

void BM_RaceFrameAsTheLevelGrows(benchmark::State& state) {
    glyph::Log::setSink([](const std::string&) {});
    const std::string file = grownLevel(static_cast<int>(state.range(0)));
    glyph::RunOptions o;
    o.headless = true;
    o.scene = file;
    o.prefs = ":memory:";
    o.fps = kFps;
    o.seed = 7;
    o.autoplay = true;
    auto session = std::make_unique<glyph::GameSession>(o);
    while (!raceLive(*session) && session->realTime() < 60) session->frame(1 / kFps);
    long frames = 0;
    for (auto _ : state) {
        session->frame(1 / kFps);
        if (++frames == 1800) {   // about half a race: start it again, outside the timing
            state.PauseTiming();
            session.reset();
            session = std::make_unique<glyph::GameSession>(o);
            while (!raceLive(*session) && session->realTime() < 60) session->frame(1 / kFps);
            frames = 0;
            state.ResumeTiming();
        }
    }
    state.counters["objects"] = static_cast<double>(session->world().objects().size());
    session.reset();
    std::remove(file.c_str());
}
BENCHMARK(BM_RaceFrameAsTheLevelGrows)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
