// How well human drawings of the signs read. For every shape of the sign table, a few hundred
// drawings such as a hand makes on a 540 x 960 touch screen (60 to 400 px across, 0.2 to 1.5 s
// long, slightly tilted, with rounded corners, a shake of up to 3 px from frame to frame and a
// few still frames before the finger lifts; shapes of more than four strokes are given
// proportionally longer) go through the real device path (touch events, the
// window's input with or without its jitter filter, the pointer) and the stroke reader, and are
// judged against the sign as the runner judges them. Per shape the report gives the share
// accepted, judged wrong and ignored (too short or too long to be judged), and how many of the
// same drawings made without any shake were not accepted ("clean lost").
//
//   build/release/bench/stroke_acceptance_bench                     # both paths, every shape
//   build/release/bench/stroke_acceptance_bench --benchmark_filter=filtered
//   ACCEPTANCE_SHOW=1 ...                  # also prints every drawing that was not accepted
//   ACCEPTANCE_FILTER="1 0.01 3 1.2" ...    # tries other filter settings (see SmootherSettings)
//
// The times are of no interest; the counters are the report.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <SDL.h>
#include <glm/geometric.hpp>
#include <glm/glm.hpp>

#include "backend/sdl/device_services.h"
#include "backend/sdl/window_events.h"
#include "backend/sdl/window_input.h"
#include "engine/core/world.h"
#include "engine/input/pointer.h"
#include "game/gesture/strokes.h"

namespace {

using namespace glyph;

constexpr glm::ivec2 kWindow{540, 960};
constexpr double kFps = 60;
constexpr int kDrawingsPerShape = 300;

struct Hand {
    float size;          // window pixels across the shape's longer side
    float seconds;       // from touch-down to the last moving frame
    float tiltDegrees;
    float rounding;      // share of each stretch given to the rounded corner at each end
    float shake;         // largest offset per axis and frame, window pixels
    int stillFrames;     // frames at rest before the lift-off
    glm::vec2 centre;    // window pixels, origin bottom-left
};

Hand drawHand(std::mt19937& random, int codes) {
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    Hand h;
    h.size = uniform(60, 400);
    // 0.2 to 1.5 s for a shape of up to four strokes; a longer one takes a hand proportionally
    // longer (eight corners in a fifth of a second are beyond any finger, and beyond 60 frames a
    // second too).
    h.seconds = uniform(0.2f, 1.5f) * std::max(1.0f, static_cast<float>(codes) / 4);
    h.tiltDegrees = uniform(-12, 12);
    h.rounding = uniform(0.04f, 0.25f);
    h.shake = uniform(0, 3);
    h.stillFrames = std::uniform_int_distribution<int>(1, 5)(random);
    const float half = h.size * 0.75f;
    h.centre = {uniform(half, std::max(half, kWindow.x - half)), uniform(half, std::max(half, kWindow.y - half))};
    return h;
}

// The pattern's corners as a hand draws them: scaled, tilted, placed, each inner corner cut off
// by a curve.
std::vector<glm::vec2> handPath(std::string_view pattern, const Hand& h) {
    std::vector<glm::vec2> corners = game::strokePolyline(pattern, 0.0f);
    const float a = glm::radians(h.tiltDegrees);
    const glm::mat2 turn(std::cos(a), std::sin(a), -std::sin(a), std::cos(a));
    for (glm::vec2& c : corners) c = h.centre + turn * ((c - glm::vec2(0.5f)) * h.size);
    std::vector<glm::vec2> path{corners.front()};
    for (size_t i = 1; i + 1 < corners.size(); ++i) {
        const glm::vec2 in = glm::mix(corners[i], corners[i - 1], h.rounding);
        const glm::vec2 out = glm::mix(corners[i], corners[i + 1], h.rounding);
        for (int k = 0; k <= 8; ++k) {
            const float t = static_cast<float>(k) / 8;
            path.push_back((1 - t) * (1 - t) * in + 2 * (1 - t) * t * corners[i] + t * t * out);
        }
    }
    path.push_back(corners.back());
    return path;
}

glm::vec2 along(const std::vector<glm::vec2>& path, float fraction) {
    float total = 0;
    for (size_t i = 1; i < path.size(); ++i) total += glm::distance(path[i - 1], path[i]);
    float want = fraction * total;
    for (size_t i = 1; i < path.size(); ++i) {
        const float step = glm::distance(path[i - 1], path[i]);
        if (want <= step && step > 0) return glm::mix(path[i - 1], path[i], want / step);
        want -= step;
    }
    return path.back();
}

// The finger's position at each frame, touch-down first; slow at both ends as a hand is.
std::vector<glm::vec2> fingerFrames(std::string_view pattern, const Hand& h, std::mt19937& random) {
    const std::vector<glm::vec2> path = handPath(pattern, h);
    const int moving = std::max(2, static_cast<int>(std::lround(h.seconds * kFps)));
    std::uniform_real_distribution<float> shake(-h.shake, h.shake);
    std::vector<glm::vec2> frames;
    for (int k = 0; k <= moving + h.stillFrames; ++k) {
        const float t = std::min(1.0f, static_cast<float>(k) / static_cast<float>(moving));
        const float eased = t - std::sin(6.2831853f * t) / 6.2831853f;
        glm::vec2 p = along(path, eased);
        if (k > 0 && h.shake > 0) p += glm::vec2(shake(random), shake(random));
        frames.push_back(p);
    }
    return frames;
}

SDL_Event touch(Uint32 type, glm::vec2 windowPixelsUp) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = 1;
    e.tfinger.x = windowPixelsUp.x / static_cast<float>(kWindow.x);
    e.tfinger.y = 1.0f - windowPixelsUp.y / static_cast<float>(kWindow.y);
    return e;
}

