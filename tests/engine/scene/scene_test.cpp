// Scene and template files: building, references, templates, placement, loads, and errors that
// name the file and the path inside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/scene/scene_loader.h"
#include "engine/track/track.h"
#include "../core/probe_helpers.h"

namespace glyph::test {
namespace {

namespace fs = std::filesystem;

// A throw-away assets folder.
class Assets {
public:
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
    // string literal. lists/crew.json is there for each test that expands a list: entry 0 is Ada
    // with rank 2, entry 1 is Bo with rank 7.
    Assets() {
        char tmpl[] = "/tmp/glyph-scene-XXXXXX";
        dir_ = mkdtemp(tmpl);
        fs::create_directories(dir_ + "/scenes");
        fs::create_directories(dir_ + "/templates/effects");
        fs::create_directories(dir_ + "/lists");
        std::ofstream(dir_ + "/lists/crew.json") << R"([ {"name": "Ada", "rank": 2}, {"name": "Bo", "rank": 7} ])";
    }
    ~Assets() { fs::remove_all(dir_); }
    // Creates or replaces one file; its folder must exist already, since ofstream makes none. The
    // stream is a temporary that closes at the end of the statement, so the text is written before
    // a loader opens the file.
    void write(const std::string& rel, const std::string& text) const {
        std::ofstream(dir_ + "/" + rel) << text;
    }
    const std::string& dir() const { return dir_; }
    std::string path(const std::string& rel) const { return dir_ + "/" + rel; }

private:
    std::string dir_;
};

// Targets here are paths from the template root, so the references of an instance have to land
// inside that instance, not in the template it was copied from.
const char* kTemplate = R"({
  // a coin burst with a part that points back at the root
  "name": "burst",
  "components": [ { "type": "Probe", "label": "burst", "target": "spark" } ],
  "children": [ { "name": "spark", "components": [ { "type": "Probe", "label": "spark", "target": "" } ] } ]
})";

// The runner's target, end, is listed after aj, so references can be resolved only once the later
// objects exist too. The scene also uses a template in both ways: as an instance, which is a copy
// with its own name and overrides, and as a field value, which refers to the template itself.
TEST(SceneFiles, BuildObjectsComponentsForwardReferencesAndTemplateInstances) {
    Assets a;
    a.write("templates/effects/burst.json", kTemplate);
    a.write("scenes/level.json", R"({
      "objects": [
        { "name": "aj", "tag": "Player", "layer": 9, "position": [1, 2, 3], "rotation": [0, 90, 0],
          "components": [ { "type": "Probe", "label": "runner", "target": "end" } ],   // defined below
          "children": [ { "name": "model", "active": false } ] },
        { "name": "end" },
        /* an instance with its own name and an override inside */
        { "template": "effects/burst", "name": "burst 2", "position": [0, 0, 5],
          "overrides": { "spark": { "tag": "coin" } } },
        { "name": "holder", "components": [ { "type": "Probe", "target": { "template": "effects/burst" } } ] }
      ]
    })");
    World world;
    SceneLoader loader(a.dir());
    auto roots = loader.buildFile(world, a.path("scenes/level.json"));
    world.adopt(roots);
    GameObject* aj = world.find("aj");
    ASSERT_NE(aj, nullptr);
    EXPECT_EQ(aj->tag, "Player");
    EXPECT_EQ(aj->layer(), 9);
    EXPECT_EQ(aj->transform().position(), glm::vec3(1, 2, 3));
    // Rotations are in degrees. An unturned object faces +z, so 90 about y turns it to +x; a
    // distance is compared because sine and cosine leave small rounding errors.
    EXPECT_NEAR(glm::distance(aj->transform().forward(), glm::vec3(1, 0, 0)), 0, 1e-4) << "turned 90 degrees about y";
    EXPECT_EQ(aj->getComponent<Probe>()->target.get(), world.find("end"));
    EXPECT_FALSE(world.findPath("aj/model")->activeSelf());

    GameObject* burst = world.find("burst 2");
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->getComponent<Probe>()->target.get(), burst->child(0)) << "template-relative reference";
    EXPECT_EQ(burst->child(0)->getComponent<Probe>()->target.get(), burst) << "\"\" is the template root";
    EXPECT_EQ(burst->child(0)->tag, "coin");
    GameObject* tmpl = world.templateRoot("effects/burst");
    ASSERT_NE(tmpl, nullptr);
    // Untagged is what an object has when its file gives no tag. If the override had been written
    // into the template, later instances would carry the tag coin too.
    EXPECT_EQ(tmpl->child(0)->tag, "Untagged") << "overrides change the instance only";
    // A template named in a field gives the template root itself, the same pointer that
    // templateRoot returns, and makes no instance.
    EXPECT_EQ(world.find("holder")->getComponent<Probe>()->target.get(), tmpl);
}

