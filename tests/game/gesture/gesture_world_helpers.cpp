/*
 * Builds the world the gesture tests run in: the constructor provides the screen, pointer,
 * vibration recorder and asset folder first and loads the fixture scene last. The finger helpers
 * then change the pointer and run one frame, so a scene component reacts before the helper
 * returns.
 */
#include "gesture_world.h"

#include <stdexcept>

#include "engine/core/assets.h"
#include "engine/scene/scene_loader.h"

namespace glyph::game::testing {

namespace {
const std::string kFixtures = GLYPH_SOURCE_DIR "/tests/game/gesture/fixtures";
}

GestureWorld::GestureWorld(const std::string& fixture) {
    world_.provide(std::make_shared<Screen>(Screen{1080, 1920}));
    Pointer::of(world_);
    vibration_ = std::make_shared<RecordingVibration>();
    world_.provide(vibration_);
    // The same recorder is provided again as a Vibration, so code asking for that type reaches the
    // object whose calls the tests read.
    world_.provide<Vibration>(vibration_);
    world_.provide(std::make_shared<AssetsDir>(AssetsDir{kFixtures + "/assets"}));
    auto scenes = std::make_shared<BuildList>(kFixtures + "/assets");
    world_.setSceneSource(scenes);
    world_.loadSceneNow(scenes->addFile(kFixtures + "/" + fixture));
}

GameObject& GestureWorld::object(const std::string& path) {
    GameObject* found = world_.findPath(path);
    if (!found) throw std::runtime_error("no object " + path);
    return *found;
}

void GestureWorld::frame(int count) {
    for (int i = 0; i < count; ++i) world_.frame(1.0 / 60);
}

void GestureWorld::down(glm::ivec2 at) {
    pointer().down(at.x, at.y);
    frame();
}

void GestureWorld::moveTo(glm::ivec2 to) {
    pointer().move(to.x, to.y);
    frame();
}

void GestureWorld::up() {
    pointer().up();
    frame();
}

}  // namespace glyph::game::testing
