// Frames per second of the GLES renderer on a level-sized render list at 1080 x 1920: about 300
// meshes, a track ribbon of 600 units, water, 50 sprites, 200 particles and 30 UI items. Under
// Xvfb (started here when DISPLAY is unset) this measures Mesa's llvmpipe, a software renderer.
//
//   render_bench                      the benchmarks
//   render_bench --shot=FILE.png      draws one frame of the same list into a PNG and stops
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include "backend/sdl/renderer.h"
#include "backend/sdl/virtual_display.h"
#include "backend/sdl/window.h"

namespace glyph::sdl {
namespace {

// Builds one fixed scene in code and times how fast the renderer draws it, or saves it as a
// picture. fillLibraries registers meshes and pictures under string names, and levelList refers to
// them by those names, so the two must agree. A Stage joins window, libraries, renderer and list,
// and stageWith keeps one alive between calls and rebuilds it only when the sample count changes.
// Both benchmarks and saveShot draw through that shared Stage. Nothing in the list is random, so
// runs can be compared.
constexpr int width = 1080, height = 1920;

// The centre line every other placement is measured from: a sine 6 units to either side that
// repeats about every 283 units (45 times two pi). At z = 70.7 it is at its first far point, x =
// 6.
glm::vec3 trackCentre(float z) {
    return {6.0f * std::sin(z / 45.0f), 0.0f, z};
}

// The matrices multiply so that a vertex is scaled first, then turned about y (in radians), then
// moved. Scaling therefore follows the mesh's own axes, and the turn does not swing it around the
// world origin.
glm::mat4 placed(glm::vec3 at, glm::vec3 scale = glm::vec3(1.0f), float turn = 0.0f) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), at);
    m = glm::rotate(m, turn, glm::vec3(0, 1, 0));
    return glm::scale(m, scale);
}

void fillLibraries(MeshLibrary& meshes, PictureLibrary& pictures) {
    std::vector<glm::vec3> centres, rights;
    for (float z = -20.0f; z <= 600.0f; z += 2.0f) {
        // The direction of travel is taken from a point half a unit further on. z always differs
        // between the two, so the vector is never zero and can be normalized; up crossed with +z
        // gives +x, the right-hand side.
        glm::vec3 c = trackCentre(z), ahead = trackCentre(z + 0.5f);
        centres.push_back(c);
        rights.push_back(glm::normalize(glm::cross(glm::vec3(0, 1, 0), ahead - c)));
    }
    meshes.add("track", meshes::ribbon(centres, rights, 9.0f, 0.6f));
    meshes::GridOptions water;
    water.size = {300.0f, 700.0f};
    water.cells = {40, 90};
    water.amplitude = 0.35f;
    meshes.add("water", meshes::grid(water));

    // Trunk and crown are merged into one mesh with a colour given for each part, so a tree takes
    // one entry in the render list and levelList passes no colour for it.
    MeshData tree;
    tree.append(meshes::cylinder(6), placed({0, 0.6f, 0}, {0.35f, 0.6f, 0.35f}), glm::vec4(0.55f, 0.35f, 0.2f, 1));
    tree.append(meshes::cone(7), placed({0, 2.0f, 0}, {1.6f, 2.2f, 1.6f}), glm::vec4(0.25f, 0.7f, 0.3f, 1));
    meshes.add("tree", tree);

    // Sign pictures as the game draws them: a stroke pattern on a white board.
    const std::vector<std::vector<glm::vec2>> strokes{
        {{0, 0}, {1, 1}, {2, 0}}, {{0, 1}, {1, 0}, {2, 1}}, {{0, 0}, {0, 1}, {1, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}};
    // The names run from sign0 to sign3. levelList picks them with % 4, so a change in the number
    // of patterns needs the same change there.
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        Picture p = Picture::filled(128, 128, glm::vec4(1.0f));
        std::vector<glm::vec2> fitted = fitToPicture(strokes[i], 128, 128, 22.0f);
        drawPolyline(p, fitted, 12.0f, glm::vec4(0.15f, 0.2f, 0.55f, 1.0f));
        pictures.add("sign" + std::to_string(i), std::move(p));
    }
}

