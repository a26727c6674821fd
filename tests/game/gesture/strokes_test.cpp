/*
 * Checks the stroke functions directly, without a world or a scene. Positions go through
 * strokeFrame into a StrokeState, whose string of codes is then matched against the shape list or
 * judged against the two patterns of a sign. The opposite way is covered too: strokeSamples turns
 * a pattern into finger positions, which drawThrough feeds back to the recogniser, and
 * strokePolyline turns one into points for display. A StrokeState carries data from one stroke to
 * the next, so several tests reuse one on purpose to show what is cleared and what stays.
 */
#include "game/gesture/strokes.h"

#include <gtest/gtest.h>
#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace glyph::game {
namespace {

// Drives the recogniser through one whole stroke: touch-down on the first position, a held
// frame for every position, then a lift-off frame. Returns the finished stroke string.
std::string drawThrough(StrokeState& state, const std::vector<glm::vec2>& positions) {
    // The flags are held, pressed and released, in that order. Only the first position carries the
    // press, so the later ones extend the same stroke.
    for (std::size_t i = 0; i < positions.size(); ++i) {
        strokeFrame(state, StrokePointer{true, i == 0, false, positions[i]});
    }
    // Lifting at the last drawn position keeps the lift-off frame from adding a movement of its
    // own.
    const glm::vec2 last = positions.empty() ? glm::vec2(0.0f) : positions.back();
    // strokeFrame returns true on the frame that finishes a stroke, and the string stays in the
    // state afterwards, which is why it can be read on the next line.
    EXPECT_TRUE(strokeFrame(state, StrokePointer{false, false, true, last}));
    return state.dir;
}

std::string drawThrough(const std::vector<glm::vec2>& positions) {
    StrokeState state;
    return drawThrough(state, positions);
}

// Offsets from a touch-down point at (200, 300).
std::vector<glm::vec2> fromTouchDown(const std::vector<glm::vec2>& offsets) {
    // Offsets count from the touch-down point, not from one another: {10, 10} followed by {20, 20}
    // gives (210, 310) and then (220, 320).
    std::vector<glm::vec2> positions{{200.0f, 300.0f}};
    for (const glm::vec2& offset : offsets) {
        positions.push_back(glm::vec2(200.0f, 300.0f) + offset);
    }
    return positions;
}

bool hasDirectRepeat(const std::string& stroke) {
    const std::vector<int> codes = strokeCodes(stroke);
    // Starting at 1 gives an empty or one-code stroke no neighbours to compare, so the answer for
    // it is false.
    for (std::size_t i = 1; i < codes.size(); ++i) {
        if (codes[i] == codes[i - 1]) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Vocabulary

TEST(StrokeVocabulary, EveryPatternIsWellFormedAndOnlyTheTurReverseRepeatsACode) {
    // A pattern is a run of pairs, a digit from 1 to 4 and a space. The odd-length check comes
    // first because the loop reads p[i + 1]. The trailing space matters for searching one pattern
    // inside another: it keeps the pairs aligned.
    const auto wellFormed = [](std::string_view p) {
        if (p.empty() || p.size() % 2 != 0) return false;
        for (std::size_t i = 0; i < p.size(); i += 2) {
            if (p[i] < '1' || p[i] > '4' || p[i + 1] != ' ') return false;
        }
        return true;
    };
    for (const ShapeEntry& entry : kShapeList) {
        EXPECT_TRUE(wellFormed(entry.pattern)) << entry.pattern;
        EXPECT_FALSE(hasDirectRepeat(std::string(entry.pattern))) << entry.pattern;
    }
    for (const SignShape& sign : kSignShapes) {
        EXPECT_TRUE(wellFormed(sign.expected)) << sign.tag;
        EXPECT_TRUE(wellFormed(sign.reverse)) << sign.tag;
        EXPECT_FALSE(hasDirectRepeat(std::string(sign.expected))) << sign.tag;
        // Comparing the two booleans demands both directions: the TUR reverse must contain a
        // repeat (its "3 3 ") and the reverse of another sign must not.
        EXPECT_EQ(hasDirectRepeat(std::string(sign.reverse)), sign.tag == "TUR") << sign.tag;
    }
}

TEST(StrokeVocabulary, ShapeListHasOneDuplicateAtEntries33And36) {
    std::set<std::string_view> seen;
    std::vector<std::size_t> repeats;
    for (std::size_t i = 0; i < kShapeList.size(); ++i) {
        // insert reports false for a pattern already seen, so only the later copy is recorded.
        // Indices count from 0 while the test's name counts from 1: index 35 is entry 36.
        if (!seen.insert(kShapeList[i].pattern).second) repeats.push_back(i);
    }
    ASSERT_EQ(repeats, std::vector<std::size_t>{35});
    EXPECT_EQ(kShapeList[32].pattern, "1 2 ");
    EXPECT_EQ(kShapeList[35].pattern, "1 2 ");
}

TEST(StrokeVocabulary, SignTagsAreExactAndCaseSensitive) {
    ASSERT_NE(findSignShape("R"), nullptr);
    ASSERT_NE(findSignShape("r"), nullptr);
    EXPECT_EQ(findSignShape("R")->expected, "1 2 3 4 ");
    EXPECT_EQ(findSignShape("r")->expected, "4 3 2 1 ");
    EXPECT_EQ(findSignShape("TUR")->reverse, "3 4 1 2 3 4 1 2 3 3 4 1 2 ");
    EXPECT_EQ(findSignShape("Untagged"), nullptr);
    EXPECT_EQ(findSignShape(""), nullptr);
    EXPECT_EQ(findSignShape("rl "), nullptr);
    std::set<std::string_view> tags;
    for (const SignShape& sign : kSignShapes) EXPECT_TRUE(tags.insert(sign.tag).second) << sign.tag;
}

// An empty name has two causes, an entry listed without a name and a pattern that is not listed,
// and the result does not tell them apart. The lookup wants the whole pattern: "1 2 3 " gets no
// name although "1 2 " inside it has one.
TEST(StrokeVocabulary, ShapeNamesComeFromTheFirstExactEntry) {
    EXPECT_EQ(shapeNameOf("1 2 3 4 "), "R");
    EXPECT_EQ(shapeNameOf("1 2 "), ">");
    EXPECT_EQ(shapeNameOf("3 2 1 4 "), "r");
    EXPECT_EQ(shapeNameOf("4 1 2 3 "), "");          // listed without a name
    EXPECT_EQ(shapeNameOf("4 3 2 1 4 3 2 1 "), "");  // listed without a name
    EXPECT_EQ(shapeNameOf("1 2 3 "), "");            // not listed
    EXPECT_EQ(shapeNameOf(""), "");
}

// ---------------------------------------------------------------------------------------------
// Building the stroke string

TEST(StrokeBuilder, QuadrantCodesAreStrictOnBothAxes) {
    // Here y grows upwards, so 1 is right and up, 2 left and up, 3 left and down, 4 right and
    // down. Only the signs count, not the angle: (-300, 2) is nearly level and still gives 2. A
    // zero on either axis gives 0, which means no code.
    struct Case { float dx, dy; int code; };
    const Case cases[] = {
        {1, 1, 1}, {-1, 1, 2}, {-1, -1, 3}, {1, -1, 4},
        {0, 0, 0}, {5, 0, 0}, {-5, 0, 0}, {0, 5, 0}, {0, -5, 0},
        {0.5f, 0.5f, 1}, {-300, 2, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quadrantCode(c.dx, c.dy), c.code) << c.dx << "," << c.dy;
    }
}

TEST(StrokeBuilder, AppendCodeTakesOnlyOneToFour) {
    StrokeState state;
    // 0, 5 and -1 are dropped without disturbing their neighbours, so the accepted 1, 4 and 2 end
    // up side by side, each followed by a space.
    for (int code : {0, 1, 5, 4, -1, 2}) appendCode(state, code);
    EXPECT_EQ(state.dir, "1 4 2 ");
}

TEST(StrokeBuilder, StrokesGiveTheirCodes) {
    struct Case { const char* what; std::vector<glm::vec2> offsets; const char* stroke; };
    // The start is (200, 300). In the case with one pixel up, the level samples give no code and
    // leave the start as the reference, so (230, 301) is read as (+30, +1), code 1. In the jitter
    // case (200.9, 300.9) is cut to (200, 300), which is no movement. The loop has two samples for
    // each of its four directions, and the second of each pair adds nothing because the code is
    // unchanged.
    const Case cases[] = {
        {"tap without movement", {}, ""},
        {"held still", {{0, 0}, {0, 0}, {0, 0}}, ""},
        {"anticlockwise loop from the bottom",
         {{10, 10}, {20, 20}, {10, 30}, {0, 40}, {-10, 30}, {-20, 20}, {-10, 10}, {0, 0}}, "1 2 3 4 "},
        {"one quadrant for many frames", {{1, 1}, {2, 2}, {3, 3}, {9, 4}, {10, 50}, {11, 51}}, "1 "},
        {"purely horizontal drag", {{10, 0}, {20, 0}, {-30, 0}}, ""},
        {"horizontal, then one pixel up: the code of the whole movement",
         {{10, 0}, {20, 0}, {30, 0}, {30, 1}}, "1 "},
        {"left drag then one pixel down", {{-40, 0}, {-40, -1}}, "3 "},
        {"sub-pixel jitter is ignored", {{0.9f, 0.9f}, {0.2f, 0.7f}, {0.99f, 0.1f}}, ""},
        {"a whole pixel past the jitter counts", {{0.9f, 0.9f}, {1.0f, 1.0f}}, "1 "},
        {"zig-zag down the screen", {{5, -5}, {0, -10}, {5, -15}, {0, -20}}, "4 3 4 3 "},
    };
    for (const Case& c : cases) {
        const std::string stroke = drawThrough(fromTouchDown(c.offsets));
        EXPECT_EQ(stroke, c.stroke) << c.what;
        EXPECT_FALSE(hasDirectRepeat(stroke)) << c.what;
    }
}

TEST(StrokeBuilder, TouchDownIsTruncatedAndItsFrameGivesNoCode) {
    StrokeState state;
    strokeFrame(state, StrokePointer{true, true, false, {100.7f, 50.9f}});
    EXPECT_FALSE(state.start);
    EXPECT_EQ(state.x, 100.0f);
    EXPECT_EQ(state.y, 50.0f);
    EXPECT_EQ(state.dir, "");
    EXPECT_EQ(state.dirr, 0);
    // 101.2 truncates to 101 while 50.9 stays 50: one axis unchanged, no code yet.
    EXPECT_EQ(sampleStroke(state, {101.2f, 50.95f}), 0);
    // Truncation is applied to each sample before the difference is taken. The raw height rises by
    // only 0.1, from 50.9 to 51.0, but the cut values go from 50 to 51, a full pixel.
    EXPECT_EQ(sampleStroke(state, {101.2f, 51.0f}), 1);
    EXPECT_EQ(state.dir, "1 ");
}

TEST(StrokeBuilder, NoCodeKeepsTheLastCodePoint) {
    StrokeState state;
    beginStroke(state, {0, 0});
    EXPECT_EQ(sampleStroke(state, {10, 10}), 1);
    EXPECT_EQ(sampleStroke(state, {12, 10}), 0);
    // xaxis follows the newest sample, while rx and ry stay at the last sample that gave a code.
    // If the next sample, (11, 11), were measured from (12, 10), it would be (-1, +1) and read as
    // 2.
    EXPECT_EQ(state.xaxis, 12.0f);
    EXPECT_EQ(state.rx, 10.0f);
    EXPECT_EQ(state.ry, 10.0f);
    // Measured from (10, 10), not from the previous sample (12, 10).
    EXPECT_EQ(sampleStroke(state, {11, 11}), 1);
}

TEST(StrokeBuilder, ARepeatedCodeStillMovesTheCodePoint) {
    StrokeState state;
    beginStroke(state, {0, 0});
    sampleStroke(state, {5, 5});
    // The returned code says how the sample was read, not whether the string grew: here it is 1
    // although nothing is appended.
    EXPECT_EQ(sampleStroke(state, {10, 10}), 1);  // not appended again, but (rx, ry) = (10, 10)
    EXPECT_EQ(state.rx, 10.0f);
    EXPECT_EQ(sampleStroke(state, {7, 11}), 2);   // from (5, 5) this would read as code 1
    EXPECT_EQ(state.dir, "1 2 ");
}

TEST(StrokeBuilder, LiftOffKeepsTheStringAndResetsSampling) {
    StrokeState state;
    // A name is planted beforehand so that the clearing at touch-down can be seen.
    state.shapename = "R";
    const std::string stroke = drawThrough(state, fromTouchDown({{10, 10}, {0, 20}}));
    EXPECT_EQ(stroke, "1 2 ");
    // start is true between strokes and false while one is being drawn, so the next held frame
    // knows it has to begin a new stroke.
    EXPECT_TRUE(state.start);
    EXPECT_EQ(state.dir, "1 2 ");
    EXPECT_EQ(state.shapename, "");  // cleared at touch-down, not renamed by the lift-off
    EXPECT_EQ(state.final, "1 2 ");  // matched at lift-off
    EXPECT_EQ(state.dirr, 0);
    EXPECT_EQ(state.rx, 0.0f);
    EXPECT_EQ(state.ry, 0.0f);
    EXPECT_EQ(state.xaxis, 0.0f);
    EXPECT_EQ(state.yaxis, 0.0f);

    // Idle frames leave the finished string readable; the next touch-down clears it.
    EXPECT_FALSE(strokeFrame(state, StrokePointer{}));
    EXPECT_EQ(state.dir, "1 2 ");
    state.shapename = ">";
    // The far touch-down must replace the old string, name and starting point together; otherwise
    // the new stroke would be added to the finished "1 2 ".
    strokeFrame(state, StrokePointer{true, true, false, {500, 500}});
    EXPECT_EQ(state.dir, "");
    EXPECT_EQ(state.shapename, "");
    EXPECT_EQ(state.x, 500.0f);

    // A tap down and up within one frame is a stroke of its own: empty, not the previous one.
    StrokeState tapped;
    ASSERT_EQ(drawThrough(tapped, fromTouchDown({{10, 10}, {0, 20}})), "1 2 ");
    // Not held, but pressed and released in one frame. The press has to clear the string before
    // the release hands it over, or the earlier "1 2 " would count as drawn a second time.
    EXPECT_TRUE(strokeFrame(tapped, StrokePointer{false, true, true, {300, 300}}));
    EXPECT_EQ(tapped.dir, "");
    EXPECT_TRUE(tapped.start);

    // Lifted and put down again between two frames (released while held, already at the new
    // place): the stroke ends as drawn, and the next frame starts the new one where it is held.
    StrokeState again;
    // A finished stroke is left in the state first, so that anything the next touch-down fails to
    // clear would show up in the string.
    ASSERT_EQ(drawThrough(again, fromTouchDown({{10, 10}, {0, 20}})), "1 2 ");
    strokeFrame(again, StrokePointer{true, true, false, {100, 100}});
    strokeFrame(again, StrokePointer{true, false, false, {110, 90}});
    EXPECT_TRUE(strokeFrame(again, StrokePointer{true, true, true, {300, 300}}));
    // (100, 100) to (110, 90) is (+10, -10), code 4. Sampling the release frame as well would
    // measure (300, 300) from (110, 90), which is (+190, +210), and give "4 1 ".
    EXPECT_EQ(again.dir, "4 ") << "the jump to (300, 300) would read as a 1";
    EXPECT_TRUE(again.start);
    EXPECT_EQ(again.dirr, 0);
    // This frame carries no press, since the press was used up with the release. The stroke begins
    // because start is true while the finger is held, and it takes the present position as its
    // touch-down.
    EXPECT_FALSE(strokeFrame(again, StrokePointer{true, false, false, {305, 305}}));
    EXPECT_EQ(glm::vec2(again.x, again.y), glm::vec2(305, 305));
    EXPECT_EQ(again.dir, "");
}

TEST(StrokeBuilder, ASecondStrokeStartsFromItsOwnTouchDown) {
    StrokeState state;
    // This stroke ends at (220, 320). If that point were still the reference, the coming
    // touch-down at (900, 900) would read as a 1 and the result would be "1 3 ".
    drawThrough(state, fromTouchDown({{10, 10}, {20, 20}}));
    // Touch down far away and move left-and-down: the first stroke's offsets must not leak in.
    EXPECT_EQ(drawThrough(state, {{900, 900}, {890, 890}}), "3 ");
}

// ---------------------------------------------------------------------------------------------
// Matching against the shape list

TEST(StringMatch, PicksTheEntryWithFewestExtraCharacters) {
    // entry is an index from 0, one less than the entry numbers in the notes beside the cases. max
    // is the number of characters the stroke has beyond the pattern found inside it: "3 4 1 " has
    // 6, "3 4 " has 4, which leaves 2. Smaller is better, and 0 is an exact match.
    struct Case { const char* stroke; std::size_t entry; int max; };
    const Case cases[] = {
        {"1 2 3 4 ", 12, 0},                // entry 13 beats 32 "2 3 " and 33 "1 2 " (4 extra)
        {"3 4 1 2 3 4 1 2 3 4 ", 1, 2},     // entry 2 beats 3 and 7 (4 extra each)
        {"3 4 1 ", 28, 2},                  // tie between 29 "3 4 " and 30 "4 1 ": earlier wins
        {"2 4 1 3 ", 29, 4},                // only "4 1 " is inside, two codes short
        {"1 2 ", 32, 0},                    // the duplicate: entry 33, not 36
    };
    for (const Case& c : cases) {
        StrokeState state;
        EXPECT_TRUE(stringmatch(state, c.stroke)) << c.stroke;
        EXPECT_EQ(state.final, kShapeList[c.entry].pattern) << c.stroke;
        EXPECT_EQ(state.max, c.max) << c.stroke;
    }
}

TEST(StringMatch, KeepsFinalWhenNothingQualifies) {
    StrokeState state;
    stringmatch(state, "1 2 3 4 ");
    // Containing a listed pattern is not enough. "1 2 1 3 1 2 1 3 " holds "1 2 " but has 12
    // characters to spare, and the 12-code stroke has 24 against 18 for the longest entry. 4 extra
    // characters are still accepted in the test above; 6 are not.
    for (const char* stroke : {"1 2 3 4 1 2 3 4 1 2 3 4 ",  // 12 codes: 6 extra over the longest
                               "", "1 3 1 3 ", "1 2 1 3 1 2 1 3 "}) {
        EXPECT_FALSE(stringmatch(state, stroke)) << stroke;
        EXPECT_EQ(state.final, "1 2 3 4 ") << stroke;
        // max is set back to 100 on each call and stays there when nothing qualifies. final still
        // shows the older match, so the return value or max has to be used to recognise a failure.
        EXPECT_EQ(state.max, 100) << stroke;
    }
}

TEST(StringMatch, NamingChangesShapenameOnlyForNamedEntries) {
    StrokeState state;
    state.shapename = "old";
    applyShapeName(state);  // nothing matched yet: `final` is empty
    EXPECT_EQ(state.shapename, "old");

    // A second pattern with the name R: "1 2 3 4 " carries it too, so a name does not identify one
    // pattern.
    stringmatch(state, "2 1 4 3 ");
    applyShapeName(state);
    EXPECT_EQ(state.shapename, "R");

    stringmatch(state, "4 1 2 3 ");  // entry 14, listed without a name
    EXPECT_EQ(state.final, "4 1 2 3 ");
    applyShapeName(state);
    // The name is still that of the earlier match although final has moved on, so the two fields
    // can describe different shapes.
    EXPECT_EQ(state.shapename, "R");
}

// ---------------------------------------------------------------------------------------------
// Judging a stroke against a sign board

TEST(StrokeJudging, LengthPretestEdges) {
    // A stroke is ignored when, for both patterns, its length minus the pattern's is at least the
    // pattern's length plus 2. With 10 characters against "4 1 " that is 10 - 4 = 6 and 4 + 2 = 6,
    // so it is ignored; with 8 it is 4 against 6, so it is judged. Being near one of the patterns
    // is enough to be judged. The empty stroke needs care with types: 0 - 4 in unsigned arithmetic
    // would wrap to a huge number and ignore the tap.
    struct Case { const char* stroke; const char* expected; const char* reverse; bool ignored; };
    const Case cases[] = {
        {"2 3 4 1 2 ", "4 1 ", "3 2 ", true},      // 10 chars against 4 + 2: ignored
        {"2 4 1 3 ", "4 1 ", "3 2 ", false},       // 8 chars: one below the limit
        {"", "4 1 ", "3 2 ", false},               // a tap is judged (and is wrong)
        {"1 2 3 4 1 ", "4 1 ", "3 4 1 2 3 ", false},  // far from one pattern, near the other
        {"1 2 3 4 1 ", "3 4 1 2 3 ", "4 1 ", false},
        {"1 2 3 4 1 2 3 4 1 2 3 4 1 2 3 4 1 2 3 ", "4 3 2 1 4 3 2 1 ",
         "3 4 1 2 3 4 1 2 3 ", true},              // 38 chars: 22 >= 18 and 20 >= 20
        {"1 2 3 4 1 2 3 4 1 2 3 4 1 2 3 4 1 2 ", "4 3 2 1 4 3 2 1 ",
         "3 4 1 2 3 4 1 2 3 ", false},             // 36 chars: 18 < 20 for the reverse
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ignoredByLengthPretest(c.stroke, c.expected, c.reverse), c.ignored) << c.stroke;
    }
}

TEST(StrokeJudging, VerdictsAtSigns) {
    // A stroke fits when it contains a pattern, so codes before or after it do no harm: "2 4 1 3 "
    // fits V through its "4 1 ". The length test comes before that search, which is why a longer
    // stroke with the same "4 1 " inside is Ignored and not Fits. reverseCounts switches off the
    // reverse pattern only.
    struct Case { const char* tag; const char* stroke; bool reverseCounts; StrokeVerdict verdict; };
    const Case cases[] = {
        {"V", "1 4 1 ", true, StrokeVerdict::Fits},
        {"V", "2 3 4 1 2 ", true, StrokeVerdict::Ignored},  // contains "4 1 " but is too long
        {"V", "2 4 1 3 ", true, StrokeVerdict::Fits},
        {"V", "", true, StrokeVerdict::Wrong},
        {"V", "1 4 ", true, StrokeVerdict::Wrong},
        {"R", "2 1 4 3 ", true, StrokeVerdict::Fits},        // by the reverse
        {"R", "2 1 4 3 ", false, StrokeVerdict::Wrong},      // the board is already "passed"
        {"R", "1 2 3 4 ", false, StrokeVerdict::Fits},       // the expected pattern always counts
        {"TUR", "4 3 2 1 4 3 2 1 4 3 2 1 ", true, StrokeVerdict::Fits},
        {"TUR", "3 4 1 2 3 4 1 2 3 3 4 1 2 ", true, StrokeVerdict::Fits},  // as listed, by exact text
        {"TUR", "3 4 1 2 3 4 1 2 3 4 1 2 ", true, StrokeVerdict::Wrong},   // what a finger can draw
    };
    for (const Case& c : cases) {
        const SignShape* sign = findSignShape(c.tag);
        ASSERT_NE(sign, nullptr) << c.tag;
        EXPECT_EQ(judgeStroke(c.stroke, sign->expected, sign->reverse, c.reverseCounts), c.verdict)
            << c.tag << " [" << c.stroke << "]";
    }
    // With both patterns empty there is nothing to compare. This needs a verdict of its own,
    // because an empty string is found inside any stroke and a plain search would report a fit.
    EXPECT_EQ(judgeStroke("4 1 ", "", "", true), StrokeVerdict::NotJudged);
}

TEST(StrokeJudging, DrawingTheTurReverseNeverFits) {
    const SignShape& tur = *findSignShape("TUR");
    // The 60 positions are spread over 13 codes. The two 3s in a row form one straight diagonal,
    // and the recogniser has no way to see where the first ends.
    const std::string drawn = drawThrough(strokeSamples(tur.reverse, StrokeDrawing{{200, 200}, 40, 60}));
    EXPECT_EQ(drawn, "3 4 1 2 3 4 1 2 3 4 1 2 ");  // the repeated 3 merges into one
    // The reverse is allowed to count here, so the refusal comes from the missing second 3 and not
    // from a switched-off pattern.
    EXPECT_FALSE(strokeFits(drawn, tur.expected, tur.reverse, true));
}

// ---------------------------------------------------------------------------------------------
// Drawing strokes

TEST(StrokeDrawingTest, EverySignsPatternsComeBackThroughTheRecogniser) {
    for (const SignShape& sign : kSignShapes) {
        const std::size_t codes = strokeCodes(sign.expected).size();
        // One frame for the touch-down and six for each code: a four-code pattern gets 25 frames,
        // and each step moves 50 / 6, about 8.3 pixels, on both axes.
        StrokeDrawing drawing{{300, 600}, 50, static_cast<int>(codes) * 6 + 1};
        EXPECT_EQ(drawThrough(strokeSamples(sign.expected, drawing)), sign.expected) << sign.tag;
        // The TUR reverse cannot come back as written, because its repeated 3 is merged while
        // drawing.
        if (sign.tag != "TUR") {
            EXPECT_EQ(drawThrough(strokeSamples(sign.reverse, drawing)), sign.reverse) << sign.tag;
        }
        // A shaky finger: up to 3 pixels per axis of noise on steps of about 8 pixels.
        drawing.noise = 3.0f;
        // A fixed seed makes the noise the same on each run. Two neighbouring samples can shift
        // towards each other by at most 3 + 3 = 6 pixels, less than the step of 8.3, so a step
        // keeps its direction and no false code appears.
        drawing.seed = 7;
        EXPECT_EQ(drawThrough(strokeSamples(sign.expected, drawing)), sign.expected) << sign.tag;
    }
}

TEST(StrokeDrawingTest, SamplesStartAtTouchDownAndEndAtThePatternsEnd) {
    // Seven frames are the touch-down plus six steps, two for each of the three codes. A code
    // covers 30 pixels per axis, so a step covers 15 and every second sample is a corner.
    const std::vector<glm::vec2> samples = strokeSamples("1 2 3 ", StrokeDrawing{{100, 200}, 30, 7});
    const std::vector<glm::vec2> expected{{100, 200}, {115, 215}, {130, 230}, {115, 245},
                                          {100, 260}, {85, 245}, {70, 230}};
    EXPECT_EQ(samples, expected);

    // Frames that do not divide evenly still hit every corner and the end.
    const std::vector<glm::vec2> uneven = strokeSamples("4 1 ", StrokeDrawing{{0, 0}, 10, 6});
    ASSERT_EQ(uneven.size(), 6u);
    EXPECT_EQ(uneven.front(), glm::vec2(0, 0));
    EXPECT_EQ(uneven.back(), glm::vec2(20, 0));
    // Five steps have to be shared by two codes, so one gets more than the other. Searching for
    // the corner checks that it is hit without fixing which frame hits it.
    EXPECT_NE(std::find(uneven.begin(), uneven.end(), glm::vec2(10, -10)), uneven.end());
}

TEST(StrokeDrawingTest, NoiseIsSeededAndSparesTheTouchDown) {
    StrokeDrawing drawing{{400, 400}, 60, 25, 4.0f, 11};
    const std::vector<glm::vec2> a = strokeSamples("1 4 1 4 ", drawing);
    const std::vector<glm::vec2> b = strokeSamples("1 4 1 4 ", drawing);
    EXPECT_EQ(a, b);
    // The first position stays exact because it is the reference for the first code.
    EXPECT_EQ(a.front(), glm::vec2(400, 400));
    drawing.seed = 12;
    EXPECT_NE(strokeSamples("1 4 1 4 ", drawing), a);
    // The same drawing without noise serves as the reference for how far each sample was moved.
    const std::vector<glm::vec2> clean = strokeSamples("1 4 1 4 ", StrokeDrawing{{400, 400}, 60, 25});
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_LE(std::abs(a[i].x - clean[i].x), 5.0f);  // noise plus rounding
        EXPECT_LE(std::abs(a[i].y - clean[i].y), 5.0f);
        // Noisy samples are whole pixels, so the recogniser's truncation does not shift them any
        // further.
        EXPECT_EQ(a[i], glm::vec2(std::round(a[i].x), std::round(a[i].y)));
    }
}

TEST(StrokeDrawingTest, TapAndTooFewFrames) {
    const std::vector<glm::vec2> tap = strokeSamples("", StrokeDrawing{{5, 6}, 60, 4});
    EXPECT_EQ(tap, std::vector<glm::vec2>(4, glm::vec2(5, 6)));
    EXPECT_EQ(drawThrough(tap), "");
    // A frame count of 0 is raised to two, the start and the end of the pattern. The corners are
    // lost, and since this loop returns to its start both positions are equal.
    const std::vector<glm::vec2> two = strokeSamples("1 2 3 4 ", StrokeDrawing{{0, 0}, 10, 0});
    EXPECT_EQ(two, (std::vector<glm::vec2>{{0, 0}, {0, 0}}));  // the loop closes on its start
}

TEST(StrokePolyline, FitsTheUnitSquareCentredWithItsMargin) {
    struct Case { const char* pattern; std::vector<glm::vec2> points; };
    // One scale serves both axes, so the shape is not distorted. "4 1 " runs through (0, 0), (1,
    // -1), (2, 0); its longer side of 2 has to fill 0.8, so the scale is 0.4 and the height of 1
    // becomes 0.4, from 0.3 to 0.7. The empty pattern has no extent to scale by and gives a single
    // point in the centre.
    const Case cases[] = {
        // 2 wide, 1 high: the width fills [0.1, 0.9], the height is centred.
        {"4 1 ", {{0.1f, 0.7f}, {0.5f, 0.3f}, {0.9f, 0.7f}}},
        {"1 ", {{0.1f, 0.1f}, {0.9f, 0.9f}}},
        {"1 2 3 4 ", {{0.5f, 0.1f}, {0.9f, 0.5f}, {0.5f, 0.9f}, {0.1f, 0.5f}, {0.5f, 0.1f}}},
        {"3 3 ", {{0.9f, 0.9f}, {0.5f, 0.5f}, {0.1f, 0.1f}}},  // a repeat is drawn as written
        {"", {{0.5f, 0.5f}}},
    };
    for (const Case& c : cases) {
        const std::vector<glm::vec2> line = strokePolyline(c.pattern);
        // The sizes must agree before the loop, which indexes both lists with the same i.
        ASSERT_EQ(line.size(), c.points.size()) << c.pattern;
        for (std::size_t i = 0; i < line.size(); ++i) {
            EXPECT_NEAR(line[i].x, c.points[i].x, 1e-5f) << c.pattern << " #" << i;
            EXPECT_NEAR(line[i].y, c.points[i].y, 1e-5f) << c.pattern << " #" << i;
        }
    }
}

TEST(StrokePolyline, EverySignStaysInsideItsMargin) {
    for (const SignShape& sign : kSignShapes) {
        const std::vector<glm::vec2> line = strokePolyline(sign.expected, 0.2f);
        // A pattern of n codes has n + 1 points, because the starting point comes before the first
        // code.
        ASSERT_EQ(line.size(), strokeCodes(sign.expected).size() + 1) << sign.tag;
        // The bounds start at the opposite ends of the unit square, so the points of the line pull
        // them inwards to its real extent.
        glm::vec2 low(1.0f), high(0.0f);
        for (const glm::vec2& p : line) {
            low = glm::min(low, p);
            high = glm::max(high, p);
        }
        EXPECT_GE(low.x, 0.2f - 1e-5f) << sign.tag;
        EXPECT_GE(low.y, 0.2f - 1e-5f) << sign.tag;
        EXPECT_LE(high.x, 0.8f + 1e-5f) << sign.tag;
        EXPECT_LE(high.y, 0.8f + 1e-5f) << sign.tag;
        // The longer side must fill the room exactly, 1 - 2 * 0.2 = 0.6. The margin checks alone
        // would also accept a shape drawn too small.
        EXPECT_NEAR(std::max(high.x - low.x, high.y - low.y), 0.6f, 1e-5f) << sign.tag;
        EXPECT_NEAR((low.x + high.x) * 0.5f, 0.5f, 1e-5f) << sign.tag;
        EXPECT_NEAR((low.y + high.y) * 0.5f, 0.5f, 1e-5f) << sign.tag;
    }
}

}  // namespace
}  // namespace glyph::game
