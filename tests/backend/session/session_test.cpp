// The headless runner: input scripts, watches, sets, dumps and exit codes.
#include <gtest/gtest.h>

#include "program_helpers.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>

#include "backend/session/session.h"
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
                                           ScriptError{"1 draw \"1 2 0 0 10 1", "input line 1: a quote is not closed"}));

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
    EXPECT_TRUE(log.contains("watch aj (1)/Probe.calls = 1"));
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
    o.scene = "9";
    EXPECT_NE(refused(o).find("build index"), std::string::npos);
}


TEST(Program, WatchesTheTimeScaleInTheLogFormat) {
    const ProgramRun r = glyphrun("--headless --scene 0 --seconds 1 --watch time.scale --prefs :memory:");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("[f 1 t 0.017] watch time.scale = 1\n"), std::string::npos) << r.out;
}

TEST(Program, BadOptionsAndRefusedScenesExitTwoWithOneLine) {
    for (const char* args : {"--headless --fps -3", "--headless --bogus", "--headless --scene /nope.json --prefs :memory:",
                             "--headless --watch nope --prefs :memory:", "--headless --screen 12 --prefs :memory:"}) {
        const ProgramRun r = glyphrun(args);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << args << ": " << r.out;
    }
}

} // namespace
} // namespace glyph::test
