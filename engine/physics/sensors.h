#pragma once
// Two small tools for level designers, to see what the physics sees in a headless run:
//   RaySensor      casts a ray from its object each physics step and shows what it hit
//                  (watch "obj/RaySensor.hitDistance")
//   TriggerCounter counts and logs the trigger entries of its object
#include <string>

#include "engine/core/component.h"

namespace glyph {

class RaySensor : public Component {
public:
    glm::vec3 direction{0, 0, 1};   // in the object's own frame
    float length = 20;
    std::string hitObject;          // path of the object hit, "" for none
    float hitDistance = -1;         // -1 for none

    void fixedUpdate() override;
    static void reflect(Reflect<RaySensor>& r) {
        r.field("direction", &RaySensor::direction).field("length", &RaySensor::length)
            .field("hitObject", &RaySensor::hitObject).field("hitDistance", &RaySensor::hitDistance);
    }
};

class TriggerCounter : public Component {
public:
    int entries = 0;
    std::string lastOther;

    void onTriggerEnter(Collider& other) override;
    static void reflect(Reflect<TriggerCounter>& r) {
        r.field("entries", &TriggerCounter::entries).field("lastOther", &TriggerCounter::lastOther);
    }
};

} // namespace glyph