RenderList levelList() {
    RenderList list;
    list.camera.position = trackCentre(-8.0f) + glm::vec3(0, 5.0f, 0);
    // Looks from 5 units above the track at z = -8 towards a point half a unit above it at z = 14.
    // The left-handed form makes +z the forward direction, the way the level runs.
    list.camera.rotation = glm::quatLookAtLH(glm::normalize(trackCentre(14.0f) + glm::vec3(0, 0.5f, 0) - list.camera.position),
                                             glm::vec3(0, 1, 0));
    // The track goes on to z = 600, so roughly the further half of the level lies past the far
    // plane. Those entries are still handed to the renderer in each frame.
    list.camera.farPlane = 300.0f;
    list.meshes.push_back({"water", placed({0, -1.6f, 280}), glm::vec4(0.25f, 0.6f, 0.85f, 1)});
    list.meshes.push_back({"track", glm::mat4(1.0f), glm::vec4(0.93f, 0.86f, 0.72f, 1)});

    const glm::vec4 palette[] = {{0.95f, 0.45f, 0.3f, 1}, {0.98f, 0.8f, 0.25f, 1}, {0.45f, 0.75f, 0.95f, 1}, {0.75f, 0.5f, 0.9f, 1}};
    for (int i = 0; i < 100; ++i) {  // trees on both banks
        float z = static_cast<float>(i) * 5.8f;
        // Remainders stand in for random scatter. For i = 3 the tree is on the positive side at 8
        // + 21 % 5 = 9 units from the centre, at z = 17.4, scaled by 1.1.
        float side = (i % 2 == 0 ? -1.0f : 1.0f) * (8.0f + static_cast<float>((i * 7) % 5));
        list.meshes.push_back({"tree", placed(trackCentre(z) + glm::vec3(side, -0.4f, 0), glm::vec3(0.8f + 0.1f * static_cast<float>(i % 4)))});
    }
    for (int i = 0; i < 60; ++i) {  // rocks in the water
        float z = static_cast<float>(i) * 9.7f;
        // i * 3 modulo 9 is only ever 0, 3 or 6, so rocks lie 16, 19 or 22 units out, beyond the
        // trees' 8 to 12.
        float side = (i % 2 == 0 ? -1.0f : 1.0f) * (16.0f + static_cast<float>((i * 3) % 9));
        list.meshes.push_back({"sphere", placed(trackCentre(z) + glm::vec3(side, -1.2f, 0), glm::vec3(2.2f, 1.4f, 1.8f), 0.7f * static_cast<float>(i)),
                               glm::vec4(0.6f, 0.62f, 0.66f, 1)});
    }
    for (int i = 0; i < 25; ++i) {  // obstacles: a block per lane, boards with their signs
        float z = 20.0f + static_cast<float>(i) * 22.0f;
        for (int lane = 0; lane < 3; ++lane) {
            glm::vec3 at = trackCentre(z) + glm::vec3(static_cast<float>(lane - 1) * 3.0f, 0, 0);
            list.meshes.push_back({"box", placed(at + glm::vec3(0, 0.6f, 0), {2.4f, 1.2f, 0.8f}), palette[(i + lane) % 4]});
            // Odd rows leave the middle lane without a board. Over 25 rows that makes 75 blocks
            // and 63 boards, which with the other meshes brings the list to 306.
            if (lane == 1 && i % 2 == 1) continue;
            list.meshes.push_back({"box", placed(at + glm::vec3(0, 2.6f, 0.5f), {1.6f, 1.6f, 0.1f}), glm::vec4(0.35f, 0.3f, 0.3f, 1)});
            // A pair of rows adds five signs, so the cap of 50 is reached after 20 rows; the last
            // 13 boards stay bare.
            if (list.sprites.size() < 50) {
                // The sign is 0.08 nearer the camera than the board's centre. That clears the
                // half-depth of 0.05 of a unit box scaled to 0.1, so the two surfaces do not fight
                // over depth.
                list.sprites.push_back({"sign" + std::to_string((i + lane) % 4), placed(at + glm::vec3(0, 2.6f, 0.42f)), glm::vec4(1.0f),
                                        glm::vec2(1.4f)});
            }
        }
    }
    const glm::vec4 runnerColours[] = {{0.2f, 0.5f, 0.95f, 1}, {0.95f, 0.3f, 0.35f, 1}, {0.3f, 0.8f, 0.4f, 1}};
    for (int lane = 0; lane < 3; ++lane) {
        glm::vec3 at = trackCentre(4.0f + static_cast<float>(lane % 2) * 2.0f) + glm::vec3(static_cast<float>(lane - 1) * 3.0f, 0, 0);
        list.meshes.push_back({"capsule", placed(at + glm::vec3(0, 1.0f, 0), glm::vec3(0.9f, 0.5f, 0.9f)), runnerColours[lane]});
        list.meshes.push_back({"sphere", placed(at + glm::vec3(0, 1.85f, 0), glm::vec3(0.6f)), glm::vec4(1.0f, 0.85f, 0.7f, 1)});
        list.shadows.push_back({at, 0.7f});
        // Three runners give 198 puffs, and the fill-up loop below adds the last two. Along the
        // trail a puff rises, falls back, grows and fades: at k = 33, t is 0.5, so it is 2 units
        // behind with size 0.55 and alpha 0.325.
        for (int k = 0; k < 66; ++k) {  // smoke puffs trailing each runner
            float t = static_cast<float>(k) / 66.0f;
            glm::vec3 puff = at + glm::vec3(0.4f * std::sin(static_cast<float>(k) * 1.7f), 0.3f + 1.2f * t, -0.5f - 3.0f * t);
            list.particles.push_back({puff, 0.3f + 0.5f * t, glm::vec4(1.0f, 1.0f, 1.0f, 0.65f * (1.0f - t))});
        }
    }
    while (list.particles.size() < 200) list.particles.push_back({trackCentre(30.0f) + glm::vec3(0, 3, 0), 0.4f, glm::vec4(1, 0.9f, 0.3f, 0.8f)});
    while (list.shadows.size() < 20) list.shadows.push_back({trackCentre(40.0f + 10.0f * static_cast<float>(list.shadows.size())), 0.6f});
    // Raised 0.05 above the centre line's height so that the line does not lie in the same plane
    // as the track.
    std::vector<glm::vec3> trail;
    for (int k = 0; k < 40; ++k) trail.push_back(trackCentre(static_cast<float>(k)) + glm::vec3(-4.6f, 0.05f, 0));
    list.lines.push_back({trail, 0.25f, glm::vec4(1.0f, 1.0f, 1.0f, 1)});

    // HUD: score, progress, positions, buttons; 30 items in all.
    auto& ui = list.ui.items;
    ui.push_back(UiPanel{{40, 1760, 1000, 120}, glm::vec4(0.1f, 0.12f, 0.25f, 0.55f), "", 60});
    ui.push_back(UiText{"Level 3", {80, 1770, 400, 100}, 64, glm::vec4(1.0f), TextAlign::Left, true});
    ui.push_back(UiText{"1st", {600, 1770, 400, 100}, 72, glm::vec4(1.0f, 0.85f, 0.3f, 1), TextAlign::Right, true});
    ui.push_back(UiPanel{{140, 1690, 800, 28}, glm::vec4(1, 1, 1, 0.5f), "", 14});
    // Same origin as the bar before it but 420 of its 800 units wide, so progress shows as just
    // over half. It has to be pushed after the paler bar to follow it in the list.
    ui.push_back(UiPanel{{140, 1690, 420, 28}, glm::vec4(0.3f, 0.85f, 0.45f, 1), "", 14});
    for (int i = 0; i < 3; ++i) ui.push_back(UiPanel{{140.0f + 200.0f * static_cast<float>(i), 1676, 56, 56}, runnerColours[i], "", 28});
    for (int i = 0; i < 10; ++i) {
        float x = 60.0f + 96.0f * static_cast<float>(i);
        ui.push_back(UiPanel{{x, 60, 84, 84}, glm::vec4(1, 1, 1, 0.85f), "sign" + std::to_string(i % 4), 18});
        ui.push_back(UiText{std::to_string(i + 1), {x, 150, 84, 40}, 32, glm::vec4(0.1f, 0.1f, 0.2f, 1), TextAlign::Centre});
    }
    ui.push_back(UiPanel{{340, 240, 400, 130}, glm::vec4(1.0f, 0.55f, 0.15f, 1), "", 65});
    ui.push_back(UiText{"Draw \u2192", {340, 240, 400, 130}, 64, glm::vec4(1.0f), TextAlign::Centre, true});
    ui.push_back(UiText{"Draw the shape on the sign ahead to clear it!", {140, 420, 800, 160}, 44, glm::vec4(0.1f, 0.15f, 0.3f, 1),
                        TextAlign::Centre, false, true});
    return list;
}

