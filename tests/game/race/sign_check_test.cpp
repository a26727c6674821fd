// Judging the player's strokes against the sign board ahead.
#include "engine/input/pointer.h"
#include "engine/ui/ui.h"
#include "game/frontend/canvasmanager.h"
#include "game/gesture/direction.h"
#include "game/gesture/strokes.h"
#include "game/race/sign_props.h"
#include "tests/game/race/race_fixture.h"

namespace glyph::test {
namespace {

// Layer 13 is what checking leaves a solved board on, so this one number tells the outcome of a
// stroke in these tests.
bool solved(Race& race) { return race.board().layer() == 13; }
// Adds 1 for each object of exactly this name that is still alive. Objects already removed or
// waiting for removal are left out, so a pop-up on its way out cannot pass for a second one.
int count(Race& race, const std::string& name) {
    int n = 0;
    for (auto& o : race.world().objects()) n += o->name() == name && !o->removalPending() && !o->removed();
    return n;
}
// Compares the whole colour exactly, so a lane that is only partly on its way to green does not
// count.
bool green(Race& race, const std::string& path) {
    return race.object(path).getComponent<MeshRenderer>()->material().color == colors::green;
}

// What one stroke should lead to. With fits, the board is solved, with one vibration and one
// pop-up; with marker, only the wrong marker appears. Both false means the stroke is passed over
// without any sign to the player.
struct StrokeCase {
    const char* what;
    const char* tag;
    const char* stroke;
    bool polepresent;
    bool fits;
    bool marker;
};

class Strokes : public ::testing::TestWithParam<StrokeCase> {};

// The tag goes on the board before readBoard, since the patterns the stroke is held against come
// from that reading. The stroke is handed straight to checking, without the recogniser. The last
// expectation holds for ignored strokes too: sn is empty after each verdict.
TEST_P(Strokes, AreJudgedAgainstTheBoardAhead) {
    const StrokeCase& c = GetParam();
    Race race;
    race.board().tag = c.tag;
    race.readBoard();
    race.manager().polepresent = c.polepresent;
    race.player().checking(c.stroke);
    race.frames(1);
    EXPECT_EQ(solved(race), c.fits);
    EXPECT_EQ(race.vibrations(), c.fits ? 1 : 0);
    EXPECT_EQ(race.spawned("wrong marker") != nullptr, c.marker);
    EXPECT_EQ(race.spawned("pop great") != nullptr, c.fits);
    EXPECT_EQ(race.player().sn, "");
}

// In these strokes 1 and 3 are opposites, and so are 2 and 4. A reverse runs the steps backwards
// and flips each one: "4 1 " becomes "3 2 ", and "1 2 3 4 " becomes "2 1 4 3 ". A stroke may have
// extra steps around the pattern: "1 4 1 " and the 8 characters of "2 4 1 3 " both hold "4 1 " and
// fit. An empty stroke counts as wrong, and a pole present keeps the marker away. The name in what
// becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Strokes,
    ::testing::Values(
        StrokeCase{"V_contained", "V", "1 4 1 ", false, true, false},
        // 10 characters against patterns of 4: ignored by the length pre-test, although it
        // holds the expected pattern.
        StrokeCase{"V_too_long", "V", "2 3 4 1 2 ", false, false, false},
        StrokeCase{"V_eight_chars", "V", "2 4 1 3 ", false, true, false},
        StrokeCase{"V_reverse", "V", "3 2 ", false, true, false},
        StrokeCase{"V_wrong", "V", "1 2 ", false, false, true},
        StrokeCase{"V_tap", "V", "", false, false, true},
        StrokeCase{"V_wrong_with_pole", "V", "1 2 ", true, false, false},
        StrokeCase{"V_tap_with_pole", "V", "", true, false, false},
        StrokeCase{"R_reverse", "R", "2 1 4 3 ", false, true, false},
        StrokeCase{"R_expected", "R", "1 2 3 4 ", false, true, false},
        StrokeCase{"TUR_reverse_never_fits", "TUR", "3 4 1 2 3 4 1 2 3 4 1 2 ", false, false, true}),
    [](const auto& info) { return std::string(info.param.what); });

// No frame is run after the stroke, so everything expected here has to be done by the time
// checking returns.
TEST(FittingStroke, SolvesTheBoardBoostsAndLightsTheLane) {
    Race race;
    race.readBoard();
    race.player().checking("4 1 ");
    GameObject& board = race.board();
    EXPECT_EQ(board.name(), "passed");   // renamed before checking returns
    EXPECT_EQ(board.layer(), 13);
    EXPECT_EQ(board.tag, "Untagged");
    EXPECT_FALSE(board.getComponent<SpriteRenderer>()->enabled());
    EXPECT_EQ(race.object("Obstacle").getComponent<MeshRenderer>()->material().color, Color::rgb(0, 0, 1));
    EXPECT_FLOAT_EQ(race.world().timeScale(), 1.5f);
    EXPECT_TRUE(race.object("SpeedFx").activeSelf());
    EXPECT_EQ(race.vibrations(), 1);
    EXPECT_TRUE(race.log().contains("] sign"));

    // Only the lane that belongs to the sign lights up, together with its flag child; lane0 is
    // looked at as well to show that the effect does not spread over the whole obstacle.
    GameObject& lane = race.object("Obstacle/lane1");
    EXPECT_TRUE(lane.getComponent<Animator>()->enabled());
    EXPECT_TRUE(lane.getComponent<game::moaterialcolors>()->anim);
    EXPECT_TRUE(green(race, "Obstacle/lane1"));
    EXPECT_TRUE(green(race, "Obstacle/lane1/flag"));
    EXPECT_FALSE(green(race, "Obstacle/lane0"));
    EXPECT_FALSE(race.object("Obstacle/lane0").getComponent<game::moaterialcolors>()->anim);

    // Read 12 units ahead: the middle pop-up, at the board.
    GameObject* popUp = race.spawned("pop great");
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->transform().position(), board.transform().position());
}

