// The rope-unwind puzzle on its own fixture: the markers on the wraps, wraps coming off (several
// in one frame), the win with one piece left, and turning the spool with a held finger.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/session/session.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/pointer.h"
#include "engine/physics/rope.h"
#include "game/opponents/punch_obstacle.h"

namespace glyph::test {
namespace {

const std::string kFixtures = GLYPH_SOURCE_DIR "/tests/game/opponents/fixtures";

class Puzzle {
public:
    explicit Puzzle(int wraps = 5) {
        std::ifstream in(kFixtures + "/puzzle.json");
        nlohmann::json scene = nlohmann::json::parse(in, nullptr, true, /*ignore_comments=*/true);
        scene["objects"][1]["children"][0]["components"][0]["pieceCount"] = wraps;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::string(GLYPH_BINARY_DIR) + "/puzzle-" + std::to_string(::getpid()) + "-" + info->name() + ".json";
        std::ofstream(path_) << scene.dump();
        RunOptions o;
        o.headless = true;
        o.scene = path_;
        o.assets = kFixtures + "/assets";
        o.prefs = ":memory:";
        session_ = std::make_unique<GameSession>(o);
    }
    ~Puzzle() {
        session_.reset();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

    World& world() { return session_->world(); }
    game::RotateObject& spool() { return *world().findPath("spool")->getComponent<game::RotateObject>(); }
    GameObject& rope() { return *world().findPath("spool/Rope"); }
    bool panelShown() { return world().findPath("LevelWinPanel")->activeSelf(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) session_->frame(1.0 / 60);
    }
    // Takes `n` wraps off the front of the rope at once, as a fast turn does within one frame.
    void loseWraps(int n) {
        for (int i = 0; i < n; ++i) world().remove(*rope().child(i));
    }
    int live(const std::string& name) {
        int count = 0;
        for (auto& o : world().objects())
            if (o->name() == name && !o->removed() && !o->removalPending()) ++count;
        return count;
    }
    const Log::Capture& log() const { return log_; }

private:
    Log::Capture log_;
    std::string path_;
    std::unique_ptr<GameSession> session_;
};

TEST(RopePuzzle, EachWrapCarriesAMarkerOnItsBackEnd) {
    Puzzle puzzle;
    game::RotateObject& spool = puzzle.spool();
    ASSERT_EQ(spool.CubeTransform.size(), 5u);
    ASSERT_EQ(spool.cubepose.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        GameObject& marker = *spool.CubeTransform[i];
        EXPECT_EQ(marker.name(), "Cubes" + std::to_string(i));
        EXPECT_EQ(marker.parent(), &spool.gameObject()) << "a marker turns with the spool";
        const glm::vec3 backEnd = puzzle.rope().child(static_cast<int>(i))->getComponent<RopePiece>()->backEnd();
        EXPECT_NEAR(glm::distance(marker.transform().position(), backEnd), 0, 1e-4f);
    }
    EXPECT_FALSE(puzzle.panelShown());
}

// Markers go from the front, one a frame: two wraps lost in one frame burst over two frames.
TEST(RopePuzzle, TwoWrapsLostInOneFrameBurstOverTwoFrames) {
    Puzzle puzzle;
    puzzle.frames(1);
    puzzle.loseWraps(2);
    puzzle.frames(1);
    EXPECT_EQ(puzzle.spool().CubeTransform.size(), 4u);
    EXPECT_EQ(puzzle.live("coin burst"), 1);
    EXPECT_EQ(puzzle.live("star burst"), 1);
    EXPECT_EQ(puzzle.spool().CubeTransform.front()->name(), "Cubes1");
    puzzle.frames(1);
    EXPECT_EQ(puzzle.spool().CubeTransform.size(), 3u);
    EXPECT_EQ(puzzle.live("coin burst"), 2);
    EXPECT_EQ(puzzle.log().count("Cubes2"), 1);
    puzzle.frames(3);
    EXPECT_EQ(puzzle.spool().CubeTransform.size(), 3u);
    EXPECT_FALSE(puzzle.panelShown());
}

TEST(RopePuzzle, WonOnceWithOnePieceLeft) {
    Puzzle puzzle;
    puzzle.frames(1);
    puzzle.loseWraps(3);
    puzzle.frames(1);
    EXPECT_FALSE(puzzle.panelShown()) << "two pieces left";
    puzzle.loseWraps(1);
    puzzle.frames(1);
    EXPECT_TRUE(puzzle.panelShown());
    EXPECT_EQ(puzzle.log().count("Level Completed"), 1);
    puzzle.frames(5);
    EXPECT_EQ(puzzle.log().count("Level Completed"), 1);
    // The markers still catch up, down to the last wrap's.
    EXPECT_EQ(puzzle.spool().CubeTransform.size(), 1u);
    EXPECT_EQ(puzzle.log().count("Cubes4"), 1) << "the last marker's name is logged, the empty list never";
}

TEST(RopePuzzle, ARopeOfOnePieceIsWonInTheFirstFrame) {
    Puzzle puzzle(1);
    puzzle.frames(1);
    EXPECT_TRUE(puzzle.panelShown());
    EXPECT_EQ(puzzle.spool().CubeTransform.size(), 1u);
}

// A press turns nothing until it has been held past 0.1 s; then each frame turns the spool by
// 40 x the frame time x the finger's movement axis, against it for the yaw.
TEST(RopePuzzle, AHeldDragTurnsTheSpoolAndATapNever) {
    Puzzle puzzle;
    Pointer& pointer = Pointer::of(puzzle.world());
    Transform& spool = puzzle.spool().transform();
    const glm::quat rest = spool.rotation();
    pointer.down(300, 900);
    puzzle.frames(1);
    for (int f = 0; f < 5; ++f) {   // 0.1 s, with the finger moving
        pointer.move(300 + 30 * (f + 1), 900);
        puzzle.frames(1);
    }
    EXPECT_NEAR(glm::dot(spool.rotation(), rest), 1, 1e-6f) << "not yet held past the threshold";
    pointer.move(300 + 30 * 6 + 100, 900);
    puzzle.frames(1);
    const float expected = -40.0f / 60.0f * (100 + 30) / 10.0f;   // one frame of 130 px on 1080
    const glm::quat turn = spool.rotation() * glm::inverse(rest);
    EXPECT_NEAR(glm::degrees(glm::angle(turn)), std::abs(expected), 0.05f);
    EXPECT_LT(glm::axis(turn).y, 0) << "dragging to the right turns it the negative way about up";
    pointer.up();
    puzzle.frames(1);
    EXPECT_FLOAT_EQ(puzzle.spool().timer, 0);
}

// Dragging sideways again and again unwinds the rope for real: the spool's turns take the wraps
// off one by one until the rope is free.
TEST(RopePuzzle, DragsUnwindTheRopeUntilItIsFree) {
    Puzzle puzzle;
    Pointer& pointer = Pointer::of(puzzle.world());
    for (int drag = 0; drag < 80 && !puzzle.panelShown(); ++drag) {
        pointer.down(200, 900);
        puzzle.frames(8);
        for (int x = 200; x <= 900; x += 50) {
            pointer.move(x, 900);
            puzzle.frames(1);
        }
        pointer.up();
        puzzle.frames(1);
    }
    EXPECT_TRUE(puzzle.panelShown());
    EXPECT_EQ(puzzle.rope().childCount(), 1);
    EXPECT_EQ(puzzle.log().count("Cubes"), 4) << "each freed wrap's marker burst, the next one named";
    EXPECT_EQ(puzzle.log().count("Level Completed"), 1);
}

}  // namespace
}  // namespace glyph::test
