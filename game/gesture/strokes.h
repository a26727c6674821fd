#pragma once
// The stroke vocabulary of the game and the pure logic of the stroke recogniser: turning pointer
// samples into a stroke string, finding the best-fitting known shape, judging a stroke against a
// sign board's patterns, and drawing a pattern (as a picture, or as the pointer samples of a finger).
//
// A stroke string is a run of direction codes, each a digit followed by one space ("1 2 3 4 "):
//   1 right and up, 2 left and up, 3 left and down, 4 right and down (x to the right, y upward).
// The recogniser never writes the same code twice in a row.
//
// Nothing here knows scene objects: the `direction` behaviour holds a StrokeState, feeds it the
// pointer each frame and hands finished strokes on; the runner's check uses the judging helpers.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace glyph::game {

// ---------------------------------------------------------------------------------------------
// Vocabulary

// One entry of the recogniser's shape list. An empty name means the entry has no name, so finding
// it leaves the recogniser's `shapename` as it was.
struct ShapeEntry {
    std::string_view pattern;
    std::string_view name;
};

// The recogniser's shape list, in matching order (earlier entries win ties). Entries 33 and 36
// (indices 32 and 35) are the same pattern; both are kept so the order stays as designed.
inline constexpr std::array<ShapeEntry, 37> kShapeList{{
    {"4 3 2 1 4 3 2 1 ", ""},
    {"3 4 1 2 3 4 1 2 3 ", ""},
    {"1 2 3 4 1 2 3 4 ", "DRR"},
    {"2 1 4 3 2 1 4 3 ", ""},
    {"3 2 1 4 3 2 1 4 ", "DrR"},
    {"2 3 4 1 2 3 4 1 ", ""},
    {"4 1 2 3 4 1 2 3 ", "DlR"},
    {"1 4 3 2 1 4 3 2 ", "DUR"},
    {"2 3 4 3 2 1 2 ", "8"},
    {"3 4 1 2 1 4 3 ", "8"},
    {"3 2 1 4 ", "r"},
    {"4 3 2 1 ", "r"},
    {"1 2 3 4 ", "R"},
    {"4 1 2 3 ", ""},
    {"3 4 1 2 ", "r"},
    {"2 1 4 3 ", "R"},
    {"1 4 3 2 ", ""},
    {"2 3 4 1 ", ""},
    {"4 1 4 1 ", "W"},
    {"3 2 3 2 ", ""},
    {"1 4 1 4 ", "M"},
    {"2 3 2 3 ", "M"},
    {"3 4 3 4 ", "E"},
    {"2 1 2 1 ", ""},
    {"4 3 4 3 ", "3"},
    {"1 2 1 2 ", ""},
    {"1 4 1 ", "N"},
    {"3 2 3 ", ""},
    {"3 4 ", "<"},
    {"4 1 ", "V"},
    {"4 3 ", ">"},
    {"2 3 ", "^"},
    {"1 2 ", ">"},
    {"2 1 ", "<"},
    {"3 2 ", "V"},
    {"1 2 ", ">"},
    {"1 4 ", "^"},
}};

// A sign board's shape: its tag and the two stroke strings that solve it.
struct SignShape {
    std::string_view tag;
    std::string_view expected;  // the runner's `wehave`
    std::string_view reverse;   // the runner's `revshape`
};

