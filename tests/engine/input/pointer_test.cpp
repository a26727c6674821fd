// The pointer as behaviours see it: latched once per frame, movement axes that mean the same on
// every screen size, and no jump when a new press lands far from the last one.
#include <gtest/gtest.h>

#include "engine/input/pointer.h"

namespace glyph::test {
namespace {

struct State {
    bool held, pressed, released;
    bool operator==(const State&) const = default;
};

std::ostream& operator<<(std::ostream& os, const State& s) {
    return os << "held " << s.held << " pressed " << s.pressed << " released " << s.released;
}

class PointerTest : public ::testing::Test {
protected:
    PointerTest() { world.provide(std::make_shared<Screen>(Screen{540, 960})); }
    State frame() {
        world.frame(1.0 / 60);
        return {pointer.held(), pointer.pressed(), pointer.released()};
    }
    World world;
    Pointer& pointer = Pointer::of(world);
};

TEST_F(PointerTest, PressAndReleaseAreLatchedForOneFrameAndHoldLastsAcrossFrames) {
    EXPECT_EQ(&Pointer::of(world), &pointer);   // one pointer per world
    EXPECT_EQ(frame(), (State{false, false, false}));

    pointer.down(100, 200);
    EXPECT_FALSE(pointer.pressed());   // seen from the next frame on, by everyone alike
    EXPECT_EQ(frame(), (State{true, true, false}));
    EXPECT_EQ(pointer.position(), glm::ivec2(100, 200));
    EXPECT_EQ(frame(), (State{true, false, false}));
    EXPECT_EQ(frame(), (State{true, false, false}));

    pointer.up();
    EXPECT_TRUE(pointer.held());
    EXPECT_EQ(frame(), (State{false, false, true}));
    EXPECT_EQ(frame(), (State{false, false, false}));
    pointer.up();   // a stray lift with nothing down
    EXPECT_EQ(frame(), (State{false, false, false}));
}

TEST_F(PointerTest, TapInsideOneFrameIsPressedAndReleasedInThatFrame) {
    pointer.down(300, 400);
    pointer.up();
    EXPECT_EQ(frame(), (State{false, true, true}));
    EXPECT_EQ(pointer.position(), glm::ivec2(300, 400));
    EXPECT_EQ(frame(), (State{false, false, false}));

    // Lifted and put down again between two frames: both edges show and the finger is down.
    pointer.down(300, 400);
    frame();
    pointer.up();
    pointer.down(310, 400);
    EXPECT_EQ(frame(), (State{true, true, true}));
}

struct AxisCase {
    int screenWidth;
    glm::ivec2 move;   // screen pixels in one frame
    glm::vec2 axis;
};

TEST(PointerAxes, MovementIsInReferencePixelsTimesATenth) {
    const AxisCase cases[] = {
        {1080, {3, 0}, {0.3f, 0}},      {1080, {-5, 12}, {-0.5f, 1.2f}},
        {540, {3, -3}, {0.6f, -0.6f}},  {540, {1, 0}, {0.2f, 0}},   // 1.5 screen pixels on 540 would be 0.3
        {2160, {6, 0}, {0.3f, 0}},      {720, {4, 2}, {0.6f, 0.3f}},
        {0, {3, 0}, {0.3f, 0}},   // no usable screen size: taken as the reference width
    };
    for (const auto& c : cases) {
        World world;
        world.provide(std::make_shared<Screen>(Screen{c.screenWidth, 1920}));
        Pointer& p = Pointer::of(world);
        p.down(500, 500);
        world.frame(1.0 / 60);
        EXPECT_FLOAT_EQ(p.axisX(), 0) << c.screenWidth;
        p.move(500 + c.move.x, 500 + c.move.y);
        world.frame(1.0 / 60);
        EXPECT_NEAR(p.axisX(), c.axis.x, 1e-5) << c.screenWidth;
        EXPECT_NEAR(p.axisY(), c.axis.y, 1e-5) << c.screenWidth;
        world.frame(1.0 / 60);   // no movement this frame
        EXPECT_FLOAT_EQ(p.axisX(), 0) << c.screenWidth;
        EXPECT_FLOAT_EQ(p.axisY(), 0) << c.screenWidth;
    }
}

TEST(PointerAxes, SameFingerDistanceGivesTheSameAxesOnEveryScreen) {
    // A swipe across a tenth of the screen's width, over three frames.
    auto swipe = [](int width) {
        World world;
        world.provide(std::make_shared<Screen>(Screen{width, 1920}));
        Pointer& p = Pointer::of(world);
        p.down(0, 0);
        world.frame(1.0 / 60);
        float total = 0;
        for (int step = 1; step <= 3; ++step) {
            p.move(width / 10 * step / 3, 0);
            world.frame(1.0 / 60);
            total += p.axisX();
        }
        return total;
    };
    EXPECT_NEAR(swipe(1080), 10.8f, 1e-4);
    EXPECT_NEAR(swipe(540), 10.8f, 1e-4);
    EXPECT_NEAR(swipe(2160), 10.8f, 1e-4);
}

TEST_F(PointerTest, NewPressDoesNotJumpFromTheLastLiftOff) {
    pointer.down(100, 100);
    frame();
    pointer.move(150, 120);
    frame();
    EXPECT_NEAR(pointer.axisX(), 10.f, 1e-4);   // 50 pixels on 540 = 100 reference pixels
    pointer.up();
    frame();

    pointer.down(500, 900);   // far away from where it lifted
    frame();
    EXPECT_FLOAT_EQ(pointer.axisX(), 0);
    EXPECT_FLOAT_EQ(pointer.axisY(), 0);
    pointer.move(505, 900);
    frame();
    EXPECT_NEAR(pointer.axisX(), 1.0f, 1e-5);

    // Landing and sliding before the next frame: the slide counts, the distance from the old spot does not.
    pointer.up();
    frame();
    pointer.down(100, 100);
    pointer.move(103, 100);
    EXPECT_EQ(frame(), (State{true, true, false}));
    EXPECT_NEAR(pointer.axisX(), 0.6f, 1e-5);
    EXPECT_EQ(pointer.position(), glm::ivec2(103, 100));
}

} // namespace
} // namespace glyph::test
