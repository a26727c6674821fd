// The obstacles' own behaviours: the bear, the eagle's flight, the rolling ball, the spinning cup
// and the spring.
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/animator_component.h"
#include "game/obstacles/small_props.h"
#include "game/opponents/ai.h"
#include "game/props/ballmanager.h"
#include "tests/game/obstacles/obstacle_kit.h"

namespace glyph::test {
namespace {

// ----------------------------------------------------------------------------------------------
// Bears

struct Bear {
    // Plain pointers that do not keep the objects alive: a bear is removed some time after it
    // dies, so the test that checks the removal holds a Ref instead.
    GameObject* object;
    game::bearScript* script;
    SpriteRenderer* board;   // the sign board ahead of it (the player's lane)
};

// A bear `ahead` units in front of a runner that stands still (the race is not live yet).
Bear makeBear(Race& race, const std::string& runner, float ahead) {
    GameObject& signBoard = race.world().createObject("bear board");
    auto& sprite = signBoard.addComponent<SpriteRenderer>();
    GameObject& bear = race.world().createObject("bear");
    bear.transform().setPosition(race.object(runner).transform().position() + glm::vec3(0, 0, ahead));
    bear.addComponent<Animator>();
    auto& script = bear.addComponent<game::bearScript>();
    // These references are filled in after the script was added to an active object, so no frame
    // may run before they are set.
    script.playerPos = race.object(runner).self();
    script.sprites = script.refTo(&sprite);
    // Any runner but "aj" counts as an opponent, whose bear goes by the opponent's decision
    // instead of the board.
    script.AI = runner != "aj";
    return {&bear, &script, &sprite};
}

TEST(Bears, WakeOnlyNearerThanThirtyUnitsAndRunTowardDecreasingZ) {
    // The limit is exclusive: at exactly 30 the bear sleeps on, at 29.9 it wakes in the first
    // frame.
    for (float ahead : {30.0f, 29.9f}) {
        SCOPED_TRACE(ahead);
        Race race;
        race.firstStep();
        Bear bear = makeBear(race, "aj", ahead);
        const float z = bear.object->transform().position().z;
        race.frames(1);
        const bool wakes = ahead < 30;
        EXPECT_EQ(bear.script->run, wakes);
        EXPECT_EQ(bear.script->anim->isTriggerSet("run"), wakes);
        race.runGame(1);
        // It runs 3 units per second; the single frame before adds at most 3 / 60 = 0.05, inside
        // the tolerance.
        if (wakes) EXPECT_NEAR(bear.object->transform().position().z, z - 3.0f, 0.1f);
        else EXPECT_FLOAT_EQ(bear.object->transform().position().z, z);
    }
}

TEST(Bears, ThePlayersBearDiesWhenTheBoardIsSolvedAsTheyMeetAndGoesTwoAndAHalfSecondsLater) {
    Race race;
    race.firstStep();
    Bear bear = makeBear(race, "aj", 6);
    bear.board->setEnabled(true);   // the shape was shown ...
    // At 3 units per second the gap shrinks from 6 to 4.5, still outside the meeting distance of
    // 3, so nothing is decided yet.
    race.runGame(0.5);
    EXPECT_FALSE(bear.script->correct);
    bear.board->setEnabled(false);  // ... and solved before they met
    // After 1.1 s in all the run has covered up to 3.3 units, which brings the gap below 3: the
    // switched-off board now counts as solved.
    race.runGame(0.6);
    EXPECT_LT(bear.script->distance, 3);
    EXPECT_TRUE(bear.script->correct);
    EXPECT_FLOAT_EQ(bear.script->speed, 0);
    EXPECT_TRUE(bear.script->anim->isTriggerSet("die"));
    EXPECT_FALSE(bear.script->anim->isTriggerSet("attack"));
    // Taken while the bear exists; the plain pointer could not be asked once the object is
    // removed.
    const Ref<GameObject> gone = bear.object->self();
    // The bear died about 1 s in, and this run ends at 3.4 s, some 2.4 s later; the 0.3 s that
    // follow cross the 2.5 s mark.
    race.runGame(2.3);
    EXPECT_TRUE(gone);
    race.runGame(0.3);
    EXPECT_FALSE(gone) << "a removed object reads as empty";
}

TEST(Bears, AnOpponentsBearAttacksEveryTwoPointTwoSecondsWhileItsDecisionIsToFail) {
    Race race;
    race.firstStep();
    race.object("aj (1)").getComponent<game::AI>()->doit = false;
    Bear bear = makeBear(race, "aj (1)", 4);
    std::vector<double> attacks;
    bool attacking = false;
    for (int frame = 0; frame < 60 * 6; ++frame) {
        race.frames(1);
        // Counts an attack on the frame the flag goes up, so one that lasts many frames is
        // recorded once, with its start time.
        if (bear.script->animbool && !attacking) attacks.push_back(race.world().time().time);
        attacking = bear.script->animbool;
    }
    ASSERT_GE(attacks.size(), 2u);
    // The flag has to be seen down for a frame before it can count again, which adds one frame to
    // the 2.2 s.
    EXPECT_NEAR(attacks[1] - attacks[0], 2.2 + Race::kFrame, 1.5 * Race::kFrame);
    EXPECT_FALSE(bear.script->correct);
    EXPECT_FALSE(bear.object->removalPending());
    EXPECT_LT(bear.script->distance, 3);
}

// ----------------------------------------------------------------------------------------------
// The eagle's flight

TEST(EagleFlight, ArrivingAtTheReachPointTurnsHeightFollowingOnAndBothFlightsMayRunTogether) {
    Race race;
    race.firstStep();
    TrackFollower& follower = race.follower();
    Eagle eagle = makeEagle(race, "eagle", follower);
    // Off at first, so that the arrival's switching it on can be seen.
    follower.followY = false;
    eagle.script->start = true;
    race.runGame(0.2);   // 2 units at 5 per second take 0.4 s
    EXPECT_TRUE(eagle.script->start);
    EXPECT_NEAR(eagle.bird->transform().localPosition().y, 1.0f, 0.1f);
    EXPECT_FALSE(follower.followY);
    // This makes 0.45 s in all, past the 0.4 s the flight needs.
    race.runGame(0.25);
    EXPECT_FALSE(eagle.script->start);
    EXPECT_TRUE(follower.followY);

    // Already at the reach point: the first frame ends the flight there. Given both flights,
    // the same frame also starts toward the end point.
    follower.followY = false;
    eagle.script->start = true;
    eagle.script->end = true;
    race.frames(1);
    EXPECT_FALSE(eagle.script->start);
    EXPECT_TRUE(follower.followY);
    EXPECT_GT(eagle.bird->transform().localPosition().z, 0.0f);
    // 6 units at 5 per second take 1.2 s, so 1.5 s is enough to arrive.
    race.runGame(1.5);
    EXPECT_FALSE(eagle.script->end);
    EXPECT_NEAR(glm::distance(eagle.bird->transform().localPosition(), glm::vec3(0, 0, 6)), 0, 0.1f);
}

// ----------------------------------------------------------------------------------------------
// Rolling balls

TEST(RollingBalls, TakeRandomOpaqueColoursAndRollOnlyWhileTheirGroupLetsThem) {
    Race race;
    race.firstStep();
    GameObject& group = race.world().createObject("balls");
    auto& manager = group.addComponent<game::ballmanager>();
    manager.stopBall = true;
    GameObject& ball = race.world().createObject("ball", &group);
    ball.transform().setPosition({0, 0, 50});
    ball.transform().setEulerAngles({0, 180, 0});   // rolling toward the runners
    // The ball is activated once its mesh, materials and group reference are in place, since the
    // colours are checked below with no frame run after the activation.
    whileInactive(ball, [&] {
        auto& mesh = ball.addComponent<MeshRenderer>();
        mesh.materials = {Material{}, Material{}};
        auto& roller = ball.addComponent<game::stone>();
        roller.speed = 2;
        roller.balls = roller.refTo(&manager);
        roller.mesh = roller.refTo(&mesh);
    });
    const MeshRenderer& mesh = *ball.getComponent<MeshRenderer>();
    for (const Material& m : mesh.materials) EXPECT_FLOAT_EQ(m.color.a, 1);
    EXPECT_NE(mesh.materials[0].color, colors::white);
    EXPECT_NE(mesh.materials[0].color, mesh.materials[1].color);
    race.runGame(1);
    EXPECT_FLOAT_EQ(ball.transform().position().z, 50);
    manager.stopBall = false;
    race.runGame(1);
    // Speed 2 for one second: 50 - 2 = 48.
    EXPECT_NEAR(ball.transform().position().z, 48, 0.05f);
}

TEST(RollingBalls, ABallWithoutItsGroupStaysAndSaysSo) {
    Race race;
    race.firstStep();
    GameObject& ball = race.world().createObject("lost ball");
    // The group reference `balls` stays unset; the log has to mention it by that name, and the
    // ball must not move.
    auto& roller = ball.addComponent<game::stone>();
    (void)roller;
    race.runGame(0.5);
    EXPECT_EQ(ball.transform().position(), glm::vec3(0));
    EXPECT_TRUE(race.log().contains("balls"));
}

// ----------------------------------------------------------------------------------------------
// Cups and springs

float turnedDegrees(const GameObject& o) { return glm::degrees(glm::angle(o.transform().localRotation())); }

TEST(Cups, StartInTheSecondFrameAndTurnWithScaledTime) {
    Race race;
    race.firstStep();
    GameObject& cup = race.world().createObject("cup");
    cup.addComponent<game::cups>();
    race.frames(1);
    EXPECT_FLOAT_EQ(turnedDegrees(cup), 0);
    race.frames(30);
    EXPECT_NEAR(turnedDegrees(cup), 140.0f * 30 / 60, 0.5f);
    EXPECT_NEAR(glm::axis(cup.transform().localRotation()).z, 1, 1e-3f);

    // Back to no rotation, so that the second reading is the new turn alone: 140 * 1.5 * 0.5 = 105
    // degrees, not 70 + 105.
    cup.transform().setLocalRotation(glm::quat(1, 0, 0, 0));
    race.world().setTimeScale(1.5f);
    race.frames(30);   // half a second of real time
    EXPECT_NEAR(turnedDegrees(cup), 210.0f * 0.5f, 0.5f);
}

TEST(Springs, PlayTheirAnimationOnAnyEntryAndStayPlaying) {
    Race race;
    race.firstStep();
    Collider& volume = makeVolume(race, "spring", "Untagged");
    GameObject& spring = volume.gameObject();
    // Built while switched off, so that the animator is already disabled when the spring is
    // activated with it.
    whileInactive(spring, [&] {
        spring.addComponent<Animator>().setEnabled(false);
        spring.addComponent<game::spring>();
    });
    Animator& anim = *spring.getComponent<Animator>();
    EXPECT_FALSE(anim.enabled());
    race.world().sendTriggerEnter(spring, *race.object("aj").getComponent<Collider>());
    EXPECT_TRUE(anim.enabled());
    // A second entry, by an opponent this time, must not toggle the animation off.
    race.world().sendTriggerEnter(spring, *race.object("aj (1)").getComponent<Collider>());
    EXPECT_TRUE(anim.enabled());
}

}  // namespace
}  // namespace glyph::test