// Two copies are made here: burst is copied into big, and big into the scene. References written
// in either file have to follow into the last copy, those of burst to the root and those of big to
// glow.
TEST(SceneFiles, ATemplateMadeFromAnotherKeepsItsOwnReferencesAndKeys) {
    Assets a;
    a.write("templates/effects/burst.json", kTemplate);
    // A bigger burst: the base copied, then its own component pointing at its own new child.
    a.write("templates/effects/big.json", R"({
      "template": "effects/burst", "name": "big burst", "tag": "fx",
      "components": [ { "type": "Probe", "label": "big", "target": "glow" } ],
      "children": [ { "name": "glow" } ]
    })");
    a.write("scenes/level.json", R"({ "objects": [ { "template": "effects/big" } ] })");
    World world;
    SceneLoader loader(a.dir());
    world.adopt(loader.buildFile(world, a.path("scenes/level.json")));
    GameObject* big = world.find("big burst");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->tag, "fx");
    // burst.json already gives the root a Probe labelled burst with spark as its target. The Probe
    // found here must show the values of big.json, so the derived file wins over its base.
    EXPECT_EQ(big->getComponent<Probe>()->label, "big");
    EXPECT_EQ(big->getComponent<Probe>()->target.get(), big->find("glow"));
    EXPECT_EQ(big->find("spark")->getComponent<Probe>()->target.get(), big) << "the base's own references follow the copy";
}

// A gate names its shape once: its parameter reaches the boards inside it, and every copy of
// the gate template with other values is a copy of its own.
TEST(SceneFiles, TemplateParametersReachTheTemplatesInsideAndDefaultWhenNotGiven) {
    Assets a;
    a.write("templates/effects/sign.json", R"({
      "name": "sign", "tag": "$shape", "params": { "shape": "V" },
      "components": [ { "type": "Probe", "label": "$shape" } ] })");
    // gate declares no shape of its own and still accepts one, because a template inside it
    // declares it; the value goes on to both signs. A parameter that nothing inside declares is an
    // error, as the undeclared_parameter case below shows.
    a.write("templates/effects/gate.json", R"({
      "name": "gate",
      "children": [ { "template": "effects/sign", "name": "left" }, { "template": "effects/sign", "name": "right" } ] })");
    // first passes ^ to both boards, second passes nothing and gets the default V, and third
    // passes N but overrides the tag of one board. If the gate built with ^ were used again for
    // the others, second and third would show ^ as well.
    a.write("scenes/level.json", R"({ "objects": [
      { "template": "effects/gate", "name": "first", "params": { "shape": "^" } },
      { "template": "effects/gate", "name": "second" },
      { "template": "effects/gate", "name": "third", "params": { "shape": "N" },
        "overrides": { "right": { "tag": "M" } } },
      { "template": "effects/sign", "name": "alone", "params": { "shape": "<" } } ] })");
    World world;
    SceneLoader loader(a.dir());
    world.adopt(loader.buildFile(world, a.path("scenes/level.json")));
    const struct {
        const char* path;
        const char* tag;
    } expected[] = {{"first/left", "^"}, {"first/right", "^"}, {"second/left", "V"}, {"second/right", "V"},
                    {"third/left", "N"}, {"third/right", "M"}, {"alone", "<"}};
    for (auto& e : expected) {
        GameObject* o = world.findPath(e.path);
        ASSERT_NE(o, nullptr) << e.path;
        EXPECT_EQ(o->tag, e.tag) << e.path;
    }
    EXPECT_EQ(world.findPath("first/left")->getComponent<Probe>()->label, "^") << "any value, not only keys";
    EXPECT_EQ(world.findPath("third/right")->getComponent<Probe>()->label, "N") << "an override changes only its key";
}