// Every shape a sign board can show, by tag (tags are case-sensitive: "R" and "r" differ).
// The reverse pattern of "TUR" holds "3 3", which no drawn stroke can contain, so that board is
// solved only by its expected pattern; it is kept as the levels were designed with it.
inline constexpr std::array<SignShape, 23> kSignShapes{{
    {"V", "4 1 ", "3 2 "},
    {"^", "1 4 ", "2 3 "},
    {"<", "3 4 ", "2 1 "},
    {">", "4 3 ", "1 2 "},
    {"N", "1 4 1 ", "3 2 3 "},
    {"M", "1 4 1 4 ", "2 3 2 3 "},
    {"W", "4 1 4 1 ", "3 2 3 2 "},
    {"E", "3 4 3 4 ", "2 1 2 1 "},
    {"3", "4 3 4 3 ", "1 2 1 2 "},
    {"8", "3 4 3 2 1 ", "4 1 2 1 4 "},
    {"R", "1 2 3 4 ", "2 1 4 3 "},
    {"r", "4 3 2 1 ", "3 4 1 2 "},
    {"rl", "4 1 2 3 ", "1 4 3 2 "},
    {"rr", "3 2 1 4 ", "2 3 4 1 "},
    {"Sy", "2 1 4 3 2 1 ", "3 4 1 2 3 4 "},
    {"DRR", "1 2 3 4 1 2 3 4 ", "2 1 4 3 2 1 4 3 "},
    {"DUR", "4 3 2 1 4 3 2 1 ", "3 4 1 2 3 4 1 2 3 "},
    {"DlR", "4 1 2 3 4 1 2 3 ", "1 4 3 2 1 4 3 2 "},
    {"DrR", "3 2 1 4 3 2 1 4 ", "2 3 4 1 2 3 4 1 "},
    {"TRR", "1 2 3 4 1 2 3 4 1 2 3 4 ", "2 1 4 3 2 1 4 3 2 1 4 3 "},
    {"TUR", "4 3 2 1 4 3 2 1 4 3 2 1 ", "3 4 1 2 3 4 1 2 3 3 4 1 2 "},
    {"TlR", "4 1 2 3 4 1 2 3 4 1 2 3 ", "1 4 3 2 1 4 3 2 1 4 3 2 "},
    {"TrR", "3 2 1 4 3 2 1 4 3 2 1 4 ", "2 3 4 1 2 3 4 1 2 3 4 1 2 "},
}};

// The shape of a sign-board tag, or nullptr for any other tag ("Untagged", stunt tags...).
const SignShape* findSignShape(std::string_view tag);

// The name the shape list gives `pattern` (first entry with that exact pattern); empty when the
// pattern is not in the list or its entry has no name.
std::string_view shapeNameOf(std::string_view pattern);

// The codes of a stroke string, in order; characters other than the digits 1 to 4 are skipped.
std::vector<int> strokeCodes(std::string_view stroke);

// ---------------------------------------------------------------------------------------------
// Building the stroke string from pointer samples

// The pointer as the recogniser sees it in one frame. Position in pixels, origin bottom-left.
// Touch-down is recognised from `held` while waiting (`start`), so a finger already down when
// the recogniser is switched on still starts a stroke; a tap pressed and released within one
// frame (never seen held) starts one too. Released while held means the finger was lifted and
// put down again between two frames: the stroke ends without a sample at the new position.
struct StrokePointer {
    bool held = false;
    bool pressed = false;
    bool released = false;
    glm::vec2 position{0.0f};
};

// The recogniser's working state, named as the `direction` behaviour's fields.
struct StrokeState {
    std::string dir;         // the stroke being drawn, or the last finished one until the next touch-down
    float x = 0.0f;          // touch-down point, whole pixels
    float y = 0.0f;
    int dirr = 0;            // last code appended; 0 = none yet
    bool start = true;       // waiting for the next touch-down
    std::string shapename;   // name found by shape detection; cleared at touch-down
    float rx = 0.0f;         // offset from touch-down where the last code was determined
    float ry = 0.0f;
    float xaxis = 0.0f;      // offset from touch-down at the current sample
    float yaxis = 0.0f;
    int dis = 0;             // scratch: length difference while matching
    int max = 100;           // smallest length difference found by the last match
    std::string final;       // best-fitting shape pattern; kept until a later stroke finds one
    std::string s;           // scratch: the shape pattern under test
};

// The code of a movement (dx, dy), by strict comparison: 1 to 4, or 0 when either axis is unchanged.
int quadrantCode(float dx, float dy);

// Appends `code` and a space to the stroke string if 1 <= code <= 4 (the behaviour's `Notedir`).
// Returns whether it appended.
bool appendCode(StrokeState& state, int code);