// Created on the first call and kept until exit. Function statics are destroyed in reverse order
// of construction, which is why stageWith calls this before its own static exists.
VirtualDisplay& display() {
    static VirtualDisplay shared;
    return shared;
}

// Members are destroyed from the bottom up, so the renderer goes before the libraries it was given
// and before the window. Keep this declaration order.
struct Stage {
    int samples;
    std::unique_ptr<Window> window;
    MeshLibrary meshes;
    PictureLibrary pictures;
    std::unique_ptr<Renderer> renderer;
    RenderList list = levelList();

    explicit Stage(int msaa) : samples(msaa) {
        if (!display().ready()) throw std::runtime_error("no X server: " + display().problem());
        WindowOptions options;
        options.width = width;
        options.height = height;
        // With vsync on, presenting would wait for the display and the frame rate would measure
        // its refresh instead of the drawing.
        options.vsync = false;
        window = std::make_unique<Window>(options);
        fillLibraries(meshes, pictures);
        renderer = std::make_unique<Renderer>(meshes, pictures);
        renderer->setSceneSamples(samples);
        renderer->draw(list, window->drawableSize());  // uploads and glyph baking out of the way
        // Waits until the warm-up frame is really done, so that none of its work runs on into the
        // first timed frame.
        glFinish();
    }
};