// One list in a data file makes several parallel lists: objects, children, a field's list, with
// the entries' values put in; an override may add children to a part of a template instance.
TEST(SceneFiles, ListsExpandIntoObjectsChildrenAndFieldListsInEntryOrder) {
    Assets a;
    a.write("templates/effects/burst.json", kTemplate);
    // The made objects take the place of the forEach entry, so the row gets four children: first,
    // Ada, Bo, last. For Bo, $rank alone stands for the number 7, which layer accepts, while
    // ${name} #${index} is joined into the text Bo #1, the index counting from 0.
    a.write("scenes/level.json", R"({
      "objects": [
        { "name": "row", "children": [
          { "name": "first" },
          { "forEach": "crew", "make": { "name": "$name", "layer": "$rank", "tag": "${name} #${index}" } },
          { "name": "last" } ] },
        { "name": "holder", "components": [ { "type": "Probe", "label": "$index" } ] },
        { "template": "effects/burst", "overrides": { "spark": { "children": [
          { "forEach": "crew", "make": { "name": "hat of ${name}" } } ] } } }
      ]
    })");
    World world;
    SceneLoader loader(a.dir());
    world.adopt(loader.buildFile(world, a.path("scenes/level.json")));
    GameObject* row = world.find("row");
    ASSERT_NE(row, nullptr);
    std::vector<std::string> names;
    for (GameObject* child : row->children()) names.push_back(child->name());
    EXPECT_EQ(names, (std::vector<std::string>{"first", "Ada", "Bo", "last"}));
    EXPECT_EQ(row->child(2)->layer(), 7) << "a whole value keeps its type";
    EXPECT_EQ(row->child(2)->tag, "Bo #1");
    EXPECT_EQ(world.find("holder")->getComponent<Probe>()->label, "$index") << "outside a list nothing is replaced";
    // The instance has no name of its own and is found by the template's, burst. Its spark has no
    // children in the template, so the two hats are the whole list and index 1 is Bo's.
    GameObject* spark = world.find("burst")->find("spark");
    ASSERT_EQ(spark->childCount(), 2);
    EXPECT_EQ(spark->child(1)->name(), "hat of Bo");
    EXPECT_EQ(world.templateRoot("effects/burst")->child(0)->childCount(), 0) << "the template keeps its parts";
}

struct BadFile {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    const char* text;
    const char* path;       // the path the error must name
    const char* expected;   // part of what it must say was expected
};

class BadScenes : public ::testing::TestWithParam<BadFile> {};

// Checks the three parts of the error: file and path exactly, the expectation by a part of its
// text. The scene is the file named even when a template cannot be found, because the wrong name
// stands in the scene.
TEST_P(BadScenes, AreRefusedWithFileAndPath) {
    const BadFile& c = GetParam();
    Assets a;
    // The cases on overrides and undeclared parameters need a template that loads; without it they
    // would stop at the missing template and not reach their own error.
    a.write("templates/effects/burst.json", kTemplate);
    a.write("scenes/bad.json", c.text);
    World world;
    SceneLoader loader(a.dir());
    try {
        loader.buildFile(world, a.path("scenes/bad.json"));
        FAIL() << "accepted a bad scene";
    } catch (const DataError& e) {
        EXPECT_EQ(e.file(), a.path("scenes/bad.json"));
        EXPECT_EQ(e.path(), c.path) << e.what();
        EXPECT_NE(e.expected().find(c.expected), std::string::npos) << e.what();
    }
}

