// The Animator component: loading controller files through the assets folder, sharing them, and
// running the state machine in game time while enabled. Also checks the runners' own controller.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/anim/animator_component.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace glyph {
namespace {

namespace fs = std::filesystem;

// "wave" plays a 1 s clip once and then goes to "rest".
constexpr const char* kWaver = R"({
  "parameters": [{ "name": "hop", "kind": "trigger" }],
  "clips": [{ "name": "wave", "length": 1, "channels": { "rightArm.z": [[0, 0], [1, 90]] } }],
  "states": [{ "name": "wave", "clip": "wave" }, { "name": "rest" }],
  "transitions": [{ "from": "wave", "to": "rest", "atEnd": true },
                  { "from": "*", "to": "wave", "conditions": [{ "trigger": "hop" }] }]
})";

// A throwaway assets folder per test, so cached files of one test never leak into another.
class AnimatorComponent : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name together keep both parallel processes and the tests
        // within one process apart. The folder is provided to the world before a test can spawn an
        // animator that looks for its file there.
        dir = fs::temp_directory_path() / ("glyph_animator_" + std::to_string(::getpid()) + "_" + info->name());
        fs::create_directories(dir / "animation");
        world.provide(std::make_shared<AssetsDir>(AssetsDir{dir.string()}));
    }
    void TearDown() override { fs::remove_all(dir); }

    // Call this before spawning an animator that names the file: the file is read during the
    // spawn, and a failed load is remembered, so a later copy would not see it.
    void writeController(const std::string& name, const std::string& text) {
        std::ofstream(dir / "animation" / (name + ".json")) << text;
    }

    // Fills in the fields while the object is still detached, so the animator has its controller
    // name by the time it joins the world. The definition can be read as soon as this returns,
    // without running a frame.
    Animator& spawn(const std::string& controller, float speed = 1) {
        GameObject& o = world.createDetached("runner");
        auto& animator = o.addComponent<Animator>();
        animator.controller = controller;
        animator.speed = speed;
        world.adopt({&o});
        return animator;
    }

    // Runs whole frames of `step` seconds. The 1e-9 absorbs rounding in the running sum: eight
    // additions of 0.05 can land just below 0.4, which would otherwise add a ninth frame.
    void run(double seconds, double step = 0.05) {
        for (double t = 0; t < seconds - 1e-9; t += step)
            world.frame(step);
    }

    fs::path dir;
    World world;
};

TEST_F(AnimatorComponent, CopiesShareOneLoadedDefinition) {
    writeController("waver", kWaver);
    Animator& a = spawn("waver");
    Animator& b = spawn("waver");
    ASSERT_NE(a.state().definition(), nullptr);
    // Compares addresses, not contents, so two equal but separately loaded definitions would fail.
    EXPECT_EQ(a.state().definition(), b.state().definition());
    // No frame has run yet: the first state in the file is entered at load.
    EXPECT_EQ(a.stateName(), "wave");
}

TEST_F(AnimatorComponent, AdvancesInGameTimeScaledBySpeed) {
    writeController("waver", kWaver);
    Animator& normal = spawn("waver");
    Animator& fast = spawn("waver", 2);
    // Short enough that neither animator has reached the end of the 1 s clip, at 0.4 s and 0.8 s,
    // so both times can still be read within "wave". The next run takes them to 0.7 s and 1.4 s.
    run(0.4);
    EXPECT_NEAR(normal.state().stateTime(), 0.4f, 1e-4f);
    EXPECT_NEAR(fast.state().stateTime(), 0.8f, 1e-4f);
    run(0.3);   // fast passes the 1 s clip's end, normal does not
    EXPECT_EQ(normal.stateName(), "wave");
    EXPECT_EQ(fast.stateName(), "rest");
}

TEST_F(AnimatorComponent, FrozenByTimeScaleZeroAndWhileDisabled) {
    writeController("waver", kWaver);
    Animator& paused = spawn("waver");
    Animator& disabled = spawn("waver");
    run(0.2);
    // Both kinds of freeze begin at 0.2 s and last through a run of 2 s, long enough to finish the
    // clip if either leaked. Only the time scale is then lifted, so the paused animator moves on
    // to 0.4 s while the disabled one stays at 0.2 s.
    world.setTimeScale(0);
    disabled.setEnabled(false);
    EXPECT_FALSE(disabled.state().enabled());
    run(2);
    EXPECT_NEAR(paused.state().stateTime(), 0.2f, 1e-4f);
    world.setTimeScale(1);
    run(0.2);
    EXPECT_NEAR(paused.state().stateTime(), 0.4f, 1e-4f);
    EXPECT_NEAR(disabled.state().stateTime(), 0.2f, 1e-4f);
    // A trigger set while disabled waits for the animator to run again.
    disabled.setTrigger("hop");
    run(0.2);
    EXPECT_TRUE(disabled.isTriggerSet("hop"));
    disabled.setEnabled(true);
    EXPECT_TRUE(disabled.state().enabled());
    // One frame is enough: the "*" transition in kWaver accepts "hop" from whatever state is
    // current, and taking it uses the trigger up.
    run(0.05);
    EXPECT_FALSE(disabled.isTriggerSet("hop"));
}

