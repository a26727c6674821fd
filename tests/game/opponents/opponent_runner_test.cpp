// The opponent runner: its character model, its outcome script and decisions, and what a pass
// and a fail at a sign board do to it.
#include "game/opponents/ai.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <set>
#include <string>

#include "engine/anim/animator_component.h"
#include "engine/core/log.h"
#include "engine/render/components.h"
#include "game/race/game_manager.h"
#include "game/race/model_script.h"
#include "game/race/sign_props.h"
#include "opponent_race.h"

namespace glyph::game {
namespace {

using testing::FieldPatch;
using testing::OpponentRace;
using testing::RaceSetup;

// Only "aj (1)" is patched; the other opponent keeps its own setup. `more` is taken by value, so
// the caller's object stays as it was, and its own "stopRandom" or "whattodo" would be overwritten
// here. A braced argument such as {2, 0} arrives as a JSON array of two outcomes.
RaceSetup scripted(const nlohmann::json& script, nlohmann::json more = nlohmann::json::object()) {
    more["stopRandom"] = true;
    more["whattodo"] = script;
    return RaceSetup{{FieldPatch{"aj (1)", "AI", more}}};
}

// The component lookup is dereferenced unchecked, so the runner must already wear its model. Run
// the race's first frames before asking.
std::string modelOf(GameObject& runner) {
    return runner.getComponentInChildren<ModelScript>()->gameObject().name();
}

// The comparison is exact, alpha included: a green that is still fading in or partly transparent
// does not count as lit.
bool isGreen(GameObject& indicator) {
    const Color c = indicator.getComponent<MeshRenderer>()->material().color;
    return c.r == 0 && c.g == 1 && c.b == 0 && c.a == 1;
}

// --- model choice ----------------------------------------------------------------------------

struct StoredChoice {
    // nullopt means that nothing is stored, which is a different case from a stored 0 even though
    // the game reads both alike.
    std::optional<int> storedChar;
    // A set, because who wears which model is not the point. Two opponents in the same model would
    // collapse to one entry and fail the comparison.
    std::set<std::string> worn;      // the models the two opponents wear
    std::string left;                // the model left in the race manager's list
};

// Three models are on offer. A stored 1 takes ai1 out, so the opponents use up ai0 and ai2 and the
// list ends empty. A stored 7 takes nothing out: ai0 and ai1 are drawn from the front and ai2 is
// left over.
TEST(OpponentModels, NeverWearThePlayersCharacterAndSurviveAStoredChoiceOutOfRange) {
    const StoredChoice cases[] = {
        {std::nullopt, {"ai1", "ai2"}, ""},   // no choice reads as 0: ai0 is the player's
        {1, {"ai0", "ai2"}, ""},
        // A damaged store: no model is taken out, and nothing crashes.
        {7, {"ai0", "ai1"}, "ai2"},
        {-3, {"ai0", "ai1"}, "ai2"},
    };
    for (const StoredChoice& c : cases) {
        // The expected models are the same for each seed, so a draw that began to depend on the
        // random sequence would show up here.
        for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
            SCOPED_TRACE("char " + (c.storedChar ? std::to_string(*c.storedChar) : "none") + " seed " +
                         std::to_string(seed));
            RaceSetup setup;
            setup.storedChar = c.storedChar;
            setup.seed = seed;
            OpponentRace race(setup);
            race.frame(2);   // one physics step at least
            GameObject& first = race.object("aj (1)");
            GameObject& second = race.object("aj (2)");
            EXPECT_EQ((std::set<std::string>{modelOf(first), modelOf(second)}), c.worn);
            // The set compared above hides the order of the draws, so this case also pins which
            // opponent got which model.
            if (c.storedChar == std::nullopt) {
                EXPECT_EQ(modelOf(first), "ai1") << "drawn from index 0 only";
            }
            // Read after both opponents have drawn. The list may be empty, so front() is reached
            // only once that has been ruled out.
            const auto& left = GameManager::Instance->aIPrefabs;
            EXPECT_EQ(left.empty() ? std::string() : left.front()->name(), c.left);

            // Dressed and waiting: the model's controller in use, the follower off, smoke hidden.
            AI& ai = race.opponent(1);
            EXPECT_EQ(ai.a1.get(), first.getComponentInChildren<ModelScript>()->anim.get());
            EXPECT_EQ(ai.modelanim.get(), ai.a1.get());
            EXPECT_EQ(ai.modelanim->gameObject().transform().localPosition(), glm::vec3(0.0f));
            EXPECT_FALSE(ai.sF->enabled());
            // Fatal on failure, because the next checks dereference the smoke object.
            ASSERT_TRUE(ai.smokeEffect);
            EXPECT_FALSE(ai.smokeEffect->activeSelf());
            EXPECT_EQ(ai.smokeEffect->parent(), &first);
            EXPECT_TRUE(ai.a1->getBool("idle"));
        }
    }
}

// --- outcome script and decisions ------------------------------------------------------------

TEST(OpponentScript, TenEntriesWithTheThirdAlwaysFailing) {
    // Twelve seeds with two opponents and nine free entries each give 216 draws, ample for 0, 1
    // and 2 all to turn up unless the range has changed.
    std::set<int> seen;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        RaceSetup setup;
        setup.seed = seed;
        OpponentRace race(setup);
        for (int n : {1, 2}) {
            const AI& ai = race.opponent(n);
            // Fatal on failure, since the loop below indexes up to entry 9.
            ASSERT_EQ(ai.whattodo.size(), 10u);
            EXPECT_EQ(ai.sizee, 10);
            EXPECT_EQ(ai.whattodo[2], 0) << "seed " << seed;
            for (int i = 0; i < 10; ++i) {
                EXPECT_GE(ai.whattodo[i], 0);
                EXPECT_LE(ai.whattodo[i], 2);
                // The fixed entry is left out; otherwise its 0 would satisfy the final check even
                // if no random entry ever came out as 0.
                if (i != 2) seen.insert(ai.whattodo[i]);
            }
        }
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

// An entry above 0 is a pass and 0 is a fail. Thirteen decisions use up the ten entries, and the
// last three find none left and pass.
TEST(OpponentScript, DecisionsFollowTheScriptThenPassOnceItIsUsedUp) {
    OpponentRace race;
    AI& ai = race.opponent(1);
    // A copy taken before the first decision, so the expected results do not depend on what the
    // decisions do to the runner's own list.
    const std::vector<int> script = ai.whattodo;
    Log::Capture log;
    for (int decision = 0; decision < 13; ++decision) {
        ai.decisionmaker();
        const bool expected = decision < 10 ? script[decision] > 0 : true;
        EXPECT_EQ(ai.doit, expected) << "decision " << decision + 1;
        if (decision == 2) {
            EXPECT_FALSE(ai.doit) << "the third decision fails";
        }
    }
    // The index stops at the size of the script. Ten decisions log "adding" as they consume an
    // entry; the three after them log the index 10 instead.
    EXPECT_EQ(ai.k, 10);
    EXPECT_EQ(log.count("adding"), 10);
    // The closing bracket and the newline pin the whole message, so a longer number or text that
    // merely contains 10 is not counted.
    EXPECT_EQ(log.count("] 10\n"), 3);
}

TEST(OpponentScript, AKeptEmptyScriptPassesEveryDecisionAndLogsItsIndex) {
    OpponentRace race(scripted(nlohmann::json::array()));
    AI& ai = race.opponent(1);
    EXPECT_EQ(ai.sizee, 0);
    Log::Capture log;
    for (int decision = 0; decision < 3; ++decision) {
        // Cleared before each decision, so a true afterwards must come from this decision and not
        // from the previous one.
        ai.doit = false;
        ai.decisionmaker();
        EXPECT_TRUE(ai.doit);
    }
    // With no entries the index already equals the size, so it does not advance and 0 is logged
    // each time.
    EXPECT_EQ(ai.k, 0);
    EXPECT_EQ(log.count("] 0\n"), 3);
}

// --- at the sign board -----------------------------------------------------------------------

struct PassCase {
    bool ballMethod;
    // Whether the pass lights the lane's indicator. On a ball level the pass counts just the same
    // but leaves the indicator dark.
    bool lit;
};

// Follows one pass through its stages: the look-ahead disarms the runner and draws the decision,
// the lane lights up on a flag level, and entering the board starts the half second until it is
// armed again.
TEST(OpponentAtSignBoard, APassLightsItsOwnLaneAndReArmsHalfASecondLater) {
    for (const PassCase c : {PassCase{false, true}, PassCase{true, false}}) {
        SCOPED_TRACE(c.ballMethod ? "ball level" : "flag level");
        RaceSetup setup = scripted({2});
        setup.patches.push_back({"Manager", "GameManager", {{"ballMethod", c.ballMethod}}});
        OpponentRace race(setup);
        race.frame();
        AI& ai = race.opponent(1);
        Log::Capture log;
        ai.makerun();

        // The look-ahead meets the board 5 units ahead and draws the decision.
        ASSERT_TRUE(race.runUntil([&] { return !ai.makedes; }, 3.0));
        EXPECT_TRUE(ai.doit);
        EXPECT_TRUE(log.contains("] sign0\n"));
        // With the board at 12 and a reach of 5, the decision falls at about z = 7. The half unit
        // allows for the distance covered between steps.
        EXPECT_LT(ai.transform().position().z, 12 - 5 + 0.5f);
        GameObject& lane0 = race.object("Obstacle/lane0");
        // Lighting has three visible effects, the `anim` flag, the colour and the enabled
        // Animator, and they must go together: all on for a flag level, all off for a ball level.
        EXPECT_EQ(lane0.getComponent<moaterialcolors>()->anim, c.lit);
        EXPECT_EQ(isGreen(lane0), c.lit);
        EXPECT_EQ(lane0.getComponent<Animator>()->enabled(), c.lit);
        for (const char* other : {"Obstacle/lane1", "Obstacle/lane2"}) {
            EXPECT_FALSE(race.object(other).getComponent<moaterialcolors>()->anim) << other;
            EXPECT_FALSE(isGreen(race.object(other))) << other;
        }

        // Running through the board: it is not stopped, and may decide again 0.5 s later.
        ASSERT_TRUE(race.runUntil([&] { return ai.transform().position().z > 11.3f; }, 2.0));
        // A few more frames let the runner enter the board's volume. The start time is therefore
        // approximate, which is why the delay below is checked to within 0.1 s.
        race.frame(3);
        const double entered = race.time();
        // Still disarmed long after the decision was drawn: the half second counts from entering
        // the board, not from seeing it.
        EXPECT_FALSE(ai.makedes);
        EXPECT_TRUE(race.runUntil([&] { return ai.makedes; }, 0.6));
        EXPECT_NEAR(race.time() - entered, 0.5, 0.1);
        EXPECT_FALSE(ai.a1->isTriggerSet("kill"));
        EXPECT_TRUE(ai.sF->enabled());
    }
}

TEST(OpponentAtSignBoard, AFailStopsItAndSetsItBackByTheRespawnDistanceAfterOnePointSixSeconds) {
    OpponentRace race(scripted({0}));
    race.frame();
    AI& ai = race.opponent(1);
    ai.makerun();
    ASSERT_TRUE(race.runUntil([&] { return ai.a1->isTriggerSet("kill"); }, 4.0));
    const double failedAt = race.time();
    // The position along the track, which the set-back is later subtracted from. It must hold
    // still while the follower is off.
    const double stoppedAt = ai.sF->result();
    EXPECT_FALSE(ai.sF->enabled());
    EXPECT_FALSE(ai.makedes);

    // The respawn distance is read when the set-back happens, not at the failure.
    race.runFor(1.0);
    EXPECT_EQ(ai.sF->result(), stoppedAt);
    // Changed one second into the wait. Had the distance been stored at the failure, the set-back
    // below would not come to 0.04.
    GameManager::Instance->respawnDis = 0.04;
    ASSERT_TRUE(race.runUntil([&] { return ai.sF->enabled(); }, 1.0));
    EXPECT_NEAR(race.time() - failedAt, 1.6, 0.05);
    EXPECT_NEAR(ai.sF->result(), stoppedAt - 0.04, 1e-3);
    // The follower's value alone would not show that the body moved, so the body is compared with
    // the point on the track that belongs to that value.
    EXPECT_NEAR(ai.transform().position().z, ai.sF->evaluatePosition(ai.sF->result()).z, 0.2);
    EXPECT_TRUE(ai.a1->isTriggerSet("run"));
    EXPECT_TRUE(ai.makedes);

    // Coming back it meets the same board again; the script is used up, so it passes.
    ai.a1->resetTrigger("kill");
    ASSERT_TRUE(race.runUntil([&] { return ai.transform().position().z > 14; }, 6.0));
    EXPECT_FALSE(ai.a1->isTriggerSet("kill"));
    // The single entry was used at the first meeting. The pass on the way back comes from the
    // exhausted script and does not advance the index.
    EXPECT_EQ(ai.k, 1);
    EXPECT_TRUE(isGreen(race.object("Obstacle/lane0")));
}

// The entries are sent by hand because a failing runner stops, so an ordinary run would not give
// two entries so close together.
TEST(OpponentAtSignBoard, TwoBoardEntriesBeforeTheReArmFailTwiceAndSetItBackTwice) {
    OpponentRace race(scripted({0}));
    race.frame();
    AI& ai = race.opponent(1);
    // Leaves room for two set-backs of 0.05, so the result of 0.1 is well clear of the start of
    // the track.
    ai.sF->setPercent(0.2);
    ai.decisionmaker();
    ASSERT_FALSE(ai.doit);
    auto& board = *race.object("Obstacle/sign0").getComponent<BoxCollider>();
    race.world().sendTriggerEnter(ai.gameObject(), board);
    EXPECT_TRUE(ai.a1->isTriggerSet("kill"));
    // Cleared between the entries, so that the second check proves a second failure.
    ai.a1->resetTrigger("kill");
    race.world().sendTriggerEnter(ai.gameObject(), board);
    EXPECT_TRUE(ai.a1->isTriggerSet("kill"));
    ASSERT_TRUE(race.runUntil([&] { return ai.sF->enabled(); }, 2.0));
    race.frame();   // both set-backs fall due together
    // The second set-back starts from where the first one ended: 0.2 to 0.15 to 0.1. If both had
    // worked from the stopping position, the result would be 0.15.
    EXPECT_NEAR(ai.sF->result(), 0.2 - 2 * 0.05, 1e-3);
}

// The script's second entry is a fail that must stay unused: both board entries act on the one
// decision already drawn.
TEST(OpponentAtSignBoard, AnotherBoardEntryBeforeTheReArmCountsAsAnotherPass) {
    OpponentRace race(scripted({2, 0}));
    race.frame();
    AI& ai = race.opponent(1);
    // Puts the runner in the disarmed state it has after the look-ahead, since the decision is
    // drawn by a direct call here.
    ai.makedes = false;
    ai.decisionmaker();
    ASSERT_TRUE(ai.doit);
    auto& board = *race.object("Obstacle/sign0").getComponent<BoxCollider>();
    race.world().sendTriggerEnter(ai.gameObject(), board);
    race.runFor(0.3);
    race.world().sendTriggerEnter(ai.gameObject(), board);
    EXPECT_FALSE(ai.a1->isTriggerSet("kill")) << "the failing entry waits for the next decision";
    EXPECT_FALSE(ai.makedes);
    // Now 0.55 s after the first entry but only 0.25 s after the second, so being armed again
    // shows that the second entry did not restart the wait.
    race.runFor(0.25);   // the first pass re-arms half a second after it
    EXPECT_TRUE(ai.makedes);
    EXPECT_EQ(ai.k, 1);
}

TEST(OpponentLookAhead, SeesTheBoardEveryStepButDrawsOnlyWhileArmed) {
    OpponentRace race(scripted({2, 0}));
    race.frame();
    AI& ai = race.opponent(1);
    Log::Capture log;
    ai.makerun();
    // Up to just short of the board: one decision, however many steps the ray meets it.
    ASSERT_TRUE(race.runUntil([&] { return ai.transform().position().z > 11; }, 3.0));
    // The board is logged on each step that the ray meets it, while "adding" appears only when a
    // script entry is used. Comparing the two counts separates seeing from deciding.
    EXPECT_GT(log.count("] sign0\n"), 10);
    EXPECT_EQ(log.count("adding"), 1);
    EXPECT_EQ(ai.k, 1);
    // Held short of the board it never enters it, so it stays disarmed and draws nothing more.
    ai.sF->setEnabled(false);
    const int seenBefore = log.count("] sign0\n");
    race.runFor(2.0);
    // Two seconds are about 100 physics steps of 0.02 s, so 50 more sightings leave a wide margin.
    EXPECT_GT(log.count("] sign0\n"), seenBefore + 50);
    EXPECT_FALSE(ai.makedes);
    EXPECT_EQ(ai.k, 1);
    EXPECT_EQ(log.count("adding"), 1);
}

// A pass lights the indicator of the opponent's own lane; a badly set-up lane lights what it can
// and never stops the race.
struct IndicatorCase {
    const char* name;
    int opponent;
    // Selects the indicator that a pass lights, independently of which opponent is running; 5 is
    // beyond the obstacle's three lanes.
    int posNo;
    bool dropLane0Colours;   // take the colours off the indicator of lane 0
    const char* lit;         // the indicator that turns green, "" for none
};

TEST(OpponentLookAhead, APassLightsWhatItsLaneHasAndStillCounts) {
    const IndicatorCase cases[] = {
        {"a listed renderer that is missing is skipped", 2, 2, false, "Obstacle/lane2"},
        {"a lane the obstacle has no indicator for", 1, 5, false, ""},
        {"an indicator without its colours", 1, 0, true, ""},
    };
    for (const IndicatorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string runner = "aj (" + std::to_string(c.opponent) + ")";
        const nlohmann::json fields = {
            {"stopRandom", true}, {"whattodo", nlohmann::json::array({2})}, {"posNo", c.posNo}};
        OpponentRace race(RaceSetup{{FieldPatch{runner, "AI", fields}}});
        GameObject& lane0 = race.object("Obstacle/lane0");
        // Removed before the runner sets off, so the look-ahead already finds the indicator
        // incomplete when it tries to light it.
        if (c.dropLane0Colours) race.world().remove(*lane0.getComponent<moaterialcolors>());
        race.frame();
        AI& ai = race.opponent(c.opponent);
        Log::Capture log;
        ai.makerun();
        ASSERT_TRUE(race.runUntil([&] { return !ai.makedes; }, 3.0));
        EXPECT_TRUE(ai.doit);
        EXPECT_EQ(ai.k, 1);
        // An incomplete lane must be handled quietly: the decision counts, and neither an error
        // nor a missing reference reaches the log.
        EXPECT_FALSE(log.contains("Error")) << log.text();
        EXPECT_FALSE(log.contains("MissingReference")) << log.text();
        // The element is a std::string so that the comparison with `c.lit` looks at the text; two
        // const char pointers would be compared by address.
        for (const std::string lane : {"Obstacle/lane0", "Obstacle/lane1", "Obstacle/lane2"}) {
            GameObject& indicator = race.object(lane);
            const bool lit = lane == c.lit;
            EXPECT_EQ(isGreen(indicator), lit) << lane;
            EXPECT_EQ(indicator.getComponent<Animator>()->enabled(), lit) << lane;
            // In the last case lane 0 has lost this component. Its colour and Animator are still
            // checked above, and both must stay untouched.
            if (auto* colours = indicator.getComponent<moaterialcolors>()) {
                EXPECT_EQ(colours->anim, lit) << lane;
            }
        }
    }
}

// What counts as a sign board for the decision: any volume on layer 0 or 13, whatever its tag.
struct VolumeCase {
    const char* tag;
    int layer;
    // The decision in force when the volume is entered. The two layer 8 cases set it to false, so
    // a volume wrongly taken for a board would show as a failure.
    bool doit;
    bool fails;
    bool passes;
};

TEST(OpponentAtSignBoard, CarriesOutItsDecisionOnEveryVolumeOnLayerZeroOrThirteen) {
    const VolumeCase cases[] = {
        {"V", 0, false, true, false},
        {"Untagged", 13, false, true, false},   // solved by the player: still a board for them
        {"V", 0, true, false, true},
        {"roll", 0, true, false, true},         // a stunt volume on layer 0: stunt, then decision
        {"roll", 8, false, false, false},
        {"Untagged", 8, false, false, false},
    };
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " on layer " + std::to_string(c.layer));
        OpponentRace race;
        race.frame();
        AI& ai = race.opponent(1);
        GameObject& volume = race.world().createObject("volume");
        volume.tag = c.tag;
        volume.setLayer(c.layer);
        auto& collider = volume.addComponent<BoxCollider>();
        collider.setTrigger(true);
        // Placed far down the track, so the entry sent by hand below is the one under test.
        volume.transform().setPosition({0, 0, 80});
        // A decision has been drawn: disarmed until the outcome re-arms it.
        ai.doit = c.doit;
        ai.makedes = false;

        race.world().sendTriggerEnter(ai.gameObject(), collider);
        EXPECT_EQ(ai.a1->isTriggerSet("kill"), c.fails);
        // The stunt goes by the tag alone and the outcome by the layer alone. A "roll" volume on
        // layer 8 starts the stunt without touching the decision.
        EXPECT_EQ(ai.a1->isTriggerSet("roll"), std::string(c.tag) == "roll");
        EXPECT_EQ(ai.sF->enabled(), false);
        EXPECT_EQ(ai.doit, c.doit) << "the outcome step never changes the decision";
        race.runFor(0.55);
        EXPECT_EQ(ai.makedes, c.passes) << "a pass re-arms after 0.5 s, a fail only after its set-back, "
                                           "any other volume never";
        // Brings the total to 1.65 s, just past the 1.6 s set-back, by which time a failed runner
        // is armed again as well.
        race.runFor(1.1);
        EXPECT_EQ(ai.makedes, c.passes || c.fails);
    }
}

