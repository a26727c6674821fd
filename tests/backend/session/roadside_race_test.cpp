// Whole races of the shipped levels with roadside pole boards, glass panes, a zipline and the
// bonus puzzle, played by the bot (--autoplay): each shows in the run's log, and the puzzle is
// reached from a race's menu, unwound with the finger and left back to that race.
#include <gtest/gtest.h>

#include <string>

#include "backend/session/autoplay.h"
#include "backend/session/session.h"
#include "engine/core/log.h"
#include "engine/scene/scene_loader.h"
#include "game/frontend/canvasmanager.h"

namespace glyph::test {
namespace {

const std::string kAssets = std::string(GLYPH_SOURCE_DIR) + "/assets";
constexpr double kFps = 30;

// The build index of a shipped scene file, or -1.
int indexOf(const std::string& file) {
    BuildList build(kAssets);
    for (int i = 0; i < build.sceneCount(); ++i)
        if (build.file(i).ends_with("/" + file)) return i;
    return -1;
}

RunOptions botOn(const std::string& scene, bool bonus, double miss = 0) {
    RunOptions o;
    o.headless = true;
    o.assets = kAssets;
    o.prefs = ":memory:";
    o.fps = kFps;
    o.seed = 3;
    o.scene = std::to_string(indexOf(scene));   // by its build index, as the game opens it
    o.autoplay = true;
    o.autoplayBonus = bonus;
    o.autoplayMiss = miss;
    return o;
}

// Runs until the bot has seen `races` race ends, or `limit` real seconds.
void play(GameSession& session, size_t races, double limit) {
    while (session.autoplay()->races().size() < races && session.realTime() < limit) session.frame(1.0 / kFps);
}

void expectNoHandlerFailed(const Log::Capture& log) {
    EXPECT_FALSE(log.contains("MissingReference in ")) << log.text().substr(log.text().find("MissingReference in "), 300);
    EXPECT_FALSE(log.contains("Error in "));
    EXPECT_FALSE(log.contains("autoplay: skipped"));
}

TEST(RoadsideRace, PoleBoardsAndTheZiplineShowInTheLog) {
    Log::Capture log;
    GameSession session(botOn("level1.json", false));
    play(session, 1, 400);
    ASSERT_EQ(session.autoplay()->races().size(), 1u) << log.text().substr(0, 3000);
    expectNoHandlerFailed(log);
    EXPECT_TRUE(log.contains("autoplay: pole board R"));
    EXPECT_TRUE(log.contains("pole board collected: coins 10")) << "a coin board pays 10 into the balance at once";
    EXPECT_TRUE(log.contains("pole board burst")) << "the fake board bursts";
    EXPECT_GE(log.count("setParent!!"), 3) << "the player's three segments at least";
}

// Missing every first drawing, the player comes through behind both opponents: every lane's
// pane breaks once, as its runner punches through.
TEST(RoadsideRace, AGlassPaneShattersAsItsRunnerPunchesThrough) {
    Log::Capture log;
    GameSession session(botOn("level2.json", false, 1));
    play(session, 1, 400);
    ASSERT_EQ(session.autoplay()->races().size(), 1u);
    expectNoHandlerFailed(log);
    for (const char* pane : {"pane 0", "pane 1", "pane 2"}) EXPECT_EQ(log.count(std::string("glass shattered: ") + pane), 1) << pane;
}

// The bonus puzzle: opened from a race's menu that offers it, unwound by the bot's drags, won,
// and left back to the same race, which is then raced as usual. Nothing is stored on the way.
TEST(RoadsideRace, TheBonusPuzzleIsReachedFromTheMenuAndLeadsBackToTheRace) {
    const int race = indexOf("level2.json");
    const int puzzle = indexOf("bonus_rope.json");
    ASSERT_GT(race, 0);
    ASSERT_GT(puzzle, race) << "the puzzle comes after the races in the build list";
    Log::Capture log;
    GameSession session(botOn("level2.json", true));
    play(session, 1, 500);
    ASSERT_EQ(session.autoplay()->races().size(), 1u) << log.text().substr(0, 3000);
    EXPECT_EQ(session.autoplay()->races().front().level, race);
    expectNoHandlerFailed(log);
    const size_t bonus = log.text().find("autoplay: Bonus");
    const size_t won = log.text().find("Level Completed");
    const size_t back = log.text().find("autoplay: back to the race");
    const size_t played = log.text().find("autoplay: Play");
    ASSERT_NE(bonus, std::string::npos);
    ASSERT_NE(won, std::string::npos);
    ASSERT_NE(back, std::string::npos);
    EXPECT_LT(bonus, won);
    EXPECT_LT(won, back);
    EXPECT_LT(back, played);
    EXPECT_EQ(log.count("autoplay: Bonus"), 1) << "once from this race";
    EXPECT_EQ(log.count("Cubes"), 4) << "every freed wrap's marker burst";
}

}  // namespace
}  // namespace glyph::test
