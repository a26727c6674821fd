// The level checker: a clean fixture level broken one way at a time, each fault reported once
// with the object at fault; what a loader scene and a ball level may leave out; and the command's
// report lines and exit codes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "backend/session/level_check.h"
#include "backend/session/reference.h"
#include "program_helpers.h"
#include "engine/core/component.h"

namespace glyph::test {
namespace {

using Json = nlohmann::json;

// The second argument of checkLevel and runLevelCheck for the fixture scenes, also when the scene
// itself was written to /tmp.
const std::string kFixtures = std::string(GLYPH_SOURCE_DIR) + "/tests/backend/session/fixtures/check";
const std::string kClean = kFixtures + "/clean.json";

// Throws on malformed text and on a missing file, which reads as empty input, so a wrong fixture
// path cannot pass for a scene with nothing in it. Comments in the fixture are skipped.
Json readScene(const std::string& file) {
    std::ifstream in(file);
    return Json::parse(in, nullptr, true, true);
}

// The caller owns the file and has to remove it once the checker has read it.
std::string writeScene(const Json& scene) {
    char name[] = "/tmp/glyph-level-XXXXXX";
    // mkstemp fills in the Xs of the name in place, which is why the name is a writable array. It
    // also creates and opens the file; the descriptor is not needed, since the stream below opens
    // the file by name.
    close(mkstemp(name));
    // The stream lives only for this statement, so the text is flushed and the file closed before
    // the name is returned to a reader.
    std::ofstream(name) << scene.dump(2);
    return name;
}

// The object at a path of names ("gate/board 1") in a scene document.
Json& object(Json& scene, const std::string& path) {
    // Walks one level per name. For "gate/board 1" the first turn finds "gate" among the top-level
    // objects, the second moves the list to its children and finds "board 1". The result points
    // into the document, so adding or erasing siblings afterwards can leave it dangling.
    Json* list = &scene["objects"];
    std::stringstream names(path);
    std::string name;
    Json* found = nullptr;
    while (std::getline(names, name, '/')) {
        // at() throws when the object has no children, where operator[] would quietly add a null
        // "children" to the scene under test.
        if (found) list = &found->at("children");
        // Cleared before each search, so that a name that is not found cannot leave its parent
        // standing as the result.
        found = nullptr;
        // The loop runs on after a match, so among siblings of the same name the last one is
        // taken.
        for (Json& o : *list)
            if (o.value("name", "") == name) found = &o;
        if (!found) throw std::runtime_error("fixture has no " + path);
    }
    return *found;
}

// Returns the first component of that type for editing in place. It throws when there is none, so
// a breakage that no longer fits the fixture fails loudly instead of changing nothing.
Json& component(Json& scene, const std::string& path, const std::string& type) {
    for (Json& c : object(scene, path)["components"])
        if (c["type"] == type) return c;
    throw std::runtime_error("fixture has no " + type + " on " + path);
}

// Unlike component(), this does nothing when the type is absent. A case that misses its target
// then shows up as a wrong number of faults.
void dropComponent(Json& scene, const std::string& path, const std::string& type) {
    Json& list = object(scene, path)["components"];
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]["type"] == type) {
            // Erasing moves the later entries down and changes the size the loop runs to;
            // returning at once avoids going on with a stale index. One component is removed even
            // if there are several of the type.
            list.erase(i);
            return;
        }
}

// Handles top-level objects only, by plain name and not by path. Fields elsewhere that refer to
// the object stay as they are, so the cases that drop a referenced object clear those fields
// themselves.
void dropObject(Json& scene, const std::string& name) {
    Json& list = scene["objects"];
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]["name"] == name) {
            list.erase(i);
            return;
        }
}

// Goes through a real file because checkLevel takes a path, so loading is tested along with the
// rules.
std::vector<LevelFault> check(const Json& scene) {
    const std::string file = writeScene(scene);
    auto faults = checkLevel(file, kFixtures);
    std::remove(file.c_str());
    return faults;
}

// The base for the cases below: they count the faults exactly, so a fault already present in the
// fixture would make them fail as well.
TEST(LevelCheck, TheCleanFixtureHasNoFault) {
    EXPECT_TRUE(checkLevel(kClean, kFixtures).empty());
}

struct Breakage {
    const char* what;
    std::function<void(Json&)> breakIt;
    const char* object;    // the object the one fault names
    const char* problem;   // part of its description
    // A second fault the breakage brings with it (a reference to what it removed), or none.
    const char* also = nullptr;
};

class BrokenLevel : public ::testing::TestWithParam<Breakage> {};

