// The finger trail: a line spawned at touch-down, grown as the finger moves, removed at lift-off.
#include "game/gesture/draw_line.h"

#include <gtest/gtest.h>

#include "engine/render/components.h"
#include "gesture_world.h"

namespace glyph::game {
namespace {

using testing::GestureWorld;

// The fixture's trail camera stands at (3, 2, -10) looking along +z with a 90 degree view on a
// 1080 x 1920 screen: on the plane z = 0 one pixel is 20 / 1920 world units.
constexpr float kUnitsPerPixel = 20.0f / 1920.0f;
const glm::vec2 kCameraXY{3, 2};

struct Trail : ::testing::Test {
    GestureWorld gw;
    DrawLine& trail = *gw.object("Trail").getComponent<DrawLine>();

    int trailsAlive() {
        int n = 0;
        for (auto& o : gw.world().objects())
            if (o->name() == "trail" && !o->removed() && !o->removalPending()) ++n;
        return n;
    }
};

TEST_F(Trail, FollowsTheFingerOnTheTrailPlane) {
    gw.down({540, 960});   // the centre of the screen: straight ahead of the camera
    ASSERT_TRUE(trail.lineRenderer);
    const auto& points = trail.lineRenderer->points;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[0].x, kCameraXY.x, 1e-4);
    EXPECT_NEAR(points[0].y, kCameraXY.y, 1e-4);
    EXPECT_EQ(points[0].z, 0.0f);

    gw.moveTo({1080, 1920});   // the top right corner
    ASSERT_EQ(points.size(), 3u);
    EXPECT_NEAR(points[2].x, kCameraXY.x + 1080 * kUnitsPerPixel / 2, 1e-3);
    EXPECT_NEAR(points[2].y, kCameraXY.y + 10, 1e-3);
}

TEST_F(Trail, ATapDrawsAZeroLengthLineAndRemovesItAtLiftOff) {
    gw.down({300, 400});
    EXPECT_EQ(trailsAlive(), 1);
    ASSERT_EQ(trail.fingerPositions.size(), 2u);
    EXPECT_EQ(trail.fingerPositions[0], trail.fingerPositions[1]);
    EXPECT_EQ(trail.lineRenderer->points[0], trail.lineRenderer->points[1]);

    gw.up();
    EXPECT_EQ(trailsAlive(), 0);
    EXPECT_FALSE(trail.currentLine);

    // Down and up within one frame: created and removed in the same frame.
    gw.pointer().down(500, 500);
    gw.pointer().up();
    gw.frame();
    EXPECT_EQ(trailsAlive(), 0);
    EXPECT_EQ(trail.fingerPositions.size(), 2u);
}

TEST_F(Trail, AddsAPointOnlyOnceTheFingerIsMoreThanATenthOfAUnitFromTheLast) {
    gw.down({300, 400});
    gw.frame(5);   // resting
    EXPECT_EQ(trail.fingerPositions.size(), 2u);

    // 5 pixels are about 0.052 units: every second step crosses 0.1 from the last point.
    int x = 300;
    for (int step = 1; step <= 6; ++step) {
        x += 5;
        gw.moveTo({x, 400});
        EXPECT_EQ(trail.fingerPositions.size(), 2u + static_cast<unsigned>(step / 2)) << "step " << step;
    }
    EXPECT_EQ(trail.lineRenderer->points.size(), trail.fingerPositions.size());
    EXPECT_NEAR(trail.lineRenderer->points.back().x, trail.fingerPositions.back().x, 1e-6);
    EXPECT_NEAR(trail.fingerPositions.back().x - trail.fingerPositions.front().x, 30 * kUnitsPerPixel, 1e-4);
}

TEST_F(Trail, EachStrokeStartsItsOwnLine) {
    gw.down({300, 400});
    gw.moveTo({400, 500});
    gw.moveTo({500, 600});
    EXPECT_EQ(trail.fingerPositions.size(), 4u);
    gw.up();
    EXPECT_EQ(trailsAlive(), 0);

    gw.down({700, 700});
    EXPECT_EQ(trailsAlive(), 1);
    ASSERT_EQ(trail.fingerPositions.size(), 2u);
    EXPECT_EQ(trail.lineRenderer->points.size(), 2u);
    gw.up();
}

// A finger lifted and put down again between two frames is seen released and held in one frame:
// the old trail goes and the new one starts where the finger landed, and keeps growing.
TEST_F(Trail, AFingerLiftedAndPutDownAgainBetweenFramesSwapsTheLine) {
    gw.down({300, 400});
    gw.moveTo({400, 500});
    const Ref<GameObject> first = trail.currentLine;

    gw.pointer().up();
    gw.pointer().down(700, 700);
    gw.frame();
    EXPECT_EQ(trailsAlive(), 1);
    ASSERT_TRUE(trail.currentLine);
    EXPECT_FALSE(trail.currentLine == first.get());
    EXPECT_TRUE(!first || first->removalPending()) << "the first stroke's line is left on screen";
    ASSERT_EQ(trail.fingerPositions.size(), 2u);
    EXPECT_EQ(trail.fingerPositions[0], trail.fingerPositions[1]);

    gw.moveTo({800, 800});
    ASSERT_TRUE(trail.lineRenderer);
    EXPECT_EQ(trail.lineRenderer->points.size(), 3u);
    gw.up();
    EXPECT_EQ(trailsAlive(), 0);
}

// A trail template whose line has no points yet still gets the two starting points, instead of
// writing past the end of its line.
TEST_F(Trail, ATemplateWithoutPointsStillStartsATwoPointLine) {
    GameObject& bare = gw.world().createDetached("bareTrail");
    bare.addComponent<LineRenderer>();
    trail.linePrefab = bare.self();
    gw.down({300, 400});
    ASSERT_TRUE(trail.lineRenderer);
    EXPECT_EQ(trail.lineRenderer->points.size(), 2u);
    EXPECT_EQ(trail.lineRenderer->points[0], trail.lineRenderer->points[1]);
    gw.moveTo({400, 500});
    EXPECT_EQ(trail.lineRenderer->points.size(), 3u);
    gw.up();
    gw.frame();
    EXPECT_FALSE(trail.currentLine);
}

TEST_F(Trail, AFingerAlreadyDownWhenTheTrailStartsDrawsNothing) {
    trail.setEnabled(false);
    gw.down({300, 400});
    trail.setEnabled(true);
    gw.moveTo({400, 500});
    gw.moveTo({500, 600});
    EXPECT_TRUE(trail.fingerPositions.empty());
    EXPECT_EQ(trailsAlive(), 0);
    gw.up();
    EXPECT_EQ(trailsAlive(), 0);
}

}  // namespace
}  // namespace glyph::game
