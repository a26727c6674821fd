// The player's runner entering obstacle volumes: the stunt table's follow-speed schedules, the
// boost end, coins, exact tag matching and the failure at an unsolved sign board.
#include <cmath>
#include <optional>
#include <vector>

#include "game/race/sign_props.h"
#include "tests/game/race/race_fixture.h"

namespace glyph::test {
namespace {

// A volume away from everything, entered by calling the runner's trigger entry as the engine does.
Collider& makeVolume(Race& race, const std::string& tag, int layer = 8) {
    GameObject& o = race.world().createObject("volume " + tag);
    o.tag = tag;
    o.setLayer(layer);
    // The position does not matter for `enter`, which delivers the entry itself; the spot keeps
    // the runner from touching the volume by running.
    o.transform().setPosition({40, -40, 0});
    auto& box = o.addComponent<BoxCollider>();
    box.setTrigger(true);
    return box;
}

void enter(Race& race, Collider& volume) { race.world().sendTriggerEnter(race.object("aj"), volume); }
// Each call adds a new volume with that tag, so repeated entries are entries into different
// volumes.
void enter(Race& race, const std::string& tag) { enter(race, makeVolume(race, tag)); }

// Solves the board ahead: the boost is on.
void boost(Race& race) {
    race.readBoard();
    race.player().checking("4 1 ");
    // A failed ASSERT leaves this helper but not the calling test, which would go on without a
    // boost.
    ASSERT_FLOAT_EQ(race.world().timeScale(), 1.5f);
    ASSERT_TRUE(race.object("SpeedFx").activeSelf());
}

// ----------------------------------------------------------------------------------------------
// The stunt table

constexpr float kBefore = 3.3f;   // the follow speed before entry, to tell "unchanged" apart

struct Sample {
    double at;      // game seconds after entry
    float follow;
};

struct StuntCase {
    // The volume's tag and the animator parameter are separate because they can differ:
    // "highsjump" fires "sjump" and "downbar" fires "backsprint".
    const char* tag;
    const char* parameter;
    bool isBool;
    // Empty when the stunt leaves the runner's own `speed` alone; the test then expects the -1 it
    // put there.
    std::optional<float> ownSpeed;
    // In rising order of time, since the test can run the race forward but not back.
    std::vector<Sample> samples;
};

class StuntSchedule : public ::testing::TestWithParam<StuntCase> {};

TEST_P(StuntSchedule, FollowsItsDelayedCalls) {
    const StuntCase& c = GetParam();
    Race race;
    race.firstStep();
    game::running& p = race.player();
    p.sF->followSpeed = kBefore;
    // No row sets a negative speed, so an untouched one is recognisable.
    p.speed = -1;
    p.a1->speed = 0.75f;
    const double entry = race.world().time().time;
    enter(race, c.tag);
    if (c.isBool)
        EXPECT_TRUE(p.a1->getBool(c.parameter));
    else
        EXPECT_TRUE(p.a1->isTriggerSet(c.parameter)) << c.parameter;
    EXPECT_FLOAT_EQ(p.speed, c.ownSpeed.value_or(-1));
    for (const Sample& s : c.samples) {
        // Runs up to a point counted from the entry, not from the previous sample, so rounding to
        // whole frames does not add up. The sample at 0 asks for no time and reads the speed set
        // by the entry itself.
        race.runGame(entry + s.at - race.world().time().time);
        EXPECT_FLOAT_EQ(p.sF->followSpeed, s.follow) << c.tag << " at " << s.at;
    }
}

// Samples stand shortly before and after each change instead of on it, so a frame more or less
// does not matter. For "godown" the entry sets 6, the pair 1.1 and 1.3 encloses the drop to 1, and
// 1.7 and 1.9 enclose the return to 5. The tag also becomes the test's name, so a tag may appear
// once and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, StuntSchedule,
    ::testing::Values(
        StuntCase{"godown", "godown", false, {}, {{0, 6}, {1.1, 6}, {1.3, 1}, {1.7, 1}, {1.9, 5}}},
        StuntCase{"seastone", "seastone", false, {}, {{0, 7}, {1.9, 7}, {2.1, 5}, {3.4, 5}, {3.6, 1}, {4.1, 1}, {4.3, 5}}},
        StuntCase{"roll", "roll", false, {}, {{0, 2.6f}, {0.9, 2.6f}, {1.1, 5}}},
        StuntCase{"highsjump", "sjump", false, {}, {{0, 12}, {0.6, 12}, {0.8, 1}, {2.8, 1}, {3.0, 5}}},
        StuntCase{"forcejump", "forcejump", false, {}, {{0, 6}, {0.6, 6}, {0.8, 10}, {1.9, 10}, {2.1, 1}, {2.8, 1}, {3.0, 5}}},
        StuntCase{"punch", "punch", false, {}, {{0, 1}, {1.3, 1}, {1.5, 0}, {1.7, 5}}},
        StuntCase{"jumprope", "rope", false, {}, {{0, 1}, {0.5, 1}, {0.7, 5}}},
        StuntCase{"downbar", "backsprint", false, {}, {{0, 4}, {1.45, 4}, {1.6, 5}}},
        StuntCase{"bearhunt", "bearhunt", false, {}, {{0, 0}, {2.2, 0}, {2.35, 5}}},
        StuntCase{"swinend", "swimend", false, {}, {{0, 4}, {1.1, 5}}},
        StuntCase{"stable", "stable", true, {}, {{0, 1.5f}, {3.9, 1.5f}, {4.1, 5}}},
        StuntCase{"highjump", "highjump", false, {}, {{0, 6}, {1.85, 6}, {2.05, 1}, {2.3, 1}, {2.45, 5}}},
        StuntCase{"flyjump", "flyjump", false, {}, {{0, 1.65f}, {1.1, 1.65f}, {1.3, 1}, {1.9, 1}, {2.1, 5}}},
        StuntCase{"jumpdown", "jumpdown", false, {}, {{0, 6}, {1.3, 6}, {1.5, 1}, {2.0, 1}, {2.2, 5}}},
        StuntCase{"stonejump", "stonejump", false, {}, {{0, 6}, {2.9, 6}, {3.1, 5}}},
        StuntCase{"framejump", "framejump", false, {}, {{0, 2}, {2.0, 2}, {2.2, 5}}},
        StuntCase{"rotateup", "rotateup", false, {}, {{0, 2}, {2.0, 2}, {2.2, 5}}},
        StuntCase{"sliderbig", "sliderbig", false, {}, {{0, 7}, {4.0, 7}, {4.2, 1}, {4.3, 1}, {4.5, 5}}},
        StuntCase{"sliderbigend", "sliderbigend", false, {}, {{0, 7}, {3.9, 7}, {4.1, 5}}},
        StuntCase{"rope", "rope", false, {}, {{0, 2}, {0.1, 2}, {0.3, 5}}},
        StuntCase{"dive", "dive", false, {}, {{0, 4}, {0.9, 4}, {1.1, 5}}},
        StuntCase{"sprint", "sprint", false, {}, {{0, 2}, {2.05, 2}, {2.2, 5}}},
        StuntCase{"glass", "glass", false, {}, {{0, 6}, {0.9, 6}, {1.1, 1}, {2.4, 1}, {2.6, 5}}},
        StuntCase{"sty", "sty", false, {}, {{0, 2}, {1.1, 2}, {1.3, 5}}},
        StuntCase{"sharkhang", "sharkhang", false, {}, {{0, 2}, {0.9, 2}, {1.1, 5}}},
        // Rows with a dash leave the follow speed alone until their speedup, if any.
        StuntCase{"climd", "climd", false, 0.182f, {{0, kBefore}, {3.3, kBefore}, {3.5, 5}}},
        StuntCase{"flip2", "flip2", false, 0.75f, {{0, kBefore}, {2.1, kBefore}, {2.3, 5}}},
        StuntCase{"kick", "kick", false, 2.672f, {{0, kBefore}, {2.7, kBefore}, {2.85, 5}}},
        StuntCase{"deadjump", "deadjump", false, 3.185f, {{0, kBefore}, {2.2, kBefore}, {2.35, 5}}},
        StuntCase{"runjump", "runjump", false, 5.0f, {{0, kBefore}, {1.1, kBefore}, {1.3, 5}}},
        StuntCase{"left", "left", false, 5.0f, {{0, kBefore}, {5, kBefore}}},
        StuntCase{"right", "right", false, 5.0f, {{0, kBefore}, {5, kBefore}}},
        StuntCase{"oru", "oru", false, {}, {{0, kBefore}, {5, kBefore}}},
        StuntCase{"sharkswing", "sharkswing", false, {}, {{0, 2}, {5, 2}}}),
    [](const auto& info) { return std::string(info.param.tag); });

TEST(StuntTable, TheStableWalkEndsWithItsSpeedup) {
    Race race;
    race.firstStep();
    enter(race, "stable");
    // Stops just before the speedup, which the table places between 3.9 and 4.1 s.
    race.runGame(3.9);
    EXPECT_TRUE(race.player().a1->getBool("stable"));
    race.runGame(0.2);
    EXPECT_FALSE(race.player().a1->getBool("stable"));
}

TEST(StuntTable, ForcejumpShowsItsSlowDownMarkerFromPointSevenToTwoSeconds) {
    Race race;
    race.firstStep();
    GameObject& marker = race.object("DownSpeed");
    enter(race, "forcejump");
    // The checks fall at 0.6, 0.8, 1.9 and 2.1 s in all, on both sides of the marker's two
    // changes.
    race.runGame(0.6);
    EXPECT_FALSE(marker.activeSelf());
    race.runGame(0.2);
    EXPECT_TRUE(marker.activeSelf());
    race.runGame(1.1);
    EXPECT_TRUE(marker.activeSelf());
    race.runGame(0.2);
    EXPECT_FALSE(marker.activeSelf());
}

// The burst of speed is booked before the trigger fires: with the model's controller gone the
// trigger fails and the rest of the reaction is skipped, yet the burst still comes at 0.7 s.
TEST(StuntTable, ForcejumpBooksItsBurstBeforeFiringItsTrigger) {
    Race race;
    race.firstStep();
    game::running& p = race.player();
    p.a1.reset();
    enter(race, "forcejump");
    EXPECT_FLOAT_EQ(p.sF->followSpeed, 6);
    EXPECT_TRUE(race.log().contains("MissingReference"));
    race.runGame(0.8);
    EXPECT_FLOAT_EQ(p.sF->followSpeed, 10);
    // This makes 3.3 s in all, past the times, about 2 s and 2.9 s, at which the drop to 1 and the
    // return to 5 would have come.
    race.runGame(2.5);
    EXPECT_FLOAT_EQ(p.sF->followSpeed, 10);   // stopanim and speedup were never booked
}

TEST(StuntTable, ALateSpeedupOfAnEarlierStuntOverridesALaterOne) {
    Race race;
    race.firstStep();
    enter(race, "roll");        // speedup after 1 s
    race.runGame(0.5);
    // A new stunt does not cancel calls booked by the previous one: the 2 set here holds until the
    // roll's speedup comes 1 s after its own entry, before the 1.1 s reached below.
    enter(race, "sharkswing");  // 2, and nothing scheduled
    race.runGame(0.6);
    EXPECT_FLOAT_EQ(race.player().sF->followSpeed, 5);
}

TEST(StuntTable, LeftLogsOne) {
    Race race;
    race.firstStep();
    enter(race, "left");
    // The bracket and the line break tie the match to a message that ends right after the 1.
    EXPECT_TRUE(race.log().contains("] 1\n"));
}

// ----------------------------------------------------------------------------------------------
// Boost end, coins and tag matching

TEST(BoostEnd, TheNextVolumeThatIsNotACoinEndsTheBoost) {
    Race race;
    boost(race);
    // No stunt in the table has this tag; entering the volume is enough to end the boost.
    enter(race, "Untagged");
    EXPECT_FLOAT_EQ(race.world().timeScale(), 1);
    EXPECT_FALSE(race.object("SpeedFx").activeSelf());
}

TEST(Coins, APickedCoinKeepsTheBoostLeavesAtOnceAndItsEffectASecondLater) {
    Race race;
    boost(race);
    // Layer 0 here and the default 8 in the next test: a coin counts by its tag on either.
    Collider& coin = makeVolume(race, "coin", 0);
    GameObject& coinObject = coin.gameObject();
    coinObject.transform().setPosition({1, 2, 3});
    const float follow = race.player().sF->followSpeed;
    enter(race, coin);
    // Retagged within the entry itself, while the object is still there until the next frame, so a
    // second entry would not count as a coin.
    EXPECT_EQ(coinObject.tag, "Untagged");
    EXPECT_FLOAT_EQ(race.world().timeScale(), 1.5f);
    EXPECT_TRUE(race.object("SpeedFx").activeSelf());
    EXPECT_FLOAT_EQ(race.player().sF->followSpeed, follow);
    GameObject* effect = race.spawned("coin effect");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->transform().position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(effect->transform().rotation(), glm::quat(1, 0, 0, 0));   // not the template's own
    // The plain references are no longer usable after the removal; this one can still be asked.
    const auto coinRef = coinObject.self();
    race.frames(1);
    EXPECT_FALSE(coinRef);
    // With the boost on, a frame is 1.5 / 60 = 0.025 s of game time, so this reaches about 0.875 s
    // and the next run 1.075 s, either side of one second.
    race.runGame(0.85);
    EXPECT_NE(race.spawned("coin effect"), nullptr);
    race.runGame(0.2);
    EXPECT_EQ(race.spawned("coin effect"), nullptr);
}

// Without the level's coin effect the pick-up stops after retagging the coin: it stays where it
// is, but a second entry no longer counts as a coin.
TEST(Coins, WithoutTheCoinEffectTheCoinIsRetaggedAndLeftInPlace) {
    Race race;
    race.firstStep();
    race.manager().coinEffect.reset();
    Collider& coin = makeVolume(race, "coin");
    const auto coinRef = coin.gameObject().self();
    enter(race, coin);
    EXPECT_TRUE(race.log().contains("MissingReference"));
    EXPECT_EQ(coin.gameObject().tag, "Untagged");
    // Time enough for a removal after a frame, or after a second, to have happened.
    race.runGame(1.1);
    EXPECT_TRUE(coinRef);
}

TEST(TagMatching, IsExactAndCaseSensitive) {
    // Near misses in case or spaces. "coin " is no coin either, so it ends the boost and leaves no
    // effect.
    for (const char* tag : {"Roll", "roll ", "ROLL", " roll", "coin "}) {
        Race race;
        boost(race);
        const float follow = race.player().sF->followSpeed;
        enter(race, tag);
        EXPECT_FLOAT_EQ(race.player().sF->followSpeed, follow) << tag;
        EXPECT_FALSE(race.player().a1->isTriggerSet("roll")) << tag;
        EXPECT_FLOAT_EQ(race.world().timeScale(), 1) << "boost ends for \"" << tag << "\"";
        EXPECT_EQ(race.spawned("coin effect"), nullptr) << tag;
    }
}

TEST(Finished, NoVolumeHasAnyEffectOnceTheRunnerIsOver) {
    Race race;
    boost(race);
    game::running& p = race.player();
    // Set directly, without a finish, so the boost is still running and its end by a volume would
    // show in the time scale.
    p.over = true;
    const float follow = p.sF->followSpeed;
    Collider& coin = makeVolume(race, "coin");
    enter(race, "roll");
    enter(race, coin);
    // The boost's stroke solved the board. Put back to layer 0 and shown, it would make a runner
    // still in the race fail, so the missing "kill" below is due to `over`.
    race.board().setLayer(0);                                  // as if still unsolved
    race.board().getComponent<SpriteRenderer>()->setEnabled(true);
    enter(race, race.boardCollider());
    EXPECT_FLOAT_EQ(p.sF->followSpeed, follow);
    EXPECT_FALSE(p.a1->isTriggerSet("roll"));
    EXPECT_FALSE(p.a1->isTriggerSet("kill"));
    EXPECT_FALSE(p.stopDraw);
    EXPECT_EQ(coin.gameObject().tag, "coin");
    EXPECT_FLOAT_EQ(race.world().timeScale(), 1.5f);
    EXPECT_TRUE(race.object("SpeedFx").activeSelf());
}

// ----------------------------------------------------------------------------------------------
// The sign-board failure

struct BoardCase {
    // Becomes the test's name, so it may hold only letters, digits and underscores.
    const char* what;
    int layer;
    bool shown;
    const char* tag;
    bool fails;
};

class BoardEntry : public ::testing::TestWithParam<BoardCase> {};

TEST_P(BoardEntry, FailsOnlyAtAnUnsolvedShownBoard) {
    const BoardCase& c = GetParam();
    Race race;
    race.readBoard();
    GameObject& board = race.board();
    board.setLayer(c.layer);
    board.tag = c.tag;
    board.getComponent<SpriteRenderer>()->setEnabled(c.shown);
    game::running& p = race.player();
    // On before the entry, so that finding it off afterwards is the failure's doing.
    p.sF->setEnabled(true);
    enter(race, race.boardCollider());
    EXPECT_EQ(p.stopDraw, c.fails);
    EXPECT_EQ(p.a1->isTriggerSet("kill"), c.fails);
    EXPECT_EQ(p.sF->enabled(), !c.fails);
    if (std::string(c.tag) == "roll") {
        EXPECT_FLOAT_EQ(p.sF->followSpeed, 2.6f);   // the stunt ran first
    }
}

// Failing takes both a shown sprite and layer 0: "not_yet_shown" and "shown_on_layer_13" each lack
// just one of these and pass. A stunt tag does not exempt a board.
INSTANTIATE_TEST_SUITE_P(Boards, BoardEntry,
                         ::testing::Values(BoardCase{"unsolved", 0, true, "V", true},
                                           BoardCase{"solved", 13, false, "Untagged", false},
                                           BoardCase{"not_yet_shown", 0, false, "V", false},
                                           BoardCase{"shown_on_layer_13", 13, true, "V", false},
                                           BoardCase{"stunt_tag_unsolved", 0, true, "roll", true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(SetBack, AFailedRunnerIsPutBackByTheBoardsRespawnDistanceAfterOnePointSixSeconds) {
    Race race;
    race.readBoard();
    game::running& p = race.player();
    ASSERT_DOUBLE_EQ(race.manager().respawnDis, 0.05);
    // Half way along the 200-unit track; less the respawn distance of 0.05 that makes 0.45, or z =
    // 90.
    p.sF->setPercent(0.5);
    enter(race, race.boardCollider());
    ASSERT_TRUE(p.stopDraw);
    p.checking("4 1 ");   // not judged while failing
    EXPECT_EQ(race.board().layer(), 0);
    // The two runs end at 1.55 and 1.65 s, either side of the 1.6 s delay.
    race.runGame(1.55);
    EXPECT_FALSE(p.sF->enabled());
    EXPECT_TRUE(p.stopDraw);
    race.runGame(0.1);
    EXPECT_FALSE(p.stopDraw);
    EXPECT_TRUE(p.sF->enabled());
    EXPECT_TRUE(p.a1->isTriggerSet("run"));
    // 0.45, plus the frame the follower has run since.
    EXPECT_GE(p.sF->result(), 0.45);
    // The bound of 0.4515 leaves 0.0015 of the track, 0.3 units, for that running.
    EXPECT_LT(p.sF->result(), 0.4505 + 0.001);
    EXPECT_NEAR(race.object("aj").transform().position().z, 0.45 * 200, 0.3);
}

// The whole path: the race goes live, the runner runs into the board it did not solve, fails
// and is set back 10 units (0.05 of the 200-unit track); after a fitting stroke it runs through.
TEST(SetBack, RunningIntoAnUnsolvedBoardSetsTheRunnerBack) {
    Race race;
    race.firstStep();
    race.player().live();
    double failedAt = -1;
    // Ends at the first frame that shows the failure; 400 frames without one leave -1, which the
    // ASSERT below reports.
    for (int i = 0; i < 400 && failedAt < 0; ++i) {
        race.frames(1);
        if (race.player().stopDraw) failedAt = race.world().time().time;
    }
    ASSERT_GT(failedAt, 0);
    const float stoppedAt = race.object("aj").transform().position().z;
    EXPECT_NEAR(stoppedAt, 11.35, 0.2);   // the capsule touches the board's face
    double backAt = -1;
    for (int i = 0; i < 200 && backAt < 0; ++i) {
        race.frames(1);
        if (!race.player().stopDraw) backAt = race.world().time().time;
    }
    // The tolerance of 0.05 s is three frames, as both moments are seen only at the end of a
    // frame.
    EXPECT_NEAR(backAt - failedAt, 1.6, 0.05);
    EXPECT_NEAR(race.object("aj").transform().position().z, stoppedAt - 10, 0.15);
}

TEST(SetBack, ASolvedBoardIsRunThroughAndItsVolumeEndsTheBoost) {
    Race race;
    race.readBoard();
    race.player().live();
    race.player().checking("4 1 ");
    ASSERT_FLOAT_EQ(race.world().timeScale(), 1.5f);
    race.runGame(3);
    EXPECT_FALSE(race.player().stopDraw);
    // An unsolved board stops the runner at about 11.35, so beyond 13 it has gone through.
    EXPECT_GT(race.object("aj").transform().position().z, 13);
    // The solved board's volume still counts as a volume that is not a coin, so passing it brings
    // the scale back to 1.
    EXPECT_FLOAT_EQ(race.world().timeScale(), 1);
    EXPECT_FALSE(race.object("SpeedFx").activeSelf());
}

}  // namespace
}  // namespace glyph::test
