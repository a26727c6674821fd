// The front end of a level: what a level shows as it opens, the moves between levels with the
// progress stored on the way, adverts, names, the timed panels and the privacy page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <memory>

#include "engine/audio/audio_source.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/ui.h"
#include "frontend_helpers.h"
#include "game/frontend/canvasmanager.h"
#include "game/frontend/saved_progress.h"
#include "game/frontend/settings.h"
#include "game/props/ballmanager.h"
#include "game/race/game_manager.h"

namespace glyph::game {
namespace {

using namespace fixture;

class FrontEnd : public ::testing::Test {
protected:
    void SetUp() override { resetSwitches(); }
    void TearDown() override {
        resetSwitches();
        EXPECT_FALSE(log_.contains("in canvasmanager.")) << "the front end failed a handler:\n" << log_.text();
    }

    // Opens a level (build index or scene file) and runs its first frame, so every start ran.
    GameSession& open(const std::string& scene, const std::string& prefs = ":memory:", std::uint32_t seed = 1) {
        RunOptions options = fixtureOptions(scene, prefs);
        options.seed = seed;
        session_.reset();   // one game at a time: its singletons belong to it
        session_ = std::make_unique<GameSession>(options);
        runFrames(*session_, 1);
        return *session_;
    }
    World& world() { return session_->world(); }
    canvasmanager& ui() { return componentAt<canvasmanager>(world(), "UI"); }
    bool shown(const std::string& path) { return objectAt(world(), path).activeSelf(); }
    const std::string& label(const std::string& path) { return componentAt<Text>(world(), path).text; }
    void call(const std::string& method) { callOn(world(), "UI", "canvasmanager", method); }
    PrefsStore& prefs() { return session_->prefs(); }

