// The race manager: the stored character choice, start-up, rating pop-ups, the wrong marker and
// the end glides with their panels.
#include <glm/geometric.hpp>

#include <fstream>

#include "engine/audio/audio_source.h"
#include "game/opponents/standings.h"
#include "game/race/camera_follow.h"
#include "game/race/model_script.h"
#include "tests/game/race/race_fixture.h"

namespace glyph::test {
namespace {

using game::GameManager;

// Gives the name of the first direct child that carries a ModelScript, or an empty string if the
// runner wears no model. The tests use that empty result to detect an undressed opponent.
std::string modelOf(GameObject& runner) {
    for (GameObject* child : runner.children())
        if (child->getComponent<game::ModelScript>()) return child->name();
    return "";
}

// A quaternion and its negative describe the same rotation, hence the absolute value. A dot
// product above 0.9999 allows a difference of about 1.6 degrees.
bool nearlyEqual(const glm::quat& a, const glm::quat& b) { return std::abs(glm::dot(a, b)) > 0.9999f; }

// ----------------------------------------------------------------------------------------------
// The stored character choice

struct CharCase {
    // Empty means that nothing was stored, which is a different case from a stored 0.
    std::optional<int> stored;
    const char* playerWears;
    const char* noOpponentWears;   // "" when any opponent model may be worn
    size_t opponentModelsLeft;     // after the manager and both opponents took theirs
};

class StoredCharacter : public ::testing::TestWithParam<CharCase> {};

// The manager removes the opponent model at the stored index, then each opponent takes one from
// what remains. With 2 stored, the player wears char2, ai2 is removed, the opponents take the
// other two and the list ends at 0.
TEST_P(StoredCharacter, DressesThePlayerAndKeepsItOffTheOpponents) {
    const CharCase& c = GetParam();
    Race race(c.stored);
    race.frames(1);
    EXPECT_EQ(modelOf(race.object("aj")), c.playerWears);
    const std::string first = modelOf(race.object("aj (1)"));
    const std::string second = modelOf(race.object("aj (2)"));
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(second.empty());
    EXPECT_NE(first, second);
    if (*c.noOpponentWears) {
        EXPECT_NE(first, c.noOpponentWears);
        EXPECT_NE(second, c.noOpponentWears);
    }
    EXPECT_EQ(race.manager().aIPrefabs.size(), c.opponentModelsLeft);
    // A stored index outside the lists has to fall back without logging an error.
    EXPECT_FALSE(race.log().contains("Error")) << race.log().text();
}

INSTANTIATE_TEST_SUITE_P(
    Choices, StoredCharacter,
    ::testing::Values(
        // No choice stored: the player wears the default model, yet the manager reads 0 and the
        // first opponent model is still taken out.
        CharCase{std::nullopt, "normal", "ai0", 0},
        CharCase{2, "char2", "ai2", 0},
        CharCase{0, "char0", "ai0", 0},
        // A damaged store: no index of the lists. The player wears the default and no opponent
        // model is removed, so one of the three is left over.
        CharCase{7, "normal", "", 1},
        CharCase{-1, "normal", "", 1},
        CharCase{-5, "normal", "", 1}));

// ----------------------------------------------------------------------------------------------
// Start

TEST(RaceManagerStart, FindsThePlayerCameraAndCrownAndHidesWhatWaits) {
    Race race;
    race.world().setTimeScale(3);   // a scale left over from the previous level
    race.frames(1);
    EXPECT_FLOAT_EQ(race.world().timeScale(), 1);
    GameManager& gm = race.manager();
    EXPECT_EQ(GameManager::Instance.get(), &gm);
    // None of these references is set by the test; the manager's start has to find them in the
    // scene.
    EXPECT_EQ(gm.playerPos.get(), &race.object("aj"));
    EXPECT_EQ(gm.cameraPos.get(), &race.object("cam1"));
    ASSERT_TRUE(gm.KingScript);
    EXPECT_FALSE(race.object("Crown").activeSelf());
    EXPECT_FALSE(race.object("Pop").activeSelf());
    ASSERT_TRUE(gm.glassSound);
    EXPECT_EQ(&gm.glassSound->gameObject(), &race.object("Manager"));
    // The sound is found on the manager's own object and stays disabled until something needs it.
    EXPECT_FALSE(gm.glassSound->enabled());
}

// No frame runs after the second component is added, so this covers what happens as it is created:
// Instance must keep pointing at the first manager.
TEST(RaceManagerStart, ASecondManagerLeavesTheFirstRegistered) {
    Race race;
    GameManager& first = race.manager();
    GameObject& extra = race.world().createObject("Second manager");
    extra.addComponent<GameManager>();
    EXPECT_EQ(GameManager::Instance.get(), &first);
}

// ----------------------------------------------------------------------------------------------
// Rating pop-ups

struct RatingCase {
    // Distances from 13 up rate as perfect, from 10 up to 13 as great, and below 10 as good. Both
    // limits belong to the higher rating.
    float distance;
    const char* popUp;
    // The template the pop-up is copied from; its rotation is what the pop-up has to keep.
    const char* templateName;
};

class Rating : public ::testing::TestWithParam<RatingCase> {};

// nameMethod does two things at once: it renames the board to "passed", which blocks a second
// rating, and spawns one pop-up at the given point with its template's rotation.
TEST_P(Rating, TheDistanceChoosesThePopUpWhichLeavesAfterOneAndAHalfSeconds) {
    const RatingCase& c = GetParam();
    Race race;
    const glm::vec3 at{1, 2, 3};
    race.manager().nameMethod(c.distance, at, race.boardCollider());
    EXPECT_EQ(race.board().name(), "passed");

    GameObject* popUp = race.spawned(c.popUp);
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->transform().position(), at);
    const GameObject* model = race.world().templateRoot(c.templateName);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(nearlyEqual(popUp->transform().rotation(), model->transform().rotation()));
    // Exactly one rating may appear, so the other two names must be absent.
    for (const char* other : {"pop perfect", "pop great", "pop good"}) {
        if (std::string(other) == c.popUp) continue;
        EXPECT_EQ(race.spawned(other), nullptr) << other;
    }

