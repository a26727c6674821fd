// The special sequences of both kinds of runner: the stepping stones with the water below, the
// boat ride and its rub, the shark ride, the eagle ride in both variants, and the drops with
// their landings. Obstacles are built beside the race fixture's track and entered as the
// engine enters them.
#include <algorithm>
#include <cmath>

#include "engine/input/pointer.h"
#include "game/opponents/ai.h"
#include "tests/game/obstacles/obstacle_kit.h"

namespace glyph::test {
namespace {

// Each test builds its own Race, brings it to a running state, places an obstacle made here or by
// the kit, and passes a runner through a volume with enter, or sets the obstacle's state directly.
// It then advances the world by frames or by game seconds and reads what changed on the runner,
// its TrackFollower, Rigidbody and animator, and the obstacle. Checks right after enter cover what
// happens on contact, and those after runGame cover the delayed steps. Many waits therefore stop
// just before or just after a delay ends, so changing a delay in the game means changing these
// numbers too.
game::AI& opponent(Race& race) { return *race.object("aj (1)").getComponent<game::AI>(); }
TrackFollower& opponentFollower(Race& race) { return *race.object("aj (1)").getComponent<TrackFollower>(); }
// The component is dereferenced without a check, so the named runner must carry a Rigidbody: "aj"
// is the player and "aj (1)" the opponent.
Rigidbody& body(Race& race, const std::string& runner) { return *race.object(runner).getComponent<Rigidbody>(); }

// The bracket before and the newline after the text make this count whole messages only, so a
// longer line that merely contains "Hello" is not counted.
int logLines(const Race& race, const std::string& text) { return race.log().count("] " + text + "\n"); }

// ----------------------------------------------------------------------------------------------
// Stepping stones

struct RowCase {
    int stones;
    // Holds one entry fewer than there are stones: waits[i - 1] is the gap between stone i - 1 and
    // stone i.
    std::vector<float> waits;   // seconds from one stone going down to the next
};

class StoneRows : public ::testing::TestWithParam<RowCase> {};

// A stone's script is enabled while the stone moves, so polling every frame for the first enabled
// reading gives each stone's start time, accurate to a frame.
TEST_P(StoneRows, SinkInOrderAtTheirPaceAndTheRowResets) {
    const RowCase& c = GetParam();
    Race race;
    race.firstStep();
    StoneRow row = makeStoneRow(race, c.stones);
    enter(race, "aj", *row.start);
    // -1 marks a stone not yet seen going down, so only the first sighting is recorded and later
    // frames leave it alone.
    std::vector<double> wentDown(row.stones.size(), -1);
    // The window must outlast the whole row and its reset: the longest case waits 3 x 0.22 + 2 x
    // 0.1 = 0.86 seconds between its first and last stone.
    for (int frame = 0; frame < 300; ++frame) {
        race.frames(1);
        for (size_t i = 0; i < row.stones.size(); ++i)
            if (wentDown[i] < 0 && row.stones[i]->enabled()) wentDown[i] = race.world().time().time;
    }
    // An assertion, not an expectation, because a leftover -1 would turn the gaps computed below
    // into nonsense.
    for (size_t i = 0; i < row.stones.size(); ++i) ASSERT_GE(wentDown[i], 0) << "stone " << i << " never went down";
    for (size_t i = 1; i < row.stones.size(); ++i) {
        SCOPED_TRACE("stone " + std::to_string(i));
        const double gap = wentDown[i] - wentDown[i - 1];
        // Each step starts in the frame after the last stone went and resumes on the first frame past its wait.
        EXPECT_GE(gap, c.waits[i - 1] - 1e-6);
        // One frame of slack is for the step starting a frame late and one for resuming on a frame
        // boundary, so a 0.1 wait may measure up to 0.1 plus two frames.
        EXPECT_LE(gap, c.waits[i - 1] + 2 * Race::kFrame + 1e-6);
    }
    EXPECT_FALSE(row.row->strt);
    EXPECT_EQ(row.row->childNo, 0);
    // Only the six-stone row really tests this, since its last two gaps ran at 0.1; without the
    // reset a second crossing would start at the faster pace.
    EXPECT_FLOAT_EQ(row.row->waitTime, 0.22f);
    EXPECT_EQ(logLines(race, "Hello"), c.stones);
}

// The pace stays at 0.22 up to the fourth stone and drops to 0.1 for the fifth and sixth, so three
// stones never reach the change. The test name comes from the stone count, so two cases with the
// same count would clash.
INSTANTIATE_TEST_SUITE_P(Rows, StoneRows,
                         ::testing::Values(RowCase{3, {0.22f, 0.22f}},
                                           RowCase{6, {0.22f, 0.22f, 0.22f, 0.1f, 0.1f}}),
                         [](const auto& info) { return std::to_string(info.param.stones) + "Stones"; });

TEST(StoneRows, AStoneHoldsNobodyUpFromGoingDownUntilItIsBackAndIsGreenMeanwhile) {
    Race race;
    race.firstStep();
    StoneRow row = makeStoneRow(race, 1, -0.3f);
    game::DropStones& s = *row.stones[0];
    // Copied before the row starts, because the stone's second material is repainted on the way
    // down and must get exactly this colour back.
    const Color before = s.gameObject().getComponent<MeshRenderer>()->materials[1].color;
    row.row->strt = true;
    race.runGame(0.3);
    ASSERT_TRUE(s.enabled());
    const Collider& collider = *s.gameObject().getComponent<Collider>();
    EXPECT_TRUE(collider.isTrigger());
    EXPECT_EQ(s.gameObject().getComponent<MeshRenderer>()->materials[1].color, colors::green);
    race.runGame(0.9);   // 0.3 down at 0.3 per second
    // The stone starts about 0.22 seconds after strt, so at 1.2 seconds it has sunk for some 0.98
    // seconds, to about -0.294, which the tolerance accepts. It turns near 1.22 and needs 0.3 /
    // 0.6 = 0.5 seconds to rise, so it is back by about 1.72, before the last checks at 1.8.
    EXPECT_NEAR(s.transform().localPosition().y, -0.3f, 0.02f);
    EXPECT_TRUE(collider.isTrigger());
    race.runGame(0.6);   // and back at twice that
    EXPECT_FALSE(s.enabled());
    EXPECT_FALSE(collider.isTrigger());
    EXPECT_NEAR(s.transform().localPosition().y, 0, 0.001f);
    EXPECT_EQ(s.gameObject().getComponent<MeshRenderer>()->materials[1].color, before);
}

TEST(StoneRows, AStoneWithoutItsBehaviourStopsTheChainThereWithOneLogLine) {
    Race race;
    race.firstStep();
    StoneRow row = makeStoneRow(race, 2);
    race.world().remove(*row.stones[1]);
    // Lets the removal take effect before the row starts, so the chain meets a stone that has
    // truly lost its behaviour.
    race.frames(1);
    row.row->strt = true;
    race.runGame(1.5);
    // The index stays at the broken stone, unlike a completed row, which returns to 0.
    EXPECT_EQ(row.row->childNo, 1);
    EXPECT_FALSE(row.row->strt);
    EXPECT_TRUE(race.log().contains("DropStones"));
}

TEST(StoneRun, ThePlayerStartsTheRowRubsAndFallsInOnceWhileTheOpponentFallsEveryTime) {
    Race race;
    race.firstStep();
    StoneRow row = makeStoneRow(race, 3, -1, 0.25);
    game::running& p = race.player();
    // Gravity is switched off first so that the check after entering proves the row's start
    // switched it on.
    body(race, "aj").useGravity = false;
    enter(race, "aj", *row.start);
    EXPECT_TRUE(row.row->strt);
    EXPECT_TRUE(p.stone);
    EXPECT_TRUE(body(race, "aj").useGravity);

    // Later waits are measured from this moment, so the second water entry does not shift the
    // expected time of the first set-back.
    const double fell = race.world().time().time;
    enter(race, "aj", *row.water);
    EXPECT_TRUE(p.rockKill);
    EXPECT_FALSE(p.stone);
    EXPECT_FALSE(body(race, "aj").useGravity);
    EXPECT_FALSE(p.sF->enabled());
    EXPECT_FLOAT_EQ(p.sF->followSpeed, 0);
    EXPECT_TRUE(p.a1->getBool("falldeath"));
    race.runGame(1.0);
    enter(race, "aj", *row.water);   // still falling: the second water volume does nothing
    // One second has already passed, so this runs about 0.65 more. Had the second entry restarted
    // the fall, rockKill would still be set here.
    race.runGame(fell + 1.65 - race.world().time().time);
    EXPECT_FALSE(p.rockKill);
    EXPECT_TRUE(p.sF->enabled());
    EXPECT_NEAR(p.sF->position, 0.25, 0.002);   // and has run on for the rest of the frame
    EXPECT_FLOAT_EQ(p.sF->followSpeed, 5);
    // Moves the player well past the set-back point of 0.25, so that a late second set-back would
    // show as a position below 0.5.
    p.sF->setPercent(0.5);
    race.runGame(1.5);   // no second set-back comes
    EXPECT_GT(p.sF->position, 0.5);

    // The opponent has no guard: two entries, two set-backs.
    game::AI& ai = opponent(race);
    const double first = race.world().time().time;
    enter(race, "aj (1)", *row.water);
    race.runGame(1.0);
    enter(race, "aj (1)", *row.water);
    // Ends 2.7 seconds after the first entry and 1.7 after the second, which leaves both set-backs
    // time to finish and log their line.
    race.runGame(first + 2.7 - race.world().time().time);
    EXPECT_EQ(logLines(race, "AiPos"), 2);
    EXPECT_TRUE(ai.a1->getBool("falldeath"));
}

TEST(StoneRun, TheOpponentCrossesAtFollowSpeedTwoAndEndsAtFive) {
    Race race;
    race.firstStep();
    StoneRow row = makeStoneRow(race, 3);
    enter(race, "aj (1)", *row.start);
    EXPECT_FLOAT_EQ(opponentFollower(race).followSpeed, 2);
    EXPECT_TRUE(opponent(race).a1->getBool("speedrun"));
    EXPECT_TRUE(row.row->strt);
    // The last argument decides how the runner reacts; the name in the middle matters only for
    // drops, which read their stunt number from it.
    Collider& end = makeVolume(race, "end", "stoneend");
    enter(race, "aj (1)", end);
    EXPECT_FLOAT_EQ(opponentFollower(race).followSpeed, 5);
    EXPECT_FALSE(opponent(race).a1->getBool("speedrun"));
}

// ----------------------------------------------------------------------------------------------
// The rub on a stone stretch and a boat stretch

struct RubCase {
    bool boat;
    // The follow speed at which rubbing stops adding more; the last step may carry slightly past
    // it.
    float cap;
};

class RubStretch : public ::testing::TestWithParam<RubCase> {};

TEST_P(RubStretch, RubbingClimbsToTheCapAndLettingGoSinksToTwo) {
    const RubCase& c = GetParam();
    Race race;
    race.firstStep();
    race.manager().boat = c.boat;
    game::running& p = race.player();
    p.stone = true;   // as the row's start (or the boat, a second later) leaves it
    Pointer& finger = Pointer::of(race.world());
    finger.down(540, 700);
    race.frames(1);
    float top = 0;
    for (int frame = 0; frame < 120; ++frame) {
        // Frames 0 and 1 hold the finger at 600, frames 2 and 3 at 480, frame 4 is back at 600, so
        // 120 frames give 30 full rubs.
        finger.move(frame % 4 < 2 ? 600 : 480, 700);   // a swing each way every two frames
        race.frames(1);
        // The peak is kept because the speed may already have dipped again by the last frame.
        top = std::max(top, p.sF->followSpeed);
    }
    EXPECT_GE(top, c.cap);
    // A step begun just under the cap may overshoot it by up to 0.3: on stones a peak from 4.5 to
    // just under 4.8 passes, on a boat from 5.2 to just under 5.5.
    EXPECT_LT(top, c.cap + 0.3f + 1e-4f);
    if (c.boat) EXPECT_FLOAT_EQ(p.a1->speed, 1);
    else EXPECT_TRUE(p.a1->getBool("speedrun"));
    EXPECT_TRUE(race.object("SpeedFx").activeSelf());

    finger.up();
    race.runGame(2);
    EXPECT_LE(p.sF->followSpeed, 2);
    // Sinking has the same slack as climbing: a last step begun just above 2 ends just above 1.7.
    EXPECT_GT(p.sF->followSpeed, 1.7f);
    EXPECT_FALSE(p.forward);
    EXPECT_FALSE(p.a1->getBool("speedrun"));
    EXPECT_TRUE(race.log().contains("IncreaseSpeed"));
    EXPECT_TRUE(race.log().contains("minus"));
}

INSTANTIATE_TEST_SUITE_P(Stretches, RubStretch, ::testing::Values(RubCase{false, 4.5f}, RubCase{true, 5.2f}),
                         [](const auto& info) { return info.param.boat ? "Boat" : "Stones"; });

TEST(BoatRide, TheBoatIsTakenAlongAfterASecondAndLeftBehindAtTheEnd) {
    Race race;
    race.firstStep();
    race.manager().boat = true;
    game::running& p = race.player();
    Collider& start = makeVolume(race, "boat start", "stonestart");
    auto& row = start.gameObject().addComponent<game::stoneobs>();   // a boat level leaves it alone
    // The boat is the volume's first child and the oar its second; the boat is the one expected to
    // change parent.
    GameObject& boat = race.world().createObject("boat", &start.gameObject());
    race.world().createObject("oar", &start.gameObject());
    enter(race, "aj", start);
    EXPECT_FALSE(row.strt);
    EXPECT_FLOAT_EQ(p.sF->followSpeed, 1.9f);
    EXPECT_TRUE(p.a1->isTriggerSet("boatstart"));
    EXPECT_FALSE(p.stone);
    // Just past the one-second delay. Only now is stone set, so the rub cannot start before the
    // boat is attached.
    race.runGame(1.05);
    EXPECT_TRUE(p.stone);
    EXPECT_EQ(boat.parent(), &race.object("aj"));
    const glm::vec3 where = boat.transform().position();
    Collider& end = makeVolume(race, "end", "stoneend");
    enter(race, "aj", end);
    EXPECT_EQ(boat.parent(), nullptr);
    // Detaching must keep the world position, or the boat would jump when its offset from the
    // runner was read as a place in the world.
    EXPECT_EQ(boat.transform().position(), where);
    EXPECT_FALSE(p.stone);
    EXPECT_FLOAT_EQ(p.sF->followSpeed, 5);
    EXPECT_FLOAT_EQ(p.a1->speed, 1);
    EXPECT_TRUE(p.a1->isTriggerSet("boatend"));
}

TEST(BoatRide, OutsideABoatLevelNoBoatIsTakenAlong) {
    Race race;
    race.firstStep();
    StoneRow row = makeStoneRow(race, 2);
    // Picked up before entering, while it is still under the start volume; this is the child that
    // a boat level would take along.
    GameObject& first = *row.start->gameObject().child(0);
    enter(race, "aj", *row.start);
    race.runGame(1.5);
    EXPECT_NE(first.parent(), &race.object("aj"));
    EXPECT_FALSE(race.player().boatObj);
}

// ----------------------------------------------------------------------------------------------
// The shark ride

TEST(SharkRide, TheModelRidesTheSharkFromOnePointTwoSecondsUntilTheEnd) {
    Race race;
    race.firstStep();
    game::running& p = race.player();
    GameObject& shark = race.world().createObject("shark");
    shark.transform().setPosition({0, -0.5f, 3});
    // The animator starts disabled, so finding it enabled later proves that the ride switched it
    // on.
    whileInactive(shark, [&] { shark.addComponent<Animator>().setEnabled(false); });
    race.manager().shark = shark.self();
    GameObject& model = p.modelanim->gameObject();

    enter(race, "aj", makeVolume(race, "start", "sharkstart"));
    EXPECT_FLOAT_EQ(p.sF->followSpeed, 2);
    EXPECT_TRUE(p.a1->isTriggerSet("sharkstart"));
    // Stops at 1.1 seconds, before the change at 1.2, and the next 0.15 crosses it, so together
    // the two checks pin the moment down.
    race.runGame(1.1);
    EXPECT_EQ(model.parent(), &race.object("aj"));
    race.runGame(0.15);
    EXPECT_FLOAT_EQ(p.sF->followSpeed, 5);
    EXPECT_EQ(shark.parent(), &race.object("aj"));
    EXPECT_EQ(model.parent(), &shark);
    EXPECT_TRUE(shark.getComponent<Animator>()->enabled());
    EXPECT_NEAR(glm::distance(shark.transform().position(), glm::vec3(0, -0.5f, 3)), 0, 1e-4f);

    const glm::vec3 sharkAt = shark.transform().position();
    enter(race, "aj", makeVolume(race, "end", "sharkend"));
    EXPECT_FLOAT_EQ(p.sF->followSpeed, 2);
    race.frames(2);
    EXPECT_EQ(model.parent(), &race.object("aj"));
    EXPECT_EQ(shark.parent(), nullptr);
    EXPECT_NEAR(glm::distance(shark.transform().position(), sharkAt), 0, 1e-4f);
    EXPECT_FALSE(shark.getComponent<Animator>()->enabled());
}

TEST(SharkRide, TheOpponentRidesItsOwnSharkAndHasNoEnd) {
    Race race;
    race.firstStep();
    game::AI& ai = opponent(race);
    GameObject& shark = race.world().createObject("ai shark");
    whileInactive(shark, [&] { shark.addComponent<Animator>().setEnabled(false); });
    // The opponent takes its shark from its own field, while the player takes one from the race
    // manager, so the two rides do not compete for one object.
    ai.sharkObj = shark.self();
    enter(race, "aj (1)", makeVolume(race, "start", "sharkstart"));
    EXPECT_FLOAT_EQ(opponentFollower(race).followSpeed, 1.8f);
    race.runGame(1.25);
    EXPECT_EQ(shark.parent(), &race.object("aj (1)"));
    EXPECT_EQ(ai.modelanim->gameObject().parent(), &shark);
    enter(race, "aj (1)", makeVolume(race, "end", "sharkend"));
    race.frames(2);
    EXPECT_EQ(ai.modelanim->gameObject().parent(), &shark);
}

// ----------------------------------------------------------------------------------------------
// The eagle ride

struct EagleCase {
    int birdNo;
    float holdSpeed;
};

class EagleRide : public ::testing::TestWithParam<EagleCase> {};

// The ride passes three volumes in order: the hold slows time and frees the runner from the track,
// the sit brings a burst of speed, and the let-go hands the runner back to the track in two
// stages.
TEST_P(EagleRide, HoldsAtHalfTimeForASecondThenFliesAndLetsGo) {
    const EagleCase& c = GetParam();
    Race race;
    race.firstStep();
    game::running& p = race.player();
    Eagle eagle = makeEagle(race, "eagle", *p.sF);
    p.birdAnim = eagle.bird->ref<Animator>();
    p.birdNo = c.birdNo;
    Collider& hold = makeVolume(race, "hold", "eagle");
    // Differs from the 0.25 of the let-go volume, so the offset checks show which volume's value
    // was applied.
    hold.gameObject().addComponent<game::eagleObs>().yValue = 2.5f;
    Collider& sit = makeVolume(race, "sit", "eagleobs");
    Collider& letGo = makeVolume(race, "let go", "eagleEnd");
    letGo.gameObject().addComponent<game::eagleObs>().yValue = 0.25f;

    body(race, "aj").isKinematic = false;
    // Unscaled time is needed because the hold halves the time scale, and game time alone could
    // not show that.
    const double t0 = race.world().time().unscaledTime;
    enter(race, "aj", hold);
    EXPECT_FLOAT_EQ(race.world().timeScale(), 0.5f);
    EXPECT_FALSE(p.sF->followX);
    EXPECT_FALSE(p.sF->followY);
    EXPECT_EQ(p.sF->motionOffset, glm::vec2(0, 2.5f));
    EXPECT_FLOAT_EQ(p.eagelY, 2.5f);
    EXPECT_FLOAT_EQ(p.sF->followSpeed, c.holdSpeed);
    EXPECT_EQ(p.a1->getInteger("birno"), c.birdNo);
    EXPECT_TRUE(eagle.script->start);
    EXPECT_TRUE(race.log().contains("Eagle Method"));

    race.runGame(0.95);
    EXPECT_FLOAT_EQ(race.world().timeScale(), 0.5f);
    EXPECT_FALSE(body(race, "aj").isKinematic);
    // Brings game time to 1.05 seconds: the first second at half speed takes 2.0 real seconds and
    // the remaining 0.05 runs at normal speed, giving 2.05.
    race.runGame(0.1);
    // The first second of game time at half speed took two of real time.
    EXPECT_NEAR(race.world().time().unscaledTime - t0, 2.05, 0.03);
    EXPECT_FLOAT_EQ(race.world().timeScale(), 1);
    EXPECT_FLOAT_EQ(p.sF->followSpeed, 5);
    EXPECT_TRUE(body(race, "aj").isKinematic);

    enter(race, "aj", sit);
    EXPECT_FLOAT_EQ(p.sF->followSpeed, 15);
    EXPECT_TRUE(eagle.bird->getComponent<Animator>()->isTriggerSet("isSitting"));
    race.runGame(0.85);
    EXPECT_FLOAT_EQ(p.sF->followSpeed, 7);
    EXPECT_TRUE(eagle.bird->getComponent<Animator>()->getBool("isFlying"));
    EXPECT_FALSE(eagle.bird->getComponent<Animator>()->getBool("isSitting"));

    enter(race, "aj", letGo);
    EXPECT_TRUE(p.sF->followX);
    // Only sideways following returns on contact. The height stays free for about two seconds
    // while the body, no longer kinematic, can fall; then following resumes with the new offset.
    EXPECT_FALSE(p.sF->followY);
    EXPECT_TRUE(eagle.script->end);
    EXPECT_FLOAT_EQ(p.sF->followSpeed, 9);
    EXPECT_FALSE(body(race, "aj").isKinematic);
    EXPECT_TRUE(p.a1->getBool("eagelEnd"));
    race.runGame(1.9);
    EXPECT_TRUE(p.a1->getBool("eagelEnd"));
    race.runGame(0.15);
    EXPECT_TRUE(p.sF->followY);
    EXPECT_EQ(p.sF->motionOffset, glm::vec2(0, 0.25f));
    EXPECT_FALSE(p.a1->getBool("eagelEnd"));
}

INSTANTIATE_TEST_SUITE_P(Variants, EagleRide, ::testing::Values(EagleCase{0, 4}, EagleCase{1, 15}),
                         [](const auto& info) { return "BirdNo" + std::to_string(info.param.birdNo); });

TEST(EagleRide, TakenDuringTheBoostTheHalfTimeWins) {
    Race race;
    race.readBoard();
    game::running& p = race.player();
    p.checking("4 1 ");
    // Without a running boost there would be nothing to override. The hold must replace the scale
    // of 1.5 with 0.5, not multiply it down to 0.75.
    ASSERT_FLOAT_EQ(race.world().timeScale(), 1.5f);
    Eagle eagle = makeEagle(race, "eagle", *p.sF);
    p.birdAnim = eagle.bird->ref<Animator>();
    Collider& hold = makeVolume(race, "hold", "eagle");
    hold.gameObject().addComponent<game::eagleObs>();
    enter(race, "aj", hold);
    EXPECT_FLOAT_EQ(race.world().timeScale(), 0.5f);
    EXPECT_FALSE(race.object("SpeedFx").activeSelf());
}

TEST(EagleRide, AVolumeWithoutItsEagleObsStopsAtThatStep) {
    Race race;
    race.firstStep();
    game::running& p = race.player();
    Eagle eagle = makeEagle(race, "eagle", *p.sF);
    p.birdAnim = eagle.bird->ref<Animator>();
    // The volume carries no eagleObs, so the sequence breaks off where it needs that component,
    // after following was released but before the eagle is started.
    enter(race, "aj", makeVolume(race, "hold", "eagle"));
    EXPECT_FALSE(p.sF->followY);              // the steps before ran
    EXPECT_FALSE(eagle.script->start);        // the rest did not
    EXPECT_FALSE(race.log().contains("Eagle Method"));
    EXPECT_TRUE(race.log().contains("eagleObs"));
}

TEST(EagleRide, TheOpponentStopsForASecondRidesKinematicAndEndsOnATrigger) {
    Race race;
    race.firstStep();
    game::AI& ai = opponent(race);
    TrackFollower& follower = opponentFollower(race);
    Eagle eagle = makeEagle(race, "ai eagle", follower);
    ai.birdAnim = eagle.bird->ref<Animator>();
    // No eagleObs is added, because the opponent's hold works without one, unlike the player's.
    Collider& hold = makeVolume(race, "hold", "eagle");
    enter(race, "aj (1)", hold);
    // The time scale belongs to the whole world, so the opponent waits by dropping its own follow
    // speed to 0 and the player is not slowed.
    EXPECT_FLOAT_EQ(race.world().timeScale(), 1);
    EXPECT_FLOAT_EQ(follower.followSpeed, 0);
    EXPECT_FALSE(follower.followX);
    EXPECT_FALSE(follower.followY);
    EXPECT_TRUE(body(race, "aj (1)").isKinematic);
    EXPECT_TRUE(eagle.script->start);
    race.runGame(1.05);
    EXPECT_FLOAT_EQ(follower.followSpeed, 5);
    enter(race, "aj (1)", makeVolume(race, "sit", "eagleobs"));
    EXPECT_FLOAT_EQ(follower.followSpeed, 15);
    race.runGame(0.85);
    EXPECT_FLOAT_EQ(follower.followSpeed, 5);
    enter(race, "aj (1)", makeVolume(race, "let go", "eagleEnd"));
    EXPECT_FLOAT_EQ(follower.followSpeed, 9);
    EXPECT_FALSE(body(race, "aj (1)").isKinematic);
    EXPECT_TRUE(ai.a1->isTriggerSet("eagelEnd"));
    EXPECT_TRUE(eagle.script->end);
    EXPECT_FALSE(follower.followX);   // the opponent's following is left as it is
}

// ----------------------------------------------------------------------------------------------
// Drops and landings

Collider& makeDrop(Race& race, const std::string& name, game::directions dir, GameObject* target = nullptr,
                   double landing = 0) {
    // The volume's name is data: the runner reads the stunt number from it, so "2" selects stunt
    // 2.
    Collider& volume = makeVolume(race, name, "fall");
    auto& drop = volume.gameObject().addComponent<game::fallobsScript>();
    drop.motionyValue = -1.5f;
    // One sideways offset per lane: the opponent in lane 0 gets -0.5, and the player in these
    // tests gets the second entry, 0.75.
    drop.motionXValue = {-0.5f, 0.75f, 0.5f, 0};
    drop.Dir = dir;
    if (target) drop.movePos = {target->self(), target->self(), target->self(), {}};
    // The track position for landing after a sideways drop; a straight drop ignores it.
    drop.respawnPos = landing;
    return volume;
}

TEST(Drops, AStraightDropKeepsTheTrackPositionAndTheFieldOfViewDriftsAndReturns) {
    Race race;
    race.firstStep();
    game::running& p = race.player();
    p.fallinglevel = true;
    Camera& camera = *race.object("cam1").getComponent<Camera>();
    enter(race, "aj", makeDrop(race, "2", game::directions::Center));
    EXPECT_FLOAT_EQ(p.sF->followSpeed, 9);
    EXPECT_TRUE(p.a1->isTriggerSet("fall"));
    EXPECT_FALSE(p.sF->followX);
    EXPECT_FALSE(p.sF->followY);
    EXPECT_EQ(p.sF->motionOffset, glm::vec2(0.75f, -1.5f));
    EXPECT_EQ(p.a1->getInteger("stuntno"), 2);
    EXPECT_TRUE(race.log().contains("Stunt no Is 2"));
    EXPECT_TRUE(p.zoomout);
    EXPECT_FALSE(p.movedirectionBool);
    race.frames(25);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 50);

