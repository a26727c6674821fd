// The 3D pass's scale following the frame time, run against simple models of a frame's cost: a
// part that goes with the 3D pass's pixels (the scale squared) and a part that does not.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "backend/sdl/render_scale.h"
#include "engine/core/log.h"

namespace glyph::sdl {
namespace {

constexpr double kInterval = 1.0 / 60;
constexpr double kBudget = 0.9 * kInterval;   // the busy time a frame may take

struct Load {
    double fixedMs, pixelsMs;   // a frame's cost: fixedMs + pixelsMs * scale^2
    double stretchMs = 0;       // and, below the full size, the pass that stretches the 3D pass
    double at(float scale) const { return (fixedMs + pixelsMs * scale * scale + (scale < 1.0f ? stretchMs : 0)) / 1000; }
};

struct Outcome {
    float last = 1;
    float lowest = 1;
    int changes = 0;   // over the last `tail` frames
};

Outcome run(RenderScale& scale, const Load& load, int frames, int tail = 240) {
    Outcome r;
    for (int f = 0; f < frames; ++f) {
        const float before = scale.scale();
        scale.frameTook(load.at(before));
        if (scale.scale() != before && f >= frames - tail) ++r.changes;
        r.lowest = std::min(r.lowest, scale.scale());
    }
    r.last = scale.scale();
    return r;
}

struct Case {
    const char* name;
    Load load;
    friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

class SteadyLoad : public ::testing::TestWithParam<Case> {};

// Under a steady load the scale comes to rest within a few hundred frames: on time (or at the
// lowest scale when nothing is), at full size when that fits, never far below what would fit.
TEST_P(SteadyLoad, SettlesOnTimeAndStays) {
    const Load& load = GetParam().load;
    RenderScale scale(kInterval);
    const Outcome r = run(scale, load, 600);
    EXPECT_EQ(r.changes, 0) << "the scale still moves after 360 frames";
    EXPECT_GE(r.last, RenderScale::kLowest);
    EXPECT_LE(r.last, 1.0f);
    if (r.last > RenderScale::kLowest) {
        EXPECT_LE(load.at(r.last), kBudget) << "frames run late at " << r.last;
    }
    if (r.last < 1.0f) {
        EXPECT_GE(load.at(r.last + RenderScale::kStep), 0.6 * kBudget) << "the scale rests lower than it needs";
    }
    if (load.at(1.0f) <= 0.6 * kBudget) {
        EXPECT_EQ(r.lowest, 1.0f) << "a frame with time to spare lost resolution";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loads, SteadyLoad,
    ::testing::Values(Case{"cheap", {2, 6}}, Case{"just_fits", {3, 11}}, Case{"mostly_pixels", {1, 40}},
                      Case{"large_screen", {4, 55}}, Case{"heavy_fixed_part", {9, 12}},
                      Case{"hopeless", {20, 30}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(RenderScale, ComesBackUpWhenTheLoadGoesAndDownWhenItReturns) {
    RenderScale scale(kInterval);
    const Load heavy{4, 55}, light{2, 4};
    EXPECT_LT(run(scale, heavy, 300).last, 0.8f);
    EXPECT_EQ(run(scale, light, 600).last, 1.0f);
    EXPECT_LT(run(scale, heavy, 300).last, 0.8f);
}

// A large window where stretching the smaller 3D pass costs about what its pixels save: the
// full size comes back once the lowest scale proved no faster, and a lower scale that does pay
// is kept.
TEST(RenderScale, KeepsTheFullSizeWhereALowerScaleIsNoFaster) {
    struct Large {
        const char* name;
        Load load;
        bool fullSizeWins;
    };
    const Large cases[] = {
        {"stretch_costs_what_it_saves", {14, 16, 12}, true},
        {"stretch_costs_more", {20, 16, 14}, true},
        {"stretch_pays", {6, 40, 6}, false},
    };
    for (const Large& c : cases) {
        RenderScale scale(kInterval);
        int belowFull = 0;
        const int frames = 3000;
        for (int f = 0; f < frames; ++f) {
            scale.frameTook(c.load.at(scale.scale()));
            if (scale.scale() < 1.0f) ++belowFull;
        }
        if (c.fullSizeWins) {
            EXPECT_EQ(scale.scale(), 1.0f) << c.name;
            EXPECT_LT(belowFull, frames / 5) << c.name << ": the slower scale kept too long";
            EXPECT_GT(belowFull, 0) << c.name << ": a lower scale was never tried";
        } else {
            EXPECT_LT(scale.scale(), 1.0f) << c.name;
            EXPECT_GT(belowFull, frames * 9 / 10) << c.name;
        }
    }
}

TEST(RenderScale, OneSlowFrameDoesNotCostResolution) {
    RenderScale scale(kInterval);
    run(scale, {2, 6}, 60);
    scale.frameTook(0.1);   // a hitch: a level loading, the machine busy elsewhere
    run(scale, {2, 6}, 2);
    EXPECT_EQ(scale.scale(), 1.0f);
}

TEST(RenderScale, AFixedScaleIgnoresTheFrameTime) {
    RenderScale scale = RenderScale::fixed(0.75f);
    EXPECT_FALSE(scale.followsFrameTime());
    run(scale, {20, 30}, 200);
    EXPECT_EQ(scale.scale(), 0.75f);
    EXPECT_EQ(RenderScale::fixed(0.1f).scale(), 0.25f);
    EXPECT_EQ(RenderScale::fixed(3.0f).scale(), 1.0f);
}

TEST(RenderScale, TheSettingsFileChooses) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / ("glyph_render_scale_settings_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    struct Setting {
        const char* file;   // settings.json's text; null: no file
        bool software;
        bool follows;
        float scale;
        bool complains;
    };
    const Setting cases[] = {
        {nullptr, true, true, 1.0f, true},   // no file: "auto", and the log says why
        {R"({ "privacyPolicyUrl": "x" })", true, true, 1.0f, false},
        {R"({ "renderScale": "auto" })", true, true, 1.0f, false},
        {R"({ "renderScale": "auto" })", false, false, 1.0f, false},   // a graphics card: full size
        {R"({ "renderScale": 0.75 })", false, false, 0.75f, false},
        {R"({ "renderScale": 1 })", true, false, 1.0f, false},
        {R"({ "renderScale": 0.1 })", true, true, 1.0f, true},
        {R"({ "renderScale": "fast" })", true, true, 1.0f, true},
        {R"({ "renderScale": )", true, true, 1.0f, true},
    };
    for (const Setting& c : cases) {
        std::filesystem::remove(dir / "settings.json");
        if (c.file) std::ofstream(dir / "settings.json") << c.file;
        Log::Capture log;
        const RenderScale scale = RenderScale::fromSettings(dir.string(), kInterval, c.software);
        const std::string what = c.file ? c.file : "no file";
        EXPECT_EQ(scale.followsFrameTime(), c.follows) << what;
        EXPECT_EQ(scale.scale(), c.scale) << what;
        EXPECT_EQ(log.contains("settings: "), c.complains) << what;
    }
    std::filesystem::remove_all(dir);
}

TEST(SceneSamples, TheSettingsFileChooses) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / ("glyph_scene_samples_settings_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    struct Setting {
        const char* file;   // settings.json's text; null: no file
        bool software;
        int samples;
        bool complains;
    };
    const Setting cases[] = {
        {nullptr, false, kGraphicsCardSamples, true},
        {R"({ "renderScale": "auto" })", false, kGraphicsCardSamples, false},
        {R"({ "multisampling": "auto" })", true, 0, false},   // a software renderer: none
        {R"({ "multisampling": "auto" })", false, kGraphicsCardSamples, false},
        {R"({ "multisampling": 8 })", true, 8, false},         // asked for, even drawn by the CPU
        {R"({ "multisampling": 0 })", false, 0, false},
        {R"({ "multisampling": 2.5 })", false, kGraphicsCardSamples, true},
        {R"({ "multisampling": -4 })", true, 0, true},
        {R"({ "multisampling": true })", false, kGraphicsCardSamples, true},
    };
    for (const Setting& c : cases) {
        std::filesystem::remove(dir / "settings.json");
        if (c.file) std::ofstream(dir / "settings.json") << c.file;
        Log::Capture log;
        const std::string what = c.file ? c.file : "no file";
        EXPECT_EQ(sceneSamplesFromSettings(dir.string(), c.software), c.samples) << what;
        EXPECT_EQ(log.contains("settings: "), c.complains) << what;
    }
    std::filesystem::remove_all(dir);
}

// The shipped file says "auto" to both, in words the game reads.
TEST(SceneSettings, TheShippedFileLeavesBothToTheMachine) {
    const std::string assets = GLYPH_SOURCE_DIR "/assets";
    Log::Capture log;
    EXPECT_TRUE(RenderScale::fromSettings(assets, kInterval, true).followsFrameTime());
    EXPECT_FALSE(RenderScale::fromSettings(assets, kInterval, false).followsFrameTime());
    EXPECT_EQ(sceneSamplesFromSettings(assets, true), 0);
    EXPECT_EQ(sceneSamplesFromSettings(assets, false), kGraphicsCardSamples);
    EXPECT_EQ(log.text(), "");
}

} // namespace
} // namespace glyph::sdl
