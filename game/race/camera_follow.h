#pragma once
// Two small placement behaviours: a camera that keeps its offset from a followed object with a
// soft, spherical catch-up, and a trigger fired on the player's runner at a set distance.
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace glyph {
class Animator;
class GameObject;
}  // namespace glyph

namespace glyph::game {

class CameraFollow : public Behaviour {
public:
    Ref<GameObject> Player;             // the followed object
    glm::vec3 _cameraoffset{0};         // own position minus Player's, taken at start
    float Smooth = 0.5f;                // catch-up fraction per frame

    void start() override;
    void lateUpdate() override;

    static void reflect(Reflect<CameraFollow>& r);
};

// Spherical interpolation of two points taken as vectors from the origin: the direction turns
// by `t` of the angle between them, the length moves linearly. `t` is clamped to 0..1.
glm::vec3 slerpPoint(glm::vec3 from, glm::vec3 to, float t);

class distance : public Behaviour {
public:
    Ref<GameObject> player;   // "aj", found at start
    int dis = 0;              // distance to the player's runner, truncated
    float act = 0;            // the whole-number distance at which the trigger fires
    Ref<Animator> a1;         // the controller on "aj" itself
    std::string anime;        // trigger to fire

    void start() override;
    void update() override;

    static void reflect(Reflect<distance>& r);
};

}  // namespace glyph::game
