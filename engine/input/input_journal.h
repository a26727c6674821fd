#pragma once
// What a recorder of a run listens to: the pointer as each frame latched it, and every click and
// finished entry the UI took. Put one in a world as a service (world.provide<InputJournal>(...))
// and the pointer and the UI report to it; without one they report to nobody.
//
// The pointer reports what the game reads, after whatever the backend did to the raw device
// (a jitter filter, the window's scaling), so a recording replays exactly what was played.
#include <string>

#include <glm/vec2.hpp>

namespace glyph {

class GameObject;

// One frame's latch of the pointer: what it was before, what happened since, what it is now.
struct PointerLatch {
    bool wasHeld = false;       // held in the previous frame
    bool pressed = false;
    bool released = false;
    bool held = false;
    glm::ivec2 landing{0, 0};   // where the latest press went down (meaningful when pressed)
    glm::ivec2 position{0, 0};
};

class InputJournal {
public:
    virtual ~InputJournal() = default;
    virtual void pointerLatched(const PointerLatch& latch) = 0;
    virtual void clicked(const GameObject& button) = 0;
    virtual void typed(const GameObject& field, const std::string& text) = 0;
};

} // namespace glyph
