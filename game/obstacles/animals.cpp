/*
 * Bears and eagles are moved frame by frame from flags and references set by the level and by the
 * runners' reactions. A bear closes in while its runner is nearer than 30 units and settles the
 * meeting below 3: it either dies and is removed, or attacks and books SpeedUp(), which frees it
 * for another attack. An eagle moves only while start or end is set, and the arrival reported by
 * flyTo() clears that flag. eagleObs holds a height and does nothing by itself.
 */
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
    // Read again every frame, so what counts is the answer at the moment of the meeting. The
    // sprite is consulted only when AI is false; a hidden one means the player got past the sign.
    correct = AI ? need(runner.getComponent<game::AI>(), "the runner's AI").doit : !sprites->enabled();
    distance = glm::distance(transform().position(), runner.transform().position());
    if (distance < kWakeDistance) {
        // Fires the trigger once. A runner who gets 30 units away again only halts the movement;
        // coming back resumes it without a new trigger.
        if (!run) {
            run = true;
            anim->setTrigger("run");
        }
        // Bears run toward decreasing z whatever way they face; levels place them so.
        transform().translate(glm::vec3(0, 0, -speed * world().deltaTime()), true);
    }
    if (distance >= kMeetDistance) return;
    // Zeroed on every frame within 3 units, but after this frame's step. Once SpeedUp() has
    // restored the speed, the bear therefore gains one step (3 * 0.02 s = 0.06 units) before it
    // stands again.
    speed = 0;
    if (correct) {
        // Booked again every frame until the bear is gone; the first removal booked wins.
        invoke("Beardie", 0);
        world().remove(gameObject(), kRemoveAfterDeath);
    } else if (!animbool) {
        // Holds back further attacks until SpeedUp() clears it, so a runner who stays close is
        // attacked about every 2.2 seconds, not every frame.
        animbool = true;
        invoke("SpeedUp", kAttackPause);
        anim->setTrigger("attack");
    }
}

void bearScript::Beardie() { anim->setTrigger("die"); }

void bearScript::SpeedUp() {
    anim->setTrigger("run");
    // Uses the constant, not the level's value: a bear placed with speed 5 runs at 3 after its
    // first attack.
    speed = kRunSpeed;
    animbool = false;
}

void bearScript::reflect(Reflect<bearScript>& r) {
    r.summary("a bear by the track: runs at its runner, then dies if the runner got past the sign ahead or attacks it");
    r.field("playerPos", &bearScript::playerPos).required("the runner the bear is for")
        .field("anim", &bearScript::anim)
        .field("distance", &bearScript::distance).unit("units", "distance to playerPos, every frame")
        .field("correct", &bearScript::correct).note("the runner got past the sign board, every frame")
        .field("sprites", &bearScript::sprites).note("the shape sprite of the sign board ahead of the bear (when the runner is the player)")
        .field("speed", &bearScript::speed).atLeast(0, "units per second", "running speed")
        .field("run", &bearScript::run)
        .field("animbool", &bearScript::animbool)
        .field("AI", &bearScript::AI).note("the runner is an opponent")
        .method("Beardie", &bearScript::Beardie)
        .method("SpeedUp", &bearScript::SpeedUp);
}

GLYPH_COMPONENT(bearScript);

// ----------------------------------------------------------------------------------------------
// Eagle

void eagleScript::update() {
    // flyTo() moves the eagle as well as testing for arrival, so the flag has to stand first in
    // the condition.
    if (start && flyTo(*reachPos)) {
        start = false;
        sF->followY = true;
    }
    if (end && flyTo(*endPos)) end = false;
}

// Compares local positions, so the eagle and its target must share a parent frame. The goal is
// read anew each frame, and arrival is tested after the step, within 0.1 units.
bool eagleScript::flyTo(const GameObject& target) {
    const glm::vec3 goal = target.transform().localPosition();
    const glm::vec3 at = moveTowards(transform().localPosition(), goal, speed * world().deltaTime());
    transform().setLocalPosition(at);
    return glm::distance(at, goal) < kArrived;
}

void eagleScript::reflect(Reflect<eagleScript>& r) {
    r.summary("the eagle of an eagle ride: flies to where it picks the runner up, then away after the release");
    r.field("start", &eagleScript::start).note("fly to reachPos; set by a runner's \"eagle\" reaction")
        .field("end", &eagleScript::end).note("fly to endPos; set by a runner's \"eagleEnd\" reaction")
        .field("reachPos", &eagleScript::reachPos).required("where it picks the runner up")
        .field("endPos", &eagleScript::endPos).required("where it flies after the ride")
        .field("speed", &eagleScript::speed).atLeast(0, "units per second", "flying speed")
        .field("sF", &eagleScript::sF).required("the carried runner's TrackFollower");
}

GLYPH_COMPONENT(eagleScript);

void eagleObs::reflect(Reflect<eagleObs>& r) {
    r.summary("the height of the eagle ride from an \"eagle\" or \"eagleEnd\" volume on");
    r.field("yValue", &eagleObs::yValue).unit("units", "the runner's vertical motion offset from here");
}

GLYPH_COMPONENT(eagleObs);

}  // namespace glyph::game
