// What one frame of a race costs as its level grows: level 1 as shipped, then 4 and 16 times as
// long (grown_level.h), the bot racing. Only what is near the runners or in the camera's view
// should cost, so the three figures of each benchmark should stay close.
//
//   BM_RaceFrameAsTheLevelGrows    the simulation: physics steps, every behaviour, the bot
//   BM_RenderListAsTheLevelGrows   the scene walked into a render list for the view camera, as
//                                  the window does before drawing (culling, blob shadows)
//   BM_RenderListAfreshAsTheLevelGrows  the same list with every mesh's pose, bounds and ground
//                                  worked out afresh each frame (what the kept walk saves)
//   BM_ShadowRay...AsTheLevelGrows one ray down to the ground as a blob shadow casts it, under
//                                  the player's runner or a roadside prop: the collision world's
//                                  part of the list
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "backend/sdl/scene_adapter.h"
#include "backend/session/session.h"
#include "bench/grown_level.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/track/track_follower.h"
#include "game/race/running.h"

namespace {

constexpr double kFps = 60;
constexpr long kFramesPerRun = 1800;   // about half a race, then it starts again

bool raceLive(glyph::GameSession& session) {
    glyph::GameObject* aj = session.world().find("aj");
    auto* runner = aj ? aj->getComponent<glyph::game::running>() : nullptr;
    return runner && runner->sF && runner->sF->enabled();
}

// A race of the grown level, started again every kFramesPerRun frames outside the timing.
class GrownRace {
public:
    explicit GrownRace(int times) : file_(glyph::bench::grownLevel(times, GLYPH_SOURCE_DIR)) {
        glyph::Log::setSink([](const std::string&) {});
        options_.headless = true;
        options_.scene = file_;
        options_.prefs = ":memory:";
        options_.assets = std::string(GLYPH_SOURCE_DIR) + "/assets";
        options_.fps = kFps;
        options_.seed = 7;
        options_.autoplay = true;
        start();
    }
    ~GrownRace() {
        session_.reset();
        std::remove(file_.c_str());
    }

    glyph::GameSession& session() { return *session_; }
    void frame() {
        session_->frame(1 / kFps);
        ++frames_;
    }
    bool due() const { return frames_ >= kFramesPerRun; }   // to be started again (outside the timing)

    void start() {
        session_.reset();   // the game's singletons belong to one live level at a time
        session_ = std::make_unique<glyph::GameSession>(options_);
        while (!raceLive(*session_) && session_->realTime() < 60) session_->frame(1 / kFps);
        frames_ = 0;
    }

private:
    std::string file_;
    glyph::RunOptions options_;
    std::unique_ptr<glyph::GameSession> session_;
    long frames_ = 0;
};

void BM_RaceFrameAsTheLevelGrows(benchmark::State& state) {
    GrownRace race(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        race.frame();
        if (race.due()) {
            state.PauseTiming();
            race.start();
            state.ResumeTiming();
        }
    }
    state.counters["objects"] = static_cast<double>(race.session().world().objects().size());
}
BENCHMARK(BM_RaceFrameAsTheLevelGrows)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

void renderList(benchmark::State& state, glyph::sdl::SceneAdapter::Walk walk) {
    GrownRace race(static_cast<int>(state.range(0)));
    glyph::MeshLibrary meshes;
    glyph::PictureLibrary pictures;
    glyph::sdl::SceneAdapter adapter(meshes, pictures, walk);
    glyph::RenderList list;
    double drawn = 0, shadows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        race.frame();
        if (race.due()) race.start();
        state.ResumeTiming();
        adapter.fill(race.session().world(), list);
        drawn += static_cast<double>(list.meshes.size());
        shadows += static_cast<double>(list.shadows.size());
    }
    state.counters["objects"] = static_cast<double>(race.session().world().objects().size());
    state.counters["meshes"] = benchmark::Counter(drawn, benchmark::Counter::kAvgIterations);
    state.counters["shadows"] = benchmark::Counter(shadows, benchmark::Counter::kAvgIterations);
}

void BM_RenderListAsTheLevelGrows(benchmark::State& state) { renderList(state, glyph::sdl::SceneAdapter::Walk::kept); }
BENCHMARK(BM_RenderListAsTheLevelGrows)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_RenderListAfreshAsTheLevelGrows(benchmark::State& state) { renderList(state, glyph::sdl::SceneAdapter::Walk::plain); }
BENCHMARK(BM_RenderListAfreshAsTheLevelGrows)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

// One ray as a blob shadow casts it, from `from` straight down to the ground layer.
void shadowRay(benchmark::State& state, const std::string& from) {
    GrownRace race(static_cast<int>(state.range(0)));
    glyph::World& world = race.session().world();
    const glm::vec3 at = world.findPath(from)->transform().position();
    glyph::physics::CollisionWorld& collisions = glyph::Physics::of(world).collisionWorld();
    for (auto _ : state) benchmark::DoNotOptimize(collisions.raycast(at, glm::vec3(0, -1, 0), 30.0f, 1u << 9));
}

void BM_ShadowRayUnderTheRunnerAsTheLevelGrows(benchmark::State& state) { shadowRay(state, "aj"); }
BENCHMARK(BM_ShadowRayUnderTheRunnerAsTheLevelGrows)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

// The first roadside prop past the finish (the grown level has them from 4 on).
void BM_ShadowRayUnderAPropAsTheLevelGrows(benchmark::State& state) { shadowRay(state, "prop 0"); }
BENCHMARK(BM_ShadowRayUnderAPropAsTheLevelGrows)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
