// What one physics step of a race costs the collision world: the three runners move, trigger
// entries are gathered, and each runner casts its forward ray for the sign board ahead.
#include "engine/physics/collision_world.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

using namespace glyph::physics;

constexpr float kTrackLength = 360;   // about where the 200 colliders end
constexpr std::array<float, 3> kLaneX{-2, 0, 2};
constexpr float kStepDistance = 0.2f;   // a runner at 10 units/s over one 0.02 s step

Pose at(glm::vec3 position) { return {position, glm::quat(1, 0, 0, 0), glm::vec3(1)}; }

// A level-sized world: 200 static boxes along the track. Every 5 units a ground slab (layer 9)
// and a roadside prop, alternating sides; every 15 units either a row of sign boards across the
// lanes (triggers on layer 0) or a stunt volume (a trigger on layer 8). Then the three runners.
struct Level {
    static constexpr std::size_t kStaticCount = 200;
    CollisionWorld world;
    std::array<ColliderId, 3> runners{};

    void addStatic(glm::vec3 size, glm::vec3 position, bool trigger, int layer) {
        if (world.size() < kStaticCount) world.add({.size = size}, at(position), trigger, layer, false);
    }

    Level() {
        for (int slot = 0; world.size() < kStaticCount; ++slot) {
            float z = 5.f * float(slot);
            addStatic({8, 1, 5}, {0, -0.5f, z}, false, 9);
            addStatic({1, 3, 1}, {slot % 2 ? 6.f : -6.f, 1.5f, z}, false, 9);
            if (slot % 6 == 0)
                for (float x : kLaneX) addStatic({1.5f, 3, 0.2f}, {x, 1.5f, z}, true, 0);
            else if (slot % 6 == 3)
                addStatic({6, 2, 2}, {0, 1, z}, true, 8);
        }
        for (std::size_t lane = 0; lane < runners.size(); ++lane)
            runners[lane] = world.add({.kind = ShapeKind::Capsule, .center = {0, 1, 0}}, at({kLaneX[lane], 0, 0}),
                                      false, 0, true);
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    Level level;
    float z = 0;
    for (auto _ : state) {
        z = z + kStepDistance < kTrackLength ? z + kStepDistance : 0;
        for (std::size_t lane = 0; lane < level.runners.size(); ++lane)
            level.world.setPose(level.runners[lane], at({kLaneX[lane], 0, z}));
        benchmark::DoNotOptimize(level.world.beginOverlaps());
        for (float x : kLaneX) benchmark::DoNotOptimize(level.world.raycast({x, 1, z}, {0, 0, 1}, 20));
    }
    state.counters["colliders"] = double(level.world.size());
}
BENCHMARK(BM_PhysicsStep);

} // namespace

BENCHMARK_MAIN();