// A solved board still accepts its forward pattern and gives the vibration and the boost once
// more, while the pop-up stays a single one.
TEST(FittingStroke, DrawnAgainAtTheSolvedBoardRewardsAgainWithoutASecondPopUp) {
    Race race;
    race.readBoard();
    game::running& p = race.player();
    p.checking("4 1 ");
    race.frames(2);   // the ray still hits the board, now "Untagged": the patterns stay
    EXPECT_EQ(p.wehave, "4 1 ");
    // The first stroke left the scale at 1.5. Without going back to 1, the expectation below would
    // hold even if the second stroke gave no boost.
    race.world().setTimeScale(1);
    p.checking("4 1 ");
    EXPECT_EQ(race.vibrations(), 2);
    EXPECT_FLOAT_EQ(race.world().timeScale(), 1.5f);
    EXPECT_EQ(count(race, "pop great"), 1);

    // The reverse pattern no longer counts once the board is named "passed"; neither does a
    // wrong stroke show the marker there.
    race.world().setTimeScale(1);
    // Both strokes follow one reset, so the unchanged count of 2 and the scale of 1 speak for the
    // pair.
    p.checking("3 2 ");
    p.checking("1 2 ");
    EXPECT_EQ(race.vibrations(), 2);
    EXPECT_FLOAT_EQ(race.world().timeScale(), 1);
    EXPECT_EQ(race.spawned("wrong marker"), nullptr);
}

// The ray goes on meeting the board it just solved; that must not show the shape again.
TEST(FittingStroke, TheSolvedBoardStaysHiddenWhileTheRayStillMeetsIt) {
    Race race;
    race.readBoard();
    race.player().checking("4 1 ");
    race.runGame(1);
    EXPECT_FALSE(race.board().getComponent<SpriteRenderer>()->enabled());
    EXPECT_FALSE(race.player().animatorOn);
    // Shows that the ray is really on the solved board after the run; otherwise the two
    // expectations above could hold merely because the board was out of sight.
    EXPECT_EQ(race.player().hit.get(), &race.boardCollider());
}

// With ballMethod set the board is solved as usual, but the lane keeps its animator off and its
// colour as it was.
TEST(FittingStroke, BallLevelsDoNotAnimateOrColourTheObstacle) {
    Race race;
    race.manager().ballMethod = true;
    race.readBoard();
    race.player().checking("4 1 ");
    EXPECT_TRUE(solved(race));
    EXPECT_FALSE(race.object("Obstacle/lane1").getComponent<Animator>()->enabled());
    EXPECT_FALSE(race.object("Obstacle/lane1").getComponent<game::moaterialcolors>()->anim);
    EXPECT_FALSE(green(race, "Obstacle/lane1"));
}

TEST(FittingStroke, TheTutorialLevelEndsItsStepOnTheFirstSolvedBoard) {
    Race race;
    race.player().SlowMo = true;
    race.readBoard();
    // Checked between reading and stroke, so the change to true can only come from solving the
    // board.
    EXPECT_FALSE(race.manager().tutorialBool);
    race.player().checking("4 1 ");
    EXPECT_TRUE(race.manager().tutorialBool);
}

TEST(FittingStroke, NoVibrationWhileVibrationIsSwitchedOff) {
    Race race;
    race.readBoard();
    // True means that vibration is off. The flag belongs to no single Race, so it would carry over
    // into later tests; it is put back before the expectations.
    game::canvasmanager::vibrate = true;
    race.player().checking("4 1 ");
    game::canvasmanager::vibrate = false;
    EXPECT_TRUE(solved(race));
    EXPECT_EQ(race.vibrations(), 0);
}

// A plain function pointer is enough because the lambdas below capture nothing.
struct NotJudgedCase {
    const char* what;
    void (*prepare)(Race&);
};

class NotJudged : public ::testing::TestWithParam<NotJudgedCase> {};

