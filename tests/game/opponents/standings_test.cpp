// The crown on the runner nearest the finish point, the finish counter and the proximity log.
#include "game/opponents/standings.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "game/race/model_script.h"
#include "opponent_race.h"

namespace glyph::game {
namespace {

using testing::OpponentRace;

// The fixture's "end" stands at (0, 0, 152); each runner's crown anchor is 2 units above it.
struct Standing {
    const char* name;
    glm::vec3 player, first, second;   // positions of "aj", "aj (1)", "aj (2)"
    const char* leader;
};

struct Crown : ::testing::Test {
    OpponentRace race;
    king* crown = nullptr;

    void SetUp() override {
        race.frame();   // the race manager hides the crown at start
        GameObject& crownObject = race.object("Crown");
        EXPECT_FALSE(crownObject.activeSelf());
        crown = crownObject.getComponent<king>();
        // The race goes live: the runners are looked up as the crown is shown.
        crown->takePos = true;
        crownObject.setActive(true);
    }

    void place(const Standing& s) {
        race.object("aj").transform().setPosition(s.player);
        race.object("aj (1)").transform().setPosition(s.first);
        race.object("aj (2)").transform().setPosition(s.second);
    }

    GameObject& anchorOf(const std::string& runner) {
        return *race.object(runner).getComponentInChildren<ModelScript>()->crownPos;
    }

    void expectOn(const std::string& runner) {
        GameObject& anchor = anchorOf(runner);
        EXPECT_EQ(crown->gameObject().parent(), &anchor) << "on " << runner;
        const glm::vec3 at = crown->transform().position();
        const glm::vec3 expected = anchor.transform().position() + glm::vec3(0, 0.3f, 0);
        EXPECT_NEAR(glm::distance(at, expected), 0, 1e-4);
        // Pitched by -90 degrees: its forward axis points straight up.
        EXPECT_NEAR(glm::distance(crown->transform().forward(), glm::vec3(0, 1, 0)), 0, 1e-4);
    }
};

TEST_F(Crown, LooksUpTheRunnersAndTheirAnchorsWhenShown) {
    EXPECT_EQ(crown->player.get(), &race.object("aj"));
    EXPECT_EQ(crown->e1.get(), &race.object("aj (1)"));
    EXPECT_EQ(crown->e2.get(), &race.object("aj (2)"));
    EXPECT_EQ(crown->head.get(), &anchorOf("aj"));
    EXPECT_EQ(crown->head1.get(), &anchorOf("aj (1)"));
    EXPECT_EQ(crown->head2.get(), &anchorOf("aj (2)"));
}

TEST_F(Crown, GoesToTheNearestRunnerWithStrictComparisons) {
    const Standing cases[] = {
        {"player ahead", {0, 0, 100}, {-2.5f, 0, 90}, {2.5f, 0, 90}, "aj"},
        {"first opponent ahead", {0, 0, 80}, {-2.5f, 0, 120}, {2.5f, 0, 90}, "aj (1)"},
        {"second opponent ahead", {0, 0, 80}, {-2.5f, 0, 90}, {2.5f, 0, 120}, "aj (2)"},
        // Straight-line distances: a runner level with another but off to the side is farther.
        {"beside, not ahead", {0, 0, 100}, {-2.5f, 0, 100}, {2.5f, 0, 99.99f}, "aj"},
        {"player ties the first opponent", {2.5f, 0, 110}, {-2.5f, 0, 110}, {0, 0, 90}, "aj (1)"},
        {"player ties the second opponent", {-2.5f, 0, 110}, {-2.5f, 0, 90}, {2.5f, 0, 110}, "aj (2)"},
        {"opponents tie ahead of the player", {0, 0, 90}, {-2.5f, 0, 110}, {2.5f, 0, 110}, "aj (2)"},
        {"all three tie", {2.5f, 0, 110}, {-2.5f, 0, 110}, {2.5f, 0, 110}, "aj (2)"},
    };
    for (const Standing& s : cases) {
        SCOPED_TRACE(s.name);
        place(s);
        race.frame();
        expectOn(s.leader);
    }
}

TEST_F(Crown, FollowsItsWearerAndStaysPutOnceFrozen) {
    place({"", {0, 0, 100}, {-2.5f, 0, 90}, {2.5f, 0, 90}, "aj"});
    race.frame();
    race.object("aj").transform().setPosition({0, 0, 101});
    race.frame();
    expectOn("aj");

    crown->over = true;
    const glm::vec3 frozenAt = crown->transform().position();
    place({"", {0, 0, 80}, {-2.5f, 0, 140}, {2.5f, 0, 90}, "aj (1)"});
    race.frame(3);
    EXPECT_EQ(crown->gameObject().parent(), &anchorOf("aj"));
    // It rides along with its frozen wearer's anchor but is no longer placed on a leader.
    EXPECT_NEAR(glm::distance(crown->transform().position(), frozenAt + glm::vec3(0, 0, -21)), 0, 1e-4);
}

TEST(CrownLookUp, WaitsForTheRaceToGoLive) {
    OpponentRace race;
    race.frame();
    GameObject& crownObject = race.object("Crown");
    king& crown = *crownObject.getComponent<king>();
    // Shown before the race is live: nothing is looked up.
    crownObject.setActive(true);
    EXPECT_FALSE(crown.player);
    EXPECT_FALSE(crown.head);
    EXPECT_FALSE(crown.head2);
    // Shown again once it is live: the runners and their anchors are found.
    crownObject.setActive(false);
    crown.takePos = true;
    crownObject.setActive(true);
    EXPECT_EQ(crown.player.get(), &race.object("aj"));
    EXPECT_EQ(crown.head2.get(), race.object("aj (2)").getComponentInChildren<ModelScript>()->crownPos.get());
}

TEST(FinishCounter, RanksArrivalsFirstComeFirst) {
    OpponentRace race;
    ending& counter = *race.object("Finish").getComponent<ending>();
    EXPECT_EQ(counter.rank, 0);
    const int expected[] = {1, 0, 0, 0};
    for (int arrival = 0; arrival < 4; ++arrival) {
        EXPECT_EQ(counter.reached(), expected[arrival]) << "arrival " << arrival + 1;
        EXPECT_EQ(counter.rank, arrival + 1);
    }
}

TEST(ProximityLog, LogsTheTruncatedDistanceAndWarnsWithinTwoUnits) {
    struct Case {
        float distance;
        const char* logged;
        bool warns;
    };
    const Case cases[] = {{5.7f, "] 5\n", false}, {2.0f, "] 2\n", false}, {1.9f, "] 1\n", true}, {0.4f, "] 0\n", true}};
    OpponentRace race;
    GameObject& watcher = race.world().createObject("watcher");
    watcher.tag = "Respawn";
    auto& proximity = watcher.addComponent<playerkilling>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        watcher.transform().setPosition(race.object("aj").transform().position() + glm::vec3(c.distance, 0, 0));
        Log::Capture log;
        race.frame();
        EXPECT_EQ(log.count(c.logged), 1);
        EXPECT_EQ(log.contains("kill the player"), c.warns);
    }
    (void)proximity;
}

}  // namespace
}  // namespace glyph::game
