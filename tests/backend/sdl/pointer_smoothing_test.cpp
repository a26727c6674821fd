// The jitter filter on the window's finger: a clean stroke reads as the same direction codes
// with and without it, a shaky one reads as drawn only with it, a finger at rest stays put, and
// the lift-off comes where the finger was.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "backend/sdl/window_input.h"
#include "engine/core/world.h"
#include "engine/input/pointer.h"
#include "engine/input/pointer_smoother.h"
#include "game/gesture/strokes.h"

namespace glyph::sdl {
namespace {

constexpr double kFrame = 1.0 / 60;

// A world with only a screen and the pointer: the window's input and the stroke reader.
struct FingerBench {
    World world;
    WindowInput input;
    explicit FingerBench(bool smoothing) : input(world, smoothing) {
        world.provide(std::make_shared<Screen>());
    }
    // Presses at the first sample, moves through the rest one frame each, lifts at the last.
    std::string read(const std::vector<glm::vec2>& samples) {
        Pointer& pointer = Pointer::of(world);
        game::StrokeState state;
        auto frame = [&] {
            input.frame(kFrame);
            world.frame(kFrame);
            game::strokeFrame(state, {pointer.held(), pointer.pressed(), pointer.released(), glm::vec2(pointer.position())});
        };
        input.press(glm::ivec2(samples.front()));
        frame();
        for (size_t i = 1; i < samples.size(); ++i) {
            input.drag(glm::ivec2(samples[i]));
            frame();
        }
        input.release(glm::ivec2(samples.back()));
        frame();
        return state.dir;
    }
};

struct StrokeCase {
    const char* name;
    const char* pattern;
    float size;     // pixels per code along each axis
    int frames;
    float shake;    // largest offset per axis and frame
    int stillFrames;
    bool rawReadsAsDrawn;
};

void PrintTo(const StrokeCase& c, std::ostream* out) { *out << c.name; }

std::vector<glm::vec2> drawing(const StrokeCase& c, std::uint32_t seed) {
    game::StrokeDrawing d;
    d.start = {400, 900};
    d.size = c.size;
    d.frames = c.frames;
    d.noise = c.shake;
    d.seed = seed;
    std::vector<glm::vec2> samples = game::strokeSamples(c.pattern, d);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> shake(-c.shake, c.shake);
    const glm::vec2 end = samples.back();
    for (int i = 0; i < c.stillFrames; ++i) samples.push_back(glm::round(end + glm::vec2(shake(random), shake(random))));
    return samples;
}

class Smoothing : public ::testing::TestWithParam<StrokeCase> {};

TEST_P(Smoothing, KeepsTheCodesOfTheStrokeAsDrawn) {
    const StrokeCase c = GetParam();
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        const std::vector<glm::vec2> samples = drawing(c, seed);
        EXPECT_EQ(FingerBench(true).read(samples), c.pattern) << "seed " << seed;
        if (c.rawReadsAsDrawn) {
            EXPECT_EQ(FingerBench(false).read(samples), c.pattern) << "seed " << seed;
        }
    }
    if (c.rawReadsAsDrawn) return;
    int rawWrong = 0;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) rawWrong += FingerBench(false).read(drawing(c, seed)) != c.pattern;
    EXPECT_GT(rawWrong, 10) << "without the filter the shake adds codes";
}

INSTANTIATE_TEST_SUITE_P(
    Strokes, Smoothing,
    ::testing::Values(StrokeCase{"CleanQuickV", "4 1 ", 150, 12, 0, 0, true},
                      StrokeCase{"CleanSlowLoop", "1 2 3 4 ", 90, 80, 0, 0, true},
                      StrokeCase{"CleanLongZigzag", "1 4 1 4 ", 120, 40, 0, 3, true},
                      StrokeCase{"ShakyV", "4 1 ", 100, 60, 3, 0, false},
                      StrokeCase{"ShakyN", "1 4 1 ", 60, 60, 2.5f, 0, false},
                      StrokeCase{"StillShakingBeforeTheLift", "3 4 ", 150, 20, 1.5f, 8, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Smoothing, AFingerAtRestStaysPutAndAQuickMoveComesThrough) {
    PointerSmoother smoother;
    smoother.reset({500, 700});
    std::mt19937 random(3);
    std::uniform_real_distribution<float> shake(-3, 3);
    for (int i = 0; i < 120; ++i) {
        const glm::ivec2 out = smoother.next(glm::vec2(500, 700) + glm::vec2(shake(random), shake(random)), kFrame);
        EXPECT_LE(std::abs(out.x - 500) + std::abs(out.y - 700), 1) << "frame " << i;
    }
    // A quick move comes through with little lag and settles within the hold of where the finger
    // stopped.
    smoother.reset({100, 100});
    glm::ivec2 out{};
    for (int i = 1; i <= 10; ++i) out = smoother.next(glm::vec2(100 + 40 * i, 100), kFrame);
    EXPECT_GT(out.x, 440) << "lag at 2400 px/s";
    for (int i = 0; i < 60; ++i) out = smoother.next(glm::vec2(500, 100), kFrame);
    EXPECT_LE(std::abs(out.x - 500), 1);
    EXPECT_EQ(out.y, 100);
    // No time, or a position that is no number, moves nothing.
    EXPECT_EQ(smoother.next(glm::vec2(900, 900), 0), out);
    EXPECT_EQ(smoother.next(glm::vec2(NAN, 0), kFrame), out);
}

} // namespace
} // namespace glyph::sdl