TEST_F(AnimatorComponent, WithoutControllerNameStillStoresParameters) {
    // Must exist before the spawn, so that a complaint made while loading would be captured too.
    Log::Capture capture;
    Animator& a = spawn("");
    a.setBool("isSitting", true);
    a.setInteger("charno", 3);
    a.setTrigger("jump");
    // With no state machine there is no transition to use up a trigger, so "jump" must still be
    // set after these frames.
    run(0.2);
    EXPECT_EQ(a.state().definition(), nullptr);
    EXPECT_EQ(a.stateName(), "");
    EXPECT_TRUE(a.getBool("isSitting"));
    EXPECT_EQ(a.getInteger("charno"), 3);
    EXPECT_TRUE(a.isTriggerSet("jump"));
    EXPECT_EQ(capture.text(), "");
}

TEST_F(AnimatorComponent, UnloadableFileLogsOneLineNamingItAndTheError) {
    // The state refers to a clip although the file defines none. The expected error is the path of
    // the offending value within the JSON: the "clip" of the first state.
    writeController("broken", R"({ "states": [{ "name": "a", "clip": "nowhere" }] })");
    struct Case {
        const char* controller;
        const char* error;
    } cases[] = {{"broken", "/states/0/clip"}, {"absent", "a readable controller file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controller);
        // A new capture for each case keeps the count to the lines that this controller's two
        // spawns log.
        Log::Capture capture;
        Animator& first = spawn(c.controller);
        spawn(c.controller);   // the second copy finds the failure cached and stays quiet
        EXPECT_EQ(capture.count("\n"), 1) << capture.text();
        EXPECT_TRUE(capture.contains((dir / "animation" / (std::string(c.controller) + ".json")).string()));
        EXPECT_TRUE(capture.contains(c.error)) << capture.text();
        EXPECT_EQ(first.state().definition(), nullptr);
        // A failed load must not cost the animator its parameters: game code can go on setting and
        // reading them as if the file were there.
        first.setInteger("animno", 2);
        EXPECT_EQ(first.getInteger("animno"), 2);
    }
}

// The runners' controller as the game ships it.
class RunnerController : public testing::Test {
protected:
    // Reads the assets in the source tree, not a scratch copy, so an edit to the shipped
    // controller is tested directly. GLYPH_SOURCE_DIR has to be a string literal, because it is
    // joined to "/assets" at compile time.
    void SetUp() override { world.provide(std::make_shared<AssetsDir>(AssetsDir{GLYPH_SOURCE_DIR "/assets"})); }

    // The controller starts out idle, so a test that begins with running has to clear "idle" and
    // let one frame pass for the transition to happen. The animator it returns is in "run".
    Animator& spawnRunning() {
        GameObject& o = world.createDetached("aj");
        auto& animator = o.addComponent<Animator>();
        animator.controller = "runner";
        world.adopt({&o});
        animator.setBool("idle", false);
        run(0.05);
        return animator;
    }

    void run(double seconds, double step = 0.05) {
        for (double t = 0; t < seconds - 1e-9; t += step)
            world.frame(step);
    }

    World world;
};

TEST_F(RunnerController, StandsIdleUntilTheRaceRunsAndJumpReturnsToRunning) {
    // Collects the loading messages so that the assertion below can print why the controller was
    // rejected.
    Log::Capture capture;
    GameObject& o = world.createDetached("aj");
    auto& animator = o.addComponent<Animator>();
    animator.controller = "runner";
    world.adopt({&o});
    ASSERT_NE(animator.state().definition(), nullptr) << capture.text();
    // Nothing has been set yet, so this shows that the controller's own default for "idle" holds
    // the runner in place.
    run(0.5);
    EXPECT_EQ(animator.stateName(), "idle");
    animator.setBool("idle", false);
    run(0.05);
    EXPECT_EQ(animator.stateName(), "run");
    animator.setTrigger("jump");
    run(0.05);
    EXPECT_EQ(animator.stateName(), "jump");
    // Has to outlast the jump, which returns to "run" by itself with no parameter set.
    run(3);
    EXPECT_EQ(animator.stateName(), "run");
}

// Every stunt trigger the obstacles fire plays a clip of its own and ends back in "run", so a
// misspelt name in the file or in a stunt table shows up here.
TEST_F(RunnerController, EveryStuntTriggerPlaysAClipAndReturnsToRunning) {
    const char* stunts[] = {"jump", "slide", "flip", "kill", "godown", "seastone", "left", "right", "roll",
                            "climd", "sjump", "highjump", "flyjump", "forcejump", "jumpdown", "deadjump",
                            "runjump", "stonejump", "framejump", "rotateup", "flip2", "sliderbig",
                            "sliderbigend", "rope", "dive", "backsprint", "sprint", "kick", "punch", "glass",
                            "sty", "oru", "bearhunt", "swimend", "ropeend", "ground", "boatend"};
    // One animator goes through the whole list, so each stunt relies on the one before it having
    // returned to "run". When a stunt gets stuck, the failures after it may be mere consequences;
    // look at the first one.
    Animator& animator = spawnRunning();
    for (const char* stunt : stunts) {
        SCOPED_TRACE(stunt);
        animator.setTrigger(stunt);
        run(0.05);
        EXPECT_NE(animator.stateName(), "run");
        // Leaving "run" is not enough: the state entered must also supply channel values, or the
        // runner would not be posed during the stunt.
        EXPECT_FALSE(animator.state().pose().empty());
        // Sets a limit on the controller file: a stunt, with whatever follows it on the way back,
        // has to be over within about five seconds.
        run(5);
        EXPECT_EQ(animator.stateName(), "run");
    }
}

// The held states and the integer variants the game picks between, one step after another:
// the state right after the step, and where it has settled 1.5 s later.
TEST_F(RunnerController, HeldStatesAndVariantsFollowTheirParameters) {
    // The rows form one sequence and parameters keep their values between them, so order matters.
    // "player lets go" leaves "eagelEnd" true and "birno" at 1, which is why the opponent's row
    // resets both before firing "eagle". That name is set as a bool for the player and fired as a
    // trigger for the opponent, and both must lead to "drop".
    struct Step {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture; a step can act on the
        // animator it is given and on no other local state.
        void (*apply)(Animator&);
        const char* entered;
        const char* settled;
    } steps[] = {
        {"speedrun on", [](Animator& a) { a.setBool("speedrun", true); }, "speedrun", "speedrun"},
        {"speedrun off", [](Animator& a) { a.setBool("speedrun", false); }, "run", "run"},
        {"balance walk", [](Animator& a) { a.setBool("stable", true); }, "stable", "stable"},
        {"balance over", [](Animator& a) { a.setBool("stable", false); }, "run", "run"},
        {"drop stunt 1", [](Animator& a) { a.setTrigger("fall"); a.setInteger("stuntno", 1); }, "fallflip", "fallflip"},
        {"landing", [](Animator& a) { a.setTrigger("ground"); }, "land", "run"},
        {"eagle ride 1", [](Animator& a) { a.setInteger("birno", 1); a.setTrigger("eagle"); }, "hang2", "hang2"},
        {"player lets go", [](Animator& a) { a.setBool("eagelEnd", true); }, "drop", "run"},
        {"opponent's eagle", [](Animator& a) { a.setBool("eagelEnd", false); a.setInteger("birno", 0); a.setTrigger("eagle"); }, "hang", "hang"},
        {"opponent lets go", [](Animator& a) { a.setTrigger("eagelEnd"); }, "drop", "run"},
        {"into the water", [](Animator& a) { a.setBool("falldeath", true); }, "drown", "drown"},
        {"out again", [](Animator& a) { a.setBool("falldeath", false); }, "run", "run"},
        {"shark ride", [](Animator& a) { a.setTrigger("sharkstart"); }, "sharkride", "sharkride"},
        {"shark hang", [](Animator& a) { a.setTrigger("sharkhang"); }, "sharkhang", "sharkride"},
        {"ride ends", [](Animator& a) { a.setTrigger("boatend"); }, "hopoff", "run"},
        {"win dance 1", [](Animator& a) { a.setInteger("animno", 1); a.setTrigger("ending"); }, "win1", "win1"},
        {"back to running", [](Animator& a) { a.setTrigger("run"); }, "run", "run"},
        {"loss", [](Animator& a) { a.setTrigger("sad"); }, "sad", "sad"},
    };
    Animator& animator = spawnRunning();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply(animator);
        // A single frame, so a state that soon moves on is still seen: "landing" shows "land" here
        // and "run" after the longer run below. Where a row names the same state twice, that state
        // has to hold until a parameter changes.
        run(0.05);
        EXPECT_EQ(animator.stateName(), step.entered);
        run(1.5);
        EXPECT_EQ(animator.stateName(), step.settled);
    }
}

TEST_F(RunnerController, ShopModelsPoseByTheirNumber) {
    GameObject& o = world.createDetached("model");
    auto& animator = o.addComponent<Animator>();
    animator.controller = "runner";
    world.adopt({&o});
    const struct {
        int charno;
        // "idle" comes second so that the model must also come back from a pose when its number
        // returns to 0. The last two rows then change from one pose to another with no 0 between
        // them.
        const char* state;
    } poses[] = {{2, "pose2"}, {0, "idle"}, {1, "pose1"}, {3, "pose3"}};
    for (const auto& pose : poses) {
        animator.setInteger("charno", pose.charno);
        // Two frames of 0.05 s, which leaves room for a change of pose that takes more than one
        // transition.
        run(0.1);
        EXPECT_EQ(animator.stateName(), pose.state) << pose.charno;
    }
}

} // namespace
} // namespace glyph
