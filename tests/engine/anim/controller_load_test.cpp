/*
 * Checks that a controller definition in JSON is read correctly, and that a faulty one is refused
 * with a DataError naming the file, the place and what was expected. A small valid document serves
 * as the base: one test reads it as it stands, others copy it and change the copy. The
 * parameterized cases each make a single change, so the reported error can only come from that
 * change. Further tests cover loading from disk, broken JSON, and numbers or nesting beyond the
 * limits.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/anim/controller.h"
#include "engine/core/data_error.h"

namespace glyph::anim {
namespace {

using nlohmann::json;

// The indexes in this document matter, since the error cases address it by JSON pointer: state 0
// is run with a clip, state 1 is jump without one, and parameter 2 is the int charno.
const json kBase = json::parse(R"({
  "parameters": [ { "name": "jump", "kind": "trigger" },
                  { "name": "isSitting", "kind": "bool" },
                  { "name": "charno", "kind": "int", "default": 2 } ],
  "clips": [ { "name": "run", "channels": { "body.y": [[0, 0], [0.5, 1], [0.75, 0]] } } ],
  "states": [ { "name": "run", "clip": "run", "loop": true }, { "name": "jump", "speed": 1.5 } ],
  "transitions": [ { "from": "*", "to": "jump", "conditions": [{ "trigger": "jump" }] },
                   { "from": "jump", "to": "run", "atEnd": true } ]
})");

TEST(ControllerLoad, ReadsTheFileWithItsDefaults) {
    // The second argument is just a label for the text and its errors; parse does not need a file
    // of that name.
    const ControllerDef def = ControllerDef::parse(kBase.dump(), "base.json");
    EXPECT_EQ(def.file, "base.json");
    ASSERT_EQ(def.parameters.size(), 3u);
    EXPECT_EQ(def.parameters[2].kind, ParamKind::Int);
    EXPECT_EQ(def.parameters[2].defaultValue, 2);
    ASSERT_EQ(def.clips.size(), 1u);
    EXPECT_FLOAT_EQ(def.clips[0].length, 0.75f);   // no length given: the last key's time
    ASSERT_EQ(def.clips[0].channels.size(), 1u);
    EXPECT_EQ(def.clips[0].channels[0].keys.size(), 3u);

    ASSERT_EQ(def.states.size(), 2u);
    // A state's clip is looked up by name at load, and clipOf hands out a pointer into the
    // definition's own clip list, not a copy.
    EXPECT_EQ(def.clipOf(0), &def.clips[0]);
    EXPECT_TRUE(def.states[0].loop);
    EXPECT_FLOAT_EQ(def.states[0].speed, 1);
    // A state may leave out its clip; that is no error and gives a null pointer, which callers
    // must expect.
    EXPECT_EQ(def.clipOf(1), nullptr);
    EXPECT_FALSE(def.states[1].loop);
    EXPECT_FLOAT_EQ(def.states[1].speed, 1.5f);
    EXPECT_EQ(def.defaultState, 0);   // the first state when none is named

    ASSERT_EQ(def.transitions.size(), 2u);
    // The \"*\" in the file becomes the marker kAnyState, while a state name becomes its index in
    // states.
    EXPECT_EQ(def.transitions[0].from, kAnyState);
    EXPECT_EQ(def.transitions[0].to, 1);
    // A transition counts as triggered when a trigger is among its conditions; one that waits only
    // for the clip's end does not.
    EXPECT_TRUE(def.transitions[0].triggered());
    EXPECT_EQ(def.transitions[1].from, 1);
    EXPECT_TRUE(def.transitions[1].atEnd);
    EXPECT_FALSE(def.transitions[1].triggered());
}

TEST(ControllerLoad, OneNameMayBeATriggerAndABool) {
    json doc = kBase;
    // The base already declares isSitting as a bool. Names need to be unique within a kind only: a
    // second trigger called jump is refused in the cases below.
    doc["parameters"].push_back({{"name", "isSitting"}, {"kind", "trigger"}});
    // The two conditions share a name but differ in kind, so each must resolve to the parameter of
    // its own kind for the load to succeed.
    doc["transitions"].push_back({{"from", "run"}, {"to", "jump"},
                                  {"conditions", {{{"trigger", "isSitting"}}, {{"bool", "isSitting"}, {"equals", true}}}}});
    const ControllerDef def = ControllerDef::parse(doc.dump(), "bird.json");
    EXPECT_EQ(def.transitions.back().conditions.size(), 2u);
}

TEST(ControllerLoad, LoadsAFileWithComments) {
    const auto path = std::filesystem::path(GLYPH_BINARY_DIR) / "anim_load_test_controller.json";
    {
        // The inner scope closes the stream, so the text is flushed to disk before load opens the
        // file.
        std::ofstream out(path);
        out << "// the runner\n{ \"states\": [ { \"name\": \"run\" } /* only one */ ], \"defaultState\": \"run\" }\n";
    }
    const ControllerDef def = ControllerDef::load(path);
    EXPECT_EQ(def.file, path.string());
    EXPECT_EQ(def.states.at(0).name, "run");
    std::filesystem::remove(path);
}

