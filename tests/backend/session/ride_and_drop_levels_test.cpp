// The races with special obstacles, each played from its scene file by the player bot to its win
// or lose panel: the stepping stones and boats rubbed across, the shark and eagle rides, the drops,
// the bears and the marbles, the climbing walls, corners, slides and panes of the later races. With every first attempt missed the player falls into the water
// where the stones sink, rows slowly across the river, and is set back at every board.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "backend/session/autoplay.h"
#include "backend/session/session.h"
#include "engine/core/log.h"
#include "game/frontend/canvasmanager.h"
#include "game/opponents/ai.h"
#include "game/race/game_manager.h"
#include "game/race/running.h"

namespace glyph::test {
namespace {

const std::string kAssets = std::string(GLYPH_SOURCE_DIR) + "/assets";
constexpr double kFps = 60;            // the rub is a per-frame step: the game's own rate
constexpr double kRaceLimit = 400;   // real seconds

struct Played {
    bool ended = false;
    bool won = false;
    bool panelShown = false;     // the panel of the outcome, win or lose
    int setBacks = 0;            // the runner began failing at a board
    int fallsIn = 0;             // the runner fell into the water
    std::string log;
};

int countIn(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

bool shown(const Ref<GameObject>& panel) { return panel.get() && panel->activeInHierarchy(); }

Played play(const std::string& level, double miss, const std::function<void(World&)>& atEnd = {}) {
    RunOptions o;
    o.headless = true;
    o.assets = kAssets;
    o.scene = kAssets + "/scenes/" + level + ".json";
    o.prefs = ":memory:";
    o.fps = kFps;
    o.seed = 7;
    o.autoplay = true;
    o.autoplayMiss = miss;
    Played p;
    Log::Capture log;
    {
        GameSession session(o);
        bool failing = false, fallen = false;
        while (session.realTime() < kRaceLimit) {
            session.frame(1.0 / kFps);
            if (auto* aj = session.world().find("aj"))
                if (auto* runner = aj->getComponent<game::running>()) {
                    p.setBacks += runner->stopDraw && !failing;
                    p.fallsIn += runner->rockKill && !fallen;
                    failing = runner->stopDraw;
                    fallen = runner->rockKill;
                }
            const auto& races = session.autoplay()->races();
            const auto* front = game::canvasmanager::Instance.get();
            if (!races.empty() && front && (shown(front->winpanel) || shown(front->loosePanel))) {
                p.ended = true;
                p.won = races.front().won;
                p.panelShown = shown(p.won ? front->winpanel : front->loosePanel);
                if (atEnd) atEnd(session.world());
                break;
            }
        }
    }
    p.log = log.text();
    return p;
}

void expectCleanRun(const Played& p, const std::string& level) {
    ASSERT_TRUE(p.ended) << level << ": no panel within " << kRaceLimit << " s\n" << p.log.substr(0, 3000);
    EXPECT_TRUE(p.panelShown);
    for (const char* fault : {"MissingReference in ", "Error in ", "autoplay: skipped"})
        EXPECT_EQ(p.log.find(fault), std::string::npos) << p.log.substr(p.log.find(fault), 300);
}

struct SpecialLevel {
    const char* level;
    std::vector<std::pair<const char*, int>> logLines;   // a line the race must log, at least this often
    std::function<void(World&)> atEnd;                   // what the race must leave behind
};

void PrintTo(const SpecialLevel& c, std::ostream* out) { *out << c.level; }

class SpecialLevels : public ::testing::TestWithParam<SpecialLevel> {};

TEST_P(SpecialLevels, PlayToTheirPanelWithEverySpecialObstacleDone) {
    const SpecialLevel& c = GetParam();
    const Played p = play(c.level, 0, c.atEnd);
    expectCleanRun(p, c.level);
    EXPECT_EQ(p.setBacks, 0);
    EXPECT_EQ(p.fallsIn, 0) << "the bot rubs fast enough across every stone stretch";
    for (const auto& [line, times] : c.logLines)
        EXPECT_GE(countIn(p.log, std::string("] ") + line + "\n"), times) << line;
}

GameObject& named(World& world, const std::string& path) {
    GameObject* o = world.findPath(path);
    if (!o) throw std::runtime_error("no " + path);
    return *o;
}

// The player got past every bear den of the race: his bear (lane 1) died and went.
std::function<void(World&)> playersBearsGone(int dens) {
    return [dens](World& w) {
        for (int den = 1; den <= dens; ++den)
            EXPECT_EQ(w.findPath("den " + std::to_string(den) + " bear 1"), nullptr) << "den " << den;
    };
}

// The player stepped off his shark at the end of the ride.
void playerOffHisShark(World&) { EXPECT_EQ(game::GameManager::Instance->shark->parent(), nullptr); }

// What shows that a race's special obstacles were all done, by kind.
using Lines = std::vector<std::pair<const char*, int>>;
Lines all(std::initializer_list<Lines> kinds) {
    Lines out;
    for (const Lines& kind : kinds) out.insert(out.end(), kind.begin(), kind.end());
    return out;
}
const Lines kEagleRide{{"Eagle Method", 1}, {"EagleEnd", 1}};
const Lines kZipline{{"setParent!!", 3}};            // the player's three segments at least
const Lines kGlass{{"glass shattered: pane 1", 1}};  // the player's pane
Lines rubbed(int stretches) { return {{"autoplay: rub", stretches}}; }

INSTANTIATE_TEST_SUITE_P(
    Races, SpecialLevels,
    ::testing::Values(
        SpecialLevel{"level4", {{"autoplay: rub", 2}}, {}},
        SpecialLevel{"level5", {{"autoplay: rub", 2}}, {}},
        // The player steps off at the pier; an opponent past the start of the ride rides its
        // shark to the line.
        SpecialLevel{"level6", {}, [](World& w) {
                         EXPECT_EQ(game::GameManager::Instance->shark->parent(), nullptr);
                         for (const char* name : {"aj (1)", "aj (2)"}) {
                             GameObject& rival = named(w, name);
                             if (rival.transform().position().z < 104) continue;   // set back before the water
                             EXPECT_EQ(rival.getComponent<game::AI>()->sharkObj->parent(), &rival) << name;
                         }
                     }},
        SpecialLevel{"level7", {{"Eagle Method", 1}, {"EagleEnd", 1}}, {}},
        SpecialLevel{"level8", {{"Stunt no Is 1", 1}, {"Stunt no Is 0", 1}, {"Stunt no Is 2", 1}}, {}},
        // The player's bears died (and went): he got past both boards.
        SpecialLevel{"level9", {}, [](World& w) {
                         EXPECT_EQ(w.findPath("den 1 bear 1"), nullptr);
                         EXPECT_EQ(w.findPath("den 2 bear 1"), nullptr);
                     }},
        SpecialLevel{"level10", {{"Eagle Method", 1}, {"EagleEnd", 1}}, {}},
        // Up the mesa's climbing wall, over the logs and off the far edge.
        SpecialLevel{"level11", {{"Stunt no Is 1", 1}}, {}},
        SpecialLevel{"level12", {}, [](World& w) {
                         EXPECT_EQ(w.findPath("den 1 bear 1"), nullptr);
                         EXPECT_EQ(w.findPath("den 2 bear 1"), nullptr);
                     }},
        // Both corners and the shop windows, the balls on the straight.
        SpecialLevel{"level13", {{"glass shattered: pane 1", 1}}, {}},
        SpecialLevel{"level14", {{"autoplay: rub", 2}}, {}},
        SpecialLevel{"level15", {}, [](World&) { EXPECT_EQ(game::GameManager::Instance->shark->parent(), nullptr); }},
        SpecialLevel{"level16", {}, {}},
        SpecialLevel{"level17", {{"Stunt no Is 0", 2}, {"Stunt no Is 1", 1}}, {}},
        SpecialLevel{"level18", {{"autoplay: rub", 2}}, {}},
        SpecialLevel{"level19", {{"Eagle Method", 1}, {"EagleEnd", 1}}, {}},
        // The late races mix the special obstacles.
        SpecialLevel{"level20", all({rubbed(2), kGlass}), playersBearsGone(2)},
        SpecialLevel{"level21", all({rubbed(2), kEagleRide, kZipline}), {}},
        SpecialLevel{"level22", all({kEagleRide, kGlass}), {}},
        SpecialLevel{"level23", all({kEagleRide, kZipline, kGlass}), playersBearsGone(2)},
        SpecialLevel{"level24", all({kZipline, kGlass, {{"Stunt no Is 1", 2}, {"Stunt no Is 0", 1}, {"Stunt no Is 2", 1}}}), {}},
        SpecialLevel{"level25", all({rubbed(2), kZipline}), playerOffHisShark},
        SpecialLevel{"level26", all({rubbed(2), kGlass}), playersBearsGone(2)},
        SpecialLevel{"level27", all({kEagleRide, kZipline, kGlass}), playersBearsGone(1)},
        SpecialLevel{"level28", all({rubbed(2), kEagleRide, kZipline, kGlass}),
                     [](World& w) {
                         playersBearsGone(1)(w);
                         playerOffHisShark(w);
                     }}),
    [](const auto& info) { return std::string(info.param.level); });

// Missing every first attempt: a fall into the water at each stone stretch (then the row is
// crossed), a slow row across each river, and a set-back at every board.
struct MissCase {
    const char* level;
    int boards;
    int falls;
    int stretchesSatOut;
};

class SpecialLevelsMissed : public ::testing::TestWithParam<MissCase> {};

TEST_P(SpecialLevelsMissed, FallInOrAreSetBackAsThePlayerWouldBe) {
    const MissCase& c = GetParam();
    const Played p = play(c.level, 1);
    expectCleanRun(p, c.level);
    EXPECT_EQ(p.setBacks, c.boards);
    EXPECT_EQ(p.fallsIn, c.falls);
    EXPECT_EQ(countIn(p.log, "autoplay: no rub\n"), c.stretchesSatOut);
    EXPECT_EQ(countIn(p.log, " instead of "), c.boards);
}

INSTANTIATE_TEST_SUITE_P(Races, SpecialLevelsMissed,
                         ::testing::Values(MissCase{"level4", 5, 2, 2}, MissCase{"level5", 5, 0, 2},
                                           MissCase{"level9", 6, 0, 0}, MissCase{"level10", 4, 0, 0},
                                           MissCase{"level11", 6, 0, 0}, MissCase{"level14", 6, 2, 2},
                                           MissCase{"level20", 10, 2, 2}),
                         [](const auto& info) { return std::string(info.param.level); });

}  // namespace
}  // namespace glyph::test
