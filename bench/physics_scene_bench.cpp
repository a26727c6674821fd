// What one physics step of a level costs through the scene components: every collider's pose
// and settings are brought up to date, three falling runners are swept onto the ground, and
// trigger entries are sent. A second run adds the forward ray each runner casts every step,
// which first brings the poses up to date again. Each runs on the level as made (200 colliders)
// and on one 4 and 16 times as long, to show what the colliders far from the runners cost.
#include "engine/core/world.h"
#include "engine/physics/physics.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace glyph;

constexpr std::size_t kStaticCount = 200;
constexpr std::array<float, 3> kLaneX{-2, 0, 2};
constexpr float kStepDistance = 0.2f;   // a runner at 10 units/s over one 0.02 s step

// A level-sized scene: every 5 units a ground slab (layer 9) and a roadside prop, alternating
// sides; every 15 units either an obstacle with a sign board per lane (triggers on layer 0,
// children of the obstacle) or a stunt volume (a trigger on layer 8). Then the three runners,
// each a falling body with a capsule.
struct Level {
    World world;
    std::size_t colliders = 0;
    std::size_t wanted;
    std::vector<GameObject*> runners;
    float trackLength = 0;

    void box(const std::string& name, glm::vec3 size, glm::vec3 position, bool trigger, int layer,
             GameObject* parent = nullptr) {
        if (colliders == wanted) return;
        GameObject& o = world.createObject(name, parent);
        o.setLayer(layer);
        o.transform().setPosition(position);
        auto& c = o.addComponent<BoxCollider>();
        c.setSize(size);
        c.setTrigger(trigger);
        ++colliders;
    }

    explicit Level(std::size_t times) : wanted(kStaticCount * times) {
        for (int slot = 0; colliders < wanted; ++slot) {
            const float z = 5.f * float(slot);
            trackLength = z;
            box("ground", {8, 1, 5}, {0, -0.5f, z}, false, 9);
            box("prop", {1, 3, 1}, {slot % 2 ? 6.f : -6.f, 1.5f, z}, false, 9);
            if (slot % 6 == 0) {
                GameObject& obstacle = world.createObject("obstacle");
                obstacle.transform().setLocalPosition({0, 0, z});
                for (float x : kLaneX) box("sign", {1.5f, 3, 0.2f}, {x, 1.5f, z}, true, 0, &obstacle);
            } else if (slot % 6 == 3) {
                box("stunt", {6, 2, 2}, {0, 1, z}, true, 8);
            }
        }
        for (float x : kLaneX) {
            GameObject& runner = world.createObject("aj");
            runner.transform().setLocalPosition({x, 0, 0});
            runner.addComponent<Rigidbody>();
            auto& capsule = runner.addComponent<CapsuleCollider>();
            capsule.setCenter({0, 1, 0});
            runners.push_back(&runner);
        }
    }

    // The track followers' part: each runner one step further along +z, on the ground.
    void advanceRunners() {
        for (GameObject* runner : runners) {
            glm::vec3 p = runner->transform().localPosition();
            p.z = p.z + kStepDistance < trackLength ? p.z + kStepDistance : 0;
            p.y = 0;
            runner->transform().setLocalPosition(p);
        }
    }
};

void BM_PhysicsSceneStep(benchmark::State& state) {
    Level level(static_cast<std::size_t>(state.range(0)));
    Physics& physics = Physics::of(level.world);
    for (auto _ : state) {
        level.advanceRunners();
        physics.physicsStep(level.world);
    }
    state.counters["colliders"] = double(physics.collisionWorld().size());
}
BENCHMARK(BM_PhysicsSceneStep)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_PhysicsSceneStepWithRays(benchmark::State& state) {
    Level level(static_cast<std::size_t>(state.range(0)));
    Physics& physics = Physics::of(level.world);
    for (auto _ : state) {
        level.advanceRunners();
        physics.physicsStep(level.world);
        for (GameObject* runner : level.runners)
            benchmark::DoNotOptimize(
                physics.raycast(runner->transform().position() + glm::vec3(0, 1, 0), {0, 0, 1}, 20));
    }
    state.counters["colliders"] = double(physics.collisionWorld().size());
}
BENCHMARK(BM_PhysicsSceneStepWithRays)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
