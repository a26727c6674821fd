// The simulation's cost on the shipped levels, with the player bot racing: one frame of a race
// under way (physics steps, every behaviour, the bot), and one whole race from the level's load
// to the finish. Headless: nothing is drawn.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "backend/session/session.h"
#include "engine/core/log.h"
#include "engine/track/track_follower.h"
#include "game/race/running.h"

namespace {

constexpr double kFps = 60;

glyph::RunOptions levelRun(int level) {
    glyph::RunOptions o;
    o.headless = true;
    // Race N by its file: build indexes shift as scenes (a tutorial) are put before the races.
    o.scene = std::string(GLYPH_SOURCE_DIR) + "/assets/scenes/level" + std::to_string(level) + ".json";
    o.prefs = ":memory:";
    o.fps = kFps;
    o.seed = 7;
    o.autoplay = true;
    return o;
}

bool raceLive(glyph::GameSession& session) {
    glyph::GameObject* aj = session.world().find("aj");
    auto* runner = aj ? aj->getComponent<glyph::game::running>() : nullptr;
    return runner && runner->sF && runner->sF->enabled();
}

bool raceOver(glyph::GameSession& session) { return !session.autoplay()->races().empty(); }

// A session of the level with its race just gone live.
std::unique_ptr<glyph::GameSession> liveRace(int level) {
    auto session = std::make_unique<glyph::GameSession>(levelRun(level));
    while (!raceLive(*session) && session->realTime() < 60) session->frame(1 / kFps);
    return session;
}

void silenceLog() {
    if (!std::getenv("RACE_BENCH_LOG")) glyph::Log::setSink([](const std::string&) {});
}

// One frame of a race under way; a race that ends is started again (outside the timing).
void BM_RaceFrame(benchmark::State& state) {
    silenceLog();
    const int level = static_cast<int>(state.range(0));
    auto session = liveRace(level);
    for (auto _ : state) {
        session->frame(1 / kFps);
        if (raceOver(*session)) {
            state.PauseTiming();
            session.reset();   // the game's singletons belong to one live level at a time
            session = liveRace(level);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaceFrame)->DenseRange(1, 3)->Unit(benchmark::kMicrosecond);

// A whole race, from the level's load to the player's finish.
void BM_WholeRace(benchmark::State& state) {
    silenceLog();
    const int level = static_cast<int>(state.range(0));
    double frames = 0;
    for (auto _ : state) {
        glyph::GameSession session(levelRun(level));
        while (!raceOver(session) && session.realTime() < 900) {
            session.frame(1 / kFps);
            ++frames;
        }
    }
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WholeRace)->DenseRange(1, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
