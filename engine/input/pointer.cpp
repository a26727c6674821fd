#include "engine/input/pointer.h"

#include "engine/input/input_journal.h"

namespace glyph {

void Pointer::down(int x, int y) {
    down_ = true;
    wentDown_ = true;
    latest_ = landing_ = {x, y};
}

void Pointer::move(int x, int y) { latest_ = {x, y}; }

void Pointer::up() {
    if (!down_ && !wentDown_) return;
    down_ = false;
    wentUp_ = true;
}

void Pointer::beginFrame(World& world) {
    const bool wasHeld = held_;
    pressed_ = wentDown_;
    released_ = wentUp_;
    held_ = down_;
    wentDown_ = wentUp_ = false;
    // A fresh press measures from where the finger landed, not from the last lift-off point, so
    // it never jumps, yet a slide that began before this frame still counts.
    if (pressed_) lastFramePosition_ = landing_;
    position_ = latest_;
    const Screen* screen = world.tryService<Screen>();
    const float toReference = kReferenceWidth / static_cast<float>(screen && screen->width > 0 ? screen->width : 1080);
    axis_ = glm::vec2(position_ - lastFramePosition_) * toReference * kAxisScale;
    lastFramePosition_ = position_;
    if (auto* journal = world.tryService<InputJournal>())
        journal->pointerLatched({wasHeld, pressed_, released_, held_, landing_, position_});
}

Pointer& Pointer::of(World& world) {
    if (auto* p = world.system<Pointer>()) return *p;
    auto p = std::make_shared<Pointer>();
    world.addSystem(p);
    return *p;
}

} // namespace glyph
