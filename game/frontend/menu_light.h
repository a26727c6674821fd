#pragma once
// The light of the menu. The level's sun shines along the track, onto the runners' backs, which is
// what the race camera behind them wants; the menu camera stands in front of them, where their
// faces would be dark against it. While the menu camera shows, the sun is turned to shine from
// behind that camera, and it turns back to its own direction as the start glide carries the
// menu camera onto the race camera.
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace glyph {
class Camera;
class Light;
}  // namespace glyph

namespace glyph::game {

class menuLight : public Behaviour {
public:
    Ref<Light> sun;                 // the level's light (the first one when left empty)
    Ref<Camera> menuCamera;         // the player's runner's cam2 when left empty
    Ref<Camera> raceCamera;         // its cam1 when left empty
    float downward = 35;            // degrees the menu light falls from above the camera's view
    float weight = 0;               // 1: lit for the menu, 0: the level's own sun

    void start() override;
    void lateUpdate() override;

    static void reflect(Reflect<menuLight>& r);

private:
    glm::quat own_{1, 0, 0, 0};
    float glideLength_ = 0;
};

}  // namespace glyph::game
