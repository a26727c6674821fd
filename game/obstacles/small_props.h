#pragma once
// Small behaviours that bring obstacle props to life; neither touches the runners.
// - `cups`: a cup that starts spinning about its own z axis from its second frame on, at 140
//   degrees per second of game time, and never stops.
// - `spring`: a spring that plays its animation (the controller on its own object, switched off
//   in the scene) once anything enters its volume.
#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace glyph::game {

class cups : public Behaviour {
public:
    static constexpr float kDegreesPerSecond = 140;

    void awake() override;
    void update() override;
    Routine startRotMethod();

    static void reflect(Reflect<cups>& r);

private:
    bool startRot = false;   // spinning
};

class spring : public Behaviour {
public:
    void onTriggerEnter(Collider& other) override;

    static void reflect(Reflect<spring>& r);
};

}  // namespace glyph::game