// In broken_json column 31 is the brace after the trailing comma; text that does not parse has a
// line and column in place of a path. 4294967301 is 2^32 + 5 and 4294967296 is 2^32: cut to 32
// bits they would become 5 and 0 and pass, so the range has to be checked before narrowing. 1e400
// is beyond the largest double, about 1.8e308. The path in escaping_template leads to
// scenes/bad.json, which exists, so that refusal cannot come from a missing file.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadScenes,
    ::testing::Values(
        BadFile{"broken_json", "{ \"objects\": [ { \"name\": \"a\", } ] }", "line 1 column 31", "valid JSON"},
        BadFile{"no_objects", "{ }", "/objects", "a list of objects"},
        BadFile{"no_name", R"({ "objects": [ { "tag": "x" } ] })", "/objects/0/name", "name"},
        BadFile{"unknown_key", R"({ "objects": [ { "name": "a", "positon": [0,0,0] } ] })", "/objects/0/positon", "a known key"},
        BadFile{"bad_layer", R"({ "objects": [ { "name": "a", "layer": 40 } ] })", "/objects/0/layer", "0 to 31"},
        BadFile{"unknown_type", R"({ "objects": [ { "name": "a", "components": [ { "type": "Nope" } ] } ] })",
                "/objects/0/components/0/type", "a known component type"},
        BadFile{"unknown_field", R"({ "objects": [ { "name": "a", "components": [ { "type": "Probe", "lable": "x" } ] } ] })",
                "/objects/0/components/0/lable", "a field of Probe"},
        BadFile{"wrong_type", R"({ "objects": [ { "name": "a", "components": [ { "type": "Probe", "updates": "many" } ] } ] })",
                "/objects/0/components/0/updates", "a whole number"},
        BadFile{"bad_reference", R"({ "objects": [ { "name": "a", "components": [ { "type": "Probe", "target": "nowhere" } ] } ] })",
                "/objects/0/components/0/target", "no object \"nowhere\""},
        BadFile{"missing_template", R"({ "objects": [ { "template": "effects/none" } ] })", "/objects/0/template",
                "the name of a template file"},
        BadFile{"escaping_template", R"({ "objects": [ { "template": "../scenes/bad" } ] })", "/objects/0/template",
                "inside the templates folder"},
        BadFile{"bad_override", R"({ "objects": [ { "template": "effects/burst", "overrides": { "nothing": {} } } ] })",
                "/objects/0/overrides/nothing", "inside this instance"},
        BadFile{"bad_vector", R"({ "objects": [ { "name": "a", "position": [1, 2] } ] })", "/objects/0/position", "3 numbers"},
        BadFile{"bad_place", R"({ "objects": [ { "name": "a", "place": { "track": "a", "at": 0.5 } } ] })",
                "/objects/0/place/track", "Track"},
        BadFile{"add_not_bool", R"({ "objects": [ { "name": "a", "components": [ { "type": "Probe", "add": 1 } ] } ] })",
                "/objects/0/components/0/add", "true or false"},
        BadFile{"number_overflow", R"({ "objects": [ { "name": "a", "position": [1e400, 0, 0] } ] })",
                "/objects/0/position/0", "1e400 is too large"},
        BadFile{"huge_layer", R"({ "objects": [ { "name": "a", "layer": 4294967301 } ] })", "/objects/0/layer", "0 to 31"},
        BadFile{"huge_int", R"({ "objects": [ { "name": "a", "components": [ { "type": "Probe", "updates": 4294967296 } ] } ] })",
                "/objects/0/components/0/updates", "a whole number"},
        BadFile{"face_not_bool", R"({ "objects": [
          { "name": "Track", "components": [ { "type": "Track", "points": [[0,0,0], [0,0,100]] } ] },
          { "name": "a", "place": { "track": "Track", "at": 0.5, "face": 1 } } ] })",
                "/objects/1/place/face", "true or false"},
        BadFile{"undeclared_parameter", R"({ "objects": [ { "template": "effects/burst", "params": { "shape": "V" } } ] })",
                "/objects/0/params/shape", "a parameter that the template or one inside it declares"},
        BadFile{"parameters_without_template", R"({ "objects": [ { "name": "a", "params": { "shape": "V" } } ] })",
                "/objects/0/params", "only on a template instance"},
        BadFile{"unknown_list", R"({ "objects": [ { "forEach": "nobody", "make": { "name": "x" } } ] })",
                "/objects/0/forEach", "the name of a list file"},
        BadFile{"list_without_make", R"({ "objects": [ { "forEach": "crew" } ] })", "/objects/0/make", "what to make"},
        BadFile{"list_with_other_key", R"({ "objects": [ { "forEach": "crew", "make": {}, "each": 1 } ] })",
                "/objects/0/each", "\"forEach\", \"make\""},
        BadFile{"list_key_entries_lack", R"({ "objects": [ { "forEach": "crew", "make": { "name": "${name} is $age", "tag": "$age" } } ] })",
                "/objects/0/make", "entry 0 has no \"age\""},
        BadFile{"missing_template_in_field",
                R"({ "objects": [ { "name": "a", "components": [ { "type": "Probe", "target": { "template": "effects/none" } } ] } ] })",
                "/objects/0/components/0/target", "the name of a template file"}),
    [](const auto& info) { return std::string(info.param.name); });

