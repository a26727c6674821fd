/*
 * Blends the sun between two rotations: the one it had at start and one that shines along the menu
 * camera's view. start() fills empty references, then records the sun's rotation and the distance
 * between the two cameras. lateUpdate() compares the present distance with the recorded one to get
 * the blend weight, so the light follows the glide itself and needs no timer.
 */
#include "game/frontend/menu_light.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/world.h"
#include "engine/render/components.h"
#include "game/race/running.h"

namespace glyph::game {

void menuLight::start() {
    if (!sun) sun = refTo(world().findObjectOfType<Light>());
    if (const GameObject* aj = world().find("aj"))
        if (const running* runner = aj->getComponent<running>()) {
            if (!menuCamera) menuCamera = runner->cam2;
            if (!raceCamera) raceCamera = runner->cam1;
        }
    // lateUpdate() blends from this copy because it overwrites the light's own rotation; blending
    // from the live value would creep further each frame.
    if (Light* light = sun.get()) own_ = light->transform().rotation();
    if (menuCamera && raceCamera)
        glideLength_ = glm::distance(menuCamera->transform().position(), raceCamera->transform().position());
}

void menuLight::lateUpdate() {
    Light* light = sun.get();
    const Camera* menu = menuCamera.get();
    const Camera* race = raceCamera.get();
    if (!light || !menu || !race) return;
    const bool shown = menu->gameObject().activeInHierarchy();
    const float left = glm::distance(menu->transform().position(), race->transform().position());
    // With a recorded distance of 8 and 2 left, the weight is 0.25. A recorded distance of 0 gives
    // full weight while the menu camera is active and avoids a division by zero.
    weight = !shown ? 0.0f : glideLength_ > 0 ? std::clamp(left / glideLength_, 0.0f, 1.0f) : 1.0f;
    // Along the menu camera's view, level, then tipped down.
    glm::vec3 view = menu->transform().forward() * glm::vec3(1, 0, 1);
    // A camera looking straight up or down has almost no level part to normalise, so world +z
    // stands in.
    if (glm::length(view) < 1e-3f) view = glm::vec3(0, 0, 1);
    const glm::vec3 level = glm::normalize(view);
    const float down = glm::radians(downward);
    // At 35 degrees the level part is about 0.82 and the drop about 0.57.
    const glm::vec3 travel = level * std::cos(down) + glm::vec3(0, -std::sin(down), 0);
    const glm::quat front = glm::quatLookAtLH(glm::normalize(travel), glm::vec3(0, 1, 0));
    light->transform().setRotation(glm::slerp(own_, front, weight));
}

void menuLight::reflect(Reflect<menuLight>& r) {
    r.summary("turns the level's sun to light the runners' faces for the menu camera, and back during the start glide");
    r.field("sun", &menuLight::sun).note("the level's light (the first one when left empty)")
        .field("menuCamera", &menuLight::menuCamera).note("the player's runner's cam2 when left empty")
        .field("raceCamera", &menuLight::raceCamera).note("its cam1 when left empty")
        .field("downward", &menuLight::downward).range(-90, 90, "degrees", "the menu light falls from above the camera's view")
        .field("weight", &menuLight::weight).range(0, 1, "", "1 lit for the menu, 0 the level's own sun");
}

GLYPH_COMPONENT(menuLight);

}  // namespace glyph::game