    // The checks at 1.4 and 1.6 seconds enclose the lifetime of 1.5 without depending on the exact
    // frame of removal.
    race.runGame(1.4);
    EXPECT_NE(race.spawned(c.popUp), nullptr);
    race.runGame(0.2);
    EXPECT_EQ(race.spawned(c.popUp), nullptr);
}

// 13 with 12.99 and 10 with 9.99 stand on either side of the two limits, so turning an inclusive
// comparison into an exclusive one fails here.
INSTANTIATE_TEST_SUITE_P(Distances, Rating,
                         ::testing::Values(RatingCase{20, "pop perfect", "fx/pop0"},
                                           RatingCase{13, "pop perfect", "fx/pop0"},
                                           RatingCase{12.99f, "pop great", "fx/pop1"},
                                           RatingCase{10, "pop great", "fx/pop1"},
                                           RatingCase{9.99f, "pop good", "fx/pop2"},
                                           RatingCase{0, "pop good", "fx/pop2"}));

// The first call rates 5 as good and renames the board. The second would rate 20 as perfect, but
// the name "passed" turns it away.
TEST(RatingOnce, ABoardAlreadyNamedPassedGetsNoSecondPopUp) {
    Race race;
    GameManager& gm = race.manager();
    gm.nameMethod(5, {0, 0, 0}, race.boardCollider());
    gm.nameMethod(20, {0, 0, 0}, race.boardCollider());
    EXPECT_NE(race.spawned("pop good"), nullptr);
    EXPECT_EQ(race.spawned("pop perfect"), nullptr);
}

// The marker stands 1.25 above the given point and 0.5 nearer along z: (2, 0, 12) becomes (2,
// 1.25, 11.5). It borrows the rotation of fx/pop2 and lasts the same 1.5 seconds as a rating.
TEST(WrongMarker, SitsAboveAndInFrontOfTheBoardTurnedLikeTheThirdPopUpAndLeaves) {
    Race race;
    race.manager().WrongMethod({2, 0, 12});
    GameObject* marker = race.spawned("wrong marker");
    ASSERT_NE(marker, nullptr);
    const glm::vec3 at = marker->transform().position();
    EXPECT_FLOAT_EQ(at.x, 2);
    EXPECT_FLOAT_EQ(at.y, 1.25f);
    EXPECT_FLOAT_EQ(at.z, 11.5f);
    EXPECT_TRUE(nearlyEqual(marker->transform().rotation(), race.world().templateRoot("fx/pop2")->transform().rotation()));
    race.runGame(1.4);
    EXPECT_NE(race.spawned("wrong marker"), nullptr);
    race.runGame(0.2);
    EXPECT_EQ(race.spawned("wrong marker"), nullptr);
}

// ----------------------------------------------------------------------------------------------
// End glides

// The race manager moves the main camera alone: the follow behaviour is switched off.
void endRace(Race& race, bool lost, float timeScale) {
    // The order matters: the manager's start resets the time scale to 1, so a frame has to pass
    // before the wanted scale is set, or it would be lost.
    race.frames(1);
    race.object("cam1").getComponent<game::CameraFollow>()->setEnabled(false);
    race.manager().gameEnd = true;
    // loose selects the ending: the LoseView glide and Lose panel when true, the WinView glide and
    // Win panel when false.
    race.manager().loose = lost;
    race.world().setTimeScale(timeScale);
}

struct GlideCase {
    bool lost;
    float timeScale;
    const char* viewpoint;
    // The glide speed multiplied by the time scale. Winning moves 10 units per game second, 10 x
    // 0.2 = 2.0; losing moves 6, 6 x 0.3 = 1.8.
    float unitsPerRealSecond;
};

class EndGlide : public ::testing::TestWithParam<GlideCase> {};

// Progress is measured as the drop in distance to the viewpoint, so a glide towards the wrong
// viewpoint fails as well as one at the wrong speed.
TEST_P(EndGlide, MovesInGameTimeAndFacesThePlayer) {
    const GlideCase& c = GetParam();
    Race race;
    endRace(race, c.lost, c.timeScale);
    Transform& cam = race.object("cam1").transform();
    const glm::vec3 target = race.object(c.viewpoint).transform().position();
    const float before = glm::distance(cam.position(), target);
    race.frames(60);   // one real second
    EXPECT_NEAR(before - glm::distance(cam.position(), target), c.unitsPerRealSecond, 0.02f);
    // The glide itself must leave the time scale as it was set.
    EXPECT_FLOAT_EQ(race.world().timeScale(), c.timeScale);
    const glm::vec3 toPlayer = glm::normalize(race.object("aj").transform().position() - cam.position());
    // Both vectors have unit length, so this holds the camera's aim to within about 0.8 degrees of
    // the runner.
    EXPECT_GT(glm::dot(cam.forward(), toPlayer), 0.9999f);
    EXPECT_TRUE(race.log().contains("MoveCamera"));
}

INSTANTIATE_TEST_SUITE_P(Viewpoints, EndGlide,
                         ::testing::Values(GlideCase{false, 0.2f, "WinView", 2.0f},
                                           GlideCase{true, 0.3f, "LoseView", 1.8f}));

// The scale is still 1 at 0.45 seconds and has dropped to 0.2 by 0.55, which places the change at
// half a second after the race ends.
TEST(EndGlide, AWonEndingFallsIntoSlowMotionHalfASecondLater) {
    Race race;
    endRace(race, false, 1);
    race.runGame(0.45);
    EXPECT_FLOAT_EQ(race.world().timeScale(), 1);
    race.runGame(0.1);
    EXPECT_FLOAT_EQ(race.world().timeScale(), 0.2f);
}

TEST(EndPanels, TheWinPanelAndCoinEffectAreShownOnceOnly) {
    Race race;
    endRace(race, false, 1);
    // Both are hidden first, so that finding them active later proves the manager showed them.
    race.object("Canvas/Win").setActive(false);
    race.object("Canvas/CoinFx").setActive(false);
    // Placed on the viewpoint, the camera has no glide left and the arrival step runs at once.
    race.object("cam1").transform().setPosition(race.object("WinView").transform().position());
    race.frames(2);
    GameManager& gm = race.manager();
    // stop records the arrival and changetime that the win panel has been shown. The rest of the
    // test checks that arriving does not show the panel again while the camera stays put.
    EXPECT_TRUE(gm.stop);
    EXPECT_TRUE(gm.changetime);
    EXPECT_TRUE(race.object("Canvas/Win").activeSelf());
    EXPECT_TRUE(race.object("Canvas/CoinFx").activeSelf());

    // Closed again: the camera stays at the viewpoint, but the panel does not come back.
    race.object("Canvas/Win").setActive(false);
    race.object("Canvas/CoinFx").setActive(false);
    race.frames(30);
    EXPECT_FALSE(race.object("Canvas/Win").activeSelf());
    EXPECT_FALSE(race.object("Canvas/CoinFx").activeSelf());
    EXPECT_FALSE(race.object("Canvas/Lose").activeSelf());
}

TEST(EndPanels, OnceTheWinPanelShowsEachFrameStartsAtPointSeven) {
    Race race;
    race.frames(1);
    // Set by hand without gameEnd, which keeps the 0.7 apart from the drop to 0.2 that a won
    // ending schedules.
    race.manager().changetime = true;   // the win panel is shown; no SlowMo is pending
    race.world().setTimeScale(1);
    race.frames(1);
    // The scale of 1 written just before the frame is overwritten, so a change from outside
    // doesn't last while changetime is set.
    EXPECT_FLOAT_EQ(race.world().timeScale(), 0.7f);
}

TEST(EndPanels, ALostRaceShowsTheLosePanelWithoutSlowMotion) {
    Race race;
    endRace(race, true, 0.3f);
    race.object("cam1").transform().setPosition(race.object("LoseView").transform().position());
    // Two real seconds at a scale of 0.3 are 0.6 game seconds, longer than the half second after
    // which a won race slows down. The scale staying at 0.3 therefore shows that losing schedules
    // no such change.
    race.frames(120);
    GameManager& gm = race.manager();
    EXPECT_TRUE(gm.stop);
    EXPECT_FALSE(gm.changetime);
    EXPECT_TRUE(race.object("Canvas/Lose").activeSelf());
    EXPECT_FALSE(race.object("Canvas/Win").activeSelf());
    EXPECT_FLOAT_EQ(race.world().timeScale(), 0.3f);
}

TEST(EndPanels, NothingMovesBeforeTheRaceEnds) {
    Race race;
    race.frames(1);
    // With the follow behaviour off, any camera movement could only come from the manager's glide.
    race.object("cam1").getComponent<game::CameraFollow>()->setEnabled(false);
    const glm::vec3 before = race.object("cam1").transform().position();
    race.frames(30);
    EXPECT_EQ(race.object("cam1").transform().position(), before);
    EXPECT_FALSE(race.log().contains("MoveCamera"));
}

// A level without a race manager: the runner's handlers that reach it fail, and the line names
// the missing reference as a designer can look for it.
TEST(RaceManagerMissing, TheLogNamesTheInstanceThatIsEmpty) {
    std::ifstream in(kRaceScene);
    // The last two arguments make malformed text throw and let the parser skip comments in the
    // scene file.
    Json scene = Json::parse(in, nullptr, true, true);
    auto& objects = scene["objects"];
    for (auto it = objects.begin(); it != objects.end(); ++it)
        if ((*it)["name"] == "Manager") {
            // Erasing invalidates the iterator, so the loop must end here and not go on to its
            // increment.
            objects.erase(it);
            break;
        }
    // mkstemps writes the chosen name into this buffer, so it has to be a modifiable array. The 5
    // is the length of the ".json" ending, which stays in place after the X's.
    char name[] = "/tmp/glyph-no-manager-XXXXXX.json";
    // Only the unique name is needed; the descriptor is closed because the stream below opens the
    // file again by name.
    close(mkstemps(name, 5));
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the race loads it.
    std::ofstream(name) << scene.dump();
    {
        // The inner block destroys the race before its scene file is deleted.
        Race race(std::nullopt, name);
        race.frames(3);
        EXPECT_TRUE(race.log().contains("GameManager.Instance is empty")) << race.log().text();
        // The general wording must not appear either: a message that doesn't say which reference
        // is empty would leave the designer searching.
        EXPECT_FALSE(race.log().contains("a reference is empty")) << race.log().text();
    }
    std::remove(name);
}

}  // namespace
}  // namespace glyph::test
