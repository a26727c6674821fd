// The level checker's rules for pole boards, zipline segments, glass panes and the rope puzzle:
// the clean fixture level with one of each added, then broken one way at a time.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "backend/session/level_check.h"

namespace glyph::test {
namespace {

using Json = nlohmann::json;

// Besides holding the fixture files, this folder is handed to checkLevel as its second argument,
// also for scenes written to /tmp.
const std::string kFixtures = std::string(GLYPH_SOURCE_DIR) + "/tests/backend/session/fixtures/check";

Json readScene(const std::string& file) {
    std::ifstream in(file);
    // The two flags let parse errors throw and let the fixtures hold comments. A missing file
    // reads as empty input, which is a parse error too, so a wrong path stops the test here.
    return Json::parse(in, nullptr, true, true);
}

std::vector<LevelFault> check(const Json& scene) {
    char name[] = "/tmp/glyph-level-rules-XXXXXX";
    close(mkstemp(name));
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before checkLevel opens it.
    std::ofstream(name) << scene.dump(2);
    auto faults = checkLevel(name, kFixtures);
    std::remove(name);
    return faults;
}

const Json kMeshOfFive = Json::parse(R"({"type": "MeshRenderer", "materials": [{}, {}, {}, {}, {}]})");

// Searches the top level only and takes the first match; children are reached by index from there.
// The result points into the scene's array, so it must not be kept across a push_back on objects.
Json& objectNamed(Json& scene, const std::string& name) {
    for (Json& o : scene["objects"])
        if (o.value("name", "") == name) return o;
    throw std::runtime_error("no " + name);
}

Json& componentOf(Json& object, const std::string& type) {
    for (Json& c : object["components"])
        if (c["type"] == type) return c;
    throw std::runtime_error("no " + type);
}

// The clean race level with a coin pole board, a zipline segment and a glass pane beside it.
Json roadsideLevel() {
    Json scene = readScene(kFixtures + "/clean.json");
    objectNamed(scene, "GameManager")["components"].push_back(Json{{"type", "AudioSource"}});   // the glass sound
    scene["objects"].push_back(Json::parse(R"({ "name": "pole", "tag": "V", "layer": 2,
        "components": [ { "type": "playercheck", "symb": "pole/symbol", "Skeleton": "pole/skull", "anim": "pole",
                          "meshes": ["pole/face"] }, { "type": "Animator" } ],
        "children": [ { "name": "face" }, { "name": "symbol", "components": [ { "type": "SpriteRenderer", "picture": "V" } ] },
                      { "name": "skull", "components": [ { "type": "SpriteRenderer" } ] } ] })"));
    // back() is still the pole here, so this must stay ahead of the next push_back. Child 0 is the
    // face, and Json::array makes the one mesh component a list.
    scene["objects"].back()["children"][0]["components"] = Json::array({kMeshOfFive});
    // Hook and prevHook name the same child, which the checker accepts; being two fields, each can
    // be erased on its own in the cases below.
    scene["objects"].push_back(Json::parse(R"({ "name": "zip", "tag": "rope", "layer": 8, "position": [0, 3, 60],
        "components": [ { "type": "zipline", "Hook": "zip/hook", "prevHook": "zip/hook", "playerBool": true },
                        { "type": "BoxCollider", "isTrigger": true } ],
        "children": [ { "name": "hook" } ] })"));
    scene["objects"].push_back(Json::parse(R"({ "name": "pane", "tag": "punch", "layer": 8, "position": [0, 0, 70],
        "components": [ { "type": "punchObs", "glassEffect": { "template": "fx" } }, { "type": "BoxCollider", "isTrigger": true } ] })"));
    return scene;
}

TEST(LevelCheckRules, TheCleanRoadsideLevelAndPuzzleHaveNoFault) {
    const auto faults = check(roadsideLevel());
    // The streamed operands are evaluated only when the expectation fails, so front() is not
    // called on an empty list.
    EXPECT_TRUE(faults.empty()) << faults.front().object << ": " << faults.front().problem;
    const auto puzzle = checkLevel(kFixtures + "/puzzle.json", kFixtures);
    EXPECT_TRUE(puzzle.empty()) << puzzle.front().object << ": " << puzzle.front().problem;
}

// The object must match whole, the problem only as a part of the message, so rewording the rest of
// a message breaks no case.
struct Breakage {
    const char* what;
    bool puzzle;                     // breaks the puzzle fixture, else the roadside level
    std::function<void(Json&)> breakIt;
    const char* object;
    const char* problem;
};

class BrokenRoadside : public ::testing::TestWithParam<Breakage> {};

TEST_P(BrokenRoadside, ReportsTheOneFaultOnItsObject) {
    Json scene = GetParam().puzzle ? readScene(kFixtures + "/puzzle.json") : roadsideLevel();
    GetParam().breakIt(scene);
    const auto faults = check(scene);
    // A second fault would mean that the breakage did more than it says or that one mistake is
    // reported twice. This has to be an ASSERT because faults[0] is read next.
    ASSERT_EQ(faults.size(), 1u) << (faults.empty() ? "no fault" : faults[0].object + ": " + faults[0].problem);
    EXPECT_EQ(faults[0].object, GetParam().object);
    EXPECT_NE(faults[0].problem.find(GetParam().problem), std::string::npos) << faults[0].problem;
}

// Some expected texts follow from counts in the fixture: a null pushed after the pole's one mesh
// is slot 1, and erasing one of five materials leaves 4. The puzzle's Rope and CoinPos only change
// to lower case, which shows that names are matched by case.
INSTANTIATE_TEST_SUITE_P(
    OneAtATime, BrokenRoadside,
    ::testing::Values(
        Breakage{"pole board without a shape tag", false, [](Json& s) { objectNamed(s, "pole")["tag"] = "Untagged"; },
                 "pole", "names no shape"},
        Breakage{"pole board showing another picture", false,
                 [](Json& s) { objectNamed(s, "pole")["children"][1]["components"][0]["picture"] = "W"; }, "pole",
                 "picture \"W\""},
        Breakage{"pole board without its symbol", false,
                 [](Json& s) { componentOf(objectNamed(s, "pole"), "playercheck").erase("symb"); }, "pole", "playercheck.symb is empty"},
        Breakage{"fake pole board without its skull", false,
                 [](Json& s) {
                     Json& check = componentOf(objectNamed(s, "pole"), "playercheck");
                     // Two edits for one fault: the board is made fake first, so that the erased
                     // Skeleton is reported as missing from a fake board.
                     check["fakeBoards"] = true;
                     check.erase("Skeleton");
                 },
                 "pole", "no Skeleton"},
        Breakage{"pole board without its animation", false,
                 [](Json& s) { componentOf(objectNamed(s, "pole"), "playercheck").erase("anim"); }, "pole", "playercheck.anim is empty"},
        Breakage{"pole board with an empty mesh slot", false,
                 [](Json& s) { componentOf(objectNamed(s, "pole"), "playercheck")["meshes"].push_back(nullptr); },
                 "pole", "meshes[1] is empty"},
        Breakage{"pole board mesh of four materials", false,
                 [](Json& s) { objectNamed(s, "pole")["children"][0]["components"][0]["materials"].erase(0); }, "pole",
                 "has 4 materials"},
        Breakage{"zipline segment without its hook", false,
                 [](Json& s) { componentOf(objectNamed(s, "zip"), "zipline").erase("Hook"); }, "zip", "zipline.Hook is empty"},
        Breakage{"zipline segment without the hook it lets go", false,
                 [](Json& s) { componentOf(objectNamed(s, "zip"), "zipline").erase("prevHook"); }, "zip", "zipline.prevHook is empty"},
        Breakage{"zipline segment on layer 0", false, [](Json& s) { objectNamed(s, "zip")["layer"] = 0; }, "zip",
                 "layer 0"},
        Breakage{"untagged zipline segment is fine, on layer 13 it is not", false,
                 [](Json& s) {
                     // Both edits are made together, yet one fault is expected, and it is about
                     // the layer. That proves the missing tag is accepted on a zipline segment.
                     objectNamed(s, "zip").erase("tag");
                     objectNamed(s, "zip")["layer"] = 13;
                 },
                 "zip", "layer 13"},
        Breakage{"glass pane without its effect", false,
                 [](Json& s) { componentOf(objectNamed(s, "pane"), "punchObs").erase("glassEffect"); }, "pane",
                 "punchObs.glassEffect is empty"},
        Breakage{"puzzle without its rope", true, [](Json& s) { s["objects"][0]["children"][0]["name"] = "rope"; },
                 "Rope", "missing"},
        Breakage{"puzzle rope with a child that is no wrap", true,
                 [](Json& s) { s["objects"][0]["children"][0]["children"].push_back(Json{{"name", "knot"}}); },
                 "spool/Rope/knot", "without a RopePiece"},
        Breakage{"puzzle without its win panel", true, [](Json& s) { s["objects"][1]["active"] = false; },
                 "LevelWinPanel", "missing"},
        Breakage{"puzzle without its marker", true,
                 [](Json& s) { componentOf(s["objects"][0], "RotateObject").erase("spawner"); }, "spool", "RotateObject.spawner is empty"},
        Breakage{"flying coin without CoinPos", true, [](Json& s) { s["objects"][3]["name"] = "coinpos"; }, "CoinPos",
                 "missing"}),
    [](const ::testing::TestParamInfo<Breakage>& info) {
        // GoogleTest takes only letters, digits and underscores in a case name, and the names must
        // differ within the suite. A comma and a space give two underscores: "is fine, on layer
        // 13" becomes "is_fine__on_layer_13".
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

}  // namespace
}  // namespace glyph::test
