/*
 * Casts a ray along the object's turned direction in each fixed update, publishing the hit as a
 * path and distance, and counts and logs trigger entries.
 */
#include "engine/physics/sensors.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace glyph {

GLYPH_COMPONENT(RaySensor);
GLYPH_COMPONENT(TriggerCounter);

void RaySensor::fixedUpdate() {
    const glm::vec3 dir = transform().rotation() * direction;
    auto hit = Physics::of(world()).raycast(transform().position(), dir, length);
    // Skip our own collider: step past it and cast again.
    if (hit && &hit->object() == &gameObject())
        hit = Physics::of(world()).raycast(hit->point + glm::normalize(dir) * 1e-3f, dir, length - hit->distance);
    hitObject = hit ? hit->object().path() : std::string();
    // Measured from the object itself, since after a second cast the hit's own distance counts
    // from the later starting point.
    hitDistance = hit ? glm::distance(transform().position(), hit->point) : -1.f;
}

void TriggerCounter::onTriggerEnter(Collider& other) {
    ++entries;
    lastOther = other.gameObject().path();
    log("trigger " + gameObject().path() + " entered by " + lastOther);
}

} // namespace glyph
