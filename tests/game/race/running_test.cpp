// The player's runner outside obstacles: dressing, the start glide, the forward ray and sign
// reveal, the rub gesture, the pull of a sideways drop, the field-of-view drift and set-backs.
#include <glm/geometric.hpp>

#include "engine/input/pointer.h"
#include "engine/track/track.h"
#include "game/gesture/direction.h"
#include "game/opponents/ai.h"
#include "game/opponents/standings.h"
#include "game/race/model_script.h"
#include "game/race/sign_props.h"
#include "tests/game/race/race_fixture.h"

namespace glyph::test {
namespace {

// Drives the runner in a headless level: a case builds its own session, runs a frame or two so
// that start code and the first physics step have happened, writes public fields of the runner,
// its follower or the manager, then steps time on and reads state back. Order matters, because
// flags that the ray or the start code reads have to be set before the frame that reads them.
// Nearly all checks go through live scene objects, and the captured log shows how often a step
// ran. Bounds on time and position leave room for about a frame of 1/60 s.
Animator& flagAnimator(Race& race) { return *race.object("Obstacle/lane1/flag").getComponent<Animator>(); }
// The sprite's enabled flag is what the reveal tests read as "the shape is shown".
SpriteRenderer& boardSprite(Race& race) { return *race.board().getComponent<SpriteRenderer>(); }

// The stored choice 1 reaches the session through a preference file and selects the model "char1".
// One frame is enough for start to run, and the runner must then hold that model's animator in
// both modelanim and a1, with the follower still off so that it stands.
TEST(RunnerStart, DressesStandsStillAndKeepsItsOwnHiddenSmoke) {
    Race race(1);
    race.frames(1);
    game::running& p = race.player();
    GameObject& aj = race.object("aj");
    GameObject& model = race.object("aj/char1");
    EXPECT_EQ(model.transform().localPosition(), glm::vec3(0));
    ASSERT_TRUE(p.modelanim);
    EXPECT_EQ(&p.modelanim->gameObject(), &model);
    EXPECT_EQ(p.a1.get(), p.modelanim.get());
    EXPECT_TRUE(p.a1->enabled());
    EXPECT_TRUE(p.a1->getBool("idle"));
    EXPECT_EQ(p.rd.get(), aj.getComponent<Rigidbody>());
    EXPECT_EQ(p.sF.get(), aj.getComponent<TrackFollower>());
    EXPECT_FALSE(p.sF->enabled());
    EXPECT_FALSE(race.object("SpeedFx").activeSelf());
    EXPECT_EQ(p.dir.get(), race.object("mainscr").getComponent<game::direction>());
    ASSERT_TRUE(p.smokeEffect);
    // Comparing addresses proves that the runner uses the very object the level refers to, already
    // its child, and not a spawned copy.
    EXPECT_EQ(p.smokeEffect.get(), p.smokeprefabs.get());
    EXPECT_EQ(p.smokeEffect->parent(), &aj);
    EXPECT_FALSE(p.smokeEffect->activeSelf());
    EXPECT_EQ(p.smokeEffect->transform().localPosition(), glm::vec3(0));
    // Trails stay off unless the level asks for them.
    EXPECT_FALSE(race.object("aj/char1/Trail").activeSelf());
}

// Builds its own session because the Race fixture has no way to pass extra sets. With no stored
// character the model is "normal", hence the different trail paths from the case above.
TEST(RunnerStart, TrailsAreSwitchedOnWhenTheLevelAsks) {
    RunOptions o = raceOptions(kRaceScene, ":memory:");
    o.sets = {"aj/running.activetrail=true"};
    // --set applies after creation but before start, which is when the runner dresses.
    Log::Capture log;
    // The log capture already exists here, so messages written while the level is being created
    // are caught as well.
    GameSession session(o);
    session.frame(Race::kFrame);
    GameObject* trail = session.world().findPath("aj/normal/Trail");
    ASSERT_NE(trail, nullptr);
    EXPECT_TRUE(trail->activeSelf());
    EXPECT_TRUE(session.world().findPath("aj/normal/Trail4")->activeSelf());
    EXPECT_FALSE(log.contains("MissingReference")) << log.text();
}

// ----------------------------------------------------------------------------------------------
// The start glide

TEST(StartGlide, GlidesTheMenuCameraOntoTheRaceCameraThenStartsTheRaceOnce) {
    Race race;
    race.frames(1);
    race.manager().moveCam = false;   // Play
    GameObject& menuCamera = race.object("cam2");
    double arrivedAt = -1;
    // The menu camera switches itself off on arrival, which is the signal looked for. The limit of
    // 200 frames, about 3.3 s, keeps a glide that never ends from hanging the test.
    for (int i = 0; i < 200 && arrivedAt < 0; ++i) {
        race.frames(1);
        if (!menuCamera.activeSelf()) arrivedAt = race.world().time().time;
    }
    EXPECT_NEAR(arrivedAt, 14.87 / 10, 0.05);   // 14.87 units at 10 per second
    // Half a second more gives a repeated start the chance to show up as a second "Live" line.
    race.frames(30);
    EXPECT_EQ(race.log().count("] Live"), 1);
    game::running& p = race.player();
    // The same flag that was cleared to begin the glide is set again by the time it is over.
    EXPECT_TRUE(race.manager().moveCam);
    game::king& crown = *race.manager().KingScript;
    EXPECT_TRUE(crown.gameObject().activeSelf());
    EXPECT_TRUE(crown.takePos);
    EXPECT_TRUE(race.object("Canvas/Meter").activeSelf());
    EXPECT_TRUE(p.idel);
    EXPECT_TRUE(p.sF->enabled());
    EXPECT_TRUE(p.dir->alive);
    for (const char* name : {"aj (1)", "aj (2)"}) {
        auto* opponent = race.object(name).getComponent<game::AI>();
        EXPECT_TRUE(opponent->run) << name;
        EXPECT_TRUE(opponent->sF->enabled()) << name;
    }
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped. Above 0.999 means the two cameras differ by roughly 5 degrees at most.
    EXPECT_TRUE(glm::abs(glm::dot(menuCamera.transform().rotation(), race.object("cam1").transform().rotation())) > 0.999f);
}

// A shipped level's menu camera stands in front of the runners. On its way round behind them it
// stays over the track, passes well above the runners' heads, and keeps the player in view until
// it takes the race camera's view, where the player is in view too.
TEST(StartGlide, FromInFrontOfTheRunnersStaysOverTheTrackWithThePlayerInView) {
    for (const char* level : {"level1.json", "tutorial.json"}) {
        SCOPED_TRACE(level);
        RunOptions o;
        o.headless = true;
        o.scene = std::string(GLYPH_SOURCE_DIR) + "/assets/scenes/" + level;
        o.prefs = ":memory:";
        o.assets = std::string(GLYPH_SOURCE_DIR) + "/assets";
        GameSession session(o);
        session.frame(1.0 / 60);
        World& world = session.world();
        GameObject& menu = *world.findPath("cam2");
        const Transform& runner = world.find("aj")->transform();
        const Track& track = *world.findObjectOfType<Track>();
        world.findObjectOfType<game::GameManager>()->moveCam = false;   // Play
        int frames = 0;
        for (; frames < 600 && menu.activeSelf(); ++frames) {
            session.frame(1.0 / 60);
            // Once the menu camera is off its pose no longer matters, so the frame of arrival
            // skips the checks below.
            if (!menu.activeSelf()) break;
            const glm::vec3 at = menu.transform().position();
            float across = 1e9f;   // to the nearest point of the centre line
            // Takes the smallest distance over 1001 samples of lane 1, with height ignored.
            // Sampling can only overstate the true distance to the line, so it never lets a camera
            // pass that is too far out.
            for (int k = 0; k <= 1000; ++k) {
                const glm::vec3 centre = track.lanePosition(k / 1000.0, 1);
                across = std::min(across, glm::length(glm::vec2(at.x - centre.x, at.z - centre.z)));
            }
            ASSERT_LT(across, track.width / 2) << "frame " << frames;
            // The line of sight goes to a point one unit above the runner's origin, not to its
            // feet.
            const glm::vec3 seen = runner.position() + glm::vec3(0, 1, 0) - at;
            if (glm::length(seen) > 1) {
                // The dot product of two unit vectors is the cosine of the angle between them.
                // More than cos 27.5°, about 0.887, means that the runner lies within 27.5° of the
                // view axis.
                EXPECT_GT(glm::dot(glm::normalize(seen), menu.transform().forward()), std::cos(glm::radians(27.5f)))
                    << "frame " << frames << ": the player is out of the menu camera's view";
                EXPECT_GT(glm::length(seen), 2.5f) << "frame " << frames << ": through the runner";
            }
        }
        EXPECT_FALSE(menu.activeSelf()) << "the glide never arrived";
        // 240 frames are 4 s of game time, a tighter limit than the 600 that merely end the loop.
        EXPECT_LT(frames, 240);
    }
}

// A long frame asks the rotation blend for more than the whole way (7 x 0.3 = 2.1); the menu
// camera then stops at the race camera's rotation instead of swinging past it.
TEST(StartGlide, ALongFrameTurnsTheMenuCameraNoFurtherThanTheRaceCamera) {
    Race race;
    race.frames(1);
    race.manager().moveCam = false;
    // At 10 units per second this frame covers 3 of the 14.87 units, so the position is still
    // under way while the rotation blend has already reached its end.
    race.session().frame(0.3);
    GameObject& menuCamera = race.object("cam2");
    ASSERT_TRUE(menuCamera.activeSelf());   // still gliding
    const float alike = glm::abs(glm::dot(menuCamera.transform().rotation(), race.object("cam1").transform().rotation()));
    EXPECT_GT(alike, 0.9999f);
}

// Calls live() directly, without a glide. With NoSpline set the follower stays off and the runner
// moves itself along z: 3 units in one second, where the tolerance of 0.06 is just over one
// frame's travel of 0.05.
TEST(StartGlide, ALevelWithoutTrackRunsStraightAheadAtItsOwnSpeed) {
    Race race;
    race.frames(1);
    game::running& p = race.player();
    p.NoSpline = true;
    p.speed = 3;
    p.live();
    EXPECT_TRUE(p.run);
    EXPECT_TRUE(p.idel);
    EXPECT_FALSE(p.sF->enabled());
    EXPECT_TRUE(race.object("aj (1)").getComponent<game::AI>()->run);
    const float z = race.object("aj").transform().position().z;
    race.runGame(1);
    EXPECT_NEAR(race.object("aj").transform().position().z - z, 3, 0.06);
}

// ----------------------------------------------------------------------------------------------
// The forward ray and the sign reveal

TEST(SignReveal, ABoardInRangeIsShownSixTenthsOfASecondLaterWithItsEffect) {
    Race race;
    race.firstStep();
    game::running& p = race.player();
    EXPECT_EQ(p.we, "V");
    EXPECT_EQ(p.wehave, "4 1 ");
    EXPECT_EQ(p.revshape, "3 2 ");
    EXPECT_FLOAT_EQ(p.rayDistance, 12);
    EXPECT_TRUE(p.animatorOn);
    EXPECT_EQ(p.renderers.get(), &boardSprite(race));
    // Reading the board lowers this from the level's 0.13, the value seen when no board is in
    // range.
    EXPECT_DOUBLE_EQ(race.manager().respawnDis, 0.05);
    EXPECT_TRUE(flagAnimator(race).enabled());

    // The reveal was set off within the first two frames. After 0.5 s it is still pending, and the
    // next 0.15 s bring the total to 0.65 s, past the 0.6 s delay.
    race.runGame(0.5);
    EXPECT_FALSE(boardSprite(race).enabled());
    EXPECT_EQ(race.spawned("reveal effect"), nullptr);
    race.runGame(0.15);
    EXPECT_TRUE(boardSprite(race).enabled());
    // animatorOn is true only while a reveal is pending; it has to drop again before another board
    // can be revealed.
    EXPECT_FALSE(p.animatorOn);
    GameObject* effect = race.spawned("reveal effect");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->transform().position(), race.board().transform().position());
    race.runGame(1.6);
    EXPECT_EQ(race.spawned("reveal effect"), nullptr);
}

TEST(SignReveal, ABoardBeyondTwentyUnitsIsNotSeenUntilTheRunnerComesCloser) {
    Race race;
    race.object("Obstacle").transform().setPosition({0, 0, 21.5f});   // its face at 21.25
    race.frames(3);
    game::running& p = race.player();
    EXPECT_FALSE(p.renderers);
    EXPECT_TRUE(p.wehave.empty());
    EXPECT_DOUBLE_EQ(race.manager().respawnDis, 0.13);
    race.object("aj").transform().setPosition({0, 0, 2});
    race.frames(2);
    EXPECT_EQ(p.wehave, "4 1 ");
    EXPECT_TRUE(p.animatorOn);
}

// Three switches set before the first step, followed by the three results expected from them. An
// unchanged respawnDis reads 0.13 and a lowered one 0.05.
struct RevealCase {
    const char* what;
    bool alreadyShown;
    bool keepRespawn;
    bool ballMethod;
    bool revealed;
    double respawnDis;
    bool flagStarted;
};

class RevealRules : public ::testing::TestWithParam<RevealCase> {};

// The switches are independent in effect: a board already shown changes nothing, keepRespawn
// blocks only the new respawn distance, and ballMethod blocks only the start of the flag.
TEST_P(RevealRules, Apply) {
    const RevealCase& c = GetParam();
    Race race;
    // All three switches must be in place before firstStep(), since the ray reads the board during
    // that step.
    boardSprite(race).setEnabled(c.alreadyShown);
    race.board().getComponent<game::respawndistanceScrpt>()->takerespawnPos = c.keepRespawn;
    race.manager().ballMethod = c.ballMethod;
    race.firstStep();
    EXPECT_EQ(race.player().animatorOn, c.revealed);
    EXPECT_DOUBLE_EQ(race.manager().respawnDis, c.respawnDis);
    EXPECT_EQ(flagAnimator(race).enabled(), c.flagStarted);
    race.runGame(0.7);
    EXPECT_EQ(race.spawned("reveal effect") != nullptr, c.revealed);
    // Reads as "if revealed, then shown"; a case that expects no reveal passes whatever the
    // sprite's state.
    EXPECT_TRUE(boardSprite(race).enabled() || !c.revealed);
}

INSTANTIATE_TEST_SUITE_P(Boards, RevealRules,
                         ::testing::Values(RevealCase{"plain", false, false, false, true, 0.05, true},
                                           RevealCase{"already shown", true, false, false, false, 0.13, false},
                                           RevealCase{"keeps respawn", false, true, false, true, 0.13, true},
                                           RevealCase{"balls", false, false, true, true, 0.05, false}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "already shown" becomes "already_shown".
                             std::string n = info.param.what;
                             for (char& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

// The board under a pending reveal can leave the ray or the scene before the 0.6 s are up. The
// reveal must still end, or no later board would ever be revealed.
struct LostBoardCase {
    // The way of losing the board is a plain function pointer, so the lambdas in the table must
    // not capture anything; they get the race and the obstacle as arguments.
    const char* what;
    void (*lose)(Race&, GameObject& obstacle);
};

class LostBoard : public ::testing::TestWithParam<LostBoardCase> {};

TEST_P(LostBoard, ThePendingRevealStillEndsAndTheNextBoardIsRevealed) {
    Race race;
    GameObject& original = race.object("Obstacle");
    // The copy is made before the first step, while the original is still unread, so the second
    // board starts out hidden too.
    GameObject& next = race.world().spawn(original);
    next.transform().setPosition({0, 0, 35});   // beyond the ray for now
    race.firstStep();
    game::running& p = race.player();
    ASSERT_TRUE(p.animatorOn);
    GetParam().lose(race, original);
    race.runGame(0.7);
    EXPECT_FALSE(p.animatorOn);
    EXPECT_EQ(race.spawned("reveal effect"), nullptr);   // nothing to show it at

    // From z = 20 the copy at 35 is 15 units away and inside the ray. An original moved to 70 is
    // 50 away and stays out of it.
    race.object("aj").transform().setPosition({0, 0, 20});
    race.frames(2);
    SpriteRenderer& nextSprite = *next.child(3)->getComponent<SpriteRenderer>();
    EXPECT_TRUE(p.animatorOn);
    // The runner must have let go of the lost board's sprite and now hold the one of the new
    // board.
    EXPECT_EQ(p.renderers.get(), &nextSprite);
    race.runGame(0.7);
    EXPECT_TRUE(nextSprite.enabled());
    EXPECT_NE(race.spawned("reveal effect"), nullptr);
    EXPECT_FALSE(race.log().contains("MissingReference")) << race.log().text();
}

INSTANTIATE_TEST_SUITE_P(Boards, LostBoard,
                         ::testing::Values(LostBoardCase{"removed", [](Race& r, GameObject& o) { r.world().remove(o); }},
                                           LostBoardCase{"out_of_the_ray", [](Race&, GameObject& o) {
                                                             o.transform().setPosition({0, 0, 70});
                                                         }}),
                         [](const auto& info) { return std::string(info.param.what); });

// Detection follows a change of tag, not each cast: ten frames on "V" give one call, the switch to
// "Untagged" a second, and the return to "V" a third, although "V" had been seen before.
TEST(SignReveal, ATagIsHandedToDetectionOnceEachTimeItComesIntoTheRay) {
    Race race;
    race.frames(10);
    EXPECT_EQ(race.log().count("Called!!"), 1);
    race.board().tag = "Untagged";
    race.frames(3);
    EXPECT_EQ(race.log().count("Called!!"), 2);
    EXPECT_EQ(race.player().wehave, "4 1 ");   // "Untagged" names no shape
    race.board().tag = "V";
    race.frames(3);
    EXPECT_EQ(race.log().count("Called!!"), 3);
}

// Either flag alone must stop the cast. It is set before any frame, and three frames are enough
// for a physics step in which the ray would otherwise have found the board.
TEST(SignReveal, TheRayIsNotCastOnARubStretchOrAfterTheFinish) {
    for (bool finished : {false, true}) {
        Race race;
        if (finished)
            race.player().over = true;
        else
            race.player().stone = true;
        race.frames(3);
        EXPECT_TRUE(race.player().we.empty()) << finished;
        EXPECT_FALSE(race.log().contains("Called!!")) << finished;
    }
}

struct DetectionCase {
    const char* tag;
    const char* expected;
    const char* reverse;
};

// Calls detection() directly, with no frame or ray involved.
TEST(Detection, ShapeTagsSetThePatternsOtherTagsKeepThem) {
    const DetectionCase cases[] = {
        {"R", "1 2 3 4 ", "2 1 4 3 "},
        {"Untagged", "1 2 3 4 ", "2 1 4 3 "},
        {"r", "4 3 2 1 ", "3 4 1 2 "},
        {"roll", "4 3 2 1 ", "3 4 1 2 "},
        {"v", "4 3 2 1 ", "3 4 1 2 "},
        {"TUR", "4 3 2 1 4 3 2 1 4 3 2 1 ", "3 4 1 2 3 4 1 2 3 3 4 1 2 "},
    };
    // One runner is shared by all rows on purpose, so their order counts: "Untagged" names no
    // shape and can expect the strings of "R" only because it comes right after it.
    Race race;
    for (const DetectionCase& c : cases) {
        race.player().detection(c.tag);
        EXPECT_EQ(race.player().wehave, c.expected) << c.tag;
        EXPECT_EQ(race.player().revshape, c.reverse) << c.tag;
    }
}

// ----------------------------------------------------------------------------------------------
// The rub gesture on stepping-stone and boat stretches

class RubStretch : public ::testing::Test {
protected:
    // The frame comes first so that start has finished before the stretch is switched on. Speed 5
    // lies above the slow-down floor of 2, which gives the tests something to lose.
    void SetUp() override {
        race.frames(1);
        race.player().stone = true;
        race.player().sF->followSpeed = 5;
    }
    Pointer& pointer() { return Pointer::of(race.world()); }
    // Moves the pointer sideways by dx from where it last was and runs one frame, so each call is
    // one stroke the runner sees. A test must press the pointer down first.
    void rub(int dx) {
        x += dx;
        pointer().move(x, 500);
        race.frames(1);
    }
    Race race;
    int x = 500;
};

// Losing more than 3 in ten frames takes at least 0.3 a frame on average. The speed ends a hair
// under 2, and the second ten frames show that it then holds exactly still.
TEST_F(RubStretch, WithoutRubbingTheRunnerSlowsToTwo) {
    race.frames(10);
    const float follow = race.player().sF->followSpeed;
    EXPECT_LT(follow, 2);
    EXPECT_GT(follow, 1.99f);
    race.frames(10);
    EXPECT_EQ(race.player().sF->followSpeed, follow);
    EXPECT_TRUE(race.log().contains("StartValue 5"));
    EXPECT_TRUE(race.log().contains("StoneMethod"));
}

// A right stroke alone only sets its flag. The left one completes the pair, which turns forward on
// and clears both flags and the timer, ready for the next pair.
TEST_F(RubStretch, ARightAndALeftRubWithinTheWindowAccelerateUpToTheCap) {
    pointer().down(x, 500);
    race.frames(1);
    rub(20);
    EXPECT_TRUE(race.player().right);
    rub(-20);
    game::running& p = race.player();
    EXPECT_TRUE(p.forward);
    EXPECT_FALSE(p.right);
    EXPECT_FALSE(p.left);
    EXPECT_FLOAT_EQ(p.timer, 0);
    EXPECT_TRUE(p.a1->getBool("speedrun"));
    EXPECT_TRUE(race.object("SpeedFx").activeSelf());
    EXPECT_TRUE(race.log().contains("IncreaseSpeed"));
    // Keep rubbing: the speed climbs by 0.3 a frame and stops at 4.5.
    p.sF->followSpeed = 3;
    for (int i = 0; i < 20; ++i) rub(i % 2 ? 20 : -20);
    EXPECT_TRUE(p.forward);
    EXPECT_NEAR(p.sF->followSpeed, 4.5f, 0.31f);
    // The last step may carry the speed past the cap, but by no more than one step of 0.3, so the
    // result lies between 4.5 and about 4.8.
    EXPECT_GE(p.sF->followSpeed, 4.5f);
}

// On boat levels the pair restores the animator's playback speed to 1 and leaves "speedrun" alone.
// From 4.9, steps of 0.3 give 5.2 and then 5.5; a third would reach 5.8 and break the upper bound,
// so the four strokes must run into a cap.
TEST_F(RubStretch, BoatLevelsCapHigherAndUsePlaybackSpeed) {
    race.manager().boat = true;
    pointer().down(x, 500);
    race.frames(1);
    game::running& p = race.player();
    p.a1->speed = 0.5f;
    rub(20);
    rub(-20);
    EXPECT_TRUE(p.forward);
    EXPECT_FLOAT_EQ(p.a1->speed, 1);
    EXPECT_FALSE(p.a1->getBool("speedrun"));
    p.sF->followSpeed = 4.9f;
    for (int i = 0; i < 4; ++i) rub(i % 2 ? 20 : -20);
    EXPECT_GE(p.sF->followSpeed, 5.2f);
    EXPECT_LT(p.sF->followSpeed, 5.6f);
}

// Once the window has run out the right flag is gone, so the later left stroke counts as the first
// of a new pair: it sets left but not forward.
TEST_F(RubStretch, ALeftRubHalfASecondAfterARightOneDoesNotCount) {
    pointer().down(x, 500);
    race.frames(1);
    rub(20);
    game::running& p = race.player();
    EXPECT_TRUE(p.right);
    race.runGame(0.5);   // held still: the window runs out
    EXPECT_FALSE(p.right);
    EXPECT_TRUE(race.log().contains("minus"));
    rub(-20);
    EXPECT_TRUE(p.left);
    EXPECT_FALSE(p.forward);
}

// The speed run is not required to stop in the frame of the lift, only to be over half a second
// later, together with its animation flag and effect.
TEST_F(RubStretch, LiftingTheFingerEndsTheWindowAndTheSpeedRun) {
    pointer().down(x, 500);
    race.frames(1);
    rub(20);
    rub(-20);
    game::running& p = race.player();
    ASSERT_TRUE(p.forward);
    pointer().up();
    race.runGame(0.5);
    EXPECT_FALSE(p.forward);
    EXPECT_FALSE(p.a1->getBool("speedrun"));
    EXPECT_FALSE(race.object("SpeedFx").activeSelf());
}

// ----------------------------------------------------------------------------------------------
// Drops and set-backs

TEST(SidewaysDrop, PullsTheRunnerAtNineUnitsPerSecondToWithinOneUnit) {
    Race race;
    race.frames(1);
    GameObject& target = race.world().createObject("landing");
    target.transform().setPosition({6, 5, 0});
    game::running& p = race.player();
    p.moveDirPos = target.self();
    p.movedirectionBool = true;
    race.runGame(0.2);
    const glm::vec3 at = race.object("aj").transform().position();
    EXPECT_NEAR(at.x, 9 * 0.2, 0.2);
    EXPECT_FLOAT_EQ(at.y, 0);   // the runner keeps its own height
    race.runGame(2);
    EXPECT_LE(glm::distance(race.object("aj").transform().position(), target.transform().position()), 5.1f);
    EXPECT_GT(race.object("aj").transform().position().x, 4.8f);
}

// Starting at 60, four frames of 0.5 give 58. Thirty frames would move it by 15 degrees, more than
// the whole range of 10, so both long runs end against a limit.
TEST(FallingLevel, TheFieldOfViewDriftsHalfADegreeAFrameBetweenFiftyAndSixty) {
    Race race;
    race.frames(1);
    game::running& p = race.player();
    Camera& camera = *race.object("cam1").getComponent<Camera>();
    p.fallinglevel = true;
    p.zoomout = true;
    race.frames(4);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 58);
    race.frames(30);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 50);
    p.zoomout = false;
    race.frames(30);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 60);
}

// Set back by more than it has run, the runner goes to the start of the track: the negative
// track position goes to the follower, which holds it at 0.
TEST(SetBack, ARunnerNearTheStartIsSetBackToTheStartOfTheTrack) {
    Race race;
    race.board().getComponent<game::respawndistanceScrpt>()->takerespawnPos = true;   // keep 0.13
    race.frames(1);
    game::running& p = race.player();
    // Taking 0.13 from 0.02 gives -0.11, a position before the start of the track.
    p.sF->setPercent(0.02);
    p.stopDraw = true;
    p.startRoutine(p.RespawnDistance());
    race.runGame(1.6);   // the set-back comes in the frame that ends its 1.6 s
    EXPECT_DOUBLE_EQ(race.manager().respawnDis, 0.13);
    EXPECT_FALSE(p.stopDraw);
    EXPECT_TRUE(p.sF->enabled());
    EXPECT_LT(p.sF->result(), 0.001);
    EXPECT_NEAR(race.object("aj").transform().position().z, 0, 0.2);
    EXPECT_FALSE(race.log().contains("MissingReference")) << race.log().text();
}

// The follower is off as soon as the routine is started, before any frame runs. The flags hold at
// 1.55 s and are cleared by 1.65 s, and the follow speed returns from 0 to 5.
TEST(SetBack, RockRespawnPutsTheRunnerBackAtTheGivenTrackPosition) {
    Race race;
    race.frames(1);
    game::running& p = race.player();
    p.stone = true;
    p.rockKill = true;
    p.sF->followSpeed = 0;
    p.startRoutine(p.RockRespawn(0.3));
    EXPECT_FALSE(p.sF->enabled());
    race.runGame(1.55);
    EXPECT_TRUE(p.rockKill);
    race.runGame(0.1);
    EXPECT_FALSE(p.rockKill);
    EXPECT_FALSE(p.stone);
    EXPECT_TRUE(p.sF->enabled());
    EXPECT_FLOAT_EQ(p.sF->followSpeed, 5);
    EXPECT_TRUE(p.a1->isTriggerSet("run"));
    // The fixture's track runs 200 units along z, so 0.3 of it is z = 60. The tolerances cover
    // what the runner covers after the set-back: at speed 5, less than half a unit in the last 0.1
    // s.
    EXPECT_NEAR(p.sF->result(), 0.3, 0.01);
    EXPECT_NEAR(race.object("aj").transform().position().z, 60, 1);
}

}  // namespace
}  // namespace glyph::test