    // Set by hand to a value other than the drop's landing position of 0, so a landing that
    // wrongly jumped there would be caught.
    p.sF->position = 0.2;
    enter(race, "aj", makeVolume(race, "landing", "ground"));
    EXPECT_DOUBLE_EQ(p.sF->position, 0.2);
    EXPECT_TRUE(p.sF->followX);
    EXPECT_FALSE(p.sF->followY);
    EXPECT_FALSE(p.zoomout);
    EXPECT_TRUE(p.a1->isTriggerSet("ground"));
    race.runGame(0.55);
    EXPECT_TRUE(p.sF->followY);
    race.frames(25);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 60);
}

TEST(Drops, ASidewaysDropPullsTheRunnerToItsPointAndLandsItAtTheLandingPosition) {
    Race race;
    race.firstStep();
    game::running& p = race.player();
    GameObject& target = race.world().createObject("landing point");
    // Ten units from the start (6, 8, 10), so at 9 units a second the pull comes within its
    // one-unit stopping distance after about a second.
    target.transform().setPosition({6, 0, 8});
    enter(race, "aj", makeDrop(race, "1", game::directions::Diff, &target, 0.4));
    // The follower stands still so that it does not pull the runner back along the track while the
    // runner is moved toward the point.
    EXPECT_FLOAT_EQ(p.sF->followSpeed, 0);
    EXPECT_TRUE(p.movedirectionBool);
    EXPECT_EQ(p.moveDirPos.get(), &target);
    race.runGame(0.5);   // 9 units a second toward the point, at the runner's own height
    const glm::vec3 at = race.object("aj").transform().position();
    EXPECT_NEAR(glm::distance(glm::vec2(at.x, at.z), glm::vec2(0, 0)), 4.5f, 0.2f);
    race.runGame(1.5);
    EXPECT_LE(glm::distance(race.object("aj").transform().position(), glm::vec3(6, at.y, 8)), 1.0f + 1e-4f);

    enter(race, "aj", makeVolume(race, "landing", "ground"));
    // The ground volume carries no position of its own, so the 0.4 must have been remembered from
    // the drop.
    EXPECT_DOUBLE_EQ(p.sF->position, 0.4);
    EXPECT_NEAR(race.object("aj").transform().position().z, p.sF->evaluatePosition(0.4).z, 1e-3f);
    EXPECT_FALSE(p.movedirectionBool);
    EXPECT_FLOAT_EQ(p.sF->followSpeed, 9);
}