// One drawing through the window's input and the pointer into the stroke reader.
std::string readDrawing(const std::vector<glm::vec2>& frames, bool smoothing) {
    World world;
    auto screen = std::make_shared<Screen>();
    sdl::fitScreen(*screen, kWindow, 1920);
    world.provide(screen);
    Pointer& pointer = Pointer::of(world);
    SmootherSettings settings;
    if (const char* tuned = std::getenv("ACCEPTANCE_FILTER"))   // "minCutoff beta derivativeCutoff hold"
        std::sscanf(tuned, "%f %f %f %f", &settings.minCutoff, &settings.beta, &settings.derivativeCutoff, &settings.hold);
    sdl::WindowInput input(world, smoothing, settings);
    sdl::DesktopAdverts adverts(world, GLYPH_SOURCE_DIR "/assets");
    sdl::WindowEvents events(world, input, adverts, 1920);
    const sdl::WindowSizes sizes{kWindow, kWindow};
    game::StrokeState state;
    auto frame = [&] {
        input.frame(1.0 / kFps);
        world.frame(1.0 / kFps);
        return game::strokeFrame(state, {pointer.held(), pointer.pressed(), pointer.released(), glm::vec2(pointer.position())});
    };
    events.handle(touch(SDL_FINGERDOWN, frames.front()), sizes);
    frame();
    for (size_t k = 1; k < frames.size(); ++k) {
        events.handle(touch(SDL_FINGERMOTION, frames[k]), sizes);
        frame();
    }
    events.handle(touch(SDL_FINGERUP, frames.back()), sizes);
    frame();
    return state.dir;
}

void Acceptance(benchmark::State& st, const game::SignShape* shape, bool smoothing) {
    int accepted = 0, wrong = 0, ignored = 0, cleanLost = 0;
    for (auto _ : st) {
        std::mt19937 random(std::hash<std::string_view>{}(shape->tag) & 0xffffff);
        for (int n = 0; n < kDrawingsPerShape; ++n) {
            Hand hand = drawHand(random, static_cast<int>(shape->expected.size() / 2));
            const std::uint32_t seed = random();
            std::mt19937 shaking(seed);
            const std::string read = readDrawing(fingerFrames(shape->expected, hand, shaking), smoothing);
            const auto verdict = game::judgeStroke(read, shape->expected, shape->reverse, true);
            if (std::getenv("ACCEPTANCE_SHOW") && verdict != game::StrokeVerdict::Fits)
                std::fprintf(stderr, "%s size %.0f s %.2f tilt %.0f round %.2f shake %.1f still %d: \"%s\"\n", std::string(shape->tag).c_str(),
                             hand.size, hand.seconds, hand.tiltDegrees, hand.rounding, hand.shake, hand.stillFrames, read.c_str());
            switch (verdict) {
                case game::StrokeVerdict::Fits: ++accepted; break;
                case game::StrokeVerdict::Wrong: ++wrong; break;
                default: ++ignored; break;
            }
            hand.shake = 0;
            std::mt19937 still(seed);
            const std::string clean = readDrawing(fingerFrames(shape->expected, hand, still), smoothing);
            if (game::judgeStroke(clean, shape->expected, shape->reverse, true) != game::StrokeVerdict::Fits) {
                ++cleanLost;
                if (std::getenv("ACCEPTANCE_SHOW"))
                    std::fprintf(stderr, "clean %s size %.0f s %.2f tilt %.0f round %.2f still %d: \"%s\"\n", std::string(shape->tag).c_str(),
                                 hand.size, hand.seconds, hand.tiltDegrees, hand.rounding, hand.stillFrames, clean.c_str());
            }
        }
    }
    const double n = kDrawingsPerShape;
    st.counters["accepted%"] = 100.0 * accepted / n;
    st.counters["wrong%"] = 100.0 * wrong / n;
    st.counters["ignored%"] = 100.0 * ignored / n;
    st.counters["cleanLost"] = cleanLost;
}

int registerAll() {
    for (bool smoothing : {false, true})
        for (const game::SignShape& shape : game::kSignShapes)
            benchmark::RegisterBenchmark(
                (std::string("Acceptance/") + (smoothing ? "filtered/" : "raw/") + std::string(shape.tag)).c_str(),
                Acceptance, &shape, smoothing)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    return 0;
}
const int registered = registerAll();

} // namespace

BENCHMARK_MAIN();