TEST(ControllerLoad, MissingFileNamesIt) {
    try {
        ControllerDef::load("/nonexistent/dir/runner.json");
        // FAIL is reached only if nothing was thrown; an exception of another type would also fail
        // the test, as only DataError is caught here.
        FAIL() << "expected a DataError";
    } catch (const DataError& error) {
        EXPECT_EQ(error.file(), "/nonexistent/dir/runner.json");
    }
}

TEST(ControllerLoad, BrokenJsonNamesTheFile) {
    try {
        ControllerDef::parse("{ \"states\": [ ", "broken.json");
        FAIL() << "expected a DataError";
    } catch (const DataError& error) {
        EXPECT_EQ(error.file(), "broken.json");
        // The text is 14 characters long and ends inside the open array, so the fault is reported
        // one past its last character.
        EXPECT_EQ(error.path(), "line 1 column 15");
        EXPECT_NE(error.expected().find("valid JSON"), std::string::npos);
    }
}

// A number no double holds, or lists nested past any sane depth, are data errors with their place,
// like every other fault of the file (not a library error that leaves the runners unanimated).
TEST(ControllerLoad, NumbersTooLargeAndNestingTooDeepNameTheirPlace) {
    // Builds 150000 opening brackets and as many closing ones, so the nesting is well-formed JSON
    // and its depth is the only fault.
    std::string deep;
    for (int i = 0; i < 150000; ++i) deep += "[";
    for (int i = 0; i < 150000; ++i) deep += "]";
    // Each pair holds a text and the start of the path its error must have. 1e999 lies beyond the
    // largest double, about 1.8e308.
    const std::pair<std::string, std::string> cases[] = {
        {R"({ "states": [ { "name": "run", "speed": 1e999 } ] })", "/states/0/speed"},
        {R"({ "states": [ { "name": "run", "speed": )" + deep + "} ] }", "/states/0/speed/0/0"},
    };
    for (const auto& [text, path] : cases) {
        try {
            ControllerDef::parse(text, "runner.json");
            FAIL() << "accepted " << path;
        } catch (const DataError& error) {
            EXPECT_EQ(error.file(), "runner.json");
            // rfind with position 0 tests for a prefix, as the path of the deep case may go on
            // with further /0 steps. The message is cut to 60 characters to stay readable.
            EXPECT_EQ(error.path().rfind(path, 0), 0u) << error.path().substr(0, 60);
        }
    }
}

// One change to the valid file, and the error it must give.
struct BadCase {
    const char* pointer;   // where the change goes; "" replaces the whole file
    // The value put in at the pointer; it overwrites what is there or adds a key that was missing.
    json value;
    // Compared as a whole, while expectedWords need only occur somewhere in the expected text. The
    // path can differ from the pointer when the fault lies deeper inside the new value or in its
    // parent.
    const char* expectedPath;
    const char* expectedWords;
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.pointer << " = " << c.value.dump(); }

class ControllerDataError : public testing::TestWithParam<BadCase> {};

TEST_P(ControllerDataError, NamesFilePathAndWhatWasExpected) {
    const BadCase& c = GetParam();
    // Works on a copy, so no case sees the change of another.
    json doc = kBase;
    // The non-const operator[] creates a missing object key, which the cases for /defaultState and
    // /transitions/1/atend rely on. An empty pointer refers to the root and so replaces the whole
    // document.
    doc[json::json_pointer(c.pointer)] = c.value;
    try {
        ControllerDef::parse(doc.dump(), "levels/runner.json");
        FAIL() << "expected a DataError";
    } catch (const DataError& error) {
        EXPECT_EQ(error.file(), "levels/runner.json");
        EXPECT_EQ(error.path(), c.expectedPath);
        EXPECT_NE(error.expected().find(c.expectedWords), std::string::npos) << error.what();
        // The file must also appear in what(), so a log that prints only the message still tells
        // which file is at fault.
        EXPECT_NE(std::string(error.what()).find("levels/runner.json"), std::string::npos);
    }
}