// Each case calls readBoard itself, since whether the board is read before or after the
// disturbance is what sets some cases apart. A fitting, an empty and a wrong stroke are then tried
// in turn; none may have an effect, yet sn must be emptied each time.
TEST_P(NotJudged, NeitherFitsNorShowsTheMarker) {
    Race race;
    GetParam().prepare(race);
    for (const char* stroke : {"4 1 ", "", "1 2 "}) {
        race.player().checking(stroke);
        EXPECT_EQ(race.player().sn, "");
    }
    race.frames(1);
    EXPECT_FALSE(solved(race));
    EXPECT_EQ(race.vibrations(), 0);
    EXPECT_EQ(race.spawned("wrong marker"), nullptr);
    EXPECT_FLOAT_EQ(race.world().timeScale(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotJudged,
    ::testing::Values(
        NotJudgedCase{"before_the_race_is_live", [](Race& r) {
                          // The board is read first here and in the next case, so the patterns are
                          // in place and the flag alone stops the judging.
                          r.readBoard();
                          r.player().idel = false;
                      }},
        NotJudgedCase{"while_failing_at_a_board", [](Race& r) {
                          r.readBoard();
                          r.player().stopDraw = true;
                      }},
        NotJudgedCase{"before_any_shape_was_read", [](Race& r) {
                          // Moved away before the reading, unlike the last case, so there is no
                          // pattern to compare with.
                          r.object("Obstacle").transform().setPosition({0, 0, 40});
                          r.readBoard();
                      }},
        // The patterns are set, but the ray no longer meets the board.
        NotJudgedCase{"with_nothing_ahead", [](Race& r) {
                          r.readBoard();
                          r.object("Obstacle").transform().setPosition({0, 0, 40});
                          // The frames let the ray notice that the obstacle has gone.
                          r.frames(2);
                      }}),
    [](const auto& info) { return std::string(info.param.what); });

// Nothing calls checking here: the verdict has to follow from the pointer being lifted and the
// next frame running.
TEST(FingerStroke, ADrawnVSolvesTheBoardThroughTheRecogniser) {
    Race race;
    race.readBoard();
    race.player().dir->alive = true;
    game::StrokeDrawing drawing;
    drawing.start = {400, 900};
    drawing.frames = 20;
    const auto samples = game::strokeSamples("4 1 ", drawing);
    Pointer& pointer = Pointer::of(race.world());
    pointer.down(int(samples[0].x), int(samples[0].y));
    // A frame follows each pointer event, so the game meets the samples one at a time. The first
    // sample is used up by the press, which is why the loop starts at 1.
    race.frames(1);
    for (size_t i = 1; i < samples.size(); ++i) {
        pointer.move(int(samples[i].x), int(samples[i].y));
        race.frames(1);
    }
    pointer.up();
    race.frames(1);
    EXPECT_TRUE(solved(race));
    EXPECT_EQ(race.vibrations(), 1);
}

// Draws `pattern` through the recogniser, as a finger does.
void drawWithFinger(Race& race, const std::string& pattern, glm::vec2 start) {
    // The caller must have set dir->alive beforehand, as both finger tests do. The start point
    // lets successive strokes begin at different places on the screen.
    game::StrokeDrawing drawing;
    drawing.start = start;
    drawing.frames = 20;
    const auto samples = game::strokeSamples(pattern, drawing);
    Pointer& pointer = Pointer::of(race.world());
    pointer.down(int(samples[0].x), int(samples[0].y));
    race.frames(1);
    for (size_t i = 1; i < samples.size(); ++i) {
        pointer.move(int(samples[i].x), int(samples[i].y));
        race.frames(1);
    }
    pointer.up();
    race.frames(1);
}

// A coin, a stunt volume or the finish in the ray is no sign board: a fitting stroke then
// judges nothing, moves nothing to the solved layer, and the next stroke starts afresh.
TEST(FingerStroke, AFittingStrokeWhileTheRayRestsOnAVolumeThatIsNoBoardChangesNothing) {
    for (const char* tag : {"coin", "highjump", "ending"}) {
        SCOPED_TRACE(tag);
        Race race;
        // The patterns are read while the board is still the thing ahead; only then is the volume
        // put in the way, so "4 1 " would fit if the board were judged.
        race.readBoard();
        race.player().dir->alive = true;
        GameObject& volume = race.world().createObject("in the way");
        volume.tag = tag;
        volume.setLayer(8);
        volume.transform().setPosition({0, 1, 6});
        volume.addComponent<BoxCollider>().setTrigger(true);
        race.frames(2);
        // Confirms the setup: the ray meets the volume and not the board behind it. If it did not,
        // the expectations below would prove nothing, so the test stops.
        ASSERT_EQ(&race.player().hit->gameObject(), &volume);

        drawWithFinger(race, "4 1 ", {400, 900});
        EXPECT_EQ(volume.layer(), 8);
        EXPECT_EQ(volume.tag, tag);
        EXPECT_EQ(race.board().layer(), 0);
        EXPECT_EQ(race.vibrations(), 0);
        EXPECT_FALSE(race.log().contains("MissingReference"));

        // The label must show this stroke alone. Had the first one been left over, its "4 1 "
        // would still stand in front.
        drawWithFinger(race, "1 ", {300, 700});
        EXPECT_EQ(race.object("Canvas/Label").getComponent<Text>()->text, "1 ");
    }
}

}  // namespace
}  // namespace glyph::test
