// The opponent's reactions to obstacle volumes: the follow-speed schedule and own speed of its
// stunts, the tags it ignores, and its finish.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/session/field_path.h"
#include "engine/anim/animator_component.h"
#include "engine/core/log.h"
#include "game/opponents/ai.h"
#include "game/opponents/standings.h"
#include "opponent_race.h"

namespace glyph::game {
namespace {

using testing::OpponentRace;

Collider& stuntVolume(World& world, const std::string& tag) {
    GameObject& volume = world.createObject(tag + " volume");
    volume.tag = tag;
    volume.setLayer(8);
    volume.transform().setPosition({0, 0, 90});
    auto& collider = volume.addComponent<BoxCollider>();
    collider.setTrigger(true);
    return collider;
}

// The opponent's own `speed` is private to it; reach it by its reflected field, as --watch does.
FieldPath ownSpeedOf(const std::string& opponent) {
    std::string error;
    return *FieldPath::parse(opponent + "/AI.speed", &error);
}

// The follow speed at moments after entering the volume (game seconds).
struct Stunt {
    const char* tag;
    const char* parameter;   // trigger (or bool) the stunt fires; "" for none
    std::vector<std::pair<double, float>> followSpeeds;
    std::optional<float> ownSpeed = {};   // the opponent's own `speed` after entry; none = kept
};

TEST(OpponentStunts, FollowTheirSpeedSchedulesAsTheOpponentsRowsSay) {
    constexpr float kBefore = 3;         // the follow speed the opponent had when it entered
    constexpr float kOwnBefore = -1;     // its own speed then, to tell "kept" apart
    constexpr float kPlayback = 0.75f;   // the playback speed of its controller
    const Stunt cases[] = {
        // As the player's rows.
        {"godown", "godown", {{0, 6}, {1.1, 6}, {1.3, 1}, {1.7, 1}, {1.9, 5}}},
        {"left", "left", {{0, kBefore}, {5, kBefore}}, 5.0f},
        {"right", "right", {{0, kBefore}, {5, kBefore}}, 5.0f},
        {"roll", "roll", {{0, 2.6f}, {0.9, 2.6f}, {1.1, 5}}},
        {"highjump", "highjump", {{0, 6}, {1.85, 6}, {2.05, 1}, {2.3, 1}, {2.45, 5}}},
        {"flyjump", "flyjump", {{0, 1.65f}, {1.1, 1.65f}, {1.3, 1}, {1.9, 1}, {2.1, 5}}},
        {"jumpdown", "jumpdown", {{0, 6}, {1.3, 6}, {1.5, 1}, {2.0, 1}, {2.2, 5}}},
        {"deadjump", "deadjump", {{0, kBefore}, {2.2, kBefore}, {2.35, 5}}, 3.185f},
        {"runjump", "runjump", {{0, kBefore}, {1.1, kBefore}, {1.3, 5}}, 5.0f},
        {"flip2", "flip2", {{0, kBefore}, {2.1, kBefore}, {2.3, 5}}, kPlayback},
        {"sliderbig", "sliderbig", {{0, 7}, {4.0, 7}, {4.2, 1}, {4.3, 1}, {4.5, 5}}},
        {"sliderbigend", "sliderbigend", {{0, 7}, {3.9, 7}, {4.1, 5}}},
        {"rope", "rope", {{0, 2}, {0.1, 2}, {0.3, 5}}},
        {"dive", "dive", {{0, 4}, {0.9, 4}, {1.1, 5}}},
        {"sprint", "sprint", {{0, 2}, {2.05, 2}, {2.2, 5}}},
        {"kick", "kick", {{0, kBefore}, {2.7, kBefore}, {2.85, 5}}, 2.672f},
        {"glass", "glass", {{0, 6}, {0.9, 6}, {1.1, 1}, {2.4, 1}, {2.6, 5}}},
        {"swinend", "swimend", {{0, 4}, {0.9, 4}, {1.1, 5}}},
        {"bearhunt", "bearhunt", {{0, 0}, {2.2, 0}, {2.35, 5}}},
        {"sharkhang", "sharkhang", {{0, 2}, {0.9, 2}, {1.1, 5}}},
        // The rows that differ (punch, stonejump, sty, forcejump, framejump, oru), with more
        // rows as the player's.
        {"seastone", "seastone", {{0, 7}, {2.05, 5}, {3.55, 1}, {4.25, 5}}},
        {"punch", "punch", {{0, 1}, {1.75, 1}, {1.85, 0}, {2.25, 5}}},
        {"stonejump", "stonejump", {{0, 6}, {1.95, 6}, {2.05, 5}}},
        {"sty", "sty", {{0, 0.7f}, {1.25, 5}}},
        {"forcejump", "forcejump", {{0, 6}, {0.75, 10}, {2.05, 1}, {2.95, 5}}},
        {"framejump", "framejump", {{0, kBefore}, {2.15, kBefore}, {2.25, 5}}, kPlayback},
        {"jumprope", "rope", {{0, 1}, {0.65, 5}}},
        {"downbar", "backsprint", {{0, 4}, {1.6, 5}}},
        {"stable", "stable", {{0, 1.5f}, {3.95, 1.5f}, {4.05, 5}}},
        {"oru", "oru", {{0, kBefore}, {5, kBefore}}, 5.0f},
        {"sharkswing", "sharkswing", {{0, 2}, {5, 2}}},
        // No reaction of the opponent's own: the speed stays, nothing fires.
        {"climd", "", {{0, kBefore}, {4, kBefore}}},
        {"highsjump", "", {{0, kBefore}, {3, kBefore}}},
        {"rotateup", "", {{0, kBefore}, {3, kBefore}}},
        {"coin", "", {{0, kBefore}}},
        {"Roll", "", {{0, kBefore}, {1.5, kBefore}}},   // tags match exactly
    };
    for (const Stunt& c : cases) {
        SCOPED_TRACE(c.tag);
        OpponentRace race;
        race.frame();
        AI& ai = race.opponent(1);
        ai.sF->followSpeed = kBefore;
        const FieldPath ownSpeed = ownSpeedOf(ai.gameObject().name());
        ASSERT_EQ(ownSpeed.write(race.world(), kOwnBefore), "");
        ai.a1->speed = kPlayback;
        Log::Capture log;
        race.world().sendTriggerEnter(ai.gameObject(), stuntVolume(race.world(), c.tag));
        EXPECT_FLOAT_EQ(ownSpeed.read(race.world()).get<float>(), c.ownSpeed.value_or(kOwnBefore));
        EXPECT_EQ(log.count("] 1\n"), std::string(c.tag) == "left" ? 1 : 0);
        const std::string parameter = c.parameter;
        if (parameter == "stable") {
            EXPECT_TRUE(ai.a1->getBool("stable"));
        } else if (!parameter.empty()) {
            EXPECT_TRUE(ai.a1->isTriggerSet(parameter));
        }
        EXPECT_FALSE(ai.a1->isTriggerSet(std::string(c.tag) == "Roll" ? "roll" : "kill"));

        const double entered = race.time();
        for (const auto& [at, speed] : c.followSpeeds) {
            race.runFor(entered + at - race.time());
            EXPECT_FLOAT_EQ(ai.sF->followSpeed, speed) << "at " << at << " s";
        }
        if (parameter == "stable") {
            EXPECT_FALSE(ai.a1->getBool("stable")) << "SideWalk ends the balance walk";
        }
    }
}

TEST(OpponentStunts, OwnSpeedFollowsThePlaybackSpeedOnFrameJumpsAndFlips) {
    for (const char* tag : {"framejump", "flip2"}) {
        SCOPED_TRACE(tag);
        OpponentRace race;
        race.frame();
        AI& ai = race.opponent(1);
        ai.a1->speed = 1.7f;
        ai.noSpline = true;
        ai.run = true;
        race.world().sendTriggerEnter(ai.gameObject(), stuntVolume(race.world(), tag));
        const float z = ai.transform().position().z;
        race.runFor(1.0);
        // Without a track the opponent runs at its own speed: 1.7 units per second.
        EXPECT_NEAR(ai.transform().position().z - z, 1.7, 0.05);
    }
}

TEST(OpponentFinish, TheFirstArrivalCelebratesAndTheRestStopSadly) {
    OpponentRace race;
    race.frame();
    AI& first = race.opponent(1);
    AI& second = race.opponent(2);
    for (AI* ai : {&first, &second}) {
        ai->makerun();
        ai->run = true;
    }
    Collider& line = *race.object("Finish").getComponent<BoxCollider>();
    Log::Capture log;

    race.world().sendTriggerEnter(first.gameObject(), line);
    EXPECT_TRUE(first.a1->isTriggerSet("ending"));
    EXPECT_FALSE(first.a1->isTriggerSet("sad"));
    EXPECT_FALSE(first.run);
    EXPECT_EQ(first.sF->followSpeed, 5) << "the winner runs on through the finish";

    race.world().sendTriggerEnter(second.gameObject(), line);
    EXPECT_TRUE(second.a1->isTriggerSet("sad"));
    EXPECT_FALSE(second.a1->isTriggerSet("ending"));
    EXPECT_FALSE(second.run);
    EXPECT_EQ(second.sF->followSpeed, 0);
    EXPECT_EQ(log.count("] here\n"), 1);
    EXPECT_EQ(race.object("Finish").getComponent<ending>()->rank, 2);

    // Finished opponents still react to the volumes they enter.
    race.world().sendTriggerEnter(first.gameObject(), stuntVolume(race.world(), "roll"));
    EXPECT_FLOAT_EQ(first.sF->followSpeed, 2.6f);
}

}  // namespace
}  // namespace glyph::game