// Braced values follow the JSON library's rule: a list made up of pairs that start with a string
// becomes an object, other lists become arrays. Some limits by number: 1e300 fits a double but not
// a float, 3000000000 exceeds the largest 32-bit int 2147483647, a length of 0.5 ends before the
// last key at 0.75, and a key at 0.2 after one at 0.5 goes back in time. In a reported path the
// slash of arm/l.x is written ~1, as JSON pointers require.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControllerDataError,
    testing::Values(
        // References by name
        BadCase{"/transitions/1/to", "fly", "/transitions/1/to", "name of a state (run, jump)"},
        BadCase{"/transitions/1/from", "fly", "/transitions/1/from", "name of a state"},
        BadCase{"/defaultState", "fly", "/defaultState", "name of a state"},
        BadCase{"/states/0/clip", "walk", "/states/0/clip", "name of a clip"},
        BadCase{"/transitions/0/conditions/0/trigger", "hop", "/transitions/0/conditions/0/trigger",
                "declared trigger"},
        BadCase{"/transitions/0/conditions/0", {{"bool", "charno"}, {"equals", true}},
                "/transitions/0/conditions/0/bool", "declared bool"},
        // Wrong types and ranges
        BadCase{"", json::array(), "", "an object"},
        BadCase{"/states/0/speed", "fast", "/states/0/speed", "a number"},
        BadCase{"/states/0/speed", -1, "/states/0/speed", "at least 0"},
        BadCase{"/states/0/speed", 1e300, "/states/0/speed", "single-precision"},
        BadCase{"/states/0/loop", 1, "/states/0/loop", "true or false"},
        BadCase{"/states/0/name", "", "/states/0/name", "non-empty string"},
        BadCase{"/transitions", {{"from", "*"}}, "/transitions", "an array"},
        BadCase{"/transitions/0/conditions/0", "jump", "/transitions/0/conditions/0", "condition object"},
        BadCase{"/transitions/0/conditions/0", {{"int", "charno"}, {"greater", 1.5}},
                "/transitions/0/conditions/0/greater", "whole number"},
        BadCase{"/transitions/0/conditions/0", {{"int", "charno"}, {"equals", 3000000000LL}},
                "/transitions/0/conditions/0/equals", "32 bits"},
        BadCase{"/transitions/0/conditions/0", {{"int", "charno"}, {"equals", 1}, {"less", 3}},
                "/transitions/0/conditions/0", "exactly one"},
        BadCase{"/parameters/0/kind", "float", "/parameters/0/kind", "\"trigger\", \"bool\" or \"int\""},
        BadCase{"/parameters/2/default", true, "/parameters/2/default", "whole number"},
        BadCase{"/parameters/1/default", 0, "/parameters/1/default", "true or false"},
        // Missing, misspelt and repeated
        BadCase{"/transitions/0", {{"from", "*"}}, "/transitions/0", "key \"to\""},
        BadCase{"/transitions/1/atend", true, "/transitions/1/atend", "no key \"atend\""},
        BadCase{"/states/1/name", "run", "/states/1/name", "not used before"},
        BadCase{"/parameters/1", {{"name", "jump"}, {"kind", "trigger"}}, "/parameters/1/name", "not used before"},
        BadCase{"/states", json::array(), "/states", "at least one state"},
        // Clips
        BadCase{"/clips/0/channels/body.y", {{0, 0}, {0.5, 1}, {0.2, 3}}, "/clips/0/channels/body.y/2/0",
                "no earlier"},
        BadCase{"/clips/0/channels/body.y/0", {0}, "/clips/0/channels/body.y/0", "[time, value] pair"},
        BadCase{"/clips/0/channels/body.y/0", {-1, 0}, "/clips/0/channels/body.y/0/0", "at least 0"},
        BadCase{"/clips/0/length", 0.5, "/clips/0/length", "last key"},
        BadCase{"/clips/0/channels", {{"arm/l.x", json::array()}}, "/clips/0/channels/arm~1l.x", "at least one"},
        BadCase{"/clips/0/channels", json::array(), "/clips/0/channels", "an object"}));

} // namespace
} // namespace glyph::anim
