// The loader scene: the stored level opens three seconds after launch.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "engine/core/log.h"
#include "engine/ui/ui.h"
#include "frontend_helpers.h"
#include "game/frontend/canvasmanager.h"
#include "game/frontend/level_loader.h"
#include "game/frontend/saved_progress.h"

namespace glyph::game {
namespace {

using namespace fixture;

class LevelLoader : public ::testing::Test {
protected:
    void SetUp() override { resetSwitches(); }
};

TEST_F(LevelLoader, FirstLaunchOpensLevelOneAfterThreeSeconds) {
    GameSession session(fixtureOptions("0"));
    EXPECT_EQ(componentAt<levelloader>(session.world(), "Loader").levelNo, 1);
    runSeconds(session, 2.95);
    EXPECT_EQ(session.world().sceneIndex(), 0) << "the splash stays for its three seconds";
    runSeconds(session, 0.1);
    ASSERT_EQ(session.world().sceneIndex(), 1);
    runFrames(session, 1);
    EXPECT_EQ(componentAt<Text>(session.world(), "UI/levelNoText").text, "RACE 1");
}

// The delay is game time: a slowed game keeps the splash longer.
TEST_F(LevelLoader, SplashWaitsInGameTime) {
    GameSession session(fixtureOptions("0"));
    session.world().setTimeScale(0.5f);
    runSeconds(session, 5.9);
    EXPECT_EQ(session.world().sceneIndex(), 0);
    runSeconds(session, 0.2);
    EXPECT_EQ(session.world().sceneIndex(), 1);
}

TEST_F(LevelLoader, OpensTheStoredLevel) {
    for (int stored : {2, 5, 6}) {
        SCOPED_TRACE(stored);
        TempStore store;
        progress::setLevelNo(*PrefsStore::open(store.path()), stored);
        GameSession session(fixtureOptions("0", store.path()));
        runSeconds(session, 3.1);
        EXPECT_EQ(session.world().sceneIndex(), stored);
        EXPECT_EQ(componentAt<canvasmanager>(session.world(), "UI").levelNo, stored);
    }
}

// A damaged store must not keep the player on the splash: a number that names no level opens
// level 1, with a line that says why.
TEST_F(LevelLoader, AStoredNumberThatIsNoLevelOpensLevelOne) {
    for (int stored : {0, -4, 7, 1000}) {
        SCOPED_TRACE(stored);
        TempStore store;
        progress::setLevelNo(*PrefsStore::open(store.path()), stored);
        GameSession session(fixtureOptions("0", store.path()));
        Log::Capture log;
        runSeconds(session, 3.1);
        EXPECT_EQ(session.world().sceneIndex(), 1);
        EXPECT_TRUE(log.contains("stored level " + std::to_string(stored) + " is not in the build")) << log.text();
    }
}

// A store from before the tutorial race counts the races from 1 without it: its "LevelNo" moves up
// one place past the tutorial's index, once, and is marked so that it never moves again. A new
// player's store, and any store written since, open what they hold.
TEST_F(LevelLoader, ALevelStoredBeforeTheTutorialMovesPastIt) {
    struct Case {
        std::optional<int> stored;
        bool marked;      // written by a build with the tutorial
        int opens;
    };
    const Case cases[] = {{std::nullopt, false, 1}, {1, false, 2}, {3, false, 4}, {3, true, 3}, {1, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.stored ? std::to_string(*c.stored) : "none") << (c.marked ? " marked" : ""));
        TempStore store;
        {
            auto prefs = PrefsStore::open(store.path());
            if (c.marked) progress::setLevelNo(*prefs, *c.stored);
            else if (c.stored) prefs->setInt(progress::kLevelNoKey, *c.stored);
        }
        const std::string loader = (store.dir() / "loader.json").string();
        std::ofstream(loader) << R"({ "objects": [ { "name": "Loader", "components": [ { "type": "levelloader", "tutorialLevel": 1 } ] } ] })";
        for (int launch = 0; launch < 2; ++launch) {
            GameSession session(fixtureOptions(loader, store.path()));
            runSeconds(session, 3.1);
            EXPECT_EQ(session.world().sceneIndex(), c.opens) << "launch " << launch;
        }
        auto prefs = PrefsStore::open(store.path());
        EXPECT_EQ(prefs->hasKey(progress::kLevelOrderKey), c.stored.has_value());
    }
}

}  // namespace
}  // namespace glyph::game