// Touch-down: records the touch-down point (truncated to whole pixels), clears `start`,
// `shapename` and `dir`.
void beginStroke(StrokeState& state, glm::vec2 pointer);

// One sample while the pointer is held (the behaviour's `superwhile`). Returns the code determined
// by this sample (0 for none); it is appended only if it differs from the last one appended.
int sampleStroke(StrokeState& state, glm::vec2 pointer);

// Lift-off reset of the sampling state (`dirr`, `rx`, `ry`, `xaxis`, `yaxis`); `dir` is kept.
void resetSampling(StrokeState& state);

// One frame of the switched-on recogniser: touch-down, sampling, lift-off. On lift-off it sets
// `start`, runs `stringmatch(dir)`, resets the sampling state and returns true: the caller then
// shows `dir` and hands it to the runner's check. Returns false on every other frame.
bool strokeFrame(StrokeState& state, const StrokePointer& pointer);

// ---------------------------------------------------------------------------------------------
// Matching against the shape list

// Finds the shape-list entry contained in `dir` that leaves the fewest extra characters, at most 4
// (two codes); the earlier entry wins a tie. Sets `max` (100 when nothing qualifies) and, only when
// an entry qualifies, `final`. Returns whether one qualified.
bool stringmatch(StrokeState& state, std::string_view dir);

// Names the current `final`: `shapename` becomes its name in the shape list, or stays unchanged
// when it has none (the behaviour's `detection`, apart from showing `final` on its label).
void applyShapeName(StrokeState& state);

// ---------------------------------------------------------------------------------------------
// Judging a stroke against a sign board

// True when the stroke is too far from both patterns to be judged at all (no wrong marker):
// |len(pattern) - len(stroke)| >= len(pattern) + 2 for the expected and the reverse pattern alike.
bool ignoredByLengthPretest(std::string_view stroke, std::string_view expected,
                            std::string_view reverse);

// True when the stroke contains the expected pattern, or contains the reverse pattern while the
// reverse still counts (the board the ray hit is not yet named "passed").
bool strokeFits(std::string_view stroke, std::string_view expected, std::string_view reverse,
                bool reverseCounts);

enum class StrokeVerdict {
    NotJudged,  // no shape read yet (empty expected pattern)
    Ignored,    // failed the length pre-test
    Fits,
    Wrong,
};

// The whole judgement of one finished stroke, in the order the runner's check applies it.
StrokeVerdict judgeStroke(std::string_view stroke, std::string_view expected,
                          std::string_view reverse, bool reverseCounts);

// ---------------------------------------------------------------------------------------------
// Drawing strokes

// The picture of a pattern: a polyline with one unit diagonal segment per code (1 = (+1,+1),
// 2 = (-1,+1), 3 = (-1,-1), 4 = (+1,-1)), y upward, scaled uniformly and centred so that it fits
// the square [margin, 1 - margin]^2 (0 <= margin < 0.5). An empty pattern gives the single centre point.
std::vector<glm::vec2> strokePolyline(std::string_view pattern, float margin = 0.1f);

// How a simulated finger draws a pattern.
struct StrokeDrawing {
    glm::vec2 start{0.0f};   // touch-down point, pixels, origin bottom-left
    float size = 60.0f;      // pixels moved along each axis per code
    int frames = 30;         // samples in all, the touch-down frame included (at least 2 are made)
    float noise = 0.0f;      // largest offset per axis added to every sample after the first
    std::uint32_t seed = 0;  // seeds the noise, so a drawing repeats exactly
};

// The pointer positions, one per frame, of a finger drawing `pattern`: the first is the
// touch-down point and the last the end of the pattern; each code's corner falls on a sample
// when there are at least as many frames as codes plus one. Positions are whole pixels.
// Drawn back through the recogniser this gives the pattern again (with direct repeats merged),
// provided each frame moves more than 2 * noise + 1 pixels along each axis.
std::vector<glm::vec2> strokeSamples(std::string_view pattern, const StrokeDrawing& drawing);

}  // namespace glyph::game
