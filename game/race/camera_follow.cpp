#include "game/race/camera_follow.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "engine/anim/animator_component.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace glyph::game {

namespace {
constexpr float kTiny = 1e-6f;        // a point this close to the origin has no direction
constexpr double kParallel = 1e-12;   // sine of an angle too small to turn by

// Some unit vector at right angles to the unit vector `v`.
glm::dvec3 anyPerpendicular(glm::dvec3 v) {
    const glm::dvec3 other = std::abs(v.x) < 0.9 ? glm::dvec3(1, 0, 0) : glm::dvec3(0, 1, 0);
    return glm::normalize(glm::cross(v, other));
}
}  // namespace

// Worked in double, with the angle from atan2 rather than acos: far down the track the camera and
// its target differ in direction by a hair, and a float acos of their dot product would make that
// an angle many times too large, shaking the camera sideways by hundredths of a unit per frame.
glm::vec3 slerpPoint(glm::vec3 from, glm::vec3 to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    if (t == 0) return from;
    if (t == 1) return to;
    const double fromLength = glm::length(glm::dvec3(from));
    const double toLength = glm::length(glm::dvec3(to));
    if (fromLength < kTiny || toLength < kTiny) return glm::mix(from, to, t);
    const glm::dvec3 fromDir = glm::dvec3(from) / fromLength;
    const glm::dvec3 toDir = glm::dvec3(to) / toLength;
    const double cosine = glm::dot(fromDir, toDir);
    const double sine = glm::length(glm::cross(fromDir, toDir));
    const double length = fromLength + (toLength - fromLength) * t;
    if (sine < kParallel && cosine > 0) return glm::vec3(fromDir * length);
    // The unit vector at right angles to `fromDir` in the plane of the turn, toward `toDir`.
    const glm::dvec3 side = sine < kParallel ? anyPerpendicular(fromDir) : glm::normalize(toDir - fromDir * cosine);
    const double turn = std::atan2(sine, cosine) * t;
    return glm::vec3((fromDir * std::cos(turn) + side * std::sin(turn)) * length);
}

void CameraFollow::start() { _cameraoffset = transform().position() - Player->transform().position(); }

void CameraFollow::lateUpdate() {
    const glm::vec3 target = Player->transform().position() + _cameraoffset;
    transform().setPosition(slerpPoint(transform().position(), target, Smooth));
}

void CameraFollow::reflect(Reflect<CameraFollow>& r) {
    r.summary("a camera that follows an object with a soft catch-up, keeping the offset it starts with");
    r.field("Player", &CameraFollow::Player).required("the object followed")
        .field("_cameraoffset", &CameraFollow::_cameraoffset).note("the camera's offset from Player, taken at start")
        .field("Smooth", &CameraFollow::Smooth).range(0, 1, "of the way per frame", "how much of the way to its place the camera goes each frame");
}

void distance::start() {
    GameObject& runner = need(world().find("aj"), "the object \"aj\"");
    player = runner.self();
    a1 = runner.ref<Animator>();
}

void distance::update() {
    dis = static_cast<int>(glm::distance(transform().position(), player->transform().position()));
    if (act == static_cast<float>(dis)) {
        log("caled");
        a1->setTrigger(anime);
    }
}

void distance::reflect(Reflect<distance>& r) {
    r.findsByName("aj", "the player's runner, whose Animator it triggers");
    r.summary("fires an animation trigger on the player's runner at a whole-number distance from it");
    r.field("player", &distance::player)
        .field("dis", &distance::dis).unit("units", "the distance now, truncated")
        .field("act", &distance::act).unit("units", "the whole-number distance at which the trigger fires")
        .field("a1", &distance::a1)
        .field("anime", &distance::anime).note("the animation trigger fired on \"aj\"");
}

GLYPH_COMPONENT(CameraFollow);
GLYPH_COMPONENT(distance);

}  // namespace glyph::game
