// What the screen tells the player on a shipped level (its own canvas and boards): a passed board
// folds away without touching its volume, a failure flashes, thuds and shakes, an ignored drawing
// puffs where the finger lifted, and the place badges follow the runners.
#include <gtest/gtest.h>

#include "backend/session/session.h"
#include "engine/audio/audio_source.h"
#include "engine/input/pointer.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/ui/ui.h"
#include "game/frontend/race_feedback.h"
#include "game/frontend/race_standings.h"
#include "game/gesture/strokes.h"
#include "game/race/board_fold.h"
#include "game/race/running.h"

namespace glyph::test {
namespace {

class ShippedRace {
public:
    ShippedRace() : session_(options()) {
        frames(2);
        player().live();
        frames(1);
    }
    static RunOptions options() {
        RunOptions o;
        o.headless = true;
        o.scene = std::string(GLYPH_SOURCE_DIR) + "/assets/scenes/level1.json";
        o.prefs = ":memory:";
        o.assets = std::string(GLYPH_SOURCE_DIR) + "/assets";
        return o;
    }
    World& world() { return session_.world(); }
    GameObject& object(const std::string& path) { return need(world().findPath(path), path.c_str()); }
    game::running& player() { return *object("aj").getComponent<game::running>(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) session_.frame(1.0 / 60);
    }
    template <class Done> void until(Done done, int limit = 60 * 30) {
        for (int i = 0; i < limit && !done(); ++i) frames(1);
        ASSERT_TRUE(done()) << "never happened";
    }

private:
    GameSession session_;
};

TEST(RaceFeedback, APassedBoardFoldsItsLookAndKeepsItsVolume) {
    ShippedRace race;
    GameObject& board = race.object("sign 1/board 1");
    const auto& fold = *board.getComponent<game::boardFold>();
    GameObject& panel = race.object("sign 1/board 1/panel");   // the board is renamed once rated
    const glm::quat upright = panel.transform().localRotation();
    race.until([&] { return board.getComponent<SpriteRenderer>()->enabled(); });
    race.player().checking(race.player().wehave);
    EXPECT_EQ(fold.fold, 0.0f) << "not before the runner is past it";
    race.until([&] { return fold.fold >= 1; });
    EXPECT_GT(race.player().transform().position().z, board.transform().position().z);
    EXPECT_LT(std::abs(glm::dot(panel.transform().localRotation(), upright)), 0.75f)
        << "the panel lies flat";
    EXPECT_TRUE(board.getComponent<Collider>()->enabled());
    EXPECT_EQ(board.transform().localRotation(), glm::quat(1, 0, 0, 0)) << "the volume itself stays upright";
    EXPECT_EQ(board.getComponent<SpriteRenderer>()->color.a, 0.0f);
    const GameObject& lane0 = race.object("sign 1/board 0");
    EXPECT_EQ(lane0.layer(), 0) << "the opponents' boards are left as the race needs them";
}

TEST(RaceFeedback, AFailureFlashesThudsAndShakesTheCamera) {
    ShippedRace race;
    auto& flash = *race.object("Canvas/failure flash").getComponent<game::failureFlash>();
    const AudioSource& thud = *race.object("Canvas/failure flash").getComponent<AudioSource>();
    const long before = thud.playCount();
    race.until([&] { return race.player().stopDraw; });
    race.frames(1);
    EXPECT_GE(flash.age, 0.0f);
    EXPECT_GT(race.object("Canvas/failure flash").getComponent<Image>()->color.a, 0.2f);
    EXPECT_EQ(thud.playCount(), before + 1);
    race.frames(60);
    EXPECT_LT(flash.age, 0.0f) << "over within a second";
    EXPECT_EQ(race.object("Canvas/failure flash").getComponent<Image>()->color.a, 0.0f);
}

// A drawing far longer than the sign ahead is not judged: no wrong marker, but a puff where the
// finger lifted. A drawing that is judged (wrong here) gives no puff.
TEST(RaceFeedback, AnIgnoredDrawingPuffsWhereTheFingerLifted) {
    ShippedRace race;
    race.until([&] { return !race.player().wehave.empty(); });
    GameObject& puff = race.object("Canvas/ignored cue/puff");
    auto draw = [&](const char* pattern) {
        game::StrokeDrawing d;
        d.start = {300, 700};
        d.size = 80;
        d.frames = 40;
        const std::vector<glm::vec2> samples = game::strokeSamples(pattern, d);
        Pointer& pointer = Pointer::of(race.world());
        pointer.down(static_cast<int>(samples[0].x), static_cast<int>(samples[0].y));
        race.frames(1);
        for (size_t i = 1; i < samples.size(); ++i) {
            pointer.move(static_cast<int>(samples[i].x), static_cast<int>(samples[i].y));
            race.frames(1);
        }
        pointer.up();
        race.frames(1);
        return samples.back();
    };
    draw("2 3 ");   // wrong for the V ahead: judged
    EXPECT_FALSE(puff.activeSelf());
    const glm::vec2 lifted = draw("1 2 3 4 1 2 3 4 ");
    EXPECT_TRUE(puff.activeSelf());
    const auto& rect = *puff.getComponent<RectTransform>();
    // The default screen is the canvas's own size: reference pixels are screen pixels.
    EXPECT_NEAR(rect.anchoredPosition.x, lifted.x, 1);
    EXPECT_NEAR(rect.anchoredPosition.y, lifted.y, 1);
    race.frames(40);
    EXPECT_FALSE(puff.activeSelf());
}

TEST(RaceFeedback, ThePlaceBadgesFollowTheRunnersAndTheNamesStay) {
    ShippedRace race;
    const auto& standings = *race.object("Canvas/hud/standings").getComponent<game::raceStandings>();
    EXPECT_EQ(standings.place, (std::array<int, 3>{1, 2, 3}));
    race.until([&] { return race.player().stopDraw; });   // the player stumbles and is set back
    race.frames(120);
    EXPECT_GT(standings.place[0], 1) << "an opponent is ahead now";
    EXPECT_EQ(race.object("Canvas/hud/first/place").getComponent<Text>()->text, std::to_string(standings.place[0]));
    EXPECT_EQ(standings.place[0] + standings.place[1] + standings.place[2], 6) << "three different places";
    EXPECT_EQ(race.object("Canvas/hud/first/name").getComponent<Text>()->text, "You") << "row 1 is the player's";
}

}  // namespace
}  // namespace glyph::test
