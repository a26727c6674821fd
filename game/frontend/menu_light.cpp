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
    weight = !shown ? 0.0f : glideLength_ > 0 ? std::clamp(left / glideLength_, 0.0f, 1.0f) : 1.0f;
    // Along the menu camera's view, level, then tipped down.
    glm::vec3 view = menu->transform().forward() * glm::vec3(1, 0, 1);
    if (glm::length(view) < 1e-3f) view = glm::vec3(0, 0, 1);
    const glm::vec3 level = glm::normalize(view);
    const float down = glm::radians(downward);
    const glm::vec3 travel = level * std::cos(down) + glm::vec3(0, -std::sin(down), 0);
    const glm::quat front = glm::quatLookAtLH(glm::normalize(travel), glm::vec3(0, 1, 0));
    light->transform().setRotation(glm::slerp(own_, front, weight));
}

void menuLight::reflect(Reflect<menuLight>& r) {
    r.field("sun", &menuLight::sun)
        .field("menuCamera", &menuLight::menuCamera)
        .field("raceCamera", &menuLight::raceCamera)
        .field("downward", &menuLight::downward)
        .field("weight", &menuLight::weight);
}

GLYPH_COMPONENT(menuLight);

}  // namespace glyph::game
