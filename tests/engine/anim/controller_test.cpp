/*
 * Drives an Animator through small state machines and checks which state it is in, how far its
 * clip has played and which parameters remain set. Most tests share one runner definition and a
 * fixture with a fresh animator: they set parameters, call update, then look at the state, since a
 * parameter change has no effect on the state until the next update. Each update takes at most one
 * transition, and entering a state puts its time at 0. Later tests use small definitions of their
 * own for name clashes, file order and combined conditions, or start with no definition at all.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <ostream>

#include "engine/anim/controller.h"

namespace glyph::anim {
namespace {

// A runner: the any-state jump is listed after run -> sit on purpose, to show any-state
// transitions are tried first whatever their place in the file.
constexpr const char* kRunner = R"({
  "parameters": [
    { "name": "jump", "kind": "trigger" },
    { "name": "slide", "kind": "trigger" },
    { "name": "isSitting", "kind": "bool" },
    { "name": "animno", "kind": "int" },
    { "name": "charno", "kind": "int", "default": 1 }
  ],
  "clips": [
    { "name": "run", "length": 1, "channels": { "body.y": [[0, 0], [0.5, 1], [1, 0]] } },
    { "name": "jump", "channels": { "body.y": [[0, 0], [0.5, 2]] } },
    { "name": "slide", "length": 0.8, "channels": { "body.y": [[0, -1]] } }
  ],
  "states": [
    { "name": "run", "clip": "run", "loop": true },
    { "name": "jump", "clip": "jump" },
    { "name": "slide", "clip": "slide", "speed": 2 },
    { "name": "sit" },
    { "name": "dance", "clip": "run", "loop": true }
  ],
  "transitions": [
    { "from": "run", "to": "sit", "conditions": [{ "bool": "isSitting", "equals": true }] },
    { "from": "sit", "to": "run", "conditions": [{ "bool": "isSitting", "equals": false }] },
    { "from": "*", "to": "jump", "conditions": [{ "trigger": "jump" }] },
    { "from": "*", "to": "dance", "conditions": [{ "int": "animno", "equals": 2 }] },
    { "from": "jump", "to": "run", "atEnd": true },
    { "from": "slide", "to": "run", "atEnd": true },
    { "from": "run", "to": "slide", "conditions": [{ "trigger": "slide" }] }
  ]
})";

// Parsed once, on the first call, and shared from then on. The definition is const, so animators
// can use it together without affecting each other.
std::shared_ptr<const ControllerDef> runnerDef() {
    static const auto def = std::make_shared<const ControllerDef>(ControllerDef::parse(kRunner, "runner.json"));
    return def;
}

class RunnerAnimator : public testing::Test {
protected:
    // gtest builds a new fixture for each test, so parameters and state never carry over from one
    // test to the next.
    Animator animator{runnerDef()};

    // Plays for the given time in equal steps, so transitions get a chance at each step: run(0.3f)
    // makes three updates of 0.1. The small margin keeps a rounding error in the summed t from
    // adding one step too many.
    void run(float seconds, float step = 0.1f) {
        for (float t = 0; t < seconds - 1e-4f; t += step)
            animator.update(step);
    }
};

TEST_F(RunnerAnimator, StartsInTheDefaultStateWithDeclaredDefaults) {
    EXPECT_EQ(animator.stateName(), "run");
    EXPECT_FLOAT_EQ(animator.stateTime(), 0);
    // The declared default 1 is in place before the first update; isSitting has no default and
    // reads false.
    EXPECT_EQ(animator.getInteger("charno"), 1);
    EXPECT_FALSE(animator.getBool("isSitting"));
    EXPECT_FALSE(animator.isTriggerSet("jump"));
}

TEST_F(RunnerAnimator, TriggerIsConsumedOnceByTheTransitionTakingIt) {
    animator.update(0.3f);
    animator.setTrigger("jump");
    // The transition is taken within this update, and its 0.1 s do not count towards the new
    // state.
    animator.update(0.1f);
    EXPECT_EQ(animator.stateName(), "jump");
    EXPECT_FLOAT_EQ(animator.stateTime(), 0);   // entering starts the clip over
    EXPECT_FALSE(animator.isTriggerSet("jump"));

    animator.update(0.1f);   // no second jump: the clip just plays on
    EXPECT_EQ(animator.stateName(), "jump");
    EXPECT_FLOAT_EQ(animator.stateTime(), 0.1f);
}

TEST_F(RunnerAnimator, TriggerWaitsUntilSomeTransitionUsesIt) {
    animator.setBool("isSitting", true);
    animator.update(0.1f);
    ASSERT_EQ(animator.stateName(), "sit");

    animator.setTrigger("slide");   // only run -> slide uses it
    // Twenty updates in sit find no transition for slide, and an unused trigger does not expire.
    run(2);
    EXPECT_EQ(animator.stateName(), "sit");
    EXPECT_TRUE(animator.isTriggerSet("slide"));

    animator.setBool("isSitting", false);
    // Although slide is still waiting, it can be used only from run, so it takes the update after
    // this one.
    animator.update(0.1f);   // one transition per update: back to run first
    EXPECT_EQ(animator.stateName(), "run");
    EXPECT_TRUE(animator.isTriggerSet("slide"));
    animator.update(0.1f);
    EXPECT_EQ(animator.stateName(), "slide");
    EXPECT_FALSE(animator.isTriggerSet("slide"));
}

TEST_F(RunnerAnimator, ResetTriggerCancelsAWaitingTrigger) {
    animator.setBool("isSitting", true);
    animator.update(0.1f);
    animator.setTrigger("slide");
    animator.resetTrigger("slide");
    animator.setBool("isSitting", false);
    // The first of these updates returns to run; had the trigger survived, the second would have
    // gone on to slide.
    run(0.3f);
    EXPECT_EQ(animator.stateName(), "run");
}

TEST_F(RunnerAnimator, AnyStateTransitionsComeBeforeTheCurrentStates) {
    animator.setBool("isSitting", true);
    animator.setTrigger("jump");
    // Both run -> sit and the any-state jump are ready here. The former stands first in the file
    // and still loses.
    animator.update(0.1f);
    EXPECT_EQ(animator.stateName(), "jump");
}

TEST_F(RunnerAnimator, RefiredTriggerReplaysTheStateItIsAlreadyIn) {
    animator.setTrigger("jump");
    animator.update(0.1f);
    // The update before entered jump at time 0, so this one alone brings the time to 0.3.
    animator.update(0.3f);
    ASSERT_FLOAT_EQ(animator.stateTime(), 0.3f);
    // An any-state transition with a trigger may lead into the current state, which then starts
    // over.
    animator.setTrigger("jump");
    animator.update(0.1f);
    EXPECT_EQ(animator.stateName(), "jump");
    EXPECT_FLOAT_EQ(animator.stateTime(), 0);
}

TEST_F(RunnerAnimator, AnyStateTransitionWithoutTriggerDoesNotReenter) {
    // animno stays 2, so the condition for dance holds on every later update too. Entering again
    // each time would keep resetting the clip to 0.
    animator.setInteger("animno", 2);
    animator.update(0.1f);
    ASSERT_EQ(animator.stateName(), "dance");
    // Five updates of 0.1 must add up; a re-entry along the way would leave less than 0.5.
    run(0.5f);
    EXPECT_EQ(animator.stateName(), "dance");
    EXPECT_NEAR(animator.stateTime(), 0.5f, 1e-4f);

    // Skipping it must not hide the transitions after it.
    animator.setTrigger("jump");
    animator.update(0.1f);
    EXPECT_EQ(animator.stateName(), "jump");
}

TEST_F(RunnerAnimator, AtEndReturnsOnlyOnceTheClipHasPlayedOut) {
    animator.setTrigger("jump");
    animator.update(0.1f);
    // The jump clip gives no length, so it lasts until its last key at 0.5.
    animator.update(0.25f);
    animator.update(0.2f);   // 0.45 of 0.5 s
    EXPECT_EQ(animator.stateName(), "jump");
    EXPECT_NEAR(animator.normalizedTime(), 0.9f, 1e-5f);
    // 0.45 + 0.06 passes the 0.5 s of the clip, and the way back is taken in this same update. The
    // 0.01 s left over is dropped: run starts at 0.
    animator.update(0.06f);
    EXPECT_EQ(animator.stateName(), "run");
    EXPECT_FLOAT_EQ(animator.stateTime(), 0);
}

TEST_F(RunnerAnimator, AtEndCountsTheStatesOwnSpeed) {
    animator.setTrigger("slide");
    animator.update(0.1f);
    ASSERT_EQ(animator.stateName(), "slide");
    // Time in a state is counted in clip seconds: 0.3 times the state's speed 2 gives 0.6.
    animator.update(0.3f);   // 0.6 of 0.8 s at speed 2
    EXPECT_EQ(animator.stateName(), "slide");
    EXPECT_FLOAT_EQ(animator.stateTime(), 0.6f);
    // Adds another 0.3 and reaches 0.9, past the end at 0.8.
    animator.update(0.15f);
    EXPECT_EQ(animator.stateName(), "run");
}

TEST_F(RunnerAnimator, OneTransitionPerUpdateEvenWhenTheNextIsReady) {
    animator.setTrigger("jump");
    animator.update(0.1f);
    animator.setBool("isSitting", true);
    // Goes past the end of the jump clip, which leads to run. There isSitting is already true, yet
    // run -> sit must wait for the next update.
    animator.update(0.6f);
    EXPECT_EQ(animator.stateName(), "run");
    animator.update(0.1f);
    EXPECT_EQ(animator.stateName(), "sit");
}

TEST_F(RunnerAnimator, PoseFollowsTheLoopingClip) {
    run(1.3f);   // 0.3 into the second cycle
    // Normalized time keeps counting over the cycles of a looping clip; only the pose wraps. At
    // 0.3 body.y is on its way from 0 to 1 at 0.5, hence 0.6.
    EXPECT_NEAR(animator.normalizedTime(), 1.3f, 1e-4f);
    EXPECT_NEAR(animator.pose().at("body.y"), 0.6f, 1e-4f);
}

TEST_F(RunnerAnimator, StateWithoutClipPosesNothingAndIsAtItsEnd) {
    animator.setBool("isSitting", true);
    animator.update(0.1f);
    ASSERT_EQ(animator.stateName(), "sit");
    EXPECT_TRUE(animator.pose().empty());
    // With no clip to divide by, the state reads as fully played as soon as it is entered.
    EXPECT_FLOAT_EQ(animator.normalizedTime(), 1);
}

// playback is the animator's own speed, apart from the speed of a state. expectedTime is the clip
// time after two updates of dt, so 2 * 0.2 * 2 gives 0.8.
struct SpeedCase {
    float playback;
    float dt;
    float expectedTime;
};

void PrintTo(const SpeedCase& c, std::ostream* out) { *out << "speed " << c.playback << " dt " << c.dt; }

// RunnerAnimator already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PlaybackSpeed : public RunnerAnimator, public testing::WithParamInterface<SpeedCase> {};

TEST_P(PlaybackSpeed, MultipliesTheClipTime) {
    animator.setSpeed(GetParam().playback);
    animator.update(GetParam().dt);
    animator.update(GetParam().dt);
    EXPECT_FLOAT_EQ(animator.stateTime(), GetParam().expectedTime);
}

INSTANTIATE_TEST_SUITE_P(Speeds, PlaybackSpeed,
                         testing::Values(SpeedCase{1, 0.2f, 0.4f}, SpeedCase{2, 0.2f, 0.8f},
                                         SpeedCase{0.5f, 0.2f, 0.2f}, SpeedCase{0, 0.2f, 0}));

TEST_F(RunnerAnimator, SpeedZeroFreezesTheClipButStillFollowsParameters) {
    run(0.3f);
    const Pose before = animator.pose();
    animator.setSpeed(0);
    run(1);
    // Compared exactly: at speed 0 the clip time must not move at all.
    EXPECT_EQ(animator.pose(), before);
    animator.setTrigger("jump");
    // Transitions are still tried at speed 0, so the trigger takes effect even though no clip time
    // passes.
    animator.update(0.1f);
    EXPECT_EQ(animator.stateName(), "jump");
    run(1);
    EXPECT_EQ(animator.stateName(), "jump");   // a frozen clip never reaches its end
}

TEST_F(RunnerAnimator, DisabledNeitherAdvancesNorChangesState) {
    animator.update(0.2f);
    animator.setEnabled(false);
    // Parameters can still be changed while disabled; the trigger is kept and takes effect on the
    // first update after enabling.
    animator.setTrigger("jump");
    run(1);
    EXPECT_EQ(animator.stateName(), "run");
    EXPECT_FLOAT_EQ(animator.stateTime(), 0.2f);
    EXPECT_TRUE(animator.isTriggerSet("jump"));

    animator.setEnabled(true);
    animator.update(0.1f);
    EXPECT_EQ(animator.stateName(), "jump");
}

// A bird that is told to sit both ways, and names nobody declared.
TEST_F(RunnerAnimator, UndeclaredParametersAreStoredSeparatelyByKind) {
    // isSitting is declared as a bool only. Setting a trigger of that name makes a separate entry
    // instead of touching the bool.
    animator.setTrigger("isSitting");
    EXPECT_FALSE(animator.getBool("isSitting"));   // the trigger is not the declared bool
    animator.setBool("isSitting", true);
    animator.setBool("perched", true);
    animator.setInteger("wingno", -4);
    animator.setTrigger("flap");

    EXPECT_TRUE(animator.isTriggerSet("isSitting"));
    EXPECT_TRUE(animator.getBool("isSitting"));
    EXPECT_TRUE(animator.getBool("perched"));
    EXPECT_EQ(animator.getInteger("wingno"), -4);
    EXPECT_TRUE(animator.isTriggerSet("flap"));

    // Clears the trigger entry alone; the bool of the same name keeps its value.
    animator.resetTrigger("isSitting");
    EXPECT_FALSE(animator.isTriggerSet("isSitting"));
    EXPECT_TRUE(animator.getBool("isSitting"));
    animator.resetTrigger("neverSet");   // harmless
    // Reading a name that was never set gives false or 0, not an error.
    EXPECT_FALSE(animator.getBool("nobody"));
    EXPECT_EQ(animator.getInteger("nobody"), 0);
}

TEST(AnimatorParameters, BoolConditionLeavesTheTriggerOfTheSameName) {
    constexpr const char* kBird = R"({
      "parameters": [ { "name": "isSitting", "kind": "bool" }, { "name": "isSitting", "kind": "trigger" } ],
      "states": [ { "name": "fly" }, { "name": "sit" }, { "name": "perch" } ],
      "transitions": [
        { "from": "fly", "to": "sit", "conditions": [{ "bool": "isSitting", "equals": true }] },
        { "from": "sit", "to": "perch", "conditions": [{ "trigger": "isSitting" }] }
      ]
    })";
    Animator animator{std::make_shared<const ControllerDef>(ControllerDef::parse(kBird, "bird.json"))};
    animator.setTrigger("isSitting");
    animator.setBool("isSitting", true);
    // fly -> sit looks at the bool and must not use up the trigger of that name, or sit -> perch
    // could not follow.
    animator.update(0.1f);
    EXPECT_EQ(animator.stateName(), "sit");
    EXPECT_TRUE(animator.isTriggerSet("isSitting"));
    // Now the trigger is used up while the bool stays true: taking a transition clears triggers,
    // not bools.
    animator.update(0.1f);
    EXPECT_EQ(animator.stateName(), "perch");
    EXPECT_FALSE(animator.isTriggerSet("isSitting"));
    EXPECT_TRUE(animator.getBool("isSitting"));
}

// Any-state transitions are tried in file order whether no trigger, the one they wait for or an
// unrelated one is set; a trigger set by default counts until a transition takes it.
TEST(AnimatorParameters, AnyStateTransitionsFollowFileOrderWhateverTriggersAreSet) {
    constexpr const char* kFigure = R"({
      "parameters": [ { "name": "wave", "kind": "trigger" }, { "name": "tired", "kind": "bool" },
                      { "name": "jump", "kind": "trigger" }, { "name": "ready", "kind": "bool" },
                      { "name": "hello", "kind": "trigger", "default": true } ],
      "states": [ { "name": "idle" }, { "name": "wave" }, { "name": "rest" }, { "name": "jump" }, { "name": "greet" } ],
      "transitions": [
        { "from": "*", "to": "wave", "conditions": [{ "trigger": "wave" }] },
        { "from": "*", "to": "rest", "conditions": [{ "bool": "tired", "equals": true }] },
        { "from": "*", "to": "jump", "conditions": [{ "bool": "ready", "equals": true }, { "trigger": "jump" }] },
        { "from": "*", "to": "greet", "conditions": [{ "trigger": "hello" }] }
      ]
    })";
    Animator animator{std::make_shared<const ControllerDef>(ControllerDef::parse(kFigure, "figure.json"))};
    // One change to the parameters, followed by one update, and the state expected after it.
    struct Step {
        std::function<void()> act;
        const char* state;
    };
    // The steps build on each other and must run in order, as parameters persist between them.
    // Step 0 takes the trigger set by default. In step 3 ready is still true, but jump was used up
    // in step 2, so rest wins. In step 5 tired is still true, which leads from wave back to rest
    // once the wave trigger is gone.
    const Step steps[] = {
        {[] {}, "greet"},
        {[&] { animator.setBool("tired", true); }, "rest"},
        {[&] {
             animator.setTrigger("stray");   // no transition takes it: it stays set
             animator.setBool("tired", false);
             animator.setBool("ready", true);
             animator.setTrigger("jump");
         },
         "jump"},
        {[&] { animator.setBool("tired", true); }, "rest"},
        {[&] {
             animator.resetTrigger("stray");
             animator.setTrigger("wave");
         },
         "wave"},
        {[] {}, "rest"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].act();
        animator.update(0.1f);
        // The step number is added because the steps have no name of their own and rest is
        // expected three times.
        EXPECT_EQ(animator.stateName(), steps[i].state) << "step " << i;
    }
    EXPECT_FALSE(animator.isTriggerSet("hello"));
    EXPECT_FALSE(animator.isTriggerSet("jump"));
}

TEST(AnimatorWithoutDefinition, StoresParametersAndReportsNoState) {
    Animator animator;
    animator.setTrigger("jump");
    animator.setBool("isSitting", true);
    animator.setInteger("charno", 3);
    // With no definition there are no transitions, so the update leaves the parameters alone and
    // the trigger remains set.
    animator.update(0.5f);
    EXPECT_EQ(animator.stateName(), "");
    EXPECT_FLOAT_EQ(animator.stateTime(), 0);
    EXPECT_FLOAT_EQ(animator.normalizedTime(), 0);
    EXPECT_TRUE(animator.pose().empty());
    EXPECT_TRUE(animator.isTriggerSet("jump"));
    EXPECT_TRUE(animator.getBool("isSitting"));
    EXPECT_EQ(animator.getInteger("charno"), 3);
}

TEST(AnimatorWithoutDefinition, KeepsParametersSetBeforeTheDefinitionArrives) {
    Animator animator;
    animator.setInteger("charno", 4);
    animator.setTrigger("jump");
    // Defaults fill in just the parameters not set so far: charno keeps 4 although the file
    // declares 1, while animno becomes 0. The default state is entered at once, without an update.
    animator.setDefinition(runnerDef());
    EXPECT_EQ(animator.getInteger("charno"), 4);   // not overwritten by the declared default
    EXPECT_EQ(animator.getInteger("animno"), 0);
    EXPECT_EQ(animator.stateName(), "run");
    // The trigger set before there was any definition still counts and is taken by the first
    // update.
    animator.update(0.1f);
    EXPECT_EQ(animator.stateName(), "jump");
}

// All transitions start in idle, so a single update shows which one was picked, and staying in
// idle means none matched.
constexpr const char* kPicker = R"({
  "parameters": [ { "name": "charno", "kind": "int" }, { "name": "ready", "kind": "bool", "default": true } ],
  "states": [ { "name": "idle" }, { "name": "three" }, { "name": "many" }, { "name": "none" }, { "name": "notReady" } ],
  "transitions": [
    { "from": "idle", "to": "three", "conditions": [{ "int": "charno", "equals": 3 }, { "bool": "ready", "equals": true }] },
    { "from": "idle", "to": "many", "conditions": [{ "int": "charno", "greater": 5 }, { "bool": "ready", "equals": true }] },
    { "from": "idle", "to": "none", "conditions": [{ "int": "charno", "less": 0 }, { "bool": "ready", "equals": true }] },
    { "from": "idle", "to": "notReady", "conditions": [{ "bool": "ready", "equals": false }] }
  ]
})";

struct PickCase {
    int charno;
    bool ready;
    const char* expectedState;
};

void PrintTo(const PickCase& c, std::ostream* out) {
    *out << "charno " << c.charno << (c.ready ? " ready" : " not ready");
}

class IntAndBoolConditions : public testing::TestWithParam<PickCase> {};

TEST_P(IntAndBoolConditions, AllConditionsOfATransitionMustHold) {
    Animator animator{std::make_shared<const ControllerDef>(ControllerDef::parse(kPicker, "picker.json"))};
    animator.setInteger("charno", GetParam().charno);
    // Set explicitly in each case, as ready is true by default and would otherwise hide the
    // notReady transition.
    animator.setBool("ready", GetParam().ready);
    animator.update(0.1f);
    EXPECT_EQ(animator.stateName(), GetParam().expectedState);
}

// The values sit around each limit: 5 is not greater than 5 and 0 is not less than 0, so both stay
// in idle, while 6 and -1 move on. With ready false, 3 and 6 meet their int condition but not the
// bool one, and so fall through to notReady.
INSTANTIATE_TEST_SUITE_P(Values, IntAndBoolConditions,
                         testing::Values(PickCase{3, true, "three"}, PickCase{2, true, "idle"},
                                         PickCase{4, true, "idle"}, PickCase{5, true, "idle"},
                                         PickCase{6, true, "many"}, PickCase{0, true, "idle"},
                                         PickCase{-1, true, "none"}, PickCase{3, false, "notReady"},
                                         PickCase{6, false, "notReady"}));

} // namespace
} // namespace glyph::anim
