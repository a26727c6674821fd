// The tutorial steps (their four modes, the clock, the end with its burst of speed) and the hint
// the tutorial panel shows after repeated failures at one board, on the race fixture made a
// tutorial level.
#include <gtest/gtest.h>

#include "game/frontend/tutorial.h"
#include "game/frontend/tutorial_hint.h"
#include "tests/game/race/race_fixture.h"

namespace glyph::test {
namespace {

const std::string kTutorialScene = std::string(GLYPH_SOURCE_DIR) + "/tests/game/frontend/fixtures/tutorial.json";

class TutorialRace : public Race {
public:
    TutorialRace() : Race(std::nullopt, kTutorialScene) {}
    game::tutorial* step() {
        GameObject* o = world().findPath("Step");
        return o && !o->removed() && !o->removalPending() ? o->getComponent<game::tutorial>() : nullptr;
    }
    GameObject& panel() { return object("Canvas/Tutorial"); }
    Animator& panelAnim() { return *panel().getComponent<Animator>(); }
    bool panelShown() { return panel().activeInHierarchy(); }
    // The race goes live; the runner is in the step within a few frames.
    void goLive() {
        firstStep();
        player().live();
    }
    void enterStep() {
        goLive();
        for (int i = 0; i < 60 && !(step() && step()->TutorialStepState::start); ++i) frames(1);
        ASSERT_TRUE(step() && step()->TutorialStepState::start) << "the runner never entered the step";
    }
};

struct ModeCase {
    const char* name;
    bool swipedemo, movefingers, stopMoveFinger;
    const char* entryLog;
    bool crawls;             // the runner is held almost still
    bool arrow;              // the panel's "arrow"
    bool fingers;            // the panel's "movefingers"
    float panelSpeed;
    double clockRealSeconds; // when the step's own clock ends it (0: only a drawing does)
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class TutorialModes : public ::testing::TestWithParam<ModeCase> {};

// On entry each mode sets up its hint and its pace; the step then ends by its clock (the finger
// hints: 2 s, or 1 s of game time in slow motion, which is 5 s of real time) or, in the crawling
// modes, only by a fitting drawing. The end: panel hidden, the runner bursts off at follow speed
// 5 with its animation at 1.3, the game runs at 1.3, and the step is gone.
TEST_P(TutorialModes, SetUpTheHintAndEndByTheClockOrADrawing) {
    const ModeCase c = GetParam();
    TutorialRace race;
    game::tutorial& step = *race.step();
    step.swipedemo = c.swipedemo;
    step.movefingers = c.movefingers;
    step.stopMoveFinger = c.stopMoveFinger;
    race.enterStep();
    EXPECT_TRUE(race.log().contains(c.entryLog)) << race.log().text();
    EXPECT_TRUE(race.panelShown());
    EXPECT_EQ(race.panelAnim().getBool("arrow"), c.arrow);
    EXPECT_EQ(race.panelAnim().getBool("movefingers"), c.fingers);
    EXPECT_FLOAT_EQ(race.panelAnim().speed, c.panelSpeed);
    EXPECT_FLOAT_EQ(race.follower().followSpeed, c.crawls ? 0.2f : 5.0f);
    EXPECT_FLOAT_EQ(race.player().a1->speed, c.crawls ? 0.1f : 1.0f);

    if (c.clockRealSeconds > 0) {
        const double entered = race.session().realTime();
        if (c.stopMoveFinger) {
            race.frames(2);
            EXPECT_FLOAT_EQ(race.world().timeScale(), 0.2f) << "slow motion while the clock counts";
        }
        while (race.step() && race.session().realTime() < entered + 10) race.frames(1);
        EXPECT_NEAR(race.session().realTime() - entered, c.clockRealSeconds, 0.1);
    } else {
        race.frames(180);
        ASSERT_NE(race.step(), nullptr) << "a crawling step waits for a drawing";
        EXPECT_FLOAT_EQ(race.follower().followSpeed, 0.2f);
        EXPECT_FALSE(race.log().contains("Done!!!"));
        race.player().checking("4 1 ");   // the board's V
        EXPECT_TRUE(race.manager().tutorialBool) << "the first fitting drawing of a tutorial level";
        race.frames(1);
        EXPECT_EQ(race.step(), nullptr);
    }
    EXPECT_TRUE(race.log().contains("Done!!!"));
    EXPECT_FALSE(race.manager().tutorialBool);
    EXPECT_FALSE(race.panelShown());
    EXPECT_FLOAT_EQ(race.follower().followSpeed, 5.0f);
    EXPECT_FLOAT_EQ(race.player().a1->speed, 1.3f);
    EXPECT_FLOAT_EQ(race.world().timeScale(), 1.3f);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TutorialModes,
    ::testing::Values(ModeCase{"SwipeDemo", true, false, false, "", true, true, false, 1, 0},
                      ModeCase{"Plain", false, false, true, "Start Tutorial!!", true, false, false, 1, 0},
                      ModeCase{"FingerHint", true, true, false, "Colliding!!!", false, false, true, 1, 2.0},
                      ModeCase{"FingerHintInSlowMotion", false, true, true, "SlowMO", false, false, true, 2, 5.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the player's runner starts a step; a drawing made before the runner gets there ends the
// step as soon as it is entered.
TEST(Tutorial, OnlyThePlayerStartsItAndAnEarlyDrawingEndsItOnEntry) {
    TutorialRace race;
    race.firstStep();
    game::tutorial& step = *race.step();
    step.onTriggerEnter(*race.object("aj (1)").getComponent<Collider>());
    race.frames(1);
    EXPECT_FALSE(step.TutorialStepState::start);
    EXPECT_FALSE(race.panelShown());

    race.manager().tutorialBool = true;
    race.player().live();
    for (int i = 0; i < 60 && race.step(); ++i) race.frames(1);
    EXPECT_EQ(race.step(), nullptr);
    EXPECT_TRUE(race.log().contains("Done!!!"));
    EXPECT_FALSE(race.panelShown());
    EXPECT_FLOAT_EQ(race.follower().followSpeed, 5.0f);
}

// --------------------------------------------------------------------------------------------
// The hint after repeated failures: a player who does not draw fails at the board, is set back,
// fails again, and from that second failure the panel shows how to draw the board's shape until
// it is solved.

TEST(FailureHint, ShowsFromTheSecondFailureAtOneBoardUntilItIsSolved) {
    TutorialRace race;
    race.world().remove(race.object("Step"));
    race.goLive();
    auto failAgain = [&](int failures) {
        const auto& hint = *race.object("Hint").getComponent<game::failureHint>();
        for (int i = 0; i < 60 * 20 && hint.failures < failures; ++i) race.frames(1);
        ASSERT_EQ(hint.failures, failures);
    };
    failAgain(1);
    EXPECT_FALSE(race.panelShown()) << "one failure is no reason yet";
    race.frames(60 * 2);
    EXPECT_FALSE(race.panelShown());
    failAgain(2);
    race.frames(1);
    EXPECT_TRUE(race.panelShown());
    EXPECT_TRUE(race.panelAnim().getBool("movefingers"));
    EXPECT_EQ(race.panel().getComponent<game::tutorialHint>(), nullptr) << "the fixture's panel has no drawing";
    race.frames(60 * 2);
    EXPECT_TRUE(race.panelShown()) << "still there after the set-back";

    race.readBoard();
    race.player().checking("4 1 ");
    race.frames(1);
    EXPECT_EQ(race.board().layer(), 13);
    EXPECT_FALSE(race.panelShown());
}

}  // namespace
}  // namespace glyph::test
