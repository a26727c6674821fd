// The stroke recogniser as a behaviour: the pointer drives it frame by frame, and each finished
// stroke is shown, matched and handed to the player's runner.
#include "game/gesture/direction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/race/running.h"
#include "gesture_world.h"

namespace glyph::game {
namespace {

using testing::GestureWorld;

const glm::vec2 kTouchDown{500, 800};

// The pointer positions of a finger drawing `pattern`, one per frame.
std::vector<glm::ivec2> samplesOf(std::string_view pattern, int frames = 24) {
    StrokeDrawing drawing;
    drawing.start = kTouchDown;
    drawing.size = 60;
    drawing.frames = frames;
    std::vector<glm::ivec2> out;
    for (glm::vec2 p : strokeSamples(pattern, drawing)) out.emplace_back(p);
    return out;
}

void draw(GestureWorld& gw, const std::vector<glm::ivec2>& samples) {
    gw.down(samples.front());
    for (std::size_t i = 1; i < samples.size(); ++i) gw.moveTo(samples[i]);
    gw.up();
}

struct Recogniser : ::testing::Test {
    GestureWorld gw;
    direction& rec = *gw.object("mainscr").getComponent<direction>();
    Text& strokeLabel = *gw.object("StrokeLabel").getComponent<Text>();
    Text& shapeLabel = *gw.object("ShapeLabel").getComponent<Text>();
    running& runner = *gw.object("aj").getComponent<running>();