// A value nested a hundred thousand deep, in a reference field, a placement or a template file,
// is refused as the file is read: copying it would exhaust the stack of the game and the checker.
TEST(SceneFiles, ValuesNestedTooDeepAreRefusedWithFileAndPath) {
    std::string deep;
    for (int i = 0; i < 150000; ++i) deep += "[";
    for (int i = 0; i < 150000; ++i) deep += "]";
    struct Case {
        const char* name;
        std::string file;   // the file written, relative to the assets folder
        std::string text;
        std::string path;   // where the error must start
    };
    const Case cases[] = {
        {"reference_field", "scenes/bad.json",
         R"({ "objects": [ { "name": "a", "components": [ { "type": "Probe", "target": )" + deep + "} ] } ] }",
         "/objects/0/components/0/target/0/0"},
        {"place", "scenes/bad.json", R"({ "objects": [ { "name": "a", "place": { "track": )" + deep + "} } ] }",
         "/objects/0/place/track/0/0"},
        {"template_file", "templates/effects/burst.json", R"({ "name": "burst", "place": )" + deep + "}", "/place/0/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Assets a;
        // The order of the two writes matters. In the first two cases c.file is the scene itself
        // and replaces this text; in the template_file case this scene stays, and its instance of
        // effects/burst leads the loader to the deep file.
        a.write("scenes/bad.json", R"({ "objects": [ { "template": "effects/burst" } ] })");
        a.write(c.file, c.text);
        World world;
        SceneLoader loader(a.dir());
        try {
            loader.buildFile(world, a.path("scenes/bad.json"));
            FAIL() << "accepted a value nested 150000 deep";
        } catch (const DataError& e) {
            EXPECT_EQ(e.file(), a.path(c.file));
            // rfind with position 0 tests for a prefix: the path has to start at the deep value,
            // while the level at which reading stopped is left open. The message is cut to 80
            // characters because the path grows with each level.
            EXPECT_EQ(e.path().rfind(c.path, 0), 0u) << e.path().substr(0, 80);
            EXPECT_NE(e.expected().find("levels of nested"), std::string::npos) << e.expected();
        }
    }
}

// A template that reaches itself again, however it does so, would be built forever.
struct LoopingTemplate {
    const char* name;
    const char* text;   // templates/effects/loop.json; templates/effects/other.json uses it as its base
    const char* file;   // the file that closes the loop
    const char* path;   // where in that file the error must point
};

class LoopingTemplates : public ::testing::TestWithParam<LoopingTemplate> {};

// The scene asks for effects/loop, which leads back to itself while it is still being built. The
// error has to point at the reference that closes the circle, not at the scene's own entry.
TEST_P(LoopingTemplates, AreRefusedNamingTheTemplateFileAndPath) {
    const LoopingTemplate& c = GetParam();
    Assets a;
    a.write("templates/effects/loop.json", c.text);
    // Only based_on_a_copy_of_itself gets as far as this file. There loop is based on other and
    // other on loop, so the second mention of loop, at /template in other.json, is the one
    // refused.
    a.write("templates/effects/other.json", R"({ "template": "effects/loop", "name": "other" })");
    a.write("scenes/level.json", R"({ "objects": [ { "template": "effects/loop" } ] })");
    World world;
    SceneLoader loader(a.dir());
    try {
        loader.buildFile(world, a.path("scenes/level.json"));
        FAIL() << "accepted a template that contains itself";
    } catch (const DataError& e) {
        EXPECT_EQ(e.file(), a.path(c.file)) << e.what();
        EXPECT_EQ(e.path(), c.path) << e.what();
        EXPECT_NE(e.expected().find("does not contain itself"), std::string::npos) << e.what();
    }
    // A refused template must not stay registered half built, or a later reference would find it
    // and take it for complete.
    EXPECT_EQ(world.templateRoot("effects/loop"), nullptr);
}

// The cases name a template as a base, directly and through a second file, as a child, and as the
// value of a component field. The field makes no copy, yet it needs the template built, so it
// closes a loop just the same.
INSTANTIATE_TEST_SUITE_P(
    Errors, LoopingTemplates,
    ::testing::Values(
        LoopingTemplate{"based_on_itself", R"({ "template": "effects/loop" })", "templates/effects/loop.json", "/template"},
        LoopingTemplate{"based_on_a_copy_of_itself", R"({ "template": "effects/other" })", "templates/effects/other.json", "/template"},
        LoopingTemplate{"child_is_itself", R"({ "name": "loop", "children": [ { "template": "effects/loop" } ] })",
                        "templates/effects/loop.json", "/children/0/template"},
        LoopingTemplate{"field_names_itself",
                        R"({ "name": "loop", "components": [ { "type": "Probe", "target": { "template": "effects/loop" } } ] })",
                        "templates/effects/loop.json", "/components/0/target"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SceneFiles, ObjectsNestedTooDeeplyAreRefusedInsteadOfExhaustingTheStack) {
    // 5000 levels are refused as the file is read; 200 read as JSON but are more children than
    // the loader builds.
    for (auto [levels, expected] : {std::pair{5000, "levels of nested"}, std::pair{200, "levels of children"}}) {
        SCOPED_TRACE(levels);
        std::string text = R"({ "objects": [ )";
        // Each level opens an object and a list, two levels of JSON nesting. With the outer pair,
        // 200 levels of children make 402 and 5000 make 10002, so only the larger text meets the
        // limit on nested values.
        for (int i = 0; i < levels; ++i) text += R"({ "name": "n", "children": [ )";
        for (int i = 0; i < levels; ++i) text += "] }";
        text += "] }";
        Assets a;
        a.write("scenes/deep.json", text);
        World world;
        SceneLoader loader(a.dir());
        try {
            loader.buildFile(world, a.path("scenes/deep.json"));
            FAIL() << "built " << levels << " levels of children";
        } catch (const DataError& e) {
            EXPECT_EQ(e.file(), a.path("scenes/deep.json"));
            EXPECT_EQ(e.path().rfind("/objects/0/children/0/children/0/", 0), 0u) << e.path();
            EXPECT_NE(e.expected().find(expected), std::string::npos) << e.what();
        }
    }
}

// Holds a list of references, the way a manager holds its prefabs.
class Crowd : public Behaviour {
public:
    // Filled from object names in the file, such as "a" below. When the object is removed its
    // reference becomes empty, but the entry stays in the list.
    std::vector<Ref<GameObject>> members;
    // Only the access through the reference matters; the name is thrown away. at(0) needs at least
    // one entry, or it throws std::out_of_range before an empty reference is touched.
    void update() override { (void)members.at(0)->name(); }
    static void reflect(Reflect<Crowd>& r) { r.field("members", &Crowd::members); }
};
GLYPH_COMPONENT(Crowd);

TEST(SceneFiles, AnEmptyReferenceInAListLoadedFromAFileIsReportedByItsField) {
    Assets a;
    a.write("scenes/level.json", R"({ "objects": [ { "name": "a" },
      { "name": "crowd", "components": [ { "type": "Crowd", "members": ["a"] } ] } ] })");
    World world;
    SceneLoader loader(a.dir());
    world.adopt(loader.buildFile(world, a.path("scenes/level.json")));
    // The reference was resolved while a existed, and removing a afterwards is what empties it. A
    // name that matches nothing would already be refused while loading, as in the bad_reference
    // case.
    world.remove(*world.find("a"));
    Log::Capture log;
    run(world, 2);
    EXPECT_EQ(log.count("MissingReference in crowd/Crowd.update: members is empty"), 1) << log.text();
}

TEST(SceneFiles, PlaceOnTrackPutsObjectsInTheirLaneFacingAlongTheTrack) {
    Assets a;
    // The track is a straight line of length 100 along +z with lanes 3 wide. at 0.25 gives z = 25,
    // lane 2 lies one lane width beside the line through the points, so x = 3, and height 1 gives
    // y = 1.
    a.write("scenes/level.json", R"({ "objects": [
      { "name": "Track", "components": [ { "type": "Track", "points": [[0,0,0], [0,0,100]], "laneWidth": 3 } ] },
      { "name": "sign", "place": { "track": "Track", "at": 0.25, "lane": 2, "height": 1 } }
    ] })");
    World world;
    SceneLoader loader(a.dir());
    world.adopt(loader.buildFile(world, a.path("scenes/level.json")));
    const glm::vec3 p = world.find("sign")->transform().position();
    EXPECT_NEAR(p.x, 3, 1e-3);
    EXPECT_NEAR(p.y, 1, 1e-3);
    EXPECT_NEAR(p.z, 25, 1e-2);
    EXPECT_NEAR(glm::distance(world.find("sign")->transform().forward(), glm::vec3(0, 0, 1)), 0, 1e-4);
}

