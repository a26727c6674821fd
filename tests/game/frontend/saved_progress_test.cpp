// The stored progress: fixed keys, types and defaults, and what a launch finds after a run.
#include <gtest/gtest.h>

#include "frontend_helpers.h"
#include "game/frontend/canvasmanager.h"
#include "game/frontend/saved_progress.h"

namespace glyph::game {
namespace {

using namespace fixture;

TEST(SavedProgress, FreshStoreReadsEveryDefault) {
    auto store = PrefsStore::open(":memory:");
    EXPECT_EQ(progress::levelNo(*store), 1);
    EXPECT_EQ(progress::coins(*store), 0);
    EXPECT_EQ(progress::playerName(*store), "You");
    // With no choice stored the two readers differ: one answers -1, so a caller can tell that
    // nothing was chosen, the other 0, which already works as an index.
    EXPECT_EQ(progress::chosenCharOrNone(*store), -1);
    EXPECT_EQ(progress::chosenCharOrFirst(*store), 0);
    EXPECT_EQ(progress::unlockChar(*store), 0);
    EXPECT_FALSE(progress::owned(*store, "Ninja"));
    EXPECT_TRUE(store->entries().empty()) << "reading writes nothing";
}

// An installed copy's progress lives under these exact keys and types.
TEST(SavedProgress, WritesUnderTheFixedKeys) {
    auto store = PrefsStore::open(":memory:");
    progress::setLevelNo(*store, 4);
    progress::setCoins(*store, 126);
    // The trailing space is deliberate: the name must come back untrimmed.
    progress::setPlayerName(*store, "Zed ");
    progress::setChosenChar(*store, 3);
    progress::setUnlockChar(*store, 2);
    progress::setOwned(*store, "Ninja");
    // The fallback -99 is neither a value written above nor a default, so a missing or misspelt
    // key fails here instead of passing by luck.
    EXPECT_EQ(store->getInt("LevelNo", -99), 4);
    EXPECT_EQ(store->getInt("coins", -99), 126);
    EXPECT_EQ(store->getString("name", "?"), "Zed ");
    EXPECT_EQ(store->getInt("char", -99), 3);
    EXPECT_EQ(store->getInt("unlockchar", -99), 2);
    EXPECT_EQ(store->getInt("Ninja", -99), 1);
    EXPECT_TRUE(progress::owned(*store, "Ninja"));
    EXPECT_FALSE(progress::owned(*store, "ninja")) << "ownership keys are names letter for letter";
    EXPECT_EQ(store->getInt("LevelOrder", -99), 2) << "a level number says which numbering it uses";
    // Six setters leave seven entries, because setLevelNo also writes "LevelOrder"; a stray extra
    // key would break the count.
    EXPECT_EQ(store->entries().size(), 7u);
}

// Only the value 1 means owned.
TEST(SavedProgress, OwnershipIsExactlyOne) {
    auto store = PrefsStore::open(":memory:");
    // 2 and -1 would pass a plain nonzero test, so they pin the comparison to 1.
    for (int value : {0, 2, -1}) {
        store->setInt("Robot", value);
        EXPECT_FALSE(progress::owned(*store, "Robot")) << value;
    }
    store->setInt("Robot", 1);
    EXPECT_TRUE(progress::owned(*store, "Robot"));
}

// Win levels 1 and 2 in one run, quit in level 3: the next launch opens level 2 with the coins.
TEST(SavedProgress, NextLaunchContinuesFromTheLastWonLevel) {
    // The switches are static and outlive a session, and this test has no fixture to reset them.
    resetSwitches();
    TempStore store;
    {
        GameSession session(fixtureOptions("1", store.path()));
        runFrames(session, 1);
        callOn(session.world(), "UI", "canvasmanager", "NextLevel");
        // The load happens at the end of a frame; the second frame runs the new level.
        runFrames(session, 2);
        ASSERT_EQ(session.world().sceneIndex(), 2);
        callOn(session.world(), "UI", "canvasmanager", "NextLevel");
        runFrames(session, 2);
        ASSERT_EQ(session.world().sceneIndex(), 3);
        // Playing level 3 without winning it must leave the stored number at 2.
        runSeconds(session, 1);
    }
    GameSession next(fixtureOptions("0", store.path()));
    // Just past the loader's three-second wait.
    runSeconds(next, 3.1);
    EXPECT_EQ(next.world().sceneIndex(), 2);
    runFrames(next, 1);
    EXPECT_EQ(componentAt<canvasmanager>(next.world(), "UI").coins, 52);
}

}  // namespace
}  // namespace glyph::game
