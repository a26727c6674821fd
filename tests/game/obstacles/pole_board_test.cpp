// Roadside pole boards beside the race fixture's track: the 15-unit reading range, the length gate
// without tolerance, coin and fake boards, several boards at once, the race manager's flag while
// boards stand, the effect's sound, and the coins shown at once but stored only later.
#include <string>
#include <vector>

#include "engine/anim/animator_component.h"
#include "engine/audio/audio_source.h"
#include "engine/input/pointer.h"
#include "engine/scene/scene_loader.h"
#include "game/frontend/canvasmanager.h"
#include "game/gesture/direction.h"
#include "game/opponents/pole_board.h"
#include "tests/game/race/race_fixture.h"

namespace glyph::test {
namespace {

// A pole board (coin or fake) made from the fixture's templates, `distance` units straight ahead
// of "aj", with its tag (its shape) set before it is created.
GameObject& placeBoard(Race& race, float distance, bool fake = false, const std::string& tag = "R") {
    World& world = race.world();
    auto& build = dynamic_cast<BuildList&>(*world.sceneSource());
    const GameObject& look = build.loader().loadTemplate(world, fake ? "roadside/fake_pole" : "roadside/pole");
    GameObject& board = world.copyDetached(look);
    board.tag = tag;
    board.transform().setPosition(race.object("aj").transform().position() + glm::vec3(0, 0, distance));
    world.adopt({&board});
    return board;
}

game::playercheck& check(GameObject& board) { return *board.getComponent<game::playercheck>(); }
int coins(Race&) { return game::canvasmanager::Instance->coins; }

// The player finishes `stroke` in the next frame: the recogniser holds it, the finger comes up.
void finishStroke(Race& race, const std::string& stroke) {
    Pointer& pointer = Pointer::of(race.world());
    pointer.down(500, 500);
    race.frames(1);
    game::direction::instance->dir = stroke;
    pointer.up();
    race.frames(1);
}

// A live reference reads as empty once the removal has taken effect.
bool gone(const Ref<GameObject>& board) { return !board || board->removalPending(); }

TEST(PoleBoard, AStrokeCountsOnlyWithinFifteenUnits) {
    struct Case { float distance; bool collected; };
    for (const Case& c : {Case{14.9f, true}, Case{15.0f, true}, Case{15.1f, false}}) {
        SCOPED_TRACE(c.distance);
        Race race;
        race.frames(2);
        GameObject& board = placeBoard(race, c.distance);
        race.frames(1);
        const int before = coins(race);
        finishStroke(race, "1 2 3 4 ");
        EXPECT_EQ(coins(race) - before, c.collected ? 10 : 0);
        EXPECT_EQ(check(board).enabled(), !c.collected);
        // Within range the face and the symbol show; beyond it the board stays blank.
        EXPECT_EQ(board.find("face")->getComponent<MeshRenderer>()->enabled(), c.distance <= 15);
    }
}

// Pattern "1 2 3 4 " and its reverse "2 1 4 3 ", both 8 characters: the stroke must contain one and
// be shorter than twice its length, with no tolerance.
TEST(PoleBoard, TheLengthGateHasNoTolerance) {
    struct Case { const char* stroke; bool collected; };
    for (const Case& c : {Case{"3 1 2 3 4 ", true}, Case{"2 1 4 3 ", true}, Case{"1 2 3 4 1 2 3 ", true},
                          Case{"1 2 3 4 1 2 3 4 ", false}, Case{"", false}, Case{"1 2 3 ", false},
                          Case{"4 1 ", false}}) {
        SCOPED_TRACE(std::string("\"") + c.stroke + "\"");
        Race race;
        race.frames(2);
        GameObject& board = placeBoard(race, 8);
        race.frames(1);
        finishStroke(race, c.stroke);
        EXPECT_EQ(coins(race), c.collected ? 10 : 0);
        EXPECT_EQ(check(board).c, game::playercheck::kNoStroke);
    }
}

TEST(PoleBoard, ACoinBoardPaysTenLightsUpAndGoesLater) {
    Race race;
    race.frames(2);
    GameObject& board = placeBoard(race, 10);
    race.frames(1);
    EXPECT_TRUE(race.manager().polepresent);
    finishStroke(race, "1 2 3 4 ");
    EXPECT_EQ(coins(race), 10);
    EXPECT_EQ(race.log().count("1 2 3 4  name "), 1);
    const MeshRenderer& face = *board.find("face")->getComponent<MeshRenderer>();
    for (size_t m = 0; m < 5; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(face.materials[m].color, (Color{0, 1, 0, 1}));
        EXPECT_EQ(face.materials[m].emission, (m == 0 || m == 2) ? (Color{1, 1, 1, 1}) : (Color{1, 0, 0, 1}));
    }
    EXPECT_TRUE(board.getComponent<Animator>()->enabled());
    EXPECT_EQ(board.find("symbol")->getComponent<SpriteRenderer>(), nullptr) << "the symbol goes at once";
    EXPECT_FALSE(race.manager().polepresent) << "the last board standing was collected";
    GameObject* burst = race.spawned("pole effect");
    ASSERT_NE(burst, nullptr);
    EXPECT_NEAR(burst->transform().position().y - board.transform().position().y, 1.6f, 1e-4f);
    const Ref<GameObject> live = board.self();
    race.runGame(1.4);
    EXPECT_FALSE(gone(live));
    race.runGame(0.2);
    EXPECT_TRUE(gone(live));
    EXPECT_EQ(race.spawned("pole effect"), nullptr);
    // A second release in range pays nothing more.
    finishStroke(race, "1 2 3 4 ");
    EXPECT_EQ(coins(race), 10);
    EXPECT_FALSE(race.manager().polepresent);
}

TEST(PoleBoard, AFakeBoardBurstsForNothingAndKeepsTheFlag) {
    Race race;
    race.frames(2);
    GameObject& board = placeBoard(race, 18, true);
    race.frames(1);
    // Beyond reading range it already shakes, its shape and skull still hidden.
    EXPECT_TRUE(board.getComponent<Animator>()->enabled());
    EXPECT_FALSE(board.find("symbol")->getComponent<SpriteRenderer>()->enabled());
    EXPECT_FALSE(board.find("skull")->getComponent<SpriteRenderer>()->enabled());
    board.transform().setPosition(board.transform().position() - glm::vec3(0, 0, 10));
    race.frames(1);
    EXPECT_TRUE(board.find("skull")->getComponent<SpriteRenderer>()->enabled());
    const glm::vec3 skull = board.find("skull")->transform().position();
    const Ref<GameObject> live = board.self();
    finishStroke(race, "2 1 4 3 ");
    EXPECT_EQ(coins(race), 0);
    EXPECT_TRUE(gone(live));
    GameObject* burst = race.spawned("pole effect");
    ASSERT_NE(burst, nullptr);
    EXPECT_NEAR(glm::distance(burst->transform().position(), skull), 0, 1e-4f);
    EXPECT_TRUE(race.manager().polepresent) << "a fake board leaves the flag as it was";
}

TEST(PoleBoard, OneStrokeCollectsEveryBoardInRangeAndTheFlagFollowsTheLastOne) {
    Race race;
    race.frames(2);
    GameObject& a = placeBoard(race, 9);
    GameObject& b = placeBoard(race, 12);
    GameObject& far = placeBoard(race, 40, false, "V");
    race.frames(1);
    finishStroke(race, "1 2 3 4 ");
    EXPECT_EQ(coins(race), 20);
    EXPECT_FALSE(check(a).enabled());
    EXPECT_FALSE(check(b).enabled());
    race.frames(1);
    EXPECT_TRUE(race.manager().polepresent) << "a board still stands, however far";
    far.transform().setPosition(race.object("aj").transform().position() + glm::vec3(0, 0, 5));
    race.frames(1);
    finishStroke(race, "4 1 ");
    EXPECT_EQ(coins(race), 30);
    race.frames(3);
    EXPECT_FALSE(race.manager().polepresent);
}

TEST(PoleBoard, StopWrongMethodAndUnknownShapesKeepTheFlagSet) {
    Race race;
    race.frames(2);
    GameObject& keeper = placeBoard(race, 8);
    check(keeper).stopWrongMethod = true;
    finishStroke(race, "1 2 3 4 ");
    EXPECT_EQ(coins(race), 10);
    EXPECT_TRUE(race.manager().polepresent);

    GameObject& nameless = placeBoard(race, 8, false, "no such shape");
    race.manager().polepresent = false;
    for (const char* stroke : {"1 2 3 4 ", "shdfsdufuisd", "4 1 "}) finishStroke(race, stroke);
    EXPECT_EQ(coins(race), 10);
    EXPECT_TRUE(check(nameless).enabled());
    EXPECT_TRUE(race.manager().polepresent);
}

// A tap comes down and up within one frame: it has no stroke of its own, so the last stroke
// (still held by the recogniser) is not read a second time.
TEST(PoleBoard, ATapDoesNotReplayTheLastStroke) {
    Race race;
    race.frames(2);
    placeBoard(race, 8);
    race.frames(1);
    game::direction::instance->dir = "1 2 3 4 ";
    Pointer& pointer = Pointer::of(race.world());
    pointer.down(10, 10);
    pointer.up();
    race.frames(1);
    EXPECT_EQ(coins(race), 0);
}

TEST(PoleBoard, WithEffectsSwitchedOffTheBurstIsSilent) {
    for (bool off : {false, true}) {
        SCOPED_TRACE(off);
        game::canvasmanager::sfx = off;
        Race race;
        race.frames(2);
        placeBoard(race, 8);
        finishStroke(race, "1 2 3 4 ");
        GameObject* burst = race.spawned("pole effect");
        ASSERT_NE(burst, nullptr);
        EXPECT_EQ(burst->getComponent<AudioSource>()->enabled(), !off);
        game::canvasmanager::sfx = false;
    }
}

// The coins show in the balance (and the HUD's counter) at once; the store keeps its old balance
// until the level is left through Next, which stores them with the win's 26.
TEST(PoleBoard, CoinsShowAtOnceAndAreStoredOnlyByNext) {
    Race race;
    race.frames(2);
    PrefsStore& prefs = race.world().service<PrefsStore>();
    prefs.setInt("coins", 5);
    game::canvasmanager::Instance->coins = 5;
    placeBoard(race, 8);
    finishStroke(race, "1 2 3 4 ");
    race.frames(1);
    EXPECT_EQ(coins(race), 15);
    EXPECT_EQ(game::canvasmanager::Instance->cointext->text, "15");
    EXPECT_EQ(prefs.getInt("coins", 0), 5);
    game::canvasmanager::sound = true;   // the fixture has no music player
    game::canvasmanager::Instance->NextLevel();
    game::canvasmanager::sound = false;
    EXPECT_EQ(prefs.getInt("coins", 0), 41);
}

TEST(PoleBoard, TheBalanceNeverWrapsRound) {
    EXPECT_EQ(game::addCoinsHeld(5, 10), 15);
    EXPECT_EQ(game::addCoinsHeld(INT_MAX - 3, 10), INT_MAX);
    EXPECT_EQ(game::addCoinsHeld(INT_MIN + 3, -10), INT_MIN);
}

}  // namespace
}  // namespace glyph::test
