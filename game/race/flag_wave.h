#pragma once
// The flag of a lane indicator waves while the indicator's animation controller is switched on
// (the player's sign reveal switches it on, and so does a runner getting past the sign): it swings
// about its post, a little faster at first.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace glyph::game {

class flagWave : public Behaviour {
public:
    Ref<GameObject> flag;           // the flag ("flag" child when left empty)
    glm::vec3 hinge{-1.15f, 0, 0};  // the post it swings about, in the indicator's frame
    float degrees = 28;             // the swing to each side
    float wavesPerSecond = 1.4f;
    float age = 0;                  // seconds of waving so far

    void start() override;
    void update() override;

    static void reflect(Reflect<flagWave>& r);

private:
    glm::vec3 restPosition_{0};
    glm::quat restRotation_{1, 0, 0, 0};
};

}  // namespace glyph::game