// Benchmarks are called several times while their iteration count is worked out; keep one
// window (with its uploads) across those calls.
Stage& stageWith(int samples) {
    display();  // first, so the X server outlives the window
    static std::unique_ptr<Stage> stage;
    if (!stage || stage->samples != samples) {
        // Without this the new Stage would be built before the assignment released the old one,
        // and two windows would exist at once.
        stage.reset();
        stage = std::make_unique<Stage>(samples);
    }
    return *stage;
}

// One frame drawn and finished, without handing it to the window system.
void DrawLevel(benchmark::State& state) {
    Stage& stage = stageWith(static_cast<int>(state.range(0)));
    glm::ivec2 size = stage.window->drawableSize();
    for (auto _ : state) {
        stage.renderer->draw(stage.list, size);
        // GL calls may return before the drawing is done; without this wait the loop could time
        // little more than handing over commands.
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The renderer's own counts for the last frame drawn. One frame can speak for all because the
    // list does not change.
    state.counters["meshes"] = stage.renderer->lastFrame().meshes;
    state.counters["triangles"] = static_cast<double>(stage.renderer->lastFrame().triangles);
    state.SetLabel(std::to_string(size.x) + "x" + std::to_string(size.y) + " msaa " + std::to_string(state.range(0)));
}
// The arguments are sample counts. Wall-clock time is used because work done by other threads or a
// GPU does not show in this thread's CPU time.
BENCHMARK(DrawLevel)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The same, shown in the window each frame, as the game loop does.
void DrawAndPresentLevel(benchmark::State& state) {
    Stage& stage = stageWith(static_cast<int>(state.range(0)));
    glm::ivec2 size = stage.window->drawableSize();
    for (auto _ : state) {
        stage.renderer->draw(stage.list, size);
        stage.window->present();
        // Takes in pending window events each frame, so the queue is served during a long run.
        SDL_PumpEvents();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(std::to_string(size.x) + "x" + std::to_string(size.y) + " msaa " + std::to_string(state.range(0)));
}
BENCHMARK(DrawAndPresentLevel)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

int saveShot(const std::string& path) {
    Stage& stage = stageWith(4);
    glm::ivec2 size = stage.window->drawableSize();
    // Nothing is presented between drawing and capture, since a back buffer's contents are
    // undefined after a swap.
    stage.renderer->draw(stage.list, size);
    bool saved = savePng(captureFrame(size), path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", path.c_str());
    return saved ? 0 : 1;
}

} // namespace
} // namespace glyph::sdl

int main(int argc, char** argv) {
    // Handled before the benchmark library sees the arguments, because it would reject --shot= as
    // unknown. The prefix is 7 characters long, so argv[i] + 7 is the path.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--shot=", 7) == 0) return glyph::sdl::saveShot(argv[i] + 7);
    }
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so whatever is left is a mistake and ends
    // the run with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