    Log::Capture log_;
    TempStore store_;
    std::unique_ptr<GameSession> session_;
};

TEST_F(FrontEnd, OpensWithStoredProgressAndPanelsHidden) {
    {
        auto store = PrefsStore::open(store_.path());
        store->setInt("coins", 40);
        store->setString("name", "Kai");
        store->setInt("char", 2);
    }
    open("3", store_.path());
    EXPECT_EQ(ui().levelNo, 3);
    EXPECT_EQ(label("UI/levelNoText"), "RACE 3");
    EXPECT_EQ(label("UI/levelNoTextShadow"), "RACE 3");
    EXPECT_EQ(label("UI/nameShowPanel/nameText"), "Kai");
    EXPECT_EQ(label("UI/nameShowPanel/nameTextShadow"), "Kai");
    EXPECT_EQ(label("UI/firstPosName"), "Kai");
    EXPECT_EQ(ui().coins, 40);
    EXPECT_EQ(ui().selectedCharNo, 2);
    for (const char* hidden : {"UI/tutorialPanel", "UI/winpanel", "UI/loosePanel", "UI/coineffects"})
        EXPECT_FALSE(shown(hidden)) << hidden;
    EXPECT_TRUE(shown("UI/menupanel"));

    ui().coins = 57;   // the counters follow the balance every frame
    runFrames(*session_, 1);
    EXPECT_EQ(label("UI/cointext"), "57");
    EXPECT_EQ(label("UI/shopPanel/shopcoinText"), "57");
}

TEST_F(FrontEnd, FreshInstallShowsDefaults) {
    open("1");
    EXPECT_EQ(label("UI/nameShowPanel/nameText"), "You");
    EXPECT_EQ(label("UI/firstPosName"), "You");
    EXPECT_EQ(ui().coins, 0);
    EXPECT_EQ(label("UI/cointext"), "0");
    EXPECT_EQ(ui().selectedCharNo, -1) << "no stored choice: no shop item selected";
    EXPECT_EQ(label("UI/levelNoText"), "RACE 1");
}

TEST_F(FrontEnd, PlayStartsTheGlideAndHidesTheMenu) {
    open("1");
    ASSERT_TRUE(GameManager::Instance);
    EXPECT_TRUE(GameManager::Instance->moveCam);
    componentAt<Button>(world(), "UI/menupanel/PlayButton").click();
    EXPECT_FALSE(GameManager::Instance->moveCam);
    EXPECT_FALSE(shown("UI/menupanel"));
}

// On a ball level Play releases every listed ball group; other groups, and every
// group of a level without balls, stay as the scene set them.
TEST_F(FrontEnd, PlayReleasesTheListedBallGroupsOnBallLevels) {
    for (bool ballLevel : {true, false}) {
        SCOPED_TRACE(ballLevel ? "ball level" : "no balls");
        const std::string file = variantOfLevel(store_.dir(), 1, [&](Json& canvas, Json& scene) {
            canvas["ballmethod"] = ballLevel;
            canvas["balls"] = {"Balls/a", "Balls/b"};
            Json group = {{"components", Json::array({{{"type", "ballmanager"}, {"stopBall", true}}})}};
            Json balls = {{"name", "Balls"}, {"children", Json::array()}};
            for (const char* name : {"a", "b", "unlisted"}) {
                group["name"] = name;
                balls["children"].push_back(group);
            }
            scene["objects"].push_back(balls);
        });
        open(file);
        ASSERT_EQ(ui().balls.size(), 2u);
        call("PlayButton");
        EXPECT_EQ(componentAt<ballmanager>(world(), "Balls/a").stopBall, !ballLevel);
        EXPECT_EQ(componentAt<ballmanager>(world(), "Balls/b").stopBall, !ballLevel);
        EXPECT_TRUE(componentAt<ballmanager>(world(), "Balls/unlisted").stopBall);
        EXPECT_FALSE(shown("UI/menupanel"));
    }
}

// Winning stores the level just won and the balance with its reward (coins from coin boards
// included); only even levels show an advert; the next level opens after the frame.
TEST_F(FrontEnd, NextLevelStoresProgressAndShowsAdvertsOnEvenLevels) {
    struct Case {
        int level;
        int adverts;
    };
    for (Case c : {Case{1, 0}, Case{2, 1}, Case{3, 0}, Case{4, 1}}) {
        SCOPED_TRACE(c.level);
        open(std::to_string(c.level));
        ui().coins = 40;
        call("AddPoleCoins");   // a coin board collected during the race
        call("NextLevel");
        EXPECT_EQ(prefs().getInt("LevelNo", -1), c.level);
        EXPECT_EQ(prefs().getInt("coins", -1), 40 + 10 + 26);
        EXPECT_EQ(adverts(world()).shown, c.adverts);
        runFrames(*session_, 1);
        EXPECT_EQ(world().sceneIndex(), c.level + 1);
        runFrames(*session_, 1);
        EXPECT_EQ(ui().coins, 76) << "the next level starts with the stored balance";
        EXPECT_EQ(label("UI/levelNoText"), "RACE " + std::to_string(c.level + 1));
    }
}

// Two copies of the game on one store, each winning a race: both rewards are kept, whichever
// copy saves last.
TEST_F(FrontEnd, ARaceWonInAnotherCopyMeanwhileKeepsItsCoins) {
    PrefsStore::open(store_.path())->setInt("coins", 40);
    open("1", store_.path());
    ASSERT_EQ(ui().coins, 40);
    {
        auto otherCopy = PrefsStore::open(store_.path());
        otherCopy->setInt("coins", otherCopy->getInt("coins", 0) + 26);   // it won while this race ran
    }
    call("AddPoleCoins");
    call("NextLevel");
    EXPECT_EQ(prefs().getInt("coins", -1), 40 + 26 + 10 + 26);
    runFrames(*session_, 2);
    EXPECT_EQ(ui().coins, 40 + 26 + 10 + 26) << "the next level shows what is stored";
}

// A hand-edited store: whatever balance it holds, a win or a pole board never wraps it into a
// debt or past the largest stored integer, and a debt is not carried on.
TEST_F(FrontEnd, BalanceStaysWithinZeroAndTheLargestStoredInteger) {
    struct Case {
        const char* what;
        int stored;
        int shown;        // the balance as the level opens
        int afterPole;    // after a pole board
        int afterWin;     // stored by the win
    };
    const Case cases[] = {
        {"the largest integer", INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {"just under it", INT_MAX - 20, INT_MAX - 20, INT_MAX - 10, INT_MAX},
        {"a debt", -500, 0, 10, 36},
        {"the smallest integer", INT_MIN, 0, 10, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempStore store;
        PrefsStore::open(store.path())->setInt("coins", c.stored);
        open("1", store.path());
        EXPECT_EQ(ui().coins, c.shown);
        call("AddPoleCoins");
        EXPECT_EQ(ui().coins, c.afterPole);
        call("NextLevel");
        EXPECT_EQ(prefs().getInt("coins", 0), c.afterWin);
    }
}

// Retrying reloads the same level, stores nothing and drops the coins of the failed run.
TEST_F(FrontEnd, RetryDropsUnsavedCoinsAndShowsAdvertsOnEvenLevels) {
    struct Case {
        int level;
        int adverts;
    };
    for (Case c : {Case{4, 1}, Case{5, 0}}) {
        SCOPED_TRACE(c.level);
        TempStore store;
        PrefsStore::open(store.path())->setInt("coins", 40);
        open(std::to_string(c.level), store.path());
        canvasmanager* before = &ui();
        call("AddPoleCoins");
        EXPECT_EQ(ui().coins, 50);
        call("retryScene");
        EXPECT_EQ(adverts(world()).shown, c.adverts);
        runFrames(*session_, 2);
        EXPECT_EQ(world().sceneIndex(), c.level);
        EXPECT_NE(&ui(), before) << "the level was loaded again";
        EXPECT_EQ(ui().coins, 40);
        EXPECT_FALSE(prefs().hasKey("LevelNo"));
        EXPECT_EQ(prefs().getInt("coins", -1), 40);
    }
}

TEST_F(FrontEnd, LoopReturnsToLevelOneWithoutCoinsOrAdvert) {
    open("4");
    call("AddPoleCoins");
    call("LoopMethod");
    EXPECT_EQ(ui().levelNo, 1);
    EXPECT_EQ(prefs().getInt("LevelNo", -1), 1);
    EXPECT_FALSE(prefs().hasKey("coins"));
    EXPECT_EQ(adverts(world()).shown, 0);
    runFrames(*session_, 2);
    EXPECT_EQ(world().sceneIndex(), 1);
    EXPECT_EQ(ui().coins, 0);
}

TEST_F(FrontEnd, LevelFailShowsTheLosePanel) {
    open("2");
    call("levelFail");
    EXPECT_TRUE(shown("UI/loosePanel"));
}

// A confirmed name is shown and stored exactly as typed; an empty one becomes "You".
TEST_F(FrontEnd, ConfirmedNameIsShownAndStored) {
    struct Case {
        const char* typed;
        const char* expected;
    };
    for (Case c : {Case{"", "You"}, Case{"Zed ", "Zed "}, Case{" Åsa-Maria the very quick runner ", " Åsa-Maria the very quick runner "}}) {
        SCOPED_TRACE(c.typed);
        open("1");
        call("changeNameMethod");
        EXPECT_FALSE(shown("UI/nameShowPanel"));
        EXPECT_TRUE(shown("UI/changeNamePanel"));
        ASSERT_TRUE(componentAt<InputField>(world(), "UI/changeNamePanel/setnameText").type(c.typed));
        call("SetNameMethod");
        EXPECT_TRUE(shown("UI/nameShowPanel"));
        EXPECT_FALSE(shown("UI/changeNamePanel"));
        EXPECT_EQ(label("UI/nameShowPanel/nameText"), c.expected);
        EXPECT_EQ(label("UI/nameShowPanel/nameTextShadow"), c.expected);
        EXPECT_EQ(label("UI/firstPosName"), c.expected);
        EXPECT_EQ(prefs().getString("name", "?"), c.expected);
        call("retryScene");   // the next scene reads the stored name at creation
        runFrames(*session_, 2);
        EXPECT_EQ(label("UI/firstPosName"), c.expected);
    }
}

// Positions 2 and 3 show two different names of the pool, never its last entry; a pool of
// fewer than two names leaves the missing labels as the scene made them.
TEST_F(FrontEnd, OpponentNamesComeFromThePool) {
    struct Case {
        std::vector<std::string> pool;
        std::vector<std::string> secondMayBe;
        std::vector<std::string> thirdMayBe;
    };
    const Case cases[] = {
        {{"Ada", "Bo"}, {"Ada"}, {"Bo"}},
        {{"Ada", "Bo", "Cy"}, {"Ada", "Bo"}, {"Ada", "Bo", "Cy"}},
        {{"Ada"}, {"Ada"}, {"-"}},
        {{}, {"-"}, {"-"}},
    };
    for (const Case& c : cases) {
        const std::string file = variantOfLevel(store_.dir(), 3, [&](Json& canvas, Json&) { canvas["randomNames"] = c.pool; });
        for (std::uint32_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(::testing::PrintToString(c.pool) + " seed " + std::to_string(seed));
            open(file, ":memory:", seed);
            const std::string second = label("UI/secoundPosName");
            const std::string third = label("UI/thirdPosName");
            EXPECT_THAT(c.secondMayBe, ::testing::Contains(second));
            EXPECT_THAT(c.thirdMayBe, ::testing::Contains(third));
            const std::string drawnLast = third != "-" ? third : second != "-" ? second : "";
            EXPECT_EQ(ui().random, drawnLast) << "a draw that finds no name keeps the last one";
            if (c.pool.size() >= 2) {
                EXPECT_NE(second, third);
                EXPECT_THAT(ui().randomNames, ::testing::Not(::testing::Contains(second)));
            }
        }
    }
}

TEST_F(FrontEnd, NotEnoughMoneyPanelShowsForOneAndAHalfSecondsPerCall) {
    open("1");
    call("nomoneyMethod");
    EXPECT_TRUE(shown("UI/notEnoughPanel"));
    runSeconds(*session_, 1.0);
    call("nomoneyMethod");   // a second press while it shows: its own routine, its own wait
    runSeconds(*session_, 0.45);
    EXPECT_TRUE(shown("UI/notEnoughPanel"));
    runSeconds(*session_, 0.1);
    EXPECT_FALSE(shown("UI/notEnoughPanel")) << "the first routine hides it at 1.5 s";
    objectAt(world(), "UI/notEnoughPanel").setActive(true);
    runSeconds(*session_, 1.0);
    EXPECT_FALSE(shown("UI/notEnoughPanel")) << "and the second at its own 1.5 s";
}

// Boat levels blink the background: shown, gone from 0.5 s to 1.5 s, shown again.
TEST_F(FrontEnd, BackgroundBlinksOnBoatLevelsOnly) {
    for (bool boat : {true, false}) {
        SCOPED_TRACE(boat);
        const std::string file = variantOfLevel(store_.dir(), 2, [&](Json&, Json& scene) {
            for (auto& object : scene["objects"]) {
                if (object["name"] == "GameManager") object["components"][0]["boat"] = boat;
                if (object["name"] == "UI")
                    for (auto& child : object["children"])
                        if (child["name"] == "bg") child["active"] = false;
            }
        });
        open(file);
        const struct {
            double until;
            bool shown;
        } steps[] = {{0.4, true}, {1.4, false}, {2.5, true}};
        double now = 1.0 / 60;
        for (auto step : steps) {
            runSeconds(*session_, step.until - now);
            now = step.until;
            EXPECT_EQ(shown("UI/bg"), boat && step.shown) << "at " << step.until << " s";
        }
    }
}

TEST_F(FrontEnd, InstanceIsTheLiveFrontEndOfTheLoadedLevel) {
    const std::string file = variantOfLevel(store_.dir(), 2, [](Json& canvas, Json& scene) {
        Json second = {{"name", "UI2"}, {"components", Json::array({canvas})}};
        scene["objects"].push_back(second);
    });
    open(file);
    EXPECT_EQ(canvasmanager::Instance.get(), &ui()) << "a second front end leaves the first registered";
    call("retryScene");
    runFrames(*session_, 2);
    EXPECT_EQ(canvasmanager::Instance.get(), &ui()) << "the reloaded level registers its own";
}

class PrivacyPage : public FrontEnd {
protected:
    void useAssets(const std::string& dir) { world().provide(std::make_shared<AssetsDir>(AssetsDir{dir})); }
};

TEST_F(PrivacyPage, OpensThePageShippedInTheAssets) {
    for (const std::string& dir : {fixtureAssets(), std::string(GLYPH_SOURCE_DIR "/assets")}) {
        SCOPED_TRACE(dir);
        open("1");
        useAssets(dir);
        call("pp");
        ASSERT_EQ(webPage(world()).opened.size(), 1u);
        const std::string address = webPage(world()).opened[0];
        const std::string prefix = "file://";
        ASSERT_EQ(address.rfind(prefix, 0), 0u) << address;
        const std::string file = address.substr(prefix.size());
        EXPECT_EQ(std::filesystem::path(file), std::filesystem::weakly_canonical(dir + "/privacy.html"));
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }
}

TEST_F(PrivacyPage, FullAddressIsOpenedAsWritten) {
    std::ofstream(store_.dir() / "settings.json") << R"({ "privacyPolicyUrl": "https://example.org/privacy" })";
    open("1");
    useAssets(store_.dir().string());
    call("pp");
    EXPECT_EQ(webPage(world()).opened, std::vector<std::string>{"https://example.org/privacy"});
}

TEST_F(PrivacyPage, MissingOrBrokenSettingsOpenNothing) {
    for (const char* content : {static_cast<const char*>(nullptr), "{ not json", R"({ "privacyPolicyUrl": 7 })"}) {
        SCOPED_TRACE(content ? content : "(no file)");
        std::filesystem::remove(store_.dir() / "settings.json");
        if (content) std::ofstream(store_.dir() / "settings.json") << content;
        open("1");
        useAssets(store_.dir().string());
        Log::Capture log;
        call("pp");
        EXPECT_TRUE(webPage(world()).opened.empty());
        EXPECT_TRUE(log.contains("pp: ")) << log.text();
    }
}

}  // namespace
}  // namespace glyph::game
