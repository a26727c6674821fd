// Whole races played by the player bot (--autoplay): from the loader through the menu, every sign
// board and the finish to the win or lose panel, on the small race fixture and on each shipped
// level; the bot's drawings themselves; its rubbing; and the demo race of scripts/play.
#include <gtest/gtest.h>

#include "program_helpers.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "backend/session/autoplay.h"
#include "backend/session/session.h"
#include "engine/anim/animator_component.h"
#include "engine/core/log.h"
#include "engine/input/pointer.h"
#include "engine/render/components.h"
#include "engine/scene/list_expansion.h"
#include "engine/scene/scene_loader.h"
#include "engine/services/prefs_store.h"
#include "engine/track/track_follower.h"
#include "game/frontend/canvasmanager.h"
#include "game/frontend/saved_progress.h"
#include "game/gesture/strokes.h"
#include "game/race/game_manager.h"
#include "game/race/running.h"

namespace glyph::test {
namespace {

const std::string kFixtureAssets = std::string(GLYPH_SOURCE_DIR) + "/tests/backend/session/fixtures/race";
const std::string kShippedAssets = std::string(GLYPH_SOURCE_DIR) + "/assets";
constexpr double kFps = 30;              // races are minutes of game time: a modest frame rate
constexpr double kRaceLimit = 600;       // real seconds one race may take at most

// A preference store file whose stored level is `level` (a build index of today's numbering), so
// the loader opens that level.
class LevelPrefs {
public:
    explicit LevelPrefs(int level) {
        char name[] = "/tmp/glyph-autoplay-prefs-XXXXXX";
        close(mkstemp(name));
        std::remove(name);
        path_ = name;
        game::progress::setLevelNo(*PrefsStore::open(path_), level);
    }
    ~LevelPrefs() {
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path_ + suffix).c_str());
    }
    LevelPrefs(const LevelPrefs&) = delete;
    LevelPrefs& operator=(const LevelPrefs&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

bool hasLevel(const std::string& assets, int level) {
    try {
        return BuildList(assets).sceneCount() > level;
    } catch (const DataError&) {
        return false;
    }
}

RunOptions botOptions(const std::string& assets, const std::string& prefs, double miss, std::uint32_t seed) {
    RunOptions o;
    o.headless = true;
    o.assets = assets;
    o.prefs = prefs;
    o.fps = kFps;
    o.seed = seed;
    o.autoplay = true;
    o.autoplayMiss = miss;
    return o;
}

bool shown(const Ref<GameObject>& panel) { return panel.get() && panel->activeInHierarchy(); }

// What the test saw of one race level, from its load to its panel.
struct PlayedRace {
    int level = -1;
    bool ended = false;                       // the bot recorded the finish
    RaceOutcome outcome;
    bool winPanel = false;
    bool losePanel = false;
    std::string secondName, thirdName;        // the opponents' name labels
    // Boards by identity (a solved board is renamed); compared only, never followed.
    std::vector<const GameObject*> failedAt;  // the board of each set-back, in order
    std::set<const GameObject*> drawnAt;      // the boards the bot drew at
    std::set<const GameObject*> solved;       // the boards the player solved
    std::string firstFailure;                 // the path of the first board failed at
    bool panelSeen() const { return winPanel || losePanel; }
};

const GameObject* boardAhead(const game::running& runner) {
    const SpriteRenderer* picture = runner.renderers.get();
    return picture ? &picture->gameObject() : nullptr;
}

// Runs a bot session frame by frame and keeps one PlayedRace per race level it enters.
class RaceWatch {
public:
    explicit RaceWatch(const RunOptions& options) : session_(options) {}

    // Plays until `enough` says so or the run reaches `limit` real seconds.
    template <class Enough> void play(Enough enough, double limit) {
        while (!enough(races) && session_.realTime() < limit) {
            session_.frame(1.0 / kFps);
            observe();
        }
    }
    int panels() const {
        return static_cast<int>(std::count_if(races.begin(), races.end(), [](auto& r) { return r.panelSeen(); }));
    }
    GameSession& session() { return session_; }
    const std::string& log() const { return log_.text(); }

    std::vector<PlayedRace> races;

private:
    void observe() {
        auto* front = game::canvasmanager::Instance.get();
        if (!front) return;
        if (front_.get() != front) {
            front_ = game::canvasmanager::Instance;
            races.push_back({});
            races.back().level = session_.world().sceneIndex();
            failing_ = false;
        }
        PlayedRace& race = races.back();
        GameObject* aj = session_.world().find("aj");
        if (auto* runner = aj ? aj->getComponent<game::running>() : nullptr) {
            if (runner->stopDraw && !failing_) {
                race.failedAt.push_back(boardAhead(*runner));
                if (race.firstFailure.empty() && boardAhead(*runner)) race.firstFailure = boardAhead(*runner)->path();
            }
            failing_ = runner->stopDraw;
            // A drawing starts on the frame its line is logged, at the board shown then.
            for (size_t at = log_.text().find("autoplay: draw ", drawLines_); at != std::string::npos;
                 at = log_.text().find("autoplay: draw ", at + 1)) {
                race.drawnAt.insert(boardAhead(*runner));
                drawLines_ = at + 1;
            }
        }
        for (auto* board : session_.world().findObjectsOfType<SpriteRenderer>())
            if (board->gameObject().name() == "passed") race.solved.insert(&board->gameObject());
        const auto& outcomes = session_.autoplay()->races();
        if (!race.ended && outcomes.size() > recorded_) {
            race.ended = true;
            race.outcome = outcomes.back();
            recorded_ = outcomes.size();
        }
        if (race.ended && !race.panelSeen() && (shown(front->winpanel) || shown(front->loosePanel))) {
            race.winPanel = shown(front->winpanel);
            race.losePanel = shown(front->loosePanel);
            race.secondName = front->secoundPosName->text;
            race.thirdName = front->thirdPosName->text;
        }
    }

    Log::Capture log_;   // before the session, so it sees the session's first lines
    GameSession session_;
    Ref<game::canvasmanager> front_;
    bool failing_ = false;
    size_t drawLines_ = 0;
    size_t recorded_ = 0;
};

// One race from the loader, which opens `level`, to the race's panel.
PlayedRace playRace(const std::string& assets, int level, double miss, std::uint32_t seed, std::string* log = nullptr) {
    LevelPrefs prefs(level);
    RaceWatch watch(botOptions(assets, prefs.path(), miss, seed));
    watch.play([&](const auto&) { return watch.panels() == 1; }, kRaceLimit);
    if (log) *log = watch.log();
    EXPECT_EQ(watch.races.size(), 1u) << watch.log().substr(0, 4000);
    return watch.races.empty() ? PlayedRace{} : watch.races.front();
}

int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void expectNoHandlerFailed(const std::string& log) {
    EXPECT_EQ(log.find("MissingReference in "), std::string::npos) << log.substr(log.find("MissingReference in "), 300);
    EXPECT_EQ(log.find("Error in "), std::string::npos) << log.substr(log.find("Error in "), 300);
    EXPECT_EQ(log.find("autoplay: skipped"), std::string::npos);
}

// The race ended, its panel tells the same outcome, and the bot drew at one board at least.
void expectRaceToItsPanel(const PlayedRace& r, int level) {
    ASSERT_TRUE(r.ended) << "level " << level << ": no finish within " << kRaceLimit << " s";
    EXPECT_EQ(r.level, level);
    EXPECT_EQ(r.outcome.level, level);
    EXPECT_EQ(r.winPanel, r.outcome.won);
    EXPECT_EQ(r.losePanel, !r.outcome.won);
    EXPECT_FALSE(r.drawnAt.empty());
}

// Drawing every sign right, the runner is never set back and every board drawn at is solved.
void expectEveryBoardSolvedFirstTime(const PlayedRace& r) {
    EXPECT_TRUE(r.failedAt.empty()) << "level " << r.level << ": set back at " << r.firstFailure;
    EXPECT_EQ(r.solved, r.drawnAt) << "level " << r.level;
}

struct LevelCase {
    const char* name;
    const std::string* assets;
    int level;
};

std::string caseName(const ::testing::TestParamInfo<LevelCase>& info) { return info.param.name; }
void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.name; }

// The shipped build: the tutorial race first, then the races.
const LevelCase kLevels[] = {
    {"Fixture", &kFixtureAssets, 1},
    {"Tutorial", &kShippedAssets, 1},
    {"Level1", &kShippedAssets, 2},
    {"Level2", &kShippedAssets, 3},
    {"Level3", &kShippedAssets, 4},
};

class WholeRace : public ::testing::TestWithParam<LevelCase> {
protected:
    void SetUp() override {
        if (!hasLevel(*GetParam().assets, GetParam().level)) GTEST_SKIP() << "the build list has no level " << GetParam().level;
    }
};

// With every first drawing wrong, the runner is set back once at each board, then the bot
// draws it right, so the race still reaches its panel.
TEST_P(WholeRace, MissingEveryFirstDrawingSetsThePlayerBackAtEveryBoard) {
    std::string log;
    const PlayedRace r = playRace(*GetParam().assets, GetParam().level, 1, 7, &log);
    expectRaceToItsPanel(r, GetParam().level);
    expectNoHandlerFailed(log);
    const std::set<const GameObject*> failedOnce(r.failedAt.begin(), r.failedAt.end());
    EXPECT_EQ(failedOnce.size(), r.failedAt.size()) << "a board failed at twice";
    EXPECT_EQ(failedOnce, r.drawnAt);
    EXPECT_EQ(r.solved, r.drawnAt);
    EXPECT_EQ(log.find("autoplay: Play\n"), log.rfind("autoplay: Play\n"));
    EXPECT_EQ(occurrences(log, " instead of "), static_cast<int>(r.drawnAt.size()));
}

INSTANTIATE_TEST_SUITE_P(Levels, WholeRace, ::testing::ValuesIn(kLevels), caseName);

// From a fresh store the bot plays the tutorial race and the next two in a row, each from its load
// to its win panel (a lost race is retried on the same level), drawing every sign right.
TEST(WholeRaceShipped, PlaysTheTutorialAndTheNextTwoInARow) {
    if (!hasLevel(kShippedAssets, 3)) GTEST_SKIP() << "the shipped build list has fewer than three levels";
    RunOptions o = botOptions(kShippedAssets, ":memory:", 0, 7);
    RaceWatch watch(o);
    auto won = [](const std::vector<PlayedRace>& races) {
        return std::count_if(races.begin(), races.end(), [](auto& r) { return r.winPanel; });
    };
    watch.play([&](const auto& races) { return won(races) == 3; }, 600);
    ASSERT_EQ(won(watch.races), 3) << watch.log().substr(0, 4000);
    std::vector<int> wonLevels;
    for (size_t i = 0; i < watch.races.size(); ++i) {
        const PlayedRace& r = watch.races[i];
        expectRaceToItsPanel(r, r.level);
        expectEveryBoardSolvedFirstTime(r);
        if (r.outcome.won) {
            wonLevels.push_back(r.level);
        } else if (i + 1 < watch.races.size()) {
            EXPECT_EQ(watch.races[i + 1].level, r.level) << "a lost race is retried";
        }
    }
    EXPECT_EQ(wonLevels, (std::vector<int>{1, 2, 3}));
    expectNoHandlerFailed(watch.log());
}

// With the shop skill the bot spends its first winnings on the cheapest character: after three
// won races the store owns it, written "char", its key, "coins" in that order, and the next
// race's runner wears it from the start.
TEST(WholeRaceShipped, TheBotBuysTheCheapestCharacterAndTheNextRaceWearsIt) {
    const Json cast = readList(kShippedAssets, "cast");
    ASSERT_FALSE(cast.empty());
    size_t cheapest = 0;
    for (size_t i = 0; i < cast.size(); ++i)
        if (cast[i]["price"].get<int>() < cast[cheapest]["price"].get<int>()) cheapest = i;
    const std::string key = cast[cheapest]["name"].get<std::string>();

    RunOptions o = botOptions(kShippedAssets, ":memory:", 0, 7);
    o.autoplayShop = true;
    RaceWatch watch(o);
    std::vector<std::string> writes;
    watch.session().prefs().setWriteListener([&](const std::string& k) { writes.push_back(k); });
    auto wins = [](const std::vector<PlayedRace>& races) {
        return std::count_if(races.begin(), races.end(), [](auto& r) { return r.winPanel; });
    };
    // Three wins, then the race after them once its runner has dressed.
    auto dressed = [&] {
        GameObject* aj = watch.session().world().find("aj");
        const auto* runner = aj ? aj->getComponent<game::running>() : nullptr;
        return runner && runner->modelanim;
    };
    watch.play([&](const auto& races) { return wins(races) == 3 && !races.back().winPanel && dressed(); }, 900);
    ASSERT_EQ(wins(watch.races), 3) << watch.log().substr(0, 4000);
    PrefsStore& store = watch.session().prefs();
    EXPECT_EQ(store.getInt(key, 0), 1) << "owned";
    EXPECT_EQ(store.getInt("char", -1), static_cast<int>(cheapest));
    const auto bought = std::find(writes.begin(), writes.end(), key);
    ASSERT_NE(bought, writes.end()) << watch.log().substr(0, 4000);
    ASSERT_TRUE(bought != writes.begin() && bought + 1 != writes.end());
    EXPECT_EQ(*(bought - 1), "char");
    EXPECT_EQ(*(bought + 1), "coins");
    const auto* runner = watch.session().world().find("aj")->getComponent<game::running>();
    ASSERT_NE(runner, nullptr);
    EXPECT_EQ(runner->modelanim->gameObject().name(),
              game::GameManager::Instance->charcterPrefabs.at(cheapest)->name());
    EXPECT_NE(watch.log().find("autoplay: buy " + key), std::string::npos);
    expectNoHandlerFailed(watch.log());
}

// The fixture's opponents fail one board (aj (1)) and two boards (aj (2)): a player who never
// misses wins, one who misses both first drawings loses to aj (1), named by the first label.
TEST(WholeRaceFixture, TheWinnerIsThePlayerOrTheOpponentWhoFinishedFirst) {
    std::string log;
    const PlayedRace clean = playRace(kFixtureAssets, 1, 0, 7, &log);
    expectRaceToItsPanel(clean, 1);
    expectEveryBoardSolvedFirstTime(clean);
    expectNoHandlerFailed(log);
    EXPECT_TRUE(clean.outcome.won);
    EXPECT_EQ(clean.outcome.winner, "You");
    const PlayedRace missed = playRace(kFixtureAssets, 1, 1, 7);
    EXPECT_FALSE(missed.outcome.won);
    EXPECT_EQ(missed.outcome.winner, missed.secondName);
    EXPECT_NE(missed.secondName, missed.thirdName);
}

// The same seed plays the same race; the bot's draws come from its own generator, so the game's
// generator is where it would be without the bot.
TEST(WholeRaceFixture, TheBotRepeatsWithTheSeedAndLeavesTheGamesDrawsAlone) {
    auto bot = [] {
        LevelPrefs prefs(1);
        Log::Capture log;
        GameSession session(botOptions(kFixtureAssets, prefs.path(), 0.5, 3));
        while (session.autoplay()->races().empty() && session.realTime() < kRaceLimit) session.frame(1.0 / kFps);
        return std::pair{log.text(), session.world().random().value()};
    };
    const auto [firstLog, firstDraw] = bot();
    const auto [secondLog, secondDraw] = bot();
    EXPECT_EQ(firstLog, secondLog);
    EXPECT_EQ(firstDraw, secondDraw);
    ASSERT_NE(firstLog.find("autoplay: race 1"), std::string::npos);
    ASSERT_NE(firstLog.find(" instead of "), std::string::npos) << "the seed should miss once at least";

    // Without the bot the level sits in its menu; the fixture's game draws nothing after the level's start.
    LevelPrefs prefs(1);
    RunOptions idle = botOptions(kFixtureAssets, prefs.path(), 0, 3);
    idle.autoplay = false;
    GameSession session(idle);
    for (int f = 0; f < 200; ++f) session.frame(1.0 / kFps);
    EXPECT_EQ(session.world().random().value(), firstDraw);
}

// The frame number of the first log line holding `what`, or -1.
long frameOf(const std::string& log, const std::string& what) {
    const size_t at = log.find(what);
    if (at == std::string::npos) return -1;
    const size_t line = log.rfind("[f ", at);
    return line == std::string::npos ? -1 : std::stol(log.substr(line + 3));
}

// The reaction time holds back both the press of Play and the drawing after the sign shows,
// counted from the level's first frame on the screen.
TEST(WholeRaceFixture, TheReactionTimeDelaysPlayAndEveryDrawing) {
    auto firstFrames = [](double delay) {
        LevelPrefs prefs(1);
        Log::Capture log;
        RunOptions o = botOptions(kFixtureAssets, prefs.path(), 0, 7);
        o.autoplayDelay = delay;
        GameSession session(o);
        while (!log.contains("autoplay: draw V") && session.realTime() < kRaceLimit) session.frame(1.0 / kFps);
        // Even with no reaction time the bot presses only what the screen has shown.
        EXPECT_FALSE(log.contains("click ignored")) << "delay " << delay << ":\n" << log.text();
        return std::pair{frameOf(log.text(), "autoplay: Play"), frameOf(log.text(), "autoplay: draw V")};
    };
    const auto [quickPlay, quickDraw] = firstFrames(0);
    const auto [slowPlay, slowDraw] = firstFrames(1);
    ASSERT_GT(quickDraw, 0);
    EXPECT_EQ(slowPlay - quickPlay, kFps);
    EXPECT_EQ(slowDraw - quickDraw, 2 * kFps) << "one second later to Play, one more to the drawing";
}

// Leaving the level in the middle of a drawing lifts the finger, and the bot takes up the next
// level the loader opens as a fresh one.
TEST(WholeRaceFixture, ASceneChangeMidDrawingLiftsTheFingerAndTheBotStartsAfresh) {
    LevelPrefs prefs(1);
    Log::Capture log;
    GameSession session(botOptions(kFixtureAssets, prefs.path(), 0, 7));
    while (!log.contains("autoplay: draw ") && session.realTime() < kRaceLimit) session.frame(1.0 / kFps);
    session.frame(1.0 / kFps);
    ASSERT_TRUE(Pointer::of(session.world()).held());
    session.world().loadScene(0);
    session.frame(1.0 / kFps);
    session.frame(1.0 / kFps);
    EXPECT_FALSE(Pointer::of(session.world()).held());
    while (log.count("autoplay: draw ") < 2 && session.realTime() < kRaceLimit) session.frame(1.0 / kFps);
    EXPECT_EQ(log.count("autoplay: Play"), 2);
    EXPECT_EQ(log.count("autoplay: draw V"), 2);
    EXPECT_FALSE(log.contains("autoplay: skipped"));
}

// --------------------------------------------------------------------------------------------
// The drawing: every sign's shape drawn by the bot's finger reads back as a fitting stroke, on
// the reference screen, the default window and a very small one, and stays on the screen.

TEST(BotDrawing, EveryShapeReadsBackAsAFittingStroke) {
    const std::array<std::array<int, 2>, 3> screens{{{1080, 1920}, {540, 960}, {240, 320}}};
    for (const auto& [width, height] : screens) {
        for (const game::SignShape& shape : game::kSignShapes) {
            const auto samples = Autoplay::drawingSamples(std::string(shape.expected), width, height, 11);
            game::StrokeState state;
            for (size_t i = 0; i < samples.size(); ++i) {
                EXPECT_GE(samples[i].x, 0);
                EXPECT_LT(samples[i].x, width);
                EXPECT_GE(samples[i].y, 0);
                EXPECT_LT(samples[i].y, height);
                game::strokeFrame(state, {true, i == 0, false, samples[i]});
            }
            ASSERT_TRUE(game::strokeFrame(state, {false, false, true, samples.back()}));
            EXPECT_EQ(game::judgeStroke(state.dir, shape.expected, shape.reverse, true), game::StrokeVerdict::Fits)
                << shape.tag << " on " << width << "x" << height << " read as \"" << state.dir << "\"";
        }
    }
}

// Across a rub stretch the bot rubs left and right, so the runner speeds up to the stretch's cap
// instead of slowing to 2; off the stretch it lifts the finger.
TEST(BotRubbing, KeepsTheRunnerFastAcrossAStretch) {
    LevelPrefs prefs(1);
    Log::Capture log;
    GameSession session(botOptions(kFixtureAssets, prefs.path(), 0, 7));
    game::running* runner = nullptr;
    while (session.realTime() < 60 && !(runner && runner->idel && runner->sF && runner->sF->enabled())) {
        session.frame(1.0 / kFps);
        GameObject* aj = session.world().find("aj");
        runner = aj ? aj->getComponent<game::running>() : nullptr;
    }
    ASSERT_TRUE(runner) << "the race never went live";
    runner->stone = true;
    for (int f = 0; f < 3 * kFps; ++f) session.frame(1.0 / kFps);
    EXPECT_NE(log.text().find("autoplay: rub"), std::string::npos);
    EXPECT_NE(log.text().find("IncreaseSpeed"), std::string::npos);
    EXPECT_GE(runner->sF->followSpeed, 4.4f);
    runner->stone = false;
    session.frame(1.0 / kFps);
    session.frame(1.0 / kFps);
    EXPECT_FALSE(Pointer::of(session.world()).held());
}

// --------------------------------------------------------------------------------------------
// The program: the demo race of scripts/play, and the bot playing levels in a row.

std::string lastLine(const std::string& out) {
    const size_t end = out.find_last_not_of('\n');
    if (end == std::string::npos) return {};
    const size_t start = out.rfind('\n', end);
    return out.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

TEST(DemoRace, PlaysFromTheLoaderAndPrintsTheWinner) {
    const std::string fixture = "--prefs :memory: --fps 30 --assets " + kFixtureAssets;
    const ProgramRun won = glyphrun("--demo " + fixture);
    EXPECT_EQ(won.code, 0) << won.out;
    EXPECT_EQ(lastLine(won.out), "Winner: You");
    EXPECT_NE(won.out.find("autoplay: race 1 won"), std::string::npos);
    EXPECT_EQ(won.out.find("autoplay: Next"), std::string::npos) << "the demo ends with its first race";

    const ProgramRun lost = glyphrun("--demo --autoplay-miss 1 " + fixture);
    EXPECT_EQ(lost.code, 0) << lost.out;
    EXPECT_EQ(lastLine(lost.out).rfind("Winner: ", 0), 0u) << lost.out;
    EXPECT_NE(lastLine(lost.out), "Winner: You");

    const ProgramRun cut = glyphrun("--demo --seconds 5 " + fixture);
    EXPECT_EQ(cut.code, 1);
    EXPECT_NE(cut.out.find("the demo race did not end within 5 s"), std::string::npos) << cut.out;

    EXPECT_EQ(glyphrun("--demo --autoplay-miss 2 " + fixture).code, 2);
}

// Each won race is followed by Next and the next level's race, in order.
void expectLevelsInARow(const std::string& out, int levels) {
    size_t at = 0;
    for (int level = 1; level <= levels; ++level) {
        at = out.find("autoplay: race " + std::to_string(level) + " won", at);
        ASSERT_NE(at, std::string::npos) << "level " << level << " was not won in turn:\n" << out.substr(0, 3000);
        if (level < levels) {
            at = out.find("autoplay: Next", at);
            ASSERT_NE(at, std::string::npos);
        }
    }
}

TEST(BotProgram, PlaysTheFixtureLevelsInARow) {
    const ProgramRun r = glyphrun("--headless --autoplay --seed 7 --seconds 120 --fps 30 --prefs :memory: --assets " +
                                  kFixtureAssets);
    EXPECT_EQ(r.code, 0);
    expectLevelsInARow(r.out, 2);
}

}  // namespace
}  // namespace glyph::test
