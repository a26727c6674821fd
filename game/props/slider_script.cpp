#include "game/props/slider_script.h"

#include <glm/geometric.hpp>

#include "engine/core/object.h"

namespace glyph::game {

void SliderScript::start() {
    mainSlider->minValue = 0;
    mainSlider->maxValue = 100;
    mainSlider->wholeNumbers = false;
}

// Straight-line distances, not along the track: past PlatformB (or behind PlatformA) the
// progress runs over 1 and the bar simply stays full.
void SliderScript::update() {
    const glm::vec3 a = PlatformA->transform().position();
    platformDistance = glm::distance(a, PlatformB->transform().position());
    // Two points in one place would divide by zero and feed the bar a NaN.
    Progress = platformDistance > 0 ? glm::distance(Player->transform().position(), a) / platformDistance : 0.f;
    mainSlider->setValue(Progress * mainSlider->maxValue);
}

void SliderScript::reflect(Reflect<SliderScript>& r) {
    r.summary("the distance meter's bar: how far the runner has come from PlatformA toward PlatformB");
    r.field("mainSlider", &SliderScript::mainSlider).required("the progress bar")
        .field("platformDistance", &SliderScript::platformDistance).unit("units", "between the two points, every frame")
        .field("Progress", &SliderScript::Progress).note("the runner's distance from PlatformA over platformDistance")
        .field("PlatformA", &SliderScript::PlatformA).required("the first point")
        .field("PlatformB", &SliderScript::PlatformB).required("the second point")
        .field("Player", &SliderScript::Player).required("the runner followed");
}

GLYPH_COMPONENT(SliderScript);

}  // namespace glyph::game
