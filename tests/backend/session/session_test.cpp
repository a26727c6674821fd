// The headless runner: input scripts, watches, sets, dumps and exit codes.
#include <gtest/gtest.h>

#include "program_helpers.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "backend/session/session.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/button.h"
#include "../../engine/core/probe_helpers.h"

namespace glyph::test {
namespace {

const std::string kFixture = std::string(GLYPH_SOURCE_DIR) + "/tests/backend/session/fixtures/probe_scene.json";

std::string writeScript(const std::string& text) {
    char name[] = "/tmp/glyph-input-XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    std::ofstream(name) << text;
    return name;
}

RunOptions fixtureOptions() {
    RunOptions o;
    o.headless = true;
    o.scene = kFixture;
    o.prefs = ":memory:";
    o.assets = std::string(GLYPH_SOURCE_DIR) + "/assets";
    return o;
}

struct ScriptError {
    const char* text;
    const char* message;
};

class BadScripts : public ::testing::TestWithParam<ScriptError> {};

TEST_P(BadScripts, NameTheLine) {
    try {
        InputScript::parse(GetParam().text);
        FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, BadScripts,
                         ::testing::Values(ScriptError{"0.5 hop 1 2", "input line 1: unknown event \"hop\""},
                                           ScriptError{"# fine\n0.5 down 1", "input line 2: expected TIME down"},
                                           ScriptError{"x down 1 2", "input line 1: expected a time"},
                                           ScriptError{"1 draw \"1 5 \" 0 0 10 1", "input line 1: direction codes are 1 to 4"},
                                           ScriptError{"\n\n1 set aj/Nope.x 3", "input line 3: bad path"},
                                           ScriptError{"1 draw \"1 2 0 0 10 1", "input line 1: a quote is not closed"},
                                           ScriptError{"1 draw \"12\" 0 0 0 1", "input line 1: a stroke's size is above 0"},
                                           ScriptError{"1 draw \"12\" 0 0 1e300 1", "input line 1: a stroke's size is above 0"},
                                           ScriptError{"# a\n# b\n1 tap 1e300 5", "input line 3: a pixel position is at most"},
                                           ScriptError{"1 type x \"#1 fan  # not a comment", "input line 1: a quote is not closed"},
                                           ScriptError{"1 set aj (1)/Probe.nope [1, 2]", "input line 1: bad path \"aj (1)/Probe.nope [1,\""}));

struct ScriptLine {
    const char* text;
    const char* target;   // click and type: the object path
    const char* value;    // type: the text; set: the value as written
};

class ScriptLines : public ::testing::TestWithParam<ScriptLine> {};

// Object paths and values hold spaces, quotes and '#' the way a level designer writes them.
TEST_P(ScriptLines, KeepPathsAndValuesAsWritten) {
    const InputScript s = InputScript::parse(GetParam().text);
    ASSERT_EQ(s.events.size(), 1u);
    const InputEvent& e = s.events[0];
    if (e.kind == InputEvent::Set) EXPECT_EQ(e.path->text, GetParam().target);
    else EXPECT_EQ(e.target, GetParam().target);
    EXPECT_EQ(e.text, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptLines,
    ::testing::Values(ScriptLine{"0.1 click \"Canvas/win panel/next\"", "Canvas/win panel/next", ""},
                      ScriptLine{"0.1 click Canvas/win  panel/next   # two spaces", "Canvas/win  panel/next", ""},
                      ScriptLine{"0.1 type Canvas/name field \"#1 fan\"  # a comment", "Canvas/name field", "#1 fan"},
                      ScriptLine{"0.1 set aj (1)/Probe.label [1, 2, 3]  # a list", "aj (1)/Probe.label", "[1, 2, 3]"},
                      ScriptLine{"0.1 set aj (1)/Probe.label \"two words\"", "aj (1)/Probe.label", "\"two words\""},
                      ScriptLine{"0.1 type Canvas/name field x\"y # a comment", "Canvas/name field", "x\"y"},
                      ScriptLine{"0.1 type Canvas/name field \"a \\\"b\\\" \\\\ #\"", "Canvas/name field", "a \"b\" \\ #"},
                      ScriptLine{"0.1 set time.scale 0.5", "time.scale", "0.5"}));

TEST(InputScripts, DrawBecomesDownMovesAlongTheCodesAndUp) {
    auto s = InputScript::parse("1.0 draw \"1 4 \" 100 200 50 0.5  # a V turned over\n");
    s.expandStrokes(60);
    ASSERT_GE(s.events.size(), 4u);
    EXPECT_EQ(s.events.front().kind, InputEvent::Down);
    EXPECT_EQ(s.events.front().x, 100);
    EXPECT_EQ(s.events.back().kind, InputEvent::Up);
    // Halfway through, the finger is at the first corner; at the end at the second.
    const auto& moves = s.events;
    const InputEvent& last = moves[moves.size() - 2];
    EXPECT_EQ(last.kind, InputEvent::Move);
    EXPECT_EQ(last.x, 200);
    EXPECT_EQ(last.y, 200);
    bool corner = false;
    for (auto& e : moves) corner |= e.kind == InputEvent::Move && e.x == 150 && e.y == 250;
    EXPECT_TRUE(corner);
    for (size_t i = 1; i < moves.size(); ++i) EXPECT_GE(moves[i].time, moves[i - 1].time);
}

// A typo in a duration must not fill the memory with samples.
TEST(InputScripts, AVeryLongStrokeIsSampledWithinBounds) {
    auto s = InputScript::parse("0 draw \"1\" 0 0 10 1e7");
    s.expandStrokes(60);
    EXPECT_LE(s.events.size(), 100002u);
    EXPECT_EQ(s.events.back().kind, InputEvent::Up);
    EXPECT_GE(s.events.back().time, 1e7);
}

TEST(Session, ScriptClicksTypesSetsAndWatchesLikeAPlayer) {
    RunOptions o = fixtureOptions();
    o.input = writeScript(
        "0.10 click Canvas/play\n"
        "0.20 click Canvas/win panel/next      # hidden: ignored\n"
        "0.30 type Canvas/name field \"Zoë Quickfoot\"\n"
        "0.40 set aj (1)/Probe.label fast\n");
    o.watches = {"aj (1)/Probe.calls", "time.scale", "Canvas/name field/InputField.text"};
    Log::Capture log;
    GameSession session(o);
    for (int i = 0; i < 30; ++i) session.frame(1.0 / 60);
    std::remove(o.input.c_str());
    EXPECT_TRUE(log.contains("[f 1 t 0.017] watch aj (1)/Probe.calls = 0")) << log.text();
    EXPECT_TRUE(log.contains("watch time.scale = 1"));
    EXPECT_TRUE(log.contains("watch aj (1)/Probe.calls = 1")) << log.text();
    EXPECT_FALSE(log.contains("watch aj (1)/Probe.calls = 2"));
    EXPECT_TRUE(log.contains("click ignored: Canvas/win panel/next is not shown"));
    EXPECT_TRUE(log.contains("watch Canvas/name field/InputField.text = \"Zoë Q\"")) << "five characters, not bytes";
    EXPECT_EQ(session.world().findPath("aj (1)")->getComponent<Probe>()->label, "fast");
    EXPECT_EQ(log.count("watch time.scale"), 1) << "a watch logs only changes";
}

TEST(Session, DumpHoldsEveryBehavioursFieldsAndThePreferences) {
    RunOptions o = fixtureOptions();
    o.sets = {"aj (1)/Probe.updates=41"};
    GameSession session(o);
    session.prefs().setInt("coins", 26);
    session.frame(1.0 / 60);
    const Json d = session.dump();
    EXPECT_EQ(d["objects"]["aj (1)"]["Probe"]["updates"], 42);
    EXPECT_EQ(d["prefs"]["coins"], 26);
}

// Values are JSON when they read as JSON, but a text field takes the words as written; a set
// that does not fit says where and what, with the script's line.
TEST(Session, SetsTakeTextFieldsAsWrittenAndNameWhatDoesNotFit) {
    RunOptions o = fixtureOptions();
    o.sets = {"aj (1)/Probe.label=123"};
    o.input = writeScript("0 set aj (1)/Probe.failIn true\n\n0 set aj (1)/Probe.updates \"many\"\n0 set time.scale 1e40\n"
                          "0 set aj (1)/Probe.updates 1e999\n");
    Log::Capture log;
    GameSession session(o);
    session.frame(1.0 / 60);
    std::remove(o.input.c_str());
    const Probe& probe = *session.world().findPath("aj (1)")->getComponent<Probe>();
    EXPECT_EQ(probe.label, "123");
    EXPECT_EQ(probe.failIn, "true");
    EXPECT_TRUE(log.contains("set aj (1)/Probe.updates \"many\" (input line 3): expected a whole number")) << log.text();
    EXPECT_TRUE(log.contains("set time.scale 1e40 (input line 4): expected a number")) << log.text();
    EXPECT_TRUE(log.contains("set aj (1)/Probe.updates 1e999 (input line 5): expected a number a double can hold (1e999 is too large)"))
        << log.text();
    EXPECT_EQ(session.world().timeScale(), 1);
}

// A name typed in another encoding (here Latin-1) is no UTF-8: the watch and the dump show it
// with a replacement mark instead of stopping the run.
TEST(Session, TextsInAnotherEncodingDoNotStopTheRun) {
    RunOptions o = fixtureOptions();
    o.sets = {"aj (1)/Probe.label=Zo\xEB"};
    o.watches = {"aj (1)/Probe.label"};
    Log::Capture log;
    GameSession session(o);
    session.prefs().setString("name", "Zo\xEB");
    session.frame(1.0 / 60);
    EXPECT_TRUE(log.contains("watch aj (1)/Probe.label = \"Zo\xEF\xBF\xBD\"")) << log.text();
    std::string document;
    ASSERT_NO_THROW(document = toJsonText(session.dump(), 2));
    EXPECT_EQ(Json::parse(document)["prefs"]["name"], "Zo\xEF\xBF\xBD");
}

TEST(Session, BadStartsAreStartErrors) {
    auto refused = [](RunOptions o) {
        try {
            GameSession s(o);
        } catch (const StartError& e) {
            return e.message;
        }
        return std::string();
    };
    RunOptions o = fixtureOptions();
    o.watches = {"aj/Probe"};
    EXPECT_NE(refused(o).find("bad path"), std::string::npos);
    o = fixtureOptions();
    o.sets = {"aj (1)/Probe.updates"};
    EXPECT_NE(refused(o).find("PATH=VALUE"), std::string::npos);
    o = fixtureOptions();
    o.scene = "/no/such/scene.json";
    EXPECT_NE(refused(o).find("scene refused: /no/such/scene.json"), std::string::npos);
    o = fixtureOptions();
    o.scene = std::to_string(BuildList(o.assets).sceneCount());   // one past the last race
    EXPECT_NE(refused(o).find("build index"), std::string::npos);
}


// What ends a run early: a bad start exits 2, a fault of the game after the start exits 1; each
// with one line, never an abort.
TEST(Program, ARunThatThrowsEndsWithOneLineAndItsExitCode) {
    auto ending = [](const std::function<int()>& run) {
        std::ostringstream err;
        std::streambuf* previous = std::cerr.rdbuf(err.rdbuf());
        const int code = runProgram(run);
        std::cerr.rdbuf(previous);
        return std::pair{code, err.str()};
    };
    EXPECT_EQ(ending([]() -> int { throw StartError("bad --scene \"x\""); }),
              std::pair(2, std::string("glyphrun: bad --scene \"x\"\n")));
    EXPECT_EQ(ending([]() -> int { throw std::logic_error("no such state"); }),
              std::pair(1, std::string("glyphrun: the run stopped: no such state\n")));
    EXPECT_EQ(ending([] { return 0; }), std::pair(0, std::string()));
}

TEST(Program, WatchesTheTimeScaleInTheLogFormat) {
    const ProgramRun r = glyphrun("--headless --scene 0 --seconds 1 --watch time.scale --prefs :memory:");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("[f 1 t 0.017] watch time.scale = 1\n"), std::string::npos) << r.out;
}

TEST(Program, BadOptionsAndRefusedScenesExitTwoWithOneLine) {
    const std::string badScript = writeScript("0.5 tap 10 10\n# fine\n0.7 tap ten 10\n");
    const std::vector<std::string> runs{
        "--headless --fps -3", "--headless --bogus", "--headless --scene /nope.json --prefs :memory:",
        "--headless --watch nope --prefs :memory:", "--headless --screen 12 --prefs :memory:",
        // Numbers that are not numbers, and sizes with junk or too many digits.
        "--headless --fps nan", "--headless --seconds inf", "--headless --autoplay-miss nan", "--headless --seed -1",
        "--headless --frames 1.5", "--headless --screen 1080x1920junk", "--headless --screen 99999999999x5",
        // --seconds or --frames, not both; a run no machine could finish; an index no build list has.
        "--headless --seconds 1 --frames 2", "--headless --seconds 1e300 --prefs :memory:",
        "--headless --scene 99999999999999 --prefs :memory:", "--headless --scene '' --prefs :memory:",
        "--headless --set time.scale=1e40 --prefs :memory:", "--headless --prefs :memory: --input " + badScript,
        // A number no double holds, for a field of a shipped level.
        "--headless --prefs :memory: --scene " + std::string(GLYPH_SOURCE_DIR) + "/assets/scenes/level1.json --set aj/running.speed=1e999"};
    for (const std::string& args : runs) {
        const ProgramRun r = glyphrun(args);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << args << ": " << r.out;
        EXPECT_LT(r.out.size(), 200u) << "one short line a person can read: " << r.out;
        EXPECT_EQ(r.out.rfind("glyphrun: ", 0), 0u) << r.out;
    }
    EXPECT_NE(glyphrun("--headless --prefs :memory: --input " + badScript).out.find("input line 3: expected a pixel position"),
              std::string::npos);
    std::remove(badScript.c_str());
}

// A folder, a device that never ends and a pipe nobody writes to are refused before a byte is
// read, wherever the program takes a file: it neither waits for ever nor reads until memory runs
// out, and it never runs on as if the file were empty.
TEST(Program, FilesThatAreNoDataFilesExitTwoWithOneLine) {
    char folder[] = "/tmp/glyph-nofile-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string fifo = std::string(folder) + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string args, why;
    };
    const std::vector<Case> cases{
        {"--headless --prefs :memory: --input " + std::string(folder), "is a folder, not a file"},
        {"--headless --prefs :memory: --input /dev/zero", "is not a regular file"},
        {"--headless --prefs :memory: --input " + fifo, "is not a regular file"},
        {"--headless --prefs :memory: --scene /dev/zero", "is not a regular file"},
        {"--headless --prefs :memory: --scene " + fifo, "is not a regular file"},
        {"--headless --prefs :memory: --scene " + std::string(folder), "is a folder, not a file"},
        {"--check /dev/zero", "is not a regular file"},
        {"--check " + fifo, "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Bounded, so that a run that does wait on the pipe fails here instead of hanging.
        const ProgramRun r = glyphrun(c.args, "timeout 60");
        EXPECT_EQ(r.code, 2) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        EXPECT_NE(r.out.find(c.why), std::string::npos) << r.out;
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace glyph::test
