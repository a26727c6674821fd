/*
 * Runs a scene fixture in a headless session and steps it at a fixed 1/60 s per frame. The
 * constructor patches the fixture's JSON in memory, writes the result to a scratch file and starts
 * the session from that copy, so the shared fixture stays unchanged. Lookups and field writes
 * throw on failure, and the destructor removes the scratch files.
 */
#include "opponent_race.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "backend/session/field_path.h"
#include "engine/services/prefs_store.h"
#include "game/opponents/ai.h"

namespace glyph::game::testing {

namespace {

const std::string kFixtures = GLYPH_SOURCE_DIR "/tests/game/opponents/fixtures";

// A file name of this test process and test, so tests running side by side never share one.
std::string scratchFile(const std::string& suffix) {
    // Outside a running test there is no test info, and the name falls back to "fixture". Races
    // within one test get the same name, so they must follow one another, not overlap.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "fixture";
    // Parameterized tests have slashes in their names, which would otherwise read as directories.
    for (char& c : name)
        if (c == '/') c = '_';
    return std::string(GLYPH_BINARY_DIR) + "/opponents-" + std::to_string(::getpid()) + "-" + name + suffix;
}

// Returns a reference into the scene, so updating the result edits the scene itself. The first
// match wins.
nlohmann::json& componentOf(nlohmann::json& scene, const FieldPatch& patch) {
    for (auto& object : scene["objects"]) {
        if (object.value("name", "") != patch.object) continue;
        for (auto& component : object["components"])
            if (component.value("type", "") == patch.component) return component;
    }
    throw std::runtime_error("the fixture has no " + patch.component + " on " + patch.object);
}

}  // namespace

OpponentRace::OpponentRace(const RaceSetup& setup) {
    std::ifstream in(kFixtures + "/opponents.json");
    nlohmann::json scene = nlohmann::json::parse(in, nullptr, true, /*ignore_comments=*/true);
    // Merges by key: fields the patch leaves out keep their fixture values.
    for (const FieldPatch& patch : setup.patches) componentOf(scene, patch).update(patch.fields);
    scenePath_ = scratchFile(".json");
    std::ofstream(scenePath_) << scene.dump(2);

    RunOptions options;
    options.headless = true;
    options.scene = scenePath_;
    options.assets = kFixtures + "/assets";
    options.seed = setup.seed;
    options.prefs = ":memory:";
    if (setup.storedChar) {
        prefsPath_ = scratchFile(".prefs");
        // The choice has to be stored before the session is created below.
        PrefsStore::open(prefsPath_)->setInt("char", *setup.storedChar);
        options.prefs = prefsPath_;
    }
    session_ = std::make_unique<GameSession>(options);
}

OpponentRace::~OpponentRace() {
    // The session goes first, so its files are no longer in use when they are removed.
    session_.reset();
    std::error_code ignored;
    std::filesystem::remove(scenePath_, ignored);
    if (!prefsPath_.empty())
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(prefsPath_ + suffix, ignored);
}

GameObject& OpponentRace::object(const std::string& path) {
    GameObject* found = world().findPath(path);
    if (!found) throw std::runtime_error("no object " + path);
    return *found;
}

AI& OpponentRace::opponent(int number) {
    return *object("aj (" + std::to_string(number) + ")").getComponent<AI>();
}

void OpponentRace::setField(const std::string& path, const nlohmann::json& value) {
    std::string error;
    const auto field = FieldPath::parse(path, &error);
    if (!field) throw std::runtime_error(error);
    error = field->write(world(), value);
    if (!error.empty()) throw std::runtime_error(path + ": " + error);
}

void OpponentRace::frame(int count) {
    for (int i = 0; i < count; ++i) session_->frame(1.0 / 60);
}

// The condition is tested before the clock, so one met by the very last frame still returns true,
// and one that already holds runs no frame.
bool OpponentRace::runUntil(const std::function<bool()>& done, double seconds) {
    const double until = time() + seconds;
    while (!done()) {
        if (time() >= until) return false;
        frame();
    }
    return true;
}

void OpponentRace::runFor(double seconds) {
    // The small margin absorbs rounding in the summed frame times: 0.5 s should take 30 frames,
    // not a 31st because the sum fell just short.
    const double until = time() + seconds - 1e-9;
    while (time() < until) frame();
}

}  // namespace glyph::game::testing
