#include "game/obstacles/animals.h"

#include <glm/geometric.hpp>

#include "engine/anim/animator_component.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/track/track_follower.h"
#include "game/opponents/ai.h"

namespace glyph::game {

// ----------------------------------------------------------------------------------------------
// Bear

void bearScript::awake() { anim = gameObject().ref<Animator>(); }

void bearScript::update() {
    GameObject& runner = *playerPos;
    correct = AI ? need(runner.getComponent<game::AI>(), "the runner's AI").doit : !sprites->enabled();
    distance = glm::distance(transform().position(), runner.transform().position());
    if (distance < kWakeDistance) {
        if (!run) {
            run = true;
            anim->setTrigger("run");
        }
        // Bears run toward decreasing z whatever way they face; levels place them so.
        transform().translate(glm::vec3(0, 0, -speed * world().deltaTime()), true);
    }
    if (distance >= kMeetDistance) return;
    speed = 0;
    if (correct) {
        // Booked again every frame until the bear is gone; the first removal booked wins.
        invoke("Beardie", 0);
        world().remove(gameObject(), kRemoveAfterDeath);
    } else if (!animbool) {
        animbool = true;
        invoke("SpeedUp", kAttackPause);
        anim->setTrigger("attack");
    }
}

void bearScript::Beardie() { anim->setTrigger("die"); }

void bearScript::SpeedUp() {
    anim->setTrigger("run");
    speed = kRunSpeed;
    animbool = false;
}

void bearScript::reflect(Reflect<bearScript>& r) {
    r.field("playerPos", &bearScript::playerPos)
        .field("anim", &bearScript::anim)
        .field("distance", &bearScript::distance)
        .field("correct", &bearScript::correct)
        .field("sprites", &bearScript::sprites)
        .field("speed", &bearScript::speed)
        .field("run", &bearScript::run)
        .field("animbool", &bearScript::animbool)
        .field("AI", &bearScript::AI)
        .method("Beardie", &bearScript::Beardie)
        .method("SpeedUp", &bearScript::SpeedUp);
}

GLYPH_COMPONENT(bearScript);

// ----------------------------------------------------------------------------------------------
// Eagle

void eagleScript::update() {
    if (start && flyTo(*reachPos)) {
        start = false;
        sF->followY = true;
    }
    if (end && flyTo(*endPos)) end = false;
}

bool eagleScript::flyTo(const GameObject& target) {
    const glm::vec3 goal = target.transform().localPosition;
    glm::vec3& at = transform().localPosition;
    at = moveTowards(at, goal, speed * world().deltaTime());
    return glm::distance(at, goal) < kArrived;
}

void eagleScript::reflect(Reflect<eagleScript>& r) {
    r.field("start", &eagleScript::start)
        .field("end", &eagleScript::end)
        .field("reachPos", &eagleScript::reachPos)
        .field("endPos", &eagleScript::endPos)
        .field("speed", &eagleScript::speed)
        .field("sF", &eagleScript::sF);
}

GLYPH_COMPONENT(eagleScript);

void eagleObs::reflect(Reflect<eagleObs>& r) { r.field("yValue", &eagleObs::yValue); }

GLYPH_COMPONENT(eagleObs);

}  // namespace glyph::game
