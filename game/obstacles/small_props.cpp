/*
 * Gives two obstacle props their motion: one waits a frame in a routine before its per-frame turn
 * begins, the other switches on its own Animator when something enters its volume.
 */
#include "game/obstacles/small_props.h"

#include "engine/anim/animator_component.h"
#include "engine/core/world.h"

namespace glyph::game {

void cups::awake() { startRoutine(startRotMethod()); }

Routine cups::startRotMethod() {
    co_await nextFrame();   // not in the frame the cup was made
    startRot = true;
}

void cups::update() {
    // Scaling by the frame's duration keeps the rate steady at any frame rate: a frame of 0.05 s
    // turns the cup 7 degrees.
    if (startRot) transform().rotate(glm::vec3(0, 0, kDegreesPerSecond * world().deltaTime()));
}

void cups::reflect(Reflect<cups>& r) {
    r.summary("a cup prop that spins about its own z axis from its second frame on");
    r.field("startRot", &cups::startRot).note("spinning");
}

GLYPH_COMPONENT(cups);

void spring::onTriggerEnter(Collider&) {
    need(gameObject().getComponent<Animator>(), "the spring's Animator").setEnabled(true);
}

void spring::reflect(Reflect<spring>& r) {
    r.summary("a spring prop: plays its animation once anything enters it");
    r.onEntry("switches its own Animator on, so its animation plays");
}

GLYPH_COMPONENT(spring);

}  // namespace glyph::game