// A music player kept across loads that every scene brings again: a second copy removes itself
// as it is created.
class OnlyOnce : public Behaviour {
public:
    // The first copy finds only itself and stays. A copy that wakes while another is in the world
    // finds that one and removes its own object, so the one that was there first survives.
    void awake() override {
        for (OnlyOnce* other : world().findObjectsOfType<OnlyOnce>(true))
            if (other != this) world().remove(gameObject());
    }
    static void reflect(Reflect<OnlyOnce>&) {}
};
GLYPH_COMPONENT(OnlyOnce);

class SceneLoads : public ::testing::Test {
protected:
    void SetUp() override {
        // The position in this list is the scene's number: zero.json is 0, one.json 1 and
        // broken.json 2. Only the music of zero.json has keep and outlives its scene; the copy in
        // one.json is the one that must remove itself.
        a.write("scenes/build.json", R"({ "scenes": ["zero.json", "one.json", "broken.json"] })");
        a.write("scenes/zero.json", R"({ "objects": [ { "name": "menu" }, { "name": "music", "keep": true,
            "components": [ { "type": "OnlyOnce" } ] } ] })");
        a.write("scenes/one.json", R"({ "objects": [ { "name": "level" }, { "name": "music",
            "components": [ { "type": "OnlyOnce" } ] } ] })");
        a.write("scenes/broken.json", R"({ "objects": [ { "name": 3 } ] })");
        // The source has to be set first, as the number given to loadSceneNow is looked up in it.
        // Each test then starts with the menu and the kept music in the world.
        world.setSceneSource(std::make_shared<BuildList>(a.dir()));
        world.loadSceneNow(0);
    }
    // Declared before the world and so destroyed after it: the folder is still there while the
    // world and its scene source go.
    Assets a;
    World world;
};

