// The player's runner crossing the finish line: the first arrival decides the race, the runner
// stops with its finish animation and the race manager's end sequence takes over.
#include "engine/audio/audio_source.h"
#include "game/frontend/canvasmanager.h"
#include "game/opponents/standings.h"
#include "game/race/camera_follow.h"
#include "tests/game/race/race_fixture.h"

namespace glyph::test {
namespace {

// Neither lookup is checked, so the race scene has to hold an object "Finish" carrying this
// component.
game::ending& counter(Race& race) { return *race.object("Finish").getComponent<game::ending>(); }
Collider& finishLine(Race& race) { return *race.object("Finish").getComponent<Collider>(); }
// Delivers the entry directly instead of moving the runner there, so the tests can read its
// effects with no frame in between.
void cross(Race& race) { race.world().sendTriggerEnter(race.object("aj"), finishLine(race)); }
bool crownShown(Race& race) { return race.manager().KingScript->gameObject().activeSelf(); }

// The race is live: the crown is shown, the meter is on, the follower runs.
void racing(Race& race) {
    race.firstStep();
    race.manager().KingScript->takePos = true;
    // Shown before the crossing, so that a hidden crown after a lost race is the crossing's doing.
    race.manager().KingScript->gameObject().setActive(true);
    race.player().live();
}

TEST(FinishLine, TheFirstArrivalWins) {
    Race race;
    racing(race);
    // A number set on the manager, which the crossing has to carry into the model's "animno"
    // parameter.
    race.manager().animNo = 3;
    game::running& p = race.player();
    // Switched off so that the later check of all three axes shows the crossing turning height
    // following back on.
    p.sF->followY = false;
    // Copied before the crossing, because the check that the smoke is gone comes later, once a
    // frame has let the removal happen.
    const auto smoke = p.smokeEffect;
    cross(race);
    game::GameManager& gm = race.manager();
    EXPECT_TRUE(gm.gameEnd);
    EXPECT_FALSE(gm.loose);
    EXPECT_EQ(counter(race).rank, 1);
    EXPECT_TRUE(p.over);
    EXPECT_FALSE(p.idel);
    EXPECT_FALSE(p.enabled());
    EXPECT_FLOAT_EQ(race.world().timeScale(), 0.3f);
    EXPECT_EQ(p.a1->getInteger("animno"), 3);
    EXPECT_TRUE(p.a1->isTriggerSet("ending"));
    EXPECT_FALSE(p.a1->isTriggerSet("sad"));
    EXPECT_FLOAT_EQ(p.sF->followSpeed, 4.2f);
    EXPECT_TRUE(p.sF->followX && p.sF->followY && p.sF->followZ);
    EXPECT_FALSE(p.rd->useGravity);
    EXPECT_TRUE(crownShown(race));
    EXPECT_TRUE(p.King->over);
    EXPECT_TRUE(race.object("Pop").activeSelf());
    EXPECT_TRUE(race.object("Pop").getComponent<AudioSource>()->enabled());
    EXPECT_FALSE(race.object("Canvas/Meter").activeSelf());
    EXPECT_TRUE(race.object("SpeedFx").activeSelf());
    race.frames(1);
    EXPECT_FALSE(smoke);   // the runner's smoke is gone
}

TEST(FinishLine, ArrivingAfterAnOpponentLoses) {
    Race race;
    racing(race);
    // Each arrival raises the rank by one: this call makes it 1 and the crossing 2, so the runner
    // is second and loses.
    counter(race).reached();   // an opponent got there first
    cross(race);
    game::running& p = race.player();
    game::GameManager& gm = race.manager();
    EXPECT_TRUE(gm.gameEnd);
    EXPECT_TRUE(gm.loose);
    EXPECT_EQ(counter(race).rank, 2);
    EXPECT_TRUE(p.a1->isTriggerSet("sad"));
    EXPECT_FALSE(p.a1->isTriggerSet("ending"));
    EXPECT_FLOAT_EQ(p.sF->followSpeed, 0);
    EXPECT_FALSE(crownShown(race));
    EXPECT_FALSE(p.King->over);
    EXPECT_TRUE(p.rd->useGravity);
    EXPECT_FALSE(race.object("Pop").activeSelf());
    EXPECT_FLOAT_EQ(race.world().timeScale(), 0.3f);
}

TEST(FinishLine, ABoatLevelWinnerSwimsToTheEnd) {
    Race race;
    racing(race);
    race.manager().boat = true;
    cross(race);
    EXPECT_TRUE(race.player().a1->isTriggerSet("swimend"));
    EXPECT_FALSE(race.player().a1->isTriggerSet("ending"));
}

TEST(FinishLine, WithEffectsSwitchedOffTheCelebrationIsShownWithoutSound) {
    Race race;
    racing(race);
    game::canvasmanager::sfx = true;
    cross(race);
    // True switches the effects off. The flag is static and outlives this race, so it goes back
    // before the ASSERT below, which could leave the test early and carry the setting into later
    // tests.
    game::canvasmanager::sfx = false;
    EXPECT_TRUE(race.object("Pop").activeSelf());
    const auto sources = race.object("Pop").getComponents<AudioSource>();
    // Without this, a missing source would leave the loop with less to check and the test would
    // still pass.
    ASSERT_EQ(sources.size(), 2u);
    for (const AudioSource* source : sources) EXPECT_FALSE(source->enabled());
    // Only the celebration object's own sources are switched off, not those of its children.
    EXPECT_TRUE(race.object("Pop/Confetti").getComponent<AudioSource>()->enabled());
}

TEST(FinishLine, TheFollowCameraIsSwitchedOffOnlyWhenTheLevelAsks) {
    for (bool extraCam : {false, true}) {
        Race race;
        racing(race);
        race.manager().extraCam = extraCam;
        cross(race);
        // `extraCam` false leaves the camera running and true switches it off, so the expected
        // state is the negation.
        EXPECT_EQ(race.object("cam1").getComponent<game::CameraFollow>()->enabled(), !extraCam) << extraCam;
    }
}

TEST(FinishLine, TheBoostGivesWayToTheFinishSlowMotion) {
    Race race;
    race.readBoard();
    race.player().checking("4 1 ");
    ASSERT_FLOAT_EQ(race.world().timeScale(), 1.5f);
    cross(race);
    // The finish scale replaces the boost's: 0.3, not 1.5 * 0.3 = 0.45.
    EXPECT_FLOAT_EQ(race.world().timeScale(), 0.3f);
    EXPECT_TRUE(race.object("SpeedFx").activeSelf());
}

TEST(FinishLine, AfterwardsNoVolumeAndNoStrokeCounts) {
    Race race;
    race.readBoard();
    cross(race);
    game::running& p = race.player();
    // An unsolved board would make a racing runner fail; after the finish the speed stays at the
    // winner's 4.2 and no "kill" fires.
    race.world().sendTriggerEnter(race.object("aj"), race.boardCollider());
    EXPECT_FLOAT_EQ(p.sF->followSpeed, 4.2f);
    EXPECT_FALSE(p.a1->isTriggerSet("kill"));
    p.checking("4 1 ");
    EXPECT_EQ(race.board().layer(), 0);
    EXPECT_EQ(race.vibrations(), 0);
    cross(race);
    EXPECT_EQ(counter(race).rank, 1);   // counted once
}

TEST(FinishLine, StuntCallsScheduledBeforeTheFinishStillRun) {
    Race race;
    racing(race);
    GameObject& roll = race.world().createObject("roll volume");
    roll.tag = "roll";
    auto& box = roll.addComponent<BoxCollider>();
    box.setTrigger(true);
    race.world().sendTriggerEnter(race.object("aj"), box);   // speedup after 1 s
    cross(race);
    // The roll's speedup comes due 1 s after its entry. The crossing does not cancel it, so by
    // 1.05 s it has replaced the finish speed 4.2 with 5.
    race.runGame(1.05);
    EXPECT_FLOAT_EQ(race.player().sF->followSpeed, 5);
}

// The whole ending: the won race glides the camera to the win viewpoint at 0.2 and shows the
// win panel; the lost race glides to the lose viewpoint and shows the lose panel.
TEST(FinishLine, TheRaceManagerTakesTheEndingFromThere) {
    for (bool lost : {false, true}) {
        Race race;
        racing(race);
        race.manager().extraCam = true;
        if (lost) counter(race).reached();
        cross(race);
        const char* panel = lost ? "Canvas/Lose" : "Canvas/Win";
        // Stops at the first frame that shows the panel. The limit of 7200 frames, 120 s at 60
        // frames per second, makes an ending that does not come fail the next check instead of
        // hanging.
        for (int i = 0; i < 60 * 120 && !race.object(panel).activeSelf(); ++i) race.frames(1);
        EXPECT_TRUE(race.object(panel).activeSelf()) << lost;
        EXPECT_TRUE(race.manager().stop) << lost;
        EXPECT_EQ(race.manager().changetime, !lost);
        // The scale is read one frame after the panel shows: by then the win has gone from 0.3 to
        // 0.2, while the loss keeps the finish's 0.3.
        race.frames(1);
        EXPECT_FLOAT_EQ(race.world().timeScale(), lost ? 0.3f : 0.2f) << lost;
    }
}

}  // namespace
}  // namespace glyph::test