TEST(Drops, AFallVolumeNotNamedByANumberStopsAfterTheOffset) {
    Race race;
    race.firstStep();
    game::running& p = race.player();
    enter(race, "aj", makeDrop(race, "ledge", game::directions::Center));
    // The offset is applied before the name is read, so it stands even though "ledge" yields no
    // stunt number and the later steps are skipped.
    EXPECT_EQ(p.sF->motionOffset, glm::vec2(0.75f, -1.5f));
    EXPECT_FALSE(p.zoomout);
    EXPECT_FALSE(race.log().contains("Stunt no Is"));
    EXPECT_TRUE(race.log().contains("not named by its stunt number"));
}

TEST(Drops, TheOpponentUsesItsLaneAndKeepsRunningWhilePulledAside) {
    Race race;
    race.firstStep();
    game::AI& ai = opponent(race);
    TrackFollower& follower = opponentFollower(race);
    GameObject& target = race.world().createObject("landing point");
    enter(race, "aj (1)", makeDrop(race, "3", game::directions::Diff, &target, 0.35));
    EXPECT_EQ(follower.motionOffset, glm::vec2(-0.5f, -1.5f));   // lane 0
    // Unlike the player, whose follow speed drops to 0 on a sideways drop, the opponent keeps its
    // falling speed of 9.
    EXPECT_FLOAT_EQ(follower.followSpeed, 9);
    EXPECT_EQ(ai.moveDirPos.get(), &target);
    EXPECT_EQ(ai.a1->getInteger("stuntno"), 3);
    enter(race, "aj (1)", makeVolume(race, "landing", "ground"));
    EXPECT_DOUBLE_EQ(follower.position, 0.35);
    EXPECT_TRUE(follower.followX);

    ai.posNo = 7;   // no entry for this lane: a level-data error, logged, nothing moves
    // Cleared so that the -0.5 and -1.5 left by the first drop cannot be mistaken for a result of
    // the second.
    follower.motionOffset = {0, 0};
    enter(race, "aj (1)", makeDrop(race, "4", game::directions::Center));
    EXPECT_EQ(follower.motionOffset, glm::vec2(0, 0));
    // Lane 7 lies outside the four offsets, so the sequence ends before the stunt number is set
    // and the earlier 3 is not replaced.
    EXPECT_NE(ai.a1->getInteger("stuntno"), 4);
}

}  // namespace
}  // namespace glyph::test