// --- sideways move and rock respawn --------------------------------------------------------

struct SideMoveCase {
    const char* name;
    glm::vec3 targetOffset;   // from where the opponent stands
    float endsShortBy;        // level distance left to the target once it stops
};

// Both targets are 5 units away over the ground. The level one is reached within a unit after 23
// steps of 0.18, leaving 0.86. The raised one stays 2 units away in full space even from right
// below, so the stopping distance is not met and the move closes the whole level gap.
TEST(OpponentSideMove, StepsTowardItsTargetAtNineUnitsPerSecondKeepingItsHeight) {
    constexpr float kStep = 9 * 0.02f;   // one physics step
    const SideMoveCase cases[] = {
        {"a target level with it: it stops within a unit", {3, 0, 4}, 1},
        // The reach is measured in full space, the move only over the ground: under a raised
        // target it comes to rest right below it and stays there.
        {"a raised target", {3, 2, 4}, 0},
    };
    for (const SideMoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpponentRace race;
        race.frame();
        AI& ai = race.opponent(1);
        const glm::vec3 start = ai.transform().position();
        GameObject& target = race.world().createObject("target");
        target.transform().setPosition(start + c.targetOffset);
        ai.moveDirPos = target.self();
        auto levelDistance = [](const glm::vec3& a, const glm::vec3& b) {
            return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
        };

        race.setField("aj (1)/AI.movedirectionBool", true);
        race.runFor(0.2);   // ten physics steps
        EXPECT_NEAR(levelDistance(ai.transform().position(), start), 10 * kStep, kStep + 1e-3f);
        EXPECT_EQ(ai.transform().position().y, start.y);
        race.runFor(1.0);
        const float left = levelDistance(ai.transform().position(), target.transform().position());
        EXPECT_LE(left, c.endsShortBy + 1e-4f);
        // Guards against overshooting by more than a step: the level case must end between 0.82
        // and 1. For the raised case this bound is below zero, and the check above does the work.
        EXPECT_GT(left, c.endsShortBy - kStep - 1e-4f);
        EXPECT_EQ(ai.transform().position().y, start.y);

        // Cleared, the move stops.
        race.setField("aj (1)/AI.movedirectionBool", false);
        const glm::vec3 stoppedAt = ai.transform().position();
        // The target is moved well out of reach, so that a move still in progress would be bound
        // to show.
        target.transform().setPosition(start + glm::vec3(-4, 0, 8));
        race.runFor(0.2);
        EXPECT_EQ(ai.transform().position(), stoppedAt);
    }
}

