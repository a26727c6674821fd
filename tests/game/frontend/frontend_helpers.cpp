/*
 * Prepares a level for front-end tests and drives it without a window. Options, a temporary store
 * and an edited scene file go into a session, which is then stepped in fixed frames of 1/60 s.
 * Component and method lookups start from objectAt, so a wrong path is reported by name.
 */
#include "frontend_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <unistd.h>

#include "game/frontend/canvasmanager.h"

namespace glyph::game::fixture {

std::string fixtureAssets() { return GLYPH_SOURCE_DIR "/tests/game/frontend/fixtures/assets"; }

RunOptions fixtureOptions(const std::string& scene, const std::string& prefs) {
    RunOptions o;
    o.headless = true;
    o.scene = scene;
    o.prefs = prefs;
    o.assets = fixtureAssets();
    o.fps = 60;
    return o;
}

TempStore::TempStore() {
    // The process id separates test programs running at once; the counter separates stores within
    // one program.
    static std::atomic<int> serial{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("glyph-frontend-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "prefs.db").string();
}

TempStore::~TempStore() {
    // With an error code remove_all reports failure instead of throwing, which in a destructor
    // would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string variantOfLevel(const std::filesystem::path& dir, int buildIndex,
                           const std::function<void(Json& canvas, Json& scene)>& edit) {
    std::ifstream in(fixtureAssets() + "/scenes/level.json");
    Json scene = Json::parse(in, nullptr, true, true);
    // Points into scene, so changes made through either reach the written file.
    Json* canvas = nullptr;
    for (auto& object : scene["objects"])
        if (object["name"] == "UI")
            for (auto& component : object["components"])
                if (component["type"] == "canvasmanager") canvas = &component;
    EXPECT_NE(canvas, nullptr);
    edit(*canvas, scene);
    // Set after the edit, so the argument wins over any index the edit wrote.
    scene["buildIndex"] = buildIndex;
    const auto path = dir / ("level-variant-" + std::to_string(buildIndex) + ".json");
    std::ofstream(path) << scene.dump(2);
    return path.string();
}

void runFrames(GameSession& session, int frames) {
    for (int i = 0; i < frames; ++i) session.frame(1.0 / 60);
}

// Adding 0.5 rounds to the nearest frame: 0.45 s gives 27 even if the product lands just below it.
void runSeconds(GameSession& session, double seconds) { runFrames(session, static_cast<int>(seconds * 60 + 0.5)); }

GameObject& objectAt(World& world, const std::string& path) {
    GameObject* o = world.findPath(path);
    EXPECT_NE(o, nullptr) << "no object " << path;
    return need(o, path.c_str());
}

void callOn(World& world, const std::string& path, const std::string& component, const std::string& method) {
    Component* c = objectAt(world, path).getComponent(component);
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_NE(c, nullptr) << path << " has no " << component;
    const MethodInfo* m = c->type().method(method);
    ASSERT_NE(m, nullptr) << component << " lists no method " << method;
    world.callMethod(*c, *m);
}

RecordingAdverts& adverts(World& world) {
    // The cast gives null both for an absent service and for one of another type.
    return need(dynamic_cast<RecordingAdverts*>(world.tryService<Adverts>()), "recording adverts");
}

RecordingWebPage& webPage(World& world) {
    return need(dynamic_cast<RecordingWebPage*>(world.tryService<WebPage>()), "recording web page");
}

void resetSwitches() {
    canvasmanager::sound = false;
    canvasmanager::sfx = false;
    canvasmanager::vibrate = false;
}

}  // namespace glyph::game::fixture
