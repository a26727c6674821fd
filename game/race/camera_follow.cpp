#include "game/race/camera_follow.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/animator_component.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace glyph::game {

namespace {
constexpr float kTiny = 1e-6f;

// Some unit vector at right angles to the unit vector `v`.
glm::vec3 anyPerpendicular(glm::vec3 v) {
    const glm::vec3 other = std::abs(v.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    return glm::normalize(glm::cross(v, other));
}
}  // namespace

glm::vec3 slerpPoint(glm::vec3 from, glm::vec3 to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const float fromLength = glm::length(from);
    const float toLength = glm::length(to);
    if (fromLength < kTiny || toLength < kTiny) return glm::mix(from, to, t);
    const glm::vec3 a = from / fromLength;
    const glm::vec3 b = to / toLength;
    const float length = fromLength + (toLength - fromLength) * t;
    const float angle = std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f));
    if (angle < kTiny) return glm::normalize(glm::mix(a, b, t)) * length;
    glm::vec3 axis = glm::cross(a, b);
    axis = glm::length(axis) < kTiny ? anyPerpendicular(a) : glm::normalize(axis);
    return (glm::angleAxis(angle * t, axis) * a) * length;
}

void CameraFollow::start() { _cameraoffset = transform().position() - Player->transform().position(); }

void CameraFollow::lateUpdate() {
    const glm::vec3 target = Player->transform().position() + _cameraoffset;
    transform().setPosition(slerpPoint(transform().position(), target, Smooth));
}

void CameraFollow::reflect(Reflect<CameraFollow>& r) {
    r.field("Player", &CameraFollow::Player)
        .field("_cameraoffset", &CameraFollow::_cameraoffset)
        .field("Smooth", &CameraFollow::Smooth);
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
    r.field("player", &distance::player)
        .field("dis", &distance::dis)
        .field("act", &distance::act)
        .field("a1", &distance::a1)
        .field("anime", &distance::anime);
}

GLYPH_COMPONENT(CameraFollow);
GLYPH_COMPONENT(distance);

}  // namespace glyph::game