TEST(OpponentSetBack, RockRespawnPutsItAtTheGivenTrackPositionWithoutReArming) {
    OpponentRace race;
    race.frame();
    AI& ai = race.opponent(1);
    ai.makerun();
    race.runFor(0.5);
    // Disarmed on purpose: the last check relies on it to show that this set-back leaves the flag
    // alone, unlike the one after a failed board.
    ai.makedes = false;
    // Any value other than 5 will do; it makes the reset of the speed visible.
    ai.sF->followSpeed = 2;
    Log::Capture log;
    const double fellAt = race.time();
    // The argument is the track position to return to, not a distance to subtract. The follower is
    // already off on the next line, before a frame has run, so the first part of the routine runs
    // as it is started.
    ai.startRoutine(ai.RockRespawn(0.3));
    EXPECT_FALSE(ai.sF->enabled());
    ASSERT_TRUE(race.runUntil([&] { return ai.sF->enabled(); }, 2.0));
    EXPECT_NEAR(race.time() - fellAt, 1.6, 0.05);
    EXPECT_NEAR(ai.sF->result(), 0.3, 1e-3);
    EXPECT_NEAR(ai.transform().position().z, ai.sF->evaluatePosition(0.3).z, 0.2);
    EXPECT_EQ(ai.sF->followSpeed, 5);
    EXPECT_TRUE(ai.a1->isTriggerSet("run"));
    EXPECT_EQ(log.count("AiPos"), 1);
    EXPECT_FALSE(ai.makedes);
}

