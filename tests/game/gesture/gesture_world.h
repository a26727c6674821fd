#pragma once
// A headless world on the gesture fixture scene, with a scripted pointer and a screen of
// 1080 x 1920 pixels. Frames are 1/60 s of real time.
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/world.h"
#include "engine/input/pointer.h"
#include "engine/services/device.h"

namespace glyph::game::testing {

class GestureWorld {
public:
    explicit GestureWorld(const std::string& fixture = "gesture.json");

    World& world() { return world_; }
    Pointer& pointer() { return Pointer::of(world_); }
    RecordingVibration& vibration() { return *vibration_; }
    GameObject& object(const std::string& path);

    void frame(int count = 1);
    // One frame each: the finger goes down, moves through the points, and is lifted.
    void down(glm::ivec2 at);
    void moveTo(glm::ivec2 to);
    void up();

private:
    World world_;
    std::shared_ptr<RecordingVibration> vibration_;
};

}  // namespace glyph::game::testing
