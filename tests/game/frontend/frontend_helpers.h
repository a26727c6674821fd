#pragma once
// Runs the front end's fixture build (a loader and six tiny levels) headless.
#include <filesystem>
#include <functional>
#include <string>

#include "backend/session/session.h"
#include "engine/core/world.h"
#include "engine/services/device.h"

namespace glyph::game::fixture {

std::string fixtureAssets();

// Options for the fixture build: a build index or a scene file, an in-memory store by default.
RunOptions fixtureOptions(const std::string& scene, const std::string& prefs = ":memory:");

// A fresh folder and store file for one test, removed with the object.
class TempStore {
public:
    TempStore();
    ~TempStore();
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;
    const std::string& path() const { return path_; }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::string path_;
};

// The fixture level with a change made to its JSON (`edit`), written as a scene file that stands
// in for build index `buildIndex`. The file lives in `dir`.
std::string variantOfLevel(const std::filesystem::path& dir, int buildIndex,
                           const std::function<void(Json& canvas, Json& scene)>& edit);

void runFrames(GameSession& session, int frames);
void runSeconds(GameSession& session, double seconds);

// The object at a path (active or not); fails the test when there is none.
GameObject& objectAt(World& world, const std::string& path);
template <class T> T& componentAt(World& world, const std::string& path) {
    return need(objectAt(world, path).getComponent<T>(), path.c_str());
}

// Calls a listed method the way a button or a delayed call does (with the engine's guard).
void callOn(World& world, const std::string& path, const std::string& component, const std::string& method);

RecordingAdverts& adverts(World& world);
RecordingWebPage& webPage(World& world);

// Music, effects and vibration on again: the switches outlive a session, as they outlive a scene.
void resetSwitches();

}  // namespace glyph::game::fixture