// --- running and turning ---------------------------------------------------------------------

TEST(OpponentRunner, RSetsItRunningFifteenUnitsBackAndReArmsEvenWithADecisionPending) {
    OpponentRace race;
    race.frame();
    AI& ai = race.opponent(2);
    // As if a decision had been drawn and not yet carried out; r() arms the runner regardless.
    ai.makedes = false;
    ai.transform().setPosition({2.5f, 0, 40});
    ai.r();
    EXPECT_TRUE(ai.run);
    EXPECT_TRUE(ai.makedes);
    // 40 less 15 along z, with x and y kept, so the runner stays in its lane.
    EXPECT_EQ(ai.transform().position(), glm::vec3(2.5f, 0, 25));
    EXPECT_EQ(ai.sF->followSpeed, 5);
    EXPECT_TRUE(ai.a1->isTriggerSet("run"));
    EXPECT_FALSE(ai.sF->enabled()) << "r moves the body whether or not the follower runs";
    race.frame(2);
    EXPECT_FALSE(ai.a1->getBool("idle"));
}

TEST(OpponentRunner, HeadingMarkersTurnTheBodyEveryFrame) {
    OpponentRace race;
    race.frame();
    AI& ai = race.opponent(1);
    // Each call makes a new volume on layer 8, which is not a board layer, so only the tag can
    // have an effect.
    auto marker = [&](const char* tag) {
        GameObject& volume = race.world().createObject(tag);
        volume.tag = tag;
        volume.setLayer(8);
        auto& collider = volume.addComponent<BoxCollider>();
        collider.setTrigger(true);
        race.world().sendTriggerEnter(ai.gameObject(), collider);
    };
    marker("leftai");
    marker("leftai");
    marker("leftturn");   // not an opponent's tag
    // Each "leftai" takes 90 degrees off, and the value changes on entry. The body itself is
    // checked only after a frame has applied it.
    EXPECT_EQ(ai.rotvalue, -180);
    race.frame();
    const glm::vec3 forward = ai.transform().forward();
    EXPECT_NEAR(forward.z, -1, 1e-5);
    marker("rightai");
    race.frame();
    // "rightai" adds 90 again, giving -90: the runner faces along negative x, a quarter turn back
    // from facing negative z.
    EXPECT_NEAR(ai.transform().forward().x, -1, 1e-5);
    EXPECT_NEAR(ai.transform().forward().y, 0, 1e-5) << "no pitch, no roll";
}

}  // namespace
}  // namespace glyph::game
