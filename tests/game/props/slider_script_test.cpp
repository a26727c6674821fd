// The distance meter's bar follows the runner's straight-line distance from the first point.
#include <gtest/gtest.h>

#include "backend/session/session.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "game/props/slider_script.h"

namespace glyph::game {
namespace {

class DistanceMeter : public ::testing::Test {
protected:
    DistanceMeter() : session_(options()) { session_.frame(1.0 / 60); }

    static RunOptions options() {
        RunOptions o;
        o.headless = true;
        o.scene = GLYPH_SOURCE_DIR "/tests/game/props/fixtures/distance_meter.json";
        o.prefs = ":memory:";
        o.assets = GLYPH_SOURCE_DIR "/assets";
        return o;
    }
    GameObject& object(const char* path) { return *session_.world().findPath(path); }
    SliderScript& meter() { return *object("UI/meter").getComponent<SliderScript>(); }
    Slider& bar() { return *object("UI/meter").getComponent<Slider>(); }
    void runnerAt(glm::vec3 p) {
        object("runner").transform().setPosition(p);
        session_.frame(1.0 / 60);
    }

    Log::Capture log_;
    GameSession session_;
};

TEST_F(DistanceMeter, StartSetsTheRangeToAHundredWithFractions) {
    EXPECT_EQ(bar().minValue, 0);
    EXPECT_EQ(bar().maxValue, 100);
    EXPECT_FALSE(bar().wholeNumbers);
}

TEST_F(DistanceMeter, ProgressFollowsTheRunner) {
    const struct {
        glm::vec3 runner;
        float progress;
        float value;
    } cases[] = {
        {{0, 0, 0}, 0, 0},
        {{0, 0, 2.5f}, 0.25f, 25},
        {{0, 0, 1.25f}, 0.125f, 12.5f},  // fractions stay: no whole-number rounding
        {{0, 0, 10}, 1, 100},
        {{3, 0, 4}, 0.5f, 50},          // straight-line distance, not along the track
        {{0, 0, 15}, 1.5f, 100},        // past the second point the bar stays full
        {{0, 0, -5}, 0.5f, 50},         // behind the first point it counts as distance too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runner.z);
        runnerAt(c.runner);
        EXPECT_FLOAT_EQ(meter().platformDistance, 10);
        EXPECT_NEAR(meter().Progress, c.progress, 1e-5);
        EXPECT_NEAR(bar().value, c.value, 1e-3);
    }
}

TEST_F(DistanceMeter, PointsMovingRefreshTheDistanceEveryFrame) {
    object("finish").transform().setPosition({0, 0, 20});
    runnerAt({0, 0, 5});
    EXPECT_FLOAT_EQ(meter().platformDistance, 20);
    EXPECT_NEAR(bar().value, 25, 1e-3);
}

// Two points in one place would divide by zero: the bar reads empty instead of NaN.
TEST_F(DistanceMeter, CoincidentPointsReadAsNoProgress) {
    object("finish").transform().setPosition({0, 0, 0});
    runnerAt({0, 0, 3});
    EXPECT_EQ(meter().platformDistance, 0);
    EXPECT_EQ(meter().Progress, 0);
    EXPECT_EQ(bar().value, 0);
    EXPECT_FALSE(log_.contains("SliderScript")) << log_.text();
}

}  // namespace
}  // namespace glyph::game
