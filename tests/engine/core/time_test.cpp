// Game time, the global time scale, physics steps, delayed calls and timed routines.
#include <gtest/gtest.h>

#include <limits>

#include "probe_helpers.h"

namespace glyph::test {
namespace {

struct StepCase {
    float scale;
    double realSeconds;
    int frames;
    int physicsSteps;
};

class PhysicsSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(PhysicsSteps, AreTwoHundredthsOfGameTime) {
    const auto c = GetParam();
    World world;
    auto& p = world.createObject("o").addComponent<Probe>();
    world.setTimeScale(c.scale);
    for (int i = 0; i < c.frames; ++i) world.frame(c.realSeconds / c.frames);
    EXPECT_EQ(p.fixedUpdates, c.physicsSteps);
    EXPECT_NEAR(world.time().time, std::min(c.realSeconds / c.frames * c.scale, 1.0 / 3) * c.frames, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Scales, PhysicsSteps,
                         ::testing::Values(StepCase{1, 1, 60, 50}, StepCase{0.5f, 1, 60, 25}, StepCase{1.5f, 1, 60, 75},
                                           StepCase{0.2f, 2, 120, 20}, StepCase{0, 1, 60, 0},
                                           // a long frame is clamped to 1/3 s of game time
                                           StepCase{1, 2, 1, 16}));

TEST(Time, FrameGameTimeIsRealTimesScaleClampedToAThird) {
    World world;
    world.setTimeScale(2);
    world.frame(0.1);
    EXPECT_FLOAT_EQ(world.deltaTime(), 0.2f);
    world.frame(0.5);
    EXPECT_FLOAT_EQ(world.deltaTime(), 1.f / 3.f);
    EXPECT_FLOAT_EQ(world.time().unscaledDeltaTime, 0.5f);
}

// A clock that jumps back or reads NaN, or a time scale that is not a number, must neither turn
// game time back nor poison it: the frame simply moves nothing.
TEST(Time, BadClockReadingsAndScalesMoveNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    World world;
    auto& p = world.createObject("o").addComponent<Probe>();
    p.invoke("ping", 0.5f);
    world.frame(-1);
    world.frame(nan);
    world.setTimeScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(world.timeScale(), 0.f);
    world.frame(1.0 / 60);
    EXPECT_EQ(world.time().time, 0);
    EXPECT_EQ(world.deltaTime(), 0.f);
    world.setTimeScale(1);
    run(world, 31);
    EXPECT_NEAR(world.time().time, 31.0 / 60, 1e-9);
    EXPECT_EQ(p.calls, 1);
    EXPECT_EQ(p.fixedUpdates, 25);
}

class DelayedCalls : public ::testing::Test {
protected:
    void SetUp() override { journal().clear(); }
    World world;
};

TEST_F(DelayedCalls, WaitInGameTimeSoTheTimeScaleStretchesThem) {
    auto& p = world.createObject("o").addComponent<Probe>();
    world.setTimeScale(0.5f);
    p.invoke("ping", 1.f);
    run(world, 119);   // 1.983 s real, 0.99 s game
    EXPECT_EQ(p.calls, 0);
    run(world, 2);
    EXPECT_EQ(p.calls, 1);
}

// A delay names the frame it ends in: 0.6 s after a call made at frame 12 of a 60 fps clock is
// frame 48, not 49, although no float holds 0.6 exactly. The same for a routine's wait and a
// delayed removal, at 60 and at 30 fps, and under a time scale a float cannot hold either.
struct DelayFrameCase {
    double fps;
    float scale;
    float delay;
    int fromFrame;   // the frame the call is made after
    int dueFrame;
};

class DelaysFireOnTheirFrame : public ::testing::TestWithParam<DelayFrameCase> {};

class WaitOnce : public Behaviour {
public:
    float seconds = 0;
    long resumedAt = -1;
    Routine waitThenNote() {
        co_await wait(seconds);
        resumedAt = world().time().frame;
    }
    static void reflect(Reflect<WaitOnce>&) {}
};
GLYPH_COMPONENT(WaitOnce);

TEST_P(DelaysFireOnTheirFrame, CallsRoutinesAndRemovals) {
    const DelayFrameCase c = GetParam();
    World world;
    world.setTimeScale(c.scale);
    auto& p = world.createObject("called").addComponent<Probe>();
    auto& w = world.createObject("waiting").addComponent<WaitOnce>();
    GameObject& removed = world.createObject("removed");
    auto hold = removed.shared_from_this();
    w.seconds = c.delay;
    run(world, c.fromFrame, 1.0 / c.fps);
    p.invoke("ping", c.delay);
    w.startRoutine(w.waitThenNote());
    world.remove(removed, c.delay);
    long calledAt = -1, removedAt = -1;
    for (long f = c.fromFrame + 1; f <= c.dueFrame + 2; ++f) {
        world.frame(1.0 / c.fps);
        if (calledAt < 0 && p.calls > 0) calledAt = f;
        if (removedAt < 0 && removed.removed()) removedAt = f;
    }
    EXPECT_EQ(calledAt, c.dueFrame);
    EXPECT_EQ(w.resumedAt, c.dueFrame);
    EXPECT_EQ(removedAt, c.dueFrame);
}

INSTANTIATE_TEST_SUITE_P(Delays, DelaysFireOnTheirFrame,
                         ::testing::Values(DelayFrameCase{60, 1, 0.6f, 12, 48}, DelayFrameCase{60, 1, 1.6f, 7, 103},
                                           DelayFrameCase{30, 1, 0.6f, 5, 23}, DelayFrameCase{30, 1, 1.6f, 30, 78},
                                           DelayFrameCase{60, 1, 0.1f, 0, 6}, DelayFrameCase{60, 1, 1.5f, 3, 93},
                                           // 0.2 and 1.3 of game time a real second
                                           DelayFrameCase{60, 0.2f, 0.6f, 10, 190}, DelayFrameCase{30, 1.3f, 1.3f, 0, 30}));

TEST_F(DelayedCalls, RunWhileDisabledOrInactiveButNotOnceTheObjectIsRemoved) {
    GameObject& a = world.createObject("a");
    auto& disabled = a.addComponent<Probe>();
    GameObject& b = world.createObject("b");
    auto& removed = b.addComponent<Probe>();
    disabled.invoke("ping", 0.1f);
    removed.invoke("ping", 0.1f);
    disabled.setEnabled(false);
    world.remove(b);
    run(world, 10);
    EXPECT_EQ(disabled.calls, 1);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "p.ping"), 1);
}

TEST_F(DelayedCalls, AreNeverCancelledAndEachScheduledCallRuns) {
    auto& p = world.createObject("o").addComponent<Probe>();
    p.invoke("ping", 0.5f);
    p.invoke("ping", 0.5f);
    p.invoke("ping", 0.2f);
    run(world, 60);
    EXPECT_EQ(p.calls, 3);
}

TEST_F(DelayedCalls, ADelayThatIsNotANumberRunsAtOnceAndHoldsNoOtherCallBack) {
    auto& p = world.createObject("o").addComponent<Probe>();
    p.invoke("ping", std::numeric_limits<float>::quiet_NaN());
    p.invoke("ping", 0.1f);
    p.invoke("ping", 0.2f);
    world.frame(1.0 / 60);
    EXPECT_EQ(p.calls, 1);
    run(world, 12);
    EXPECT_EQ(p.calls, 3);
}

TEST_F(DelayedCalls, UnknownMethodNameLogsOneLineAndDoesNothing) {
    auto& p = world.createObject("o").addComponent<Probe>();
    Log::Capture log;
    p.invoke("nope", 0.1f);
    run(world, 10);
    EXPECT_EQ(log.count("Probe has no listed method \"nope\""), 1);
}

// Timed routines.
class Routines : public Behaviour {
public:
    std::vector<std::string> steps;
    float firstWait = 1;
    Routine sequence() {
        steps.push_back("begin");
        co_await wait(firstWait);
        steps.push_back("after wait");
        co_await nextFrame();
        steps.push_back("next frame");
        (void)target->name();   // throws when the target is empty
        steps.push_back("unreachable when empty");
    }
    Ref<GameObject> target;
    static void reflect(Reflect<Routines>& r) { r.field("target", &Routines::target); }
};
GLYPH_COMPONENT(Routines);

TEST(TimedRoutines, RunAtOnceToTheFirstWaitAndWaitInGameTime) {
    World world;
    GameObject& o = world.createObject("o");
    auto& r = o.addComponent<Routines>();
    r.target = Ref<GameObject>(o.shared_from_this());
    world.setTimeScale(2);
    r.startRoutine(r.sequence());
    EXPECT_EQ(r.steps, (std::vector<std::string>{"begin"}));
    run(world, 29);   // 0.483 s real = 0.967 game
    EXPECT_EQ(r.steps.size(), 1u);
    run(world, 1);   // 1.0 game s
    EXPECT_EQ(r.steps.size(), 2u);
    run(world, 1);
    EXPECT_EQ(r.steps.size(), 4u) << "a zero wait resumes on the next frame";
}

TEST(TimedRoutines, ZeroWaitNeverResumesInTheSameFrame) {
    // A negative wait or one that is not a number is a zero wait too.
    for (float firstWait : {0.f, -1.f, std::numeric_limits<float>::quiet_NaN()}) {
        World world;
        GameObject& o = world.createObject("o");
        auto& r = o.addComponent<Routines>();
        r.firstWait = firstWait;
        r.target = Ref<GameObject>(o.shared_from_this());
        r.startRoutine(r.sequence());
        world.frame(1.0 / 60);
        EXPECT_EQ(r.steps, (std::vector<std::string>{"begin", "after wait"})) << "wait " << firstWait;
    }
}

TEST(TimedRoutines, EndWithTheirObjectRemovedOrDeactivated) {
    for (bool deactivate : {false, true}) {
        World world;
        GameObject& o = world.createObject("o");
        auto& r = o.addComponent<Routines>();
        auto hold = r.shared_from_this();   // the steps stay readable after the object went
        r.startRoutine(r.sequence());
        if (deactivate) {
            o.setActive(false);
            o.setActive(true);
        } else {
            world.remove(o);
        }
        run(world, 120);
        EXPECT_EQ(r.steps.size(), 1u) << (deactivate ? "ended by deactivation, not resumed on reactivation"
                                                       : "ended by the removal");
    }
}

TEST(TimedRoutines, MissingReferenceEndsTheRoutineWithOneLogLine) {
    World world;
    GameObject& o = world.createObject("o");
    auto& r = o.addComponent<Routines>();
    r.firstWait = 0;
    Log::Capture log;
    r.startRoutine(r.sequence());
    run(world, 5);
    EXPECT_EQ(r.steps.back(), "next frame");
    EXPECT_EQ(log.count("MissingReference in o/Routines.routine: target is empty"), 1);
}

TEST(Random, IntegerRangesExcludeTheUpperBoundAndSeedsRepeat) {
    Random a(7), b(7);
    bool sawLow = false;
    for (int i = 0; i < 2000; ++i) {
        const int n = a.range(0, 3);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 3);
        sawLow |= n == 0;
        EXPECT_EQ(n, b.range(0, 3));
    }
    EXPECT_TRUE(sawLow);
    EXPECT_EQ(a.range(5, 5), 5);
    for (int i = 0; i < 2000; ++i) {
        const float f = a.range(1.f, 2.f);
        ASSERT_GE(f, 1.f);
        ASSERT_LE(f, 2.f);
    }
}

TEST(Random, FloatRangesNeverPassTheirUpperEnd) {
    // This seed's first draw is the top of the range (value() == 1); with these ends the sum
    // lo + (hi - lo) rounds a step past hi.
    Random top(14784396);
    EXPECT_EQ(top.range(-1e9f, 40.f), 40.f);
    Random again(14784396);
    EXPECT_EQ(again.value(), 1.f);
}

} // namespace
} // namespace glyph::test
