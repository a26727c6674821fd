// The level checker's warnings: the clean fixture level with one unfair or dull thing added at
// a time (a gate too close behind another, scenery in front of a board, coins in the runner's ray
// before it, a shape the balance report finds rarely accepted), each warned of once on its board;
// and warnings never fail the check.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "backend/session/level_warnings.h"

namespace glyph::test {
namespace {

using Json = nlohmann::json;

// The build defines GLYPH_SOURCE_DIR, so the tests run from any working directory. This folder
// holds clean.json and is also handed to warnLevel and runLevelCheck.
const std::string kFixtures = std::string(GLYPH_SOURCE_DIR) + "/tests/backend/session/fixtures/check";

// mkstemp creates the file and overwrites the X's in `name` with the unique part, so the array
// must be writable. The unnamed ofstream closes at the end of its statement, so the text is
// written out before the name is returned. The caller removes the file.
std::string tempFile(const std::string& text) {
    char name[] = "/tmp/glyph-warn-XXXXXX";
    close(mkstemp(name));
    std::ofstream(name) << text;
    return name;
}

// The last two arguments make a syntax error throw and let the fixture contain comments.
Json cleanScene() {
    std::ifstream in(kFixtures + "/clean.json");
    return Json::parse(in, nullptr, true, true);
}

// Returns a reference into `scene`, which holds only until the objects array grows.
Json& gate(Json& scene) {
    for (Json& o : scene["objects"])
        if (o["name"] == "gate") return o;
    throw std::runtime_error("the fixture has no gate");
}

// A second gate like the first, `z` units along the straight track.
void addGate(Json& scene, double z) {
    // A copy, not a reference: the edits below must leave the first gate as it is, and the
    // push_back may move the array's elements.
    Json second = gate(scene);
    second["name"] = "gate 2";
    second["position"] = {0, 0, z};
    // The copied flagAnim paths would still lead to the first gate's children, so each is rebuilt
    // from the new gate's name: a child called "board 0" gets "gate 2/board 0".
    for (Json& child : second["children"])
        if (child.contains("components"))
            for (Json& c : child["components"])
                if (c.contains("flagAnim")) c["flagAnim"] = "gate 2/" + child["name"].get<std::string>();
    scene["objects"].push_back(second);
}

void addScenery(Json& scene, const std::string& name, const std::string& mesh, Json position, Json scale) {
    scene["objects"].push_back({{"name", name}, {"position", position}, {"scale", scale},
                                {"components", {{{"type", "MeshRenderer"}, {"mesh", mesh}}}}});
}

// Report rows follow these columns. In "shape,1,FILE,0.00,10,,,,,,V,10,4,0.400" the five columns
// from won to gates are empty, the shape is V, and 4 of 10 first drawings were accepted, a rate of
// 0.400.
const char* const kHeader =
    "row,level,file,miss,runs,won,unfinished,win_rate,seconds,gates,shape,first_drawings,accepted,accepted_rate\n";

struct Unfairness {
    const char* what;
    // Edits the freshly parsed clean scene in place, so no case sees another's change.
    std::function<void(Json&)> change;
    // A balance report for the level's file ("FILE" stands for its name), "" for none.
    std::string report;
    const char* object;    // the board warned of; "" for no warning at all
    // Only a part of the expected message, looked for with find.
    const char* problem;
};

class LevelWarning : public ::testing::TestWithParam<Unfairness> {};

TEST_P(LevelWarning, WarnsOnceOnTheBoard) {
    Json scene = cleanScene();
    GetParam().change(scene);
    const std::string file = tempFile(scene.dump(2));
    std::vector<RareShape> rare;
    if (!GetParam().report.empty()) {
        std::string report = GetParam().report;
        // The level's temporary name is known only at run time, so the report rows carry FILE
        // until here. They get the name without its folder.
        for (size_t at; (at = report.find("FILE")) != std::string::npos;)
            report.replace(at, 4, file.substr(file.find_last_of('/') + 1));
        const std::string csv = tempFile(kHeader + report);
        rare = rarelyAccepted(csv);
        std::remove(csv.c_str());
    }
    const auto warnings = warnLevel(file, kFixtures, rare);
    std::remove(file.c_str());
    // The message after << is evaluated only when the check fails, and then warnings[0] exists.
    if (std::string(GetParam().object).empty()) {
        EXPECT_TRUE(warnings.empty()) << warnings[0].object << ": " << warnings[0].problem;
        return;
    }
    // Asserted rather than expected, since the lines below index the first warning. A second
    // warning, even a repeated one, fails the case too.
    ASSERT_EQ(warnings.size(), 1u) << (warnings.empty() ? "no warning" : warnings[0].problem);
    EXPECT_EQ(warnings[0].object, GetParam().object);
    EXPECT_NE(warnings[0].problem.find(GetParam().problem), std::string::npos) << warnings[0].problem;
}

// The fixture's gate stands at z 30, so a second one at 36 is 6 units behind it and one at 50 is
// 20 behind. Scenery and coins at z 20 come 10 units before it. Several cases have a harmless twin
// that must stay silent: the wall moved to x 12, the coin moved to x 2.5, the low acceptance found
// only in the row with miss 0.30.
INSTANTIATE_TEST_SUITE_P(
    OneAtATime, LevelWarning,
    ::testing::Values(
        Unfairness{"the clean level", [](Json&) {}, "", "", ""},
        Unfairness{"a gate 6 units behind another", [](Json& s) { addGate(s, 36); }, "", "gate 2/board 0",
                   "after the gate at gate"},
        Unfairness{"a gate 20 units behind another", [](Json& s) { addGate(s, 50); }, "", "", ""},
        Unfairness{"a wall across the track before the board",
                   [](Json& s) { addScenery(s, "wall", "box", {0, 3, 20}, {6, 6, 1}); }, "", "gate/board 1",
                   "hidden from the race camera by wall"},
        Unfairness{"a wall beside the track", [](Json& s) { addScenery(s, "wall", "box", {12, 3, 20}, {6, 6, 1}); },
                   "", "", ""},
        Unfairness{"ground before the board", [](Json& s) { addScenery(s, "meadow", "plane", {0, 0.1, 20}, {20, 1, 20}); },
                   "", "", ""},
        Unfairness{"coins in the player's lane before the board",
                   [](Json& s) { s["objects"].push_back(Json::parse(R"({"name": "coin 2", "tag": "coin", "layer": 8,
                       "position": [0, 1, 20], "components": [{"type": "SphereCollider", "isTrigger": true}]})")); },
                   "", "gate/board 0", "hidden from the runner's ray by coin 2"},
        Unfairness{"coins in the next lane before the board",
                   [](Json& s) { s["objects"].push_back(Json::parse(R"({"name": "coin 2", "tag": "coin", "layer": 8,
                       "position": [2.5, 1, 20], "components": [{"type": "SphereCollider", "isTrigger": true}]})")); },
                   "", "", ""},
        Unfairness{"a shape rarely accepted", [](Json&) {},
                   "shape,1,FILE,0.00,10,,,,,,V,10,4,0.400\n", "gate/board 0", "40% of 10 first drawings"},
        Unfairness{"a shape missed only on purpose", [](Json&) {},
                   "shape,1,FILE,0.00,10,,,,,,V,10,10,1.000\nshape,1,FILE,0.30,10,,,,,,V,10,4,0.400\n", "", ""},
        Unfairness{"another level's rare shape", [](Json&) {}, "shape,1,level9.json,0.00,10,,,,,,V,10,1,0.100\n", "",
                   ""}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so "a gate 6
        // units behind another" becomes a_gate_6_units_behind_another. The cast matters because
        // isalnum is undefined for negative char values.
        std::string name;
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(LevelWarning, WarningsNeverFailTheCheckAndABadReportDoes) {
    Json scene = cleanScene();
    // 34 is 4 units past the first gate at 30, hence the "4.0 units" expected below.
    addGate(scene, 34);
    const std::string file = tempFile(scene.dump(2));
    std::ostringstream out, err;
    EXPECT_EQ(runLevelCheck({file}, kFixtures, out, err), 0) << err.str();
    EXPECT_NE(out.str().find(file + ": gate 2/board 0: warning: sign gate stands 4.0 units"), std::string::npos)
        << out.str();

    // Its header differs from kHeader. The level is the same one that just returned 0, so the 2
    // below comes from the report alone.
    const std::string notAReport = tempFile("level,win rate\n1,0.5\n");
    std::ostringstream out2, err2;
    EXPECT_EQ(runLevelCheck({file}, kFixtures, out2, err2, notAReport), 2);
    EXPECT_NE(err2.str().find("is not a balance report"), std::string::npos) << err2.str();
    std::remove(notAReport.c_str());
    std::remove(file.c_str());
}

} // namespace
} // namespace glyph::test