    void SetUp() override {
        gw.frame();   // start: switched off, shape list built
        rec.live();
    }
};

TEST_F(Recogniser, StartsSwitchedOffWithTheShapeListAndRegistersItself) {
    EXPECT_EQ(direction::instance.get(), &rec);
    ASSERT_EQ(rec.shapes.size(), kShapeList.size());
    EXPECT_EQ(rec.shapes.front(), "4 3 2 1 4 3 2 1 ");
    EXPECT_EQ(rec.shapes.back(), "1 4 ");

    // A second recogniser leaves the first registered.
    GameObject& other = gw.world().createObject("second");
    other.addComponent<direction>();
    EXPECT_EQ(direction::instance.get(), &rec);
}

// Strokes drawn through the pointer: the stroke string, and the shape pattern it matches best.
struct DrawnStroke {
    const char* pattern;
    const char* expectedFinal;
};

TEST_F(Recogniser, ReadsTheDrawnStrokeAndMatchesItOnLiftOff) {
    const DrawnStroke cases[] = {
        {"1 2 3 4 ", "1 2 3 4 "},                        // a loop: entry 13 beats entry 33
        {"4 1 ", "4 1 "},                                // a V
        {"3 4 1 2 3 4 1 2 3 4 ", "3 4 1 2 3 4 1 2 3 "},  // nine codes beat the eight-code entries
        {"1 4 1 ", "1 4 1 "},
    };
    for (const DrawnStroke& c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto samples = samplesOf(c.pattern, 40);
        gw.down(samples.front());
        EXPECT_FALSE(rec.StrokeState::start);
        EXPECT_EQ(rec.dir, "") << "the touch-down frame never adds a code";
        for (std::size_t i = 1; i < samples.size(); ++i) gw.moveTo(samples[i]);
        EXPECT_EQ(rec.dir, c.pattern) << "the stroke grows while the finger is down";
        gw.up();

        EXPECT_TRUE(rec.StrokeState::start);
        EXPECT_EQ(rec.dir, c.pattern) << "kept readable after lift-off";
        EXPECT_EQ(strokeLabel.text, c.pattern);
        EXPECT_EQ(rec.final, c.expectedFinal);
        EXPECT_EQ(rec.dirr, 0);
        EXPECT_EQ(glm::vec4(rec.rx, rec.ry, rec.xaxis, rec.yaxis), glm::vec4(0.0f));
    }
}

TEST_F(Recogniser, ATapGivesTheEmptyStrokeAndKeepsTheEarlierMatch) {
    draw(gw, samplesOf("1 2 3 4 "));
    ASSERT_EQ(rec.final, "1 2 3 4 ");

    // A tap held for a frame, and one that goes down and up within a single frame: neither
    // hands the previous stroke over again.
    for (bool withinOneFrame : {false, true}) {
        SCOPED_TRACE(withinOneFrame ? "within one frame" : "held for a frame");
        draw(gw, samplesOf("1 2 3 4 "));
        gw.pointer().down(300, 300);
        if (!withinOneFrame) gw.frame();
        gw.pointer().up();
        gw.frame();
        EXPECT_EQ(rec.dir, "");
        EXPECT_EQ(strokeLabel.text, "");
        EXPECT_EQ(rec.final, "1 2 3 4 ");
        EXPECT_TRUE(rec.StrokeState::start);
    }
}

// A finger lifted and put down again between two frames is seen released and held in one frame,
// already at its new place. The finished stroke is handed over as drawn: the jump to the new
// place is no movement of that stroke ("4 " would otherwise become a "4 1 " that solves a V).
TEST_F(Recogniser, AFingerLiftedAndPutDownAgainBetweenFramesEndsTheStrokeAsDrawn) {
    gw.down({500, 800});
    gw.moveTo({560, 740});
    ASSERT_EQ(rec.dir, "4 ");

    gw.pointer().up();
    gw.pointer().down(620, 800);
    gw.frame();
    EXPECT_EQ(strokeLabel.text, "4 ");
    EXPECT_EQ(rec.final, "") << "\"4 \" is in no shape pattern";

    // The new stroke starts from where the finger is and reads on as usual.
    gw.frame();
    EXPECT_FALSE(rec.StrokeState::start);
    EXPECT_EQ(glm::vec2(rec.x, rec.y), glm::vec2(620, 800));
    EXPECT_EQ(rec.dir, "");
    gw.moveTo({560, 860});
    gw.up();
    EXPECT_EQ(strokeLabel.text, "2 ");
}

TEST_F(Recogniser, APurelySidewaysDragAddsNothingUntilTheHeightChanges) {
    gw.down({400, 400});
    for (int x = 410; x <= 600; x += 10) gw.moveTo({x, 400});
    EXPECT_EQ(rec.dir, "");
    gw.moveTo({600, 399});   // one pixel down: the whole movement reads right-and-down
    EXPECT_EQ(rec.dir, "4 ");
    gw.up();
}

TEST_F(Recogniser, IgnoresStrokesUntilSwitchedOnAndThenStartsFromAFingerAlreadyDown) {
    rec.alive = false;
    draw(gw, samplesOf("1 2 3 4 "));
    EXPECT_EQ(rec.dir, "");
    EXPECT_EQ(strokeLabel.text, "");
    EXPECT_TRUE(rec.StrokeState::start);

    gw.down({200, 200});
    gw.moveTo({260, 260});
    rec.live();
    gw.frame();   // the finger is held where it is: that is the touch-down point
    EXPECT_EQ(rec.x, 260);
    EXPECT_EQ(rec.y, 260);
    gw.moveTo({230, 320});
    gw.up();
    EXPECT_EQ(rec.dir, "2 ");
}

TEST_F(Recogniser, HandsAFittingStrokeToTheRunnerWhichSolvesTheBoard) {
    GameObject& sign = gw.object("Sign");
    runner.wehave = "4 1 ";
    runner.revshape = "3 2 ";
    runner.hit = sign.ref<BoxCollider>();

    draw(gw, samplesOf("4 1 "));
    EXPECT_EQ(sign.layer(), 13);
    EXPECT_EQ(sign.tag, "Untagged");
    EXPECT_EQ(gw.vibration().calls, 1);
}

TEST_F(Recogniser, AStrokeThatDoesNotFitLeavesTheBoardUnsolved) {
    GameObject& sign = gw.object("Sign");
    runner.wehave = "4 1 ";
    runner.revshape = "3 2 ";
    // No board in the ray: a wrong stroke has no board to mark, and none is solved.
    draw(gw, samplesOf("1 4 "));
    EXPECT_EQ(rec.dir, "1 4 ");
    EXPECT_EQ(sign.layer(), 0);
    EXPECT_EQ(gw.vibration().calls, 0);
    // The sampling state was reset after the hand-over, so the next stroke starts clean.
    EXPECT_EQ(rec.dirr, 0);
}

TEST_F(Recogniser, DetectionShowsTheBestMatchAndNamesItOnlyWhenTheListDoes) {
    draw(gw, samplesOf("1 2 3 4 "));
    rec.detection("ignored");
    EXPECT_EQ(shapeLabel.text, "1 2 3 4 ");
    EXPECT_EQ(rec.shapename, "R");

    draw(gw, samplesOf("4 1 2 3 "));   // entry 14, which has no name
    EXPECT_EQ(rec.shapename, "") << "cleared at touch-down";
    rec.shapename = "kept";
    rec.detection("");
    EXPECT_EQ(shapeLabel.text, "4 1 2 3 ");
    EXPECT_EQ(rec.shapename, "kept");
}

}  // namespace
}  // namespace glyph::game
