// Frames per second of the game's own level drawn through the scene adapter at 1080 x 1920: the
// race of level 1 a few seconds after Play, as the window shows it. Under Xvfb (started here when
// DISPLAY is unset) the drawing is Mesa's llvmpipe, a software renderer: run it with
// LP_NUM_THREADS=2 for the figure of a phone-sized machine.
//
//   window_bench                      the benchmarks (GLYPH_BENCH_SCENE picks another level,
//                                     GLYPH_BENCH_SIZE=540x960 another window size)
//   window_bench --shot=FILE.png      draws one frame of the race into a PNG and stops
//
// RaceFrame draws the 3D pass at full size, RaceFrameHalf at half size throughout. RaceFrameScaled
// is the window's own frame: the 3D pass at the scale the game's RenderScale picks for the frame
// time, the UI at full size ("scale" is where it settled).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include "backend/sdl/render_scale.h"
#include "backend/sdl/renderer.h"
#include "backend/sdl/scene_adapter.h"
#include "backend/sdl/virtual_display.h"
#include "backend/sdl/window.h"
#include "backend/session/session.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"

namespace glyph::sdl {
namespace {

glm::ivec2 windowSize() {
    const char* wanted = std::getenv("GLYPH_BENCH_SIZE");
    int w = 0, h = 0;
    if (wanted && std::sscanf(wanted, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) return {w, h};
    return {1080, 1920};
}

VirtualDisplay& display() {
    static VirtualDisplay shared;
    return shared;
}

struct Race {
    std::unique_ptr<Window> window;
    std::unique_ptr<GameSession> session;
    MeshLibrary meshes;
    PictureLibrary pictures;
    std::unique_ptr<SceneAdapter> adapter;
    std::unique_ptr<Renderer> renderer;
    RenderList list;

    Race() {
        if (!display().ready()) throw std::runtime_error("no X server: " + display().problem());
        WindowOptions options;
        options.width = windowSize().x;
        options.height = windowSize().y;
        options.vsync = false;
        window = std::make_unique<Window>(options);
        RunOptions run;
        const char* scene = std::getenv("GLYPH_BENCH_SCENE");
        run.scene = scene && *scene ? scene : "1";
        run.prefs = ":memory:";
        Log::setSink([](const std::string&) {});   // the race's log lines are not the point here
        session = std::make_unique<GameSession>(run);
        adapter = std::make_unique<SceneAdapter>(meshes, pictures);
        renderer = std::make_unique<Renderer>(meshes, pictures);
        if (GameObject* play = session->world().findPath("Canvas/menu/Play"))
            if (Button* button = play->getComponent<Button>()) button->click();
        for (int f = 0; f < 6 * 60; ++f) session->frame(1.0 / 60);   // the glide in and the first stretch
        draw();
        glFinish();
    }

    void draw() {
        adapter->fill(session->world(), list);
        renderer->draw(list, window->drawableSize());
    }
};

Race& race() {
    display();   // first, so the X server outlives the window
    static Race shared;
    return shared;
}

void counters(benchmark::State& state, const Race& r) {
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["meshes"] = r.renderer->lastFrame().meshes;
    state.counters["triangles"] = static_cast<double>(r.renderer->lastFrame().triangles);
    state.counters["ui"] = r.renderer->lastFrame().uiItems;
}

// The adapter alone: the live scene walked into a render list.
void FillRenderList(benchmark::State& state) {
    Race& r = race();
    for (auto _ : state) {
        r.adapter->fill(r.session->world(), r.list);
        benchmark::DoNotOptimize(r.list.meshes.data());
    }
    state.counters["meshes"] = static_cast<double>(r.list.meshes.size());
}
BENCHMARK(FillRenderList)->Unit(benchmark::kMicrosecond);

// The level drawn through the adapter and finished, the race standing still.
void DrawLevel(benchmark::State& state) {
    Race& r = race();
    for (auto _ : state) {
        r.draw();
        glFinish();
    }
    counters(state, r);
}
BENCHMARK(DrawLevel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);


// What one frame of the window costs: the game's frame, the adapter, the drawing, the window;
// the 3D pass at `sceneScale` of the window's width and height.
void raceFrames(benchmark::State& state, float sceneScale) {
    Race& r = race();
    r.renderer->setSceneScale(sceneScale);
    for (auto _ : state) {
        r.session->frame(1.0 / 60);
        r.draw();
        r.window->present();
        SDL_PumpEvents();
    }
    counters(state, r);
    r.renderer->setSceneScale(1.0f);
}

void RaceFrame(benchmark::State& state) { raceFrames(state, 1.0f); }
BENCHMARK(RaceFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The 3D pass always at half size: the figure the scale settles at on a large screen, without
// the ups and downs of the scale's choice.
void RaceFrameHalf(benchmark::State& state) { raceFrames(state, 0.5f); }
BENCHMARK(RaceFrameHalf)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void RaceFrameScaled(benchmark::State& state) {
    Race& r = race();
    RenderScale scale(1.0 / 60);
    auto frame = [&] {
        const auto begun = std::chrono::steady_clock::now();
        r.session->frame(1.0 / 60);
        r.renderer->setSceneScale(scale.scale());
        r.draw();
        r.window->present();
        SDL_PumpEvents();
        scale.frameTook(std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count());
    };
    for (int f = 0; f < 240; ++f) frame();   // the scale settles first
    double scales = 0;
    for (auto _ : state) {
        frame();
        scales += scale.scale();
    }
    counters(state, r);
    state.counters["scale"] = scales / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    r.renderer->setSceneScale(1.0f);
}
BENCHMARK(RaceFrameScaled)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace
} // namespace glyph::sdl

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--shot=", 7) != 0) continue;
        glyph::sdl::Race& r = glyph::sdl::race();
        r.draw();
        const bool saved = glyph::sdl::savePng(glyph::sdl::captureFrame(r.window->drawableSize()), argv[i] + 7);
        return saved ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