// Each case starts from a fresh copy of the clean scene, so breakages cannot add up. The order of
// the faults counts: the object's own fault is expected first and the one it brings along second.
// Of the second only the text is compared, not the object.
TEST_P(BrokenLevel, ReportsTheOneFaultOnItsObject) {
    Json scene = readScene(kClean);
    GetParam().breakIt(scene);
    const auto faults = check(scene);
    // ASSERT and not EXPECT, since faults[0] and, with a second fault, faults[1] are read below.
    // The message shows up to two faults, enough to tell which rule fired unexpectedly.
    ASSERT_EQ(faults.size(), GetParam().also ? 2u : 1u)
        << (faults.empty() ? "no fault" : faults[0].object + ": " + faults[0].problem
                                              + (faults.size() > 1 ? " / " + faults[1].problem : ""));
    EXPECT_EQ(faults[0].object, GetParam().object);
    EXPECT_NE(faults[0].problem.find(GetParam().problem), std::string::npos) << faults[0].problem;
    if (GetParam().also) {
        EXPECT_NE(faults[1].problem.find(GetParam().also), std::string::npos) << faults[1].problem;
    }
}

// The cases pin down exact matching as well as presence: the tag "Highjump" fails for its capital
// alone, and a volume with its tag erased is reported as tagged "Untagged". The stunt is tried on
// layers 0 and 13 because both are refused for it. Erasing one opponent model leaves the 2 that
// the message counts.
INSTANTIATE_TEST_SUITE_P(
    OneAtATime, BrokenLevel,
    ::testing::Values(
        Breakage{"no player",
                 [](Json& s) {
                     dropObject(s, "aj");
                     // The field refers to the player just dropped, so it is cleared with it. The
                     // empty field is then a fault of its own, the second one this case expects.
                     component(s, "mainscr", "direction").erase("rm");
                 },
                 "aj", "missing", "direction.rm is empty"},
        Breakage{"renamed opponent",
                 [](Json& s) {
                     // Only the space is lost, which is enough for the opponent to count as
                     // missing: the object is looked up by its exact name.
                     object(s, "aj (2)")["name"] = "aj(2)";
                     component(s, "aj", "running")["ai1"] = "aj(2)";   // its references follow it
                 },
                 "aj (2)", "missing"},
        Breakage{"no stroke recogniser", [](Json& s) { dropObject(s, "mainscr"); }, "mainscr", "missing"},
        Breakage{"inactive end point", [](Json& s) { object(s, "end")["active"] = false; }, "end", "missing"},
        Breakage{"opponent off the track", [](Json& s) { component(s, "aj (1)", "TrackFollower").erase("track"); },
                 "aj (1)", "on no track"},
        Breakage{"runner without its behaviour",
                 [](Json& s) {
                     // The object stays and loses only its component, so the fault reads "no
                     // running" where the dropped player above gave "missing".
                     dropComponent(s, "aj", "running");
                     component(s, "mainscr", "direction").erase("rm");
                 },
                 "aj", "no running", "direction.rm is empty"},
        Breakage{"board without set-back", [](Json& s) { dropComponent(s, "gate/board 1", "respawndistanceScrpt"); },
                 "gate/board 1", "no respawndistanceScrpt"},
        Breakage{"board showing another shape",
                 [](Json& s) { component(s, "gate/board 2", "SpriteRenderer")["picture"] = "W"; }, "gate/board 2",
                 "picture \"W\""},
        Breakage{"board shown from the start",
                 [](Json& s) { component(s, "gate/board 0", "SpriteRenderer")["enabled"] = true; }, "gate/board 0",
                 "from the start"},
        Breakage{"indicators after a board",
                 [](Json& s) {
                     // The gate's children are told apart by position: 0 to 2 are the lane
                     // indicators, and the boards start at 3. In the next case, erasing child 2
                     // moves board 0 from 3 to 2, so the checker finds a board where it expects
                     // the third indicator and names child 2.
                     Json& kids = object(s, "gate")["children"];
                     std::swap(kids[1], kids[3]);   // board 0 now sits where lane 1's indicator was
                 },
                 "gate", "child 1 has no moaterialcolors"},
        Breakage{"only two indicators",
                 [](Json& s) { object(s, "gate")["children"].erase(2); }, "gate", "child 2 has no moaterialcolors"},
        Breakage{"player's indicator without flag",
                 [](Json& s) { component(s, "gate/lane 1", "moaterialcolors").erase("flagAnim"); }, "gate",
                 "no flagAnim"},
        Breakage{"obstacle without its mesh", [](Json& s) { dropComponent(s, "gate", "MeshRenderer"); }, "gate",
                 "no MeshRenderer"},
        Breakage{"board outside an obstacle",
                 [](Json& s) {
                     // Taken by value, because the erase below destroys the original.
                     Json board = object(s, "gate/board 1");
                     // Index 4 is board 1: three indicators come first, then board 0. At the top
                     // level its path is just "board 1", which is the name the fault is expected
                     // under.
                     object(s, "gate")["children"].erase(4);
                     s["objects"].push_back(board);
                 },
                 "board 1", "not inside an obstacle"},
        Breakage{"stunt on the board layer", [](Json& s) { object(s, "gate/stunt")["layer"] = 0; }, "gate/stunt",
                 "layer 0"},
        Breakage{"stunt on the solved layer", [](Json& s) { object(s, "gate/stunt")["layer"] = 13; }, "gate/stunt",
                 "layer 13"},
        Breakage{"coin on the board layer", [](Json& s) { object(s, "coin")["layer"] = 0; }, "coin", "layer 0"},
        Breakage{"tag with a capital", [](Json& s) { object(s, "gate/stunt")["tag"] = "Highjump"; }, "gate/stunt",
                 "unknown tag \"Highjump\""},
        Breakage{"untagged volume", [](Json& s) { object(s, "coin").erase("tag"); }, "coin", "unknown tag \"Untagged\""},
        Breakage{"finish without counter",
                 [](Json& s) {   // the runners count on an object of their own, the finish has none
                     // The inner braces make a list holding one object; with one pair fewer,
                     // "components" would become an object instead of a list.
                     s["objects"].push_back(Json{{"name", "counter"}, {"components", {{{"type", "ending"}}}}});
                     // The opponents and the player are pointed at the new counter before the
                     // finish loses its own. Otherwise their references would be left without a
                     // target, and the case would not come down to the single fault on "finish".
                     for (const char* runner : {"aj (1)", "aj (2)"}) component(s, runner, "AI")["endd"] = "counter";
                     component(s, "aj", "running")["endd"] = "counter";
                     dropComponent(s, "finish", "ending");
                 },
                 "finish", "no ending"},
        Breakage{"no race manager", [](Json& s) { dropObject(s, "GameManager"); }, "GameManager", "missing"},
        Breakage{"no wrong marker",
                 [](Json& s) { component(s, "GameManager", "GameManager")["namelist"][3] = nullptr; }, "GameManager",
                 "namelist[3]"},
        Breakage{"no coin effect", [](Json& s) { component(s, "GameManager", "GameManager").erase("coinEffect"); },
                 "GameManager", "coinEffect"},
        Breakage{"race manager after an opponent",
                 [](Json& s) {
                     // The rule is about order in the file. The manager is at 0 and "aj (1)" at 3,
                     // so the swap puts the opponent first while both objects stay otherwise
                     // unchanged.
                     Json& objects = s["objects"];
                     std::swap(objects[0], objects[3]);   // "aj (1)" now comes first
                 },
                 "GameManager", "comes after the opponent \"aj (1)\""},
        Breakage{"too few opponent models",
                 [](Json& s) { component(s, "GameManager", "GameManager")["aIPrefabs"].erase(0); }, "GameManager",
                 "aIPrefabs lists 2 models"}),
    [](const ::testing::TestParamInfo<Breakage>& info) {
        // GoogleTest allows only letters, digits and underscores here and needs the names to be
        // distinct, so two descriptions must differ in more than punctuation. "player's indicator"
        // becomes "player_s_indicator". The cast below matters because isalnum is undefined for
        // negative char values.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(LevelCheck, BallLevelBoardsNeedNoIndicators) {
    Json scene = readScene(kClean);
    // This flag is what lifts the indicator rule. Without it, a gate lacking even one indicator is
    // a fault, as the case "only two indicators" shows.
    component(scene, "GameManager", "GameManager")["ballMethod"] = true;
    Json& gate = object(scene, "gate")["children"];
    // The end of the range is exclusive, so children 0, 1 and 2 go, which are the three lane
    // indicators.
    gate.erase(gate.begin(), gate.begin() + 3);   // only the boards and the stunt stay
    EXPECT_TRUE(check(scene).empty());
}

// The gate has several boards, and its own fault could be found again at each. Board 1 is left
// whole on purpose: three faults in total means one each for boards 0 and 2 and a single one for
// the gate.
TEST(LevelCheck, TheObstacleIsReportedOnceForAllItsBoards) {
    Json scene = readScene(kClean);
    dropComponent(scene, "gate", "MeshRenderer");
    dropComponent(scene, "gate/board 0", "respawndistanceScrpt");
    dropComponent(scene, "gate/board 2", "respawndistanceScrpt");
    const auto faults = check(scene);
    ASSERT_EQ(faults.size(), 3u);
    // The gate's fault comes right after the first board's own and before the last board's. The
    // exact order is part of the test, so a checker that gathered the obstacle faults at the end
    // would fail here.
    EXPECT_EQ(faults[0].object, "gate/board 0");
    EXPECT_EQ(faults[1].object, "gate");
    EXPECT_EQ(faults[2].object, "gate/board 2");
}

TEST(LevelCheck, ALoaderSceneOnlyHasToLoad) {
    EXPECT_TRUE(checkLevel(kFixtures + "/loader.json", kFixtures).empty());
}

// A scene that cannot be loaded is an exception and not a fault in the list, for bad content and
// for an absent file alike. runLevelCheck turns this into exit code 2.
TEST(LevelCheck, AFileThatDoesNotLoadThrows) {
    EXPECT_THROW(checkLevel(kFixtures + "/unloadable.json", kFixtures), std::exception);
    EXPECT_THROW(checkLevel(kFixtures + "/no such file.json", kFixtures), std::exception);
}

struct CheckRun {
    int code;
    std::string out, err;
};

// Runs the command's function in this process with string streams in place of the console.
// Components declared in this test are therefore known to it, which they would not be to the
// separate program.
CheckRun runCheck(const std::vector<std::string>& files) {
    std::ostringstream out, err;
    const int code = runLevelCheck(files, kFixtures, out, err);
    return {code, out.str(), err.str()};
}

TEST(LevelCheckCommand, ExitsZeroAndSaysNothingWhenClean) {
    const CheckRun r = runCheck({kClean, kFixtures + "/loader.json"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

// The whole output is compared, which fixes the line format (file, object, problem), the order of
// the faults and the wording. The clean file given first must add no line of its own.
TEST(LevelCheckCommand, WritesOneLinePerFaultWithFileAndObject) {
    const std::string broken = kFixtures + "/broken.json";
    const CheckRun r = runCheck({kClean, broken});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out,
              broken + ": bar: trigger volume with unknown tag \"Roll\" (neither a sign shape nor an obstacle tag)\n" +
                  broken + ": tunnel: obstacle volume \"roll\" is on layer 0, where the opponents take it for a sign board"
                           " (use layer 8)\n" +
                  broken + ": end: missing: no active object of this name (the finish point just behind the finish line)\n");
    EXPECT_EQ(r.err, "");
}

// The bad file comes first, so output about the second proves that the run went on. Faults alone
// give exit code 1, as the test above shows with the same broken file; a file that does not load
// raises it to 2.
TEST(LevelCheckCommand, AFileThatDoesNotLoadExitsTwoAndTheOthersAreStillChecked) {
    const std::string unloadable = kFixtures + "/unloadable.json";
    const CheckRun r = runCheck({unloadable, kFixtures + "/broken.json"});
    EXPECT_EQ(r.code, 2);
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test.
    EXPECT_EQ(r.err.rfind(unloadable + ": does not load: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("no such gate"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("tunnel"), std::string::npos);
}

// A behaviour that brings a volume tag of its own and a reference a level must set: the checker
// learns both from its declarations alone.
class trampoline : public Behaviour {
public:
    Ref<GameObject> landing;
    float bounce = 2;
    // The three kinds of declaration are each tested below: reactsTo makes the tag known, required
    // turns an empty reference into a fault that quotes its text, and range makes loading refuse a
    // number outside the bounds, quoting the bounds and the note.
    static void reflect(Reflect<trampoline>& r) {
        r.summary("throws whoever enters it up");
        r.reactsTo({"trampoline"});
        r.field("landing", &trampoline::landing).required("where the jump comes down");
        r.field("bounce", &trampoline::bounce).range(0.5, 4, "seconds in the air");
    }
};
// Makes the type known by name in this test program only, so scenes that use it have to be checked
// in this process and not through glyphrun.
GLYPH_COMPONENT(trampoline);

// landing is passed as Json so that it can be an object's name or null, which stands for an empty
// reference.
Json withTrampoline(const Json& landing, double bounce) {
    Json scene = readScene(kClean);
    scene["objects"].push_back(Json::parse(R"({ "name": "spring", "tag": "trampoline", "layer": 8,
        "components": [ { "type": "BoxCollider", "isTrigger": true }, { "type": "trampoline" } ] })"));
    // Component 1 is the trampoline; 0 is its collider. The reference is taken after the
    // push_back, which may move the whole list.
    Json& t = scene["objects"].back()["components"][1];
    t["landing"] = landing;
    t["bounce"] = bounce;
    return scene;
}

TEST(LevelCheck, TagsAndNeededReferencesComeFromTheBehavioursDeclarations) {
    EXPECT_TRUE(check(withTrampoline("coin", 2)).empty()) << "the tag is known because a behaviour declares it";

    const auto faults = check(withTrampoline(nullptr, 2));
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].object, "spring");
    // Compared whole, since the text in brackets must be the one given to required() in the
    // declaration.
    EXPECT_EQ(faults[0].problem, "trampoline.landing is empty (where the jump comes down)");

    Json unknown = withTrampoline("coin", 2);
    // One letter short of the declared tag, so a checker that accepted prefixes would be caught.
    object(unknown, "spring")["tag"] = "trampolin";
    const auto typo = check(unknown);
    ASSERT_EQ(typo.size(), 1u);
    EXPECT_NE(typo[0].problem.find("unknown tag \"trampolin\""), std::string::npos) << typo[0].problem;
}

// 9 lies above the declared upper bound of 4. The scene is refused while loading, hence exit code
// 2 and a message on the error stream, not a fault line with exit code 1.
TEST(LevelCheckCommand, ANumberOutsideItsDeclaredRangeIsRefusedWithFilePathAndRange) {
    const std::string file = writeScene(withTrampoline("coin", 9));
    const CheckRun r = runCheck({file});
    std::remove(file.c_str());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("/bounce"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("a number from 0.5 to 4 (seconds in the air)"), std::string::npos) << r.err;
}

// Written in this process, so the reference includes the test's own trampoline. The expected rows
// show how a declaration is rendered: the summary gains a capital and a full stop, and the default
// 2 is printed as 2.0.
TEST(DesignersReference, ListsWhatTheBehavioursDeclare) {
    std::ostringstream out;
    writeReference(out);
    const std::string text = out.str();
    for (const char* expected : {
             "## trampoline\n\nThrows whoever enters it up.\n\nReacts to volumes tagged: `trampoline`",
             "| `landing` | object | empty |  | yes | where the jump comes down |",
             "| `bounce` | number | `2.0` | from 0.5 to 4 (seconds in the air) |  |  |",
             "| 13 | solved |",
             "Relies on layer 0 (sign): its forward ray",
             "| `coinEffect` | object | empty |  | yes | the effect spawned at a picked coin |",
         }) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
    // The stunt tables are the player's tags: a row of them is in the reference.
    const size_t player = text.find("## running\n");
    // Has to stop the test: npos as the start of the next search would find nothing and blame the
    // tag for a missing section.
    ASSERT_NE(player, std::string::npos);
    EXPECT_NE(text.find("`highsjump`", player), std::string::npos);
}

// docs/reference.md is what the game's own behaviours declare (the program, without this test's
// own behaviours): a field added or declared without regenerating the file fails here.
TEST(DesignersReference, TheFileInTheTreeIsCurrent) {
    // Runs the separate program and not writeReference, because the text made in this process
    // would contain the trampoline and could not match the file.
    const ProgramRun generated = glyphrun("--reference");
    ASSERT_EQ(generated.code, 0) << generated.out;
    std::ifstream in(std::string(GLYPH_SOURCE_DIR) + "/docs/reference.md");
    // Stream buffer iterators copy the bytes as they are, white space included. The extra brackets
    // around the first argument keep the line from being read as a function declaration.
    const std::string inTree((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (generated.out == inTree) return;
    std::istringstream a(generated.out), b(inTree);
    std::string lineA, lineB;
    int line = 1;
    while (std::getline(a, lineA) && std::getline(b, lineB) && lineA == lineB) ++line;
    ADD_FAILURE() << "docs/reference.md is out of date; regenerate it with scripts/reference (or "
                     "`glyphrun --reference > docs/reference.md`). First difference at line " << line
                  << ":\n  generated: " << lineA << "\n  in tree:   " << lineB;
}

// ----------------------------------------------------------------------------------------------
// The special obstacles: the clean fixture with one of each added, broken one way at a time.

const char* const kSpecialObjects = R"([
  { "name": "shark", "components": [ { "type": "Animator" } ] },
  { "name": "ai shark", "components": [ { "type": "Animator" } ] },
  { "name": "slow sign" },
  { "name": "stones", "tag": "stonestart", "layer": 8,
    "components": [ { "type": "BoxCollider", "isTrigger": true }, { "type": "stoneobs", "respawnPos": 0.2 } ],
    "children": [ { "name": "stone 0", "components": [
      { "type": "MeshRenderer", "materials": [ {}, { "color": "#808080" } ] }, { "type": "BoxCollider" },
      { "type": "DropStones", "enabled": false, "valueY": -1 } ] } ] },
  { "name": "water", "components": [ { "type": "stoneobs", "respawnPos": 0.2 } ],
    "children": [ { "name": "sea", "tag": "die", "layer": 8, "components": [ { "type": "BoxCollider", "isTrigger": true } ] } ] },
  { "name": "shark start", "tag": "sharkstart", "layer": 8, "components": [ { "type": "BoxCollider", "isTrigger": true } ] },
  { "name": "boost ramp", "tag": "forcejump", "layer": 8, "components": [ { "type": "BoxCollider", "isTrigger": true } ] },
  { "name": "sky", "children": [ { "name": "reach" }, { "name": "far" },
    { "name": "eagle", "components": [ { "type": "Animator" },
      { "type": "eagleScript", "reachPos": "sky/reach", "endPos": "sky/far", "sF": "aj" } ] } ] },
  { "name": "hold", "tag": "eagle", "layer": 8,
    "components": [ { "type": "BoxCollider", "isTrigger": true }, { "type": "eagleObs", "yValue": 2 } ] },
  { "name": "land" },
  { "name": "2", "tag": "fall", "layer": 8, "components": [ { "type": "BoxCollider", "isTrigger": true },
    { "type": "fallobsScript", "_Dir": "Diff", "movePos": ["land", "land", "land", null] } ] },
  { "name": "bear", "components": [ { "type": "Animator" },
    { "type": "bearScript", "playerPos": "aj", "sprites": "gate/board 1" } ] },
  { "name": "balls", "components": [ { "type": "ballmanager" }, { "type": "Animator" } ],
    "children": [ { "name": "ball", "components": [ { "type": "MeshRenderer" },
      { "type": "stone", "speed": 2, "balls": "balls", "mesh": "balls/ball" } ] } ] },
  { "name": "ball board", "components": [ { "type": "ballsprite", "b": "balls", "anim": "balls" } ] }
])";

Json withSpecials() {
    Json scene = readScene(kClean);
    // The parsed list is a temporary that the loop keeps alive until it ends. The objects are
    // added before any component reference is taken below, because growing the list can move its
    // elements.
    for (const Json& o : Json::parse(kSpecialObjects)) scene["objects"].push_back(o);
    component(scene, "GameManager", "GameManager")["shark"] = "shark";
    // The reference stays valid through the loop below, which changes fields of other objects but
    // adds no object or component.
    Json& player = component(scene, "aj", "running");
    player["birdAnim"] = "sky/eagle";
    player["DownSpeedObj"] = "slow sign";
    for (const char* ai : {"aj (1)", "aj (2)"}) {
        // Both opponents get the eagle and a shark. One case below takes the shark from "aj (2)"
        // alone and expects the fault under that name, so the opponents are checked one by one.
        component(scene, ai, "AI")["birdAnim"] = "sky/eagle";
        component(scene, ai, "AI")["sharkObj"] = "ai shark";
    }
    return scene;
}

TEST(SpecialObstacleCheck, TheFixtureWithEverySpecialObstacleHasNoFault) {
    const auto faults = check(withSpecials());
    EXPECT_TRUE(faults.empty()) << faults[0].object << ": " << faults[0].problem;
}

class BrokenSpecial : public ::testing::TestWithParam<Breakage> {};

// The same steps as for BrokenLevel, but starting from the scene with the special obstacles, whose
// being free of faults is tested just above.
TEST_P(BrokenSpecial, ReportsTheOneFaultOnItsObject) {
    Json scene = withSpecials();
    GetParam().breakIt(scene);
    const auto faults = check(scene);
    ASSERT_EQ(faults.size(), GetParam().also ? 2u : 1u)
        << (faults.empty() ? "no fault" : faults[0].object + ": " + faults[0].problem
                                              + (faults.size() > 1 ? " / " + faults[1].problem : ""));
    EXPECT_EQ(faults[0].object, GetParam().object);
    EXPECT_NE(faults[0].problem.find(GetParam().problem), std::string::npos) << faults[0].problem;
    if (GetParam().also) {
        EXPECT_NE(faults[1].problem.find(GetParam().also), std::string::npos) << faults[1].problem;
    }
}

// The drop in the fixture already has null in movePos[3] without a fault, so the case that empties
// movePos[1] shows that the slots are not all required. The bear case sets only AI and leaves
// playerPos on "aj", which has a running component, so the complaint is that its target has no AI.
INSTANTIATE_TEST_SUITE_P(
    OneAtATime, BrokenSpecial,
    ::testing::Values(
        Breakage{"eagle volume without its height", [](Json& s) { dropComponent(s, "hold", "eagleObs"); }, "hold",
                 "no eagleObs"},
        Breakage{"player without the eagle", [](Json& s) { component(s, "aj", "running").erase("birdAnim"); }, "aj",
                 "running.birdAnim is empty"},
        Breakage{"eagle without its reach point",
                 [](Json& s) { component(s, "sky/eagle", "eagleScript").erase("reachPos"); }, "sky/eagle", "reachPos"},
        Breakage{"eagle without its script", [](Json& s) { dropComponent(s, "sky/eagle", "eagleScript"); }, "sky/eagle",
                 "no eagleScript"},
        Breakage{"drop without its data", [](Json& s) { dropComponent(s, "2", "fallobsScript"); }, "2",
                 "no fallobsScript"},
        Breakage{"drop not named by its number", [](Json& s) { object(s, "2")["name"] = "ledge"; }, "ledge",
                 "whole number"},
        Breakage{"sideways drop without the player's point",
                 [](Json& s) { component(s, "2", "fallobsScript")["movePos"][1] = nullptr; }, "2", "movePos[1]"},
        Breakage{"ball board without its group", [](Json& s) { component(s, "ball board", "ballsprite").erase("b"); },
                 "ball board", "ballsprite.b is empty"},
        Breakage{"ball board in a gate without a mesh",
                 [](Json& s) {
                     for (Json& o : s["objects"])
                         if (o["name"] == "ball board") o = Json{{"name", "ball gate"}, {"children", Json::array({o})}};
                 },
                 "ball gate/ball board", "no MeshRenderer"},
        Breakage{"ball without its group", [](Json& s) { component(s, "balls/ball", "stone").erase("balls"); },
                 "balls/ball", "stone.balls is empty"},
        Breakage{"water on the board layer", [](Json& s) { object(s, "water/sea")["layer"] = 0; }, "water/sea",
                 "layer 0"},
        Breakage{"water without its row", [](Json& s) { dropComponent(s, "water", "stoneobs"); }, "water/sea",
                 "no stoneobs on its parent"},
        Breakage{"stone without its behaviour", [](Json& s) { dropComponent(s, "stones/stone 0", "DropStones"); },
                 "stones/stone 0", "no DropStones"},
        Breakage{"stone sinking from the start",
                 [](Json& s) { component(s, "stones/stone 0", "DropStones")["enabled"] = true; }, "stones/stone 0",
                 "enabled in the scene"},
        Breakage{"stone with one material",
                 [](Json& s) { component(s, "stones/stone 0", "MeshRenderer")["materials"].erase(1); },
                 "stones/stone 0", "two materials"},
        Breakage{"forcejump without its marker", [](Json& s) { component(s, "aj", "running").erase("DownSpeedObj"); },
                 "aj", "DownSpeedObj"},
        Breakage{"no shark for the player", [](Json& s) { component(s, "GameManager", "GameManager").erase("shark"); },
                 "GameManager", "GameManager.shark is empty"},
        Breakage{"an opponent without its shark", [](Json& s) { component(s, "aj (2)", "AI").erase("sharkObj"); },
                 "aj (2)", "AI.sharkObj is empty"},
        Breakage{"bear for nobody", [](Json& s) { component(s, "bear", "bearScript").erase("playerPos"); }, "bear",
                 "playerPos is empty"},
        Breakage{"opponent's bear for the player", [](Json& s) { component(s, "bear", "bearScript")["AI"] = true; },
                 "bear", "has no AI"}),
    [](const ::testing::TestParamInfo<Breakage>& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// An enum field with a name it does not have stops the scene from loading, with file and path.
TEST(SpecialObstacleCheck, AnUnknownDropModeNameIsRefusedWithFileAndPath) {
    Json scene = withSpecials();
    component(scene, "2", "fallobsScript")["_Dir"] = "Sideways";
    const std::string file = writeScene(scene);
    std::ostringstream out, err;
    EXPECT_EQ(runLevelCheck({file}, kFixtures, out, err), 2);
    std::remove(file.c_str());
    // The file name is expected twice: once from the command's own prefix and once at the start of
    // the loader's message. The index of the object is left out, so objects added to the fixture
    // do not break the test.
    EXPECT_NE(err.str().find(file + ": does not load: " + file + ": /objects/"), std::string::npos) << err.str();
    // Index 1 is the drop's second component, after its collider. The raw string ends at the last
    // bracket and quote, so the bracket before them belongs to the expected text.
    EXPECT_NE(err.str().find(R"(/components/1/_Dir: one of the names "Center", "Diff" (not "Sideways"))"),
              std::string::npos)
        << err.str();
}

// The build list given among the scenes: each entry must be a scene beside it that loads.
TEST(LevelCheckCommand, TheBuildListIsCheckedEntryByEntry) {
    const std::string folder = kFixtures + "/build";
    const CheckRun clean = runCheck({folder + "/build.json"});
    EXPECT_EQ(clean.code, 0) << clean.out << clean.err;
    EXPECT_EQ(clean.out, "");

    // The list itself can be read, so a scene in it that does not load is a fault of the list,
    // with exit code 1 and a line on the normal output. The same kind of scene given directly
    // would exit with 2.
    const CheckRun broken = runCheck({folder + "/broken_build.json", kClean});
    EXPECT_EQ(broken.code, 1);
    // Entries are numbered from 0. There is no line for scenes/0, and the three after it fail in
    // different ways: absent, not loadable, and not a scene file name at all.
    EXPECT_EQ(broken.out, folder + "/broken_build.json: scenes/1: names \"level9.json\", which is not in " + folder + "\n" +
                              folder + "/broken_build.json: scenes/2: \"unloadable.json\" does not load: " + folder +
                              "/unloadable.json: /objects/0/components/0/type: a known component type (not \"NoSuchThing\")\n" +
                              folder + "/broken_build.json: scenes/3: is no scene file name\n");
}

} // namespace
} // namespace glyph::test

namespace glyph::test {
namespace {

const std::string kShipped = std::string(GLYPH_SOURCE_DIR) + "/assets";

// The shop rules on a shipped level, broken one way at a time through its front end's overrides.
struct ShopBreakage {
    const char* what;
    // Takes the two places a case may edit: the manager's component and the canvas overrides,
    // whose keys are paths below the canvas such as "shop/list/Wave".
    std::function<void(Json& gameManager, Json& canvasOverrides)> breakIt;
    const char* object;
    const char* problem;
};

class BrokenShop : public ::testing::TestWithParam<ShopBreakage> {};

TEST_P(BrokenShop, ReportsTheOneFaultOnItsObject) {
    Json scene = readScene(kShipped + "/scenes/level1.json");
    // The two objects are found by their template and not by name. The pointers go into the scene,
    // so a breakage may change what they point to but must not add objects to the list.
    Json* gameManager = nullptr;
    Json* canvas = nullptr;
    for (Json& o : scene["objects"]) {
        // Relies on the manager's settings being in the first component entry of its object in the
        // level file.
        if (o.value("template", "") == "race/game_manager") gameManager = &o["components"][0];
        if (o.value("template", "") == "ui/canvas") canvas = &o;
    }
    // Stops the case if the level no longer uses either template, before the null pointers would
    // be followed.
    ASSERT_TRUE(gameManager && canvas);
    GetParam().breakIt(*gameManager, (*canvas)["overrides"]);
    const std::string file = writeScene(scene);
    // Checked against the shipped assets, not the fixtures, since that is where the level's
    // templates are.
    const auto faults = checkLevel(file, kShipped);
    std::remove(file.c_str());
    ASSERT_EQ(faults.size(), 1u) << (faults.empty() ? "no fault" : faults[0].object + ": " + faults[0].problem);
    EXPECT_EQ(faults[0].object, GetParam().object);
    EXPECT_NE(faults[0].problem.find(GetParam().problem), std::string::npos) << faults[0].problem;
}

INSTANTIATE_TEST_SUITE_P(
    OneAtATime, BrokenShop,
    ::testing::Values(
        ShopBreakage{"an opponent model more than the cast",
                     [](Json& gm, Json&) {
                         // The first entry makes one model for each member of the cast and the
                         // second adds one more. The message counts 13, so the cast itself
                         // accounts for 12.
                         gm["aIPrefabs"] = Json::parse(R"([ { "forEach": "cast", "make": { "template": "$model" } },
                                                            { "template": "characters/blaze" } ])");
                     },
                     "Canvas/shop stage", "13 GameManager.aIPrefabs"},
        ShopBreakage{"a display model more than the items",
                     [](Json&, Json& o) { o["shop stage/models"] = Json::parse(R"({ "children": [ { "name": "stray" } ] })"); },
                     "Canvas/shop stage", "13 display models"},
        ShopBreakage{"an item named like a fixed key", [](Json&, Json& o) { o["shop/list/Wave"] = {{"name", "coins"}}; },
                     "Canvas/shop/list/coins", "a key the store keeps"},
        ShopBreakage{"two items alike", [](Json&, Json& o) { o["shop/list/Leaf"] = {{"name", "Wave"}}; },
                     "Canvas/shop/list/Wave", "like another"},
        ShopBreakage{"a loop back that promises coins",
                     [](Json&, Json& o) {
                         // Only the Next button is changed, to call LoopMethod, but the fault is
                         // expected on the reward: the checker has to connect what the button does
                         // with what the panel promises.
                         o["win/Next"] = Json::parse(R"({ "components": [ { "type": "Button", "onClick": [
                             { "target": "Canvas", "component": "canvasmanager", "method": "LoopMethod" } ] } ] })");
                     },
                     "Canvas/win/reward", "pays nothing"}),
    [](const ::testing::TestParamInfo<ShopBreakage>& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(LevelCheck, EveryShippedSceneIsClean) {
    for (const auto& entry : std::filesystem::directory_iterator(kShipped + "/scenes")) {
        // build.json is a list of scenes and not a scene, so it is not given to checkLevel.
        // Folders below this one are not searched.
        if (entry.path().extension() != ".json" || entry.path().filename() == "build.json") continue;
        SCOPED_TRACE(entry.path().string());
        // Reports each fault without ending the test, so one run lists the faults of several
        // scenes; the trace above adds the file name.
        for (const LevelFault& f : checkLevel(entry.path().string(), kShipped)) ADD_FAILURE() << f.object << ": " << f.problem;
    }
}

}  // namespace
}  // namespace glyph::test
