/*
 * Swings a flag about an upright post for as long as the Animator on the same object is enabled.
 * start() records the flag's rest pose and update() builds each pose from that record, not from
 * the previous frame, so rounding errors do not build up.
 */
#include "game/race/flag_wave.h"

#include <cmath>

#include "engine/anim/animator_component.h"
#include "engine/core/world.h"

namespace glyph::game {

void flagWave::start() {
    if (!flag)
        for (GameObject* child : gameObject().children())
            if (child->name() == "flag") flag = child->self();
    if (GameObject* f = flag.get()) {
        restPosition_ = f->transform().localPosition();
        restRotation_ = f->transform().localRotation();
    }
}

void flagWave::update() {
    const Animator* controller = gameObject().getComponent<Animator>();
    GameObject* f = flag.get();
    // With the Animator off, age stops too, so the flag holds its pose and later resumes from
    // there.
    if (!f || !controller || !controller->enabled()) return;
    age += world().deltaTime();
    // The factor falls from 1.6 at age 0 toward 1, so 1.4 waves per second start out at about
    // 2.24.
    const float eager = 1 + 0.6f * std::exp(-age);   // quicker as it starts
    const float swing = glm::radians(degrees) * std::sin(6.2831853f * wavesPerSecond * eager * age);
    const glm::quat turn = glm::angleAxis(swing, glm::vec3(0, 1, 0));
    // Taking the flag's own height keeps the offset being turned level.
    const glm::vec3 pivot(hinge.x, restPosition_.y, hinge.z);
    f->transform().setLocalPosition(pivot + turn * (restPosition_ - pivot));
    f->transform().setLocalRotation(turn * restRotation_);
}

void flagWave::reflect(Reflect<flagWave>& r) {
    r.summary("the flag of a lane indicator: waves while the indicator's Animator is on");
    r.field("flag", &flagWave::flag).note("the flag (its \"flag\" child when left empty)")
        .field("hinge", &flagWave::hinge).note("the post it swings about, in the indicator's frame")
        .field("degrees", &flagWave::degrees).range(0, 180, "degrees", "the swing to each side")
        .field("wavesPerSecond", &flagWave::wavesPerSecond).atLeast(0, "per second")
        .field("age", &flagWave::age).unit("seconds", "of waving so far");
}

GLYPH_COMPONENT(flagWave);

}  // namespace glyph::game