TEST_F(SceneLoads, TakeEffectAfterTheFrameAndKeptObjectsSurvive) {
    GameObject* music = world.find("music");
    // A Ref can still be asked after its object is gone and then reads as false; a plain pointer
    // would dangle.
    Ref<GameObject> menu(world.find("menu")->shared_from_this());
    world.loadScene(1);
    EXPECT_TRUE(menu) << "the current scene stays until the frame ends";
    world.frame(1.0 / 60);
    EXPECT_FALSE(menu);
    EXPECT_EQ(world.sceneIndex(), 1);
    EXPECT_NE(world.find("level"), nullptr);
    EXPECT_EQ(world.find("music"), music);
    EXPECT_EQ(world.findObjectsOfType<OnlyOnce>().size(), 1u)
        << "the copy the new scene brought is gone before anything draws or plays it";
}

TEST_F(SceneLoads, ASceneThatDoesNotBuildIsRefusedAndTheCurrentOneStays) {
    Log::Capture log;
    // This only notes the request. Building scene 2 fails when the frame ends, where the caller
    // can no longer catch anything, so the failure goes to the log.
    world.loadScene(2);
    world.frame(1.0 / 60);
    EXPECT_EQ(world.sceneIndex(), 0);
    EXPECT_NE(world.find("menu"), nullptr);
    EXPECT_TRUE(log.contains("scene 2 refused: ")) << log.text();
    EXPECT_TRUE(log.contains("broken.json: /objects/0/name")) << log.text();
    // The list has the numbers 0 to 2. An immediate load has a caller waiting, so here the error
    // is thrown instead of logged.
    EXPECT_THROW(world.loadSceneNow(7), DataError);
}

TEST_F(SceneLoads, AFileOpenedByItsPathRunsAsItsPlaceInTheListOrPastTheList) {
    auto& list = dynamic_cast<BuildList&>(*world.sceneSource());
    // The same race by another spelling of its path keeps its number, so its next race follows.
    EXPECT_EQ(list.addFile(a.dir() + "/scenes/../scenes/one.json"), 1);
    EXPECT_EQ(list.sceneCount(), 3);
    // This file lies outside the scenes folder and is not in the list. The numbers 0 to 2 are
    // taken, so it gets 3.
    a.write("draft.json", R"({ "objects": [ { "name": "draft" } ] })");
    EXPECT_EQ(list.addFile(a.path("draft.json")), 3) << "a level being made runs after the list";
}

} // namespace
} // namespace glyph::test
