// A sign board folds once the player's runner is past it and the camera is not, judged from where
// the board stands now: it or its obstacle may have moved since it last looked.
#include <functional>
#include <ostream>

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/components.h"
#include "game/race/board_fold.h"

namespace glyph::test {
namespace {

struct Stage {
    World world;
    GameObject* track;
    GameObject* obstacle;
    GameObject* elsewhere;
    GameObject* board;

    // The runner at z 5, the camera behind it at z -10, the board ahead at z 20 and another
    // obstacle at the origin, behind the runner.
    Stage() {
        world.createObject("aj").transform().setPosition({0, 0, 5});
        GameObject& camera = world.createObject("camera");
        camera.tag = "MainCamera";
        camera.addComponent<Camera>();
        camera.transform().setPosition({0, 2, -10});
        track = &world.createObject("track");
        obstacle = &world.createObject("obstacle", track);
        obstacle->transform().setPosition({0, 0, 20});
        elsewhere = &world.createObject("elsewhere", track);
        board = &world.createObject("board", obstacle);
        world.createObject("panel", board);
        board->addComponent<game::boardFold>();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1.0 / 60);
    }
    bool folding() const { return board->getComponent<game::boardFold>()->folding; }
};

struct MoveCase {
    const char* name;
    std::function<void(Stage&)> move;
    bool folds;
    friend void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }
};

class BoardFoldAfterAMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(BoardFoldAfterAMove, JudgesFromWhereTheBoardStandsNow) {
    const MoveCase& c = GetParam();
    Stage stage;
    stage.frames(3);
    ASSERT_FALSE(stage.folding()) << "the runner has not reached the board";
    c.move(stage);
    stage.frames(3);
    EXPECT_EQ(stage.folding(), c.folds) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Board, BoardFoldAfterAMove,
    ::testing::Values(
        MoveCase{"nothing_moves", [](Stage&) {}, false},
        MoveCase{"its_obstacle_moves_behind_the_runner",
                 [](Stage& s) { s.obstacle->transform().setPosition({0, 0, 0}); }, true},
        MoveCase{"the_track_moves_it_behind_the_runner",
                 [](Stage& s) { s.track->transform().setPosition({0, 0, -20}); }, true},
        MoveCase{"it_moves_to_an_obstacle_behind_the_runner",
                 [](Stage& s) { s.board->transform().setParent(&s.elsewhere->transform(), false); }, true},
        MoveCase{"its_obstacle_moves_to_just_behind_the_runner",
                 [](Stage& s) { s.obstacle->transform().setPosition({0, 0, 4}); }, true}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

}  // namespace
}  // namespace glyph::test
