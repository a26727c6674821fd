#pragma once
// The distance meter's bar: how far the runner has come from one point toward another, as a
// slider from 0 to 100. Straight-line distances, so the bar can run past its end.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"

namespace glyph::game {

class SliderScript : public Behaviour {
public:
    Ref<Slider> mainSlider;         // the progress bar
    float platformDistance = 0;     // distance between the two points, every frame
    float Progress = 0;             // the runner's distance from PlatformA / platformDistance
    Ref<GameObject> PlatformA;      // the first point
    Ref<GameObject> PlatformB;      // the second point
    Ref<GameObject> Player;         // the runner to follow

    void start() override;
    void update() override;

    static void reflect(Reflect<SliderScript>& r);
};

}  // namespace glyph::game
