// The engine core under a level's worth of behaviours: 1,000 objects, each with a behaviour that
// works every frame and every physics step and keeps a delayed call going.
#include <benchmark/benchmark.h>

#include "engine/core/world.h"

namespace glyph {
namespace {

class Busy : public Behaviour {
public:
    float phase = 0;
    int calls = 0;
    void fixedUpdate() override { phase += 0.02f; }
    void update() override {
        transform().setLocalPosition(transform().localPosition() + glm::vec3(0, 0, world().deltaTime() * 5.f));
        transform().rotate({0, 1, 0});
    }
    void tick() {
        ++calls;
        invoke("tick", 0.25f);
    }
    void start() override { invoke("tick", 0.25f * static_cast<float>(world().random().value())); }
    static void reflect(Reflect<Busy>& r) { r.field("phase", &Busy::phase).method("tick", &Busy::tick); }
};
GLYPH_COMPONENT(Busy);

void BM_ThousandBehaviours(benchmark::State& state) {
    World world;
    for (int i = 0; i < 1000; ++i) {
        GameObject& parent = world.createObject("runner " + std::to_string(i));
        world.createObject("model", &parent).addComponent<Busy>();
    }
    world.frame(1.0 / 60);
    for (auto _ : state) world.frame(1.0 / 60);
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThousandBehaviours)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace glyph

BENCHMARK_MAIN();
