#pragma once
// The primary pointer: the mouse or the first finger. Backends report what happened between two
// frames (down, move, up); at the start of each frame the pointer latches it, so every behaviour
// in the frame sees the same state:
//   held      the finger is on the screen (the mouse button is down)
//   pressed   it went down since the previous frame
//   released  it went up since the previous frame (a tap inside one frame is pressed and released)
//   position  whole pixels, origin at the bottom-left
//   axisX/Y   this frame's movement in pixels of the 1080-wide reference screen, × 0.1, so they
//             mean the same on every screen size
#include <glm/vec2.hpp>

#include "engine/core/world.h"

namespace glyph {

struct Screen {
    int width = 1080;
    int height = 1920;
};

class Pointer : public System {
public:
    static constexpr float kReferenceWidth = 1080.f;
    static constexpr float kAxisScale = 0.1f;

    // Reported by the backend between frames.
    void down(int x, int y);
    void move(int x, int y);
    void up();

    // Latched state of the current frame.
    bool held() const { return held_; }
    bool pressed() const { return pressed_; }
    bool released() const { return released_; }
    glm::ivec2 position() const { return position_; }
    float axisX() const { return axis_.x; }
    float axisY() const { return axis_.y; }

    void beginFrame(World& world) override;

    // The pointer of a world (every world has one once the input module is set up).
    static Pointer& of(World& world);

private:
    // Between frames.
    bool down_ = false;
    bool wentDown_ = false;
    bool wentUp_ = false;
    glm::ivec2 latest_{0, 0};
    glm::ivec2 landing_{0, 0};   // where the latest press went down
    // Latched.
    bool held_ = false;
    bool pressed_ = false;
    bool released_ = false;
    glm::ivec2 position_{0, 0};
    glm::ivec2 lastFramePosition_{0, 0};
    glm::vec2 axis_{0, 0};
};

} // namespace glyph
