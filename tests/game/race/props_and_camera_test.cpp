// The small race-control behaviours on a bare world: the character model's handle, the lane
// indicator's opening movement, the follow camera and the distance trigger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/anim/animator_component.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/race/camera_follow.h"
#include "game/race/model_script.h"
#include "game/race/sign_props.h"

namespace glyph::test {
namespace {

// One frame at 60 frames a second, in seconds.
constexpr double kFrame = 1.0 / 60;

// Steps whole frames until the given game time has passed, so it can overshoot by part of a frame:
// 0.27 seconds takes 17 frames, about 0.283. The small tolerance keeps rounding in the summed time
// from adding a frame. Game time has to advance, or the loop would not end.
void runGame(World& world, double seconds) {
    const double until = world.time().time + seconds;
    while (world.time().time < until - 1e-9) world.frame(kFrame);
}

// The object is created detached, so that shopUse is already set when the model is first enabled.
// The ModelScript comes after the Animator it drives.
GameObject& modelObject(World& world, const std::string& name, GameObject* parent, bool shopUse) {
    GameObject& o = world.createDetached(name, parent);
    o.addComponent<Animator>();
    o.addComponent<game::ModelScript>().shopUse = shopUse;
    return o;
}

// ----------------------------------------------------------------------------------------------
// Character model

TEST(ModelScript, ADisplayModelPlaysThePoseOfItsPlaceEachTimeItIsEnabled) {
    World world;
    GameObject& row = world.createDetached("row");
    modelObject(world, "first", &row, true);
    modelObject(world, "second", &row, true);
    GameObject& runnerModel = modelObject(world, "runner's", &row, false);
    GameObject& third = modelObject(world, "third", &row, true);
    // The row enters the world in one go once its four children are in place, so each display
    // model sees its final position when it is first enabled.
    world.adopt({&row});
    auto charno = [](GameObject& o) { return o.getComponent<Animator>()->getInteger("charno"); };
    EXPECT_EQ(charno(*row.child(1)), 1);
    // The pose number is the child's index counted from zero. The runner's model at index 2 still
    // takes up a place, so the third display model gets 3.
    EXPECT_EQ(charno(third), 3);
    EXPECT_EQ(charno(runnerModel), 0);   // never set on a runner's model
    EXPECT_EQ(third.getComponent<game::ModelScript>()->anim.get(), third.getComponent<Animator>());

    // The number is read again on enabling, so the model is switched off and on around the change.
    // With "second" gone its index falls from 3 to 2.
    third.getComponent<game::ModelScript>()->setEnabled(false);
    row.child(1)->transform().setParent(nullptr);   // "second" leaves the row: third moves up
    third.getComponent<game::ModelScript>()->setEnabled(true);
    EXPECT_EQ(charno(third), 2);
}

TEST(ModelScript, GoUpLiftsTheModelToItsHeightAndClearsItself) {
    World world;
    GameObject& runner = world.createObject("runner");
    GameObject& model = world.createObject("model", &runner);
    auto& script = model.addComponent<game::ModelScript>();
    model.transform().setLocalPosition({0.5f, 0, 0.25f});
    script.changeYpos = 2;
    script.GoUp = true;
    // This runs 17 frames, about 1.98 of the 2 units, so the flag must still be set. The next call
    // passes the 18th frame, where the full step would reach 2.1.
    runGame(world, 0.27);
    EXPECT_TRUE(script.GoUp);
    runGame(world, 0.04);   // 2 units at 7 per second: about 0.29 s
    EXPECT_FALSE(script.GoUp);
    // Exact equality: the last step is cut to land on the height, and the local x and z are
    // untouched.
    EXPECT_EQ(model.transform().localPosition(), glm::vec3(0.5f, 2, 0.25f));
}

// The model starts away from zero on all three axes. A move that lowered only the height would
// stop at (1, 0, 3) and fail the length check.
TEST(ModelScript, GoDownReturnsToTheRestPositionNotMerelyToHeightZero) {
    World world;
    GameObject& model = world.createObject("model");
    auto& script = model.addComponent<game::ModelScript>();
    model.transform().setLocalPosition({1, 2, 3});
    script.goDown = true;
    runGame(world, 1);
    EXPECT_FALSE(script.goDown);
    // It stops once within 0.01 of the rest point, on every axis, not just in height.
    EXPECT_LT(glm::length(model.transform().localPosition()), 0.01f);
}

TEST(ModelScript, BothFlagsMoveInOneFrameOneAfterTheOther) {
    World world;
    GameObject& model = world.createObject("model");
    auto& script = model.addComponent<game::ModelScript>();
    script.changeYpos = 2;
    script.GoUp = true;
    script.goDown = true;
    world.frame(kFrame);
    // Up by one step, then down by one step: back at rest, and the down move arrived.
    EXPECT_NEAR(glm::length(model.transform().localPosition()), 0, 1e-5);
    // The two flags clear separately. The way down ended at the rest position, while the way up
    // had covered just one step of its 2 units and so goes on.
    EXPECT_FALSE(script.goDown);
    EXPECT_TRUE(script.GoUp);
}

// activetrials() switches on the objects held in tailsObj. The trails are hidden beforehand so
// that the change is visible, and emptying the last slot shows that a gap raises MissingReference
// instead of being skipped.
TEST(ModelScript, ActivetrialsShowsEveryTrailAndAnEmptySlotIsATemplateError) {
    World world;
    GameObject& model = world.createObject("model");
    auto& script = model.addComponent<game::ModelScript>();
    for (int i = 0; i < 4; ++i) {
        GameObject& trail = world.createObject("trail" + std::to_string(i), &model);
        trail.setActive(false);
        script.tailsObj[size_t(i)] = trail.self();
    }
    script.activetrials();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(model.child(i)->activeSelf());
    script.tailsObj[3].reset();
    EXPECT_THROW(script.activetrials(), MissingReference);
}

// ----------------------------------------------------------------------------------------------
// Lane indicator movement

struct Opening {
    // world has to stay the first member: the references below are initialised in declaration
    // order by calling createObject on it. They also bind to this instance's objects, so a copied
    // Opening would still refer to the original's.
    World world;
    GameObject& indicator = world.createObject("indicator");
    game::moaterialcolors& colours = indicator.addComponent<game::moaterialcolors>();
    GameObject& part1 = world.createObject("p1");
    GameObject& part2 = world.createObject("p2");
    GameObject& to1 = world.createObject("to1");
    GameObject& to2 = world.createObject("to2");
    Opening() {
        // Both parts start at the origin with targets 3 units to the left and 4 units up. At speed
        // 2 they need 1.5 and 2 seconds, so a one-second run ends in mid-move.
        to1.transform().setPosition({-3, 0, 0});
        to2.transform().setPosition({0, 4, 0});
        colours.p1Pos = part1.self();
        colours.p2Pos = part2.self();
        colours.movePos = to1.self();
        colours.movePos1 = to2.self();
        colours.speed = 2;
    }
};

TEST(MaterialColours, PartsMoveOnlyOnceThePassIsSeenAndTheObstacleOpens) {
    for (bool moveObs : {false, true}) {
        Opening o;
        o.colours.moveObs = moveObs;
        runGame(o.world, 0.5);
        EXPECT_EQ(o.part1.transform().position(), glm::vec3(0)) << moveObs;   // not passed yet
        o.colours.anim = true;
        runGame(o.world, 1);
        const float expected = moveObs ? 2.0f : 0.0f;
        EXPECT_NEAR(o.part1.transform().position().x, -expected, 0.05f) << moveObs;
        EXPECT_NEAR(o.part2.transform().position().y, expected, 0.05f) << moveObs;
    }
}

TEST(MaterialColours, PartsStopAtTheirTargets) {
    Opening o;
    o.colours.moveObs = true;
    o.colours.anim = true;
    // Five seconds would carry the parts 10 units, well beyond either target, so exact equality
    // shows that the movement is cut off at the target.
    runGame(o.world, 5);
    EXPECT_EQ(o.part1.transform().position(), glm::vec3(-3, 0, 0));
    EXPECT_EQ(o.part2.transform().position(), glm::vec3(0, 4, 0));
}

// ----------------------------------------------------------------------------------------------
// Camera follow

TEST(SlerpPoint, TurnsAlongAnArcAroundTheOriginAndBlendsTheLength) {
    const glm::vec3 halfway = game::slerpPoint({10, 0, 0}, {0, 20, 0}, 0.5f);
    const float r = std::sqrt(0.5f);
    EXPECT_NEAR(halfway.x, 15 * r, 1e-4);   // length 15, at 45 degrees: not (5, 10, 0)
    EXPECT_NEAR(halfway.y, 15 * r, 1e-4);
    EXPECT_NEAR(halfway.z, 0, 1e-4);
    // At 0 the start point comes back exactly, while the far end is only held to a small tolerance
    // because it goes through the rotation arithmetic.
    EXPECT_EQ(game::slerpPoint({1, 2, 3}, {4, 5, 6}, 0), glm::vec3(1, 2, 3));
    const glm::vec3 end = game::slerpPoint({1, 2, 3}, {4, 5, 6}, 1);
    EXPECT_NEAR(glm::distance(end, glm::vec3(4, 5, 6)), 0, 1e-4);
    EXPECT_EQ(game::slerpPoint({1, 2, 3}, {4, 5, 6}, -1), glm::vec3(1, 2, 3));   // clamped
    // Opposite directions and the origin itself still give a finite point.
    const glm::vec3 across = game::slerpPoint({0, 0, 5}, {0, 0, -5}, 0.5f);
    // Opposite vectors do not fix a plane to turn in, so the test accepts any direction at right
    // angles to them: the length stays 5 and z is near 0.
    EXPECT_NEAR(glm::length(across), 5, 1e-4);
    EXPECT_NEAR(across.z, 0, 1e-4);
    // The origin has no direction to turn from. The result keeps the other point's direction and
    // blends only the length, from 0 to 2, giving 1.
    EXPECT_EQ(game::slerpPoint({0, 0, 0}, {2, 0, 0}, 0.5f), glm::vec3(1, 0, 0));
}

// World comes first because target and camera are created from it. The camera starts at distance 5
// from the origin, a value used below. During the constructor's frame it already stands at its
// offset, so it doesn't move whatever Smooth is.
struct FollowRig {
    World world;
    GameObject& target = world.createObject("target");
    GameObject& camera = world.createObject("camera");
    game::CameraFollow* follow = nullptr;
    explicit FollowRig(float smooth) {
        target.transform().setPosition({0, 0, 10});
        camera.transform().setPosition({0, 3, 4});
        follow = &camera.addComponent<game::CameraFollow>();
        follow->Player = target.self();
        follow->Smooth = smooth;
        world.frame(kFrame);   // start takes the offset (0, 3, -6)
    }
};

// At 1 the whole difference is covered in a single frame: (2, 0, 30) plus the offset (0, 3, -6) is
// (2, 3, 24). At 0 the camera stays where it began, even after ten frames.
TEST(CameraFollow, SmoothOneKeepsTheOffsetExactlyAndZeroNeverMoves) {
    FollowRig tight(1);
    EXPECT_EQ(tight.follow->_cameraoffset, glm::vec3(0, 3, -6));
    tight.target.transform().setPosition({2, 0, 30});
    tight.world.frame(kFrame);
    EXPECT_EQ(tight.camera.transform().position(), glm::vec3(2, 3, 24));

    FollowRig frozen(0);
    frozen.target.transform().setPosition({2, 0, 30});
    for (int i = 0; i < 10; ++i) frozen.world.frame(kFrame);
    EXPECT_EQ(frozen.camera.transform().position(), glm::vec3(0, 3, 4));
}

// The distance from the origin is compared because slerpPoint blends lengths linearly. It runs
// from 5 towards about 14.32: half the way gives 9.66, and half of the rest gives 11.99. Frame
// times of 0.3 and 0.01 seconds must yield the same fractions.
TEST(CameraFollow, HalfOfTheRemainingDifferenceEachFrameWhateverTheFrameTime) {
    FollowRig rig(0.5f);
    rig.target.transform().setPosition({0, 0, 20});   // target point (0, 3, 14), same direction
    rig.world.frame(0.3);
    const float afterOne = glm::length(rig.camera.transform().position());
    const float start = 5, end = glm::length(glm::vec3(0, 3, 14));
    EXPECT_NEAR(afterOne, start + (end - start) * 0.5f, 1e-3);
    rig.world.frame(0.01);
    EXPECT_NEAR(glm::length(rig.camera.transform().position()), start + (end - start) * 0.75f, 1e-3);
}

TEST(CameraFollow, KeepsToTheRunnersLineFarDownTheTrack) {
    // Each frame's step is tiny beside the camera's distance from the origin; it must still be
    // a step straight along the track, with no sideways or vertical shake.
    FollowRig rig(0.5f);
    // Runner and camera are moved together with their offset of 3 up and 6 back kept, so the run
    // starts settled and any drift comes from the following itself.
    rig.target.transform().setPosition({0.25f, 0, 200});
    rig.camera.transform().setPosition({0.25f, 3, 194});
    float worstDrift = 0;
    // 900 frames are 15 seconds at 5 units a second, which takes the runner from z = 200 to about
    // 275.
    for (int frame = 0; frame < 900; ++frame) {
        rig.target.transform().setPosition(rig.target.transform().position() + glm::vec3(0, 0, float(5 * kFrame)));
        rig.world.frame(kFrame);
        const glm::vec3 at = rig.camera.transform().position();
        worstDrift = std::max({worstDrift, std::abs(at.x - 0.25f), std::abs(at.y - 3)});
    }
    EXPECT_LT(worstDrift, 1e-3f);
    // Halving the gap each frame while the runner adds about 0.083 units leaves a steady lag of
    // that same 0.083, so 0.2 is enough room.
    EXPECT_NEAR(rig.camera.transform().position().z, rig.target.transform().position().z - 6, 0.2f);
}

// ----------------------------------------------------------------------------------------------
// Distance trigger

TEST(DistanceTrigger, FiresOnEveryFrameWithinTheWholeDistanceOnly) {
    struct Case {
        float act;
        float runnerZ;
        bool fires;
    };
    // The distance loses its fraction before it is compared with act, and the two must then be
    // equal. 7.99 becomes 7 and fires for 7, 6.99 becomes 6 and doesn't, and an act of 7.5 can't
    // be matched because 7.5 itself becomes 7.
    const Case cases[] = {{7, 7, true}, {7, 7.99f, true}, {7, 8, false}, {7, 6.99f, false}, {7.5f, 7.5f, false}};
    for (const Case& c : cases) {
        World world;
        // The trigger is given no reference to the runner, so the object's name is what connects
        // them.
        GameObject& runner = world.createObject("aj");
        Animator& controller = runner.addComponent<Animator>();
        GameObject& post = world.createObject("post");
        auto& trigger = post.addComponent<game::distance>();
        trigger.act = c.act;
        trigger.anime = "wave";
        // The post stays at the origin, so the runner's z is the distance between them.
        runner.transform().setPosition({0, 0, c.runnerZ});
        Log::Capture log;
        world.frame(kFrame);
        world.frame(kFrame);
        EXPECT_EQ(controller.isTriggerSet("wave"), c.fires) << c.act << " at " << c.runnerZ;
        // Two frames give two log lines: the trigger fires again on each frame while the distance
        // matches, not just on arrival.
        EXPECT_EQ(log.count("caled"), c.fires ? 2 : 0) << c.act << " at " << c.runnerZ;
        EXPECT_EQ(trigger.dis, int(c.runnerZ));
    }
}

}  // namespace
}  // namespace glyph::test
